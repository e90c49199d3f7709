// Running a scenario: the command table's dispatch, the transcript, pumping messages, and
// the commands of the run itself (log, sleep, run-host, expect log).
#include "host.h"

#include <cstdarg>
#include <cstdio>

namespace qvhost {

// Goes through Fail on the singleton, so the call counts toward the run's failures and prints with
// the scenario line being run, if any.
void ReportUnexpectedCall(const char* what) {
    Host::Get().Fail("unexpected call from the add-on: %s", what);
}

// A function-local static builds the one host on first use; the constructor is private, so every
// room reaches the same state through here.
Host& Host::Get() {
    static Host host;
    return host;
}

// Text past 2047 characters is cut off by vsnprintf. The "[wN]" prefix for the current window goes
// only to the console: the transcript keeps the bare text, so expect log matches without it.
void Host::Log(const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (current_)
        std::printf("  [w%d] %s\n", current_->number, text);
    else
        std::printf("  %s\n", text);
    std::fflush(stdout);
    transcript_.push_back(text);
}

// Failures are printed but never added to the transcript, so expect log cannot match them. The
// count becomes Run's exit code. When line_ is 0, between or after commands, no line number is
// printed.
void Host::Fail(const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    ++failures_;
    if (line_)
        std::printf("FAIL (line %d): %s\n", line_, text);
    else
        std::printf("FAIL: %s\n", text);
    std::fflush(stdout);
}

// Null when the current window has been closed, so a kNeedsWindow command fails instead of
// touching a closed window.
BrowserWindow* Host::Current() {
    return current_ && current_->open ? current_ : nullptr;
}
// Dispatching can queue navigations, and running them can post messages. The loop ends only after
// a pass that dispatched nothing and left pending_ empty.
void Host::PumpUntilIdle() {
    for (;;) {
        bool any = false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            any = true;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        ReassertHeldKeys();
        RunQueuedNavigations();
        if (!any && pending_.empty())
            return;
    }
}

int Host::RunChildHost(const std::string& scenarioPath) {
    std::string path = scenarioPath;
    // A second character ':' or a leading slash makes the path absolute. Otherwise "b.txt" becomes
    // scenarioDir_ + "b.txt", joined with no separator added.
    if (!(path.size() > 1 && (path[1] == ':' || path[0] == '\\' || path[0] == '/')))
        path = scenarioDir_ + path;
    std::string commandLine = "\"" + selfPath_ + "\"";
    // The child loads the same restricted set of add-ons as this host.
    for (const CLSID& c : onlyAddOns)
        commandLine += " --only " + GuidText(c);
    commandLine += " \"" + path + "\"";
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // CreateProcessA may write into its command line, so it gets a writable, terminated copy.
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back('\0');
    Log("starting another browser host process: %s", path.c_str());
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si,
                        &pi)) {
        Fail("cannot start %s (error %lu)", selfPath_.c_str(), GetLastError());
        return -1;
    }
    // Only the process handle is needed for the wait and the exit code.
    CloseHandle(pi.hThread);
    for (;;) {
        // Waiting with MsgWaitForMultipleObjects keeps this thread's windows, dialogs and the
        // dialog timer served while the child runs.
        DWORD r = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, INFINITE, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0)
            break;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // Stays 1 if GetExitCodeProcess fails, so that case counts as a failed child.
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    Log("the other browser host process exited with %lu", code);
    return static_cast<int>(code);
}

// ---- Running a scenario ----------------------------------------------------------------

int Host::Run(const Scenario& scenario, const std::string& selfPath,
              const std::string& scenarioDir) {
    scenario_ = &scenario;
    selfPath_ = selfPath;
    scenarioDir_ = scenarioDir;
    RegisterBrowserWindowClass();
    // A thread timer with no window fires DialogTimerProc about every 40 ms, whenever messages are
    // pumped, to find dialogs and run their queued steps.
    UINT_PTR timer = SetTimer(nullptr, 0, 40, DialogTimerProc);

    for (const Command& cmd : scenario.commands) {
        line_ = cmd.line;
        std::string echo;
        // Words with a space, or empty words, are quoted, so {log, hello world} echoes as: log
        // "hello world".
        for (const std::string& w : cmd.words)
            echo += (echo.empty() ? "" : " ") +
                    (w.find(' ') != std::string::npos || w.empty() ? "\"" + w + "\"" : w);
        std::printf("> %s\n", echo.c_str());
        std::fflush(stdout);
        std::string why;
        // A command that cannot run is a failure, and the scenario goes on with the next line.
        if (!Execute(cmd, why))
            Fail("cannot run: %s%s%s%s", echo.c_str(), why.empty() ? "" : " (", why.c_str(),
                 why.empty() ? "" : ")");
        PumpUntilIdle();
    }
    line_ = 0;
    current_ = nullptr;
    std::printf("> (end of scenario)\n");
    // Windows still open are closed, and their events pumped, before the end checks.
    for (auto& w : windows_)
        if (w->open)
            CloseWindow(*w);
    PumpUntilIdle();
    ReleaseHeldKeys();
    StopLoopbackServer(*this, true);
    StopUrlHistory();
    KillTimer(nullptr, timer);
    // An on-dialog step still queued here never found its dialog.
    for (const DialogAction& act : dialogActions_)
        Fail("line %d: the dialog \"%s\" never appeared", act.line, act.caption.c_str());
    dialogActions_.clear();
    // Comes after every window is closed and the queue is idle, because it asks the add-on
    // libraries whether they still hold objects.
    CheckUnload();
    if (failures_)
        std::printf("scenario FAILED (%d failure%s)\n", failures_, failures_ == 1 ? "" : "s");
    else
        std::printf("scenario passed\n");
    std::fflush(stdout);
    scenario_ = nullptr;
    return failures_ ? 1 : 0;
}

