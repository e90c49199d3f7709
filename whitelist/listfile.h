// The white list file: "#qmr" then one entry per line. Portable: no Windows headers.
//
// The bytes are those a text-mode C stream gives on Windows: the header line is written as
// "#qmr" CR LF through the stream and so comes out as 23 71 6D 72 0D 0D 0A; each entry is
// followed by CR LF. The reader accepts hand-edited files: CR LF, CR CR LF and LF line ends,
// "#" comments, blank lines, surrounding white space, any letter case, and a 0x1A byte that
// ends the readable text.
#pragma once

#include "entryset.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// The first bytes of every list file; the file-type signature tests its first four.
constexpr char kListFileHeader[] = "#qmr\r\r\n";
constexpr std::size_t kListFileHeaderSize = sizeof kListFileHeader - 1;
// A line is read in pieces of at most this many bytes, each piece a line of its own.
constexpr std::size_t kListLinePiece = 511;

// The file's bytes for `entries`, in set order. May throw std::bad_alloc.
std::string FormatListFile(const EntrySet& entries);

// Adds the entries of a list file's bytes to `entries` (lower-cased with the set's rules).
// Anything that is not an entry is skipped. The set keeps `bytes` as the storage of the
// entries, which are lower-cased and cut in place. May throw std::bad_alloc.
void ParseListFile(std::string bytes, EntrySet& entries);

} // namespace qv
