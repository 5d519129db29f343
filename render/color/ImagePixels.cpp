// Image pixels through the colour engine.
#include "render/color/ImagePixels.h"

#include <cstring>
#include <vector>

#include "render/color/ColorEngine.h"
#include "render/xl/XlColorCheck.h"

namespace Qvpf {

namespace {

// Runs 24-bit pixels or palettes through the engine's colour steps, expands indexed bands to 3
// bytes a pixel, and tells whether a blit continues the image before it. ConvertImagePixels works
// on a copy: ApplyBandCorrections changes it in place, then come the tone matrix and either grey
// bytes or a plain copy out. The bits of the engine's bandFlags choose the steps, but their order
// is fixed. Grey weighs the three bytes by 28, 151 and 77, which add up to 256, so 255, 255, 255
// stays 255.
uint8_t Grey(const uint8_t* p)
{
    return static_cast<uint8_t>((p[0] * 28 + p[1] * 151 + p[2] * 77) / 256);
}

} // namespace

int TrackImageContinuation(ImageContinuation* record, uint32_t a, uint32_t b,
                           uint32_t bitsPerPixel, uint32_t sourceKind, uint8_t rop3)
{
    if (record == nullptr)
        return -1;
    const bool depth = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 ||
                       bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32;
    // Only a plain source copy of a known depth is followed. Another blit clears the record, so
    // what came before it can no longer be continued.
    if (!depth || rop3 != 0xCC || sourceKind != kContinuationSourceKind) {
        *record = ImageContinuation{};
        return kImageNotFollowed;
    }
    if (record->state == 3) {
        if (record->currentA != 0 && record->currentB != 0) {
            // One of the two values may change while the other stays. After (5, 9), a blit of (5,
            // 12) continues the image and zeroes currentB, which marks b as the value that varies.
            if (a == record->currentA) {
                if (b != record->currentB)
                    record->currentB = 0;
                return kImageContinues;
            }
            if (b == record->currentB) {
                record->currentA = 0;
                return kImageContinues;
            }
        } else if (record->currentA != 0) {
            if (a == record->currentA) {
                record->currentA = 0;
                return kImageContinues;
            }
        } else if (b == record->currentB) {
            return kImageContinues;
        }
    }
    // Nothing matched, so this blit opens a new image. firstA and firstB keep its values while the
    // current pair is altered by later matches.
    record->state = 3;
    record->bitsPerPixel = static_cast<uint16_t>(bitsPerPixel);
    record->currentA = record->firstA = a;
    record->currentB = record->firstB = b;
    return kImageNew;
}

int ApplyBandCorrections(RmPdev* pdev, RmColorEngine* engine, uint8_t* pixels, uint32_t width,
                         uint32_t rows)
{
    const size_t count = size_t{width} * rows;
    if ((engine->bandFlags & kBandFixed) != 0 && engine->fixedLut != nullptr) {
        ApplyFixedLut(engine->fixedLut->grid.data(), pixels, pixels, count);
        (void)CheckImageForColor(pdev, pixels, count * 3, width, rows, nullptr, 0,
                                 kBitmapFormatRgb, 24);
    }
    // Each step reads what the step before left in the same buffer, so reordering them changes the
    // colours.
    if ((engine->bandFlags & kBandColorTable) != 0)
        ApplyColorTable(engine->colorTable, pixels, pixels, count);
    if ((engine->bandFlags & kBandProfile2) != 0)
        ApplyColorTable(engine->profile2, pixels, pixels, count);
    return 0;
}

int ConvertImagePixels(RmPdev* pdev, RmColorEngine* engine, const uint8_t* source,
                       uint8_t* destination, uint32_t width, uint32_t rows,
                       const uint8_t* paletteIn, uint8_t* paletteOut, uint32_t entries,
                       uint32_t pixelType, uint32_t bitsPerPixel, bool monochrome)
{
    if (width > 0xFFFF || rows > 0xFFFF)
        return -5;
    if (engine == nullptr)
        return -1;
    const uint8_t* in = nullptr;
    uint8_t* out = nullptr;
    size_t count = 0;
    if (pixelType == kPixelsDirect && bitsPerPixel == 24) {
        in = source;
        out = destination;
        count = size_t{width} * rows;
    } else if (pixelType == kPixelsPalette &&
               (bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8)) {
        if (entries > 256u)
            return -1;
        in = paletteIn;
        out = paletteOut;
        count = entries;
        // The flag is set on the engine itself and not cleared here, so it also holds for later
        // calls with this engine.
        if (monochrome)
            engine->bandFlags |= kBandGrey;
    } else {
        return -1;
    }
    if (in == nullptr || out == nullptr)
        return -1;
    // Working on a copy leaves the source untouched and lets the source and destination be the
    // same buffer.
    std::vector<uint8_t> work(in, in + count * 3);
    if (pixelType == kPixelsDirect)
        (void)ApplyBandCorrections(pdev, engine, work.data(), width, rows);
    else
        (void)ApplyBandCorrections(pdev, engine, work.data(), static_cast<uint32_t>(count), 1);
    if ((engine->bandFlags & kBandTone) != 0)
        ApplyToneMatrix(engine->bandTone, work.data(), work.data(), count);
    if ((engine->bandFlags & kBandGrey) != 0) {
        for (size_t i = 0; i < count; ++i)
            out[i] = Grey(work.data() + 3 * i);
        return 2;
    }
    std::memcpy(out, work.data(), work.size());
    return 1;
}

int ExpandPaletteBand(const BandPixels& header, const uint8_t* pixels, BandPixels* headerOut,
                      uint32_t rgbBytes, uint8_t* rgb)
{
    const uint32_t bits = header.bitsPerPixel;
    if (pixels == nullptr || headerOut == nullptr || rgb == nullptr || header.palette == nullptr ||
        (bits != 1 && bits != 4 && bits != 8))
        return -1;
    const uint64_t pixelCount = uint64_t{header.width} * header.rows;
    if (pixelCount * 3 != rgbBytes)
        return -1;
    // Rows are rounded up to whole bytes and no further: 10 pixels take 2 bytes at 1 bit and 5
    // bytes at 4 bits.
    const uint64_t rowBytes = (uint64_t{header.width} * bits + 7) / 8;
    if (uint64_t{header.byteCount} < rowBytes * header.rows)
        return -1;
    for (uint32_t y = 0; y < header.rows; ++y) {
        const uint8_t* row = pixels + rowBytes * y;
        for (uint32_t x = 0; x < header.width; ++x) {
            const uint32_t bit = x * bits;
            // At 4 bits, x = 3 starts at bit 12: byte 1, shifted by 8 - 4 - 4 = 0, so its low
            // nibble.
            const uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
            uint8_t* o = rgb + (uint64_t{y} * header.width + x) * 3;
            // An index past the palette becomes black instead of reading beyond the entries.
            if (index < header.paletteEntries)
                std::memcpy(o, header.palette + 3 * index, 3);
            else
                std::memset(o, 0, 3);
        }
    }
    *headerOut = header;
    // The header is written after the pixels, so a refusal leaves headerOut untouched and it may
    // be the same object as header.
    headerOut->pixelType = kPixelsDirect;
    headerOut->bitsPerPixel = 24;
    headerOut->palette = nullptr;
    headerOut->paletteEntries = 0;
    headerOut->byteCount = rgbBytes;
    return 0;
}

} // namespace Qvpf
