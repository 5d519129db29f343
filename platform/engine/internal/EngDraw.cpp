// The engine's drawing on engine bitmaps and device-surface bands: raster operations, coverage
// of paths through cairo, sampled sources through pixman, and the blit, path, line, gradient,
// blend and transparent services.
#include "platform/engine/internal/EngDraw.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <cairo.h>
#include <pixman.h>

#include "platform/WinEng.h"
#include "platform/emu/EmuPicture.h"
#include "platform/engine/internal/DdiDescribe.h"
#include "platform/engine/internal/DdiDevice.h"
#include "platform/engine/internal/RenderRecord.h"

namespace QvPlatform {

// Rectangles.

RECTL Ordered(const RECTL& r)
{
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

// Rectangles that do not meet give an inverted result, not a zero one: columns 0 to 5 and 8 to 10
// give left 8 and right 5. Callers must test the result with IsEmpty before using its width or
// height.
RECTL Intersect(const RECTL& a, const RECTL& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// An empty rectangle is the neutral element. EngGradientFill starts from an all-zero rectangle and
// adds vertices one by one; without the two tests the point 0,0 would be drawn into the bounds, so
// a first vertex at 100,50 would not give {100, 50, 101, 51}.
RECTL Union(const RECTL& a, const RECTL& b)
{
    if (IsEmpty(a))
        return b;
    if (IsEmpty(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Right and bottom are exclusive, so equal sides hold no pixel, and an inverted rectangle from
// Intersect counts as empty too.
bool IsEmpty(const RECTL& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

// Raster operations.

uint32_t Rop3(uint32_t rop3, uint32_t p, uint32_t s, uint32_t d)
{
    // The common codes are answered directly. They give what the loop below would give for 24-bit
    // operands, without its eight steps for each pixel.
    switch (rop3 & 0xFF) {
    case 0x00:
        return 0;
    case 0xFF:
        return 0xFFFFFF;
    case 0xCC:
        return s;
    case 0xF0:
        return p;
    case 0xAA:
        return d;
    case 0x88:
        return s & d;
    case 0xEE:
        return s | d;
    case 0x66:
        return s ^ d;
    case 0x5A:
        return p ^ d;
    default:
        break;
    }
    uint32_t r = 0;
    // The code is a truth table. Bit k is the result where the pattern bit is bit 2 of k, the
    // source bit is bit 1 and the destination bit is bit 0. For 0x88 the bits 3 and 7 are set,
    // both with source and destination 1, so the terms add up to s & d whatever the pattern. The
    // complements set the top byte, which the final mask removes.
    for (int k = 0; k < 8; ++k)
        if ((rop3 >> k) & 1)
            r |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
    return r & 0xFFFFFF;
}

BYTE Rop3OfMix(MIX mix, bool background)
{
    // By the low four bits of each binary raster operation (R2_WHITE, 16, is 0).
    static constexpr BYTE kRop3[16] = {0xFF, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A,
                                       0x5F, 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA};
    // The foreground mix is in the low byte and the background mix in the next one. With mix
    // 0x0D07 the foreground index is 7, giving 0x5A (pattern XOR destination), and the background
    // index is 13, giving 0xF0 (the pattern). Masking with 0xF keeps the index inside the table.
    const ULONG code = background ? (mix >> 8) & 0xFF : mix & 0xFF;
    return kRop3[code & 0xF];
}

namespace {

bool UsesPattern(BYTE rop3)
{
    // Bits 4 to 7 of the code answer for a pattern bit of 1 and bits 0 to 3 for 0. The pattern
    // matters when the halves differ: 0xF0 compares F with 0 and needs it, 0xCC compares C with C
    // and does not.
    return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F);
}

bool UsesSource(BYTE rop3)
{
    // Codes whose index differs only in the source bit lie two places apart. For 0xCC the shifted
    // half is 0x33 against 0x00, so the source is needed; for 0xAA both sides are 0x22 and it is
    // not.
    return ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
}

bool UsesDestination(BYTE rop3)
{
    // Neighbouring bits differ only in the destination bit. For 0x66 this compares 0x11 with 0x44,
    // so the destination is read; for 0xF0 both sides are 0x50.
    return ((rop3 >> 1) & 0x55) != (rop3 & 0x55);
}

} // namespace

uint32_t CPattern::At(const CDrawTarget& t, LONG x, LONG y) const
{
    if (brush == nullptr || brush->kind == CEngBrush::EKind::Solid)
        return rgb;
    // Subtracting dx and dy turns the target's bitmap coordinates back into surface coordinates. A
    // band that starts at surface column 100 has dx = -100, so its column 3 asks for tile position
    // 103 less the origin. Without this the pattern would restart at the edge of each band.
    return BrushPixel(*brush, tile, x - t.dx - origin.x, y - t.dy - origin.y, t.format);
}

bool CPattern::Foreground(const CDrawTarget& t, LONG x, LONG y) const
{
    // A brush that is not monochrome has no foreground and background bits to tell apart, so it
    // answers true and the foreground ROP applies to the pixel.
    if (brush == nullptr || !brush->monochrome || tile == nullptr)
        return true;
    const LONG w = tile->so.sizlBitmap.cx;
    const LONG h = tile->so.sizlBitmap.cy;
    // C++ keeps the sign of a negative remainder, so the width is added and the remainder taken
    // again. With a width of 8, position -3 gives -3, then 5, which is the right column of the
    // tile to the left of the origin.
    const LONG px = (((x - t.dx - origin.x) % w) + w) % w;
    const LONG py = (((y - t.dy - origin.y) % h) + h) % h;
    uint32_t bit = 0;
    ReadRow(&tile->so, py, px, 1, &bit);
    return bit == brush->foregroundBit;
}

// False means a null brush, with which PaintPath paints nothing. The result holds plain pointers
// to the brush and its tile, so it must not outlive them; the callers here build it inside a
// single drawing call.
bool PatternOf(const BRUSHOBJ* pbo, const POINTL* origin, const CDrawTarget& t, CPattern& out)
{
    out = CPattern{};
    if (origin != nullptr)
        out.origin = *origin;
    if (pbo == nullptr)
        return true;
    if (const CEngBrush* brush = BrushOf(pbo)) {
        if (brush->kind == CEngBrush::EKind::Null)
            return false;
        out.brush = brush;
        out.tile = SurfaceOfHandle(brush->pattern);
        // A solid brush carries a device value that the target's format must turn into RGB. Other
        // brushes hold their RGB already.
        out.rgb =
            brush->kind == CEngBrush::EKind::Solid ? t.format.ToRgb(pbo->iSolidColor) : brush->rgb;
        return true;
    }
    // A brush object that is not the engine's own can be followed only by its solid colour. The
    // value 0xFFFFFFFF is the DDI's mark for a brush that is not solid, and it is painted black
    // here.
    out.rgb = pbo->iSolidColor == 0xFFFFFFFF ? 0 : t.format.ToRgb(pbo->iSolidColor);
    return true;
}

namespace {

// Runs of coverage: a pixel at 128 or more is painted. Eight pixels are looked at at once.
constexpr uint64_t kHighBits = 0x8080808080808080ull;

// Returns the first index from i on whose coverage is at least 128, or n when there is none. A
// byte is at least 128 exactly when its top bit is set, so one mask tests eight bytes, whatever
// the byte order. The word loop skips groups without a painted pixel and the byte loop finds the
// exact index in the next group or in the last few bytes.
LONG NextCovered(const uint8_t* cover, LONG i, LONG n)
{
    for (uint64_t w = 0; i + 8 <= n && (std::memcpy(&w, cover + i, 8), (w & kHighBits) == 0);)
        i += 8;
    while (i < n && cover[i] < 128)
        ++i;
    return i;
}

// The counterpart of NextCovered: a group of eight is skipped only when each of its bytes has the
// top bit set, since a single unpainted pixel ends the run.
LONG NextUncovered(const uint8_t* cover, LONG i, LONG n)
{
    for (uint64_t w = 0;
         i + 8 <= n && (std::memcpy(&w, cover + i, 8), (w & kHighBits) == kHighBits);)
        i += 8;
    while (i < n && cover[i] >= 128)
        ++i;
    return i;
}

// Calls paint(y, first, end) for each run of painted pixels of the area within the target's
// clip (bitmap coordinates; every pixel when there is no coverage).
template <class F>
void ForEachRun(const CDrawTarget& t, const CArea& area, const uint8_t* coverage, F&& paint)
{
    // The runs are given for each clip rectangle in turn, so the clip rectangles must not overlap.
    // A pixel in two of them would be painted twice, and a ROP such as 0x5A would undo its own
    // result.
    for (const RECTL& c : t.clip) {
        const RECTL r = Intersect(c, area.rect);
        if (IsEmpty(r))
            continue;
        const LONG n = r.right - r.left;
        for (LONG y = r.top; y < r.bottom; ++y) {
            if (coverage == nullptr) {
                paint(y, r.left, r.right);
                continue;
            }
            const uint8_t* cover = coverage + area.Index(r.left, y);
            // Offsets count from r.left. Coverage 0, 255, 255, 0, 255 gives the runs 1 to 3 and 4
            // to 5, the end being exclusive. Since NextCovered returns n when nothing is left, the
            // loop ends without an empty run being painted.
            for (LONG i = NextCovered(cover, 0, n); i < n;) {
                const LONG end = NextUncovered(cover, i, n);
                paint(y, r.left + i, r.left + end);
                i = NextCovered(cover, end, n);
            }
        }
    }
}

// A ROP3 that takes no pattern as a function of source and destination, over a row: T's bit
// (s << 1 | d) is the result where the source bit is s and the destination bit d.
template <unsigned T>
void RopOfSourceRow(const uint32_t* s, const uint32_t* d, uint32_t* out, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        // Both inputs are read before out[i] is written, so out may be the same row as d.
        // PaintArea relies on this when it computes the second half of the ROP in place.
        const uint32_t a = s[i], b = d[i];
        uint32_t r = 0;
        if constexpr ((T & 1) != 0)
            r |= ~a & ~b;
        if constexpr ((T & 2) != 0)
            r |= ~a & b;
        if constexpr ((T & 4) != 0)
            r |= a & ~b;
        if constexpr ((T & 8) != 0)
            r |= a & b;
        out[i] = r & 0xFFFFFF;
    }
}

using CSourceRop = void (*)(const uint32_t*, const uint32_t*, uint32_t*, size_t);

template <unsigned... T>
constexpr std::array<CSourceRop, sizeof...(T)> SourceRops(std::integer_sequence<unsigned, T...>)
{
    // One instance of the row loop for each T from 0 to 15, in order, so that half a ROP3 code can
    // be used directly as the index. For T = 12 the terms a & ~b and a & b are kept, which
    // together give the source.
    return {&RopOfSourceRow<T>...};
}

constexpr auto kSourceRops = SourceRops(std::make_integer_sequence<unsigned, 16>());

// The rows of the row-at-a-time path, kept for the call so that no run allocates.
struct CRopRows
{
    std::vector<uint32_t> colors;    // the destination's colours
    std::vector<uint32_t> patternOn; // the ROP's result where the pattern bit is 1
};

// Chooses between the row-at-a-time paths and the general ones in PaintArea and SampleSource. It
// guards no other data, so relaxed loads and stores are enough.
std::atomic<bool> g_rowRops{true};

} // namespace

void UseRowRops(bool on)
{
    g_rowRops.store(on, std::memory_order_relaxed);
}

// Tries the cheapest way first: one value for the whole area, a plain copy of the source, a
// bitwise ROP over whole rows, and last a loop over single pixels. Coverage, source and mask are
// indexed by area.Index, so each one given must hold area.Size() entries. The area is in the
// coordinates of the target bitmap, and pixels outside the target's clip are left alone.
void PaintArea(CDrawTarget& t, const CArea& area, const uint8_t* coverage, const uint32_t* source,
               const CPattern& pattern, ROP4 rop4, const uint8_t* mask)
{
    const BYTE foreground = static_cast<BYTE>(rop4 & 0xFF);
    const BYTE background = static_cast<BYTE>((rop4 >> 8) & 0xFF);
    // The low byte applies to foreground pixels and the next byte to background ones. With 0xCCCC
    // they are equal and there is nothing to choose; 0xAACC copies the source on foreground pixels
    // and keeps the destination on the others.
    const bool twoRops = foreground != background;
    const bool needPattern = UsesPattern(foreground) || (twoRops && UsesPattern(background));
    const bool solidPattern =
        pattern.brush == nullptr || pattern.brush->kind == CEngBrush::EKind::Solid;
    // One buffer serves each run of the call. Runs are cut to the area by ForEachRun, so none is
    // wider than this row.
    std::vector<uint32_t> row(static_cast<size_t>(std::max<LONG>(area.Width(), 0)));
    if (!twoRops && !UsesSource(foreground) && !UsesDestination(foreground) &&
        (solidPattern || !needPattern)) {
        // One value for every pixel painted: runs are written, not computed pixel by pixel.
        std::fill(row.begin(), row.end(), t.format.FromRgb(Rop3(foreground, pattern.rgb, 0, 0)));
        // The row holds the same value throughout, so a run can be written from its beginning
        // whatever column the run starts at.
        ForEachRun(t, area, coverage, [&](LONG y, LONG first, LONG end) {
            WriteRow(t.so, y, first, end - first, row.data());
        });
        return;
    }
    if (!twoRops && foreground == 0xCC && source != nullptr) {
        // The source copied: nothing beneath is read.
        const bool plain = t.format.SameAs(CColorFormat::Bgr()); // values are the colours
        const bool indexed = t.format.mode == PAL_INDEXED;
        // An indexed target answers the nearest entry by a search: runs of one colour ask once.
        uint32_t lastRgb = 0, lastValue = t.format.FromRgb(0);
        ForEachRun(t, area, coverage, [&](LONG y, LONG first, LONG end) {
            const uint32_t* from = source + area.Index(first, y);
            if (plain)
                for (LONG i = 0; i < end - first; ++i)
                    row[static_cast<size_t>(i)] = from[i] & 0xFFFFFF;
            else if (indexed && g_rowRops.load(std::memory_order_relaxed))
                for (LONG i = 0; i < end - first; ++i) {
                    // The remembered pair starts as colour 0 with its value, so a first black
                    // pixel is already answered correctly. It lives outside the run callback and
                    // therefore carries over from one run and one row to the next.
                    if ((from[i] & 0xFFFFFF) != lastRgb) {
                        lastRgb = from[i] & 0xFFFFFF;
                        lastValue = t.format.FromRgb(lastRgb);
                    }
                    row[static_cast<size_t>(i)] = lastValue;
                }
            else
                for (LONG i = 0; i < end - first; ++i)
                    row[static_cast<size_t>(i)] = t.format.FromRgb(from[i]);
            WriteRow(t.so, y, first, end - first, row.data());
        });
        return;
    }
    // 0xAA is left to the general loop, which skips such pixels without touching them. A tiled
    // pattern needs a colour for each column and two ROPs a choice for each pixel, so neither can
    // take this path.
    if (!twoRops && source != nullptr && foreground != 0xAA && (solidPattern || !needPattern) &&
        g_rowRops.load(std::memory_order_relaxed)) {
        // One ROP over a source and a solid pattern or none: bitwise, so whole rows go through
        // a loop of the ROP's two halves, one for each pattern bit, mixed by the pattern.
        const CSourceRop off = kSourceRops[foreground & 0x0F];
        // The high half of the code is the ROP where the pattern bit is 1, the low half where it
        // is 0. For 0xB8 the low half 8 gives s & d and the high half B gives ~s | d. When the
        // pattern is not used the halves are equal, and the low one alone is run.
        const CSourceRop on = kSourceRops[(foreground >> 4) & 0x0F];
        const uint32_t p = needPattern ? pattern.rgb : 0;
        const bool plain = t.format.SameAs(CColorFormat::Bgr()); // values are the colours
        CRopRows rows;
        rows.colors.resize(row.size());
        if (needPattern)
            rows.patternOn.resize(row.size());
        // An indexed target answers the nearest entry by a search: runs of one colour ask once.
        uint32_t lastRgb = 0, lastValue = t.format.FromRgb(0);
        ForEachRun(t, area, coverage, [&](LONG y, LONG first, LONG end) {
            const size_t n = static_cast<size_t>(end - first);
            const uint32_t* from = source + area.Index(first, y);
            ReadRow(t.so, y, first, end - first, row.data());
            // When the target's values are the colours, the row just read is worked on in place
            // and written back. Otherwise the colours get a row of their own and the results are
            // turned back into target values afterwards.
            uint32_t* colors = plain ? row.data() : rows.colors.data();
            if (!plain)
                for (size_t i = 0; i < n; ++i)
                    colors[i] = t.format.ToRgb(row[i]);
            // This half must run first: the next call overwrites the destination colours in place,
            // and both halves need the colours as they were read.
            if (needPattern)
                on(from, colors, rows.patternOn.data(), n);
            off(from, colors, colors, n);
            // The pattern chooses bit by bit between the two results. With pattern 0xFF0000 the
            // red bits come from patternOn and the green and blue bits from the other half. The
            // mask removes the top byte that ~p lets through.
            if (needPattern)
                for (size_t i = 0; i < n; ++i)
                    colors[i] = (p & rows.patternOn[i]) | (~p & colors[i] & 0xFFFFFF);
            if (!plain)
                for (size_t i = 0; i < n; ++i) {
                    // No mask is needed for the comparison: the results above have their top byte
                    // clear, as lastRgb has.
                    if (colors[i] != lastRgb) {
                        lastRgb = colors[i];
                        lastValue = t.format.FromRgb(lastRgb);
                    }
                    row[i] = lastValue;
                }
            WriteRow(t.so, y, first, end - first, row.data());
        });
        return;
    }
    // A tiled brush's row is looked up once for the row: its colours and which are foreground.
    const CEngSurface* tile = solidPattern ? nullptr : pattern.tile;
    // Besides the colours, the tile's row is needed when two ROPs are chosen by the brush's own
    // bits. With a mask the choice comes from there, so the lookup is worth making only if a ROP
    // reads the pattern.
    const bool tileLookups = tile != nullptr && (needPattern || (twoRops && mask == nullptr));
    // The width is used as a divisor below, so it is kept at 1 or more even without a tile.
    const LONG tileWidth = tile != nullptr ? std::max<LONG>(tile->so.sizlBitmap.cx, 1) : 1;
    std::vector<uint32_t> tileColors(static_cast<size_t>(tileWidth));
    std::vector<uint8_t> tileFront(static_cast<size_t>(tileWidth));
    // Where each ROP either keeps the pixel or paints what the pattern alone gives, the tile's
    // row gives each column's pixel value once for the row.
    auto patternOnly = [](BYTE rop3) {
        // Such a ROP gives a result that does not depend on what the pixel held, or leaves the
        // pixel as it is.
        return rop3 == 0xAA || (!UsesSource(rop3) && !UsesDestination(rop3));
    };
    const bool tileValues = tileLookups && mask == nullptr && source == nullptr &&
                            patternOnly(foreground) && patternOnly(background);
    std::vector<uint32_t> tileValue(static_cast<size_t>(tileWidth));
    LONG tileRow = 0;
    // The row number cannot show that nothing is loaded yet, because row 0 is a valid row; hence
    // the separate flag.
    bool tileLoaded = false;
    ForEachRun(t, area, coverage, [&](LONG y, LONG first, LONG end) {
        // Runs come row by row within a clip rectangle, so several runs on one row share a single
        // lookup. Another clip rectangle that starts on another row loads its rows again.
        if (tileLookups && (!tileLoaded || tileRow != y)) {
            for (LONG k = 0; k < tileWidth; ++k) {
                // The target column is chosen so that taking off dx and the origin again, as At
                // and Foreground do, leaves exactly k. Entry k therefore belongs to tile column k,
                // wherever the run starts.
                const LONG x = k + t.dx + pattern.origin.x;
                const size_t at = static_cast<size_t>(k);
                tileColors[at] = pattern.At(t, x, y);
                tileFront[at] = pattern.Foreground(t, x, y) ? 1 : 0;
                const BYTE rop3 = !twoRops || tileFront[at] != 0 ? foreground : background;
                if (tileValues)
                    tileValue[at] =
                        rop3 == 0xAA ? 0 : t.format.FromRgb(Rop3(rop3, tileColors[at], 0, 0));
                // The mark replaces the foreground flag, which is no longer needed here: the ROP
                // of this column is already chosen and its value stored. The run loop leaves
                // columns marked 2 at the value it read.
                if (tileValues && rop3 == 0xAA)
                    tileFront[at] = 2; // kept
            }
            tileRow = y;
            tileLoaded = true;
        }
        // The run is read even where the ROPs ignore the destination, since the pixels that are
        // kept are written back together with the painted ones.
        ReadRow(t.so, y, first, end - first, row.data());
        const size_t columns = static_cast<size_t>(tileWidth);
        // The tile column of the run's first pixel, with the same double remainder as in
        // Foreground. With first = 3, dx = -100, origin 0 and a tile 8 wide, 103 gives column 7;
        // the loops then step on and wrap to 0.
        size_t column =
            tileLookups
                ? static_cast<size_t>(
                      (((first - t.dx - pattern.origin.x) % tileWidth) + tileWidth) % tileWidth)
                : 0;
        if (tileValues) {
            for (LONG x = first; x < end; ++x, column = column + 1 == columns ? 0 : column + 1)
                if (tileFront[column] != 2)
                    row[static_cast<size_t>(x - first)] = tileValue[column];
            WriteRow(t.so, y, first, end - first, row.data());
            return;
        }
        bool changed = false;
        for (LONG x = first; x < end; ++x, column = column + 1 == columns ? 0 : column + 1) {
            const size_t i = area.Index(x, y);
            BYTE rop3 = foreground;
            if (twoRops) {
                // A mask decides first. Without one, the brush's own bits do, from the row looked
                // up above when there is one.
                const bool front = mask != nullptr ? mask[i] != 0
                                   : tileLookups   ? tileFront[column] != 0
                                                   : pattern.Foreground(t, x, y);
                rop3 = front ? foreground : background;
            }
            // Skipping keeps the stored value bit for bit. Going through RGB and back could turn
            // an indexed pixel into another entry of the same colour.
            if (rop3 == 0xAA)
                continue;
            uint32_t& raw = row[static_cast<size_t>(x - first)];
            const uint32_t d = t.format.ToRgb(raw);
            const uint32_t p = !needPattern   ? 0
                               : solidPattern ? pattern.rgb
                               : tileLookups  ? tileColors[column]
                                              : pattern.At(t, x, y);
            const uint32_t s = source != nullptr ? source[i] : 0;
            raw = t.format.FromRgb(Rop3(rop3, p, s, d));
            changed = true;
        }
        // A run in which each pixel was kept needs no write.
        if (changed)
            WriteRow(t.so, y, first, end - first, row.data());
    });
}

// Coverage of paths.

RECTL PathBounds(const CEngPath& path, LONG margin)
{
    // Control points of curves are counted like other points. A Bezier curve lies within the hull
    // of its control points, so the box holds the curve without flattening it, though it may be
    // larger than needed.
    bool first = true;
    FIX l = 0, t = 0, r = 0, b = 0;
    for (const auto& record : path.records)
        for (const POINTFIX& p : record.points) {
            if (first) {
                l = r = p.x;
                t = b = p.y;
                first = false;
            }
            l = std::min(l, p.x);
            r = std::max(r, p.x);
            t = std::min(t, p.y);
            b = std::max(b, p.y);
        }
    // A path without points gives an empty rectangle, with no margin added, so that OnSurface has
    // nothing to draw.
    if (first)
        return {0, 0, 0, 0};
    // FIX values have 16 units to a pixel. Division in C++ rounds toward zero, so negative values
    // are rounded down by hand: -1 gives -1 and -17 gives -2, where plain division would give 0
    // and -1 and cut off a pixel.
    auto floorDiv = [](FIX v) { return static_cast<LONG>(v >= 0 ? v / 16 : -((-v + 15) / 16)); };
    // The added 1 makes the right and bottom sides exclusive: a rightmost point of 160 units lies
    // in column 10, so the box ends at 11 before the margin.
    return {floorDiv(l) - margin, floorDiv(t) - margin, floorDiv(r) + 1 + margin,
            floorDiv(b) + 1 + margin};
}

namespace {

void SetDashes(cairo_t* cr, const LINEATTRS& line, double unit)
{
    if (line.fl & LA_ALTERNATE) {
        const double alternate[] = {1.0, 1.0};
        cairo_set_dash(cr, alternate, 2, 0);
        return;
    }
    // Without a style, or with more than 64 entries, no dashes are set and cairo draws the line
    // solid.
    if (line.cstyle == 0 || line.pstyle == nullptr || line.cstyle > 64)
        return;
    const bool geometric = (line.fl & LA_GEOMETRIC) != 0;
    std::vector<double> lengths;
    double total = 0;
    for (ULONG i = 0; i < line.cstyle; ++i) {
        // The style entries are a union: a geometric line holds floats in pen units, a cosmetic
        // one integers in style units. With a unit of 4, the cosmetic style 3, 1 becomes 12 and 4
        // pixels.
        const double v = geometric ? line.pstyle[i].e : line.pstyle[i].l * unit;
        lengths.push_back(std::max(0.0, v));
        total += lengths.back();
    }
    // Cairo puts its context into an error state when the dash lengths are all zero, and would
    // then draw nothing. Such a style is drawn solid instead. Negative lengths, an error as well,
    // were raised to 0 above.
    if (total <= 0)
        return;
    // A style starting with a gap starts half a period in: the gap is the first length.
    const double offset = (line.fl & LA_STARTGAP) ? lengths.front() : 0;
    cairo_set_dash(cr, lengths.data(), static_cast<int>(lengths.size()), offset);
}

} // namespace

// Returns one byte for each pixel of the area, in area.Index order. With a stroke that has line
// attributes the path is stroked and fillMode is ignored; otherwise it is filled.
std::vector<uint8_t> PathCoverage(const CDrawTarget& t, const CArea& area, const CEngPath& path,
                                  const CStroke* stroke, FLONG fillMode)
{
    const int w = area.Width();
    const int h = area.Height();
    if (w <= 0 || h <= 0)
        return {};
    // Cairo draws into the coverage itself, its rows padded; they are closed up after.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
    // Zero means not covered. Cairo writes straight into this memory, so the vector must keep its
    // size and place until the surface is destroyed.
    std::vector<uint8_t> coverage(static_cast<size_t>(stride) * static_cast<size_t>(h), 0);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(coverage.data(), CAIRO_FORMAT_A8, w, h, stride);
    cairo_t* cr = cairo_create(surface);
    // Without antialiasing a pixel is either fully covered or not at all, so the threshold of 128
    // in ForEachRun has no middle values to decide on.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Strokes run through pixel centres; fills cover the pixels whose centres lie inside.
    const double half = stroke != nullptr ? 0.5 : 0.0;
    // Path points are in surface coordinates. They are moved by the target's shift and then made
    // relative to the area's corner, since cairo's pixel 0,0 is that corner. A point at 160 units
    // with dx = 0 and an area starting at 5 lands at 5.0 for a fill and 5.5 for a stroke.
    const double ox = t.dx - area.rect.left + half;
    const double oy = t.dy - area.rect.top + half;
    auto X = [&](const POINTFIX& p) { return p.x / 16.0 + ox; };
    auto Y = [&](const POINTFIX& p) { return p.y / 16.0 + oy; };
    POINTFIX current{};
    for (const auto& record : path.records) {
        size_t i = 0;
        // The first point of a new subpath is its start, not a segment, so the loops begin at
        // index 1. A record without the flag goes on from cairo's current point, which the record
        // before it left there.
        if ((record.flags & PD_BEGINSUBPATH) && !record.points.empty()) {
            current = record.points[0];
            cairo_move_to(cr, X(current), Y(current));
            i = 1;
        }
        if (record.flags & PD_BEZIERS) {
            // Each curve takes three points and starts where the last one ended: a first record of
            // 7 points holds the start and two curves. An incomplete group at the end is left out.
            for (; i + 2 < record.points.size(); i += 3) {
                const POINTFIX& a = record.points[i];
                const POINTFIX& b = record.points[i + 1];
                const POINTFIX& c = record.points[i + 2];
                cairo_curve_to(cr, X(a), Y(a), X(b), Y(b), X(c), Y(c));
            }
        } else {
            for (; i < record.points.size(); ++i)
                cairo_line_to(cr, X(record.points[i]), Y(record.points[i]));
        }
        // Matters for strokes, which get a join here in place of two end caps. A fill treats open
        // subpaths as closed anyway.
        if ((record.flags & PD_ENDSUBPATH) && (record.flags & PD_CLOSEFIGURE))
            cairo_close_path(cr);
    }
    if (stroke != nullptr && stroke->line != nullptr) {
        const LINEATTRS& line = *stroke->line;
        if (line.fl & LA_GEOMETRIC) {
            static constexpr cairo_line_join_t kJoins[] = {
                CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_BEVEL, CAIRO_LINE_JOIN_MITER};
            static constexpr cairo_line_cap_t kCaps[] = {
                CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE, CAIRO_LINE_CAP_BUTT};
            // The tables follow the order of the JOIN_ and ENDCAP_ values. Limiting the index to 2
            // keeps it inside them, so an unknown value is drawn with a miter join or a butt cap.
            cairo_set_line_join(cr, kJoins[std::min<ULONG>(line.iJoin, 2)]);
            cairo_set_line_cap(cr, kCaps[std::min<ULONG>(line.iEndCap, 2)]);
            cairo_set_miter_limit(cr, std::max(1.0f, line.eMiterLimit));
            // The pen is in world units: stroke under the linear part of the transform.
            const XFORML& m = stroke->xform;
            const double det =
                static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21;
            double width = std::max(0.0f, line.elWidth.e);
            // Cairo cannot use a matrix that has no inverse and would put the context into an
            // error state. For a degenerate transform the width alone is scaled, by the larger of
            // its two diagonal entries.
            if (std::abs(det) > 1e-9) {
                cairo_matrix_t matrix;
                cairo_matrix_init(&matrix, m.eM11, m.eM12, m.eM21, m.eM22, 0, 0);
                // Set after the path has been built. Cairo has already stored the points in device
                // space, so only the pen is changed; set earlier, it would transform the points as
                // well. With eM11 = 2, eM22 = 1 and width 3, a vertical line comes out 6 pixels
                // wide and a horizontal one 3 pixels thick.
                cairo_set_matrix(cr, &matrix);
            } else {
                width *= std::max(std::abs(m.eM11), std::abs(m.eM22));
            }
            // A width of 0 would stroke nothing, so it becomes 1 in the units of the matrix set
            // above.
            cairo_set_line_width(cr, width > 0 ? width : 1);
            SetDashes(cr, line, 1);
        } else {
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
            // A cosmetic line holds its width as an integer in pixels and no matrix is applied, so
            // the pen does not grow with the transform. Its dash lengths are scaled by the
            // target's style unit instead.
            cairo_set_line_width(cr, std::max<LONG>(1, line.elWidth.l));
            SetDashes(cr, line, t.styleUnit);
        }
        cairo_stroke(cr);
    } else {
        cairo_set_fill_rule(cr, fillMode == FP_WINDINGMODE ? CAIRO_FILL_RULE_WINDING
                                                           : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    // Pending drawing is finished before the bytes are read, and the surface is gone before the
    // rows are moved and the vector is resized.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    if (stride != w) {
        // Row 0 is already in place. Going upwards, each row moves to a lower address and
        // overwrites only bytes already moved or padding. With w = 10 and a stride of 12, row 1
        // goes from byte 12 to byte 10; the ranges overlap, which is why memmove is used.
        for (int y = 1; y < h; ++y)
            std::memmove(coverage.data() + static_cast<size_t>(y) * w,
                         coverage.data() + static_cast<size_t>(y) * stride, static_cast<size_t>(w));
        coverage.resize(area.Size());
    }
    return coverage;
}

// Sampled sources.

std::vector<uint32_t> SampleSource(const CDrawTarget& t, const CArea& area, const SURFOBJ* src,
                                   XLATEOBJ* pxlo, const RECTL& dst, const RECTL& srcRect,
                                   std::vector<uint32_t>* rawValues)
{
    // Filled before the early return below, so that a caller can index it by area pixel even when
    // nothing was sampled.
    if (rawValues != nullptr)
        rawValues->assign(area.Size(), 0);
    const RECTL d = Ordered(dst);
    const RECTL s = Ordered(srcRect);
    const RECTL bounds{0, 0, src->sizlBitmap.cx, src->sizlBitmap.cy};
    // The part of the source rectangle that exists in the bitmap. Only this part is read; area
    // pixels that map outside it get colour 0 and raw value 0.
    const RECTL have = Intersect(s, bounds);
    if (IsEmpty(d) || IsEmpty(s) || IsEmpty(have) || area.Empty() || !HasBits(src))
        return std::vector<uint32_t>(area.Size(), 0);
    const CColorFormat srcFormat = FormatOf(src);
    const int srcBits = BitsOfFormat(src->iBitmapFormat);
    // Besides equal sizes, both rectangles must run the same way on each axis. Two reversed
    // rectangles cancel each other, so they count as not mirrored.
    const bool unscaled = d.right - d.left == s.right - s.left &&
                          d.bottom - d.top == s.bottom - s.top &&
                          (dst.right < dst.left) == (srcRect.right < srcRect.left) &&
                          (dst.bottom < dst.top) == (srcRect.bottom < srcRect.top);
    // With each value below 0x4000 in magnitude, a shift made of three of them stays below 0xC000,
    // so the sums in the direct path cannot overflow.
    const auto small = [](const RECTL& r) {
        return std::max({std::abs(r.left), std::abs(r.top), std::abs(r.right),
                         std::abs(r.bottom)}) < 0x4000;
    };
    if (unscaled && small(d) && small(s) && small(area.rect) && std::abs(t.dx) < 0x4000 &&
        std::abs(t.dy) < 0x4000 && g_rowRops.load(std::memory_order_relaxed)) {
        // One source pixel a pixel, none mirrored: the nearest pixel is the one at the same
        // offset, so rows are read straight into place (what pixman samples, without its passes
        // and copies).
        std::vector<uint32_t> out(area.Size(), 0);
        // As below: colours that went through pixman keep their low 24 bits only.
        const bool sampledColors =
            rawValues == nullptr && static_cast<size_t>(have.right - have.left) *
                                            static_cast<size_t>(have.bottom - have.top) <=
                                        area.Size();
        // Adding the shift to an area column gives the source column. With s.left = 10, d.left =
        // 50 and dx = -40, the rectangle starts at area column 10 and the shift is 0, so column 10
        // reads source column 10.
        const LONG shiftX = s.left - d.left - t.dx, shiftY = s.top - d.top - t.dy;
        // Cuts the columns to those whose source pixel exists. The loop below tests first < end as
        // well, because the two ranges may not meet at all.
        const LONG first = std::max(area.rect.left, have.left - shiftX);
        const LONG end = std::min(area.rect.right, have.right - shiftX);
        CRowColors colors(pxlo, srcBits, srcFormat, t.format, area.Size());
        const bool cutToRgb = sampledColors && !colors.GivesRgbOnly();
        for (LONG y = std::max(area.rect.top, have.top - shiftY);
             first < end && y < std::min(area.rect.bottom, have.bottom - shiftY); ++y) {
            uint32_t* at = out.data() + area.Index(first, y);
            const size_t n = static_cast<size_t>(end - first);
            ReadRow(src, y + shiftY, first + shiftX, end - first, at);
            // Convert works in place, so the raw values have to be saved before it runs.
            if (rawValues != nullptr)
                std::copy(at, at + n, rawValues->data() + area.Index(first, y));
            colors.Convert(at, n);
            if (cutToRgb)
                for (size_t i = 0; i < n; ++i)
                    at[i] &= 0xFFFFFF;
        }
        return out;
    }
    // The source pixels as they are.
    const int sw = have.right - have.left;
    const int sh = have.bottom - have.top;
    // The existing part of the source is copied without padding, so a row of it is sw values and
    // the pixman images below can use sw * 4 as their stride.
    std::vector<uint32_t> raw(static_cast<size_t>(sw) * sh);
    for (int y = 0; y < sh; ++y)
        ReadRow(src, have.top + y, have.left, sw, raw.data() + static_cast<size_t>(y) * sw);
    // A 32-bit source has a top byte that must survive, for instance as alpha. One pass carries 24
    // bits, so such a source needs a second one.
    const bool wide = BitsOfFormat(src->iBitmapFormat) == 32;
    // Destination pixel centre (area pixel + 0.5) to source position, mirrored for a reversed
    // rectangle on either side.
    const double scaleX = static_cast<double>(s.right - s.left) / (d.right - d.left);
    const double scaleY = static_cast<double>(s.bottom - s.top) / (d.bottom - d.top);
    const bool flipX = (dst.right < dst.left) != (srcRect.right < srcRect.left);
    const bool flipY = (dst.bottom < dst.top) != (srcRect.bottom < srcRect.top);
    const double callX = area.rect.left - t.dx - d.left; // area column 0 in the rectangle
    const double callY = area.rect.top - t.dy - d.top;
    pixman_f_transform_t f;
    pixman_f_transform_init_identity(&f);
    // The transform leads from area pixels to source pixels, and pixman evaluates it at pixel
    // centres. For source columns 0 to 10 stretched to 20 pixels the scale is 0.5 and the offset
    // 0, so column 3 reads 3.5 * 0.5 = 1.75, which is pixel 1. Mirrored, the scale is -0.5 and the
    // offset 10, giving 8.25 and pixel 8. Offsets count from have.left, where the copied pixels
    // begin.
    f.m[0][0] = flipX ? -scaleX : scaleX;
    f.m[0][2] =
        flipX ? (s.right - have.left) - callX * scaleX : callX * scaleX + (s.left - have.left);
    f.m[1][1] = flipY ? -scaleY : scaleY;
    f.m[1][2] =
        flipY ? (s.bottom - have.top) - callY * scaleY : callY * scaleY + (s.top - have.top);
    pixman_transform_t transform;
    pixman_transform_from_pixman_f_transform(&transform, &f);
    // Each pass moves 24 bits with an opaque alpha, so that pixman marks what it reached.
    auto pass = [&](uint32_t shift) {
        std::vector<uint32_t> bits(raw.size());
        for (size_t i = 0; i < raw.size(); ++i)
            bits[i] = ((raw[i] >> shift) & 0xFFFFFF) | 0xFF000000u;
        pixman_image_t* source =
            pixman_image_create_bits(PIXMAN_a8r8g8b8, sw, sh, bits.data(), sw * 4);
        std::vector<uint32_t> sampled(area.Size(), 0);
        pixman_image_t* target = pixman_image_create_bits(
            PIXMAN_a8r8g8b8, area.Width(), area.Height(), sampled.data(), area.Width() * 4);
        pixman_image_set_transform(source, &transform);
        pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
        // Outside the source this mode gives transparent zero, so the alpha byte of a sampled
        // pixel tells whether a source pixel was reached.
        pixman_image_set_repeat(source, PIXMAN_REPEAT_NONE);
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0,
                                 area.Width(), area.Height());
        pixman_image_unref(target);
        pixman_image_unref(source);
        return sampled;
    };
    if (rawValues == nullptr && raw.size() <= area.Size()) {
        // No more source pixels than the area has: each source pixel's colour is found once and
        // the colours sampled.
        CRowColors(pxlo, srcBits, srcFormat, t.format, raw.size()).Convert(raw.data(), raw.size());
        std::vector<uint32_t> colors = pass(0);
        // Reached pixels lose the alpha that served as their mark; the rest become 0.
        for (uint32_t& c : colors)
            c = (c >> 24) != 0 ? c & 0xFFFFFF : 0;
        return colors;
    }
    std::vector<uint32_t> out(area.Size(), 0);
    const std::vector<uint32_t> low = pass(0);
    const std::vector<uint32_t> top = wide ? pass(24) : std::vector<uint32_t>();
    std::vector<bool> reached(low.size());
    for (size_t i = 0; i < low.size(); ++i) {
        reached[i] = (low[i] >> 24) != 0; // else outside the source
        if (!reached[i])
            continue;
        // A value 0x80FF0000 went through the passes as FF0000 and as 80, and is put together
        // again here. The raw value is stored before the colours are translated below.
        out[i] = (low[i] & 0xFFFFFF) | (wide ? (top[i] & 0xFF) << 24 : 0);
        if (rawValues != nullptr)
            (*rawValues)[i] = out[i];
    }
    CRowColors(pxlo, srcBits, srcFormat, t.format, out.size()).Convert(out.data(), out.size());
    // The conversion also ran over the unreached entries and may have turned their 0 into some
    // colour, so they are cleared again.
    for (size_t i = 0; i < out.size(); ++i)
        if (!reached[i])
            out[i] = 0;
    return out;
}

void SetLinePath(CEngPath& path, LONG x1, LONG y1, LONG x2, LONG y2)
{
    CEngPath::CRecord record;
    record.flags = PD_BEGINSUBPATH | PD_ENDSUBPATH;
    // Whole pixels become FIX units of 1/16: x = 10 is stored as 160. Coordinates beyond about 134
    // million in either direction would not fit after this multiplication.
    record.points = {{x1 * 16, y1 * 16}, {x2 * 16, y2 * 16}};
    path.records.push_back(std::move(record));
    path.Finish(false);
}

// Running a service on a surface.

namespace {

QvEmu::CPicture PictureOf(const SURFOBJ* so, const CColorFormat& format)
{
    QvEmu::CPicture picture;
    picture.width = so->sizlBitmap.cx;
    picture.height = so->sizlBitmap.cy;
    // The picture holds RGB in rows without gaps, whatever format and row padding the surface has.
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    std::vector<uint32_t> row(static_cast<size_t>(picture.width));
    for (LONG y = 0; y < picture.height; ++y) {
        ReadRow(so, y, 0, picture.width, row.data());
        for (LONG x = 0; x < picture.width; ++x)
            picture.pixels[static_cast<size_t>(y) * picture.width + x] = format.ToRgb(row[x]);
    }
    return picture;
}

// The band (the device surface's pixels at bounds) as the page holds them: read from the
// engine's sheet of the page when the surface has one; else the driver copies them back.
BOOL ReadBand(CDdiDevice* device, SURFOBJ* pso, SURFOBJ* bandSo, const RECTL& bounds,
              CEngXlate& same)
{
    // Not every surface object has an engine surface behind it. Without one, or without a sheet,
    // the driver's CopyBits is the one way to get the pixels; the translation passed maps the
    // palette to itself, so values arrive unchanged.
    const CEngSurface* own = SurfaceOf(pso);
    const LONG w = bounds.right - bounds.left;
    if (own == nullptr || own->pageSheet == nullptr) {
        RECTL bandRect{0, 0, w, bounds.bottom - bounds.top};
        POINTL origin{bounds.left, bounds.top};
        return device->CopyBits(bandSo, pso, nullptr, &same.xo, &bandRect, &origin);
    }
    const SURFOBJ* sheet = own->pageSheet;
    const CColorFormat sheetFormat = FormatOf(sheet);
    const CColorFormat& bandFormat = device->Palette();
    const bool convert = !sheetFormat.SameAs(bandFormat);
    const uint32_t white = bandFormat.FromRgb(0xFFFFFF);
    const LONG sx = bounds.left + own->pageSheetOffset.x;
    // The columns of the band that lie on the sheet. With sx = -5 and a band 20 wide on a larger
    // sheet, x0 is 0 and x1 is 15: the first five pixels stay white and the others are read from
    // sheet column 0 on.
    const LONG x0 = std::max<LONG>(sx, 0);
    const LONG x1 = std::min<LONG>(sx + w, sheet->sizlBitmap.cx);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (LONG y = bounds.top; y < bounds.bottom; ++y) {
        // The row is made white again each time, so that places off the sheet read as blank paper
        // and not as the row before.
        std::fill(row.begin(), row.end(), white);
        const LONG sy = y + own->pageSheetOffset.y;
        if (sy >= 0 && sy < sheet->sizlBitmap.cy && x0 < x1) {
            uint32_t* part = row.data() + (x0 - sx);
            ReadRow(sheet, sy, x0, x1 - x0, part);
            if (convert)
                for (LONG i = 0; i < x1 - x0; ++i)
                    part[i] = bandFormat.FromRgb(sheetFormat.ToRgb(part[i]));
        }
        WriteRow(bandSo, y - bounds.top, 0, w, row.data());
    }
    return TRUE;
}

// The band's pixels within the clip onto the surface's sheet of the page.
void WriteBandToSheet(const CEngSurface& own, const SURFOBJ* bandSo, const CColorFormat& bandFormat,
                      const std::vector<RECTL>& clip, const RECTL& bounds)
{
    SURFOBJ* sheet = own.pageSheet;
    const CColorFormat sheetFormat = FormatOf(sheet);
    const bool convert = !sheetFormat.SameAs(bandFormat);
    // The sheet's extent in surface coordinates, which are those of the clip. With an offset of 20
    // and a sheet 100 wide it runs from -20 to 80. Cutting the clip to it keeps the writes below
    // inside the sheet.
    const RECTL sheetRect{-own.pageSheetOffset.x, -own.pageSheetOffset.y,
                          sheet->sizlBitmap.cx - own.pageSheetOffset.x,
                          sheet->sizlBitmap.cy - own.pageSheetOffset.y};
    std::vector<uint32_t> row;
    for (const RECTL& c : clip) {
        const RECTL r = Intersect(c, sheetRect);
        if (IsEmpty(r))
            continue;
        row.resize(static_cast<size_t>(r.right - r.left));
        for (LONG y = r.top; y < r.bottom; ++y) {
            // Three coordinate systems meet here: r is on the surface, taking off the corner of
            // bounds gives the band, and adding the offset gives the sheet. The clip rectangles
            // must lie within bounds, since the band holds nothing beyond.
            ReadRow(bandSo, y - bounds.top, r.left - bounds.left, r.right - r.left, row.data());
            if (convert)
                for (uint32_t& v : row)
                    v = sheetFormat.FromRgb(bandFormat.ToRgb(v));
            WriteRow(sheet, y + own.pageSheetOffset.y, r.left + own.pageSheetOffset.x,
                     r.right - r.left, row.data());
        }
    }
}

double StyleUnitOf(const SURFOBJ* pso)
{
    // Surfaces without an engine surface behind them use 1, so their dash lengths are taken as
    // pixels.
    if (const CEngSurface* s = SurfaceOf(pso))
        return s->styleUnit;
    return 1;
}

} // namespace

// Runs a drawing callback on any surface. A surface with bits is drawn on directly. For a device
// surface the affected rectangle is fetched into a temporary bitmap, drawn there and copied back,
// so the callback has to work with whichever shift, format and clip the target carries. The
// callback is not called when nothing is left to draw.
BOOL OnSurface(const char* name, SURFOBJ* pso, CLIPOBJ* pco, RECTL bounds,
               const std::function<std::string()>& describe,
               const std::function<BOOL(CDrawTarget&, const CArea&)>& draw)
{
    if (pso == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const RECTL surfaceRect{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
    // Ordering comes first, because a mirrored rectangle would count as empty after the
    // intersection. The clip's bounds narrow the area further, which for a device surface also
    // makes the band smaller; a trivial clip sets no limit, so its bounds are not used.
    bounds =
        Intersect(Intersect(Ordered(bounds), surfaceRect),
                  pco != nullptr && pco->iDComplexity != DC_TRIVIAL ? pco->rclBounds : surfaceRect);
    if (HasBits(pso)) {
        CDrawTarget t;
        t.so = pso;
        t.format = FormatOf(pso);
        t.clip = ClipRects(pco, surfaceRect);
        t.styleUnit = StyleUnitOf(pso);
        // An area clipped away is a success, not an error.
        const BOOL result = IsEmpty(bounds) ? TRUE : draw(t, CArea{bounds});
        // Calls from elsewhere, such as the engine's own use of these services, are left out of
        // the record on surfaces with bits.
        if (InPluginCall() && RecordingOn())
            RecordEngineCall(name, describe(), BoolText(result));
        return result;
    }
    if (pso->iType != STYPE_DEVICE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A device surface: GDI reads the band back (from its sheet of the page, or else from the
    // driver), draws it and sends it back.
    CDdiDevice* device = HookingDevice(pso, HOOK_COPYBITS);
    // The finished band can go back to the device only through the driver's CopyBits, so without
    // that hook the call is refused before anything is drawn.
    if (device == nullptr) {
        if (RecordingOn())
            RecordEngineCall(name, describe(), "FALSE (no DrvCopyBits)");
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    // Tested before the band is made, so that no bitmap of zero size is asked for.
    if (IsEmpty(bounds)) {
        if (RecordingOn())
            RecordEngineCall(name, describe(), "TRUE");
        return TRUE;
    }
    const SIZEL size{bounds.right - bounds.left, bounds.bottom - bounds.top};
    HSURF band = NewEngineBitmap(size, pso->iBitmapFormat, true, device->Palette());
    SURFOBJ* bandSo = band != nullptr ? EngLockSurface(band) : nullptr;
    // Creation and locking can fail separately. If only the lock failed, the bitmap exists and has
    // to be deleted here.
    if (bandSo == nullptr) {
        if (band != nullptr)
            EngDeleteSurface(band);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // Dashes must come out the same length as on the surface itself, so the band takes over its
    // style unit.
    if (const CEngSurface* own = SurfaceOf(pso))
        SurfaceOf(bandSo)->styleUnit = own->styleUnit;
    CEngXlate same(device->Palette(), device->Palette());
    RECTL bandRect{0, 0, size.cx, size.cy};
    BOOL result = ReadBand(device, pso, bandSo, bounds, same);
    if (result) {
        CDrawTarget t;
        t.so = bandSo;
        // Surface coordinates become band coordinates by these shifts: with bounds.left = 100,
        // surface column 103 is band column 3. The clip below is moved by the same amounts.
        t.dx = -bounds.left;
        t.dy = -bounds.top;
        t.format = device->Palette();
        t.styleUnit = SurfaceOf(bandSo)->styleUnit;
        for (const RECTL& r : ClipRects(pco, bounds))
            t.clip.push_back({r.left - bounds.left, r.top - bounds.top, r.right - bounds.left,
                              r.bottom - bounds.top});
        result = draw(t, CArea{bandRect});
    }
    std::optional<QvEmu::CPicture> picture;
    // Taken before the copy to the device, so the record shows what was sent even if the driver
    // then fails.
    if (RecordingOn())
        picture = PictureOf(bandSo, device->Palette());
    if (result) {
        // The clip is handed to the driver as well. Band pixels outside it still hold what
        // ReadBand delivered. The rectangle and point are local copies because the call takes
        // pointers to data it could change.
        POINTL zero{0, 0};
        RECTL target = bounds;
        result = device->CopyBits(pso, bandSo, pco, &same.xo, &target, &zero);
    }
    // The sheet follows the device only after the driver has accepted the band. A later ReadBand
    // on this surface then finds this drawing on the sheet.
    if (result)
        if (CEngSurface* own = SurfaceOf(pso); own != nullptr && own->pageSheet != nullptr &&
                                               own->sheetTakesBands && own->engineCall) {
            WriteBandToSheet(*own, bandSo, device->Palette(), ClipRects(pco, bounds), bounds);
            own->sheetFed = true;
        }
    if (RecordingOn())
        RecordEngineCall(name, describe(), BoolText(result), std::move(picture),
                         RECT{bounds.left, bounds.top, bounds.right, bounds.bottom});
    // Reached after a failed read, draw or copy too, so the band is released on each path once it
    // has been locked. Unlocking comes before deletion.
    EngUnlockSurface(bandSo);
    EngDeleteSurface(band);
    return result;
}

namespace {

// The mask surface's bits over the area (1: foreground), stretched like the source.
std::vector<uint8_t> MaskOf(const CDrawTarget& t, const CArea& area, SURFOBJ* mask,
                            const RECTL& dst, const RECTL& maskRect)
{
    std::vector<uint32_t> raw;
    // Only the raw values are wanted: a mask bit is a choice, not a colour, so no translation is
    // passed and the returned colours are dropped. Places outside the mask surface stay 0 and
    // count as background.
    SampleSource(t, area, mask, nullptr, dst, maskRect, &raw);
    std::vector<uint8_t> out(raw.size());
    for (size_t i = 0; i < raw.size(); ++i)
        out[i] = raw[i] != 0 ? 1 : 0;
    return out;
}

// The common core of the bit block services. Each of them reduces its arguments to a destination
// rectangle, an optional source rectangle and a ROP4, and the sampling here takes care of scaling
// and mirroring.
BOOL Blit(const char* name, SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
          XLATEOBJ* pxlo, const RECTL& dst, const RECTL* srcRect, const POINTL* pptlMask,
          BRUSHOBJ* pbo, const POINTL* pptlBrush, ROP4 rop4)
{
    const BYTE fg = static_cast<BYTE>(rop4 & 0xFF);
    const BYTE bg = static_cast<BYTE>((rop4 >> 8) & 0xFF);
    const bool needSource = UsesSource(fg) || UsesSource(bg);
    // The source is checked only if one of the ROPs reads it. A pattern fill with 0xF0F0 may come
    // without a source, and a source passed along with it is not looked at.
    if (needSource && (psoSrc == nullptr || srcRect == nullptr || !HasBits(psoSrc))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto describe = [&] {
        return DescribeRect(&dst) + " rop4=" + Hex(rop4) + " " + DescribeClip(pco) + " " +
               DescribeBrush(pbo);
    };
    return OnSurface(name, psoDest, pco, dst, describe, [&](CDrawTarget& t, const CArea& area) {
        CPattern pattern;
        PatternOf(pbo, pptlBrush, t, pattern);
        std::vector<uint32_t> source;
        if (needSource)
            source = SampleSource(t, area, psoSrc, pxlo, dst, *srcRect);
        std::vector<uint8_t> mask;
        // With equal ROPs a mask would change nothing and is not read. With two ROPs and no mask,
        // PaintArea chooses by the brush's own bits.
        if (psoMask != nullptr && HasBits(psoMask) && fg != bg) {
            const RECTL d = Ordered(dst);
            const POINTL m = pptlMask != nullptr ? *pptlMask : POINTL{0, 0};
            mask = MaskOf(t, area, psoMask, d,
                          RECTL{m.x, m.y, m.x + d.right - d.left, m.y + d.bottom - d.top});
        }
        PaintArea(t, area, nullptr, needSource ? source.data() : nullptr, pattern, rop4,
                  mask.empty() ? nullptr : mask.data());
        return TRUE;
    });
}

BOOL PaintPath(const char* name, SURFOBJ* pso, CEngPath& path, CLIPOBJ* pco, const CStroke* stroke,
               BRUSHOBJ* pbo, POINTL* brushOrg, MIX mix, FLONG fillMode)
{
    LONG margin = 2;
    if (stroke != nullptr && stroke->line != nullptr && (stroke->line->fl & LA_GEOMETRIC)) {
        const XFORML& m = stroke->xform;
        // A geometric pen reaches beyond the path, furthest at a miter. Width 4, a largest matrix
        // entry of 2 and a miter limit of 10 give 80, and with the basic margin 82 pixels. Too
        // large a margin costs time only; too small a one would cut off the stroke, as the bounds
        // limit what is drawn.
        const double scale = std::max(
            {std::abs(m.eM11), std::abs(m.eM12), std::abs(m.eM21), std::abs(m.eM22), 1.0f});
        margin += static_cast<LONG>(
            std::ceil(stroke->line->elWidth.e * scale * std::max(1.0f, stroke->line->eMiterLimit)));
    }
    // Both mixes are ROPs of pattern and destination, so PaintArea needs no source. Mix 0x0D0D
    // becomes 0xF0F0, which paints the brush alone.
    const ROP4 rop4 = Rop3OfMix(mix) | (Rop3OfMix(mix, true) << 8);
    auto describe = [&] {
        return DescribePath(&path.po) + " " + DescribeClip(pco) + " " + DescribeBrush(pbo) +
               (stroke != nullptr ? " " + DescribeLine(stroke->line) : "") + " " + DescribeMix(mix);
    };
    return OnSurface(name, pso, pco, PathBounds(path, margin), describe,
                     [&](CDrawTarget& t, const CArea& area) {
                         CPattern pattern;
                         // A null brush draws nothing and the call still succeeds. Testing it
                         // first saves the work of computing the coverage.
                         if (!PatternOf(pbo, brushOrg, t, pattern))
                             return TRUE;
                         const auto coverage = PathCoverage(t, area, path, stroke, fillMode);
                         PaintArea(t, area, coverage.data(), nullptr, pattern, rop4);
                         return TRUE;
                     });
}

CStroke StrokeOf(XFORMOBJ* pxo, LINEATTRS* la)
{
    CStroke stroke;
    stroke.line = la;
    // Without an engine transform behind the object, the stroke keeps the transform it was created
    // with. The line attributes are only pointed to and must live until the drawing is done.
    if (const CEngXform* xform = XformOf(pxo))
        stroke.xform = xform->m;
    return stroke;
}

} // namespace

} // namespace QvPlatform

using namespace QvPlatform;

extern "C" {

BOOL APIENTRY EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor)
{
    if (!HasBits(pso) || prcl == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Cutting to the surface keeps the writes inside the bitmap, since there is no clip object
    // here to do it.
    const RECTL r = Intersect(Ordered(*prcl), {0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy});
    if (!IsEmpty(r)) {
        // The colour is a value of the surface's own format and is written as it is, without
        // passing through RGB.
        std::vector<uint32_t> row(static_cast<size_t>(r.right - r.left), iColor);
        for (LONG y = r.top; y < r.bottom; ++y)
            WriteRow(pso, y, r.left, r.right - r.left, row.data());
    }
    // This service does not go through OnSurface, so it makes its record itself, under the same
    // condition.
    if (InPluginCall() && RecordingOn())
        RecordEngineCall("EngEraseSurface", DescribeRect(prcl) + " color=" + Hex(iColor), "TRUE");
    return TRUE;
}

BOOL APIENTRY EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                        XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                        BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4)
{
    if (prclTrg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const RECTL dst = Ordered(*prclTrg);
    // The source takes the destination's size, so there is no scaling, and as both rectangles are
    // ordered there is no mirroring either. Without a source point Blit receives no source
    // rectangle and refuses ROPs that read a source.
    RECTL src{};
    if (pptlSrc != nullptr)
        src = {pptlSrc->x, pptlSrc->y, pptlSrc->x + dst.right - dst.left,
               pptlSrc->y + dst.bottom - dst.top};
    return Blit("EngBitBlt", psoTrg, psoSrc, psoMask, pco, pxlo, dst,
                pptlSrc != nullptr ? &src : nullptr, pptlMask, pbo, pptlBrush, rop4);
}

BOOL APIENTRY EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          RECTL* prclDest, POINTL* pptlSrc)
{
    if (prclDest == nullptr || pptlSrc == nullptr || psoSrc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const RECTL dst = Ordered(*prclDest);
    const RECTL src{pptlSrc->x, pptlSrc->y, pptlSrc->x + dst.right - dst.left,
                    pptlSrc->y + dst.bottom - dst.top};
    // Both halves of 0xCCCC copy the source, so no mask or brush is needed. The source rectangle
    // again has the size of the destination.
    return Blit("EngCopyBits", psoDest, psoSrc, nullptr, pco, pxlo, dst, &src, nullptr, nullptr,
                nullptr, 0xCCCC);
}

BOOL APIENTRY EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, COLORADJUSTMENT*, POINTL*, RECTL* prclDest,
                               RECTL* prclSrc, POINTL* pptlMask, ULONG, BRUSHOBJ* pbo, ROP4 rop4)
{
    if (prclDest == nullptr || prclSrc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The rectangles are passed on unordered. A reversed side is how a mirrored copy is asked for,
    // and SampleSource compares the direction of both to find it.
    return Blit("EngStretchBltROP", psoDest, psoSrc, psoMask, pco, pxlo, *prclDest, prclSrc,
                pptlMask, pbo, nullptr, rop4);
}

BOOL APIENTRY EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                            XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                            RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode)
{
    if (prclDest == nullptr || prclSrc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    (void)pca;
    (void)pptlHTOrg;
    (void)iMode;
    // A mask makes it a masked copy: source where the mask is set, the destination elsewhere.
    return Blit("EngStretchBlt", psoDest, psoSrc, psoMask, pco, pxlo, *prclDest, prclSrc, pptlMask,
                nullptr, nullptr, psoMask != nullptr ? 0xAACC : 0xCCCC);
}

BOOL APIENTRY EngPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        COLORADJUSTMENT*, POINTL*, POINTFIX* pptfx, RECTL* prcl, POINTL*, ULONG)
{
    if (pptfx == nullptr || prcl == nullptr || !HasBits(psoSrc)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const POINTFIX p0 = pptfx[0], p1 = pptfx[1], p2 = pptfx[2];
    // Three corners are given: p0 for the source's top left, p1 for its top right and p2 for its
    // bottom left. The fourth follows because opposite sides are parallel: 0,0 with 160,0 and
    // 32,80 gives 192,80.
    const POINTFIX p3{p1.x + p2.x - p0.x, p1.y + p2.y - p0.y};
    const FIX xs[] = {p0.x, p1.x, p2.x, p3.x};
    const FIX ys[] = {p0.y, p1.y, p2.y, p3.y};
    // Division by 16 rounds toward zero, so one pixel is added before and two after to hold the
    // whole shape: a least value of -8 gives 0 and then -1, the column it really lies in.
    const RECTL bounds{
        *std::min_element(xs, xs + 4) / 16 - 1, *std::min_element(ys, ys + 4) / 16 - 1,
        *std::max_element(xs, xs + 4) / 16 + 2, *std::max_element(ys, ys + 4) / 16 + 2};
    const RECTL src = Ordered(*prcl);
    auto describe = [&] {
        char text[160];
        std::snprintf(text, sizeof(text), "(%d,%d)(%d,%d)(%d,%d) ", p0.x, p0.y, p1.x, p1.y, p2.x,
                      p2.y);
        return text + DescribeRect(prcl) + " " + DescribeClip(pco);
    };
    return OnSurface(
        "EngPlgBlt", psoTrg, pco, bounds, describe, [&](CDrawTarget& t, const CArea& area) {
            const int sw = src.right - src.left, sh = src.bottom - src.top;
            if (sw <= 0 || sh <= 0)
                return TRUE;
            std::vector<uint32_t> raw(static_cast<size_t>(sw) * sh);
            for (int y = 0; y < sh; ++y) {
                ReadRow(psoSrc, src.top + y, src.left, sw,
                        raw.data() + static_cast<size_t>(y) * sw);
            }
            // The top byte is made opaque so that, after sampling, it tells which area pixels lie
            // inside the parallelogram.
            for (uint32_t& v : raw)
                v = (v & 0xFFFFFF) | 0xFF000000u;
            // Source pixel (u, v) lands at p0 + u/w (p1 - p0) + v/h (p2 - p0): pixman takes the
            // inverse, from area pixels to source pixels.
            pixman_f_transform_t forward;
            pixman_f_transform_init_identity(&forward);
            // Each column of the matrix is the step in target pixels for one source pixel. With
            // p1.x - p0.x = 320 units and a source 10 wide the step is 2 pixels, and the inverse
            // then reads half a source pixel for each target pixel.
            forward.m[0][0] = (p1.x - p0.x) / 16.0 / sw;
            forward.m[1][0] = (p1.y - p0.y) / 16.0 / sw;
            forward.m[0][1] = (p2.x - p0.x) / 16.0 / sh;
            forward.m[1][1] = (p2.y - p0.y) / 16.0 / sh;
            forward.m[0][2] = p0.x / 16.0 + t.dx - area.rect.left;
            forward.m[1][2] = p0.y / 16.0 + t.dy - area.rect.top;
            pixman_f_transform_t inverse;
            // Corners on one line enclose no area and their transform has no inverse. Nothing is
            // painted and the call succeeds.
            if (!pixman_f_transform_invert(&inverse, &forward))
                return TRUE;
            pixman_transform_t transform;
            pixman_transform_from_pixman_f_transform(&transform, &inverse);
            pixman_image_t* source =
                pixman_image_create_bits(PIXMAN_a8r8g8b8, sw, sh, raw.data(), sw * 4);
            std::vector<uint32_t> sampled(area.Size(), 0);
            pixman_image_t* target = pixman_image_create_bits(
                PIXMAN_a8r8g8b8, area.Width(), area.Height(), sampled.data(), area.Width() * 4);
            pixman_image_set_transform(source, &transform);
            pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
            pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0,
                                     area.Width(), area.Height());
            pixman_image_unref(target);
            pixman_image_unref(source);
            std::vector<uint8_t> coverage(sampled.size());
            std::vector<uint32_t> colors(sampled.size());
            const CColorFormat srcFormat = FormatOf(psoSrc);
            // The alpha byte becomes the coverage and is removed from the colour, so that pixels
            // of the bounds outside the parallelogram keep what they hold.
            for (size_t i = 0; i < sampled.size(); ++i) {
                coverage[i] = (sampled[i] >> 24) != 0 ? 255 : 0;
                colors[i] = sampled[i] & 0xFFFFFF;
            }
            CRowColors(pxlo, BitsOfFormat(psoSrc->iBitmapFormat), srcFormat, t.format,
                       colors.size())
                .Convert(colors.data(), colors.size());
            PaintArea(t, area, coverage.data(), colors.data(), CPattern{}, 0xCCCC);
            return TRUE;
        });
}

BOOL APIENTRY EngAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            RECTL* prclDest, RECTL* prclSrc, BLENDOBJ* pBlendObj)
{
    // Each of these would be read without a further test below. Source over destination is the
    // only blend operation accepted.
    if (prclDest == nullptr || prclSrc == nullptr || pBlendObj == nullptr || !HasBits(psoSrc) ||
        pBlendObj->BlendFunction.BlendOp != AC_SRC_OVER) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const BLENDFUNCTION blend = pBlendObj->BlendFunction;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    // Alpha for each pixel is taken from the top byte of the source value, which formats of fewer
    // bits do not have.
    if (perPixel && BitsOfFormat(psoSrc->iBitmapFormat) != 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto describe = [&] {
        char text[64];
        std::snprintf(text, sizeof(text), " alpha=%u format=%u", blend.SourceConstantAlpha,
                      blend.AlphaFormat);
        return DescribeRect(prclDest) + " " + DescribeRect(prclSrc) + text + " " +
               DescribeClip(pco);
    };
    return OnSurface(
        "EngAlphaBlend", psoDest, pco, *prclDest, describe, [&](CDrawTarget& t, const CArea& area) {
            // The raw values only for their alpha.
            std::vector<uint32_t> raw;
            std::vector<uint32_t> colors =
                SampleSource(t, area, psoSrc, pxlo, *prclDest, *prclSrc, perPixel ? &raw : nullptr);
            // Premultiplied source over the destination, the constant alpha as a solid mask.
            std::vector<uint32_t> source(area.Size());
            for (size_t i = 0; i < source.size(); ++i) {
                const uint32_t a = perPixel ? raw[i] >> 24 : 0xFF;
                if (perPixel) {
                    // A premultiplied source: translate only the colour bits.
                    source[i] = (a << 24) | (raw[i] & 0xFFFFFF);
                } else {
                    // Without alpha in the source each pixel counts as opaque, and the constant
                    // alpha alone decides the mix.
                    source[i] = 0xFF000000u | colors[i];
                }
            }
            // Blending needs the present pixels, so the area is read whole and turned into RGB,
            // the form in which pixman does its arithmetic.
            std::vector<uint32_t> dest(area.Size());
            std::vector<uint32_t> row;
            for (LONG y = 0; y < area.Height(); ++y) {
                row.resize(static_cast<size_t>(area.Width()));
                ReadRow(t.so, area.rect.top + y, area.rect.left, area.Width(), row.data());
                for (LONG x = 0; x < area.Width(); ++x)
                    dest[static_cast<size_t>(y) * area.Width() + x] = t.format.ToRgb(row[x]);
            }
            std::vector<uint32_t> blended = dest;
            pixman_image_t* s = pixman_image_create_bits(
                PIXMAN_a8r8g8b8, area.Width(), area.Height(), source.data(), area.Width() * 4);
            pixman_image_t* d = pixman_image_create_bits(
                PIXMAN_x8r8g8b8, area.Width(), area.Height(), blended.data(), area.Width() * 4);
            // Multiplying by 257 stretches 0 to 255 over the full 16-bit range: 128 becomes 0x8080
            // and 255 becomes 0xFFFF, so the greatest constant is exactly opaque.
            const pixman_color_t alpha{0, 0, 0,
                                       static_cast<uint16_t>(blend.SourceConstantAlpha * 257)};
            pixman_image_t* m = pixman_image_create_solid_fill(&alpha);
            // The mask scales the source together with its alpha before it is laid over the
            // destination. An opaque white source at constant alpha 128 over black gives about 128
            // in each channel.
            pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, area.Width(),
                                     area.Height());
            pixman_image_unref(m);
            pixman_image_unref(d);
            pixman_image_unref(s);
            for (uint32_t& v : blended)
                v &= 0xFFFFFF;
            // The blended pixels already contain the destination, so a plain copy finishes the
            // work. PaintArea applies the clip and converts to the target's format.
            PaintArea(t, area, nullptr, blended.data(), CPattern{}, 0xCCCC);
            return TRUE;
        });
}

BOOL APIENTRY EngTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                RECTL* prclDst, RECTL* prclSrc, ULONG iTransColor, ULONG)
{
    if (prclDst == nullptr || prclSrc == nullptr || !HasBits(psoSrc)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto describe = [&] {
        return DescribeRect(prclDst) + " " + DescribeRect(prclSrc) +
               " transparent=" + Hex(iTransColor) + " " + DescribeClip(pco);
    };
    return OnSurface("EngTransparentBlt", psoDst, pco, *prclDst, describe,
                     [&](CDrawTarget& t, const CArea& area) {
                         std::vector<uint32_t> raw;
                         const auto colors =
                             SampleSource(t, area, psoSrc, pxlo, *prclDst, *prclSrc, &raw);
                         std::vector<uint8_t> coverage(raw.size());
                         // The key is compared with the source's own values, before translation.
                         // Two source values that are translated to one colour thus stay distinct,
                         // and only the one named is left out.
                         for (size_t i = 0; i < raw.size(); ++i)
                             coverage[i] = raw[i] == iTransColor ? 0 : 255;
                         PaintArea(t, area, coverage.data(), colors.data(), CPattern{}, 0xCCCC);
                         return TRUE;
                     });
}

BOOL APIENTRY EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ*, TRIVERTEX* pVertex,
                              ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL*,
                              ULONG ulMode)
{
    // Both rectangle modes and the triangle mode are accepted. The vertex indices inside the
    // meshes are checked later, one mesh at a time.
    if (pVertex == nullptr || pMesh == nullptr || nVertex == 0 || nMesh == 0 ||
        ulMode > GRADIENT_FILL_TRIANGLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECTL bounds{};
    // Each vertex counts as one pixel, so that the bounds are not empty after the first one. They
    // may reach a pixel past the meshes, which does no harm because each pixel is tested again
    // when it is coloured.
    for (ULONG i = 0; i < nVertex; ++i)
        bounds =
            Union(bounds, RECTL{pVertex[i].x, pVertex[i].y, pVertex[i].x + 1, pVertex[i].y + 1});
    if (prclExtents != nullptr)
        bounds = Intersect(bounds, Ordered(*prclExtents));
    auto describe = [&] {
        return "mode=" + std::to_string(ulMode) + " vertices=" + std::to_string(nVertex) +
               " meshes=" + std::to_string(nMesh) + " " + DescribeClip(pco);
    };
    // Vertex colours have 16 bits for each channel; the high byte is the 8-bit value, so 0xFF00
    // gives 255.
    auto channel = [](COLOR16 c) { return static_cast<double>(c >> 8); };
    auto pack = [](double r, double g, double b) {
        // Adds a half to round to the nearest value: 99.6 becomes 100. The limits catch weights
        // that rounding has pushed slightly past the ends of the range.
        auto c = [](double v) { return static_cast<uint32_t>(std::clamp(v + 0.5, 0.0, 255.0)); };
        return (c(r) << 16) | (c(g) << 8) | c(b);
    };
    return OnSurface(
        "EngGradientFill", psoDest, pco, bounds, describe, [&](CDrawTarget& t, const CArea& area) {
            // The meshes share one coverage and one colour buffer, which are painted once at the
            // end. Where meshes overlap, the later one replaces the earlier. A bad vertex index
            // returns before that painting, so no part of the fill appears.
            std::vector<uint8_t> coverage(area.Size(), 0);
            std::vector<uint32_t> colors(area.Size(), 0);
            for (ULONG m = 0; m < nMesh; ++m) {
                if (ulMode == GRADIENT_FILL_TRIANGLE) {
                    const auto& tri = static_cast<const GRADIENT_TRIANGLE*>(pMesh)[m];
                    if (tri.Vertex1 >= nVertex || tri.Vertex2 >= nVertex || tri.Vertex3 >= nVertex)
                        return FALSE;
                    const TRIVERTEX& a = pVertex[tri.Vertex1];
                    const TRIVERTEX& b = pVertex[tri.Vertex2];
                    const TRIVERTEX& c = pVertex[tri.Vertex3];
                    // Twice the signed area of the triangle. For 0,0, 10,0 and 0,10 it is 100.
                    // Dividing by it makes the weights below independent of the order in which the
                    // corners run; a value of 0 means corners on one line, which are skipped.
                    const double det = static_cast<double>(b.y - c.y) * (a.x - c.x) +
                                       static_cast<double>(c.x - b.x) * (a.y - c.y);
                    if (det == 0)
                        continue;
                    for (LONG y = area.rect.top; y < area.rect.bottom; ++y) {
                        // The row's columns that may lie inside: each weight is linear along
                        // the row; a pixel more on either side, the test below deciding.
                        const double py = y - t.dy + 0.5;
                        double low = area.rect.left, high = area.rect.right;
                        // Narrows the columns to one side of an edge. With slope 0.1 and at0 =
                        // -0.5 the weight turns positive at px = 5, which is x = 4.5 when dx is 0;
                        // low becomes 3.5, so that rounding cannot lose a pixel. A weight negative
                        // along the whole row empties the range.
                        auto keep = [&](double slope, double at0) {
                            // weight = slope * px + at0 >= 0, px = x - dx + 0.5
                            if (slope > 0)
                                low = std::max(low, -at0 / slope + t.dx - 0.5 - 1);
                            else if (slope < 0)
                                high = std::min(high, -at0 / slope + t.dx - 0.5 + 2);
                            else if (at0 < 0)
                                high = low;
                        };
                        // The weight formulas of the pixel loop rewritten as slope times px plus a
                        // constant. The third weight is 1 less the other two, which gives its
                        // slope and constant without a formula of its own.
                        const double sa = (b.y - c.y) / det;
                        const double ka = ((b.y - c.y) * -c.x + (c.x - b.x) * (py - c.y)) / det;
                        const double sb = (c.y - a.y) / det;
                        const double kb = ((c.y - a.y) * -c.x + (a.x - c.x) * (py - c.y)) / det;
                        keep(sa, ka);
                        keep(sb, kb);
                        keep(-sa - sb, 1 - ka - kb);
                        // A very flat slope can put low or high far outside the range of LONG.
                        // Both are therefore limited to the area while they are still doubles, and
                        // converted afterwards.
                        const LONG first = static_cast<LONG>(std::max<double>(
                            area.rect.left, std::floor(std::min(low, double(area.rect.right)))));
                        const LONG last = static_cast<LONG>(std::min<double>(
                            area.rect.right, std::ceil(std::max(high, double(area.rect.left)))));
                        for (LONG x = first; x < last; ++x) {
                            const double px = x - t.dx + 0.5;
                            const double wa =
                                ((b.y - c.y) * (px - c.x) + (c.x - b.x) * (py - c.y)) / det;
                            const double wb =
                                ((c.y - a.y) * (px - c.x) + (a.x - c.x) * (py - c.y)) / det;
                            const double wc = 1 - wa - wb;
                            // The weights are taken at the pixel's centre and 0 counts as inside.
                            // Neighbouring triangles thus leave no gap along their common edge; a
                            // centre exactly on it gets the colour of the later one.
                            if (wa < 0 || wb < 0 || wc < 0)
                                continue;
                            const size_t i = area.Index(x, y);
                            coverage[i] = 255;
                            colors[i] = pack(
                                wa * channel(a.Red) + wb * channel(b.Red) + wc * channel(c.Red),
                                wa * channel(a.Green) + wb * channel(b.Green) +
                                    wc * channel(c.Green),
                                wa * channel(a.Blue) + wb * channel(b.Blue) + wc * channel(c.Blue));
                        }
                    }
                    continue;
                }
                const auto& rect = static_cast<const GRADIENT_RECT*>(pMesh)[m];
                if (rect.UpperLeft >= nVertex || rect.LowerRight >= nVertex)
                    return FALSE;
                const TRIVERTEX& a = pVertex[rect.UpperLeft];
                const TRIVERTEX& b = pVertex[rect.LowerRight];
                // The rectangle is ordered for painting only. The colours below still run from a
                // to b, so swapped vertices reverse the gradient and not the shape.
                const RECTL r = Ordered(RECTL{a.x, a.y, b.x, b.y});
                const bool horizontal = ulMode == GRADIENT_FILL_RECT_H;
                // The colours run from the first vertex to the second: a linear gradient.
                const pixman_point_fixed_t from{pixman_int_to_fixed(a.x + t.dx - area.rect.left),
                                                pixman_int_to_fixed(a.y + t.dy - area.rect.top)};
                // The end point differs from the start along one axis only, which makes the colour
                // constant across the other.
                const pixman_point_fixed_t to{
                    horizontal ? pixman_int_to_fixed(b.x + t.dx - area.rect.left) : from.x,
                    horizontal ? from.y : pixman_int_to_fixed(b.y + t.dy - area.rect.top)};
                const pixman_gradient_stop_t stops[2] = {
                    {0, {a.Red, a.Green, a.Blue, 0xFFFF}},
                    {pixman_fixed_1, {b.Red, b.Green, b.Blue, 0xFFFF}}};
                // No extent along the gradient means that the rectangle has no width or no height,
                // so there is no pixel to paint.
                if (from.x == to.x && from.y == to.y)
                    continue;
                pixman_image_t* gradient =
                    pixman_image_create_linear_gradient(&from, &to, stops, 2);
                std::vector<uint32_t> buffer(area.Size(), 0);
                pixman_image_t* target = pixman_image_create_bits(
                    PIXMAN_a8r8g8b8, area.Width(), area.Height(), buffer.data(), area.Width() * 4);
                // Beyond its two ends the gradient goes on with the end colours, so a pixel at the
                // edge is not left transparent by rounding.
                pixman_image_set_repeat(gradient, PIXMAN_REPEAT_PAD);
                pixman_image_composite32(PIXMAN_OP_SRC, gradient, nullptr, target, 0, 0, 0, 0, 0, 0,
                                         area.Width(), area.Height());
                pixman_image_unref(target);
                pixman_image_unref(gradient);
                // The gradient was computed for the whole area, but only the pixels of this
                // rectangle are taken over, in the target's coordinates.
                for (LONG y = std::max(area.rect.top, r.top + t.dy);
                     y < std::min(area.rect.bottom, r.bottom + t.dy); ++y)
                    for (LONG x = std::max(area.rect.left, r.left + t.dx);
                         x < std::min(area.rect.right, r.right + t.dx); ++x) {
                        const size_t i = area.Index(x, y);
                        coverage[i] = 255;
                        colors[i] = buffer[i] & 0xFFFFFF;
                    }
            }
            PaintArea(t, area, coverage.data(), colors.data(), CPattern{}, 0xCCCC);
            return TRUE;
        });
}

BOOL APIENTRY EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix)
{
    CEngPath* path = PathOf(ppo);
    if (path == nullptr || plineattrs == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The stroke only points to the caller's line attributes. PaintPath finishes its drawing
    // before it returns, so a local is enough.
    const CStroke stroke = StrokeOf(pxo, plineattrs);
    return PaintPath("EngStrokePath", pso, *path, pco, &stroke, pbo, pptlBrushOrg, mix, 0);
}

BOOL APIENTRY EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                          POINTL* pptlBrushOrg, MIX mix, FLONG flOptions)
{
    CEngPath* path = PathOf(ppo);
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The options are passed on as the fill mode: FP_WINDINGMODE selects the winding rule and any
    // other value the even-odd rule.
    return PaintPath("EngFillPath", pso, *path, pco, nullptr, pbo, pptlBrushOrg, mix, flOptions);
}

BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                   BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                   POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions)
{
    CEngPath* path = PathOf(ppo);
    if (path == nullptr || plineattrs == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // GDI fills first and strokes the outline over the fill.
    if (!PaintPath("EngStrokeAndFillPath", pso, *path, pco, nullptr, pboFill, pptlBrushOrg, mixFill,
                   flOptions))
        return FALSE;
    // Reached only after the fill has succeeded. As each PaintPath call makes its own record, a
    // recorded call of this service shows as two entries of the same name.
    const CStroke stroke = StrokeOf(pxo, plineattrs);
    return PaintPath("EngStrokeAndFillPath", pso, *path, pco, &stroke, pboStroke, pptlBrushOrg,
                     mixFill, 0);
}

BOOL APIENTRY EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2,
                        LONG y2, RECTL*, MIX mix)
{
    CEngPath path;
    SetLinePath(path, x1, y1, x2, y2);
    // Zeroed flags make this a solid cosmetic line one pixel wide, drawn without the transform, so
    // the identity given with it has no effect.
    LINEATTRS line{};
    line.elWidth.l = 1;
    const CStroke stroke{&line, {1, 0, 0, 1, 0, 0}};
    return PaintPath("EngLineTo", pso, path, pco, &stroke, pbo, nullptr, mix, 0);
}

} // extern "C"
