// Tolbrane.dll's exports: class object, unloading and registration.
#include "tolbrane_fixture.h"

#include <vector>

namespace qv::test {
namespace {

using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
using PlainFn = HRESULT(WINAPI*)();

// Each test loads the built library fresh and resolves the two exports it always needs, and
// TearDown frees the library. The asserts in SetUp end the test before a null function pointer can
// be called.
class TolbraneModule : public testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryW(QV_TOLBRANE_PATH);
        ASSERT_NE(nullptr, module_);
        // Going through void* converts GetProcAddress's generic function pointer to the exported
        // signature without a direct function-to-function cast.
        getClassObject_ = reinterpret_cast<GetClassObjectFn>(
            reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
        canUnloadNow_ = reinterpret_cast<PlainFn>(
            reinterpret_cast<void*>(GetProcAddress(module_, "DllCanUnloadNow")));
        ASSERT_NE(nullptr, getClassObject_);
        ASSERT_NE(nullptr, canUnloadNow_);
    }
    void TearDown() override {
        if (module_)
            FreeLibrary(module_);
    }
    // Export yields nullptr when the library has no such export, and the callers assert on that.
    PlainFn Export(const char* name) {
        return reinterpret_cast<PlainFn>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }
    HMODULE module_ = nullptr;
    GetClassObjectFn getClassObject_ = nullptr;
    PlainFn canUnloadNow_ = nullptr;
};

TEST_F(TolbraneModule, ClassObjectAndUnloading) {
    // No object exists yet, so the library reports that it may be unloaded.
    EXPECT_EQ(S_OK, canUnloadNow_());
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(E_POINTER, getClassObject_(CLSID_CWhiteList, IID_IClassFactory, nullptr));
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE,
              getClassObject_(IID_IWhiteList, IID_IClassFactory, &factory));
    ASSERT_EQ(S_OK, getClassObject_(CLSID_CWhiteList, IID_IClassFactory, &factory));
    ComPtr<IClassFactory> again;
    ASSERT_EQ(S_OK, getClassObject_(CLSID_CWhiteList, IID_IClassFactory, &again));
    EXPECT_EQ(factory.Get(), again.Get()); // one cached class object
    again.Reset();
    // The factory still held by this test keeps the library loaded.
    EXPECT_EQ(S_FALSE, canUnloadNow_()); // held by a client

    ComPtr<IWhiteList> a, b;
    ComPtr<IUnknown> outer;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IUnknown, &outer));
    // The out pointer is preset to a non-null marker so the test can see that the failing call
    // clears it.
    void* aggregated = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_NOAGGREGATION,
              factory->CreateInstance(outer.Get(), IID_IUnknown, &aggregated));
    EXPECT_EQ(nullptr, aggregated);
    outer.Reset();
    void* wrong = reinterpret_cast<void*>(1);
    // An instance does not expose the class factory interface, and the failed request also clears
    // the out pointer.
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IClassFactory, &wrong));
    EXPECT_EQ(nullptr, wrong);
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IWhiteList, &a));
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IWhiteList, &b));
    EXPECT_NE(a.Get(), b.Get()); // a new instance every time

    factory.Reset();
    // Releasing the factory is not enough while the two instances are alive.
    EXPECT_EQ(S_FALSE, canUnloadNow_()); // instances alive
    a.Reset();
    b.Reset();
    EXPECT_EQ(S_OK, canUnloadNow_());

    ASSERT_EQ(S_OK, getClassObject_(CLSID_CWhiteList, IID_IClassFactory, &factory));
    // The server lock keeps the library loaded after every reference is gone. An unlock through a
    // second factory balances it, and then unloading is allowed again.
    EXPECT_EQ(S_OK, factory->LockServer(TRUE));
    factory.Reset();
    EXPECT_EQ(S_FALSE, canUnloadNow_());
    ASSERT_EQ(S_OK, getClassObject_(CLSID_CWhiteList, IID_IClassFactory, &factory));
    EXPECT_EQ(S_OK, factory->LockServer(FALSE));
    factory.Reset();
    EXPECT_EQ(S_OK, canUnloadNow_());
}

