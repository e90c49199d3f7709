// Any address-bar text: no read or write outside the buffers, and every address composed
// is the engine's address followed by the whole term, and does not search again.
#include "searchcommand.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view url(reinterpret_cast<const char*>(data), size);
    qv::IsReminderUrl(url);
    qv::SearchMatch match;
    bool found = qv::FindSearchCommand(url, match);
    char address[qv::kSearchAddressSize];
    bool composed = qv::ComposeSearchAddress(url, address, sizeof address);
    if (composed && !found)
        std::abort();
    if (!composed)
        return 0;
    std::string expected = std::string("http://") + match.engine->host +
                           match.engine->pathAndQuery + std::string(match.term);
    if (expected.size() >= sizeof address ||
        std::memcmp(address, expected.data(), expected.size()) != 0 ||
        address[expected.size()] != '\0')
        std::abort();
    qv::SearchMatch again;
    if (qv::FindSearchCommand(expected, again))
        std::abort();
    return 0;
}
