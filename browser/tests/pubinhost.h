// The browser host run in this process with CPub as its add-on, so a test can read the
// object's flags and look at what it did to the pages.
#pragma once

#include "host.h"
#include "pub.h"
#include "resourcemodule.h"
#include "windowtable.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace qv {
namespace testing_support {

using Microsoft::WRL::ComPtr;

// CPub's construction finds the white list beside Quorvane.dll: have the library loaded, as
// in a browser, so it does not complain about a missing module.
inline void PrepareProcess() {
    static HMODULE library = LoadLibraryA(QV_DLL_PATH);
    ASSERT_NE(library, nullptr);
    SetResourceModule(GetModuleHandleA(nullptr));
}

// Reads a flag of the CPub behind `addOn`.
inline bool ReadFlag(IObjectWithSite* addOn, const std::string& name, long* value) {
    auto* pub = static_cast<CPub*>(addOn);
    if (name == "documentReady")
        *value = pub->documentReady;
    else if (name == "popupBlockArmed")
        *value = pub->popupBlockArmed;
    else if (name == "userGesture")
        *value = pub->userGesture;
    else if (name == "unloadSeen")
        *value = pub->unloadSeen;
    else if (name == "quitting")
        *value = pub->quitting;
    else if (name == "frameSinks")
        *value = static_cast<long>(pub->frameSinks.size());
    else if (name == "hooked")
        *value = pub->keyboardHook ? 1 : 0;
    else if (name == "subclassed")
        *value = pub->savedWindowProc ? 1 : 0;
    else if (name == "unicode-title") {
        // Text outside the ANSI code page, through the window procedure the object put in.
        const wchar_t title[] = L"\x03A9 \x4E2D \x0416";
        wchar_t back[16] = {};
        SetWindowTextW(pub->browserWindow, title);
        GetWindowTextW(pub->browserWindow, back, 16);
        *value = wcscmp(back, title) == 0 ? 1 : 0;
    } else if (name == "gdiplus")
        *value = pub->gdiplusToken ? 1 : 0;
    else if (name == "external")
        *value = pub->externalObject ? 1 : 0;
    else if (name == "registered") {
        std::uint32_t process = GetCurrentProcessId();
        const BrowserWindowEntry* e = FindBrowserWindow(
            Settings(), static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(pub->browserWindow)),
            process);
        *value = e && e->object == static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(pub));
    } else
        return false;
    return true;
}

class PubInHost : public ::testing::Test {
protected:
    void SetUp() override {
        PrepareProcess();
        qvhost::Host& host = qvhost::Host::Get();
        host.flagProbe = [this](IObjectWithSite* addOn, const std::string& name, long* value) {
            return ProbeFlag(addOn, name, value);
        };
        host.createAddOns = [](std::vector<ComPtr<IObjectWithSite>>& out) {
            ComPtr<IObjectWithSite> pub;
            if (SUCCEEDED(CPub::CreateInstance(IID_IObjectWithSite,
                                               reinterpret_cast<void**>(pub.GetAddressOf()))))
                out.push_back(pub);
        };
    }

    // `expect flag NAME N` reads CPub's flags; a test may add names of its own.
    virtual bool ProbeFlag(IObjectWithSite* addOn, const std::string& name, long* value) {
        return ReadFlag(addOn, name, value);
    }

    // Runs scenario text; true when every expectation held and nothing leaked.
    bool Run(const char* text) {
        qvhost::Scenario scenario;
        std::string error;
        if (!qvhost::ParseScenario(text, scenario, error)) {
            ADD_FAILURE() << error;
            return false;
        }
        int result = qvhost::Host::Get().Run(scenario, "", "");
        EXPECT_EQ(ModuleLockCount(), 0) << "objects of the library are still alive";
        return result == 0;
    }
};

} // namespace testing_support
} // namespace qv
