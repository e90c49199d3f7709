#include "windowtable.h"

namespace qv {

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
        if (e.object == 0)
            return nullptr;
        if (e.processId == processId)
            return &e;
    }
    return nullptr;
}

} // namespace qv
