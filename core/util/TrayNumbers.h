// The device's tray number for a tray index taken from an input-bin option name.
#pragma once

#include <cstdint>
#include <string_view>

namespace Qvpf {

// `composition` is the current option of `TrayComposition` ("4TrayHC", "5Tray" or any other,
// compared exactly); `index` the tray index of the option name. Indexes past the table map
// arithmetically (index + 1, or the index itself for "5Tray"), so UINT32_MAX wraps to 0 where
// one is added.
[[nodiscard]] uint32_t MapTrayNumber(std::string_view composition, uint32_t index);

} // namespace Qvpf
