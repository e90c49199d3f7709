// The white list object through COM: bound by the list file's name, as the add-on uses it.
#include "otherlocale.h"
#include "textconv.h"
#include "tolbrane_fixture.h"

#include <vector>

namespace qv::test {
namespace {

class WhiteListObject : public ListFileTest {
protected:
    void SetUp() override {
        ListFileTest::SetUp();
        ASSERT_EQ(S_OK, Bind(list_));
    }
    void TearDown() override {
        list_.Reset();
        ListFileTest::TearDown();
    }
    HRESULT Add(const wchar_t* text) { return list_->Add(Bstr(text).get()); }
    std::vector<std::wstring> Walk() {
        std::vector<std::wstring> seen;
        Bstr entry;
        for (HRESULT hr = list_->GetFirst(entry.out()); hr == S_OK;
             hr = list_->GetNext(entry.out()))
            seen.push_back(entry.str());
        return seen;
    }
    ComPtr<IWhiteList> list_;
};

TEST_F(WhiteListObject, WritesTheFileAfterEveryChange) {
    EXPECT_EQ(S_OK, Add(L"b.com"));
    EXPECT_EQ(S_OK, Add(L"a.com"));
    EXPECT_EQ(std::string("\x23\x71\x6D\x72\x0D\x0D\x0A"
                          "a.com\r\nb.com\r\n"),
              ReadFile());

    // A second Add in another case changes nothing, not even the file.
    WriteFile("#qmr\r\r\nsentinel\r\n");
    EXPECT_EQ(S_OK, Add(L"A.COM"));
    EXPECT_EQ("#qmr\r\r\nsentinel\r\n", ReadFile());
    EXPECT_EQ(S_OK, list_->Delete(Bstr(L"nothing.com").get()));
    EXPECT_EQ("#qmr\r\r\nsentinel\r\n", ReadFile());

    EXPECT_EQ(S_OK, list_->Delete(Bstr(L"B.Com").get()));
    EXPECT_EQ("#qmr\r\r\na.com\r\n", ReadFile());
    EXPECT_EQ(S_OK, list_->DeleteAll());
    EXPECT_EQ("#qmr\r\r\n", ReadFile());
}

// The library fixed its conversion code page when it was bound, as this process did: a
// thread locale changed since then does not change how entries are written or read back.
TEST_F(WhiteListObject, ConvertsWithTheProcessCodePageWhateverTheThreadLocale) {
    const UINT page = ConversionCodePage();
    OtherThreadLocale other(page);
    ASSERT_TRUE(other.differs());
    const wchar_t* entry = L"caf\u00e9.example";
    char ansi[32] = {};
    ASSERT_GT(WideCharToMultiByte(page, 0, entry, -1, ansi, sizeof ansi, nullptr, nullptr), 0);
    EXPECT_EQ(S_OK, Add(entry));
    EXPECT_EQ(std::string("#qmr\r\r\n") + ansi + "\r\n", ReadFile());
    EXPECT_EQ(std::vector<std::wstring>{entry}, Walk());
    VARIANT_BOOL found = VARIANT_FALSE;
    EXPECT_EQ(S_OK, list_->Find(Bstr(L"http://caf\u00e9.example/menu").get(), &found));
    EXPECT_EQ(VARIANT_TRUE, found);
}

TEST_F(WhiteListObject, FindsHostsAndPathPrefixes) {
    ASSERT_EQ(S_OK, Add(L"www.Example.com"));
    ASSERT_EQ(S_OK, Add(L"forum.net/Board"));
    EXPECT_TRUE(Found(list_.Get(), L"WWW.EXAMPLE.COM"));
    EXPECT_TRUE(Found(list_.Get(), L"view-source:http://www.example.com:8080/a/b?q=1"));
    EXPECT_TRUE(Found(list_.Get(), L"https://forum.net/board/topic.html"));
    EXPECT_FALSE(Found(list_.Get(), L"http://forum.net/boards"));
    // An escape in the user information cannot lend the address a listed host's name.
    ASSERT_EQ(S_OK, Add(L"white.example"));
    EXPECT_FALSE(Found(list_.Get(), L"http://white.example%2F@evil.example/ads"));
    EXPECT_FALSE(Found(list_.Get(), L"http://white.example%2f.evil.example/ads"));
    EXPECT_TRUE(Found(list_.Get(), L"http://evil.example%2F@white.example/ads"));
    // A stray "%" stands for itself and a port that is not a number is not compared.
    EXPECT_TRUE(Found(list_.Get(), L"http://www.example.com/p?d=50%off"));
    EXPECT_TRUE(Found(list_.Get(), L"http://www.example.com:port/"));
    // Host names over 256 bytes are never covered, even by an equal entry.
    const std::wstring longHost(300, L'h');
    ASSERT_EQ(S_OK, Add(longHost.c_str()));
    EXPECT_FALSE(Found(list_.Get(), (L"http://" + longHost + L"/").c_str()));
    EXPECT_FALSE(Found(list_.Get(), nullptr));
    Bstr some(L"www.example.com");
    EXPECT_EQ(E_POINTER, list_->Find(some.get(), nullptr));
}

TEST_F(WhiteListObject, EnumeratesInOrderAndRestartsAfterChanges) {
    Bstr untouched(L"untouched");
    BSTR raw = untouched.get();
    EXPECT_EQ(S_FALSE, list_->GetFirst(&raw));
    EXPECT_EQ(untouched.get(), raw);
    ASSERT_EQ(S_OK, Add(L"b.com"));
    ASSERT_EQ(S_OK, Add(L"a.com"));
    EXPECT_EQ((std::vector<std::wstring>{L"a.com", L"b.com"}), Walk());
    Bstr entry;
    EXPECT_EQ(S_FALSE, list_->GetNext(entry.out()));
    EXPECT_EQ(nullptr, entry.get());
    // A change points the cursor at the first entry: GetNext gives its successor.
    ASSERT_EQ(S_OK, Add(L"c.com"));
    EXPECT_EQ(S_OK, list_->GetNext(entry.out()));
    EXPECT_EQ(L"b.com", entry.str());
}

TEST_F(WhiteListObject, GetsAndPutsTheWholeList) {
    Variant empty;
    ASSERT_EQ(S_OK, list_->GetWhiteList(empty.get()));
    EXPECT_EQ(VT_EMPTY, V_VT(empty.get()));

    ASSERT_EQ(S_OK, Add(L"b.com"));
    ASSERT_EQ(S_OK, Add(L"a.com"));
    Variant got;
    ASSERT_EQ(S_OK, list_->GetWhiteList(got.get()));
    ASSERT_EQ(VT_ARRAY | VT_VARIANT, V_VT(got.get()));
    LONG lower = -1, upper = -1;
    SafeArrayGetLBound(V_ARRAY(got.get()), 1, &lower);
    SafeArrayGetUBound(V_ARRAY(got.get()), 1, &upper);
    EXPECT_EQ(0, lower);
    EXPECT_EQ(1, upper);

    // Elements are stored as given: not lower-cased, duplicates collapse, empty stays.
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 3, 4);
    const wchar_t* items[] = {L"B.com", L"x.org", L"x.org", nullptr};
    for (LONG i = 0; i < 4; ++i) {
        VARIANT v;
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = items[i] ? SysAllocString(items[i]) : nullptr;
        LONG at = i + 3;
        SafeArrayPutElement(array, &at, &v);
        VariantClear(&v);
    }
    Variant put;
    V_VT(put.get()) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(put.get()) = array;
    ASSERT_EQ(S_OK, list_->PutWhiteList(*put));
    EXPECT_EQ((std::vector<std::wstring>{L"", L"B.com", L"x.org"}), Walk());
    EXPECT_EQ("#qmr\r\r\n\r\nB.com\r\nx.org\r\n", ReadFile());