// Reads the default or named string value of HKCR\key; "<none>" when missing.
std::wstring ClassesValue(const wchar_t* key, const wchar_t* name = nullptr) {
    // The buffer holds 512 wide characters. The size is passed in bytes, as RegGetValueW expects.
    wchar_t data[512];
    DWORD size = sizeof data;
    LSTATUS status =
        RegGetValueW(HKEY_CLASSES_ROOT, key, name, RRF_RT_REG_SZ, nullptr, data, &size);
    return status == ERROR_SUCCESS ? data : L"<none>";
}

bool ClassesKeyExists(const wchar_t* key) {
    // The key is opened read-only just to test that it exists, and the handle is closed right
    // away.
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

#define CLSID_KEY L"CLSID\\{52F0D70A-DBE1-4D79-AA46-1AD947CB6BCC}"
#define APPID L"{9CCC1E17-1B67-42BB-A583-FF0B65BD0F28}"

// Registration into a private copy of HKEY_CLASSES_ROOT, so the exact entries can be checked
// and removed without touching the prefix's real registration.
TEST_F(TolbraneModule, RegistersAndUnregistersExactlyItsEntries) {
    const wchar_t* sandbox = L"Software\\QuorvaneTests\\TolbraneClasses";
    // The sandbox is deleted before and after the test so leftovers from an earlier run cannot
    // change the result.
    RegDeleteTreeW(HKEY_CURRENT_USER, sandbox);
    HKEY raw = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, sandbox, 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &raw, nullptr));
    // A stale key inside the class key must go; a foreign value of a kept parent must stay.
    HKEY stale = nullptr;
    // A subkey is created ahead of registration so the test can see whether registration removes
    // it from the class key.
    RegCreateKeyExW(raw, CLSID_KEY L"\\Stale", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &stale,
                    nullptr);
    RegCloseKey(stale);
    ASSERT_EQ(ERROR_SUCCESS, RegOverridePredefKey(HKEY_CLASSES_ROOT, raw));

    PlainFn registerServer = Export("DllRegisterServer");
    PlainFn unregisterServer = Export("DllUnregisterServer");
    ASSERT_NE(nullptr, registerServer);
    ASSERT_NE(nullptr, unregisterServer);
    ASSERT_EQ(S_OK, registerServer());
    // A second registration must succeed and leave the same single set of values that the table
    // below checks.
    ASSERT_EQ(S_OK, registerServer()); // twice leaves one set of entries

    const struct {
        const wchar_t* key;
        const wchar_t* name;
        std::wstring data;
    } entries[] = {
        {L"AppID\\" APPID, nullptr, L"Tolbrane"},
        {L"AppID\\Tolbrane.DLL", L"AppID", APPID},
        {L"FileType\\{52F0D70A-DBE1-4D79-AA46-1AD947CB6BCC}", nullptr, L"VavurErivudi WhiteList"},
        {L"FileType\\{52F0D70A-DBE1-4D79-AA46-1AD947CB6BCC}\\0", nullptr,
         L"0,4, FFFFFFFF, 23716D72"},
        {L"Zandrel.VavurErivudi.WhiteList.1", nullptr, L"CWhiteList Object"},
        {L"Zandrel.VavurErivudi.WhiteList.1\\CLSID", nullptr,
         L"{52F0D70A-DBE1-4D79-AA46-1AD947CB6BCC}"},
        {L"Zandrel.VavurErivudi.WhiteList", nullptr, L"CWhiteList Object"},
        {L"Zandrel.VavurErivudi.WhiteList\\CLSID", nullptr,
         L"{52F0D70A-DBE1-4D79-AA46-1AD947CB6BCC}"},
        {L"Zandrel.VavurErivudi.WhiteList\\CurVer", nullptr, L"Zandrel.VavurErivudi.WhiteList.1"},
        {CLSID_KEY, nullptr, L"CWhiteList Object"},
        {CLSID_KEY, L"AppID", APPID},
        {CLSID_KEY L"\\ProgID", nullptr, L"Zandrel.VavurErivudi.WhiteList.1"},
        {CLSID_KEY L"\\VersionIndependentProgID", nullptr, L"Zandrel.VavurErivudi.WhiteList"},
        {CLSID_KEY L"\\InprocServer32", L"ThreadingModel", L"apartment"},
        {CLSID_KEY L"\\TypeLib", nullptr, APPID},
    };
    for (const auto& e : entries)
        EXPECT_EQ(e.data, ClassesValue(e.key, e.name)) << Narrow(e.key);
    wchar_t path[MAX_PATH];
    // The server path must be the file this test loaded, which GetModuleFileNameW reports for
    // module_.
    GetModuleFileNameW(module_, path, MAX_PATH);
    EXPECT_EQ(std::wstring(path), ClassesValue(CLSID_KEY L"\\InprocServer32"));
    EXPECT_TRUE(ClassesKeyExists(CLSID_KEY L"\\Programmable"));
    EXPECT_FALSE(ClassesKeyExists(CLSID_KEY L"\\Stale"));
    // The type library registration names the interface for the marshaler.
    EXPECT_EQ(APPID, ClassesValue(L"Interface\\{A40E7A73-615A-450B-A302-2A316E9C9892}\\TypeLib"));
    EXPECT_TRUE(ClassesKeyExists(L"TypeLib\\" APPID L"\\1.0"));

    ASSERT_EQ(S_OK, unregisterServer());
    const wchar_t* gone[] = {
        L"AppID\\" APPID,
        L"AppID\\Tolbrane.DLL",
        L"FileType\\{52F0D70A-DBE1-4D79-AA46-1AD947CB6BCC}",
        L"Zandrel.VavurErivudi.WhiteList.1",
        L"Zandrel.VavurErivudi.WhiteList",
        CLSID_KEY,
        L"TypeLib\\" APPID,
    };
    for (const wchar_t* key : gone)
        EXPECT_FALSE(ClassesKeyExists(key)) << Narrow(key);
    // Unregistering removes only the library's own keys, and the shared parent keys must survive.
    for (const wchar_t* kept : {L"AppID", L"FileType", L"CLSID"})
        EXPECT_TRUE(ClassesKeyExists(kept)) << Narrow(kept);
    EXPECT_EQ(S_OK, unregisterServer()); // nothing left to remove is no failure

    // Another program's value in a key that is not replaced keeps that key, without ours.
    ASSERT_EQ(S_OK, registerServer());
    const wchar_t foreign[] = L"another program's";
    // The value size is given in bytes and includes the terminator.
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CLASSES_ROOT, L"AppID\\Tolbrane.DLL", L"Other",
                                             REG_SZ, foreign, sizeof foreign));
    ASSERT_EQ(S_OK, unregisterServer());
    EXPECT_EQ(foreign, ClassesValue(L"AppID\\Tolbrane.DLL", L"Other"));
    EXPECT_EQ(L"<none>", ClassesValue(L"AppID\\Tolbrane.DLL", L"AppID"));
    EXPECT_FALSE(ClassesKeyExists(CLSID_KEY));

    // The override is lifted before the sandbox key is closed and deleted.
    RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    RegCloseKey(raw);
    RegDeleteTreeW(HKEY_CURRENT_USER, sandbox);
}

// The prefix's real registration, made by regsvr32 before these tests.
TEST(TolbraneRegistration, Regsvr32RegisteredThisLibrary) {
    std::wstring server = ClassesValue(CLSID_KEY L"\\InprocServer32");
    // LoadLibraryW returns the already-loaded module's handle for the same file. Equal handles
    // therefore show that the registered path is the built library, and each load is paired with a
    // FreeLibrary.
    HMODULE module = LoadLibraryW(server.c_str());
    ASSERT_NE(nullptr, module) << Narrow(server);
    HMODULE built = LoadLibraryW(QV_TOLBRANE_PATH);
    EXPECT_EQ(built, module);
    FreeLibrary(built);
    FreeLibrary(module);
    CLSID clsid;
    // The version-independent ProgID must resolve through the real registry to the library's class
    // ID.
    ASSERT_EQ(S_OK, CLSIDFromProgID(L"Zandrel.VavurErivudi.WhiteList", &clsid));
    EXPECT_TRUE(IsEqualGUID(CLSID_CWhiteList, clsid));
}

} // namespace
} // namespace qv::test
