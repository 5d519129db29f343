// Owners of the machine's files, kept as an extended attribute of the host file.
#pragma once

#include <filesystem>
#include <string>

#include "platform/kernel/internal/SecurityIds.h"

namespace QvPlatform {

// Records the creator as the owner of a file just created through the layer.
void RecordNewOwner(int fd);
void RecordNewOwner(const std::filesystem::path& path);
// The recorded owner, or BUILTIN\Administrators when none is recorded.
[[nodiscard]] std::string OwnerOf(int fd);

} // namespace QvPlatform
