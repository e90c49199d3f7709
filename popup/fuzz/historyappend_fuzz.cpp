// Any region contents and any line: the append never touches a byte past the region.
#include "historyappend.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // First byte: the region's size; the rest splits between its text and the line.
    std::size_t regionSize = 1 + data[0] % 64;
    std::size_t textBytes = std::min<std::size_t>(size - 1, regionSize);
    std::vector<char> region(data + 1, data + 1 + textBytes);
    region.resize(regionSize, '\0');
    const char* line = reinterpret_cast<const char*>(data + 1 + textBytes);
    std::size_t lineLength = size - 1 - textBytes;
    std::vector<char> before = region;
    bool lead = data[0] & 0x80;
    bool added = qv::AppendHistoryLine(region.data(), region.size(), line, lineLength,
                                       lead ? [](unsigned char b) { return b >= 0x81; }
                                            : qv::LeadBytePredicate{});
    if (!added && region != before)
        __builtin_trap();
    return 0;
}
