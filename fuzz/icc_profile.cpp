// Fuzz target: a colour profile file as the colour engine loads it, and the table it gives
// applied to a ramp of colours.
//
// Input: the profile file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzSetUp.h"
#include "render/color/ColorTables.h"
#include "fuzz/FuzzFile.h"

namespace {

using namespace Qvpf;

constexpr char16_t kPath[] = u"C:\\fuzz.icm";

using QvFuzz::Require;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kIccMaxFileBytes)
        return 0;
    QvFuzz::RequireSetUp(QvFuzz::WriteWholeFile(kPath, data, size),
                         "the input file cannot be written");
    ColorTable table;
    const int result = LoadIccProfile(&table, "C:\\fuzz.icm");
    Require(result <= 0 && result >= kIccNoMemory);
    Require(result == 0 ? table.mode == 0 || table.mode == 1 : table.mode == -1);
    Require(table.mode != 1 || table.grid.size() == kGridNodes * 3);
    uint8_t pixels[256 * 3];
    for (int i = 0; i < 256 * 3; ++i)
        pixels[i] = static_cast<uint8_t>(i * 7);
    ApplyColorTable(&table, pixels, pixels, 256);
    FreeColorTable(&table);
    return 0;
}