    // After the next load the upper-case entry reads back lower-cased, the empty one not at all.
    list_.Reset();
    ASSERT_FALSE(IsRunning());
    ASSERT_EQ(S_OK, Bind(list_));
    EXPECT_EQ((std::vector<std::wstring>{L"b.com", L"x.org"}), Walk());

    Variant none;
    ASSERT_EQ(S_OK, list_->PutWhiteList(*none));
    EXPECT_EQ(std::vector<std::wstring>{}, Walk());
    EXPECT_EQ("#qmr\r\r\n", ReadFile());
}

TEST_F(WhiteListObject, RefusesListsOfTheWrongShape) {
    ASSERT_EQ(S_OK, Add(L"keep.com"));
    Variant text;
    V_VT(text.get()) = VT_BSTR;
    V_BSTR(text.get()) = SysAllocString(L"a.com");
    Variant ints;
    V_VT(ints.get()) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(ints.get()) = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    LONG at = 0;
    VARIANT number;
    V_VT(&number) = VT_I4;
    V_I4(&number) = 7;
    SafeArrayPutElement(V_ARRAY(ints.get()), &at, &number);
    Variant bstrs; // an array of BSTRs, not of VARIANTs, labelled as VARIANTs
    V_VT(bstrs.get()) = VT_ARRAY | VT_BSTR;
    V_ARRAY(bstrs.get()) = SafeArrayCreateVector(VT_BSTR, 0, 2);
    Variant mislabelled;
    V_VT(mislabelled.get()) = VT_ARRAY | VT_VARIANT;
    SafeArrayCopy(V_ARRAY(bstrs.get()), &V_ARRAY(mislabelled.get()));
    SAFEARRAYBOUND bounds[2] = {{1, 0}, {1, 0}};
    Variant square;
    V_VT(square.get()) = VT_ARRAY | VT_VARIANT;
    V_ARRAY(square.get()) = SafeArrayCreate(VT_VARIANT, 2, bounds);
    Variant nullArray;
    V_VT(nullArray.get()) = VT_ARRAY | VT_VARIANT;

    for (Variant* bad : {&text, &ints, &bstrs, &mislabelled, &square, &nullArray})
        EXPECT_EQ(E_INVALIDARG, list_->PutWhiteList(**bad)) << V_VT(bad->get());
    EXPECT_EQ(std::vector<std::wstring>{L"keep.com"}, Walk());
    EXPECT_EQ("#qmr\r\r\nkeep.com\r\n", ReadFile());
}

TEST_F(WhiteListObject, LoadsHandEditedFiles) {
    list_.Reset();
    WriteFile("#qmr\r\n  Example.COM  # my bank\n\r\n# note\r\nEXAMPLE.com\r\n" +
              std::string(600, 'q') +
              "\r\nlast.com\r\n\x1a"
              "hidden.com\r\n");
    ASSERT_EQ(S_OK, Bind(list_));
    EXPECT_EQ((std::vector<std::wstring>{L"example.com", L"last.com", std::wstring(89, L'q'),
                                         std::wstring(511, L'q')}),
              Walk());
    // An entry with "#" is written as it is and cut before it by the next load.
    ASSERT_EQ(S_OK, Add(L"cut.com#here"));
    EXPECT_NE(std::string::npos, ReadFile().find("cut.com#here\r\n"));
    list_.Reset();
    ASSERT_EQ(S_OK, Bind(list_));
    EXPECT_TRUE(Found(list_.Get(), L"cut.com"));
}

TEST_F(WhiteListObject, AnUnboundInstanceHoldsAnEmptyListAndCannotSave) {
    ComPtr<IWhiteList> unbound;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_CWhiteList, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IWhiteList, &unbound));
    EXPECT_EQ(S_OK, unbound->Add(Bstr(L"x.com").get()));
    EXPECT_TRUE(Found(unbound.Get(), L"x.com"));

    // Load of a missing file: empty, not shared, and its first save creates the file.
    std::wstring missing = Widen(dir_ + "\\new.qtx");
    ComPtr<IPersistFile> file;
    ASSERT_EQ(S_OK, unbound.As(&file));
    EXPECT_EQ(S_OK, file->Load(missing.c_str(), STGM_READ));
    EXPECT_FALSE(Found(unbound.Get(), L"x.com"));
    EXPECT_EQ(S_OK, unbound->Add(Bstr(L"y.com").get()));
    EXPECT_EQ("#qmr\r\r\ny.com\r\n", ReadBytes(dir_ + "\\new.qtx"));

    CLSID clsid;
    EXPECT_EQ(E_NOTIMPL, file->GetClassID(&clsid));
    EXPECT_EQ(E_NOTIMPL, file->IsDirty());
    EXPECT_EQ(E_NOTIMPL, file->Save(nullptr, TRUE));
}

