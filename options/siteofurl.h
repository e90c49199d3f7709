// The site an address names, in the form the white list keeps (host name followed by URL
// path, no scheme), and the shorter form the address suggestions and the blocked-popup
// history show. Portable: no Windows headers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Host name + URL path of an http or https address (scheme in any letter case); never the
// user name, password, port, query or fragment. The host and the path are decoded, so the
// site reads as the white list's matching decodes an address. False, with `site` empty, when
// the address does not split, has another scheme or no host, a part is over its limit, or
// the decoded path holds a byte no line of the list file can keep (a control character or
// "#").
bool SiteOfUrl(std::string_view url, std::string& site);

// `site` up to its last "/", unless that "/" is its first character: "h/dir/page.html"
// gives "h/dir" and "h/" gives "h"; a site without "/" stays whole.
std::string_view CutAtLastSlash(std::string_view site);

// The address suggestion an entry of the browser's URL history gives: lower-cased, anything
// before an "http://" found further in dropped (such as a "view-source:" prefix), the site,
// cut at its last "/". False when the entry is no http or https address.
bool SuggestionOfUrl(std::string_view url, std::string& suggestion);

// The sites of the blocked-popup history text in `buffer` (at most `capacity` bytes: a text
// that lost its terminator ends there), newest first: lines apart from runs of line feeds,
// each the site of its address cut at its last "/", lower-cased and without surrounding white
// space. Lines that are no http or https address are left out; duplicates are kept.
std::vector<std::string> HistorySites(const char* buffer, std::size_t capacity);

} // namespace qv
