// Reading and writing the white list file on disk.
#pragma once

#include "entryset.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace qv {

// Makes room for `size` bytes of file content in `buffer`; false when memory cannot be had.
using BufferReserver = bool (*)(std::string& buffer, std::size_t size);

// Replaces `entries` with the file's entries and points the cursor at the first one. Succeeds
// only when the whole file was read and held: any failure leaves the set empty and answers
// an error, the error of a missing file (IsMissingListFile) when there is no file. A stale
// replacement file left beside `path` by a save that never finished is removed first.
// `reserve` replaces the buffer allocation (tests use it to fail it).
HRESULT LoadListFile(const std::string& path, EntrySet& entries,
                     BufferReserver reserve = nullptr);

// Whether a load failed only because there is no list file: nothing the user had is lost by
// creating one.
bool IsMissingListFile(HRESULT hr);

// Writes the whole list to `path`. E_FAIL when it cannot be written; the file is then
// unchanged.
HRESULT SaveListFile(const std::string& path, const EntrySet& entries);

// Writes one piece of a file; false when the write failed.
using ChunkWriter = bool (*)(HANDLE file, const char* data, DWORD size);

// Makes `bytes` the content of the file at `path` without ever leaving a partial file
// there: the bytes go to a new file beside it, which then takes the old one's place. A
// read-only or unwritable target fails as opening it for writing would. `write` replaces
// WriteFile for each piece (tests use it to fail a write midway).
HRESULT ReplaceFileContents(const std::string& path, std::string_view bytes,
                            ChunkWriter write = nullptr);

// The name of the new file written beside `path`.
std::string ReplacementFileName(const std::string& path);

} // namespace qv
