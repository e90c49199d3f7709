// One page of the options sheet: a dialog resource, the members it edits, and the mechanics
// every page shares (the start page centres the sheet; the pages that edit settings report a
// change and load their controls when shown, and store them when left).
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstdint>

namespace qv {

class OptionsPage {
public:
    OptionsPage(int index, int startPage, UINT dialogId)
        : index_(index), startPage_(startPage), dialogId_(dialogId) {}
    virtual ~OptionsPage() = default;
    OptionsPage(const OptionsPage&) = delete;
    OptionsPage& operator=(const OptionsPage&) = delete;

    // The description PropertySheet makes the page from.
    PROPSHEETPAGEA Describe();

protected:
    // Pages that edit settings answer true: they report a change to the sheet on every
    // activation and load and store their controls.
    virtual bool EditsSettings() const { return false; }
    virtual void OnInitDialog() {}
    virtual void LoadControls() {}
    virtual void StoreControls() {}
    virtual void OnCommand(int id, int code) {}

    HWND window() const { return window_; }
    void SetCheck(int id, std::int32_t member);
    std::int32_t Checked(int id) const;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnNotify(const NMHDR& header);
    void CenterSheet();

    int index_;
    int startPage_;
    UINT dialogId_;
    HWND window_ = nullptr;
};

} // namespace qv
