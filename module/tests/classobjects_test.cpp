// Quorvane.dll's class objects, as COM reaches them: through DllGetClassObject.
#include "library.h"
#include "messagebox_watcher.h"
#include "quorvane_h.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace {

// Each test loads the library and, in TearDown, requires DllCanUnloadNow to return S_OK. A test
// that leaves an object, a client reference to a class object or a LockServer lock behind
// therefore fails.
class Library : public testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryA(QV_DLL_PATH);
        ASSERT_NE(nullptr, module_) << GetLastError();
        getClassObject_ =
            qv::test::Export<qv::test::GetClassObjectFn>(module_, "DllGetClassObject");
        canUnloadNow_ = qv::test::Export<qv::test::CanUnloadNowFn>(module_, "DllCanUnloadNow");
        ASSERT_NE(nullptr, getClassObject_);
        ASSERT_NE(nullptr, canUnloadNow_);
    }
    void TearDown() override {
        EXPECT_EQ(std::vector<std::string>{}, boxes_.Texts()) << "creating objects shows nothing";
        if (module_) {
            // Checked before FreeLibrary, while the function pointer still points into the loaded
            // module.
            EXPECT_EQ(S_OK, canUnloadNow_()) << "the module lock count went back to zero";
            FreeLibrary(module_);
        }
    }
    // Uses EXPECT rather than ASSERT because ASSERT cannot return a value. A failure yields a null
    // factory, which callers then assert on.
    ComPtr<IClassFactory> Factory(REFCLSID clsid) {
        ComPtr<IClassFactory> factory;
        EXPECT_EQ(S_OK, getClassObject_(clsid, IID_PPV_ARGS(&factory)));
        return factory;
    }

    qv::test::MessageBoxWatcher boxes_;
    HMODULE module_ = nullptr;
    qv::test::GetClassObjectFn getClassObject_ = nullptr;
    qv::test::CanUnloadNowFn canUnloadNow_ = nullptr;
};

struct ClassCase {
    const CLSID* clsid;
    const IID* iid;
    const wchar_t* interfaceName;
};
// Pairs each class with the dual interface it is created through and the type name its type info
// must report.
const ClassCase kClasses[] = {
    {&CLSID_DocEventHandler, &IID_IDocEventHandler, L"IDocEventHandler"},
    {&CLSID_Pub, &IID_IPub, L"IPub"},
    {&CLSID_PubDomExtender, &IID_IPubDomExtender, L"IPubDomExtender"},
    {&CLSID_WindowEventHandler, &IID_IWindowEventHandler, L"IWindowEventHandler"},
    {&CLSID_ToolsMenu, &IID_IToolsMenu, L"IToolsMenu"},
};

TEST_F(Library, EveryClassAnswersItsDualInterfaceFromTheTypeLibrary) {
    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(testing::Message() << "class with " << static_cast<const void*>(c.iid));
        ComPtr<IClassFactory> factory = Factory(*c.clsid);
        ASSERT_TRUE(factory);
        ComPtr<IUnknown> object;
        ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, *c.iid, &object));
        ComPtr<IDispatch> dispatch;
        ASSERT_EQ(S_OK, object.As(&dispatch));
        ComPtr<IUnknown> unknown1, unknown2;
        ASSERT_EQ(S_OK, object.As(&unknown1));
        ASSERT_EQ(S_OK, dispatch.As(&unknown2));
        // COM identity: asking for IUnknown through any interface of one object must give the same
        // pointer.
        EXPECT_EQ(unknown1.Get(), unknown2.Get()) << "one identity";
        ComPtr<IConnectionPointContainer> notAnswered;
        EXPECT_EQ(E_NOINTERFACE, object.As(&notAnswered));

        UINT count = 0;
        EXPECT_EQ(S_OK, dispatch->GetTypeInfoCount(&count));
        EXPECT_EQ(1u, count);
        ComPtr<ITypeInfo> info;
        ASSERT_EQ(S_OK, dispatch->GetTypeInfo(0, 0, &info));
        BSTR name = nullptr;
        // MEMBERID_NIL asks for the documentation of the type itself rather than of a member, so
        // name is the interface name.
        ASSERT_EQ(S_OK, info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr));
        EXPECT_STREQ(c.interfaceName, name);
        SysFreeString(name);
        // The iteration's object is still held here, and it is released when the loop body ends.
        EXPECT_EQ(S_FALSE, canUnloadNow_()) << "an object is alive";
    }
}

TEST_F(Library, EditOptionsIsDispatchIdOne) {
    ComPtr<IClassFactory> factory = Factory(CLSID_PubDomExtender);
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_PPV_ARGS(&dispatch)));
    wchar_t method[] = L"EditOptions";
    LPOLESTR names[] = {method};
    DISPID id = 0;
    // GetIDsOfNames requires IID_NULL as its riid; one name is looked up with locale 0.
    ASSERT_EQ(S_OK, dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id));
    EXPECT_EQ(1, id);
    wchar_t unknown[] = L"NoSuchMethod";
    names[0] = unknown;
    EXPECT_EQ(DISP_E_UNKNOWNNAME, dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id));
}

TEST_F(Library, ClassObjectErrors) {
    // Preset to a non-null value to prove a failed call clears it.
    void* out = reinterpret_cast<void*>(1);
    // An interface id passed as a class id matches no row in the table.
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, getClassObject_(IID_IPub, IID_IClassFactory, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(E_POINTER, getClassObject_(CLSID_Pub, IID_IClassFactory, nullptr));

    ComPtr<IClassFactory> factory = Factory(CLSID_Pub);
    ComPtr<IUnknown> outer;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_PPV_ARGS(&outer)));
    ComPtr<IUnknown> inner;
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(outer.Get(), IID_PPV_ARGS(&inner)));
    EXPECT_EQ(nullptr, inner.Get());
    ComPtr<IClassFactory> same = Factory(CLSID_Pub);
    // A second request returns the cached object, not a new one.
    EXPECT_EQ(factory.Get(), same.Get()) << "class objects are cached";
}

TEST_F(Library, CanUnloadOnlyWhenNothingHoldsTheModule) {
    EXPECT_EQ(S_OK, canUnloadNow_());
    ComPtr<IClassFactory> factory = Factory(CLSID_ToolsMenu);
    // The client reference takes the class object's count from one to two, which locks the module.
    EXPECT_EQ(S_FALSE, canUnloadNow_()) << "a client holds the class object";

    ComPtr<IDispatch> object;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_PPV_ARGS(&object)));
    factory.Reset();
    // Releasing the factory drops its lock, but the live instance still holds the module.
    EXPECT_EQ(S_FALSE, canUnloadNow_()) << "an object is alive";
    object.Reset();
    EXPECT_EQ(S_OK, canUnloadNow_());

    factory = Factory(CLSID_ToolsMenu);
    ASSERT_EQ(S_OK, factory->LockServer(TRUE));
    factory.Reset();
    EXPECT_EQ(S_FALSE, canUnloadNow_()) << "locked by LockServer";
    // The temporary factory is released at the end of the statement, so only the LockServer unlock
    // changes the count.
    Factory(CLSID_ToolsMenu)->LockServer(FALSE);
    EXPECT_EQ(S_OK, canUnloadNow_());
}

} // namespace
