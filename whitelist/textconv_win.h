// Text conversions of the white list server: BSTR to ANSI and back with the one conversion
// code page of the process, and the process's multibyte ordering and lower-casing.
#pragma once

#include "entryset.h"

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <string_view>

namespace qv {

// CP_THREAD_ACP on NT 5 and later; before that the thread locale's default ANSI code page
// when it reads as a number, else the system ANSI code page. Fixed at first use.
UINT ConversionCodePage();

// Multibyte comparison and lower-casing in the process's multibyte code page.
const TextRules& ProcessTextRules();

// `text` up to its first zero character, in the conversion code page; a null BSTR gives "".
HRESULT BstrToAnsi(BSTR text, std::string& out);
HRESULT WideToAnsi(const wchar_t* text, std::string& out);
// A new BSTR holding all bytes of `text`. The caller frees it.
HRESULT AnsiToBstr(std::string_view text, BSTR* out);

} // namespace qv