// A list file too large to hold in memory (three gigabytes, sparse: more than a 32-bit
// process can allocate): the bind fails, nothing is registered, and no save ever writes over
// the user's list.
TEST_F(WhiteListObject, AListThatCannotBeHeldWholeIsNeitherBoundNorWritten) {
    list_.Reset();
    const std::string head = "#qmr\r\r\nkeep.com\r\n";
    WriteFile(head);
    HANDLE file = CreateFileA(path_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LARGE_INTEGER size;
    size.QuadPart = 3LL << 30;
    ASSERT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    auto intact = [&] {
        LARGE_INTEGER now{}, start{};
        char bytes[32] = {};
        DWORD got = 0;
        return GetFileSizeEx(file, &now) && now.QuadPart == size.QuadPart &&
               SetFilePointerEx(file, start, nullptr, FILE_BEGIN) &&
               ::ReadFile(file, bytes, static_cast<DWORD>(head.size()), &got, nullptr) &&
               std::string(bytes, got) == head;
    };

    EXPECT_TRUE(FAILED(Bind(list_)));
    EXPECT_FALSE(IsRunning());
    ComPtr<IWhiteList> direct;
    ComPtr<IPersistFile> persist;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_CWhiteList, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IWhiteList, &direct));
    ASSERT_EQ(S_OK, direct.As(&persist));
    EXPECT_EQ(E_OUTOFMEMORY, persist->Load(wpath_.c_str(), STGM_READ));
    EXPECT_FALSE(IsRunning());
    EXPECT_EQ(S_OK, direct->Add(Bstr(L"new.com").get()));
    EXPECT_EQ(S_OK, direct->DeleteAll());
    EXPECT_TRUE(intact());
    CloseHandle(file);
    SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path_.c_str());
}

