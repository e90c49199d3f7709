/*
 * Builds the About page: the version label comes from the resource module's version block, and
 * each hyperlink control is attached to its target. links_[i] pairs with kLinks[i] by index, and
 * the static_assert keeps the table and the array the same length.
 */
#include "aboutpage.h"

#include "options_resource.h"
#include "resourcemodule.h"

#include <cstdio>
#include <vector>

namespace qv {
namespace {

struct LinkRow {
    int id;
    const char* target;
};

// The labels are the controls' own texts.
const LinkRow kLinks[] = {
    {IDC_ABOUT_WEB, "http://www.velmondi.com"},
    {IDC_ABOUT_EMAIL, "mailto:support@velmondi.com"},
    {IDC_ABOUT_BLOCKER_WEB, "http://www.zandrel.com"},
    {IDC_ABOUT_BLOCKER_EMAIL, "mailto:support@zandrel.com"},
};

} // namespace

AboutPage::AboutPage(int startPage) : OptionsPage(kIndex, startPage, IDD_ABOUT_PAGE) {
    // OnInitDialog indexes both arrays with one counter, so a row added without raising kLinkCount
    // fails to compile.
    static_assert(sizeof kLinks / sizeof kLinks[0] == kLinkCount, "one hyperlink per row");
}

std::string ModuleVersionText(HMODULE module) {
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    // A result equal to MAX_PATH means the path was cut short, so it is rejected like a failure.
    if (length == 0 || length >= MAX_PATH)
        return {};
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0)
        return {};
    std::vector<char> block(size);
    if (!GetFileVersionInfoA(path, 0, size, block.data()))
        return {};
    char* value = nullptr;
    UINT chars = 0;
    if (!VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\FileVersion",
                        reinterpret_cast<void**>(&value), &chars) ||
        !value || chars == 0)
        return {};
    // The text lies inside the block; it is read no further than the block's end.
    const char* end = block.data() + block.size();
    std::string version;
    for (const char* c = value; c < end && *c && version.size() < chars; ++c)
        version += *c;
    if (version.empty())
        return {};
    return "Version " + version;
}

void AboutPage::OnInitDialog() {
    std::string version = ModuleVersionText(ResourceModule());
    // On an empty result the label keeps the text from the dialog template.
    if (!version.empty())
        SetDlgItemTextA(window(), IDC_ABOUT_VERSION, version.c_str());
    for (int i = 0; i < kLinkCount; ++i)
        links_[i].Attach(window(), kLinks[i].id, nullptr, kLinks[i].target);
}

} // namespace qv
