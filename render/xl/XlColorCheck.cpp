// Page colour detection of bitmaps.
#include "render/xl/XlColorCheck.h"

#include <algorithm>

#include "render/base/RmPdev.h"
#include "render/xl/XlJobResources.h"

namespace Qvpf {

namespace {

// Decides whether a bitmap holds colour, is all grey or is near neutral, and records found colour
// in the device's page state. Two entry points, CheckBitmapForColor and CheckImageForColor, filter
// format and depth, pick an exact or tolerant test, and go through Scan to the RGB or the palette
// scanner. A scanner stops at the first coloured pixel, so a grey answer is the one that costs a
// full read. Both entry points share sheetColorState; CheckImageForColor also keeps
// sheetColorFixed, which answers later calls without a scan. Only CheckBitmapForColor goes on to
// gather the bitmap's colours into a set.
constexpr uint32_t kPageOpenFlags = kPageDocumentStarted | kPageJobOpen | kPagePhysicalOpen;

bool IsGrey(const uint8_t* c)
{
    return c[0] == c[1] && c[0] == c[2];
}

bool NearNeutralPixel(const uint8_t* c);

// Whether `height` rows of `rowBytes` fit the bytes given.
bool RowsFit(size_t byteCount, uint64_t rowBytes, uint32_t height)
{
    // Dividing instead of multiplying keeps the test free of overflow. With 69 bytes and rows of
    // 7, 69 / 7 gives 9, so 10 rows are refused. Rows of no bytes always fit, which also avoids a
    // division by zero.
    return rowBytes == 0 || height <= byteCount / rowBytes;
}

bool PageOpen(const RmPdev& pdev)
{
    // All the flags must be set together; a page with just some of them does not count as open.
    return (pdev.pageFlags & kPageOpenFlags) == kPageOpenFlags;
}

int ScanMode(const RmPdev& pdev, bool tolerantAllowed)
{
    // Tolerance needs both the caller's consent and the option at exactly 1; any other option
    // value scans exactly.
    return tolerantAllowed && pdev.jobOptions.nearNeutralIsGrey == 1 ? kColorScanTolerant
                                                                     : kColorScanExact;
}

bool Examinable(uint32_t format, uint32_t bitsPerPixel, const uint8_t* palette)
{
    if (format == kBitmapFormatRgb)
        return bitsPerPixel == 24;
    // Scan sends every format but RGB to the palette scanner, so this test has to come before it.
    return format == kBitmapFormatIndexed && palette != nullptr &&
           (bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8);
}

int Scan(const uint8_t* bits, size_t byteCount, uint32_t width, uint32_t height,
         const uint8_t* palette, uint32_t paletteCount, uint32_t format, uint32_t bitsPerPixel,
         int mode)
{
    if (format == kBitmapFormatRgb)
        return ScanRgbForColor(bits, byteCount, width, height, bitsPerPixel, mode);
    return ScanPaletteBitmapForColor(bits, byteCount, width, height, palette, paletteCount,
                                     bitsPerPixel, mode);
}

// The set's colours are 0xRRGGBB with the first stored component high.
int CollectColors(PageColorSet* set, const uint8_t* bits, uint32_t width, uint32_t height,
                  const uint8_t* palette, uint32_t paletteCount, uint32_t format,
                  uint32_t bitsPerPixel, size_t byteCount)
{
    // A grey palette classes the bitmap without its rows having been read.
    if (!RowsFit(byteCount, (uint64_t{width} * bitsPerPixel + 7) / 8, height))
        return -1;
    if (format == kBitmapFormatRgb)
        return CollectBitmapPageColors(set, bits, width, height, bitsPerPixel, nullptr);
    // Indices the palette does not cover stay 0, which is black in the set's form.
    uint32_t colors[256] = {};
    // Capping at the depth's index range keeps the writes inside the 256 entries, however long the
    // palette is: 4 bits take at most 16.
    const uint32_t entries = std::min<uint32_t>(paletteCount, 1u << bitsPerPixel);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* c = palette + 3 * i;
        // Stored bytes 0x12, 0x34, 0x56 become 0x123456.
        colors[i] = uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
    }
    return CollectBitmapPageColors(set, bits, width, height, bitsPerPixel, colors);
}

} // namespace

