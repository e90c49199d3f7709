// The derivation with the table loaded from the string resources of the running library.
#include "sitepassword.h"

#include "resourcemodule.h"

#include <windows.h>

namespace qv {

bool DeriveSitePassword(std::int32_t type, const char* personalPassword, const char* siteName,
                        char* output, std::uint32_t capacity) {
    if (type == None)
        return DeriveSitePasswordWithTable(nullptr, 0, type, personalPassword, siteName, output,
                                           capacity);
    char table[kCharacterTableBufferSize];
    int length = LoadStringA(ResourceModule(), kCharacterTableResource, table,
                             static_cast<int>(sizeof table));
    if (length <= 0)
        return false;
    return DeriveSitePasswordWithTable(table, static_cast<std::size_t>(length), type,
                                       personalPassword, siteName, output, capacity);
}

} // namespace qv
