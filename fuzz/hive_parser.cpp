// Fuzz target: a block of bytes as a registry hive file; a hive that parses is written again and
// must parse to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/emu/EmuFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto written = QvEmu::ReparseHiveFile(bytes)) {
        const auto again = QvEmu::ReparseHiveFile(*written);
        if (!again || *again != *written)
            std::abort();
    }
    return 0;
}
