// The table of browser windows at the end of the shared settings record: which browser
// helper object watches which window, in every process that loaded the library.
// Portable: the caller makes each change atomic (the Windows side takes the data mutex).
#pragma once

#include "sharedsettings.h"

#include <cstdint>

namespace qv {

// Adds the entry unless one with the same window, object and process is there already.
// False when the table is full.
bool AddBrowserWindow(SharedSettings& settings, const BrowserWindowEntry& entry);

// Removes the entry for (window, object, processId), closing the gap; false when absent.
bool RemoveBrowserWindow(SharedSettings& settings, std::uint32_t window, std::uint32_t object,
                         std::uint32_t processId);

// The first entry of `processId` whose thread is `threadId`; null when none.
const BrowserWindowEntry* FindBrowserWindowByThread(const SharedSettings& settings,
                                                    std::uint32_t threadId,
                                                    std::uint32_t processId);

// The entry of `processId` for `window`. An entry for the window without an object ends the
// search (found = false). Null when there is none.
const BrowserWindowEntry* FindBrowserWindow(const SharedSettings& settings, std::uint32_t window,
                                            std::uint32_t processId);

// Number of valid entries; the count in shared memory is clamped to the table's size.
std::uint32_t BrowserWindowCount(const SharedSettings& settings);

} // namespace qv
