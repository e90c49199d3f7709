// The browser host: browser windows with their add-ons, navigation and the events it
// sends, the scenario runner and its transcript.
#pragma once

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

struct DialogAction {
    std::string caption;
    std::string verb; // set, click, answer, expect-text
    int control = 0;
    std::string text;
    int line = 0;
    std::vector<std::string> registry; // expect-registry: key, value name, expected value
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
    void QueueNavigation(CWebBrowser* target, const std::wstring& url);
    void RunQueuedNavigations();
    void OnDialogTimer();

private:
    Host() = default;
    bool Execute(const Command& cmd);
    bool Expect(const Command& cmd);
    bool RegistryDelete(const Command& cmd);
    bool ParseDialogStep(const Command& cmd, DialogAction& act);
    void RunDialogStep(HWND hwnd, const DialogAction& a);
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
    bool Locate(const Command& cmd, std::size_t wordIndex, CDocument** doc, Node** node);
    void ScriptError(BrowserWindow& w, const std::string& message);
    void ToolsMenu(BrowserWindow& w, const std::string& menuText);
    void PumpUntilIdle();
    void CountConnections(CDocument* doc, std::size_t& docSinks, std::size_t& winSinks,
                          std::size_t& propSinks);
    void CheckUnload();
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
    };
    std::deque<Pending> pending_;
    std::vector<SeenDialog> dialogs_;
    std::vector<DialogAction> dialogActions_;
    std::vector<CLSID> addOnClasses_;
    std::string lastNewWindow_; // "opened URL" or "cancelled URL"
    int failures_ = 0;
    int line_ = 0;
    bool navigating_ = false;
};

} // namespace qvhost
