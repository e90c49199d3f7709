// Quorvane.dll's registry entries besides its classes (AppID, the browser helper object, the
// Tools-menu extension, the registering user's Enable switch), and the uninstall page that
// unregistration opens.
#pragma once

#include "registrytable.h"

#include <cstddef>

namespace qv {

extern const RegistryEntry kModuleEntries[];
extern const std::size_t kModuleEntryCount;

// Opens the maker's uninstall page with the user's blocked-popup total (0, written back,
// when none was ever counted).
void OpenUninstallPage();

} // namespace qv
