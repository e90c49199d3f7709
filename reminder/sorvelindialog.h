// The search reminder dialog: explains the address-bar search commands and records whether
// the user wants to see the explanation again.
#pragma once

#include <windows.h>

namespace qv {

// The maker's forum, opened by a click on the small picture.
constexpr char kForumAddress[] = "http://www.velmondi.com/forum/";

// Opens an address in the user's browser; replaceable so tests observe it.
using ForumOpener = void (*)(const char* address);
void OpenInBrowser(const char* address);
// Null restores OpenInBrowser.
void SetForumOpener(ForumOpener opener);

INT_PTR CALLBACK SorvelinDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the dialog from `module`'s resources modally without an owner. Returns 1 when
// "ShowSorvelin" was left on, 0 when it was turned off, -1 when the dialog failed.
int RunSorvelin(HINSTANCE module);

} // namespace qv
