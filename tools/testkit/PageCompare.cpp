// Comparing a printed page with its reference object by object.
#include "tools/testkit/PageCompare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace QvTest {

namespace {

// Darker than this counts as ink.
constexpr int kInk = 239;

// Judges a printed page against its reference in grey levels, first pixel by pixel and then object
// by object. ComparePageObjects brings the print to the wanted resolution and fits the reference
// to the print's sheet. It then masks pixels near edges, in mean-only objects and in ignored
// areas, and measures each object by its off pixels, mean and ink box. The grey planes, the
// colours and the masks all have the printed page's size and share the index y * width + x, so a
// change to the size of one must reach them all.
struct CGrey
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> v;
    [[nodiscard]] int At(int x, int y) const { return v[static_cast<size_t>(y) * width + x]; }
};

CGrey GreyOf(const QvEmu::CPicture& p)
{
    CGrey g{p.width, p.height, std::vector<uint8_t>(p.pixels.size())};
    for (size_t i = 0; i < p.pixels.size(); ++i)
        g.v[i] = QvEmu::GreyOf(p.pixels[i]);
    return g;
}

// The picture shrunk by a whole factor to w x h, each pixel the mean of its factor x factor block
// (blocks past the picture's edge cut, pixels past the last block left out), in the time of one
// pass over it.
QvEmu::CPicture ShrunkBy(const QvEmu::CPicture& p, int factor, int w, int h)
{
    QvEmu::CPicture out = QvEmu::BlankPicture(w, h, p.dpi / factor);
    // Four running sums for each output column: red, green, blue and the number of pixels added.
    // The count is needed because blocks cut by the picture's edge hold fewer than factor x factor
    // pixels.
    std::vector<uint32_t> sums(static_cast<size_t>(w) * 4);
    for (int by = 0; by < h; ++by) {
        std::fill(sums.begin(), sums.end(), 0);
        // With a height of 10 and a factor of 4, the third row of blocks covers only rows 8 and 9,
        // and its means divide by that smaller count.
        const int y1 = std::min(p.height, (by + 1) * factor);
        const int x1 = std::min(p.width, w * factor);
        for (int y = by * factor; y < y1; ++y) {
            const uint32_t* in = p.pixels.data() + static_cast<size_t>(y) * p.width;
            for (int x = 0; x < x1; ++x) {
                uint32_t* s = sums.data() + static_cast<size_t>(x / factor) * 4;
                s[0] += (in[x] >> 16) & 0xFF;
                s[1] += (in[x] >> 8) & 0xFF;
                s[2] += in[x] & 0xFF;
                ++s[3];
            }
        }
        uint32_t* row = out.pixels.data() + static_cast<size_t>(by) * w;
        for (int bx = 0; bx < w; ++bx) {
            const uint32_t* s = sums.data() + static_cast<size_t>(bx) * 4;
            if (s[3] == 0)
                continue; // past the picture: white
            // Adding half the count before dividing rounds to the nearest level: a sum of 7 over 4
            // pixels gives (7 + 2) / 4 = 2, where plain division would give 1.
            const uint32_t half = s[3] / 2;
            row[bx] =
                ((s[0] + half) / s[3]) << 16 | ((s[1] + half) / s[3]) << 8 | (s[2] + half) / s[3];
        }
    }
    return out;
}

// The picture at another size: a whole shrink where the sizes are a whole factor apart (within a
// pixel), else the box filter.
QvEmu::CPicture Resized(const QvEmu::CPicture& p, int width, int height)
{
    if (p.width == width && p.height == height)
        return p;
    // The factor comes from the widths, and the heights must agree with it. A width of 5100 going
    // to 1276 gives factor 4, and 4 * 1276 = 5104 is within 4 source pixels, so the shrink
    // applies; 1277 would be 8 off and takes the filter.
    const int factor = static_cast<int>(std::lround(static_cast<double>(p.width) / width));
    if (factor >= 2 && std::abs(p.width - width * factor) <= factor &&
        std::abs(p.height - height * factor) <= factor &&
        std::lround(static_cast<double>(p.height) / height) == factor)
        return ShrunkBy(p, factor, width, height);
    return QvEmu::Resample(p, width, height);
}

