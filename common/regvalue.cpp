/*
 * Reads and writes single registry values through keys that are opened or created for one call and
 * closed by UniqueHkey on return. Reads that may create a key treat a newly created key as
 * failure, since it cannot hold the value, and the Or forms then store their default there. String
 * buffers come from CoTaskMemAlloc and pass to the caller.
 */
#include "regvalue.h"

#include "handles.h"

#include <objbase.h>

#include <cstring>

namespace qv {
namespace {

// Opens or creates `subKey`; `created` tells whether it did not exist before.
bool CreateKey(HKEY root, const char* subKey, REGSAM access, UniqueHkey& key, bool* created) {
    HKEY raw = nullptr;
    DWORD disposition = 0;
    // The disposition tells a fresh key from an existing one, and key takes ownership only after
    // success.
    if (RegCreateKeyExA(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &raw,
                        &disposition) != ERROR_SUCCESS)
        return false;
    key.reset(raw);
    if (created)
        *created = disposition == REG_CREATED_NEW_KEY;
    return true;
}

// Length in bytes of the data of a REG_MULTI_SZ text: up to and including the final pair
// of NUL bytes. An empty list is its one NUL byte; nothing after it belongs to the text.
DWORD MultiStringSize(const char* text) {
    const char* p = text;
    // Steps over each string and its terminator until it reaches an empty one. For example,
    // "one\0two\0\0" stops at offset 8 and gives 9.
    while (*p)
        p += std::strlen(p) + 1;
    return static_cast<DWORD>(p - text) + 1;
}

} // namespace

bool ReadRegString(HKEY root, const char* subKey, const char* valueName, char** out, bool create) {
    if (!out)
        return false;
    UniqueHkey key;
    if (create) {
        bool created = false;
        if (!CreateKey(root, subKey, KEY_READ, key, &created) || created)
            return false;
    } else {
        HKEY raw = nullptr;
        if (RegOpenKeyExA(root, subKey, 0, KEY_READ, &raw) != ERROR_SUCCESS)
            return false;
        key.reset(raw);
    }
    DWORD size = 0;
    // A first query with no buffer yields the size, and the cap keeps size + 2 from wrapping.
    if (RegQueryValueExA(key.get(), valueName, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS ||
        size > MAXDWORD - 2)
        return false;
    auto* buffer = static_cast<char*>(CoTaskMemAlloc(size + 2));
    if (!buffer)
        return false;
    // Two zero bytes after the data end it both as a string and as a multi-string list.
    std::memset(buffer, 0, size + 2);
    // The value may have grown since the size query: that read then fails, never overflows.
    DWORD readSize = size;
    if (RegQueryValueExA(key.get(), valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                         &readSize) != ERROR_SUCCESS) {
        CoTaskMemFree(buffer);
        return false;
    }
    *out = buffer;
    return true;
}

bool WriteRegString(HKEY root, const char* subKey, const char* valueName, const char* text,
                    DWORD type) {
    if (!text)
        return false;
    UniqueHkey key;
    if (!CreateKey(root, subKey, KEY_WRITE, key, nullptr))
        return false;
    DWORD size =
        type == REG_MULTI_SZ ? MultiStringSize(text) : static_cast<DWORD>(std::strlen(text) + 1);
    return RegSetValueExA(key.get(), valueName, 0, type, reinterpret_cast<const BYTE*>(text),
                          size) == ERROR_SUCCESS;
}

bool ReadRegDword(HKEY root, const char* subKey, const char* valueName, DWORD* out) {
    if (!out)
        return false;
    UniqueHkey key;
    bool created = false;
    if (!CreateKey(root, subKey, KEY_READ, key, &created) || created)
        return false;
    DWORD value = 0;
    DWORD size = sizeof value;
    // The buffer holds four bytes, so longer data fails. Shorter data fills only the low bytes of
    // the zeroed value, so two stored bytes 34 12 read as 0x1234.
    if (RegQueryValueExA(key.get(), valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                         &size) != ERROR_SUCCESS)
        return false;
    *out = value;
    return true;
}

bool WriteRegDword(HKEY root, const char* subKey, const char* valueName, DWORD value) {
    UniqueHkey key;
    if (!CreateKey(root, subKey, KEY_WRITE, key, nullptr))
        return false;
    return RegSetValueExA(key.get(), valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value) == ERROR_SUCCESS;
}

bool ReadRegStringOr(HKEY root, const char* subKey, const char* valueName, char** out,
                     const char* defaultText, DWORD type) {
    if (!out || !defaultText)
        return false;
    char* stored = nullptr;
    if (ReadRegString(root, subKey, valueName, &stored, true) && stored) {
        // A buffer already in *out is freed, so it must be null or come from CoTaskMemAlloc.
        CoTaskMemFree(*out);
        *out = stored;
        return true;
    }
    DWORD size = type == REG_MULTI_SZ ? MultiStringSize(defaultText)
                                      : static_cast<DWORD>(std::strlen(defaultText) + 1);
    // Realloc reuses the caller's buffer. The one byte past the data keeps even an empty list, of
    // size 1, terminated twice.
    auto* copy = static_cast<char*>(CoTaskMemRealloc(*out, size + 1));
    if (!copy)
        return false;
    std::memcpy(copy, defaultText, size);
    copy[size] = '\0';
    *out = copy;
    // The result of the write is not checked, so the read succeeds even when the default cannot be
    // stored.
    WriteRegString(root, subKey, valueName, defaultText, type);
    return true;
}

bool ReadRegDwordOr(HKEY root, const char* subKey, const char* valueName, DWORD* out,
                    DWORD defaultValue) {
    if (!out)
        return false;
    // ReadRegDword creates a missing key, so the default is then written into that new key.
    if (!ReadRegDword(root, subKey, valueName, out)) {
        *out = defaultValue;
        WriteRegDword(root, subKey, valueName, defaultValue);
    }
    return true;
}

} // namespace qv
