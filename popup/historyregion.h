// The blocked-popup history shared by every process that loads the library: a named region
// of 8196 bytes holding the addresses of pages whose popups were blocked, one per line.
#pragma once

#include <cstddef>

namespace qv {

constexpr std::size_t kHistoryBufferSize = 8196;
constexpr const char kHistoryRegionName[] = "PubBlockedSiteList";

// Opens the existing region `name`, or creates it zero-filled on a temporary file that is
// deleted at once (the mapping keeps its pages). Once per process; true when mapped.
bool OpenHistoryBuffer(const char* name = kHistoryRegionName);
// Unmaps the view and closes the mapping.
void CloseHistoryBuffer();
// The mapped 8196 bytes, or null when the region is not open.
char* HistoryBuffer();

} // namespace qv