int IsNearNeutral(uint8_t c1, uint8_t c2, uint8_t c3)
{
    if (c1 == c2 && c2 == c3)
        return 1;
    const auto average = static_cast<float>((static_cast<double>(c1) + c2 + c3) / 3);
    constexpr float kTolerance[] = {5, 5, 5, 2};
    // Averages below 192 allow a distance of 5, brighter ones only 2. For 100, 104, 108 the
    // average is 104 and all lie within 99 to 109, so the result is 1. For 200, 203, 206 the
    // average is 203 and 200 falls below 201, so the result is 0.
    const float tolerance = kTolerance[(static_cast<int>(average) % 256) / 64];
    const uint8_t low = std::min({c1, c2, c3});
    const uint8_t high = std::max({c1, c2, c3});
    return low >= average - tolerance && high <= average + tolerance ? 1 : 0;
}

namespace {

bool NearNeutralPixel(const uint8_t* c)
{
    return IsNearNeutral(c[0], c[1], c[2]) != 0;
}

} // namespace

int ScanRgbForColor(const uint8_t* bits, size_t byteCount, uint32_t width, uint32_t height,
                    uint32_t bitsPerPixel, int mode)
{
    if (bitsPerPixel != 24 || (mode != kColorScanExact && mode != kColorScanTolerant))
        return kColorNotExamined;
    const int grey = mode == kColorScanExact ? kColorAllGrey : kColorAllNearNeutral;
    // No rows means nothing coloured, so this answer comes before bits is checked and holds even
    // for a null pointer.
    if (height == 0)
        return grey;
    const uint64_t rowBytes = uint64_t{width} * 3;
    if (bits == nullptr || !RowsFit(byteCount, rowBytes, height))
        return kColorNotExamined;
    // Rows are taken as packed, without padding, so one pointer can run over the whole bitmap. A
    // width of 0 makes end equal to bits and the result grey.
    const uint8_t* end = bits + rowBytes * height;
    for (const uint8_t* p = bits; p != end; p += 3) {
        if (mode == kColorScanExact ? !IsGrey(p) : !NearNeutralPixel(p))
            return kColorFound;
    }
    return grey;
}

int ScanPaletteBitmapForColor(const uint8_t* bits, size_t byteCount, uint32_t width,
                              uint32_t height, const uint8_t* palette, uint32_t paletteCount,
                              uint32_t bitsPerPixel, int mode)
{
    uint32_t mask = 0;
    uint32_t shift = 0;
    switch (bitsPerPixel) {
    case 1:
        mask = 0x80, shift = 7;
        break;
    case 4:
        mask = 0xF0, shift = 4;
        break;
    case 8:
        mask = 0xFF, shift = 0;
        break;
    default:
        return kColorNotExamined;
    }
    if (mode != kColorScanExact && mode != kColorScanTolerant)
        return kColorNotExamined;
    if (palette == nullptr && paletteCount != 0)
        return kColorNotExamined;
    const bool exact = mode == kColorScanExact;
    const int grey = exact ? kColorAllGrey : kColorAllNearNeutral;
    const auto isNeutral = [exact](const uint8_t* c) {
        return exact ? IsGrey(c) : NearNeutralPixel(c);
    };
    // When every palette entry is neutral no pixel can be coloured, so the rows need not be read
    // or even be present. One coloured entry proves nothing yet, as no pixel may use it; the rows
    // then decide.
    bool allNeutral = true;
    for (uint32_t i = 0; i < paletteCount && allNeutral; ++i)
        allNeutral = isNeutral(palette + 3 * i);
    if (allNeutral || height == 0)
        return grey;

    // Each row starts on a whole byte: 3 pixels of 4 bits are 12 bits and take 2 bytes.
    const uint64_t rowBytes = (uint64_t{width} * bitsPerPixel + 7) / 8;
    if (bits == nullptr || !RowsFit(byteCount, rowBytes, height))
        return kColorNotExamined;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = bits + rowBytes * y;
        for (uint32_t x = 0; x < width; ++x) {
            const uint64_t bit = uint64_t{x} * bitsPerPixel;
            const uint32_t byte = row[bit / 8];
            // The leftmost pixel sits in the high bits. At 4 bits, byte 0xA7 gives 10 for the
            // first pixel; for the second it is shifted to 0xA70, masked to 0x70 and shifted down
            // to 7. The mask also drops the bits pushed above the byte.
            const uint32_t index = ((byte << (bit % 8)) & mask) >> shift;
            // An index past the palette names no colour we could judge.
            if (index >= paletteCount)
                return kColorNotExamined;
            if (!isNeutral(palette + 3 * index))
                return kColorFound;
        }
    }
    return grey;
}

