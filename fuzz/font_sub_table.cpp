// Fuzz target: the font substitution table the user interface stores in printer data: the check
// that its stated size holds whole NUL-ended pairs and the final NUL, then a look-up in a table
// that passed.
//
// Input: the stored bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "render/devicedata/FontSubstitution.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Qvpf;
    if (size > Qvpf::kFontSubMaxBytes)
        return 0;
    if (!IsWellFormedFontSubTable(std::span<const uint8_t>(data, size)))
        return 0;
    std::vector<char16_t> table(size / 2);
    std::memcpy(table.data(), data, size);
    (void)FindFontSubstitute(table.data(), u"Arial");
    (void)FindFontSubstitute(table.data(), u"");
    return 0;
}
