// The block writer of image rows: rows padded to 4 bytes, blocks of at most kImageBlockBytes,
// each compressed as the image's first block decided; and the image operators it writes.
#pragma once

#include <cstdint>

#include "render/xl/XlImageOperators.h"
#include "render/xl/XlOperators.h"

namespace Qvpf {

struct RmPdev;

// CompressMode values of ReadImage.
inline constexpr uint8_t kXlCompressNone = 0;
inline constexpr uint8_t kXlCompressPackBits = 1;
inline constexpr uint8_t kXlCompressJpeg = 2;
inline constexpr uint8_t kXlCompressDeltaRow = 3;

// ColorDepth values.
inline constexpr uint8_t kXlDepth1 = 0;
inline constexpr uint8_t kXlDepth4 = 1;
inline constexpr uint8_t kXlDepth8 = 2;

// The most bytes of padded rows one ReadImage block holds before compression.
inline constexpr uint32_t kImageBlockBytes = 350000;

// What WriteImageRows sent, for reports.
struct ImageRowsResult
{
    uint8_t compression = kXlCompressNone; // what the blocks carry
    uint32_t blocks = 0;
    uint64_t bytesIn = 0;  // padded rows
    uint64_t bytesOut = 0; // ReadImage data
};

// `rowCount` unpadded rows of `rowBytes` (at `rows`, each `rowBytes` after the one before) as
// ReadImage blocks, asked compressed with `compression` (none, PackBits or delta row). The first
// block keeps the compression only when it shrinks; the choice holds for the whole image. Delta
// row over rows too long for its 16-bit counts, and a compression whose buffers cannot be had,
// go uncompressed. 0 or -1.
int WriteImageRows(RmPdev* pdev, uint32_t rowBytes, uint32_t rowCount, uint8_t compression,
                   const uint8_t* rows, ImageRowsResult* result = nullptr);

} // namespace Qvpf
