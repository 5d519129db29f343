// Owners of the machine's files, kept as an extended attribute of the host file.
#pragma once

#include <filesystem>
#include <string>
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

// Records the creator as the owner of a file just created through the layer.
void RecordNewOwner(int fd);
void RecordNewOwner(const std::filesystem::path& path);
// The recorded owner, or BUILTIN\Administrators when none is recorded.
[[nodiscard]] std::string OwnerOf(int fd);

} // namespace QvPlatform
