/*
 * The constructor starts a polling thread. thread_ is declared last, so the caption and the other
 * members already exist when Run begins. The destructor sets stop_ and joins, so it can wait for a
 * box's dismissal to finish.
 */
#include "messagebox_watcher.h"

namespace qv::test {

MessageBoxWatcher::MessageBoxWatcher(const char* caption)
    : caption_(caption), thread_([this] { Run(); }) {}

MessageBoxWatcher::~MessageBoxWatcher() {
    stop_ = true;
    thread_.join();
}

std::vector<std::string> MessageBoxWatcher::Texts() {
    std::lock_guard<std::mutex> hold(lock_);
    return texts_;
}

void MessageBoxWatcher::Run() {
    while (!stop_) {
        HWND box = FindWindowA("#32770", caption_.c_str());
        if (!box) {
            Sleep(10);
            continue;
        }
        char text[2048] = {};
        // The message text of a message box is its static control 0xFFFF.
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        {
            std::lock_guard<std::mutex> hold(lock_);
            texts_.push_back(text);
        }
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        // Waits up to 500 × 10 ms for the box to close, so the same box is not recorded twice.
        for (int i = 0; i < 500 && IsWindow(box); ++i)
            Sleep(10);
    }
}

} // namespace qv::test
