// Registry entries of Quorvane.dll: per class (from the class table) and for the module
// (AppID, Browser Helper Objects, Tools-menu extension, the user's Enable switch).
#pragma once

#include <windows.h>

namespace qv {

// How a key is treated. Kept keys are created when missing and never removed; replaced
// keys are deleted with their subtree before writing and at removal; ordinary keys are
// written over, and at removal lose the values written here and go once nothing else is
// left in them; keys inside a replaced key go with it.
enum class KeyKind { Kept, Replaced, Ordinary, Inside };

struct RegistryValue {
    const char* name; // null: the default value
    DWORD type;       // REG_SZ or REG_DWORD
    const char* text;
    DWORD number;
};

struct RegistryKey {
    HKEY root;
    const char* path;
    KeyKind kind;
    const RegistryValue* values;
    int valueCount;
};

// Writes `keys` in order; stops at and returns the first failure.
HRESULT WriteRegistryKeys(const RegistryKey* keys, int count);
// Removes `keys` (in reverse order, so inner keys go first); stops at the first failure.
// Keys already missing are not failures.
HRESULT RemoveRegistryKeys(const RegistryKey* keys, int count);

// The address the unregistration opens, with the user's blocked-popup total.
void FormUninstallAddress(unsigned long blockedTotal, char* out, unsigned outSize);

HRESULT RegisterServer();
HRESULT UnregisterServer();

} // namespace qv
