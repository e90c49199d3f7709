// The white list through IDispatch: names, argument handling and the errors of Invoke.
#include "tolbrane_fixture.h"

namespace qv::test {
namespace {

// Each test starts from ListFileTest's setup and works on the bound list through its IDispatch.
class WhiteListDispatch : public ListFileTest {
protected:
    void SetUp() override {
        ListFileTest::SetUp();
        ComPtr<IWhiteList> list;
        ASSERT_EQ(S_OK, Bind(list));
        ASSERT_EQ(S_OK, list.As(&dispatch_));
    }
    void TearDown() override {
        // The interface is released before the base teardown runs, so the object is gone first.
        dispatch_.Reset();
        ListFileTest::TearDown();
    }
    DISPID Id(const wchar_t* name) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        // The sentinel makes a failed lookup show up as a wrong id instead of an uninitialized
        // value.
        DISPID id = 12345;
        EXPECT_EQ(S_OK, dispatch_->GetIDsOfNames(IID_NULL, names, 1, 0, &id)) << Narrow(name);
        return id;
    }
    // Calls a method by name with its arguments given in order (stored reversed, as
    // IDispatch wants them).
    HRESULT Call(const wchar_t* name, std::initializer_list<VARIANT*> args,
                 VARIANT* result = nullptr) {
        // A shallow copy: the caller's VARIANTs keep ownership of their contents; at most two
        // arguments fit.
        VARIANT packed[2];
        UINT n = 0;
        // Reversed into the array: arguments {a, b} become packed {b, a}, the order IDispatch
        // expects.
        for (auto it = args.end(); it != args.begin();)
            packed[n++] = **--it;
        DISPPARAMS params{packed, nullptr, n, 0};
        return dispatch_->Invoke(Id(name), IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr,
                                 nullptr);
    }
    static void SetText(Variant& v, const wchar_t* text) {
        // Clears the old content first so any previous BSTR is freed before a new one is set.
        VariantClear(v.get());
        V_VT(v.get()) = VT_BSTR;
        V_BSTR(v.get()) = SysAllocString(text);
    }
    bool FoundByName(const wchar_t* text) {
        Variant arg, result;
        SetText(arg, text);
        EXPECT_EQ(S_OK, Call(L"find", {arg.get()}, result.get()));
        // find answers its result as a VT_BOOL.
        EXPECT_EQ(VT_BOOL, V_VT(result.get()));
        return V_BOOL(result.get()) == VARIANT_TRUE;
    }
    ComPtr<IDispatch> dispatch_;
};

// Names are matched without regard to case; methods get ids 1 to 8, and parameter names get their
// positions (bsDomain 0, pbFound 1).
TEST_F(WhiteListDispatch, NamesGiveMethodIdsAndParameterPositions) {
    const struct {
        const wchar_t* name;
        DISPID id;
    } cases[] = {
        {L"Add", 1},          {L"DELETE", 2},    {L"find", 3},     {L"GetWhiteList", 4},
        {L"PutWhiteList", 5}, {L"deleteall", 6}, {L"GetFirst", 7}, {L"GetNext", 8},
        {L"bsDomain", 0},     {L"pbFound", 1},   {L"pvar", 0},     {L"vList", 0},
        {L"PBSDOMAIN", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.id, Id(c.name)) << Narrow(c.name);

    LPOLESTR names[] = {const_cast<LPOLESTR>(L"Find"), const_cast<LPOLESTR>(L"pbFound"),
                        const_cast<LPOLESTR>(L"Nope")};
    DISPID ids[3] = {};
    // A method name followed by its parameter names resolves in one call; a single unknown name
    // makes the whole call fail.
    EXPECT_EQ(S_OK, dispatch_->GetIDsOfNames(IID_NULL, names, 2, 0, ids));
    EXPECT_EQ(3, ids[0]);
    EXPECT_EQ(1, ids[1]);
    EXPECT_EQ(DISP_E_UNKNOWNNAME, dispatch_->GetIDsOfNames(IID_NULL, names, 3, 0, ids));
    EXPECT_EQ(DISP_E_UNKNOWNNAME, dispatch_->GetIDsOfNames(IID_NULL, names + 2, 1, 0, ids));
}

TEST_F(WhiteListDispatch, CallsEveryMethodByName) {
    Variant text, number, result;
    SetText(text, L"Shop.Example.com");
    EXPECT_EQ(S_OK, Call(L"Add", {text.get()}));
    V_VT(number.get()) = VT_I4;
    V_I4(number.get()) = 42; // coerced to the text "42"
    EXPECT_EQ(S_OK, Call(L"Add", {number.get()}));
    // An added entry is lower-cased, and a URL whose host is an entry counts as found.
    EXPECT_TRUE(FoundByName(L"http://shop.example.com/cart"));
    EXPECT_TRUE(FoundByName(L"42"));
    EXPECT_EQ(S_OK, Call(L"Delete", {number.get()}));
    EXPECT_FALSE(FoundByName(L"42"));
    // Each change reaches the file at once: the header line, then the remaining entry with CR LF.
    EXPECT_EQ("#qmr\r\r\nshop.example.com\r\n", ReadFile());

    // GetFirst and GetNext fill a VARIANT or a BSTR passed by reference.
    Variant out;
    VARIANT byRefVariant;
    V_VT(&byRefVariant) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&byRefVariant) = out.get();
    EXPECT_EQ(S_OK, Call(L"GetFirst", {&byRefVariant}));
    ASSERT_EQ(VT_BSTR, V_VT(out.get()));
    EXPECT_STREQ(L"shop.example.com", V_BSTR(out.get()));
    // At the end of the list GetNext answers S_FALSE and leaves a null BSTR in the out VARIANT.
    EXPECT_EQ(S_FALSE, Call(L"GetNext", {&byRefVariant}));
    EXPECT_EQ(VT_BSTR, V_VT(out.get()));
    EXPECT_EQ(nullptr, V_BSTR(out.get()));
    BSTR raw = SysAllocString(L"old");
    VARIANT byRefBstr;
    V_VT(&byRefBstr) = VT_BYREF | VT_BSTR;
    V_BSTRREF(&byRefBstr) = &raw;
    // A BSTR passed by reference is overwritten with the first entry.
    EXPECT_EQ(S_OK, Call(L"GetFirst", {&byRefBstr}));
    EXPECT_STREQ(L"shop.example.com", raw);
    SysFreeString(raw);

    // The whole list out through a VARIANT reference and back in, by value or by reference.
    Variant list;
    VARIANT listRef;
    V_VT(&listRef) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&listRef) = list.get();
    // The whole list comes back as a SAFEARRAY of VARIANTs.
    EXPECT_EQ(S_OK, Call(L"GetWhiteList", {&listRef}));
    ASSERT_EQ(VT_ARRAY | VT_VARIANT, V_VT(list.get()));
    EXPECT_EQ(S_OK, Call(L"DeleteAll", {}));
    EXPECT_FALSE(FoundByName(L"shop.example.com"));
    EXPECT_EQ(S_OK, Call(L"PutWhiteList", {list.get()}));
    EXPECT_TRUE(FoundByName(L"shop.example.com"));
    EXPECT_EQ(S_OK, Call(L"DeleteAll", {}));
    // PutWhiteList takes the array either by value or through a VARIANT reference.
    EXPECT_EQ(S_OK, Call(L"PutWhiteList", {&listRef}));
    EXPECT_TRUE(FoundByName(L"shop.example.com"));
    EXPECT_EQ("#qmr\r\r\nshop.example.com\r\n", ReadFile());
}

