// Area-averaging reduction of photographs.
#include "render/image/ImageDownscaler.h"

#include <algorithm>

#include "render/base/RmPdev.h"
#include "render/settings/RmSettingNames.h"
#include "render/settings/RmSettings.h"

namespace Qvpf {

namespace {

// Shrinks images of 3-byte pixels by averaging the source area under each output pixel.
// PrepareImageDownscale decides from the job's settings whether a smaller size applies;
// InitDownscaler then builds one area table for columns and one for rows, and DownscaleRow takes
// the source rows in order from the top. A row is first reduced across, or copied when the width
// stays, and held; when the last source row of the current output row arrives, the held rows are
// averaged down. A return of 0 from DownscaleRow can mean that more rows are needed or that the
// call was refused.
constexpr uint16_t kSettingDownscale = 1302;
constexpr uint16_t kSettingTargetResolution = 350;

// Scales the drawn size to the target resolution: 2400 device pixels at 600 dpi for a target of
// 150 give 600. A source of 10000 would then shrink more than 14 times, so the result is raised to
// 10000 / 14 + 1 = 715. The cap at the source size comes last, so the image is not enlarged.
uint32_t Reduce(uint32_t source, uint32_t target, uint32_t resolution, uint32_t targetResolution)
{
    uint64_t out = uint64_t{target} * targetResolution / resolution;
    if (out == 0)
        out = 1;
    if (source > out * kDownscaleMaxRatio)
        out = source / kDownscaleMaxRatio + 1;
    return static_cast<uint32_t>(std::min<uint64_t>(out, source));
}

} // namespace

SIZEL ComputeDownscaledSize(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t targetWidth,
                            uint32_t targetHeight, uint32_t resolutionX, uint32_t resolutionY,
                            uint32_t targetResolution)
{
    if (resolutionX == 0 || resolutionY == 0)
        return {static_cast<LONG>(sourceWidth), static_cast<LONG>(sourceHeight)};
    return {static_cast<LONG>(Reduce(sourceWidth, targetWidth, resolutionX, targetResolution)),
            static_cast<LONG>(Reduce(sourceHeight, targetHeight, resolutionY, targetResolution))};
}

bool PrepareImageDownscale(RmPdev* pdev, uint32_t bitsPerPixel, const SIZEL& source,
                           const SIZEL& target, SIZEL* reduced)
{
    if (pdev == nullptr || reduced == nullptr || source.cx <= 0 || source.cy <= 0 ||
        target.cx <= 0 || target.cy <= 0)
        return false;
    if (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return false;
    const uint32_t on = GetRmSettingValue(pdev, kSettingDownscale, kRmTypeUInt16);
    const uint32_t targetResolution =
        GetRmSettingValue(pdev, kSettingTargetResolution, kRmTypeUInt16);
    const uint32_t x = GetRmSettingValue(pdev, kRmSettingResolution, kRmTypeUInt16);
    const uint32_t y = GetRmSettingValue(pdev, kRmSettingVerticalResolution, kRmTypeUInt16);
    if (on == 0 || targetResolution == 0 || x == 0 || y == 0)
        return false;
    *reduced = ComputeDownscaledSize(static_cast<uint32_t>(source.cx),
                                     static_cast<uint32_t>(source.cy),
                                     static_cast<uint32_t>(target.cx),
                                     static_cast<uint32_t>(target.cy), x, y, targetResolution);
    // The size is stored even when the answer is false. The two directions are worked out apart,
    // so one may shrink while the other stays.
    return reduced->cx < source.cx || reduced->cy < source.cy;
}

std::vector<AreaEntry> BuildAreaTable(uint32_t sourceCount, uint32_t outputCount)
{
    std::vector<AreaEntry> table;
    if (outputCount == 0 || sourceCount < outputCount || sourceCount > 0xFFFF)
        return table;
    const uint64_t n = sourceCount, m = outputCount;
    // Output i covers the source from i * n / m to (i + 1) * n / m, and its first weight is the
    // part of the first source item past that start. For 5 reduced to 2, entry 0 takes items 0 to
    // 2 with a last weight of 128, and entry 1 takes items 2 to 4 with a first weight of 128: the
    // two shares of item 2 add up to 256.
    const auto start = [&](uint64_t i) { return static_cast<uint16_t>(i * n / m); };
    const auto weight = [&](uint64_t i) {
        return static_cast<uint16_t>(256 - (i * n % m) * 256 / m);
    };
    table.resize(outputCount);
    for (uint64_t i = 0; i < m; ++i) {
        AreaEntry& e = table[i];
        e.first = start(i);
        e.firstWeight = weight(i);
        if (i + 1 == m) {
            e.last = static_cast<uint16_t>(n - 1);
            e.lastWeight = 256;
        } else if ((i + 1) * n % m == 0) {
            // The boundary falls between two source items. Naming the next item with a weight of 0
            // instead would make DownscaleRow wait for a row it does not need.
            e.last = static_cast<uint16_t>(start(i + 1) - 1);
            e.lastWeight = 256;
        } else {
            e.last = start(i + 1);
            e.lastWeight = static_cast<uint16_t>(256 - weight(i + 1));
        }
    }
    return table;
}

int InitDownscaler(ImageDownscaler* scaler, uint32_t sourceWidth, uint32_t sourceHeight,
                   uint32_t width, uint32_t height)
{
    if (scaler == nullptr)
        return -1;
    *scaler = ImageDownscaler{};
    // Sizes must fit the 16-bit fields, and the ratio limit keeps an output row to at most 15
    // source rows, within the kDownscaleMaxRows that DownscaleRow can hold. The scaler is already
    // reset here, so after a refusal its state of 0 makes DownscaleRow return 0.
    if (width == 0 || height == 0 || width > sourceWidth || height > sourceHeight ||
        sourceWidth > 0xFFFF || sourceHeight > 0xFFFF ||
        uint64_t{sourceWidth} > uint64_t{width} * kDownscaleMaxRatio ||
        uint64_t{sourceHeight} > uint64_t{height} * kDownscaleMaxRatio)
        return -1;
    scaler->sourceWidth = static_cast<uint16_t>(sourceWidth);
    scaler->sourceHeight = static_cast<uint16_t>(sourceHeight);
    scaler->width = static_cast<uint16_t>(width);
    scaler->height = static_cast<uint16_t>(height);
    scaler->columns = BuildAreaTable(sourceWidth, width);
    scaler->rows = BuildAreaTable(sourceHeight, height);
    scaler->output.resize(size_t{width} * 3);
    scaler->state = 1;
    return 0;
}

void ReduceRowsHorizontally(const std::vector<AreaEntry>& columns, const uint8_t* row,
                            uint8_t* out)
{
    for (size_t i = 0; i < columns.size(); ++i) {
        const AreaEntry& e = columns[i];
        for (int c = 0; c < 3; ++c) {
            uint32_t sum = 0, weights = 0;
            for (uint32_t k = e.first; k <= e.last; ++k) {
                const uint32_t w = k == e.first ? e.firstWeight : k == e.last ? e.lastWeight : 256;
                sum += w * row[3 * k + c];
                weights += w;
            }
            // Half the weights are added to round to the nearest value. Samples 10, 20, 30 with
            // weights 256, 256, 128 sum to 11520 over 640, which gives 18.
            out[3 * i + c] = static_cast<uint8_t>((sum + weights / 2) / weights);
        }
    }
}

void ReduceRowsVertically(const ImageDownscaler& scaler, const AreaEntry& entry, uint8_t* out)
{
    const size_t bytes = size_t{scaler.width} * 3;
    for (size_t b = 0; b < bytes; ++b) {
        uint32_t sum = 0, weights = 0;
        for (size_t r = 0; r < scaler.held.size(); ++r) {
            const uint32_t k = scaler.heldIndex[r];
            if (k < entry.first || k > entry.last)
                continue;
            const uint32_t w =
                k == entry.first ? entry.firstWeight : k == entry.last ? entry.lastWeight : 256;
            sum += w * scaler.held[r][b];
            weights += w;
        }
        out[b] = weights == 0 ? 0 : static_cast<uint8_t>((sum + weights / 2) / weights);
    }
}

uint32_t DownscaleRow(ImageDownscaler* scaler, const uint8_t* row, const uint8_t** out)
{
    if (scaler == nullptr || scaler->state != 1 || row == nullptr || out == nullptr ||
        scaler->nextOutputRow >= scaler->height || scaler->nextSourceRow >= scaler->sourceHeight)
        return 0;
    const uint32_t index = scaler->nextSourceRow++;
    if (scaler->held.size() >= kDownscaleMaxRows)
        return 0;
    std::vector<uint8_t> reduced;
    if (scaler->width == scaler->sourceWidth) {
        reduced.assign(row, row + size_t{scaler->width} * 3);
    } else {
        reduced.resize(size_t{scaler->width} * 3);
        ReduceRowsHorizontally(scaler->columns, row, reduced.data());
    }
    scaler->held.push_back(std::move(reduced));
    scaler->heldIndex.push_back(index);
    const AreaEntry& entry = scaler->rows[scaler->nextOutputRow];
    if (index < entry.last)
        return 0;
    if (scaler->height == scaler->sourceHeight)
        scaler->output = scaler->held.back();
    else
        ReduceRowsVertically(*scaler, entry, scaler->output.data());
    ++scaler->nextOutputRow;
    // A row shared with the next output row stays as its first.
    const uint32_t keepFrom = scaler->nextOutputRow < scaler->height
                                  ? scaler->rows[scaler->nextOutputRow].first
                                  : scaler->sourceHeight;
    // Moves the rows still needed to the front, in step with their indexes. When 5 rows become 2,
    // row 2 ends output row 0 and stays as the first of output row 1. The oldest held row lies
    // below keepFrom, so no row is moved onto itself.
    size_t kept = 0;
    for (size_t r = 0; r < scaler->held.size(); ++r) {
        if (scaler->heldIndex[r] < keepFrom)
            continue;
        scaler->held[kept] = std::move(scaler->held[r]);
        scaler->heldIndex[kept] = scaler->heldIndex[r];
        ++kept;
    }
    scaler->held.resize(kept);
    scaler->heldIndex.resize(kept);
    *out = scaler->output.data();
    // The row handed out is the scaler's own output buffer: the caller must use it before a later
    // call completes another row or the scaler is freed.
    return static_cast<uint32_t>(scaler->output.size());
}

void FreeDownscaler(ImageDownscaler* scaler)
{
    if (scaler != nullptr)
        *scaler = ImageDownscaler{};
}

} // namespace Qvpf
