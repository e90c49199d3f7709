#include "contextmenu.h"

#include "options_resource.h"
#include "popupdecision.h"
#include "pub.h"
#include "resourcemodule.h"
#include "settingsstore.h"

#include <docobj.h>
#include <oleidl.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace qv {

namespace {

// The browser's command group for its own menus, with the two commands the menu uses: the
// encoding submenu, and adding the registered menu extensions to a menu.
const GUID kCgidShellDocView = {
    0x000214D1, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr DWORD kGetEncodingMenu = 27;
constexpr DWORD kAddMenuExtensions = 53;

// The library holding the browser's context menus, one submenu per context kind.
constexpr wchar_t kBrowserMenuLibrary[] = L"SHDOCLC.DLL";
constexpr UINT kBrowserContextMenus = 24641;
constexpr UINT kEncodingItem = 2292;
// The browser's command that opens a link in a new window.
constexpr UINT kOpenInNewWindow = 2137;

// While a menu is tracking: the product's submenu and the document window's own procedure.
HMENU currentSubmenu = nullptr;
WNDPROC savedDocumentProc = nullptr;

void DefaultShowOptions(CPub& pub, int startPage) {
    pub.ShowOptions(startPage);
}

void DefaultHideAnimations(CPub& pub, int flags) {
    HideAnimations(pub, flags);
}

// The document window's procedure while the menu is shown: the check mark of "Enable Popup
// Blocker" follows the setting each time the submenu opens.
LRESULT CALLBACK TrackingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITMENUPOPUP && currentSubmenu &&
        reinterpret_cast<HMENU>(wParam) == currentSubmenu) {
        CheckMenuItem(currentSubmenu, ID_CTX_ENABLE,
                      MF_BYCOMMAND | (Settings().enable ? MF_CHECKED : MF_UNCHECKED));
        return 0;
    }
    return CallWindowProcW(savedDocumentProc, hwnd, message, wParam, lParam);
}

// The menu handle the browser hands back in a VARIANT; null when it is not a menu.
HMENU MenuFromVariant(const VARIANT& v) {
    HMENU menu = nullptr;
    switch (V_VT(&v)) {
    case VT_INT_PTR:
    case VT_UINT_PTR:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_BYREF:
        menu = static_cast<HMENU>(V_BYREF(&v));
        break;
    default:
        return nullptr;
    }
    return IsMenu(menu) ? menu : nullptr;
}

// The browser's encoding menu as the submenu of its encoding item. A menu that finds no
// such item (only the default kind has one) is destroyed rather than left behind.
bool AttachEncodingMenu(IOleCommandTarget* target, HMENU contextMenu) {
    VARIANT out;
    VariantInit(&out);
    HRESULT hr = target->Exec(&kCgidShellDocView, kGetEncodingMenu, 0, nullptr, &out);
    if (FAILED(hr)) {
        VariantClear(&out);
        return false;
    }
    if (HMENU encoding = MenuFromVariant(out)) {
        MENUITEMINFOW item = {};
        item.cbSize = sizeof(item);
        item.fMask = MIIM_SUBMENU;
        HMENU placeholder =
            GetMenuItemInfoW(contextMenu, kEncodingItem, FALSE, &item) ? item.hSubMenu : nullptr;
        item.hSubMenu = encoding;
        if (!SetMenuItemInfoW(contextMenu, kEncodingItem, FALSE, &item))
            DestroyMenu(encoding);
        else if (placeholder && placeholder != encoding)
            DestroyMenu(placeholder); // no longer part of the menu, so nothing else frees it
    }
    VariantClear(&out);
    return true;
}

HRESULT AddMenuExtensions(IOleCommandTarget* target, HMENU contextMenu, DWORD kind) {
    VARIANT in, out;
    VariantInit(&in);
    VariantInit(&out);
    V_VT(&in) = VT_INT_PTR;
    V_BYREF(&in) = contextMenu;
    V_VT(&out) = VT_I4;
    V_I4(&out) = static_cast<LONG>(kind);
    HRESULT hr = target->Exec(&kCgidShellDocView, kAddMenuExtensions, 0, &in, &out);
    VariantClear(&out);
    return hr;
}

