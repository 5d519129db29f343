// What the image tests share: a render device with a file sink and an image spool of the access
// mode asked, engine bitmaps over test-owned pixels, and the images read back from the stream.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/xl/XlJobResources.h"
#include "tests/render/xl/XlTestFrame.h"
#include "tests/support/RunLengthDecoders.h"
#include "tools/testkit/XlReader.h"
#include "platform/WinDdi.h"

namespace QvTest {

// The frame's device with an image spool: setting 0 raw, 1 run-length, 2 JPEG.
inline void GiveImageSpool(Qvpf::RmPdev* pdev, uint32_t setting)
{
    Qvpf::ImageSpoolFile* file = nullptr;
    Qvpf::ImageBandList* bands = nullptr;
    if (Qvpf::CreateImageSpoolFile(&file, pdev, &bands, setting, nullptr) == 0) {
        pdev->imageSpool.reset(file);
        pdev->imageBands.reset(bands);
    }
}

// An engine bitmap of `width` x `height` pixels of the format over `bits` (rows `stride` apart,
// top-down).
struct CTestSurface
{
    CTestSurface(ULONG format, int32_t width, int32_t height, uint32_t bitsPerPixel)
        : stride(((width * bitsPerPixel + 31) / 32) * 4), bits(size_t(stride) * height)
    {
        surface.sizlBitmap = {width, height};
        surface.iBitmapFormat = format;
        surface.iType = STYPE_BITMAP;
        surface.lDelta = static_cast<LONG>(stride);
        surface.pvScan0 = bits.data();
        surface.pvBits = bits.data();
        surface.cjBits = static_cast<ULONG>(bits.size());
    }
    uint8_t* Row(int32_t y) { return bits.data() + size_t(stride) * y; }

    uint32_t stride;
    std::vector<uint8_t> bits;
    SURFOBJ surface{};
};

// One image as the stream carries it: its BeginImage and its ReadImage blocks, in stream order.
struct SentImage
{
    const XlOperator* begin = nullptr;
    std::vector<const XlOperator*> blocks;
};

inline std::vector<SentImage> SentImages(const XlStream& stream)
{
    std::vector<SentImage> images;
    for (const XlOperator& op : stream.operators) {
        if (op.op == 0xB0)
            images.push_back({&op, {}});
        else if (op.op == 0xB1 && !images.empty())
            images.back().blocks.push_back(&op);
    }
    return images;
}

// The image's rows of `rowBytes` data bytes decoded from its blocks, padding kept; nothing when
// a block does not decode or is JPEG.
inline std::optional<std::vector<uint8_t>> DecodeImageRows(const SentImage& image, size_t rowBytes)
{
    const size_t padded = (rowBytes + 3) / 4 * 4;
    std::vector<uint8_t> rows, seed(padded, 0);
    for (const XlOperator* op : image.blocks) {
        const auto height = static_cast<size_t>(op->Number(99));
        std::optional<std::vector<uint8_t>> block;
        switch (static_cast<int>(op->Number(101))) {
        case 0:
            block = op->data;
            break;
        case 1:
            block = DecodePackBits(op->data.data(), op->data.size());
            break;
        case 3:
            block = DecodeDeltaRows(op->data.data(), op->data.size(), padded, height, &seed);
            break;
        default:
            break;
        }
        if (!block || block->size() != padded * height)
            return std::nullopt;
        rows.insert(rows.end(), block->begin(), block->end());
    }
    return rows;
}

// Unpadded rows padded to 4 bytes with zeros, as the stream carries them.
inline std::vector<uint8_t> PadRows(const std::vector<uint8_t>& rows, size_t rowBytes)
{
    const size_t padded = (rowBytes + 3) / 4 * 4;
    std::vector<uint8_t> out;
    for (size_t at = 0; at + rowBytes <= rows.size(); at += rowBytes) {
        out.insert(out.end(), rows.begin() + at, rows.begin() + at + rowBytes);
        out.insert(out.end(), padded - rowBytes, 0);
    }
    return out;
}

} // namespace QvTest
