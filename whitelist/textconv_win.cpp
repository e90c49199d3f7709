#include "textconv_win.h"

#include <mbstring.h>

#include <climits>
#include <cwchar>
#include <new>

namespace qv {
namespace {

UINT ComputeConversionCodePage() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT &&
        version.dwMajorVersion > 4)
        return CP_THREAD_ACP;
    char digits[8] = {};
    if (GetLocaleInfoA(GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE, digits, sizeof digits)) {
        UINT cp = 0;
        for (const char* p = digits; *p >= '0' && *p <= '9' && cp < 100000; ++p)
            cp = cp * 10 + static_cast<UINT>(*p - '0');
        if (cp != 0)
            return cp;
    }
    return GetACP();
}

int CompareMultibyte(const char* a, const char* b) {
    return _mbscmp(reinterpret_cast<const unsigned char*>(a),
                   reinterpret_cast<const unsigned char*>(b));
}

void LowerMultibyte(char* text) {
    _mbslwr(reinterpret_cast<unsigned char*>(text));
}

HRESULT LastErrorOr(HRESULT fallback) {
    DWORD error = GetLastError();
    if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY)
        return E_OUTOFMEMORY;
    return error ? HRESULT_FROM_WIN32(error) : fallback;
}

HRESULT Narrow(const wchar_t* text, std::size_t length, std::string& out) {
    out.clear();
    if (length == 0)
        return S_OK;
    if (length > INT_MAX / 4)
        return E_OUTOFMEMORY;
    UINT cp = ConversionCodePage();
    int wide = static_cast<int>(length);
    int size = WideCharToMultiByte(cp, 0, text, wide, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return LastErrorOr(E_FAIL);
    try {
        out.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (WideCharToMultiByte(cp, 0, text, wide, out.data(), size, nullptr, nullptr) != size) {
        out.clear();
        return LastErrorOr(E_FAIL);
    }
    return S_OK;
}

} // namespace

UINT ConversionCodePage() {
    static const UINT cp = ComputeConversionCodePage();
    return cp;
}

const TextRules& ProcessTextRules() {
    static const TextRules rules{&CompareMultibyte, &LowerMultibyte};
    return rules;
}

HRESULT BstrToAnsi(BSTR text, std::string& out) {
    if (!text) {
        out.clear();
        return S_OK;
    }
    return Narrow(text, wcsnlen(text, SysStringLen(text)), out);
}

HRESULT WideToAnsi(const wchar_t* text, std::string& out) {
    if (!text) {
        out.clear();
        return S_OK;
    }
    return Narrow(text, wcslen(text), out);
}

HRESULT AnsiToBstr(std::string_view text, BSTR* out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (text.size() > INT_MAX / 2)
        return E_OUTOFMEMORY;
    UINT cp = ConversionCodePage();
    int bytes = static_cast<int>(text.size());
    int size = bytes ? MultiByteToWideChar(cp, 0, text.data(), bytes, nullptr, 0) : 0;
    if (bytes && size <= 0)
        return LastErrorOr(E_FAIL);
    BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(size));
    if (!result)
        return E_OUTOFMEMORY;
    if (size && MultiByteToWideChar(cp, 0, text.data(), bytes, result, size) != size) {
        SysFreeString(result);
        return LastErrorOr(E_FAIL);
    }
    *out = result;
    return S_OK;
}

} // namespace qv
