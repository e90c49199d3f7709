// CToolsMenu: the command object of the browser's Tools-menu entry. The browser creates it
// when the entry is chosen, sites it and sends it command 0, which asks the page's external
// object to open the options sheet.
#pragma once

#include "comobject.h"
#include "quorvane_h.h"

#include <docobj.h>
#include <ocidl.h>
#include <wrl/client.h>

namespace qv {

class CToolsMenu : public IObjectWithSite,
                   public DualDispatch<IToolsMenu>,
                   public IOleCommandTarget,
                   public IProvideClassInfo,
                   public ComObjectRoot {
public:
    static HRESULT CreateInstance(REFIID riid, void** out) {
        return CreateComObject<CToolsMenu>(riid, out);
    }
    static const InterfaceEntry* Interfaces();

    QV_IUNKNOWN_METHODS(CToolsMenu)

    // IObjectWithSite: the site is not kept, only the page's external object found from it.
    IFACEMETHODIMP SetSite(IUnknown* site) override;
    IFACEMETHODIMP GetSite(REFIID riid, void** out) override;

    // IToolsMenu's IDispatch has no members.
    IFACEMETHODIMP GetTypeInfoCount(UINT* count) override;
    IFACEMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                 DISPID* ids) override;
    IFACEMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                          VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) override;

    // IOleCommandTarget
    IFACEMETHODIMP QueryStatus(const GUID* group, ULONG count, OLECMD* commands,
                               OLECMDTEXT* text) override;
    IFACEMETHODIMP Exec(const GUID* group, DWORD command, DWORD options, VARIANT* in,
                        VARIANT* out) override;

    // IProvideClassInfo
    IFACEMETHODIMP GetClassInfo(ITypeInfo** out) override;

private:
    Microsoft::WRL::ComPtr<IDispatch> external_;
};

} // namespace qv
