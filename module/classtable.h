// The classes Quorvane.dll serves. One row per class drives the class objects and the
// registry entries; adding a class is adding a row.
#pragma once

#include "comserver.h"

// The LIBID of the type library, which also names the module's AppID key.
#define QV_QUORVANE_LIBID L"{90A52F08-64AC-4DC6-9D7D-4516670275D3}"

namespace qv {

extern const ComServer kQuorvaneServer;

} // namespace qv
