// Text of the white list server: its BSTR and ANSI conversions are the process's shared ones
// (textconv.h); the multibyte ordering and lower-casing of the entries live here.
#pragma once

#include "entryset.h"
#include "textconv.h"

namespace qv {

// Multibyte comparison and lower-casing in the process's multibyte code page.
const TextRules& ProcessTextRules();

} // namespace qv
