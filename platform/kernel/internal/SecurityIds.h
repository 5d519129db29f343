// Security identifiers as the Win32 calls hand them out, and their text form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

namespace QvPlatform {

// Binary SIDs as the Win32 calls hand them out.
using CSidBytes = std::vector<BYTE>;

// "S-1-5-32-544" and the like in binary form; empty for a malformed text.
[[nodiscard]] CSidBytes SidFromText(std::string_view text);
[[nodiscard]] std::string SidToText(const BYTE* sid);

// The current user's SID in text form (see platform/WinSecurity.h for how it is made).
[[nodiscard]] std::string CurrentUserSidText();
inline constexpr char kAdministratorsSidText[] = "S-1-5-32-544";
inline constexpr char kLocalSystemSidText[] = "S-1-5-18";

} // namespace QvPlatform
