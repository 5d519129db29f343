// Building and applying the colour engine's tables.
#include "render/color/ColorTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "render/base/RmPdev.h"
#include "render/color/internal/ColorMath.h"

namespace Qvpf {
namespace {

// Turns colour settings into integer tables and runs pixels through them. The builders do the
// floating-point work once and store 16-bit or 16.16 values, so the pixel loops need only integer
// arithmetic. Pixels lie in memory as blue, green, red but are calculated as red, green, blue,
// hence the reversed indices on reading and writing. Colour tables go from gamma curves through a
// matrix or grid to 12-bit linear values and then the shared output curve; fixed grids, tone
// matrices and grey gain go straight to 8 bits. A missing table copies its input, and a colour
// table counts as missing until its mode is 0 or 1.
struct TemperatureRow
{
    int32_t kelvin;
    // The middle row of each matrix sums to 1, so full red, green and blue give a luminance of 1,
    // as in 0.2178 + 0.7125 + 0.0697.
    double matrix[3][3]; // device RGB to XYZ
    // Nonzero makes BuildTemperatureTable fill whiteCell, which bends the brightest colours
    // towards exact white instead of leaving them tinted by the matrix.
    uint32_t keepWhite;
};
constexpr TemperatureRow kTemperatures[] = {
    {5000, {{0.4333, 0.3961, 0.1349}, {0.2178, 0.7125, 0.0697}, {0.0147, 0.0911, 0.7236}}, 1},
    {6500, {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}}, 0},
    {9300, {{0.3918, 0.3208, 0.2368}, {0.2074, 0.7177, 0.0749}, {0.0249, 0.1534, 1.2275}}, 1},
};
constexpr int32_t kGammaCodes[] = {10, 14, 18, 22, 26};

// The three 8-bit outputs of every node, [variant][table][node x 3].
constexpr uint8_t kFixedGrids[2][6][kGridNodes * 3] = {
#include "render/color/FixedGrids.inc"
};

// The 12-bit sRGB output curve.
struct OutputCurve
{
    uint8_t value[4096];
    OutputCurve()
    {
        // Twelve bits of index are enough to reach every output byte: the curve is steepest at
        // black, where entry 1 is 255 x 12.92 / 4095 = 0.80, rounded to 1, so neighbouring entries
        // never differ by more than one level.
        for (int i = 0; i < 4096; ++i) {
            const double x = i / 4095.0;
            const double f = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
            value[i] = static_cast<uint8_t>(std::lround(255 * std::clamp(f, 0.0, 1.0)));
        }
    }
};
// Built on first use: a job that converts no colour never pays for the curve's 4,096 powers,
// and loading the module stays cheap.
const OutputCurve& TheOutputCurve()
{
    static const OutputCurve curve;
    return curve;
}

uint8_t OutputByte(int64_t twelveBit)
{
    // Matrix results may be negative or above 4095 for colours outside the output range; the clamp
    // keeps the index inside the curve.
    return TheOutputCurve().value[std::clamp<int64_t>(twelveBit, 0, 4095)];
}

// The order of the three fractions, largest first; ties keep the axis order.
void SortAxes(int64_t f0, int64_t f1, int64_t f2, int axes[3])
{
    if (f0 >= f1) {
        if (f1 >= f2)
            axes[0] = 0, axes[1] = 1, axes[2] = 2;
        else if (f0 >= f2)
            axes[0] = 0, axes[1] = 2, axes[2] = 1;
        else
            axes[0] = 2, axes[1] = 0, axes[2] = 1;
    } else if (f0 >= f2) {
        axes[0] = 1, axes[1] = 0, axes[2] = 2;
    } else if (f1 >= f2) {
        axes[0] = 1, axes[1] = 2, axes[2] = 0;
    } else {
        axes[0] = 2, axes[1] = 1, axes[2] = 0;
    }
}

// Tetrahedral weights out of `one` over fractions f: the sums of corner(step bits, channel).
template <typename Corner>
void TetraSum(const int64_t f[3], int64_t one, Corner corner, int64_t out[3])
{
    int axes[3];
    SortAxes(f[0], f[1], f[2], axes);
    // Walks from corner 0 to corner 7 along the axis with the largest fraction first. Axis 0 is
    // bit 4, axis 1 bit 2 and axis 2 bit 1. Fractions 1024, 3072, 2048 sort as axes 1, 2, 0 and
    // visit corners 0, 2, 3 and 7.
    const int s1 = 4 >> axes[0];
    const int s2 = s1 | (4 >> axes[1]);
    // The weights are never negative and add up to `one`, so a cell with equal corners returns
    // that value unchanged. With `one` at 4096, the fractions 1024, 3072, 2048 give four weights
    // of 1024.
    const int64_t w[4] = {one - f[axes[0]], f[axes[0]] - f[axes[1]], f[axes[1]] - f[axes[2]],
                          f[axes[2]]};
    for (int ch = 0; ch < 3; ++ch)
        out[ch] = w[0] * corner(0, ch) + w[1] * corner(s1, ch) + w[2] * corner(s2, ch) +
                  w[3] * corner(7, ch);
}

// The 12-bit outputs of linear R, G, B in a 17-point 16-bit grid.
void GridLookup(const uint16_t* grid, const uint32_t v[3], int64_t out[3])
{
    uint32_t cell[3];
    int64_t f[3];
    for (int a = 0; a < 3; ++a) {
        // Cell 15 is the last that has a node above it, so the step to the next node stays within
        // the 17 per axis. Input 65535 falls in cell 15 with fraction 4095.
        cell[a] = std::min<uint32_t>(v[a] >> 12, 15);
        f[a] = static_cast<int64_t>(v[a]) - cell[a] * 4096;
    }
    // Red varies slowest: one red step skips 17 x 17 = 289 nodes, one green step 17 and one blue
    // step 1, with three values per node.
    const size_t base = (cell[0] * 289 + cell[1] * 17 + cell[2]) * 3;
    TetraSum(
        f, 4096,
        [&](int step, int ch) -> int64_t {
            const size_t at =
                base + (((step >> 2) & 1) * 289 + ((step >> 1) & 1) * 17 + (step & 1)) * 3;
            return grid[at + ch];
        },
        out);
    // The weights add 12 bits to 16-bit nodes, so dropping 16 leaves 12: 4096 x 65535 >> 16 is
    // 4095.
    for (int ch = 0; ch < 3; ++ch)
        out[ch] >>= 16;
}

} // namespace