// The reference at the printed page's resolution, on a sheet of the printed page's size: the two
// may differ by a pixel or two, and a resampled sheet would move every edge.
CGrey ReferenceAt(const QvEmu::CPicture& reference, const QvEmu::CPicture& printed, bool& sameSize,
                  std::vector<uint32_t>& colours)
{
    // Without both resolutions the widths set the scale, so the widths then agree and only the
    // heights can make the sizes differ.
    const double scale = reference.dpi > 0 && printed.dpi > 0
                             ? static_cast<double>(printed.dpi) / reference.dpi
                             : static_cast<double>(printed.width) / reference.width;
    // A reference 2550 pixels wide at 300 dpi becomes 1275 wide for a print at 150 dpi.
    const int w = static_cast<int>(std::lround(reference.width * scale));
    const int h = static_cast<int>(std::lround(reference.height * scale));
    sameSize = std::abs(w - printed.width) <= 2 && std::abs(h - printed.height) <= 2;
    const QvEmu::CPicture resampled = Resized(reference, w, h);
    // The reference is laid at the top left of the sheet: what it doesn't cover stays white, and
    // what reaches past the sheet is dropped.
    CGrey out{printed.width, printed.height,
              std::vector<uint8_t>(static_cast<size_t>(printed.width) * printed.height, 255)};
    colours.assign(out.v.size(), 0xFFFFFF);
    for (int y = 0; y < std::min(h, out.height); ++y)
        for (int x = 0; x < std::min(w, out.width); ++x) {
            const uint32_t colour = resampled.pixels[static_cast<size_t>(y) * w + x];
            out.v[static_cast<size_t>(y) * out.width + x] = QvEmu::GreyOf(colour);
            colours[static_cast<size_t>(y) * out.width + x] = colour;
        }
    return out;
}

// Pixels within `distance` of an edge: a pixel whose neighbours differ by more than the grey
// tolerance. Each pass runs along rows or columns once (a page at 150 dpi has two million
// pixels, and the tests run unoptimised).
std::vector<uint8_t> NearEdges(const CGrey& g, int grey, int distance)
{
    const int w = g.width, h = g.height;
    const size_t n = g.v.size();
    // The 3 x 3 range: lowest and highest along rows, then along columns.
    std::vector<uint8_t> rowLo(n), rowHi(n);
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = g.v.data() + static_cast<size_t>(y) * w;
        uint8_t* lo = rowLo.data() + static_cast<size_t>(y) * w;
        uint8_t* hi = rowHi.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            // At the border the pixel stands in for its missing neighbour, so the page's rim alone
            // makes no edge.
            const uint8_t a = in[x > 0 ? x - 1 : x], b = in[x], c = in[x + 1 < w ? x + 1 : x];
            lo[x] = std::min({a, b, c});
            hi[x] = std::max({a, b, c});
        }
    }
    std::vector<uint8_t> edge(n, 0);
    for (int y = 0; y < h; ++y) {
        const size_t up = static_cast<size_t>(y > 0 ? y - 1 : y) * w;
        const size_t at = static_cast<size_t>(y) * w;
        const size_t down = static_cast<size_t>(y + 1 < h ? y + 1 : y) * w;
        for (int x = 0; x < w; ++x) {
            // The lowest of three row minima is the minimum of the whole 3 x 3 block, so two short
            // passes do the work of nine reads per pixel.
            const int lo = std::min({rowLo[up + x], rowLo[at + x], rowLo[down + x]});
            const int hi = std::max({rowHi[up + x], rowHi[at + x], rowHi[down + x]});
            edge[at + x] = hi - lo > grey ? 1 : 0;
        }
    }
    // Grown by the distance along rows (the nearest edge pixel before and after), then columns.
    std::vector<uint8_t> rows(n, 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* e = edge.data() + static_cast<size_t>(y) * w;
        uint8_t* r = rows.data() + static_cast<size_t>(y) * w;
        // Starts just out of reach, so that nothing is marked before the first edge pixel: with a
        // distance of 2, last is -3 and x = 0 lies 3 away.
        int last = -1 - distance;
        for (int x = 0; x < w; ++x) {
            if (e[x])
                last = x;
            r[x] = x - last <= distance ? 1 : 0;
        }
        // The same start from the other side: x = w - 1 lies distance + 1 away. This pass adds to
        // the marks of the first with |= and must not overwrite them.
        last = w + distance;
        for (int x = w - 1; x >= 0; --x) {
            if (e[x])
                last = x;
            r[x] |= last - x <= distance ? 1 : 0;
        }
    }
    std::vector<uint8_t> near(n, 0);
    // One last-seen row per column lets the vertical pass still walk the memory row by row. As it
    // grows the row marks, a single edge pixel with a distance of 2 ends up as a 5 x 5 square.
    std::vector<int> lastAbove(static_cast<size_t>(w), -1 - distance);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (rows[static_cast<size_t>(y) * w + x])
                lastAbove[x] = y;
            near[static_cast<size_t>(y) * w + x] = y - lastAbove[x] <= distance ? 1 : 0;
        }
    std::vector<int> nextBelow(static_cast<size_t>(w), h + distance);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            if (rows[static_cast<size_t>(y) * w + x])
                nextBelow[x] = y;
            near[static_cast<size_t>(y) * w + x] |= nextBelow[x] - y <= distance ? 1 : 0;
        }
    return near;
}

