// Reading the texts of a page's controls whole, whatever their length, and turning them into
// the wide strings the white list copy holds.
#pragma once

#include <windows.h>

#include <string>

namespace qv {

// The whole text of an edit, combo box or static control.
std::string WindowTextOf(HWND control);

// The text of item `index` of a list box; empty when there is no such item.
std::string ListBoxItemText(HWND list, int index);

// `text` widened with the conversion code page. Throws std::bad_alloc when out of memory.
std::wstring WidenForList(const std::string& text);

} // namespace qv