TEST_F(WhiteListDispatch, InvokeRefusesBadCalls) {
    Variant text, result, unknown;
    SetText(text, L"a.com");
    V_VT(unknown.get()) = VT_UNKNOWN; // a null IUnknown cannot become text
    V_VT(result.get()) = VT_I4;
    DISPPARAMS one{text.get(), nullptr, 1, 0};
    UINT argError = 99;
    auto invoke = [&](DISPID id, DISPPARAMS* params, VARIANT* res = nullptr) {
        argError = 99;
        return dispatch_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, params, res, nullptr, &argError);
    };

    // Null DISPPARAMS is refused with DISP_E_BADVARTYPE.
    EXPECT_EQ(DISP_E_BADVARTYPE, invoke(1, nullptr));
    VARIANT three[3];
    for (VARIANT& v : three)
        VariantInit(&v);
    DISPPARAMS many{three, nullptr, 3, 0};
    // Three arguments are too many for any method.
    EXPECT_EQ(DISP_E_BADPARAMCOUNT, invoke(1, &many));
    // The result is cleared before anything else is checked.
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, invoke(9, &one, result.get()));
    // Even a call that fails on its DISPID leaves the result VT_EMPTY.
    EXPECT_EQ(VT_EMPTY, V_VT(result.get()));
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND, invoke(0, &one));

    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Every method except DeleteAll (6) needs exactly one argument, and DeleteAll takes none.
    const DISPID needOne[] = {1, 2, 3, 4, 5, 7, 8};
    for (DISPID id : needOne)
        EXPECT_EQ(DISP_E_BADPARAMCOUNT, invoke(id, &none)) << id;
    EXPECT_EQ(DISP_E_BADPARAMCOUNT, invoke(6, &one));
    VARIANT pair[2] = {*text.get(), *text.get()};
    DISPPARAMS twoArgs{pair, nullptr, 2, 0};
    EXPECT_EQ(DISP_E_BADPARAMCOUNT, invoke(1, &twoArgs));

    // Named arguments are positions: only DISPID_PROPERTYPUT first, or 0 .. count - 1.
    DISPID named[] = {1};
    DISPPARAMS badName{text.get(), named, 1, 1};
    // argError names the offending named argument: index 0 here, and index 1 for the -7 below.
    EXPECT_EQ(DISP_E_PARAMNOTFOUND, invoke(1, &badName));
    EXPECT_EQ(0u, argError);
    DISPID namedPair[] = {0, -7};
    DISPPARAMS badSecond{pair, namedPair, 2, 2};
    EXPECT_EQ(DISP_E_PARAMNOTFOUND, invoke(1, &badSecond));
    EXPECT_EQ(1u, argError);
    DISPID put[] = {DISPID_PROPERTYPUT};
    DISPPARAMS propertyPut{text.get(), put, 1, 1};
    // DISPID_PROPERTYPUT as the first named argument is accepted as an ordinary call.
    EXPECT_EQ(S_OK, invoke(1, &propertyPut));
    DISPID zero[] = {0};
    DISPPARAMS namedZero{text.get(), zero, 1, 1};
    EXPECT_EQ(S_OK, invoke(2, &namedZero));

    DISPPARAMS notText{unknown.get(), nullptr, 1, 0};
    // An argument that cannot be coerced to text gives DISP_E_TYPEMISMATCH, with argError pointing
    // at it.
    EXPECT_EQ(DISP_E_TYPEMISMATCH, invoke(3, &notText));
    EXPECT_EQ(0u, argError);
    // GetWhiteList wants a VARIANT reference; GetFirst a VARIANT or BSTR reference.
    EXPECT_EQ(DISP_E_TYPEMISMATCH, invoke(4, &one));
    EXPECT_EQ(DISP_E_TYPEMISMATCH, invoke(7, &one));
    // PutWhiteList with a plain string is refused and changes nothing.
    EXPECT_EQ(S_OK, invoke(1, &one));
    // A plain string is not an array, so PutWhiteList answers E_INVALIDARG and the list still
    // holds a.com.
    EXPECT_EQ(E_INVALIDARG, invoke(5, &one));
    EXPECT_TRUE(FoundByName(L"a.com"));
}

} // namespace
} // namespace qv::test
