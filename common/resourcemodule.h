// The module whose resources (strings, dialogs, bitmaps) the code loads: the main library
// when running inside it, the executable otherwise.
#pragma once

#include <windows.h>

namespace qv {

HINSTANCE ResourceModule();
void SetResourceModule(HINSTANCE module);

} // namespace qv
