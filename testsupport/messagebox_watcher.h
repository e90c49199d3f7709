// Dismisses the message boxes a test provokes and keeps their texts: a thread looks for
// dialogs with the given caption, reads the message text and presses OK.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv::test {

class MessageBoxWatcher {
public:
    explicit MessageBoxWatcher(const char* caption = "Quorvane");
    ~MessageBoxWatcher();
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

    // Texts of the boxes dismissed so far, in order.
    std::vector<std::string> Texts();

private:
    void Run();

    std::string caption_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::vector<std::string> texts_;
    std::thread thread_;
};

} // namespace qv::test
