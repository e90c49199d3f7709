// The About page: the product's artwork and version, the makers' web and e-mail links and
// the notice of the MD5 algorithm the site passwords are derived with.
#pragma once

#include "hyperlink.h"
#include "optionspage.h"

#include <string>

namespace qv {

class AboutPage : public OptionsPage {
public:
    static constexpr int kIndex = 5;
    explicit AboutPage(int startPage);

protected:
    void OnInitDialog() override;

private:
    static constexpr int kLinkCount = 4;
    Hyperlink links_[kLinkCount];
};

// "Version 1.2.3.0" from the FileVersion text of `module`'s version resource (US English,
// Unicode block), or an empty string when it has none.
std::string ModuleVersionText(HMODULE module);

} // namespace qv
