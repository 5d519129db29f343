// INI section helpers of the render module: a section read whole, and its entries found by key
// prefix. Blocks come from zero-filled global memory; the caller frees them with GlobalFree.
#pragma once

#include "platform/WinTypes.h"

namespace Qvpf {

// The section's entries (NUL-separated, ended by an empty string), or null when the file is
// empty or missing, or the section is missing or empty.
[[nodiscard]] LPWSTR ReadIniSection(LPCWSTR file, LPCWSTR section);
// The position (from 1) of the first entry at or after `start` that is longer than the prefix
// and begins with it (any case), with a new copy of the rest of that entry in `*value`; 0 when
// none, for a start of 0, a missing argument or a `*value` already set.
int FindIniKeyValue(int start, LPCWSTR section, LPCWSTR prefix, LPWSTR* value);

} // namespace Qvpf
