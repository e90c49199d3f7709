/*
 * Serves the script object a page reaches as window.external. GetIDsOfNames maps the one name
 * EditOptions, compared without regard to letter case, to kDispidEditOptions. Invoke checks its
 * parameters before that DISPID and then runs EditOptions, which asks the owning CPub to show its
 * options at page 0.
 */
#include "pubdomextender.h"

#include "pub.h"

namespace qv {

const InterfaceEntry* CPubDomExtender::Interfaces() {
    static const InterfaceEntry table[] = {
        QV_INTERFACE_ENTRY(CPubDomExtender, IPubDomExtender),
        QV_INTERFACE_ENTRY_VIA(CPubDomExtender, IDispatch, IPubDomExtender),
        QV_INTERFACE_TABLE_END,
    };
    return table;
}

IFACEMETHODIMP CPubDomExtender::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                              DISPID* ids) {
    // A zero count needs neither array. Any other count with a null array fails before anything is
    // written.
    if (count > 0 && (!names || !ids))
        return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        if (names[i] && lstrcmpiW(names[i], L"EditOptions") == 0) {
            ids[i] = kDispidEditOptions;
        } else {
            ids[i] = DISPID_UNKNOWN;
            hr = DISP_E_UNKNOWNNAME;
        }
    }
    return hr;
}

IFACEMETHODIMP CPubDomExtender::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params,
                                       VARIANT* result, EXCEPINFO*, UINT*) {
    if (!params)
        return DISP_E_BADVARTYPE;
    if (params->cArgs > 0)
        return DISP_E_BADPARAMCOUNT;
    if (result)
        VariantInit(result);
    // result is already cleared here, so an unknown DISPID still leaves it VT_EMPTY.
    if (id != kDispidEditOptions)
        return DISP_E_MEMBERNOTFOUND;
    return EditOptions();
}

IFACEMETHODIMP CPubDomExtender::EditOptions() {
    if (!owner_)
        return S_OK;
    // The page may drop this object while the sheet runs.
    AddRef();
    owner_->ShowOptions(0);
    Release();
    return S_OK;
}

} // namespace qv
