// What the emulated registry was asked: a count for benchmarks that report registry traffic.
#pragma once

#include <cstdint>

namespace QvEmu {

// The registry calls this process made so far: each Reg* call that names a key and each
// printer-data read or write (GetPrinterDataExW, SetPrinterDataExW and their plain forms).
[[nodiscard]] uint64_t RegistryCallCount();

} // namespace QvEmu
