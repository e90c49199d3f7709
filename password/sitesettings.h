// The per-site password choices kept under the site key, each read with its default
// (written back when missing) and written on its own.
#pragma once

#include "sitenames.h"

#include <windows.h>

namespace qv {

constexpr const char kHostNameSelectionValue[] = "HostNameSelection";
constexpr const char kAnySiteNameValue[] = "AnySiteName";
constexpr const char kAlgorithmValue[] = "Algorithm";
constexpr const char kUseSibepValue[] = "UseSIBEP";
constexpr const char kNotesValue[] = "Notes";
constexpr const char kProtectedValue[] = "Protected";
constexpr const char kShowEncryptionWarningValue[] = "ShowEncryptionWarning";

constexpr DWORD kDefaultHostNameSelection = kBaseSiteName;
constexpr DWORD kDefaultAlgorithm = 3; // Max
constexpr DWORD kDefaultUseSibep = 0;
constexpr DWORD kDefaultProtected = 0;
constexpr const char kDefaultNotes[] =
    "Do not store passwords in the notes field. Max size for notes is 4000 characters.";
constexpr std::size_t kNotesBufferSize = 4095;

// A DWORD value of the site key, read with `defaultValue` (stored when missing).
// False only when the host cannot be keyed; `*out` is then `defaultValue`.
bool ReadSiteDword(const char* host, const char* valueName, DWORD defaultValue, DWORD* out);
bool WriteSiteDword(const char* host, const char* valueName, DWORD value);

// True when the site key holds `valueName` (of any type); nothing is created.
bool SiteValueExists(const char* host, const char* valueName);

// A REG_SZ value of the site key into `out` (truncated to `outSize`), read with its default.
bool ReadSiteString(const char* host, const char* valueName, const char* defaultText, char* out,
                    std::size_t outSize);
bool WriteSiteString(const char* host, const char* valueName, const char* text);

// Fills the base, full and any site names of `host`; the any site name comes from the site
// key, with the host itself as its default.
bool FormSiteNames(const char* host, SiteNames* names);

} // namespace qv
