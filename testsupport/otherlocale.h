// A thread locale whose ANSI code page differs from a given one, as a user with another
// locale than the system's has: set on the calling thread for the life of the object.
#pragma once

#include <windows.h>

#include <cstdlib>

namespace qv::test {

inline UINT AnsiCodePageOf(LCID locale) {
    char digits[8] = {};
    GetLocaleInfoA(locale, LOCALE_IDEFAULTANSICODEPAGE, digits, sizeof digits);
    return static_cast<UINT>(std::strtoul(digits, nullptr, 10));
}

class OtherThreadLocale {
public:
    // Russian (code page 1251), or US English (1252) when `page` is Russian's.
    explicit OtherThreadLocale(UINT page) {
        const LCID russian = MAKELCID(MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT), SORT_DEFAULT);
        const LCID english = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
        set_ = SetThreadLocale(AnsiCodePageOf(russian) != page ? russian : english) != FALSE;
        differs_ = set_ && AnsiCodePageOf(GetThreadLocale()) != page;
    }
    ~OtherThreadLocale() {
        if (set_)
            SetThreadLocale(before_);
    }
    OtherThreadLocale(const OtherThreadLocale&) = delete;
    OtherThreadLocale& operator=(const OtherThreadLocale&) = delete;

    // True when the thread now converts CP_THREAD_ACP text with another page than `page`.
    bool differs() const { return differs_; }

private:
    LCID before_ = GetThreadLocale();
    bool set_ = false;
    bool differs_ = false;
};

} // namespace qv::test
