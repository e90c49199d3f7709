// Resource identifiers of the browser integration (compiled into Quorvane.rc).
#pragma once

#define IDS_ERR_TOOMANYWINDOWS 600
