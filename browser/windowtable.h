// The table of browser windows at the end of the shared settings record: which browser
// helper object watches which window, in every process that loaded the library.
// Portable: the caller makes each change atomic (the Windows side takes the table's own
// lock) and marks it with the table's generation, so that readers never wait.
#pragma once

#include "sharedsettings.h"

#include <atomic>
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

// The table's generation: odd while a writer changes the table. Writers hold the table's
// lock around BeginTableChange .. EndTableChange; readers take no lock at all and read again
// when the generation moved under them (a sequence lock).
using TableGeneration = std::atomic<std::uint32_t>;

// Makes the generation odd. An odd generation left behind by a writer that died mid-change
// is moved on to the next odd value, so readers see the repaired table as new.
void BeginTableChange(TableGeneration& generation);
// Makes the generation even again: the change is visible.
void EndTableChange(TableGeneration& generation);

// How often a reader tries before it gives up on a table that stays mid-change (a writer
// that died holding it); each try is a few hundred plain reads.
constexpr int kTableReadAttempts = 2000;

// The object registered for `window` in `processId` (0 when none), read consistently with
// concurrent writers. False when no consistent read was had in kTableReadAttempts tries.
bool ReadObjectForWindow(const SharedSettings& settings, const TableGeneration& generation,
                         std::uint32_t window, std::uint32_t processId, std::uint32_t* object);

// The object of the first entry of `processId` whose thread is `threadId` (0 when none);
// false as ReadObjectForWindow.
bool ReadObjectForThread(const SharedSettings& settings, const TableGeneration& generation,
                         std::uint32_t threadId, std::uint32_t processId, std::uint32_t* object);

} // namespace qv