void InterpolateTetrahedral(const double* grid, int g, int channels, double a, double b, double c,
                            double* out)
{
    const double coord[3] = {a, b, c};
    int lo[3], hi[3];
    double f[3];
    for (int i = 0; i < 3; ++i) {
        const double x = (g - 1) * std::clamp(coord[i], 0.0, 1.0);
        lo[i] = std::min(static_cast<int>(std::floor(x)), g - 1);
        // At coordinate 1 both indices are g - 1 and the fraction is 0, so nothing past the last
        // node is read.
        hi[i] = std::min(lo[i] + 1, g - 1);
        f[i] = x - lo[i];
    }
    int axes[3];
    // The integer sort over scaled fractions keeps the same tie rule.
    SortAxes(std::llround(f[0] * 1e9), std::llround(f[1] * 1e9), std::llround(f[2] * 1e9), axes);
    const auto node = [&](int step) {
        const int i = (step & 4) ? hi[0] : lo[0];
        const int j = (step & 2) ? hi[1] : lo[1];
        const int k = (step & 1) ? hi[2] : lo[2];
        return grid + ((static_cast<size_t>(i) * g + j) * g + k) * channels;
    };
    const int s1 = 4 >> axes[0];
    const int s2 = s1 | (4 >> axes[1]);
    const double w[4] = {1 - f[axes[0]], f[axes[0]] - f[axes[1]], f[axes[1]] - f[axes[2]],
                         f[axes[2]]};
    const double* c0 = node(0);
    const double* c1 = node(s1);
    const double* c2 = node(s2);
    const double* c3 = node(7);
    for (int ch = 0; ch < channels; ++ch)
        out[ch] = std::floor(w[0] * c0[ch] + w[1] * c1[ch] + w[2] * c2[ch] + w[3] * c3[ch] + 0.5);
}

