// Single registry values, read with a default that is written back when missing.
// Each routine opens or creates its sub-key itself and closes it before returning.
#pragma once

#include <windows.h>

namespace qv {

// Reads a string value into a buffer allocated with CoTaskMemAlloc (size + 2 bytes, zeroed,
// so the text is terminated even when stored without a terminator). The caller frees it
// with CoTaskMemFree. Fails when the key had to be created or the value cannot be read.
bool ReadRegString(HKEY root, const char* subKey, const char* valueName, char** out, bool create);

// Sets a REG_SZ (text and its terminator) or REG_MULTI_SZ (up to and including the final
// pair of NUL bytes; an empty list is its one NUL byte) value, creating the key when missing.
bool WriteRegString(HKEY root, const char* subKey, const char* valueName, const char* text,
                    DWORD type);

// Reads at most four bytes of any type into `out`. Fails when the key had to be created,
// the value is missing or longer than four bytes.
bool ReadRegDword(HKEY root, const char* subKey, const char* valueName, DWORD* out);

bool WriteRegDword(HKEY root, const char* subKey, const char* valueName, DWORD value);

// ReadRegString with creation; when that yields nothing, `*out` becomes a CoTaskMemAlloc
// copy of `defaultText` and the default is stored with `type`. True unless out of memory.
bool ReadRegStringOr(HKEY root, const char* subKey, const char* valueName, char** out,
                     const char* defaultText, DWORD type);

// ReadRegDword; when that fails, `*out` = `defaultValue`, stored as REG_DWORD. Always true.
bool ReadRegDwordOr(HKEY root, const char* subKey, const char* valueName, DWORD* out,
                    DWORD defaultValue);

} // namespace qv
