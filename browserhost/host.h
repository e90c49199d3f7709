// The browser host: browser windows with their add-ons, navigation and the events it
// sends, the scenario runner and its transcript.
//
// The host is built in rooms, one file each, every room with its own rows of the command
// table (commandtable.h) and their handlers:
//   host.cpp          running a scenario: dispatch, transcript, log, sleep, run-host
//   hostwindows.cpp   windows and navigation, the browser's events, the Tools menu
//   hostpage.cpp      page events, elements, keys and script errors
//   hostmenu.cpp      the page's context menu: right-click and the steps run in the menu
//   hostdialogs.cpp   dialogs and message boxes, and the steps run in them
//   hostregistry.cpp  registry values, files, shared memory and the shell's opens
//   hostchecks.cpp    connections, add-on flags and the checks at the end of a run
//   hostnet.cpp       the WinINet cache and a loopback web server
//   hostpictures.cpp  pictures of the screen (no commands of its own)
//   hosthistory.cpp   the browser's history of visited addresses (the URL history object)
// The handlers work on the host's state directly; it is one object with one thread.
// A new command is a row in its room's kRows, a handler beside it, and its line in a table
// under "Commands" in docs/scenarios.md (browserhost_docs_list_every_command fails until it
// is there). Argument counts, numbers and fixed words are checked from the row.
#pragma once

#include "commandtable.h"
#include "hostobjects.h"
#include "scenario.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qvhost {

struct BrowserWindow {
    int number = 0; // 1-based, in order of opening
    HWND hwnd = nullptr;
    bool open = false;
    ComPtr<CWebBrowser> browser;
    std::vector<ComPtr<IObjectWithSite>> addOns;
    std::wstring status; // defaultStatus of the top-level window
};

// One dialog or message box the add-on showed.
struct SeenDialog {
    HWND hwnd = nullptr;
    std::string caption;
    std::string text;
    DWORD seenAt = 0;
    bool handled = false;
};

// An on-dialog step waiting for its dialog.
struct DialogAction {
    std::string caption;
    const CommandRow* step = nullptr;
    Words words; // the whole on-dialog line
    int line = 0;
};

// A VARIANT owned by its holder.
struct Var {
    VARIANT v;
    Var() { VariantInit(&v); }
    ~Var() { VariantClear(&v); }
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
};

// The rooms' rows of the command table.
CommandTable RunnerCommands();
CommandTable WindowCommands();
CommandTable PageCommands();
CommandTable MenuCommands();
CommandTable DialogCommands();
CommandTable RegistryCommands();
CommandTable CheckCommands();
CommandTable NetCommands();
CommandTable HistoryCommands();
// Every row, in the order of the rooms: what `browserhost --commands` prints.
std::vector<CommandTable> AllCommands();

// Windows (hostwindows.cpp) and dialogs (hostdialogs.cpp).
void RegisterBrowserWindowClass();
void CALLBACK DialogTimerProc(HWND, UINT, UINT_PTR, DWORD);

// The loopback web server (hostnet.cpp): stopped by stop-serving, and at the end of a run,
// where $SERVER is forgotten as well.
void StopLoopbackServer(Host& h, bool forgetAddress);

// The URL history (hosthistory.cpp): its class is no longer served and its addresses are
// forgotten at the end of a run.
void StopUrlHistory();

// Registry and files (hostregistry.cpp).
// Splits "HKCU\\path" or "HKLM\\path" into its root and path; false for anything else.
bool SplitRegistryPath(const std::string& text, HKEY& root, std::string& path);
// The value as the transcript shows it; "(missing)" when the key or the value is missing.
std::string RegistryText(const std::string& full, const std::string& name);
// A file path with %VARIABLES% of the environment expanded.
std::string ExpandPath(const std::string& path);

// A copy of an area of the screen (hostpictures.cpp).
class ScreenPicture {
public:
    // An area of the screen, across windows.
    explicit ScreenPicture(const RECT& area);
    // One window with its frame, as it has drawn itself.
    explicit ScreenPicture(HWND window);
    ~ScreenPicture();
    ScreenPicture(const ScreenPicture&) = delete;
    ScreenPicture& operator=(const ScreenPicture&) = delete;
    int width() const { return width_; }
    int height() const { return height_; }
    // As a PNG file; `path` may hold %VARIABLES%.
    bool Save(const std::string& path) const;
    // Whether any pixel has exactly this colour.
    bool Holds(COLORREF colour) const;

private:
    void Copy(HWND window, int width, int height, int x, int y);
    int width_ = 0;
    int height_ = 0;
    HBITMAP bitmap_ = nullptr;
};

class Host {
public:
    static Host& Get();

    // Transcript.
    void Log(const char* format, ...);
    void Fail(const char* format, ...);
    int failures() const { return failures_; }

    // Runs a parsed scenario; the result is the process exit code (0 = passed).
    int Run(const Scenario& scenario, const std::string& selfPath, const std::string& scenarioDir);

