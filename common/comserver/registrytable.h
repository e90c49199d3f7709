// Registration from tables of registry entries: one row a key, or a key and one value.
#pragma once

#include "comserver.h"

#include <windows.h>

#include <cstddef>

namespace qv {

// How a key is treated. Kept keys are created when missing and never removed (shared
// parents such as CLSID); replaced keys are deleted with their subtree before writing and at
// removal; ordinary keys are written over, and at removal lose the values written here and
// go once nothing else is left in them; keys inside a replaced key go with it.
enum class KeyKind { Kept, Replaced, Ordinary, Inside };

enum class ValueType {
    None,       // the row only makes sure the key exists
    String,     // REG_SZ `text`
    Number,     // REG_DWORD `number`
    ModulePath, // REG_SZ: the full path of the library holding this code
};

struct RegistryEntry {
    HKEY root;
    const wchar_t* key;
    KeyKind kind;
    ValueType type;
    const wchar_t* name; // null: the default value
    const wchar_t* text;
    DWORD number;
};

// Rows of a table. A key with several values takes one row a value; a replaced key is
// replaced by its first row, the others are marked Inside.
RegistryEntry KeyRow(HKEY root, const wchar_t* key, KeyKind kind);
RegistryEntry StringRow(HKEY root, const wchar_t* key, KeyKind kind, const wchar_t* name,
                        const wchar_t* text);
RegistryEntry NumberRow(HKEY root, const wchar_t* key, KeyKind kind, const wchar_t* name,
                        DWORD number);
RegistryEntry ModulePathRow(HKEY root, const wchar_t* key, KeyKind kind, const wchar_t* name);

// Writes `entries` in order; stops at and returns the first failure.
HRESULT WriteRegistryEntries(const RegistryEntry* entries, std::size_t count);
// Removes `entries` in reverse order, so inner keys go first; stops at the first failure.
// What is already missing is no failure.
HRESULT RemoveRegistryEntries(const RegistryEntry* entries, std::size_t count);

template <std::size_t N> HRESULT WriteRegistryEntries(const RegistryEntry (&entries)[N]) {
    return WriteRegistryEntries(entries, N);
}
template <std::size_t N> HRESULT RemoveRegistryEntries(const RegistryEntry (&entries)[N]) {
    return RemoveRegistryEntries(entries, N);
}

// The entries of every class of `server` under HKEY_CLASSES_ROOT (its ProgIDs and its CLSID
// key with InprocServer32, apartment threading, TypeLib and AppID), then the registration
// of the type library embedded in the library. Stops at and returns the first failure.
HRESULT RegisterClasses(const ComServer& server);
// Removes the class entries, then the type library registration; stops at the first failure.
HRESULT UnregisterClasses(const ComServer& server);

} // namespace qv
