// CPub: The browser helper object: one per browser window.
#pragma once

#include "comobject.h"
#include "quorvane_h.h"
#include "settingsstore.h"

namespace qv {

class CPub : public DualDispatch<IPub>, public ComObjectRoot {
public:
    static HRESULT CreateInstance(REFIID riid, void** out) {
        return CreateComObject<CPub>(riid, out);
    }
    static const InterfaceEntry* Interfaces();

    QV_IUNKNOWN_METHODS(CPub)

    // The last construction step: the shared mutexes, the white list path and the settings.
    HRESULT FinalConstruct() { return OpenSharedState(&shared_, &whiteListPath_); }
    ~CPub() override { SysFreeString(whiteListPath_); }

private:
    SharedStateHandles shared_;
    BSTR whiteListPath_ = nullptr;
};

} // namespace qv