int BuildTemperatureTable(ColorTable* table, int32_t temperature, int32_t gammaCode)
{
    if (table == nullptr)
        return -1;
    // Marked unusable before the arguments are checked, so a rejected value cannot leave an
    // earlier table in force. The mode becomes 0 only after everything else is filled in.
    table->mode = -1;
    table->keepWhite = 0;
    const TemperatureRow* row = nullptr;
    for (const auto& t : kTemperatures)
        if (t.kelvin == temperature)
            row = &t;
    const int32_t* code = std::find(std::begin(kGammaCodes), std::end(kGammaCodes), gammaCode);
    if (row == nullptr || code == std::end(kGammaCodes))
        return -1;
    const double gamma = gammaCode / 10.0;
    for (int v = 0; v < 256; ++v) {
        // Code 10 gives a straight ramp, where 128 becomes 128 x 257 = 32896; higher codes darken
        // the middle, while 0 and 255 stay at 0 and 65535.
        const auto entry = static_cast<uint16_t>(std::lround(std::pow(v / 255.0, gamma) * 65535));
        for (auto& curve : table->curves)
            curve[v] = entry;
    }
    double m[3][3];
    // The order matters: the row's matrix acts on the pixel first, and kSrgbMatrix then acts on
    // its result.
    ColorMath::Multiply(ColorMath::kSrgbMatrix, row->matrix, m);
    for (int i = 0; i < 9; ++i)
        table->matrix[i] = static_cast<int32_t>(65536 * m[i / 3][i % 3]);
    table->keepWhite = row->keepWhite;
    if (table->keepWhite != 0) {
        // The corner bits match the step bits of TetraSum (4 red, 2 green, 1 blue), so
        // ApplyColorTable can index whiteCell by step directly.
        for (int corner = 0; corner < 8; ++corner) {
            const int64_t value[3] = {(corner & 4) ? 0xFFFF : 0xEFFF,
                                      (corner & 2) ? 0xFFFF : 0xEFFF,
                                      (corner & 1) ? 0xFFFF : 0xEFFF};
            for (int i = 0; i < 3; ++i) {
                int64_t sum = 0;
                // The division by 4 matches the matrix path in ApplyColorTable, so both round the
                // coefficients alike and meet closely at the cell's edge.
                for (int j = 0; j < 3; ++j)
                    sum += (table->matrix[i * 3 + j] / 4) * value[j];
                // Only the all-maximum corner is forced to white; the other seven keep the matrix
                // result, unclamped, since OutputByte limits the final value.
                table->whiteCell[corner * 3 + i] =
                    corner == 7 ? 0xFFFF : static_cast<int32_t>(sum / (1 << 14));
            }
        }
    }
    table->grid.clear();
    table->mode = 0;
    return 0;
}

void FreeColorTable(ColorTable* table)
{
    if (table == nullptr)
        return;
    table->grid.clear();
    // Clearing alone would keep the vector's capacity; this asks for the memory back. The table
    // object itself still belongs to the caller.
    table->grid.shrink_to_fit();
    table->mode = -1;
    table->keepWhite = 0;
}

int BuildToneMatrix(ToneMatrix* tone, int32_t brightness, int32_t saturation, int32_t contrast)
{
    if (tone == nullptr)
        return -1;
    brightness = std::clamp(brightness, -100, 100);
    saturation = std::clamp(saturation, -100, 100);
    contrast = std::clamp(contrast, -100, 100);
    const double k = 1 + 0.003 * contrast;
    const double s = saturation < 0 ? 1 + 0.005 * saturation : 1 + 0.01 * saturation;
    // In levels of 0 to 255. The second term holds white in place when contrast changes: at
    // contrast 100, k is 1.3 and the offset -76.5, so 255 x 1.3 - 76.5 is 255 again. Brightness
    // 100 adds 50 levels.
    const double offset = 0.5 * brightness + (1 - k) * 255;
    constexpr double kLuma[3] = {0.3, 0.59, 0.11};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Equals k times the luma plus s times the channel's distance from the luma. Each row
            // adds up to k, so saturation leaves greys alone. At saturation 100 and contrast 0 the
            // red row is 1.7, -0.59, -0.11, which sums to 1.
            const double m = i == j ? kLuma[i] * k + (1 - kLuma[i]) * s : kLuma[j] * (k - s);
            tone->m[i * 3 + j] = static_cast<int32_t>(m * 65536);
        }
        tone->offset[i] = static_cast<int32_t>(offset * 65536);
    }
    return 0;
}

