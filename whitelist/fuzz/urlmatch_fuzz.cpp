// Any text gets an answer, and within the lookup bound.
#include "urlmatch.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static qv::EntrySet* entries = [] {
        auto* set = new qv::EntrySet;
        for (const char* e : {"www.example.com", "example.com/a", "a", "", "h/%", "x/y/z"})
            set->Insert(e);
        return set;
    }();
    std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t lookups = 0;
    qv::IsUrlCovered(*entries, text, &lookups);
    // None when the host is refused or a part is over its limit, else one for the key and
    // one per "/" cut from it; the key is decoded, never longer than "http://" + text.
    if (lookups > size + 8)
        std::abort();
    return 0;
}
