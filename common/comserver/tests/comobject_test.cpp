/*
 * Exercises the COM object plumbing through one sample class whose table maps three interface IDs
 * onto two base interfaces. A live object must hold one module lock, every IUnknown query must
 * return one pointer, and a failed FinalConstruct or an unlisted interface must destroy the new
 * object and pass that failure back. The two globals count destructor runs and choose what
 * FinalConstruct returns.
 */
#include "comobject.h"

#include <gtest/gtest.h>
#include <ole2.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace qv {
namespace {

// {5E2B7A41-0C3D-4F6B-9A1E-2B7C8D9E0F11}: an event interface answered through IPersist.
const IID kEventsIid = {
    0x5e2b7a41, 0x0c3d, 0x4f6b, {0x9a, 0x1e, 0x2b, 0x7c, 0x8d, 0x9e, 0x0f, 0x11}};

// Counts destructor runs; each test zeroes it first.
int g_destroyed = 0;
HRESULT g_constructResult = S_OK;

class CSample : public IPersist, public IOleWindow, public ComObjectRoot {
public:
    // Rows are matched by interface ID, and the third maps kEventsIid onto the IPersist base, so
    // it must yield the same pointer as IPersist. The first test expects IUnknown to be the first
    // row's pointer.
    static const InterfaceEntry* Interfaces() {
        static const InterfaceEntry table[] = {
            QV_INTERFACE_ENTRY(CSample, IPersist),
            QV_INTERFACE_ENTRY(CSample, IOleWindow),
            QV_INTERFACE_ENTRY_IID(&kEventsIid, CSample, IPersist),
            QV_INTERFACE_TABLE_END,
        };
        return table;
    }
    QV_IUNKNOWN_METHODS(CSample)
    HRESULT FinalConstruct() { return g_constructResult; }
    ~CSample() override { ++g_destroyed; }

    IFACEMETHODIMP GetClassID(CLSID* clsid) override {
        *clsid = kEventsIid;
        return S_OK;
    }
    IFACEMETHODIMP GetWindow(HWND*) override { return E_NOTIMPL; }
    IFACEMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
};

TEST(ComObject, AnswersItsTableWithOneIdentityAndHoldsTheModuleWhileAlive) {
    const long locksBefore = ModuleLockCount();
    g_destroyed = 0;
    ComPtr<IOleWindow> window;
    ASSERT_EQ(S_OK, CreateComObject<CSample>(IID_PPV_ARGS(&window)));
    EXPECT_EQ(locksBefore + 1, ModuleLockCount());

    ComPtr<IPersist> persist, events;
    ComPtr<IUnknown> unknown1, unknown2;
    ASSERT_EQ(S_OK, window.As(&persist));
    ASSERT_EQ(S_OK,
              window->QueryInterface(kEventsIid, reinterpret_cast<void**>(events.GetAddressOf())));
    EXPECT_EQ(persist.Get(), events.Get());
    ASSERT_EQ(S_OK, window.As(&unknown1));
    ASSERT_EQ(S_OK, persist.As(&unknown2));
    EXPECT_EQ(unknown1.Get(), unknown2.Get());
    EXPECT_EQ(static_cast<IUnknown*>(persist.Get()), unknown1.Get()) << "the first row";
    CLSID id = {};
    // If kEventsIid led to the IOleWindow part, slot three of its vtable would be GetWindow and
    // return E_NOTIMPL instead of S_OK.
    EXPECT_EQ(S_OK, events->GetClassID(&id)) << "the pointer calls the right vtable";
    ComPtr<IDispatch> none;
    EXPECT_EQ(E_NOINTERFACE, window.As(&none));
    EXPECT_EQ(nullptr, none.Get());
    EXPECT_EQ(E_POINTER, window->QueryInterface(IID_IUnknown, nullptr));

    window.Reset();
    persist.Reset();
    events.Reset();
    unknown1.Reset();
    // unknown2 still holds a reference, so nothing is destroyed yet.
    EXPECT_EQ(0, g_destroyed);
    unknown2.Reset();
    EXPECT_EQ(1, g_destroyed);
    EXPECT_EQ(locksBefore, ModuleLockCount());
}

TEST(ComObject, AFailedFinalConstructDestroysTheObject) {
    const long locksBefore = ModuleLockCount();
    g_destroyed = 0;
    g_constructResult = E_ACCESSDENIED;
    ComPtr<IPersist> persist;
    EXPECT_EQ(E_ACCESSDENIED, CreateComObject<CSample>(IID_PPV_ARGS(&persist)));
    // Restored before the next creation, which must construct successfully so that its
    // E_NOINTERFACE comes from the table lookup alone.
    g_constructResult = S_OK;
    EXPECT_EQ(nullptr, persist.Get());
    EXPECT_EQ(1, g_destroyed);
    EXPECT_EQ(locksBefore, ModuleLockCount());

    ComPtr<IDispatch> wrong;
    EXPECT_EQ(E_NOINTERFACE, CreateComObject<CSample>(IID_PPV_ARGS(&wrong)));
    EXPECT_EQ(2, g_destroyed);
    EXPECT_EQ(locksBefore, ModuleLockCount());
}

} // namespace
} // namespace qv
