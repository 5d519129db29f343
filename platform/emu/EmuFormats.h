// The layer's stored formats read and written again, for fuzz targets and tools: registry hive
// files and INI text, as the registry and the profile functions handle them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace QvEmu {

// A hive file's bytes written again from their parse (sub keys sorted, the next key id past
// every id); nothing when the bytes are not a well-formed hive.
[[nodiscard]] std::optional<std::string> ReparseHiveFile(std::string_view bytes);

// INI text (any bytes) as the profile functions write it back after reading it: every section,
// key, value and section body looked up, one value set again as it was read and a section
// "Qvpf" given the entry "k=v". Text without a byte-order mark is read and written in the
// machine's ANSI code page, so what it cannot hold changes once; the result reparses to itself.
[[nodiscard]] std::string ReparseIniText(std::string_view bytes);

} // namespace QvEmu