    // Add-ons may read flags of their objects through this, when a test sets it.
    std::function<bool(IObjectWithSite* addOn, const std::string& name, long* value)> flagProbe;
    // When not empty, only these classes of the Browser Helper Objects key are loaded.
    std::vector<CLSID> onlyAddOns;
    // Creates the add-ons of a new window; by default from the Browser Helper Objects key.
    std::function<void(std::vector<ComPtr<IObjectWithSite>>& out)> createAddOns;

    // `ref` (a src or href) resolved against the page address `base`.
    static std::wstring ResolveUrl(const std::wstring& base, const std::string& ref);

    // Called by the COM objects.
    void QueueNavigation(CWebBrowser* target, const std::wstring& url, bool newWindow = false);
    void RunQueuedNavigations();
    void OnDialogTimer();

    // The rest is the rooms' shared state and helpers.
    // Runs one command through the command table; false with the reason when it cannot.
    bool Execute(const Command& cmd, std::string& why);
    void CheckRegistry(const std::string& path, const std::string& name, const std::string& want);
    BrowserWindow* OpenWindow(const std::string& url);
    void CloseWindow(BrowserWindow& w, bool sendOnQuit = true);
    void Navigate(BrowserWindow& w, CWebBrowser* target, const std::wstring& url, int depth);
    bool BeginNavigation(BrowserWindow& w, CWebBrowser* target, const std::wstring& url, int depth);
    void CompleteNavigation(BrowserWindow& w, CWebBrowser* target);
    bool FireBeforeNavigate2(BrowserWindow& w, CWebBrowser* frame, const std::wstring& url);
    void FireFrameEvent(BrowserWindow& w, CWebBrowser* frame, const std::wstring& url,
                        DISPID dispid, const char* name);
    void FireNavigateComplete2(BrowserWindow& w, CWebBrowser* frame, const std::wstring& url);
    void FireDocumentComplete(BrowserWindow& w, CWebBrowser* frame, const std::wstring& url);
    bool FireNewWindow2(BrowserWindow& w);
    void FireOnQuit(BrowserWindow& w);
    void InvokeAll(ConnectionPoint& point, DISPID id, const char* name, DISPPARAMS* params);
    // Fires a page event at the document of `node`; returns false when a sink cancelled it.
    bool FirePageEvent(CDocument* doc, Node* node, DISPID id, const wchar_t* type, LONG keyCode,
                       LONG button);
    bool FindElementIn(CDocument* doc, const std::string& selector, CDocument** docOut,
                       Node** nodeOut);
    bool Locate(const Words& words, std::size_t wordIndex, CDocument** doc, Node** node);
    void ScriptError(BrowserWindow& w, const std::string& message);
    void ToolsMenu(BrowserWindow& w, const std::string& menuText);
    void PumpUntilIdle();
    void CountConnections(CDocument* doc, std::size_t& docSinks, std::size_t& winSinks,
                          std::size_t& propSinks);
    void CheckUnload();
    void ReassertHeldKeys();
    void ReleaseHeldKeys();
    std::size_t DisconnectPage(CDocument* doc);
    int RunChildHost(const std::string& scenarioPath);
    BrowserWindow* Current();

    std::vector<std::unique_ptr<BrowserWindow>> windows_;
    BrowserWindow* current_ = nullptr;
    const Scenario* scenario_ = nullptr;
    std::string selfPath_;
    std::string scenarioDir_;
    std::vector<std::string> transcript_;
    std::size_t mark_ = 0;
    struct Pending {
        ComPtr<CWebBrowser> target;
        std::wstring url;
        bool newWindow = false; // opens in a new window, as the target "_blank" asks
    };
    std::deque<Pending> pending_;
    std::vector<SeenDialog> dialogs_;
    std::vector<DialogAction> dialogActions_;
    std::vector<CLSID> addOnClasses_;
    std::string lastNewWindow_; // "opened URL" or "cancelled URL"
    std::vector<WORD> heldKeys_;
    // press-keys: the key pressed last, and its key-downs that reached the window.
    WORD pressedKey_ = 0;
    int pageKeys_ = 0;
    WORD lastKeyUp_ = 0;
    bool lastKeyUpSeen_ = false;
    // "http://127.0.0.1:PORT" while the loopback web server runs; what $SERVER stands for.
    std::string serverAddress_;
    std::string WithServer(const std::string& text) const;
    // Counted as they happen, and marked before each command that is not an expectation,
    // for expect no-navigate and expect no-dialog.
    std::size_t navigationsBegun_ = 0;
    std::size_t navigationsMark_ = 0;
    std::size_t dialogsMark_ = 0;
    // record-shell-opens: the file the recorder writes the opened addresses to, and which of
    // its lines an expectation already took.
    std::string shellOpenLog_;
    std::vector<std::size_t> shellOpensClaimed_;
    HWND dialog_ = nullptr;         // the dialog a dialog step runs in
    HWND explorerHidden_ = nullptr; // the browser's hidden window, once a scenario opens it
    int failures_ = 0;
    int line_ = 0;
    bool navigating_ = false;

private:
    Host() = default;
};

} // namespace qvhost
