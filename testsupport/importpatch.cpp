/*
 * Patches one entry of a loaded module's import address table. It walks the import descriptors to
 * the named DLL, steps through the name table and the address table in parallel, and overwrites
 * the address slot whose name matches, briefly making that slot writable. Calling it again with
 * the saved original puts the old target back.
 */
#include "importpatch.h"

namespace qv::test {

bool PatchImport(HMODULE module, const char* dll, const char* function, void* replacement,
                 void** original) {
    auto* base = reinterpret_cast<BYTE*>(module);
    if (!base)
        return false;
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    // e_lfanew is the offset from the image base to the NT headers.
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!directory.VirtualAddress)
        return false;
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         entry->Name; ++entry) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), dll) != 0)
            continue;
        // Names come from OriginalFirstThunk when present, otherwise from FirstThunk. Both tables
        // are advanced together, so index i names slot i.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
            base + (entry->OriginalFirstThunk ? entry->OriginalFirstThunk : entry->FirstThunk));
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++addresses) {
            // Imports by ordinal carry no name and cannot match.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (lstrcmpA(reinterpret_cast<const char*>(byName->Name), function) != 0)
                continue;
            DWORD protection = 0;
            // The address table may be read-only, so only this one pointer is opened for writing.
            if (!VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function,
                                PAGE_READWRITE, &protection))
                return false;
            if (original)
                *original = reinterpret_cast<void*>(addresses->u1.Function);
            addresses->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            // The earlier protection is restored; the result of this call is not checked.
            VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, protection,
                           &protection);
            return true;
        }
    }
    return false;
}

} // namespace qv::test
