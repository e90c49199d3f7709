#include "toolsmenu.h"

#include <exdisp.h>
#include <mshtml.h>
#include <servprov.h>

using Microsoft::WRL::ComPtr;

namespace qv {

namespace {

const GUID kSidTopLevelBrowser = {
    0x4C96BE40, 0x915C, 0x11CF, {0x99, 0xD3, 0x00, 0xAA, 0x00, 0x4A, 0xE8, 0x37}};
const GUID kSidWebBrowserApp = {
    0x0002DF05, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The external object of the page shown by the browser of `site`; null at the first step
// that fails.
ComPtr<IDispatch> ExternalOfSite(IUnknown* site) {
    ComPtr<IServiceProvider> provider, topLevel;
    ComPtr<IWebBrowser2> browser;
    ComPtr<IDispatch> documentDispatch, external;
    ComPtr<IHTMLDocument2> document;
    ComPtr<IHTMLWindow2> window;
    if (FAILED(site->QueryInterface(IID_PPV_ARGS(&provider))) ||
        FAILED(provider->QueryService(kSidTopLevelBrowser, IID_PPV_ARGS(&topLevel))) || !topLevel ||
        FAILED(topLevel->QueryService(kSidWebBrowserApp, IID_PPV_ARGS(&browser))) || !browser ||
        FAILED(browser->get_Document(&documentDispatch)) || !documentDispatch ||
        FAILED(documentDispatch.As(&document)) || FAILED(document->get_parentWindow(&window)) ||
        !window || FAILED(window->get_external(&external)))
        return nullptr;
    return external;
}

} // namespace

const InterfaceEntry* CToolsMenu::Interfaces() {
    static const InterfaceEntry table[] = {
        QV_INTERFACE_ENTRY(CToolsMenu, IObjectWithSite),
        QV_INTERFACE_ENTRY(CToolsMenu, IToolsMenu),
        QV_INTERFACE_ENTRY_VIA(CToolsMenu, IDispatch, IToolsMenu),
        QV_INTERFACE_ENTRY(CToolsMenu, IOleCommandTarget),
        QV_INTERFACE_ENTRY(CToolsMenu, IProvideClassInfo),
        QV_INTERFACE_TABLE_END,
    };
    return table;
}

IFACEMETHODIMP CToolsMenu::SetSite(IUnknown* site) {
    if (site) {
        if (ComPtr<IDispatch> external = ExternalOfSite(site))
            external_ = external;
    }
    return S_OK;
}

IFACEMETHODIMP CToolsMenu::GetSite(REFIID, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return E_FAIL;
}

IFACEMETHODIMP CToolsMenu::GetTypeInfoCount(UINT* count) {
    if (!count)
        return E_POINTER;
    ComPtr<ITypeInfo> info;
    *count = SUCCEEDED(GetTypeInfoOf(IID_IToolsMenu, &info)) ? 1 : 0;
    return S_OK;
}

IFACEMETHODIMP CToolsMenu::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return DISP_E_UNKNOWNNAME;
}

IFACEMETHODIMP CToolsMenu::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO*, UINT*) {
    if (!params)
        return DISP_E_BADVARTYPE;
    if (params->cArgs != 0)
        return DISP_E_BADPARAMCOUNT;
    if (result)
        VariantInit(result);
    return DISP_E_MEMBERNOTFOUND;
}

IFACEMETHODIMP CToolsMenu::QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) {
    return S_OK;
}

IFACEMETHODIMP CToolsMenu::Exec(const GUID*, DWORD command, DWORD, VARIANT*, VARIANT*) {
    if (command != 0 || !external_)
        return S_OK;
    OLECHAR name[] = L"EditOptions";
    LPOLESTR names[] = {name};
    DISPID id = DISPID_UNKNOWN;
    const LCID kSystemDefault = LOCALE_SYSTEM_DEFAULT;
    if (FAILED(external_->GetIDsOfNames(IID_NULL, names, 1, kSystemDefault, &id)))
        return S_OK;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception = {};
    external_->Invoke(id, IID_NULL, kSystemDefault, 0, &none, &result, &exception, nullptr);
    VariantClear(&result);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    return S_OK;
}

IFACEMETHODIMP CToolsMenu::GetClassInfo(ITypeInfo** out) {
    if (!out)
        return E_POINTER;
    return GetTypeInfoOf(CLSID_ToolsMenu, out);
}

} // namespace qv
