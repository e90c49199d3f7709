// Any bytes load as a list, exactly as the reference reader loads them (with single-byte
// and with double-byte rules), and a list written out reads back to itself.
#include "listfile.h"
#include "listfile_reference.h"
#include "test_textrules.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void CheckAgainstReference(std::string_view input, const qv::TextRules& rules) {
    qv::EntrySet first(rules);
    qv::ParseListFile(std::string(input), first);
    std::vector<std::string> expected = qv::reference::ParseListFile(input, rules);
    if (first.size() != expected.size())
        std::abort();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (first.begin()[static_cast<std::ptrdiff_t>(i)] != expected[i] ||
            !first.Contains(expected[i]))
            std::abort();
    }
    std::string bytes = qv::FormatListFile(first);
    if (bytes.compare(0, qv::kListFileHeaderSize, qv::kListFileHeader) != 0)
        std::abort();
    qv::EntrySet second(rules);
    qv::ParseListFile(bytes, second);
    if (first.size() != second.size())
        std::abort();
    auto a = first.begin();
    for (auto b = second.begin(); b != second.end(); ++a, ++b) {
        if (*a != *b || a->empty() || a->size() > qv::kListLinePiece)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckAgainstReference(input, qv::ByteTextRules());
    CheckAgainstReference(input, qv::test::DoubleByteTextRules());
    return 0;
}
