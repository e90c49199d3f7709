#include "listfile_win.h"

#include "handles.h"
#include "listfile.h"

#include <new>

namespace qv {
namespace {

constexpr DWORD kWriteChunk = 64 * 1024;

bool WriteWhole(HANDLE file, const char* data, DWORD size) {
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

} // namespace

HRESULT LoadListFile(const std::string& path, EntrySet& entries) {
    entries.Clear();
    UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (path.empty() || !file)
        return E_FAIL;
    try {
        std::string bytes;
        char buffer[16 * 1024];
        DWORD got = 0;
        while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
            bytes.append(buffer, got);
        ParseListFile(bytes, entries);
    } catch (const std::bad_alloc&) {
        // What was read before memory ran out stays in the list.
    }
    entries.RewindCursor();
    return S_OK;
}

HRESULT SaveListFile(const std::string& path, const EntrySet& entries) {
    if (path.empty())
        return E_FAIL;
    try {
        return ReplaceFileContents(path, FormatListFile(entries));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

std::string ReplacementFileName(const std::string& path) {
    return path + ".new";
}

HRESULT ReplaceFileContents(const std::string& path, std::string_view bytes, ChunkWriter write) {
    if (!write)
        write = &WriteWhole;
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return E_FAIL;
    std::string fresh;
    try {
        fresh = ReplacementFileName(path);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    UniqueHandle file(CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return E_FAIL;
    bool written = true;
    for (std::size_t at = 0; written && at < bytes.size(); at += kWriteChunk) {
        DWORD size = static_cast<DWORD>(std::min<std::size_t>(kWriteChunk, bytes.size() - at));
        written = write(file.get(), bytes.data() + at, size);
    }
    written = written && FlushFileBuffers(file.get());
    file.reset();
    if (!written || !MoveFileExA(fresh.c_str(), path.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(fresh.c_str());
        return E_FAIL;
    }
    return S_OK;
}

} // namespace qv
