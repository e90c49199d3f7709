// Loads Quorvane.dll in a process of its own and reports what it sees through its exit code:
//   module_probe load DLL                     0 loaded, 1 refused
//   module_probe shared DLL OFFSET VALUE      0 when the int32 at OFFSET of the library's
//                                             shared section is VALUE, 2 otherwise
//   module_probe region DLL TEXT              0 when "PubBlockedSiteList" starts with TEXT
#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

char* SharedSection(HMODULE module) {
    auto* base = reinterpret_cast<char*>(module);
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        if (std::strncmp(reinterpret_cast<char*>(section->Name), ".shared", 8) == 0)
            return base + section->VirtualAddress;
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 9;
    HMODULE module = LoadLibraryA(argv[2]);
    if (!module)
        return 1;
    if (std::strcmp(argv[1], "load") == 0)
        return 0;
    if (std::strcmp(argv[1], "shared") == 0 && argc == 5) {
        char* section = SharedSection(module);
        if (!section)
            return 3;
        long value = 0;
        std::memcpy(&value, section + std::atoi(argv[3]), sizeof value);
        return value == std::atol(argv[4]) ? 0 : 2;
    }
    if (std::strcmp(argv[1], "region") == 0 && argc == 4) {
        HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, "PubBlockedSiteList");
        if (!mapping)
            return 3;
        const char* view =
            static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 8196));
        int rc = view && std::strncmp(view, argv[3], std::strlen(argv[3])) == 0 ? 0 : 2;
        if (view)
            UnmapViewOfFile(view);
        CloseHandle(mapping);
        return rc;
    }
    return 9;
}
