// Conversions between wide (BSTR) and ANSI text, all in the one conversion code page of the
// process, so that text converted by one part of either library reads back the same in
// every other part.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// Fixed at the first call, for the life of the process: the default ANSI code page of the
// calling thread's locale when that locale has one, else the system's ANSI code page. A
// later change of any thread's locale does not change it.
UINT ConversionCodePage();

// `length` characters of `text`, zero characters included. E_OUTOFMEMORY when out of memory.
HRESULT WideToAnsi(const wchar_t* text, std::size_t length, std::string& out);
// `text` up to its terminator; null gives "".
HRESULT WideToAnsi(const wchar_t* text, std::string& out);
// `text` up to its first zero character; a null BSTR gives "".
HRESULT BstrToAnsi(BSTR text, std::string& out);

// A new BSTR holding all bytes of `text`, or `text` up to its terminator (null gives an
// empty BSTR). The caller frees it; *out is null on failure.
HRESULT AnsiToBstr(const char* text, std::size_t length, BSTR* out);
HRESULT AnsiToBstr(std::string_view text, BSTR* out);
HRESULT AnsiToBstr(const char* text, BSTR* out);

} // namespace qv
