// Fuzz target: arbitrary bitmaps (size, format, depth, palette) through the page colour check and
// the finishing rotation: every answer is one of the codes, a page turns colour only when colour
// was found, and a turned bitmap holds the source's pixels where the turn puts them.
//
// Input: width and height (little-endian u16 each), format, depth, palette count, row padding,
// flags (bit 0 tolerant test, bit 1 page open); then 3 bytes a palette entry; the rest are the
// bits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "render/base/RmPdev.h"
#include "render/xl/XlBitmapRotation.h"
#include "render/xl/XlColorCheck.h"
#include "render/xl/XlJobResources.h"
#include "render/color/ColorEngine.h"

namespace {

using namespace Qvpf;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsCode(int code)
{
    return code >= kColorFound && code <= kColorNotExamined;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kHeader = 9;
    if (size < kHeader)
        return 0;
    const uint32_t width = data[0] | data[1] << 8;
    const uint32_t height = data[2] | data[3] << 8;
    const uint32_t format = data[4] % 2 == 0 ? kBitmapFormatRgb : kBitmapFormatIndexed;
    const uint32_t depth = data[5] % 33;
    const uint32_t paletteCount = data[6];
    const uint32_t padding = data[7] % 8;
    const bool tolerant = (data[8] & 1) != 0;
    const bool open = (data[8] & 2) != 0;
    size_t at = kHeader;
    const uint32_t paletteBytes =
        static_cast<uint32_t>(std::min<size_t>(3 * paletteCount, size - at));
    const uint8_t* palette = data + at;
    const uint32_t entries = paletteBytes / 3;
    at += paletteBytes;
    const uint8_t* bits = data + at;
    const size_t byteCount = size - at;

    static RmColorEngine engine;
    static RmPdev pdev;
    pdev.pageFlags = open ? kPageDocumentStarted | kPageJobOpen | kPagePhysicalOpen : 0;
    pdev.sheetColorState = kPageColorUndecided;
    pdev.sheetColorFixed = 0;
    pdev.jobOptions.nearNeutralIsGrey = tolerant ? 1 : 0;
    pdev.jobOptions.colorSetCollect = 1;
    pdev.colorEngine.reset(&engine);
    struct
    {
        PageColorSet set;
        uint32_t colors[16] = {};
    } colors;
    colors.set.capacity = 16;

    for (int mode : {kColorScanExact, kColorScanTolerant}) {
        const int rgb = ScanRgbForColor(bits, byteCount, width, height, depth, mode);
        const int indexed = ScanPaletteBitmapForColor(bits, byteCount, width, height, palette,
                                                      entries, depth, mode);
        Require(IsCode(rgb) && rgb != (mode == kColorScanExact ? 3 : 2));
        Require(IsCode(indexed) && indexed != (mode == kColorScanExact ? 3 : 2));
    }

    int code = 0;
    const int result = CheckBitmapForColor(&code, &colors.set, &pdev, bits, byteCount, width,
                                           height, palette, entries, format, depth);
    Require(IsCode(code));
    Require(result == 0 || result == -1);
    Require((pdev.sheetColorState == kPageColorIsColour) == (code == kColorFound));
    Require(colors.set.count <= colors.set.capacity);
    if (!open)
        Require(code == kColorNotExamined && result == -1);
    const int image =
        CheckImageForColor(&pdev, bits, byteCount, width, height, palette, entries, format, depth);
    Require(image == -1 || IsCode(image));

    // The turn: every pixel checked for small bitmaps, the corners for the others.
    static RotationBuffer buffer;
    const uint32_t p = depth / 8;
    const uint32_t stride = width * std::max<uint32_t>(p, 1) + padding;
    const uint8_t* turned = nullptr;
    if (RotateBitmap90(width, height, stride, depth, bits, byteCount, &turned, &buffer) == 0) {
        Require(depth == 8 || depth == 16 || depth == 24 || depth == 32);
        Require(turned == buffer.block && buffer.size >= uint64_t{width} * height * p);
        const uint32_t step = width * height > 4096 ? std::max<uint32_t>(width - 1, 1) : 1;
        const uint32_t rowStep = width * height > 4096 ? std::max<uint32_t>(height - 1, 1) : 1;
        for (uint32_t j = 0; j < height; j += rowStep)
            for (uint32_t i = 0; i < width; i += step)
                Require(std::memcmp(turned + p * ((height - 1 - j) + uint64_t{height} * i),
                                    bits + uint64_t{stride} * j + uint64_t{i} * p, p) == 0);
    }
    (void)pdev.colorEngine.release();
    return 0;
}
