// Reading and writing the white list file on disk.
#pragma once

#include "entryset.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace qv {

// Replaces `entries` with the file's entries and points the cursor at the first one.
// E_FAIL when the file cannot be opened; the set is then empty.
HRESULT LoadListFile(const std::string& path, EntrySet& entries);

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