int CheckBitmapForColor(int* code, PageColorSet* pageColorSet, RmPdev* pdev, const uint8_t* bits,
                        size_t byteCount, uint32_t width, uint32_t height, const uint8_t* palette,
                        uint32_t paletteCount, uint32_t format, uint32_t bitsPerPixel)
{
    if (code == nullptr)
        return -1;
    *code = kColorNotExamined;
    if (pdev == nullptr || pageColorSet == nullptr || bits == nullptr)
        return -1;
    // Once the page's state is decided nothing is scanned: code stays kColorNotExamined and the
    // call returns -1.
    if (PageOpen(*pdev) && pdev->sheetColorState == kPageColorUndecided &&
        Examinable(format, bitsPerPixel, palette))
        *code = Scan(bits, byteCount, width, height, palette, paletteCount, format, bitsPerPixel,
                     ScanMode(*pdev, true));
    // The range test depends on the numeric order of the result constants, so renumbering them can
    // change what counts as classified.
    bool classified = *code >= kColorFound && *code <= kColorAllNearNeutral;
    if (*code == kColorFound) {
        // Only colour settles the page. A grey result leaves it undecided, so a later bitmap can
        // still turn it to colour.
        if (PageOpen(*pdev) && pdev->sheetColorState == kPageColorUndecided)
            pdev->sheetColorState = kPageColorIsColour;
        else
            classified = false;
    }
    if (!classified)
        return -1;
    // Collection runs for grey bitmaps as well as coloured ones, and its result becomes the return
    // value.
    if (pdev->jobOptions.colorSetCollect != 0 && pageColorSet->enabled != 0)
        return CollectColors(pageColorSet, bits, width, height, palette, paletteCount, format,
                             bitsPerPixel, byteCount);
    return 0;
}

int CheckImageForColor(RmPdev* pdev, const uint8_t* bits, size_t byteCount, uint32_t width,
                       uint32_t height, const uint8_t* palette, uint32_t paletteCount,
                       uint32_t format, uint32_t bitsPerPixel)
{
    if (pdev == nullptr)
        return -1;
    // This precedes the checks of the bitmap, so a page already fixed as colour answers
    // kColorFound even for null bits.
    if (pdev->sheetColorFixed == kColorFixed)
        return kColorFound;
    if (pdev->colorEngine == nullptr || bits == nullptr ||
        !Examinable(format, bitsPerPixel, palette))
        return -1;
    // Read once for two uses: without an open page the scan is exact whatever the option says, and
    // found colour is returned but not recorded.
    const bool open = PageOpen(*pdev);
    const int result = Scan(bits, byteCount, width, height, palette, paletteCount, format,
                            bitsPerPixel, ScanMode(*pdev, open));
    if (result == kColorNotExamined)
        return -1;
    if (result == kColorFound && open) {
        pdev->sheetColorFixed = kColorFixed;
        pdev->sheetColorState = kPageColorIsColour;
    }
    return result;
}

} // namespace Qvpf
