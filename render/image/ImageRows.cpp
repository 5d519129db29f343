// The block writer of image rows.
#include "render/image/ImageRows.h"

#include <algorithm>
#include <cstring>

#include "render/base/RmPdev.h"
#include "render/image/ImageBuffer.h"
#include "render/image/ImageCompression.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlOperators.h"
#include "render/xl/XlOutputSink.h"

namespace Qvpf {

// Writes an image's rows as a series of ReadImage blocks. Each block is first built raw with zero
// padding and then, if asked, encoded from the unpadded source into a second buffer, so the raw
// form is at hand when the first block does not shrink. That verdict changes `compression` for the
// rest of the loop. The caller must already have begun the image and ends it afterwards. On
// failure -1 is returned, `result` is left alone and blocks already written stay in the stream.
int WriteImageRows(RmPdev* pdev, uint32_t rowBytes, uint32_t rowCount, uint8_t compression,
                   const uint8_t* rows, ImageRowsResult* result)
{
    // Start row and height go out as 16-bit values, hence the limit on `rowCount`.
    if (pdev == nullptr || rows == nullptr || rowBytes == 0 || rowCount == 0 || rowCount > 0xFFFF)
        return -1;
    const uint32_t pad = rowBytes % 4 == 0 ? 0 : 4 - rowBytes % 4;
    const uint64_t padded = uint64_t{rowBytes} + pad;
    // 1000 rows of 1000 bytes exceed 350000, so blocks hold 350, 350 and 300 rows. A row longer
    // than the limit still gets a block of its own; 0 rows per block would keep the loop from
    // advancing.
    const uint32_t perBlock =
        rowCount * padded <= kImageBlockBytes
            ? rowCount
            : static_cast<uint32_t>(std::max<uint64_t>(1, kImageBlockBytes / padded));
    const uint64_t blockBytes = padded * perBlock;
    // The data length is written in 32 bits.
    if (blockBytes > 0xFFFFFFFFu)
        return -1;
    if (compression == kXlCompressDeltaRow && rowBytes > kDeltaRowMaxRowBytes)
        compression = kXlCompressNone;
    if (compression != kXlCompressPackBits && compression != kXlCompressDeltaRow)
        compression = kXlCompressNone;

    CImageBuffer block(blockBytes);
    if (!block)
        return -1;
    // The work buffers: as large as the encoders can need, and no less than the usual margins.
    CImageBuffer packed, seed;
    uint8_t tail[8] = {};
    size_t tailLength = 0;
    if (compression == kXlCompressDeltaRow) {
        // Sized by the larger of a proportional margin and the encoder's own bound per row,
        // because the encoders get no buffer length to stop at.
        packed = CImageBuffer(std::max<uint64_t>(3ull * perBlock + blockBytes * 12 / 10,
                                                 uint64_t{perBlock} * DeltaRowBound(rowBytes)));
        seed = CImageBuffer(rowBytes);
        if (seed)
            std::memset(seed.Get(), 0, rowBytes);
    } else if (compression == kXlCompressPackBits) {
        packed = CImageBuffer(
            std::max<uint64_t>(blockBytes * 15 / 10, perBlock * (PackBitsBound(rowBytes) + 8)));
        // The zero padding is the same for every row: encoded once.
        const uint8_t zeros[4] = {};
        // Stays empty when the rows need no padding.
        tailLength = PackBitsEncode(tail, zeros, pad);
    }
    if (compression != kXlCompressNone &&
        (!packed || (compression == kXlCompressDeltaRow && !seed)))
        compression = kXlCompressNone;

    XlOutputSink* sink = RecordSink(pdev);
    ImageRowsResult sent;
    for (uint32_t start = 0; start < rowCount; start += perBlock) {
        const uint32_t height = std::min(perBlock, rowCount - start);
        uint8_t* raw = block.Get();
        const uint8_t* source = rows + uint64_t{start} * rowBytes;
        for (uint32_t r = 0; r < height; ++r) {
            std::memcpy(raw + padded * r, source + uint64_t{r} * rowBytes, rowBytes);
            std::memset(raw + padded * r + rowBytes, 0, pad);
        }
        // Padding counts as input, so the comparison below is with what an uncompressed block
        // would send.
        const uint64_t rawLength = padded * height;
        uint64_t length = rawLength;
        const uint8_t* data = raw;
        if (compression != kXlCompressNone) {
            uint8_t* out = packed.Get();
            size_t at = 0;
            for (uint32_t r = 0; r < height; ++r) {
                const uint8_t* row = source + uint64_t{r} * rowBytes;
                if (compression == kXlCompressDeltaRow) {
                    at += DeltaRowEncode(out + at, row, seed.Get(), rowBytes);
                } else {
                    // The row and its padding are encoded separately and joined, so the source
                    // needs no padded copy.
                    at += PackBitsEncode(out + at, row, rowBytes);
                    std::memcpy(out + at, tail, tailLength);
                    at += tailLength;
                }
            }
            // Only the first block decides; later ones keep its choice whatever their size.
            if (start == 0 && at >= rawLength)
                compression = kXlCompressNone;
            else {
                data = out;
                length = at;
            }
        }
        if (WriteXlReadImage(pdev, static_cast<uint16_t>(start), static_cast<uint16_t>(height),
                             compression, 4, static_cast<uint32_t>(length)) != 0 ||
            WriteSinkBlock(sink, static_cast<uint32_t>(length), data) < 0)
            return -1;
        ++sent.blocks;
        sent.bytesIn += rawLength;
        sent.bytesOut += length;
    }
    sent.compression = compression;
    if (result != nullptr)
        *result = sent;
    return 0;
}

} // namespace Qvpf
