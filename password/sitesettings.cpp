/*
 * Reads and writes per-site DWORD and string values in HKEY_CURRENT_USER under the key SiteKeyPath
 * builds from the host. Every function first builds that path and gives up when the host cannot be
 * keyed. Reads set their output to the default before trying, so callers always get a usable
 * value.
 */
#include "sitesettings.h"

#include "handles.h"
#include "regvalue.h"

#include <objbase.h>

namespace qv {

bool ReadSiteDword(const char* host, const char* valueName, DWORD defaultValue, DWORD* out) {
    // Room for the fixed key prefix plus a host of up to kTextBufferSize characters.
    char key[kTextBufferSize + 64];
    *out = defaultValue;
    if (!SiteKeyPath(host, key, sizeof key))
        return false;
    return ReadRegDwordOr(HKEY_CURRENT_USER, key, valueName, out, defaultValue);
}

bool WriteSiteDword(const char* host, const char* valueName, DWORD value) {
    char key[kTextBufferSize + 64];
    return SiteKeyPath(host, key, sizeof key) &&
           WriteRegDword(HKEY_CURRENT_USER, key, valueName, value);
}

bool SiteValueExists(const char* host, const char* valueName) {
    char key[kTextBufferSize + 64];
    if (!SiteKeyPath(host, key, sizeof key))
        return false;
    HKEY opened = nullptr;
    // Opened only for query, so a site without a key gets no key created.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return false;
    // Closes the key on either return.
    UniqueHkey owner(opened);
    return RegQueryValueExA(opened, valueName, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool ReadSiteString(const char* host, const char* valueName, const char* defaultText, char* out,
                    std::size_t outSize) {
    CopyText(out, outSize, defaultText);
    char key[kTextBufferSize + 64];
    if (!SiteKeyPath(host, key, sizeof key))
        return false;
    char* text = nullptr;
    // The text is copied into the caller's buffer and then released with CoTaskMemFree.
    if (!ReadRegStringOr(HKEY_CURRENT_USER, key, valueName, &text, defaultText, REG_SZ))
        return false;
    CopyText(out, outSize, text);
    CoTaskMemFree(text);
    return true;
}

bool WriteSiteString(const char* host, const char* valueName, const char* text) {
    char key[kTextBufferSize + 64];
    return SiteKeyPath(host, key, sizeof key) &&
           WriteRegString(HKEY_CURRENT_USER, key, valueName, text, REG_SZ);
}

bool FormSiteNames(const char* host, SiteNames* names) {
    FormBaseSiteName(host, names->base, sizeof names->base);
    FormFullSiteName(host, names->full, sizeof names->full);
    // A null host makes the any site name default to empty. The result reflects only that registry
    // read.
    return ReadSiteString(host, kAnySiteNameValue, host ? host : "", names->any, sizeof names->any);
}

} // namespace qv