void CarryOut(CPub& pub, UINT command, HWND documentWindow) {
    switch (command) {
    case ID_CTX_ENABLE:
        ToggleEnabled();
        return;
    case ID_CTX_HIDE_ANIMATIONS:
        MenuActions().hideAnimations(pub, 3); // Flash movies and animated images
        return;
    case ID_CTX_OPTIONS:
        MenuActions().showOptions(pub, 0);
        return;
    case ID_CTX_WHITE_LIST:
        MenuActions().showOptions(pub, 3);
        return;
    case ID_CTX_HISTORY:
        MenuActions().showOptions(pub, 4);
        return;
    case ID_CTX_ABOUT:
        MenuActions().showOptions(pub, 5);
        return;
    case kOpenInNewWindow:
        // The window the browser is about to open was asked for by the user.
        pub.popupBlockArmed = 0;
        break;
    default:
        break;
    }
    // The browser carries out its own commands, and learns of a dismissed menu (0).
    SendMessageW(documentWindow, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

// Shows `contextMenu` of `pub` with the product's submenu on top; the chosen command.
UINT TrackWithSubmenu(HMENU contextMenu, HWND documentWindow, const POINT& point) {
    HMENU productMenu = LoadMenuW(ResourceModule(), MAKEINTRESOURCEW(IDR_CONTEXT_MENU));
    HMENU submenu = productMenu ? GetSubMenu(productMenu, 0) : nullptr;
    if (submenu) {
        wchar_t title[64] = {};
        LoadStringW(ResourceModule(), IDS_CONTEXT_MENU_TITLE, title, ARRAYSIZE(title));
        if (InsertMenuW(contextMenu, 0, MF_BYPOSITION | MF_POPUP | MF_STRING,
                        reinterpret_cast<UINT_PTR>(submenu), title)) {
            InsertMenuW(contextMenu, 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
            currentSubmenu = submenu;
        } else {
            submenu = nullptr;
        }
    }
    savedDocumentProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(documentWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TrackingProc)));
    UINT command = 0;
    if (savedDocumentProc) {
        command = static_cast<UINT>(TrackPopupMenu(contextMenu, TPM_RETURNCMD | TPM_RIGHTBUTTON,
                                                   point.x, point.y, 0, documentWindow, nullptr));
        SetWindowLongPtrW(documentWindow, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(savedDocumentProc));
    }
    savedDocumentProc = nullptr;
    currentSubmenu = nullptr;
    if (submenu) {
        // The submenu belongs to the product's menu: take it out of the browser's menu so
        // that each is destroyed once.
        RemoveMenu(contextMenu, 0, MF_BYPOSITION);
    }
    if (productMenu)
        DestroyMenu(productMenu);
    return command;
}

struct LibraryOwner {
    HMODULE module;
    ~LibraryOwner() {
        if (module)
            FreeLibrary(module);
    }
};

struct MenuOwner {
    HMENU menu;
    ~MenuOwner() {
        if (menu)
            DestroyMenu(menu);
    }
};

} // namespace

ContextMenuActions& MenuActions() {
    static ContextMenuActions actions = {DefaultShowOptions, DefaultHideAnimations};
    return actions;
}

HRESULT ShowPubContextMenu(CPub& pub, DWORD kind, POINT* point, IUnknown* commandTarget,
                           IDispatch*) {
    if (!Settings().addToContextMenu)
        return S_FALSE;
    // One menu at a time: a second request while one is tracking gets the browser's menu.
    if (!point || !commandTarget || savedDocumentProc)
        return S_FALSE;
    ComPtr<IOleCommandTarget> target;
    ComPtr<IOleWindow> oleWindow;
    HWND documentWindow = nullptr;
    if (FAILED(commandTarget->QueryInterface(IID_PPV_ARGS(&target))) ||
        FAILED(commandTarget->QueryInterface(IID_PPV_ARGS(&oleWindow))) ||
        FAILED(oleWindow->GetWindow(&documentWindow)) || !IsWindow(documentWindow))
        return S_FALSE;

    LibraryOwner library{LoadLibraryW(kBrowserMenuLibrary)};
    if (!library.module)
        return S_FALSE;
    MenuOwner menus{LoadMenuW(library.module, MAKEINTRESOURCEW(kBrowserContextMenus))};
    if (!menus.menu || kind >= static_cast<DWORD>(GetMenuItemCount(menus.menu)))
        return S_FALSE;
    HMENU contextMenu = GetSubMenu(menus.menu, static_cast<int>(kind));
    if (!contextMenu)
        return S_FALSE;

    if (!AttachEncodingMenu(target.Get(), contextMenu))
        return S_FALSE;
    HRESULT extensions = AddMenuExtensions(target.Get(), contextMenu, kind);
    if (FAILED(extensions))
        return S_FALSE;

    // The menu's loop and its commands may let the browser release this object.
    ComPtr<IUnknown> keepAlive(static_cast<IObjectWithSite*>(&pub));
    UINT command = TrackWithSubmenu(contextMenu, documentWindow, *point);
    CarryOut(pub, command, documentWindow);
    return extensions;
}

} // namespace qv
