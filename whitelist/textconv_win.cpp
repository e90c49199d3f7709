#include "textconv_win.h"

#include <mbstring.h>

namespace qv {
namespace {

int CompareMultibyte(const char* a, const char* b) {
    return _mbscmp(reinterpret_cast<const unsigned char*>(a),
                   reinterpret_cast<const unsigned char*>(b));
}

void LowerMultibyte(char* text) {
    _mbslwr(reinterpret_cast<unsigned char*>(text));
}

} // namespace

const TextRules& ProcessTextRules() {
    static const TextRules rules{&CompareMultibyte, &LowerMultibyte};
    return rules;
}

} // namespace qv
