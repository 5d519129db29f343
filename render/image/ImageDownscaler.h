// Photographs above the job's target resolution reduced before they are sent: every output
// pixel is the area average of the source pixels it covers, with fractional weights at its
// edges (out of 256).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/WinDdi.h"

namespace Qvpf {

struct RmPdev;

// No image is reduced by more than this in either direction.
inline constexpr uint32_t kDownscaleMaxRatio = 14;
// Rows held while an output row collects its source rows.
inline constexpr uint32_t kDownscaleMaxRows = 16;

// One output pixel (or row): its first and last source index and their weights out of 256.
struct AreaEntry
{
    uint16_t first = 0;
    uint16_t firstWeight = 0;
    uint16_t last = 0;
    uint16_t lastWeight = 0;
    friend bool operator==(const AreaEntry&, const AreaEntry&) = default;
};

struct ImageDownscaler
{
    uint16_t state = 0; // 1: usable
    uint16_t sourceWidth = 0;
    uint16_t sourceHeight = 0;
    uint16_t width = 0; // reduced
    uint16_t height = 0;
    std::vector<AreaEntry> columns;
    std::vector<AreaEntry> rows;
    // Horizontally reduced rows not yet used up, by source row index.
    std::vector<std::vector<uint8_t>> held;
    std::vector<uint32_t> heldIndex;
    std::vector<uint8_t> output;
    uint32_t nextSourceRow = 0;
    uint32_t nextOutputRow = 0;
};

// The reduced size of a `sourceWidth` x `sourceHeight` image drawn `targetWidth` x
// `targetHeight` device pixels at `resolutionX` x `resolutionY` dpi for `targetResolution`:
// at least 1, at most the source, no reduction past 14 times.
[[nodiscard]] SIZEL ComputeDownscaledSize(uint32_t sourceWidth, uint32_t sourceHeight,
                                          uint32_t targetWidth, uint32_t targetHeight,
                                          uint32_t resolutionX, uint32_t resolutionY,
                                          uint32_t targetResolution);

// True with the reduced size when a source copy of a 16-, 24- or 32-bit source is reduced:
// the downscaler (setting 1302) and the target resolution (350) are on, the device resolutions
// are known, and the result is smaller than the source in one direction at least.
[[nodiscard]] bool PrepareImageDownscale(RmPdev* pdev, uint32_t bitsPerPixel,
                                         const SIZEL& source, const SIZEL& target,
                                         SIZEL* reduced);

// The area table of `outputCount` pixels over `sourceCount` (at least as many).
[[nodiscard]] std::vector<AreaEntry> BuildAreaTable(uint32_t sourceCount, uint32_t outputCount);

// 0 ready; -1 for sizes of 0, a growth or a ratio past 14.
[[nodiscard]] int InitDownscaler(ImageDownscaler* scaler, uint32_t sourceWidth,
                                 uint32_t sourceHeight, uint32_t width, uint32_t height);

// Takes the next source row (sourceWidth pixels of 3 bytes); when it completes an output row,
// that row (width pixels of 3 bytes) in `out` and its byte count, else 0.
uint32_t DownscaleRow(ImageDownscaler* scaler, const uint8_t* row, const uint8_t** out);

// One row of 3-byte pixels reduced across to the table's width.
void ReduceRowsHorizontally(const std::vector<AreaEntry>& columns, const uint8_t* row,
                            uint8_t* out);
// One output row from held rows, weighted by the row entry.
void ReduceRowsVertically(const ImageDownscaler& scaler, const AreaEntry& entry, uint8_t* out);

void FreeDownscaler(ImageDownscaler* scaler);

} // namespace Qvpf
