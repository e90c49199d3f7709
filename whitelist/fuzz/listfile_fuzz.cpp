// Any bytes load as a list, and a list written out reads back to itself.
#include "listfile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qv::EntrySet first;
    qv::ParseListFile(std::string_view(reinterpret_cast<const char*>(data), size), first);
    std::string bytes = qv::FormatListFile(first);
    if (bytes.compare(0, qv::kListFileHeaderSize, qv::kListFileHeader) != 0)
        std::abort();
    qv::EntrySet second;
    qv::ParseListFile(bytes, second);
    if (first.size() != second.size())
        std::abort();
    auto a = first.begin();
    for (auto b = second.begin(); b != second.end(); ++a, ++b) {
        if (*a != *b || a->empty() || a->size() > qv::kListLinePiece)
            std::abort();
    }
    return 0;
}