int BuildGreyAdjust(GreyAdjust* grey, int32_t brightness, int32_t contrast)
{
    if (grey == nullptr)
        return -1;
    brightness = std::clamp(brightness, -100, 100);
    contrast = std::clamp(contrast, -100, 100);
    const double k = 1 + 0.003 * contrast;
    grey->gain = static_cast<int32_t>(65536 * k);
    grey->offset = static_cast<int32_t>(65536 * (0.5 * brightness + (1 - k) * 255));
    return 0;
}

int BuildFixedLut(FixedLut* lut, const RmPdev* pdev)
{
    if (lut == nullptr || pdev == nullptr)
        return -1;
    try {
        lut->grid.assign(kGridNodes * 3, 0);
    } catch (const std::bad_alloc&) {
        return -8;
    }
    // Modes 2 and 3 map to selections 2 and 1, not in rising order. Unlisted modes take selection
    // 0, which keeps the index within the six grids.
    switch (pdev->specialColorMode) {
    case 2:
        lut->selection = 2;
        break;
    case 3:
        lut->selection = 1;
        break;
    case 4:
        lut->selection = 3;
        break;
    case 5:
        lut->selection = 4;
        break;
    case 6:
        lut->selection = 5;
        break;
    default:
        lut->selection = 0;
        break;
    }
    lut->variant = pdev->specialColorVariant == 1 ? 1 : 0;
    const uint8_t* bytes = kFixedGrids[lut->variant][lut->selection];
    // Multiplying by 257 spreads a byte over the full 16 bits, so 255 becomes 65535 and 0 stays 0.
    for (size_t i = 0; i < kGridNodes * 3; ++i)
        lut->grid[i] = static_cast<uint16_t>(bytes[i] * 257);
    return 0;
}

void ApplyColorTable(const ColorTable* table, const uint8_t* source, uint8_t* destination,
                     size_t count)
{
    if (source == nullptr || destination == nullptr)
        return;
    // GridLookup does not check bounds, so a mode 1 table must hold the complete grid before it is
    // used.
    const bool usable =
        table != nullptr &&
        (table->mode == 0 || (table->mode == 1 && table->grid.size() == kGridNodes * 3));
    if (!usable) {
        if (source != destination)
            std::memmove(destination, source, count * 3);
        return;
    }
    for (size_t p = 0; p < count; ++p) {
        const uint8_t* in = source + p * 3;
        // The whole pixel is read before its output is written, which is what lets source and
        // destination be the same buffer.
        const uint32_t v[3] = {table->curves[0][in[2]], table->curves[1][in[1]],
                               table->curves[2][in[0]]};
        int64_t out[3];
        if (table->mode == 1) {
            GridLookup(table->grid.data(), v, out);
        } else if (table->keepWhite != 0 && v[0] > 0xEFFF && v[1] > 0xEFFF && v[2] > 0xEFFF) {
            // Inputs here run from 0xF000 to 0xFFFF, giving fractions 0 to 4095. Pure white puts
            // 4095 of the 4096 weight on the white corner.
            const int64_t f[3] = {v[0] - 0xF000, v[1] - 0xF000, v[2] - 0xF000};
            TetraSum(
                f, 4096,
                [&](int step, int ch) -> int64_t { return table->whiteCell[step * 3 + ch]; }, out);
            for (auto& o : out)
                o >>= 16;
        } else {
            for (int i = 0; i < 3; ++i) {
                const int32_t* m = table->matrix + i * 3;
                // A coefficient of 1.0 is 16384 after the division, and 16384 x 65535 >> 18 gives
                // 4095, the top of the output curve.
                out[i] =
                    (static_cast<int64_t>(m[0] / 4) * v[0] + static_cast<int64_t>(m[1] / 4) * v[1] +
                     static_cast<int64_t>(m[2] / 4) * v[2]) >>
                    18;
            }
        }
        uint8_t* o = destination + p * 3;
        o[2] = OutputByte(out[0]);
        o[1] = OutputByte(out[1]);
        o[0] = OutputByte(out[2]);
    }
}

