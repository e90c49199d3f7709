/*
 * Loads and saves the white list file through Win32 file calls, while the portable list-file code
 * parses and formats the bytes. LoadListFile first empties the set and removes any leftover
 * replacement file. It then reads the whole file into a buffer sized from the file's size and
 * hands that buffer to ParseListFile, which makes it the set's entry storage. SaveListFile formats
 * the set and passes the bytes to ReplaceFileContents. That function writes them in chunks to path
 * + ".new", flushes, and moves the new file over the target, deleting it on any failure.
 * Allocation failures are answered as E_OUTOFMEMORY instead of escaping as exceptions.
 */
#include "listfile_win.h"

#include "handles.h"
#include "listfile.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

namespace qv {
namespace {

// Each read asks for at most 1 MiB, so every request fits a DWORD whatever the buffer size.
constexpr DWORD kWriteChunk = 64 * 1024;
constexpr DWORD kReadChunk = 1024 * 1024;

// Default BufferReserver: resize, not reserve, because ReadFile writes straight into bytes.data();
// length_error covers sizes beyond max_size.
bool ReserveBuffer(std::string& buffer, std::size_t size) {
    try {
        buffer.resize(size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

// Must run right after the failing call, before anything else can change the thread's last error;
// a zero error falls back to `fallback`.
HRESULT LastErrorOr(HRESULT fallback) {
    DWORD error = GetLastError();
    if (error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY)
        return E_OUTOFMEMORY;
    return error ? HRESULT_FROM_WIN32(error) : fallback;
}

// A short write counts as a failure, so a full disk ends the save instead of leaving a truncated
// file.
bool WriteWhole(HANDLE file, const char* data, DWORD size) {
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

} // namespace

HRESULT LoadListFile(const std::string& path, EntrySet& entries, BufferReserver reserve) {
    // Emptied and rewound before any check, so every early return leaves the set empty.
    entries.Clear();
    entries.RewindCursor();
    if (path.empty())
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    if (!reserve)
        reserve = &ReserveBuffer;
    // A save killed midway leaves its new file behind; the list file itself is whole.
    try {
        // The result is ignored because a missing stale file is the usual case; only building the
        // name can throw.
        DeleteFileA(ReplacementFileName(path).c_str());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return LastErrorOr(E_FAIL);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size))
        return LastErrorOr(E_FAIL);
    // The cast to size_t below must not lose bits; a size at or above size_t's maximum cannot be
    // held, so it is refused as out of memory.
    if (size.QuadPart < 0 ||
        static_cast<unsigned long long>(size.QuadPart) >= std::numeric_limits<std::size_t>::max())
        return E_OUTOFMEMORY;
    std::string bytes;
    if (!reserve(bytes, static_cast<std::size_t>(size.QuadPart)))
        return E_OUTOFMEMORY;
    std::size_t have = 0;
    // ReadFile may answer fewer bytes than asked, so reading goes on until the buffer is full or a
    // read gives nothing.
    while (have < bytes.size()) {
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(kReadChunk, bytes.size() - have));
        DWORD got = 0;
        if (!ReadFile(file.get(), bytes.data() + have, want, &got, nullptr))
            return LastErrorOr(E_FAIL);
        if (got == 0)
            break; // the file became shorter since its size was read
        have += got;
    }
    // Shrinks to what was actually read when the file got shorter meanwhile.
    bytes.resize(have);
    try {
        ParseListFile(std::move(bytes), entries);
    } catch (const std::bad_alloc&) {
        // ParseListFile may have added entries before throwing; clearing keeps the all-or-nothing
        // rule of the load.
        entries.Clear();
        return E_OUTOFMEMORY;
    }
    entries.RewindCursor();
    return S_OK;
}

bool IsMissingListFile(HRESULT hr) {
    return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
           hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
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
    // CREATE_ALWAYS truncates a leftover new file from an earlier failed save; share mode 0 keeps
    // others out while it is written.
    UniqueHandle file(CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return E_FAIL;
    bool written = true;
    for (std::size_t at = 0; written && at < bytes.size(); at += kWriteChunk) {
        DWORD size = static_cast<DWORD>(std::min<std::size_t>(kWriteChunk, bytes.size() - at));
        written = write(file.get(), bytes.data() + at, size);
    }
    // The bytes are flushed to disk before the new file takes the old one's name, so the name
    // never points at unwritten data.
    written = written && FlushFileBuffers(file.get());
    // Closed before the move, which renames the file and would otherwise find it still open.
    file.reset();
    // On a failed write or move the old file is untouched and the new one is deleted, so only the
    // original name stays behind.
    if (!written || !MoveFileExA(fresh.c_str(), path.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(fresh.c_str());
        return E_FAIL;
    }
    return S_OK;
}

} // namespace qv