// Converts an area in tenths of a millimetre (254 to the inch) to pixels: 1000 at 150 dpi is
// 590.55, so 591. Clamping to the page keeps the callers' loops inside the planes, and an area
// wholly off the page becomes empty. Callers treat right and bottom as exclusive.
RECT PixelsOf(const RECT& area, int dpi, int width, int height)
{
    auto px = [&](LONG v, int limit) {
        return static_cast<LONG>(std::clamp<long>(std::lround(v * dpi / 254.0), 0, limit));
    };
    return {px(area.left, width), px(area.top, height), px(area.right, width),
            px(area.bottom, height)};
}

// The ink box within the area; empty (right < left) when there is no ink.
RECT InkBox(const CGrey& g, const RECT& area)
{
    // Starts inside out so that the first ink pixel sets all four sides. Right and bottom of the
    // result are the last ink pixels themselves, unlike the exclusive bounds of the area.
    RECT box{area.right, area.bottom, area.left - 1, area.top - 1};
    for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x)
            if (g.At(x, y) <= kInk) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

} // namespace

CPageComparison ComparePageObjects(const QvEmu::CPicture& reference,
                                   const QvEmu::CPicture& rendered,
                                   const std::vector<CPageObject>& objects,
                                   const CPageCompareTolerance& tolerance)
{
    QvEmu::CPicture resampled;
    if (tolerance.dpi > 0 && rendered.dpi > 0 && rendered.dpi != tolerance.dpi)
        resampled = PictureAt(rendered, tolerance.dpi);
    // An empty resampled picture means no change of resolution was needed, and the rendered page
    // is used without a copy.
    const QvEmu::CPicture& printed = resampled.Empty() ? rendered : resampled;
    CPageComparison c;
    c.grey = tolerance.grey;
    // Must come before the shares are worked out, which divide by the number of pixels.
    if (reference.Empty() || printed.Empty()) {
        c.report = "a page is empty";
        return c;
    }
    std::vector<uint32_t> colours;
    const CGrey expected = ReferenceAt(reference, printed, c.sameSize, colours);
    const CGrey actual = GreyOf(printed);
    // The fallback matters for placing the objects, whose areas are not in pixels.
    const int dpi = printed.dpi > 0 ? printed.dpi : 150;
    // Edges of either page: a fine hatch or mesh the printer draws at its own resolution is all
    // edges on one and an even shade on the other, and keeps only its object's mean.
    std::vector<uint8_t> near = NearEdges(expected, tolerance.grey, tolerance.edgeDistance);
    const std::vector<uint8_t> printedNear =
        NearEdges(actual, tolerance.grey, tolerance.edgeDistance);
    for (size_t i = 0; i < near.size(); ++i)
        near[i] |= printedNear[i];
    // Photographs keep only their mean; ignored areas are left out of the page's count.
    std::vector<uint8_t> meanOnly(near.size(), 0), ignored(near.size(), 0);
    for (const CPageObject& o : objects)
        if (o.meanOnly || o.ignored) {
            const RECT r = PixelsOf(o.area, dpi, actual.width, actual.height);
            // An object with both flags marks only the mean-only mask, so its pixels never count
            // as off; the object loop below still skips it as ignored.
            std::vector<uint8_t>& mark = o.meanOnly ? meanOnly : ignored;
            for (LONG y = r.top; y < r.bottom; ++y)
                std::fill_n(mark.begin() + y * actual.width + r.left, r.right - r.left, 1);
        }
    std::vector<uint8_t> off(near.size(), 0);
    double sum = 0;
    long offCount = 0, offIgnored = 0;
    for (size_t i = 0; i < off.size(); ++i) {
        const int d = std::abs(int(actual.v[i]) - int(expected.v[i]));
        // The mean difference takes in every pixel, including those the masks keep from counting
        // as off.
        sum += d;
        if (d > tolerance.grey && !near[i] && !meanOnly[i]) {
            off[i] = 1;
            if (ignored[i])
                ++offIgnored;
            else
                ++offCount;
        }
    }
    c.meanDifference = sum / static_cast<double>(off.size());
    c.offShare = static_cast<double>(offCount) / static_cast<double>(off.size());
    // This is the verdict on the page as a whole; the object loop can only turn it to false. An
    // off pixel outside all objects therefore fails the page too.
    c.matches = c.sameSize && offCount == 0;
    if (!c.sameSize)
        c.report += "the pages differ in size\n";

    long offInObjects = 0;
    for (const CPageObject& o : objects) {
        if (o.ignored)
            continue;
        CObjectDifference d;
        d.name = o.name;
        const RECT r = PixelsOf(o.area, dpi, actual.width, actual.height);
        double a = 0, e = 0;
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) {
                a += actual.At(x, y);
                e += expected.At(x, y);
                d.offPixels += off[static_cast<size_t>(y) * actual.width + x];
            }
        offInObjects += d.offPixels;
        // Off pixels in ignored areas are taken out again, because offCount leaves them out and
        // the two totals are compared after the loop.
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                offInObjects -= ignored[static_cast<size_t>(y) * actual.width + x] &
                                off[static_cast<size_t>(y) * actual.width + x];
        // An area with no pixels divides by 1, giving a mean of 0.
        const double n = std::max<double>(1, double(r.right - r.left) * (r.bottom - r.top));
        // Positive when the print is lighter than the reference: averages of 200 printed and 190
        // expected give +10.
        d.mean = (a - e) / n;
        const RECT want = InkBox(expected, r);
        const RECT got = InkBox(actual, r);
        d.inked = want.right >= want.left;
        const bool gotInk = got.right >= got.left;
        // The offset is the largest move of any side: left 10 against 11 and right 50 against 53,
        // with top and bottom equal, gives 3. Ink on one page only counts as an offset of the
        // page's longer side.
        if (d.inked && gotInk)
            d.inkOffset = static_cast<int>(
                std::max({std::abs(want.left - got.left), std::abs(want.top - got.top),
                          std::abs(want.right - got.right), std::abs(want.bottom - got.bottom)}));
        else if (d.inked != gotInk)
            d.inkOffset = std::max(actual.width, actual.height);
        // A mean-only object passes on its mean alone; others also need their ink box within
        // tolerance and no off pixel.
        d.matches = std::abs(d.mean) <= tolerance.mean &&
                    (o.meanOnly || (d.inkOffset <= tolerance.inkBox && d.offPixels == 0));
        if (!o.meanOnly)
            c.largestInkOffset = std::max(c.largestInkOffset, d.inkOffset);
        if (!d.matches) {
            // snprintf cuts the line at 199 characters, so a long object name can't overrun the
            // buffer.
            char line[200];
            std::snprintf(line, sizeof(line),
                          "%s: ink box %d px off, mean %+.1f, %ld pixels off by more than %d\n",
                          o.name.c_str(), d.inkOffset, d.mean, d.offPixels, tolerance.grey);
            c.report += line;
            c.matches = false;
        }
        c.objects.push_back(std::move(d));
    }
    // Only the report changes here, as any such pixel has already failed the page: 12 counted and
    // 10 inside objects reports 2.
    if (offCount > offInObjects)
        c.report +=
            std::to_string(offCount - offInObjects) + " pixels off outside the page's objects\n";

    // Reference, print and difference side by side.
    const int w = actual.width;
    c.picture = QvEmu::BlankPicture(3 * w, actual.height, dpi);
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            const uint32_t e = expected.v[i], a = actual.v[i];
            // Rows of the result are three pages wide, so its index has a stride of its own and i
            // serves only the page-sized planes.
            const size_t row = static_cast<size_t>(y) * 3 * w;
            c.picture.pixels[row + x] = colours[i];
            c.picture.pixels[row + w + x] = printed.pixels[i];
            // Equal pixels come out white and differences are darkened fourfold: 20 levels give
            // 255 - 80 = 175, and 64 or more give black. Off pixels are painted red instead, so
            // differences excused by a mask stay visible as grey.
            const uint32_t shade =
                255 - std::min<uint32_t>(255, 4 * static_cast<uint32_t>(std::abs(int(a) - int(e))));
            c.picture.pixels[row + 2 * w + x] =
                off[i] ? 0xE00000u : (shade << 16) | (shade << 8) | shade;
        }
    return c;
}

