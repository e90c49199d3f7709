/*
 * Converts between wide text and ANSI text, all in one code page per process. The page comes from
 * the calling thread's locale on first use and is cached in a static. Each conversion calls the
 * Windows API twice: once to measure the result and once to fill a buffer of exactly that size.
 * Failures become HRESULTs through LastErrorOr.
 */
#include "textconv.h"

#include "codepage.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <new>

namespace qv {
namespace {

UINT ComputeConversionCodePage() {
    // The page CP_THREAD_ACP stands for at this moment, read as a number: CP_THREAD_ACP
    // itself would follow every later change of a thread's locale, and older systems do
    // not know it.
    char digits[8] = {};
    // GetLocaleInfoA returns 0 on failure, and the system ANSI page is then used instead.
    if (!GetLocaleInfoA(GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE, digits, sizeof digits))
        return GetACP();
    return CodePageFromLocaleText(digits, sizeof digits, GetACP());
}

HRESULT LastErrorOr(HRESULT fallback) {
    DWORD error = GetLastError();
    if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY)
        return E_OUTOFMEMORY;
    return error ? HRESULT_FROM_WIN32(error) : fallback;
}

} // namespace

UINT ConversionCodePage() {
    // A function-local static is set up once, even with concurrent first calls, so every caller
    // sees the same page.
    static const UINT page = ComputeConversionCodePage();
    return page;
}

HRESULT WideToAnsi(const wchar_t* text, std::size_t length, std::string& out) {
    out.clear();
    if (!text || length == 0)
        return S_OK;
    // Past this bound the cast to int below could lose the length, so the call is refused before
    // any API call.
    if (length > INT_MAX / 4)
        return E_OUTOFMEMORY;
    const UINT page = ConversionCodePage();
    const int wide = static_cast<int>(length);
    const int size = WideCharToMultiByte(page, 0, text, wide, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return LastErrorOr(E_FAIL);
    try {
        out.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // A second call that writes a different count leaves no partial text: out is cleared before
    // returning.
    if (WideCharToMultiByte(page, 0, text, wide, &out[0], size, nullptr, nullptr) != size) {
        out.clear();
        return LastErrorOr(E_FAIL);
    }
    return S_OK;
}

HRESULT WideToAnsi(const wchar_t* text, std::string& out) {
    return WideToAnsi(text, text ? std::wcslen(text) : 0, out);
}

HRESULT BstrToAnsi(BSTR text, std::string& out) {
    // wcsnlen, capped by the BSTR's length, stops at the first embedded zero. For example,
    // "ab\0cd" with a length of 5 converts as "ab".
    return WideToAnsi(text, text ? wcsnlen(text, SysStringLen(text)) : 0, out);
}

HRESULT AnsiToBstr(const char* text, std::size_t length, BSTR* out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!text)
        length = 0;
    if (length > INT_MAX / 2)
        return E_OUTOFMEMORY;
    const UINT page = ConversionCodePage();
    const int bytes = static_cast<int>(length);
    // Empty input skips the measuring call, so SysAllocStringLen below makes an empty BSTR for it.
    const int size = bytes ? MultiByteToWideChar(page, 0, text, bytes, nullptr, 0) : 0;
    if (bytes && size <= 0)
        return LastErrorOr(E_FAIL);
    BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(size));
    if (!result)
        return E_OUTOFMEMORY;
    if (size && MultiByteToWideChar(page, 0, text, bytes, result, size) != size) {
        SysFreeString(result);
        return LastErrorOr(E_FAIL);
    }
    *out = result;
    return S_OK;
}

HRESULT AnsiToBstr(std::string_view text, BSTR* out) {
    return AnsiToBstr(text.data(), text.size(), out);
}

HRESULT AnsiToBstr(const char* text, BSTR* out) {
    return AnsiToBstr(text, text ? std::strlen(text) : 0, out);
}

} // namespace qv
