#include "controltext.h"

#include "textconv.h"

#include <memory>
#include <new>
#include <vector>

namespace qv {

std::string WindowTextOf(HWND control) {
    int length = GetWindowTextLengthA(control);
    if (length <= 0)
        return std::string();
    // The length may be an overestimate for double-byte text; the copy says what it wrote.
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    int copied = GetWindowTextA(control, text.data(), length + 1);
    return std::string(text.data(), copied > 0 ? static_cast<std::size_t>(copied) : 0);
}

std::string ListBoxItemText(HWND list, int index) {
    LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR || length <= 0)
        return std::string();
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    LRESULT copied = SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index),
                                  reinterpret_cast<LPARAM>(text.data()));
    if (copied == LB_ERR || copied <= 0)
        return std::string();
    // LB_GETTEXT writes its terminator; read no further than the buffer either way.
    text.back() = '\0';
    return std::string(text.data());
}

std::wstring WidenForList(const std::string& text) {
    BSTR wide = nullptr;
    if (FAILED(AnsiToBstr(std::string_view(text), &wide)) || !wide)
        throw std::bad_alloc();
    struct Free {
        void operator()(OLECHAR* p) const { SysFreeString(p); }
    };
    std::unique_ptr<OLECHAR, Free> owner(wide);
    return std::wstring(owner.get(), SysStringLen(owner.get()));
}

} // namespace qv
