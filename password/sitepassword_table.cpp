// The derivation with the table compiled in, for builds without Windows resources.
#include "sitepassword.h"

#include "character_table.h"

namespace qv {

bool DeriveSitePassword(std::int32_t type, const char* personalPassword, const char* siteName,
                        char* output, std::uint32_t capacity) {
    static const char kTable[] = QV_CHARACTER_TABLE;
    return DeriveSitePasswordWithTable(kTable, sizeof kTable - 1, type, personalPassword, siteName,
                                       output, capacity);
}

} // namespace qv