// A save killed midway leaves its new file beside the list; the next load reads the list
// file and removes the stray one.
TEST_F(WhiteListObject, ABindRemovesTheNewFileOfAnUnfinishedSave) {
    list_.Reset();
    WriteFile("#qmr\r\r\nold.com\r\n");
    const std::string stray = path_ + ".new";
    WriteBytes(stray, "#qmr\r\r\nold.com\r\nhal");
    ASSERT_EQ(S_OK, Bind(list_));
    EXPECT_TRUE(Found(list_.Get(), L"old.com"));
    EXPECT_EQ("<missing>", ReadBytes(stray));
}

TEST_F(WhiteListObject, AnswersItsInterfaces) {
    ComPtr<IDispatch> dispatch;
    ComPtr<IPersist> persist;
    ComPtr<IProvideClassInfo> classInfo;
    ComPtr<ISupportErrorInfo> errorInfo;
    ComPtr<IUnknown> a, b;
    ASSERT_EQ(S_OK, list_.As(&dispatch));
    EXPECT_EQ(static_cast<IUnknown*>(list_.Get()), static_cast<IUnknown*>(dispatch.Get()));
    ASSERT_EQ(S_OK, list_.As(&persist));
    ASSERT_EQ(S_OK, persist.As(&a));
    ASSERT_EQ(S_OK, list_.As(&b));
    EXPECT_EQ(a.Get(), b.Get());
    ComPtr<IClassFactory> none;
    EXPECT_EQ(E_NOINTERFACE, list_.As(&none));

    ASSERT_EQ(S_OK, list_.As(&errorInfo));
    EXPECT_EQ(S_OK, errorInfo->InterfaceSupportsErrorInfo(IID_IWhiteList));
    EXPECT_EQ(S_FALSE, errorInfo->InterfaceSupportsErrorInfo(IID_IDispatch));

    ASSERT_EQ(S_OK, list_.As(&classInfo));
    ComPtr<ITypeInfo> coclass;
    ASSERT_EQ(S_OK, classInfo->GetClassInfo(&coclass));
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(S_OK, coclass->GetTypeAttr(&attr));
    EXPECT_EQ(TKIND_COCLASS, attr->typekind);
    EXPECT_TRUE(IsEqualGUID(CLSID_CWhiteList, attr->guid));
    coclass->ReleaseTypeAttr(attr);
    Bstr doc;
    ASSERT_EQ(S_OK, coclass->GetDocumentation(MEMBERID_NIL, nullptr, doc.out(), nullptr, nullptr));
    EXPECT_EQ(L"VavurErivudi WhiteList Class", doc.str());

    UINT count = 0;
    EXPECT_EQ(S_OK, dispatch->GetTypeInfoCount(&count));
    EXPECT_EQ(1u, count);
    ComPtr<ITypeInfo> info;
    EXPECT_EQ(DISP_E_BADINDEX, dispatch->GetTypeInfo(1, 0, &info));
    ASSERT_EQ(S_OK, dispatch->GetTypeInfo(0, 0, &info));
    ComPtr<ITypeLib> lib;
    UINT index = 0;
    ASSERT_EQ(S_OK, info->GetContainingTypeLib(&lib, &index));
    Bstr libName, libDoc;
    ASSERT_EQ(S_OK, lib->GetDocumentation(-1, libName.out(), libDoc.out(), nullptr, nullptr));
    EXPECT_EQ(L"Tolbrane", libName.str());
    EXPECT_EQ(L"Tolbrane 1.0 Type Library", libDoc.str());
    TLIBATTR* libAttr = nullptr;
    ASSERT_EQ(S_OK, lib->GetLibAttr(&libAttr));
    EXPECT_EQ(1, libAttr->wMajorVerNum);
    EXPECT_EQ(0, libAttr->wMinorVerNum);
    EXPECT_EQ(1033u, libAttr->lcid);
    lib->ReleaseTLibAttr(libAttr);
}

} // namespace
} // namespace qv::test