// Returns the picture unchanged when either resolution is unknown or both are the same; otherwise
// both sides are scaled by the ratio and rounded.
QvEmu::CPicture PictureAt(const QvEmu::CPicture& picture, int dpi)
{
    if (picture.dpi <= 0 || dpi <= 0 || picture.dpi == dpi)
        return picture;
    const double scale = static_cast<double>(dpi) / picture.dpi;
    QvEmu::CPicture out = Resized(picture, static_cast<int>(std::lround(picture.width * scale)),
                                  static_cast<int>(std::lround(picture.height * scale)));
    // Set outright because a whole shrink divides the resolution by its factor: an 8 x 8 picture
    // going from 400 to 150 dpi becomes 3 x 3 by a factor of 3, which would leave it marked 133.
    out.dpi = dpi;
    return out;
}

// The share is kept as a fraction and printed as a percentage: 0.0025 reads as 0.250 %. The grey
// limit comes from the comparison itself, so the line names the tolerance that was really applied.
std::string PageLine(int page, const CPageComparison& c)
{
    char line[200];
    std::snprintf(line, sizeof(line),
                  "page %d: mean grey difference %.2f, %.3f %% of pixels off by more than %d "
                  "levels, largest ink-box offset %d px",
                  page, c.meanDifference, c.offShare * 100, c.grey, c.largestInkOffset);
    return line;
}

} // namespace QvTest
