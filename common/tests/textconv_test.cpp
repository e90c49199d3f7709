#include "otherlocale.h"
#include "textconv.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

std::string Narrow(UINT page, const wchar_t* text) {
    char out[64] = {};
    WideCharToMultiByte(page, 0, text, -1, out, sizeof out, nullptr, nullptr);
    return out;
}

std::wstring Widen(UINT page, const char* text) {
    wchar_t out[64] = {};
    MultiByteToWideChar(page, 0, text, -1, out, 64);
    return out;
}

// The user switches the thread to a locale whose ANSI code page differs from the one the
// process fixed: every conversion keeps using the fixed page.
TEST(ConversionCodePage, StaysFixedWhenTheThreadLocaleChanges) {
    const UINT page = ConversionCodePage();
    EXPECT_EQ(test::AnsiCodePageOf(GetThreadLocale()), page);
    test::OtherThreadLocale other(page);
    ASSERT_TRUE(other.differs());

    const wchar_t* wide = L"caf\u00e9 \u0439\u00e4";
    const char* ansi = "caf\xe9 \xe4";
    // The test tells the two pages apart.
    ASSERT_NE(Narrow(page, wide), Narrow(CP_THREAD_ACP, wide));
    ASSERT_NE(Widen(page, ansi), Widen(CP_THREAD_ACP, ansi));

    EXPECT_EQ(page, ConversionCodePage());
    std::string narrowed;
    ASSERT_HRESULT_SUCCEEDED(WideToAnsi(wide, narrowed));
    EXPECT_EQ(Narrow(page, wide), narrowed);
    BSTR bstr = SysAllocString(wide);
    ASSERT_HRESULT_SUCCEEDED(BstrToAnsi(bstr, narrowed));
    EXPECT_EQ(Narrow(page, wide), narrowed);
    SysFreeString(bstr);
    bstr = nullptr;
    ASSERT_HRESULT_SUCCEEDED(AnsiToBstr(ansi, &bstr));
    EXPECT_EQ(Widen(page, ansi), std::wstring(bstr, SysStringLen(bstr)));
    SysFreeString(bstr);
}

TEST(TextConversion, LengthsZerosAndNulls) {
    std::string out = "stale";
    EXPECT_HRESULT_SUCCEEDED(WideToAnsi(nullptr, out));
    EXPECT_EQ("", out);
    EXPECT_HRESULT_SUCCEEDED(BstrToAnsi(nullptr, out));
    EXPECT_EQ("", out);
    // A BSTR ends at its first zero character; an explicit length keeps it.
    BSTR withZero = SysAllocStringLen(L"ab\0cd", 5);
    EXPECT_HRESULT_SUCCEEDED(BstrToAnsi(withZero, out));
    EXPECT_EQ("ab", out);
    EXPECT_HRESULT_SUCCEEDED(WideToAnsi(withZero, SysStringLen(withZero), out));
    EXPECT_EQ(std::string("ab\0cd", 5), out);
    SysFreeString(withZero);

    BSTR bstr = nullptr;
    EXPECT_HRESULT_SUCCEEDED(AnsiToBstr(static_cast<const char*>(nullptr), &bstr));
    ASSERT_NE(nullptr, bstr);
    EXPECT_EQ(0u, SysStringLen(bstr));
    SysFreeString(bstr);
    EXPECT_HRESULT_SUCCEEDED(AnsiToBstr(std::string("x\0y", 3), &bstr));
    EXPECT_EQ(std::wstring(L"x\0y", 3), std::wstring(bstr, SysStringLen(bstr)));
    SysFreeString(bstr);
    EXPECT_EQ(E_POINTER, AnsiToBstr("x", nullptr));
}

} // namespace
} // namespace qv
