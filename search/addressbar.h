// What the browser helper runs for each navigation the browser reports: the reminder check
// and the address-bar search commands.
#pragma once

#include <windows.h>
#include <exdisp.h>

#include <cstdint>

#include "qvinstall.h"

namespace qv {

// Where the setup program installs the reminder program; it is started from here and
// nowhere else.
constexpr char kReminderProgramPath[] = QV_INSTALL_FOLDER "\\Sorvelin.exe";

// Starts the reminder program, at most once an hour, when `url` (ANSI) is on one of the
// search engines' domains, unless the user turned the reminder off ("ShowSorvelin" = 0).
// "LastSorvelin" keeps the time of the last start.
void RunSearchReminderCheck(const char* url);

// When `url` (ANSI) is a search command typed into the address bar, navigates `browser` to
// the search engine and returns true. A failed Navigate is ignored.
bool RunSearchCommand(IWebBrowser2* browser, const char* url);

// The program start and the clock, replaceable so tests can observe them.
using ReminderLauncher = void (*)(const char* path);
using ReminderClock = std::int64_t (*)();
// Opens `path` with the shell's "open" verb; a missing program fails silently.
void LaunchReminderProgram(const char* path);
// Seconds since 1970-01-01 UTC.
std::int64_t CurrentUnixTime();
// Null restores the real function.
void SetReminderHooks(ReminderLauncher launcher, ReminderClock clock);

} // namespace qv
