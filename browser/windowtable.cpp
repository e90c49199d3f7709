/*
 * Keeps the table of browser windows in SharedSettings as a packed array of at most
 * kMaxBrowserWindows entries, with a count that every function clamps before use. Writers add or
 * remove entries under a lock held elsewhere and bracket each change with BeginTableChange and
 * EndTableChange, which keep the generation odd during a change and even after it. Readers take no
 * lock: ReadConsistently repeats a lookup until the generation is even and unchanged across it,
 * and gives up after kTableReadAttempts tries.
 */
#include "windowtable.h"

#include <thread>

namespace qv {

// The count may be corrupt, so it is clamped: -5 gives 0 and 100000 gives kMaxBrowserWindows.
std::uint32_t BrowserWindowCount(const SharedSettings& settings) {
    std::int32_t count = settings.browserWindowCount;
    if (count < 0)
        return 0;
    if (static_cast<std::uint32_t>(count) > kMaxBrowserWindows)
        return kMaxBrowserWindows;
    return static_cast<std::uint32_t>(count);
}

bool AddBrowserWindow(SharedSettings& settings, const BrowserWindowEntry& entry) {
    std::uint32_t count = BrowserWindowCount(settings);
    for (std::uint32_t i = 0; i < count; ++i) {
        const BrowserWindowEntry& e = settings.browserWindows[i];
        // The thread id is not compared. A match counts as success without adding, even when the
        // table is full.
        if (e.window == entry.window && e.object == entry.object && e.processId == entry.processId)
            return true;
    }
    if (count >= kMaxBrowserWindows)
        return false;
    settings.browserWindows[count] = entry;
    settings.browserWindowCount = static_cast<std::int32_t>(count + 1);
    return true;
}

bool RemoveBrowserWindow(SharedSettings& settings, std::uint32_t window, std::uint32_t object,
                         std::uint32_t processId) {
    std::uint32_t count = BrowserWindowCount(settings);
    for (std::uint32_t i = 0; i < count; ++i) {
        const BrowserWindowEntry& e = settings.browserWindows[i];
        if (e.window == window && e.object == object && e.processId == processId) {
            // Shifts later entries down one place so the array stays packed, then zeroes the freed
            // last slot. For example, removing the middle of three entries moves the third into
            // slot 1 and clears slot 2.
            for (std::uint32_t j = i; j + 1 < count; ++j)
                settings.browserWindows[j] = settings.browserWindows[j + 1];
            settings.browserWindows[count - 1] = BrowserWindowEntry{};
            settings.browserWindowCount = static_cast<std::int32_t>(count - 1);
            return true;
        }
    }
    return false;
}

const BrowserWindowEntry* FindBrowserWindowByThread(const SharedSettings& settings,
                                                    std::uint32_t threadId,
                                                    std::uint32_t processId) {
    std::uint32_t count = BrowserWindowCount(settings);
    for (std::uint32_t i = 0; i < count; ++i) {
        const BrowserWindowEntry& e = settings.browserWindows[i];
        // Returns the earliest registered entry for this thread.
        if (e.threadId == threadId && e.processId == processId)
            return &e;
    }
    return nullptr;
}

const BrowserWindowEntry* FindBrowserWindow(const SharedSettings& settings, std::uint32_t window,
                                            std::uint32_t processId) {
    std::uint32_t count = BrowserWindowCount(settings);
    for (std::uint32_t i = 0; i < count; ++i) {
        const BrowserWindowEntry& e = settings.browserWindows[i];
        if (e.window != window)
            continue;
        // An entry for this window with object 0 ends the search, even if a later entry for the
        // same window has an object.
        if (e.object == 0)
            return nullptr;
        if (e.processId == processId)
            return &e;
    }
    return nullptr;
}

void BeginTableChange(TableGeneration& generation) {
    std::uint32_t value = generation.load(std::memory_order_relaxed);
    // An even value v becomes v+1, for example 4 to 5. An odd value left by a writer that died
    // mid-change becomes v+2, for example 5 to 7, which is still odd but differs from any value a
    // reader has seen. The fence keeps this store ahead of the table writes that follow.
    generation.store((value | 1u) + ((value & 1u) ? 2u : 0u), std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
}

void EndTableChange(TableGeneration& generation) {
    std::uint32_t value = generation.load(std::memory_order_relaxed);
    // (v|1)+1 is the next even value, so 5 becomes 6, and even 4 becomes 6.
    generation.store((value | 1u) + 1u, std::memory_order_release);
}

namespace {

// Runs `read` (which returns the object it found) until it ran over a table that did not
// change meanwhile.
template <typename Read>
bool ReadConsistently(const TableGeneration& generation, std::uint32_t* object, Read read) {
    for (int attempt = 0; attempt < kTableReadAttempts; ++attempt) {
        std::uint32_t before = generation.load(std::memory_order_acquire);
        // An odd value means a change is under way, so the table is not read on this attempt.
        if ((before & 1u) == 0) {
            std::uint32_t found = read();
            // Keeps the table reads ahead of the second load. An equal even value means no change
            // overlapped the read.
            std::atomic_thread_fence(std::memory_order_acquire);
            if (generation.load(std::memory_order_relaxed) == before) {
                *object = found;
                return true;
            }
        }
        std::this_thread::yield();
    }
    *object = 0;
    return false;
}

} // namespace

bool ReadObjectForWindow(const SharedSettings& settings, const TableGeneration& generation,
                         std::uint32_t window, std::uint32_t processId, std::uint32_t* object) {
    return ReadConsistently(generation, object, [&] {
        const BrowserWindowEntry* e = FindBrowserWindow(settings, window, processId);
        return e ? e->object : 0u;
    });
}

bool ReadObjectForThread(const SharedSettings& settings, const TableGeneration& generation,
                         std::uint32_t threadId, std::uint32_t processId, std::uint32_t* object) {
    return ReadConsistently(generation, object, [&] {
        const BrowserWindowEntry* e = FindBrowserWindowByThread(settings, threadId, processId);
        return e ? e->object : 0u;
    });
}

} // namespace qv
