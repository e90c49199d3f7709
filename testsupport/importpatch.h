// Redirects a module's calls of an imported function to a replacement, so a test or the
// browser host can record calls that have no other visible effect (Beep, PlaySound).
#pragma once

#include <windows.h>

namespace qv::test {

// Replaces the import address of `function` from `dll` (case-insensitive) in `module`'s
// import table by `replacement`; `*original` (optional) gets the address it held. False when
// the module does not import it.
bool PatchImport(HMODULE module, const char* dll, const char* function, void* replacement,
                 void** original = nullptr);

} // namespace qv::test
