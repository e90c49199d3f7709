// Resource identifiers of Quorvane.dll.
#pragma once

#define IDS_PRODUCT_CAPTION 100
#define IDS_CHARACTER_TABLE 115
