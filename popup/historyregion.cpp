#include "historyregion.h"

#include "handles.h"

#include <windows.h>

namespace qv {
namespace {

UniqueHandle g_mapping;
UniqueView g_view;

// A file-backed mapping rather than a paging-file one: the region outlives no process that
// uses it, and its pages start zero-filled like the extended file.
HANDLE CreateRegionOnTempFile(const char* name) {
    char folder[MAX_PATH + 1] = {};
    DWORD n = GetTempPathA(MAX_PATH, folder);
    if (n == 0 || n > MAX_PATH)
        return nullptr;
    char path[MAX_PATH + 1] = {};
    if (!GetTempFileNameA(folder, "TFR", 0, path))
        return nullptr;
    // A file that still backs a mapping cannot be deleted by name, so the system deletes it
    // when the last process unmaps the region; the DeleteFile below covers systems that
    // allow it at once.
    UniqueHandle file(CreateFileA(
        path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_FLAG_DELETE_ON_CLOSE,
        nullptr));
    if (!file) {
        DeleteFileA(path);
        return nullptr;
    }
    HANDLE mapping = nullptr;
    if (SetFilePointer(file.get(), static_cast<LONG>(kHistoryBufferSize), nullptr, FILE_BEGIN) !=
            INVALID_SET_FILE_POINTER &&
        SetEndOfFile(file.get())) {
        mapping = CreateFileMappingA(file.get(), nullptr, PAGE_READWRITE, 0,
                                     static_cast<DWORD>(kHistoryBufferSize), name);
    }
    file.reset();
    DeleteFileA(path);
    return mapping;
}

} // namespace

bool OpenHistoryBuffer(const char* name) {
    if (g_view)
        return true;
    UniqueHandle mapping(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name));
    if (!mapping)
        mapping.reset(CreateRegionOnTempFile(name));
    if (!mapping)
        return false;
    UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_ALL_ACCESS, 0, 0, kHistoryBufferSize));
    if (!view)
        return false;
    g_mapping = std::move(mapping);
    g_view = std::move(view);
    return true;
}

void CloseHistoryBuffer() {
    g_view.reset();
    g_mapping.reset();
}

char* HistoryBuffer() {
    return static_cast<char*>(g_view.get());
}

} // namespace qv