std::vector<CommandTable> AllCommands() {
    return {RunnerCommands(), WindowCommands(), PageCommands(),
            MenuCommands(),   DialogCommands(), RegistryCommands(),
            CheckCommands(),  NetCommands(),    HistoryCommands()};
}

bool Host::Execute(const Command& given, std::string& why) {
    // Built once, on the first command.
    static const std::vector<CommandTable> tables = AllCommands();
    // A copy, so $SERVER is replaced in this run of the command without changing the parsed
    // scenario.
    Command cmd = given;
    for (std::string& w : cmd.words)
        w = WithServer(w);
    const CommandRow* row = FindCommand(tables, cmd.words, why);
    if (!row)
        return false;
    // A prefix test. Each command that is not an expectation moves both marks up, so expect
    // no-navigate and expect no-dialog see only what happened since the last such command.
    if (std::string(row->name).rfind("expect ", 0) != 0) {
        // What expect no-navigate and expect no-dialog look back to.
        navigationsMark_ = navigationsBegun_;
        dialogsMark_ = dialogs_.size();
    }
    // The step does not run now: it waits in dialogActions_ until OnDialogTimer sees a dialog
    // whose caption equals words[1].
    if (row->flags & kDialogStep) {
        DialogAction act;
        act.caption = cmd.words[1];
        act.step = row;
        act.words = cmd.words;
        act.line = cmd.line;
        dialogActions_.push_back(act);
        return true;
    }
    if ((row->flags & kNeedsWindow) && !Current()) {
        Fail("%s needs an open window", row->name);
        // True after Fail, so the missing window is reported once and not again as "cannot run".
        return true;
    }
    ReassertHeldKeys();
    return row->run(*this, cmd.words);
}

// ---- Commands --------------------------------------------------------------------------

namespace {

bool LogCommand(Host& h, const Words& a) {
    h.Log("%s", a[1].c_str());
    return true;
}

bool Sleep(Host& h, const Words& a) {
    long ms = 0;
    // A word that does not parse leaves ms at 0, and the loop does not run.
    ParseLong(a[1], ms);
    DWORD until = GetTickCount() + static_cast<DWORD>(ms);
    // The signed difference survives tick-count wraparound: with until 5 and now 0xFFFFFFF0, until
    // - now is 21, so the wait goes on.
    while (static_cast<LONG>(until - GetTickCount()) > 0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        h.PumpUntilIdle();
    }
    return true;
}

bool RunHost(Host& h, const Words& a) {
    int code = h.RunChildHost(a[1]);
    if (code != 0)
        h.Fail("the other browser host process failed (exit code %d)", code);
    return true;
}

// A transcript line after the one the previous expect log matched.
bool ExpectLog(Host& h, const Words& a) {
    // a[2] is the text, after "expect" and "log". The mark moves past the matched line, so
    // successive expect log lines must match in order, and no line is matched twice.
    for (std::size_t i = h.mark_; i < h.transcript_.size(); ++i)
        if (h.transcript_[i].find(a[2]) != std::string::npos) {
            h.mark_ = i + 1;
            return true;
        }
    h.Fail("expected the transcript to go on with \"%s\"", a[2].c_str());
    return true;
}

// expect no-log TEXT: no transcript line after the one the previous expect log matched.
bool ExpectNoLog(Host& h, const Words& a) {
    // Searches from the same mark as expect log and does not move it.
    for (std::size_t i = h.mark_; i < h.transcript_.size(); ++i)
        if (h.transcript_[i].find(a[2]) != std::string::npos) {
            h.Fail("expected no transcript line with \"%s\", got \"%s\"", a[2].c_str(),
                   h.transcript_[i].c_str());
            return true;
        }
    return true;
}

const CommandRow kRows[] = {
    {"log", "TEXT", kAnytime, LogCommand},
    {"sleep", "MS", kAnytime, Sleep},
    {"run-host", "FILE", kAnytime, RunHost},
    {"expect log", "TEXT", kAnytime, ExpectLog},
    {"expect no-log", "TEXT", kAnytime, ExpectNoLog},
};

} // namespace

CommandTable RunnerCommands() {
    return TableOf(kRows);
}

} // namespace qvhost
