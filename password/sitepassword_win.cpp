// The derivation with the table taken from the string resources of the running library.
#include "sitepassword.h"

#include "resourcemodule.h"

#include <windows.h>

namespace qv {
namespace {

// The table as LoadStringA would give it, read once from the string table block in the
// mapped image: the resource is constant for the life of the module. Empty when missing.
struct CharacterTable {
    char text[kCharacterTableBufferSize];
    std::size_t length = 0;
};

CharacterTable ReadCharacterTable() {
    CharacterTable table;
    HMODULE module = ResourceModule();
    // String resources come in blocks of 16: (id / 16 + 1) names the block, id % 16 the entry,
    // and each entry is a length in UTF-16 units followed by the characters.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(kCharacterTableResource / 16 + 1),
                                MAKEINTRESOURCEW(6)); // RT_STRING
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const WCHAR* block = loaded ? static_cast<const WCHAR*>(LockResource(loaded)) : nullptr;
    if (!block)
        return table;
    const WCHAR* end = block + SizeofResource(module, found) / sizeof(WCHAR);
    const WCHAR* entry = block;
    for (unsigned i = 0; i < kCharacterTableResource % 16 && entry < end; ++i)
        entry += 1 + *entry;
    if (entry >= end || *entry == 0 || entry + 1 + *entry > end)
        return table;
    int length = WideCharToMultiByte(CP_ACP, 0, entry + 1, *entry, table.text,
                                     static_cast<int>(sizeof table.text - 1), nullptr, nullptr);
    table.length = length > 0 ? static_cast<std::size_t>(length) : 0;
    table.text[table.length] = '\0';
    return table;
}

} // namespace

bool DeriveSitePassword(std::int32_t type, const char* personalPassword, const char* siteName,
                        char* output, std::uint32_t capacity) {
    if (type == None)
        return DeriveSitePasswordWithTable(nullptr, 0, type, personalPassword, siteName, output,
                                           capacity);
    static const CharacterTable table = ReadCharacterTable();
    if (table.length == 0)
        return false;
    return DeriveSitePasswordWithTable(table.text, table.length, type, personalPassword, siteName,
                                       output, capacity);
}

} // namespace qv
