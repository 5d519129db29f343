// Reading an ICC profile into a colour table: matrix and curves, or curves and a 17-point grid,
// from the connection space to sRGB. Every size the file states is checked against the bytes read
// first.
#include "render/color/ColorTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>

#include "render/base/RmUtil.h"
#include "render/color/internal/ColorMath.h"

#include "platform/WinFile.h"
#include "platform/WinMemory.h"

namespace Qvpf {
namespace {

// Turns the bytes of an RGB profile into a ColorTable: three 256-entry curves followed by either
// an integer matrix or a grid. LoadIccProfile reads a file whole and passes it to ParseIccProfile,
// which checks the header and walks the tag directory. Curve tags are written straight into the
// table during that walk, while the other tags wait in a Tags record, so tags may come in any
// order. After the walk BuildGrid or BuildMatrix completes the table, and both bring colours to
// linear sRGB through ConnectionToSrgb.
constexpr uint32_t kMaxLutEntries = 4096;
constexpr uint32_t kMaxGridPoints = 255;

// Profile numbers are big-endian. Each byte is widened before its shift, so a high first byte does
// not land in the sign bit of an int. Nothing is bounds-checked here: the caller must have proved
// four bytes.
uint32_t U32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
// Compares exactly four bytes without a terminator, so shorter signatures need their trailing
// blank, as in "RGB ".
bool Is(const uint8_t* p, const char* four)
{
    return std::memcmp(p, four, 4) == 0;
}

// A profile's lookup table, in doubles: input tables and output tables scaled to 0..65535, the
// grid of g^3 x 3 values scaled to 0..65535.
struct Lut
{
    uint32_t gridPoints = 0;
    uint32_t inEntries = 0, outEntries = 0;
    std::vector<double> in[3], out[3], grid;
};

struct Tags
{
    bool lut = false, wtpt = false;
    bool trc[3] = {};
    bool xyz[3] = {};
    double white[3] = {};
    double primaries[3][3] = {}; // [red, green, blue][X, Y, Z]
    Lut a2b0;
};

// g^3 x 3, or 0 when it overflows the cap.
uint64_t GridValues(uint32_t g)
{
    // The first factor is widened, so the whole product is computed in 64 bits. For the largest
    // grid ReadLut accepts, 255 points, it is 49,744,125.
    return static_cast<uint64_t>(g) * g * g * 3;
}

// Accepts three channels in and three out, in the 8-bit layout or the 16-bit one. The bytes needed
// are compared with the tag's size before anything is allocated, which is what lets the copy loops
// advance their pointer unchecked. A refusal leaves lut as it was passed in.
bool ReadLut(const uint8_t* tag, uint32_t size, Lut& lut)
{
    // The size is tested first because the channel bytes are read in the same condition. 52 bytes
    // also cover the two entry counts at 48 and 50 of the 16-bit layout.
    if (size < 52 || tag[8] != 3 || tag[9] != 3)
        return false;
    const uint32_t g = tag[10];
    if (g < 2 || g > kMaxGridPoints)
        return false;
    if (Is(tag, "mft1")) {
        // For 17 grid points this is 48 + 768 + 14,739 + 768 = 16,323 bytes.
        const uint64_t need = 48 + 3 * 256 + GridValues(g) + 3 * 256;
        if (need > size)
            return false;
        lut.inEntries = lut.outEntries = 256;
        const uint8_t* p = tag + 48;
        for (auto& t : lut.in) {
            t.resize(256);
            // Multiplying by 257 repeats the byte in both halves of the 16-bit range, so 255
            // becomes exactly 65535.
            for (auto& v : t)
                v = *p++ * 257.0;
        }
        lut.grid.resize(GridValues(g));
        for (auto& v : lut.grid)
            v = *p++ * 256.0;
        for (auto& t : lut.out) {
            t.resize(256);
            for (auto& v : t)
                v = *p++ * 257.0;
        }
    } else if (Is(tag, "mft2")) {
        const uint32_t n = U16(tag + 48), m = U16(tag + 50);
        // Interpolation needs two entries at least, and the cap bounds what a stated count can
        // make the tables allocate.
        if (n < 2 || n > kMaxLutEntries || m < 2 || m > kMaxLutEntries)
            return false;
        // The ull factors keep the sum in 64 bits. With n = m = 256 and g = 2 it is 52 + 2 * (768
        // + 24 + 768) = 3172.
        const uint64_t need = 52 + 2 * (3ull * n + GridValues(g) + 3ull * m);
        if (need > size)
            return false;
        lut.inEntries = n;
        lut.outEntries = m;
        const uint8_t* p = tag + 52;
        for (auto& t : lut.in) {
            t.resize(n);
            for (auto& v : t)
                v = U16(p), p += 2;
        }
        lut.grid.resize(GridValues(g));
        for (auto& v : lut.grid)
            v = U16(p), p += 2;
        for (auto& t : lut.out) {
            t.resize(m);
            for (auto& v : t)
                v = U16(p), p += 2;
        }
    } else {
        return false;
    }
    lut.gridPoints = g;
    return true;
}

// The table of n entries at position x in [0, 1], linearly between entries.
double Sample(const std::vector<double>& table, double x)
{
    // The table must not be empty, since size() - 1 would wrap. With 256 entries, x = 0.5 gives
    // 127.5, the middle between entries 127 and 128.
    const double at = std::clamp(x, 0.0, 1.0) * (table.size() - 1);
    const size_t i = std::min(static_cast<size_t>(at), table.size() - 1);
    // At x = 1 the position is the last entry itself, so the neighbour is held there instead of
    // being read past the end.
    const size_t j = std::min(i + 1, table.size() - 1);
    return table[i] + (table[j] - table[i]) * (at - i);
}

// A parametric curve of a version 4 profile: function type 0 to 4 with its 1, 3, 4, 5 or 7
// parameters (s15.16), sampled into the 256 entries.
bool ReadParametricCurve(const uint8_t* tag, uint32_t size, uint16_t curve[256])
{
    constexpr uint32_t kParameters[] = {1, 3, 4, 5, 7};
    if (size < 12)
        return false;
    const uint16_t type = U16(tag + 8);
    // The type is checked before it indexes kParameters. Type 3 has five parameters and so needs
    // 12 + 20 = 32 bytes.
    if (type >= std::size(kParameters) || size < 12 + 4 * kParameters[type])
        return false;
    double p[7] = {1, 1, 0, 0, 0, 0, 0}; // g, a, b, c, d, e, f
    // The cast to a signed type comes before the division: 0x00010000 gives 1.0 and 0xFFFF8000
    // gives -0.5.
    for (uint32_t i = 0; i < kParameters[type]; ++i)
        p[i] = static_cast<int32_t>(U32(tag + 12 + 4 * i)) / 65536.0;
    const double g = p[0], a = p[1], b = p[2], c = p[3], d = p[4], e = p[5], f = p[6];
    // A negative base with a fractional exponent would give NaN, which the clamp below does not
    // remove, so such a base counts as 0.
    const auto power = [&](double x) {
        const double base = a * x + b;
        return base > 0 ? std::pow(base, g) : 0.0;
    };
    for (int v = 0; v < 256; ++v) {
        const double x = v / 255.0;
        double y = 0;
        switch (type) {
        case 0:
            y = std::pow(x, g);
            break;
        case 1:
            y = x >= -b / a ? power(x) : 0;
            break;
        case 2:
            y = (x >= -b / a ? power(x) : 0) + c;
            break;
        case 3:
            y = x >= d ? power(x) : c * x;
            break;
        default:
            y = x >= d ? power(x) + e : c * x + f;
            break;
        }
        curve[v] = static_cast<uint16_t>(std::clamp(y, 0.0, 1.0) * 65535);
    }
    return true;
}

// Writes 256 entries whatever form the tag has: parametric, identity, a single gamma, a full
// table, or a table of another length resampled. On false the entries are not to be used.
bool ReadCurve(const uint8_t* tag, uint32_t size, uint16_t curve[256])
{
    if (size >= 4 && Is(tag, "para"))
        return ReadParametricCurve(tag, size, curve);
    if (size < 12 || !Is(tag, "curv"))
        return false;
    const uint32_t n = U32(tag + 8);
    // Dividing the bytes left, rather than doubling n, keeps a huge stated count from wrapping
    // past the test.
    if (n > (size - 12) / 2)
        return false;
    const uint8_t* e = tag + 12;
    if (n == 0) {
        for (int v = 0; v < 256; ++v)
            curve[v] = static_cast<uint16_t>(v * 257);
    } else if (n == 1) {
        // The single entry is a gamma with 8 fractional bits: 0x0233 is 563 / 256, about 2.2.
        const double gamma = U16(e) / 256.0;
        for (int v = 0; v < 256; ++v)
            curve[v] =
                static_cast<uint16_t>(std::clamp(std::pow(v / 255.0, gamma), 0.0, 1.0) * 65535);
    } else if (n == 256) {
        for (int v = 0; v < 256; ++v)
            curve[v] = U16(e + 2 * v);
    } else {
        // The end points are copied exactly and the rest interpolated. With n = 1024, entry 100
        // falls at 401.18, between source entries 401 and 402.
        curve[0] = U16(e);
        curve[255] = U16(e + 2 * (n - 1));
        for (int i = 1; i < 255; ++i) {
            const double at = i * (n - 1) / 255.0;
            const uint32_t lo = static_cast<uint32_t>(at);
            const uint32_t hi = std::min(lo + 1, n - 1);
            const double a = U16(e + 2 * lo), b = U16(e + 2 * hi);
            curve[i] = static_cast<uint16_t>(a + (b - a) * (at - lo));
        }
    }
    return true;
}

// The three signed 16.16 numbers start after the 4-byte signature and 4 further bytes, hence 8 +
// 12 = 20 bytes. out is written only on success.
bool ReadXyz(const uint8_t* tag, uint32_t size, double out[3])
{
    if (size < 20 || !Is(tag, "XYZ "))
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<int32_t>(U32(tag + 8 + 4 * i)) / 65536.0;
    return true;
}

// From the connection space's XYZ to linear sRGB. A profile's colours are relative to the
// connection space's D50 white, adapted there with the Bradford transform as the ICC asks (a
// version 2 display profile's media white may be its screen's own): the same transform takes them
// on to sRGB's D65, as LittleCMS reads them.
void ConnectionToSrgb(double a[3][3])
{
    constexpr double kBradford[3][3] = {
        {0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
    constexpr double kD50[3] = {0.9642, 1.0, 0.8249};
    constexpr double kD65x = 0.3127035830618893, kD65y = 0.32902313032606195;
    // Chromaticity turned into XYZ with Y = 1, which gives about (0.9504, 1, 1.0889).
    const double d65[3] = {kD65x / kD65y, 1.0, (1 - kD65x - kD65y) / kD65y};
    double scale[3][3] = {};
    for (int r = 0; r < 3; ++r) {
        const auto cone = [&](const double(&xyz)[3]) {
            return kBradford[r][0] * xyz[0] + kBradford[r][1] * xyz[1] + kBradford[r][2] * xyz[2];
        };
        // Each cone response is scaled by the ratio of the two whites, so D50 lands on D65.
        scale[r][r] = cone(d65) / cone(kD50);
    }
    double inverse[3][3], back[3][3], adapt[3][3];
    (void)ColorMath::Invert(kBradford, inverse);
    // The products act on column vectors, so the rightmost matrix works first: into cone space,
    // scaled, back to XYZ, then to sRGB. Swapping operands changes the result.
    ColorMath::Multiply(inverse, scale, back);
    ColorMath::Multiply(back, kBradford, adapt);
    ColorMath::Multiply(ColorMath::kSrgbMatrix, adapt, a);
}

double LabF(double f)
{
    return f > 0.206893 ? f * f * f : (f - 16.0 / 116.0) / 7.787;
}

// Resamples the input tables into the curves, then runs each grid node through the profile's grid
// and output tables and on to linear sRGB. Only the failure to allocate table->grid is answered
// here; the local vectors throw to ParseIccProfile's handler.
int BuildGrid(ColorTable* table, const Tags& tags, bool lab)
{
    const Lut& lut = tags.a2b0;
    try {
        table->grid.assign(kGridNodes * 3, 0);
    } catch (const std::bad_alloc&) {
        return kIccNoMemory;
    }
    for (int ch = 0; ch < 3; ++ch)
        for (int v = 0; v < 256; ++v)
            table->curves[ch][v] = static_cast<uint16_t>(
                std::clamp(std::lround(Sample(lut.in[ch], v / 255.0)), 0L, 65535L));
    // The output tables are spread over 4096 entries so that a node's value finds its entry by a
    // division by 16: 65535 / 16 truncates to 4095.
    std::vector<double> out[3];
    for (int ch = 0; ch < 3; ++ch) {
        out[ch].resize(4096);
        for (int i = 0; i < 4096; ++i)
            out[ch][i] = Sample(lut.out[ch], i / 4095.0);
    }
    double a[3][3];
    ConnectionToSrgb(a);
    const double g = kGridPoints - 1;
    // One running index writes three values per node with the third channel varying fastest, so
    // the loop order is the layout of the grid.
    size_t at = 0;
    for (int i = 0; i < kGridPoints; ++i)
        for (int j = 0; j < kGridPoints; ++j)
            for (int k = 0; k < kGridPoints; ++k) {
                double v[3];
                InterpolateTetrahedral(lut.grid.data(), static_cast<int>(lut.gridPoints), 3, i / g,
                                       j / g, k / g, v);
                for (int ch = 0; ch < 3; ++ch)
                    v[ch] = out[ch][std::clamp(static_cast<int>(v[ch] / 16), 0, 4095)];
                double xyz[3];
                if (lab) {
                    // The Lab encoding puts L = 100 at 65280 and zero for a and b at 32768, as
                    // 32768 / 256 - 128 = 0.
                    const double l = v[0] / 652.8, aa = v[1] / 256 - 128, bb = v[2] / 256 - 128;
                    const double fy = (l + 16) / 116;
                    xyz[1] = fy > 0.206893 ? fy * fy * fy : l / 903.29;
                    // Lab is relative to the white, so X and Z are scaled by the D50 values that
                    // ConnectionToSrgb starts from.
                    xyz[0] = 0.9642 * LabF(fy + aa / 500);
                    xyz[2] = 0.8249 * LabF(fy - bb / 200);
                } else {
                    for (int ch = 0; ch < 3; ++ch)
                        xyz[ch] = v[ch] / 32768;
                }
                for (int r = 0; r < 3; ++r) {
                    const double node =
                        (a[r][0] * xyz[0] + a[r][1] * xyz[1] + a[r][2] * xyz[2]) * 65535;
                    // Colours outside sRGB are clamped before the cast, because converting an
                    // out-of-range double to an integer is undefined.
                    table->grid[at++] = static_cast<uint16_t>(std::clamp(node, 0.0, 65535.0));
                }
            }
    table->mode = 1;
    return 0;
}

int BuildMatrix(ColorTable* table, const Tags& tags)
{
    double m[3][3];
    // The primaries are stored one colour per row, but the matrix multiplies an RGB column, so
    // each colour becomes a column here.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m[row][col] = tags.primaries[col][row];
    double a[3][3], am[3][3];
    ConnectionToSrgb(a);
    ColorMath::Multiply(a, m, am);
    for (int i = 0; i < 9; ++i) {
        // The matrix is 16.16, so 1.0 becomes 65536. The clamp keeps extreme primaries inside the
        // range of int32_t.
        const double v = std::clamp(65536 * am[i / 3][i % 3], -2147483647.0, 2147483647.0);
        table->matrix[i] = static_cast<int32_t>(v);
    }
    table->grid.clear();
    table->mode = 0;
    return 0;
}

} // namespace

// The table is reset before the bytes are looked at, so a refused header leaves mode at -1. When a
// tag occurs twice the later one counts, even if it proves unreadable.
int ParseIccProfile(ColorTable* table, const uint8_t* bytes, size_t size)
{
    if (table == nullptr)
        return kIccReadError;
    table->mode = -1;
    table->keepWhite = 0;
    table->grid.clear();
    if (bytes == nullptr || size < 132)
        return kIccReadError;
    if (!Is(bytes + 36, "acsp") && !Is(bytes + 36, "nicc"))
        return kIccNotAProfile;
    if (!Is(bytes + 16, "RGB "))
        return kIccNotRgbDisplayOrScanner;
    const bool xyzSpace = Is(bytes + 20, "XYZ ");
    if (!xyzSpace && !Is(bytes + 20, "Lab "))
        return kIccUnusable;
    const bool scanner = Is(bytes + 12, "scnr");
    // A display profile must use XYZ, while a scanner profile may use XYZ or Lab.
    if (!(Is(bytes + 12, "mntr") && xyzSpace) && !scanner)
        return kIccNotRgbDisplayOrScanner;

    const uint32_t count = U32(bytes + 128);
    if (count > kIccMaxTagCount || 132 + 12ull * count > size)
        return kIccReadError;
    Tags tags;
    try {
        for (uint32_t t = 0; t < count; ++t) {
            const uint8_t* entry = bytes + 132 + 12 * t;
            const uint32_t offset = U32(entry + 4), length = U32(entry + 8);
            // Added in 64 bits: an offset of 0xFFFFFFF0 with a length of 0x20 would wrap to 0x10
            // in 32 bits and pass.
            if (static_cast<uint64_t>(offset) + length > size)
                return kIccReadError;
            const uint8_t* tag = bytes + offset;
            if (Is(entry, "A2B0"))
                tags.lut = ReadLut(tag, length, tags.a2b0 = Lut{});
            else if (Is(entry, "rTRC"))
                tags.trc[0] = ReadCurve(tag, length, table->curves[0]);
            else if (Is(entry, "gTRC"))
                tags.trc[1] = ReadCurve(tag, length, table->curves[1]);
            else if (Is(entry, "bTRC"))
                tags.trc[2] = ReadCurve(tag, length, table->curves[2]);
            else if (Is(entry, "rXYZ"))
                tags.xyz[0] = ReadXyz(tag, length, tags.primaries[0]);
            else if (Is(entry, "gXYZ"))
                tags.xyz[1] = ReadXyz(tag, length, tags.primaries[1]);
            else if (Is(entry, "bXYZ"))
                tags.xyz[2] = ReadXyz(tag, length, tags.primaries[2]);
            else if (Is(entry, "wtpt"))
                tags.wtpt = ReadXyz(tag, length, tags.white);
        }
        int result = kIccUnusable;
        // A scanner's lookup table is preferred over its matrix. Both ways need a readable white
        // point tag, though its value enters neither calculation.
        if (tags.lut && tags.wtpt && scanner)
            result = BuildGrid(table, tags, !xyzSpace);
        else if (tags.wtpt &&
                 std::all_of(std::begin(tags.trc), std::end(tags.trc), [](bool b) { return b; }) &&
                 std::all_of(std::begin(tags.xyz), std::end(tags.xyz), [](bool b) { return b; }))
            result = BuildMatrix(table, tags);
        if (result != 0)
            FreeColorTable(table);
        return result;
    } catch (const std::bad_alloc&) {
        FreeColorTable(table);
        return kIccNoMemory;
    }
}

int LoadIccProfile(ColorTable* table, const char* path)
{
    if (table == nullptr)
        return kIccRefusedPath;
    FreeColorTable(table);
    if (path == nullptr || *path == '\0')
        return kIccRefusedPath;
    constexpr std::string_view kPipe = "\\\\.\\pipe\\";
    // The length is tested first because std::equal reads as many characters of path as the prefix
    // has. Letter case is folded for ASCII only, independent of the locale.
    if (std::strlen(path) >= kPipe.size() &&
        std::equal(kPipe.begin(), kPipe.end(), path, [](char a, char b) {
            const auto lower = [](char c) {
                return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
            };
            return lower(a) == lower(b);
        }))
        return kIccRefusedPath;
    LPWSTR wide = nullptr;
    int32_t units = 0;
    if (!AnsiToWideAlloc(path, &wide, &units))
        return kIccCannotOpen;
    const HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    // Freed before the handle is tested, so a failed open needs no clean-up of its own.
    GlobalFree(wide);
    if (file == INVALID_HANDLE_VALUE)
        return kIccCannotOpen;
    // The whole file, up to the cap: a larger one is not read.
    std::vector<uint8_t> bytes;
    int result = 0;
    try {
        // One byte more than the cap, so that a file over the cap shows itself by filling the
        // buffer.
        bytes.resize(kIccMaxFileBytes + 1);
        DWORD total = 0;
        // ReadFile may deliver less than asked, so reading goes on until the buffer is full or a
        // read of 0 bytes marks the end.
        while (total < bytes.size()) {
            DWORD got = 0;
            if (!ReadFile(file, bytes.data() + total, static_cast<DWORD>(bytes.size() - total),
                          &got, nullptr)) {
                result = kIccReadError;
                break;
            }
            if (got == 0)
                break;
            total += got;
        }
        if (result == 0 && total > kIccMaxFileBytes)
            result = kIccReadError;
        if (result == 0)
            result = ParseIccProfile(table, bytes.data(), total);
    } catch (const std::bad_alloc&) {
        result = kIccNoMemory;
    }
    // The handle is closed whatever happened above, as bad_alloc is caught first. A failed close
    // discards a good table but does not replace an earlier error.
    if (!CloseHandle(file) && result == 0) {
        FreeColorTable(table);
        result = kIccCloseError;
    }
    return result;
}

} // namespace Qvpf
