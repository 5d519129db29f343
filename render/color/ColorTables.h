// The colour engine's tables over 24-bit pixels (blue, green, red in memory): colour temperature
// and gamma, ICC profiles, tone matrices, grey gain and the fixed correction grids, with the
// tetrahedral interpolation they share. Floating point only while a table is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Qvpf {

struct RmPdev;

inline constexpr int kGridPoints = 17;
inline constexpr size_t kGridNodes = 17 * 17 * 17;

// A colour-temperature table or an ICC-profile table.
struct ColorTable
{
    uint16_t curves[3][256] = {}; // red (byte 2), green (byte 1), blue (byte 0) to linear 16-bit
    int32_t matrix[9] = {};       // 16.16, row i gives red, green, blue out from linear R, G, B
    std::vector<uint16_t> grid;   // mode 1: kGridNodes x (red, green, blue), 16-bit
    int32_t mode = -1;            // 0 curves and matrix, 1 curves and grid, -1 unusable
    int32_t whiteCell[24] = {};   // the three outputs at each corner of the top cell
    uint32_t keepWhite = 0;       // the top cell [0xEFFF, 0xFFFF]^3 ends at exact white
};

// Brightness, saturation and contrast: 3 x 3 values and three offsets, 16.16.
struct ToneMatrix
{
    int32_t m[9] = {};
    int32_t offset[3] = {};
};

// Grey gain and offset, 16.16.
struct GreyAdjust
{
    int32_t gain = 0;
    int32_t offset = 0;
};

// A fixed correction grid: kGridNodes x (red, green, blue) values of the input ramp (v x 257).
struct FixedLut
{
    int32_t selection = 0; // 0-5
    int32_t variant = 0;   // 0 or 1
    std::vector<uint16_t> grid;
};

// LoadIccProfile's results.
inline constexpr int kIccRefusedPath = -1;
inline constexpr int kIccCannotOpen = -2;
inline constexpr int kIccReadError = -3;
inline constexpr int kIccCloseError = -4;
inline constexpr int kIccNotAProfile = -5;
inline constexpr int kIccNotRgbDisplayOrScanner = -6;
inline constexpr int kIccUnusable = -7;
inline constexpr int kIccNoMemory = -8;

// The largest profile file read (every tag lies within it), and the most tags it may list.
inline constexpr uint32_t kIccMaxFileBytes = 4u << 20;
inline constexpr uint32_t kIccMaxTagCount = 256;

// Temperature 5000, 6500 or 9300 (kelvin) and gamma code 10, 14, 18, 22 or 26 (gamma x 10):
// 0; -1 for another value, the table then unusable.
int BuildTemperatureTable(ColorTable* table, int32_t temperature, int32_t gammaCode);
// Reads an RGB display ("mntr", XYZ) or scanner ("scnr", XYZ or Lab) profile from a path in the
// ANSI code page: 0, or one of kIcc...; every failure leaves the table unusable.
int LoadIccProfile(ColorTable* table, const char* path);
// The same over bytes already read: 0 or kIccReadError and below.
int ParseIccProfile(ColorTable* table, const uint8_t* bytes, size_t size);
// Frees the grid; the table becomes unusable.
void FreeColorTable(ColorTable* table);

// Each of -100 to 100 (clamped): 0; -1 for a null table.
int BuildToneMatrix(ToneMatrix* tone, int32_t brightness, int32_t saturation, int32_t contrast);
int BuildGreyAdjust(GreyAdjust* grey, int32_t brightness, int32_t contrast);
// The grid of the PDEV's special colour mode and its variant: 0; -8 without memory.
int BuildFixedLut(FixedLut* lut, const RmPdev* pdev);

// Each converts `count` pixels of 3 bytes; source and destination may be the same. A null
// table (or an unusable one) copies; null buffers do nothing.
void ApplyColorTable(const ColorTable* table, const uint8_t* source, uint8_t* destination,
                     size_t count);
void ApplyToneMatrix(const ToneMatrix* tone, const uint8_t* source, uint8_t* destination,
                     size_t count);
void ApplyFixedLut(const uint16_t* grid, const uint8_t* source, uint8_t* destination, size_t count);
// `count` grey bytes through the gain; null copies.
void ApplyGreyAdjust(const GreyAdjust* grey, const uint8_t* source, uint8_t* destination,
                     size_t count);

// Tetrahedral interpolation in a grid of g points per axis of `channels` values per node (node
// index (a x g + b) x g + c) at a, b, c in [0, 1]: each channel's value + 0.5, truncated.
void InterpolateTetrahedral(const double* grid, int g, int channels, double a, double b, double c,
                            double* out);

} // namespace Qvpf