void ApplyToneMatrix(const ToneMatrix* tone, const uint8_t* source, uint8_t* destination,
                     size_t count)
{
    if (source == nullptr || destination == nullptr)
        return;
    if (tone == nullptr) {
        if (source != destination)
            std::memmove(destination, source, count * 3);
        return;
    }
    for (size_t p = 0; p < count; ++p) {
        const uint8_t* in = source + p * 3;
        // Scaling by 257 rather than 256 lifts the result by less than one level, which absorbs
        // coefficients truncated just below 1.0: with 16383 in place of 16384, byte 1 still gives
        // 1 and 255 gives 255.
        const int64_t v[3] = {in[2] * 257, in[1] * 257, in[0] * 257};
        int64_t out[3];
        for (int i = 0; i < 3; ++i) {
            const int32_t* m = tone->m + i * 3;
            const int64_t sum = (m[0] / 4) * v[0] + (m[1] / 4) * v[1] + (m[2] / 4) * v[2];
            // Both terms in 16.16 before the one rounding down.
            out[i] = std::clamp<int64_t>((tone->offset[i] + sum / 64) >> 16, 0, 255);
        }
        uint8_t* o = destination + p * 3;
        o[2] = static_cast<uint8_t>(out[0]);
        o[1] = static_cast<uint8_t>(out[1]);
        o[0] = static_cast<uint8_t>(out[2]);
    }
}

void ApplyGreyAdjust(const GreyAdjust* grey, const uint8_t* source, uint8_t* destination,
                     size_t count)
{
    if (source == nullptr || destination == nullptr)
        return;
    if (grey == nullptr) {
        if (source != destination)
            std::memmove(destination, source, count);
        return;
    }
    const int64_t gain = grey->gain / 4;
    for (size_t p = 0; p < count; ++p) {
        // The same scaling as in ApplyToneMatrix, for one byte per pixel; dividing by 64 brings
        // the product to the 16.16 scale of the offset.
        const int64_t scaled = static_cast<int64_t>(source[p]) * 257 * gain / 64;
        destination[p] =
            static_cast<uint8_t>(std::clamp<int64_t>((grey->offset + scaled) >> 16, 0, 255));
    }
}

// The grid comes without a size, so a non-null pointer must lead to kGridNodes x 3 values.
void ApplyFixedLut(const uint16_t* grid, const uint8_t* source, uint8_t* destination, size_t count)
{
    if (source == nullptr || destination == nullptr)
        return;
    if (grid == nullptr) {
        if (source != destination)
            std::memmove(destination, source, count * 3);
        return;
    }
    for (size_t p = 0; p < count; ++p) {
        const uint8_t* in = source + p * 3;
        const uint32_t v[3] = {in[2] * 257u, in[1] * 257u, in[0] * 257u};
        int64_t out[3];
        GridLookup(grid, v, out);
        uint8_t* o = destination + p * 3;
        // Rounds 12 bits to 8 without the output curve. The clamp is needed at the top: (4095 + 8)
        // / 16 is 256, which would wrap to 0 in a byte.
        o[2] = static_cast<uint8_t>(std::clamp<int64_t>((out[0] + 8) / 16, 0, 255));
        o[1] = static_cast<uint8_t>(std::clamp<int64_t>((out[1] + 8) / 16, 0, 255));
        o[0] = static_cast<uint8_t>(std::clamp<int64_t>((out[2] + 8) / 16, 0, 255));
    }
}

} // namespace Qvpf
