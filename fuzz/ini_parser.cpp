// Fuzz target: a block of bytes as an INI file, read in one of the ANSI code pages the first
// byte picks (a single-byte one, a double-byte one, UTF-8), looked up, edited and written again;
// what is written must read back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/emu/EmuFormats.h"
#include "platform/emu/EmuNls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    constexpr UINT kCodePages[] = {1252, 932, 65001};
    (void)QvEmu::SetAnsiCodePage(kCodePages[data[0] % 3]);
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string written = QvEmu::ReparseIniText(bytes);
    if (QvEmu::ReparseIniText(written) != written)
        std::abort();
    return 0;
}
