// CPub: the browser helper object, one per browser window. It receives the browser's
// events and hands them, in a fixed order, to the address-bar search, the popup decision,
// the page sinks of each frame and the animation hiding; it installs itself as the page's
// UI handler and subclasses the browser window.
#pragma once

#include "comobject.h"
#include "quorvane_h.h"
#include "settingsstore.h"

#include <docobj.h>
#include <exdisp.h>
#include <mshtml.h>
#include <mshtmhst.h>
#include <ocidl.h>
#include <wrl/client.h>

#include <deque>
#include <memory>

namespace qv {

class CPubDomExtender;
class WhiteListHold;

// The page sinks of one completed frame document.
struct FrameSink {
    Microsoft::WRL::ComPtr<IDispatch> frame;
    DWORD documentCookie = 0;
    DWORD windowCookie = 0;
    // Where the sinks were advised, so they are unadvised there even after the frame has
    // moved on to another document.
    Microsoft::WRL::ComPtr<IConnectionPoint> documentPoint;
    Microsoft::WRL::ComPtr<IConnectionPoint> windowPoint;
};

class CPub : public IObjectWithSite,
             public DualDispatch<IPub>,
             public IDocHostUIHandler,
             public IOleCommandTarget,
             public IPropertyNotifySink,
             public IProvideClassInfo,
             public ISupportErrorInfo,
             public ComObjectRoot {
public:
    static HRESULT CreateInstance(REFIID riid, void** out) {
        return CreateComObject<CPub>(riid, out);
    }
    static const InterfaceEntry* Interfaces();

    QV_IUNKNOWN_METHODS(CPub)

    // The last construction step: the shared mutexes, the white list path and the settings;
    // and a hold on the thread's white list while this window lives.
    HRESULT FinalConstruct();
    ~CPub() override;

    // IObjectWithSite
    IFACEMETHODIMP SetSite(IUnknown* newSite) override;
    IFACEMETHODIMP GetSite(REFIID riid, void** out) override;

    // IPub's IDispatch: the DWebBrowserEvents2 sink.
    IFACEMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                          VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override;

    // IDocHostUIHandler
    IFACEMETHODIMP ShowContextMenu(DWORD id, POINT* point, IUnknown* commandTarget,
                                   IDispatch* object) override;
    IFACEMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override;
    IFACEMETHODIMP ShowUI(DWORD id, IOleInPlaceActiveObject* active,
                          IOleCommandTarget* commandTarget, IOleInPlaceFrame* frame,
                          IOleInPlaceUIWindow* doc) override;
    IFACEMETHODIMP HideUI() override;
    IFACEMETHODIMP UpdateUI() override;
    IFACEMETHODIMP EnableModeless(BOOL enable) override;
    IFACEMETHODIMP OnDocWindowActivate(BOOL activate) override;
    IFACEMETHODIMP OnFrameWindowActivate(BOOL activate) override;
    IFACEMETHODIMP ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window,
                                BOOL frameWindow) override;
    IFACEMETHODIMP TranslateAccelerator(LPMSG msg, const GUID* group, DWORD command) override;
    IFACEMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD reserved) override;
    IFACEMETHODIMP GetDropTarget(IDropTarget* dropTarget, IDropTarget** out) override;
    IFACEMETHODIMP GetExternal(IDispatch** out) override;
    IFACEMETHODIMP TranslateUrl(DWORD translate, LPWSTR url, LPWSTR* out) override;
    IFACEMETHODIMP FilterDataObject(IDataObject* object, IDataObject** out) override;

    // IOleCommandTarget
    IFACEMETHODIMP QueryStatus(const GUID* group, ULONG count, OLECMD* commands,
                               OLECMDTEXT* text) override;
    IFACEMETHODIMP Exec(const GUID* group, DWORD command, DWORD options, VARIANT* in,
                        VARIANT* out) override;

    // IPropertyNotifySink
    IFACEMETHODIMP OnChanged(DISPID id) override;
    IFACEMETHODIMP OnRequestEdit(DISPID id) override;

    // IProvideClassInfo
    IFACEMETHODIMP GetClassInfo(ITypeInfo** out) override;

    // ISupportErrorInfo
    IFACEMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override;

    // Opens the options sheet at page `startPage` (0 General to 5 About); returns when it
    // has closed and, after OK, everything was stored.
    void ShowOptions(int startPage);

    HANDLE dataMutex() const { return shared.dataMutex.get(); }

    // Starts GDI+ for this window unless it runs already (animation hiding calls it before it
    // examines an image); shut down with the browser events. False when it cannot start.
    bool EnsureGdiplus();
    HANDLE optionsMutex() const { return shared.optionsMutex.get(); }

    // Fields, in the order the browser integration describes them.
    Microsoft::WRL::ComPtr<IUnknown> site;
    HWND browserWindow = nullptr;
    HHOOK keyboardHook = nullptr;
    long documentReady = 1;
    long popupBlockArmed = 1;
    long userGesture = 0;
    long unloadSeen = 0;
    DWORD browserEventsCookie = 0;
    DWORD propertyNotifyCookie = 0;
    Microsoft::WRL::ComPtr<IWebBrowser2> browser;
    Microsoft::WRL::ComPtr<IHTMLDocument2> topDocument;
    Microsoft::WRL::ComPtr<IHTMLWindow2> topWindow;
    IDispatch* topFrameDispatch = nullptr; // identity only, not counted
    Microsoft::WRL::ComPtr<IPubDomExtender> externalObject;
    std::deque<std::unique_ptr<FrameSink>> frameSinks;
    Microsoft::WRL::ComPtr<IDocHostUIHandler> defaultUIHandler;
    Microsoft::WRL::ComPtr<IOleCommandTarget> defaultCommandTarget;
    BSTR whiteListPath = nullptr;
    SharedStateHandles shared; // dataMutex and optionsMutex
    long quitting = 0;
    ULONG_PTR gdiplusToken = 0;
    WNDPROC savedWindowProc = nullptr;
    // Keeps the white list bound on this thread from the first lookup until the thread's
    // last window goes. Owned; deleted with the object.
    WhiteListHold* whiteListHold = nullptr;

private:
    void OnBeforeNavigate2(DISPPARAMS* params);
    void OnNewWindow2(DISPPARAMS* params);
    void OnNavigateComplete2(DISPPARAMS* params);
    void OnDocumentComplete(DISPPARAMS* params);
    void OnQuit();

    bool RegisterWindow();
    bool UnregisterWindow();
    void ConnectBrowserEvents();
    void DisconnectBrowserEvents();
    void ConnectFrameSink(FrameSink& sink);
    static void DisconnectFrameSink(FrameSink& sink);
    void DisconnectAllFrameSinks();
    void UnadvisePropertyNotify();
    void TakeOverTopDocument();
    void HideAnimationsIfWanted();
    void WaitForBlankPage();
    void RemoveHook();
};

} // namespace qv
