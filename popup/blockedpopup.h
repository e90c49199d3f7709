// What happens when a popup is blocked: the user is told (beep, sound, status text) and the
// popup is counted and its page recorded in the history shared by every browser process.
#pragma once

#include "sharedsettings.h"

#include <windows.h>
#include <mshtml.h>

namespace qv {

constexpr const char kBlockedStatusText[] =
    "Quorvane has detected and blocked popup windows on this page!";

// Beeps, plays the user's sound file or the built-in sound, and puts the status text into
// `topWindow` (the top-level page's window; null before the first top-level page) as the
// notification options in `settings` ask. Failures of the sound or the status are ignored.
void NotifyBlocked(const SharedSettings& settings, IHTMLWindow2* topWindow);

// The beep and sound calls NotifyBlocked makes, replaceable so tests can observe them; null
// restores the system's Beep and PlaySoundA.
using BeepCall = BOOL(WINAPI*)(DWORD frequency, DWORD durationMs);
using PlaySoundCall = BOOL(WINAPI*)(LPCSTR sound, HMODULE module, DWORD flags);
void SetNotificationSoundCalls(BeepCall beep, PlaySoundCall playSound);

// Counts the blocked popup in both counters at once; then, holding `dataMutex` (at most
// 1000 ms; not obtained: nothing more), stores "BlockedTotal" and, with the history enabled,
// appends `url` (the opener's address; null: nothing) to the history once.
void RecordBlockedPopup(HANDLE dataMutex, const wchar_t* url);

} // namespace qv
