// User-facing messages: modal boxes without an owner, caption string 100, the information
// icon, texts from the library's string table.
#pragma once

#include <windows.h>

namespace qv {

constexpr UINT kCaptionStringId = 100;

// Loads string `id` of the resource module into `out` (always terminated); false when the
// string does not exist.
bool LoadMessageText(UINT id, char* out, int outSize);

// Shows string `id` in a modal message box with the information icon.
void ShowMessage(UINT id);
// Shows string `id` in a modal message box over `owner` (may be null) with the buttons and
// icon of `style`; returns the button chosen (IDYES, IDOK, ...).
int ShowMessage(UINT id, HWND owner, UINT style);

// Fills the thread's error-reporting object with string `id`, as raised by the class whose
// ProgID is `source` through interface `iid`.
void ReportError(UINT id, REFIID iid, const char* source);

} // namespace qv
