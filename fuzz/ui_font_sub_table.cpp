// Fuzz target: the font-substitution table the user interface loads from printer data, read
// within the value's bytes whatever they hold; a table that reads is written again and must read
// back to the same pairs.
//
// Input: the stored bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ui/fonts/FontSubTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Qvpf::FontSubPairs pairs = Qvpf::ParseFontSubTable(std::span<const uint8_t>(data, size));
    size_t units = 0;
    for (const auto& [trueType, device] : pairs) {
        if (trueType.empty())
            std::abort();
        units += trueType.size() + device.size() + 2;
    }
    if (2 * units > size)
        std::abort();
    if (Qvpf::ParseFontSubTable(Qvpf::BuildFontSubTable(pairs)) != pairs)
        std::abort();
    return 0;
}
