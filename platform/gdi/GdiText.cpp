// GDI's fonts and text: font objects, glyph runs laid out in device pixels and handed to the
// driver with their string and font objects, metrics, and the enumeration of font families.
#include "platform/WinGdi.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/WinEng.h"
#include "platform/emu/EmuRender.h"
#include "platform/engine/internal/DdiDevice.h"
#include "platform/engine/internal/EngDraw.h"
#include "platform/engine/internal/GlyphOutline.h"
#include "platform/engine/internal/PrinterDriver.h"
#include "platform/gdi/internal/GdiContext.h"
#include "platform/gdi/internal/GdiFontList.h"
#include "platform/kernel/internal/Machine.h"

using namespace QvPlatform;

namespace {

// Glyphs of one text call along the baseline, in device pixels.
struct CRun
{
    // Runs parallel to advances: entry i of one belongs to entry i of the other, so whoever adds a
    // glyph must add its advance too.
    std::vector<HGLYPH> glyphs;
    std::vector<double> advances;
    // Both extents are positive distances from the baseline, so the text cell runs from -ascent to
    // +descent when down is positive.
    double ascent = 0;
    double descent = 0;
};

// The handle of a character in a glyph set; the default character's when it has none.
HGLYPH GlyphOfSet(const FD_GLYPHSET* set, WCHAR c, HGLYPH fallback)
{
    // Without a glyph set the character code itself serves as the handle.
    if (set == nullptr)
        return c;
    // A character in a run takes the handle at its offset: with wcLow 0x41, character 0x43 takes
    // phg[2]. A run without a handle table uses the character code as the handle.
    for (ULONG r = 0; r < set->cRuns; ++r) {
        const WCRUN& run = set->awcrun[r];
        if (c >= run.wcLow && c < run.wcLow + run.cGlyphs)
            return run.phg != nullptr ? run.phg[c - run.wcLow] : c;
    }
    return fallback;
}

// Builds the matrix from the font's design units to device pixels, with y growing downward on both
// sides. A step along x lands on (c, -s) and a step down on (s, c), the same two directions
// ExtTextOutW uses for the baseline and its normal, so both must change together. At 50 pixels per
// em and 1000 units with c = 1 and s = 0, eM11 is 0.05.
void SetFontXform(CEngFont& font, const CRealFont& f, int unitsPerEm)
{
    const double sx = f.ppemX / unitsPerEm, sy = f.ppemY / unitsPerEm;
    double c = 1, s = 0;
    TurnOf(f.angle, c, s);
    font.xform.m = {static_cast<FLOATL>(sx * c),
                    static_cast<FLOATL>(-sx * s),
                    static_cast<FLOATL>(sy * s),
                    static_cast<FLOATL>(sy * c),
                    0,
                    0};
}

// The FONTOBJ of a TrueType face realized at the DC's size.
std::unique_ptr<CEngFont> TrueTypeFont(const CDc& dc, const CRealFont& f,
                                       std::shared_ptr<CFontFace> face)
{
    auto font = std::make_unique<CEngFont>();
    font->face = std::move(face);
    // The face number is the 1-based position in the machine's font list. It stays 0 when the face
    // is not in that list.
    const auto faces = MachineFonts();
    ULONG index = 0;
    for (size_t i = 0; i < faces.size(); ++i)
        if (faces[i] == font->face)
            index = static_cast<ULONG>(i + 1);
    font->fo.iFace = index;
    font->fo.flFontType =
        FO_TYPE_TRUETYPE | (f.simBold ? FO_SIM_BOLD : 0) | (f.simItalic ? FO_SIM_ITALIC : 0);
    // The address of the face serves as the file's identity. The font object shares ownership of
    // the face, so the address stays valid as long as the font does.
    font->fo.iFile = reinterpret_cast<ULONG_PTR>(font->face.get());
    // The two low bits tell simulated styles apart, so a driver that caches by this value does not
    // mix the glyphs of a plain face and its emboldened or slanted form. Uniqueness 5 with both
    // simulations gives 5 * 4 + 1 + 2 = 23.
    font->fo.iTTUniq = font->face->uniqueness * 4 + (f.simBold ? 1 : 0) + (f.simItalic ? 2 : 0);
    font->fo.sizLogResPpi = {dc.DpiX(), dc.DpiY()};
    // The em height in points: 100 pixels at 600 dpi give 12. The lower bound of 1 keeps a zero
    // resolution from dividing by zero.
    font->fo.ulStyleSize = static_cast<ULONG>(std::lround(f.ppemY * 72 / std::max(1, dc.DpiY())));
    // Rounded up, so that the widest advance is not understated by a fraction of a pixel.
    font->fo.cxMax =
        static_cast<ULONG>(std::ceil(font->face->maxAdvance * f.ppemX / font->face->unitsPerEm));
    SetFontXform(*font, f, font->face->unitsPerEm);
    return font;
}

std::unique_ptr<CEngFont> DeviceFont(const CDc& dc, const CRealFont& f, CDdiDevice* device)
{
    auto font = std::make_unique<CEngFont>();
    font->device = device;
    // The metrics are borrowed, not copied, so what f.metrics points to must outlive this font
    // object. The cast only fits the field's type.
    font->deviceMetrics = const_cast<IFIMETRICS*>(f.metrics);
    font->fo.iFace = f.deviceFace;
    font->fo.flFontType =
        FO_TYPE_DEVICE | (f.simBold ? FO_SIM_BOLD : 0) | (f.simItalic ? FO_SIM_ITALIC : 0);
    font->fo.sizLogResPpi = {dc.DpiX(), dc.DpiY()};
    font->fo.ulStyleSize = static_cast<ULONG>(std::lround(f.ppemY * 72 / std::max(1, dc.DpiY())));
    // A device font has no face object, so its widest advance and its units per em come from the
    // realized font and its metrics.
    font->fo.cxMax =
        static_cast<ULONG>(std::ceil(f.metrics->fwdMaxCharInc * f.ppemX / f.unitsPerEm));
    SetFontXform(*font, f, f.unitsPerEm);
    return font;
}

} // namespace

std::shared_ptr<FONTOBJ> QvEmu::MakeDeviceFontObject(ULONG face, double ppemX, double ppemY,
                                                     double angle)
{
    // Only the fields that the matrix needs are filled in. The units per em keep the default of
    // CRealFont, and the object gets neither a device nor metrics.
    CRealFont f;
    f.deviceFace = face;
    f.ppemX = ppemX;
    f.ppemY = ppemY;
    f.angle = angle;
    auto font = std::make_shared<CEngFont>();
    font->fo.iFace = face;
    font->fo.flFontType = FO_TYPE_DEVICE;
    SetFontXform(*font, f, f.unitsPerEm);
    // The aliasing constructor hands out the inner FONTOBJ while the count owns the whole
    // CEngFont, so releasing the returned pointer destroys the complete object.
    return std::shared_ptr<FONTOBJ>(font, &font->fo);
}

namespace {

// The face that stands for a device font where the engine draws it (reference sheets).
std::shared_ptr<CFontFace> SubstituteFace(const CRealFont& f)
{
    // The match goes by weight, slant and family bits. The pitch is reduced to fixed or
    // unspecified: 0x31 stays 0x31, while 0x32 becomes 0x30.
    return MatchFont(u"", f.metrics->usWinWeight, (f.metrics->fsSelection & FM_SEL_ITALIC) != 0,
                     (f.metrics->jWinPitchAndFamily & 0xF0) |
                         ((f.metrics->jWinPitchAndFamily & 0x0F) == FIXED_PITCH ? FIXED_PITCH : 0));
}

// Turns text into glyph handles and advances in unturned device pixels; the caller applies the
// angle and the world transform. A font with a face is measured from the face. Otherwise
// deviceFont is read, so it must be supplied for a font without a face. When dx is given it needs
// count entries.
CRun Layout(CDc& dc, const CRealFont& f, CEngFont* deviceFont, LPCWSTR text, UINT count,
            const INT* dx, bool glyphIndex)
{
    CRun run;
    run.ascent = f.metrics->fwdWinAscender * f.ppemY / f.unitsPerEm;
    run.descent = f.metrics->fwdWinDescender * f.ppemY / f.unitsPerEm;
    if (f.face) {
        for (UINT i = 0; i < count; ++i) {
            // With glyphIndex the caller's text already holds glyph handles, and no character
            // lookup may be applied.
            const HGLYPH g = glyphIndex ? text[i] : f.face->GlyphOf(text[i]);
            run.glyphs.push_back(g);
            // Natural advances are rounded to whole pixels one by one, so the width of a run is
            // the sum of rounded values and not the rounded sum.
            double advance = std::round(f.face->Advance(g) * f.ppemX / f.unitsPerEm);
            // Simulated bold makes each natural advance one pixel wider. Spacing given by dx
            // replaces the advance and does not get this pixel.
            if (f.simBold)
                advance += 1;
            run.advances.push_back(dx != nullptr ? dc.DeviceX(dx[i]) : advance);
        }
        return run;
    }
    // A device font: its glyph set and its widths, asked of the driver.
    const FD_GLYPHSET* set = FONTOBJ_pfdg(&deviceFont->fo);
    // Characters that the set lacks are shown as the font's default character, or as handle 0 when
    // the set lacks that one as well.
    const HGLYPH fallback = GlyphOfSet(set, f.metrics->wcDefaultChar, 0);
    for (UINT i = 0; i < count; ++i)
        run.glyphs.push_back(glyphIndex ? text[i] : GlyphOfSet(set, text[i], fallback));
    std::vector<USHORT> widths(count, 0);
    // The driver is asked only when there is something to measure and a device to ask; the count
    // test comes first because the arrays are empty for an empty text.
    const bool known = count > 0 && deviceFont->device != nullptr &&
                       deviceFont->device->QueryAdvanceWidths(
                           &deviceFont->fo, QAW_GETWIDTHS, run.glyphs.data(), widths.data(), count);
    for (UINT i = 0; i < count; ++i) {
        // The driver's widths are in sixteenths of a pixel: 168 is 10.5 and rounds to 11. If the
        // query fails, every glyph gets the font's average width, so text is still laid out.
        double advance = known ? std::round(widths[i] / 16.0)
                               : std::round(f.metrics->fwdAveCharWidth * f.ppemX / f.unitsPerEm);
        run.advances.push_back(dx != nullptr ? dc.DeviceX(dx[i]) : advance);
    }
    return run;
}

LONG Round(double v)
{
    return static_cast<LONG>(std::lround(v));
}

// The font's notional-to-device matrix followed by the world's turn of device vectors.
void TurnFont(CEngFont& font, const double turn[4])
{
    // This is a reference to the matrix being overwritten, so the four old values are copied out
    // before the first assignment. The identity turn {1, 0, 0, 1} leaves the font as it was.
    XFORML& m = font.xform.m;
    const double a = m.eM11, b = m.eM12, c = m.eM21, d = m.eM22;
    m.eM11 = static_cast<FLOATL>(a * turn[0] + b * turn[2]);
    m.eM12 = static_cast<FLOATL>(a * turn[1] + b * turn[3]);
    m.eM21 = static_cast<FLOATL>(c * turn[0] + d * turn[2]);
    m.eM22 = static_cast<FLOATL>(c * turn[1] + d * turn[3]);
}

// TA_UPDATECP: the current position moves by the text's width along the logical baseline.
void UpdateCurrent(CDc& dc, double width, double dirX, double dirY)
{
    if ((dc.textAlign & TA_UPDATECP) == 0)
        return;
    // The width is in device pixels and the current position in logical units, so each component
    // is divided by the mapping's scale: 200 pixels along x at a scale of 2 move it by 100. The
    // callers pass the direction before the world's turn.
    double sx, sy, tx, ty;
    dc.Mapping(sx, sy, tx, ty);
    dc.current.x += static_cast<LONG>(std::lround(width * dirX / sx));
    dc.current.y += static_cast<LONG>(std::lround(width * dirY / sy));
}

// Points a path may hold; text beyond them fails rather than growing it without end.
constexpr size_t kPathPointLimit = size_t{1} << 22;

// Counts a figure's start as well as the points of its segments, so a rectangle made of a start
// and three line ends counts as 4.
size_t PathPoints(const CFigures& figures)
{
    size_t n = 0;
    for (const CFigure& f : figures.figures) {
        ++n;
        for (const auto& segment : f.segments)
            n += segment.points.size();
    }
    return n;
}

// The glyphs' outlines, and the bars, as closed figures of the DC's path: each glyph's
// contours under the font's matrix (y down), from its place on the baseline.
bool AddOutlines(CDc& dc, const CFontFace& face, const FD_XFORM& m, bool italic, const CRun& run,
                 double bx, double by, double dirX, double dirY, const std::vector<RECTL>& bars,
                 const CFigures& turnedBars)
{
    // Counting begins with what the path already holds, so the limit applies to the path as a
    // whole and not to a single text call.
    size_t points = PathPoints(dc.path);
    // Path coordinates are 28.4 fixed point: 10.5 pixels become 168. The clamp keeps extreme
    // values within a 32-bit integer before the conversion.
    auto fix = [](double v) {
        return static_cast<FIX>(std::lround(std::clamp(v * 16, -2.0e9, 2.0e9)));
    };
    double along = 0;
    // Figures are gathered here first, so running into the limit leaves the DC's path untouched.
    std::vector<CFigure> added;
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
        // The glyph's origin is taken before its own advance is added, so the first glyph starts
        // exactly at (bx, by).
        const double px = bx + along * dirX, py = by + along * dirY;
        along += run.advances[i];
        auto place = [&](const CGlyphContour::CPoint& p) {
            // Outline points have y growing upward and the matrix expects it downward, hence the
            // sign change. Simulated italic shifts x in proportion to the height above the
            // baseline, and must do so before the matrix is applied.
            const double gx = p.x + (italic ? kItalicShear * p.y : 0), gy = -p.y;
            return POINTFIX{fix(px + gx * m.eXX + gy * m.eYX), fix(py + gx * m.eXY + gy * m.eYY)};
        };
        for (const CGlyphContour& contour :
             GlyphOutline(face, static_cast<uint32_t>(run.glyphs[i]))) {
            CFigure figure{place(contour.start), {}, true};
            for (const auto& segment : contour.segments) {
                CFigure::CSegment out{segment.bezier, {}};
                for (const auto& p : segment.points)
                    out.points.push_back(place(p));
                points += out.points.size();
                figure.segments.push_back(std::move(out));
            }
            // The extra one is the contour's start point, in step with how PathPoints counts.
            if (++points > kPathPointLimit)
                return false;
            added.push_back(std::move(figure));
        }
    }
    // Whole pixels become 28.4 values by the factor 16. The start is the top left corner, three
    // points follow, and closing the figure supplies the fourth side.
    for (const RECTL& b : bars)
        added.push_back({{b.left * 16, b.top * 16},
                         {{false,
                           {{b.right * 16, b.top * 16},
                            {b.right * 16, b.bottom * 16},
                            {b.left * 16, b.bottom * 16}}}},
                         true});
    added.insert(added.end(), turnedBars.figures.begin(), turnedBars.figures.end());
    for (CFigure& f : added)
        dc.path.figures.push_back(std::move(f));
    return true;
}

} // namespace

// Measures text without drawing it, with the same layout as ExtTextOutW, so measured and drawn
// widths agree. The advances are in device pixels and the height in logical units; deviceX lets a
// caller convert the advances.
bool QvPlatform::TextAdvances(HDC hdc, std::u16string_view text, CTextAdvances& out)
{
    auto dc = Dc(hdc);
    if (!dc)
        return false;
    const CRealFont f = dc->RealizeFont();
    if (f.metrics == nullptr)
        return false;
    std::unique_ptr<CEngFont> deviceFont;
    if (f.deviceFace != 0 && dc->printer)
        deviceFont = DeviceFont(*dc, f, dc->printer->Device().ddi.get());
    CRun run = Layout(*dc, f, deviceFont.get(), text.data(), static_cast<UINT>(text.size()),
                      nullptr, false);
    out.advances = std::move(run.advances);
    // Kept above zero because callers divide by it.
    out.deviceX = std::max(1e-9, dc->DeviceX(1));
    out.height =
        static_cast<LONG>(std::lround((run.ascent + run.descent) / std::max(1e-9, dc->DeviceY(1))));
    return true;
}

extern "C" {

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* logFont)
{
    if (logFont == nullptr)
        return nullptr;
    auto font = std::make_shared<CGdiFont>();
    font->lf = *logFont;
    // A caller may fill the whole name array without a terminator, so the last element is forced
    // to zero in the copy.
    font->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return reinterpret_cast<HFONT>(NewGdiObject(font));
}

// Lays the text out once in device pixels, then either adds its outlines to an open path or draws
// it on each target of the DC. All targets share the same positions, shifted only by their offset.
// The order of painting is background, glyphs, then slanted bars.
BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                        UINT count, const INT* dx)
{
    auto dc = Dc(hdc);
    // A null text is accepted only with a count of zero, which still lets an opaque rectangle be
    // painted. The count is capped at 65536.
    if (!dc || (text == nullptr && count > 0) || count > 0x10000)
        return FALSE;
    // While a path is open nothing is drawn, so no targets are collected and the list stays empty.
    const bool toPath = dc->pathOpen;
    std::vector<CDcTarget> targets;
    if (!toPath) {
        targets = dc->Targets();
        if (targets.empty())
            return FALSE;
    }
    const CRealFont f = dc->RealizeFont();
    if (f.metrics == nullptr)
        return FALSE;
    // A device font has no outline to give a path.
    if (toPath && !f.face)
        return TRUE;
    const bool glyphIndex = (options & ETO_GLYPH_INDEX) != 0;
    std::unique_ptr<CEngFont> deviceFont;
    // The first target's driver supplies the widths for the layout. The font objects used for
    // drawing are made again for each target.
    if (f.deviceFace != 0)
        deviceFont = DeviceFont(*dc, f, targets.front().device);
    const CRun run = Layout(*dc, f, deviceFont.get(), text, count, dx, glyphIndex);
    // The world transform turns the baseline and the glyphs with it.
    double turn[4] = {1, 0, 0, 1};
    if (dc->worldSet)
        dc->DeviceLinear(turn);
    // Vectors are rows multiplied from the left, the same convention as in TurnFont, so glyph
    // shapes and glyph positions turn alike.
    const auto turned = [&](double u, double v) {
        return std::pair{u * turn[0] + v * turn[2], u * turn[1] + v * turn[3]};
    };
    // True only for text that runs left to right and upright on the device, with no turn or
    // mirroring. Bars and backgrounds can then be plain rectangles; in other cases they are built
    // as figures.
    const bool horizontal = f.angle == 0 && !dc->Turned() && turn[0] > 0 && turn[3] > 0;
    // The baseline's start from the reference point and the alignment.
    double c = 1, s = 0;
    TurnOf(f.angle, c, s);
    // Plain names, not bindings: the lambdas below capture them.
    const auto baseline = turned(c, -s); // along the baseline
    const auto downward = turned(s, c);  // from the baseline down
    const double dirX = baseline.first, dirY = baseline.second;
    const double downX = downward.first, downY = downward.second;
    // The width is measured along the unturned baseline. Multiplying it by dirX and dirY applies
    // the angle and the world transform.
    double width = 0;
    for (double a : run.advances)
        width += a;
    // With TA_UPDATECP the text starts at the current position, and the x and y arguments are
    // ignored.
    const POINT reference = (dc->textAlign & TA_UPDATECP) ? dc->current : POINT{x, y};
    const POINTL o = dc->ToDevice(reference);
    double bx = o.x, by = o.y;
    // TA_CENTER serves as the mask because its bits include those of TA_RIGHT; left alignment is
    // what remains when both are clear.
    switch (dc->textAlign & TA_CENTER) {
    case TA_RIGHT:
        // The start moves back along the baseline by the full width, so that the text ends at the
        // reference point whatever its direction.
        bx -= width * dirX;
        by -= width * dirY;
        break;
    case TA_CENTER:
        bx -= width / 2 * dirX;
        by -= width / 2 * dirY;
        break;
    default:
        break;
    }
    // TA_BASELINE contains the bit of TA_BOTTOM and so works as the mask for the vertical choice,
    // with TA_TOP as zero.
    switch (dc->textAlign & TA_BASELINE) {
    case TA_BASELINE:
        break;
    case TA_BOTTOM:
        // The reference point lies at the bottom of the cell, so the baseline is one descent above
        // it.
        bx -= run.descent * downX;
        by -= run.descent * downY;
        break;
    default: // TA_TOP
        // The reference point lies at the top of the cell, so the baseline is one ascent below it.
        bx += run.ascent * downX;
        by += run.ascent * downY;
        break;
    }
    std::vector<POINTL> positions;
    double along = 0;
    for (double a : run.advances) {
        // Each position is rounded from the exact running sum, so errors do not build up. Advances
        // of 10.4 give offsets of 0, 10, 21 and 31, where rounding each advance would drift to 30.
        positions.push_back({Round(bx + along * dirX), Round(by + along * dirY)});
        along += a;
    }
    // The text cell, and the bars of underlined and struck-out fonts.
    double xs[4], ys[4];
    // Corners are given as distance along the baseline and distance down from it, then turned to
    // device coordinates.
    const double corners[4][2] = {
        {0, -run.ascent}, {width, -run.ascent}, {width, run.descent}, {0, run.descent}};
    for (int i = 0; i < 4; ++i) {
        xs[i] = bx + corners[i][0] * dirX + corners[i][1] * downX;
        ys[i] = by + corners[i][0] * dirY + corners[i][1] * downY;
    }
    // The upright box around the turned cell. For slanted text it is larger than the cell itself,
    // which is why its background is built as a figure further down.
    const RECTL cell{Round(*std::min_element(xs, xs + 4)), Round(*std::min_element(ys, ys + 4)),
                     Round(*std::max_element(xs, xs + 4)), Round(*std::max_element(ys, ys + 4))};
    std::vector<RECTL> bars;
    if (horizontal && (f.lf.lfUnderline || f.lf.lfStrikeOut)) {
        // The bars' vertical measures are stretched by the world's y scale here, because these
        // rectangles are computed directly in device pixels.
        const double scale = f.ppemY / f.unitsPerEm * turn[3];
        auto bar = [&](double position, double size) {
            // Font positions grow upward and device rows downward, so the position is subtracted.
            // With by at 500 and a scale of 0.1, an underline at -100 has its top at 510.
            const LONG top = Round(by - position * scale);
            // A thin bar at a small size would round to nothing, so it keeps at least one pixel.
            const LONG height = std::max<LONG>(1, Round(size * scale));
            bars.push_back({Round(bx), top, Round(bx + width * dirX), top + height});
        };
        if (f.lf.lfUnderline)
            bar(f.metrics->fwdUnderscorePosition, f.metrics->fwdUnderscoreSize);
        if (f.lf.lfStrikeOut)
            bar(f.metrics->fwdStrikeoutPosition, f.metrics->fwdStrikeoutSize);
    }
    // Off the device's axes the bars are parallelograms along the baseline.
    auto at = [&](double along, double down) {
        const auto fix = [](double v) {
            return static_cast<FIX>(std::lround(std::clamp(v * 16, -2.0e9, 2.0e9)));
        };
        return POINTFIX{fix(bx + along * dirX + down * downX),
                        fix(by + along * dirY + down * downY)};
    };
    // A strip as long as the text between two distances from the baseline, where negative values
    // lie above it. It serves for slanted bars and for the background cell.
    auto band = [&](double top, double bottom) {
        return CFigure{
            at(0, top), {{false, {at(width, top), at(width, bottom), at(0, bottom)}}}, true};
    };
    CFigures turnedBars;
    if (!horizontal && (f.lf.lfUnderline || f.lf.lfStrikeOut)) {
        // The world's scale is left out here, since band applies it through the turned down
        // vector; including it would count it twice.
        const double scale = f.ppemY / f.unitsPerEm;
        auto bar = [&](double position, double size) {
            const double top = -position * scale;
            turnedBars.figures.push_back(band(top, top + std::max(1.0, size * scale)));
        };
        if (f.lf.lfUnderline)
            bar(f.metrics->fwdUnderscorePosition, f.metrics->fwdUnderscoreSize);
        if (f.lf.lfStrikeOut)
            bar(f.metrics->fwdStrikeoutPosition, f.metrics->fwdStrikeoutSize);
    }
    if (toPath) {
        auto font = TrueTypeFont(*dc, f, f.face);
        TurnFont(*font, turn);
        if (!AddOutlines(*dc, *f.face, font->Matrix(), f.simItalic, run, bx, by, dirX, dirY, bars,
                         turnedBars)) {
            // The only failure of AddOutlines is a path with too many points. The path and the
            // current position are then unchanged.
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return FALSE;
        }
        // The untransformed direction is passed, as the current position is kept in logical units.
        UpdateCurrent(*dc, width, c, -s);
        return TRUE;
    }
    std::optional<RECTL> opaque;
    RECTL optionRect{};
    if (rect != nullptr) {
        const POINTL a = dc->ToDevice({rect->left, rect->top});
        const POINTL b = dc->ToDevice({rect->right, rect->bottom});
        // Under a mirrored mapping the two converted corners can come out swapped, so they are put
        // in order before use as a rectangle.
        optionRect = Ordered({a.x, a.y, b.x, b.y});
    }
    // The option rectangle takes precedence over the text cell. ETO_OPAQUE without a rectangle has
    // no effect of its own, and the background mode then decides.
    if ((options & ETO_OPAQUE) && rect != nullptr)
        opaque = optionRect;
    else if (dc->bkMode == OPAQUE && count > 0)
        opaque = cell;
    // Turned, the background is the text's own cell or the option rectangle's parallelogram,
    // filled before the glyphs, and the clip that parallelogram's pixels.
    CFigures turnedBack;
    // An unset value means that no turned clip applies, while an empty list is a clip that lets
    // nothing through.
    std::optional<std::vector<RECTL>> turnedClip;
    if (rect != nullptr && dc->Turned()) {
        CFigures corners;
        corners.figures.push_back(
            {dc->ToFixExact(rect->left, rect->top),
             {{false,
               {dc->ToFixExact(rect->right, rect->top), dc->ToFixExact(rect->right, rect->bottom),
                dc->ToFixExact(rect->left, rect->bottom)}}},
             true});
        if (options & ETO_CLIPPED) {
            const SIZEL size = dc->SurfaceSize();
            // The parallelogram is reduced to rectangles within the surface, the form in which
            // ClipFor also receives the upright clip. This must come before the opaque case, which
            // moves the corners away.
            turnedClip = FiguresRegion(corners, FP_ALTERNATEMODE, {0, 0, size.cx, size.cy});
        }
        if (options & ETO_OPAQUE) {
            turnedBack = std::move(corners);
            // The parallelogram replaces the upright rectangle; leaving this set would make the
            // text call fill the larger box as well.
            opaque.reset();
        }
    } else if (opaque && !horizontal && !((options & ETO_OPAQUE) && rect != nullptr)) {
        turnedBack.figures.push_back(band(-run.ascent, run.descent));
        opaque.reset();
    }
    // A common character increment is announced only for upright, horizontally unscaled,
    // constant-width text with natural spacing. Exact comparison of the advances works because
    // natural advances are whole numbers. The test for an empty run protects the calls to front().
    const bool fixedAdvance = dx == nullptr && horizontal && turn[0] == 1 &&
                              !run.advances.empty() &&
                              std::all_of(run.advances.begin(), run.advances.end(),
                                          [&](double a) { return a == run.advances.front(); }) &&
                              (f.metrics->flInfo & FM_INFO_CONSTANT_WIDTH);
    const BOOL result = DrawOnTargets(targets, [&](const CDcTarget& t) {
        // On the engine's sheet a device font is drawn by a face of the machine at the same
        // places, scaled to the device font's capital height.
        std::unique_ptr<CEngFont> font;
        std::vector<HGLYPH> glyphs = run.glyphs;
        if (f.face) {
            font = TrueTypeFont(*dc, f, f.face);
        } else if (!t.reference) {
            font = DeviceFont(*dc, f, t.device);
        } else if (auto substitute = SubstituteFace(f)) {
            // The changes below go to a copy, as the realized font is shared by all targets.
            CRealFont sub = f;
            // Its capitals as tall as the device font's, where both faces give their height.
            const IFIMETRICS* standIn = substitute->Metrics();
            // All four values are divisors or numerators of the scale, so when any is missing or
            // not positive the original size is kept.
            if (standIn != nullptr && standIn->fwdCapHeight > 0 && f.metrics->fwdCapHeight > 0 &&
                f.unitsPerEm > 0 && substitute->unitsPerEm > 0) {
                // The ratio of the capital heights as fractions of the em. Heights of 750 and 600
                // at 1000 units each give 0.75 / 0.6 = 1.25, so 40 pixels per em become 50.
                const double scale =
                    (static_cast<double>(f.metrics->fwdCapHeight) / f.unitsPerEm) /
                    (static_cast<double>(standIn->fwdCapHeight) / substitute->unitsPerEm);
                sub.ppemX *= scale;
                sub.ppemY *= scale;
            }
            sub.simBold = f.simBold || (f.metrics->usWinWeight >= 600 && substitute->weight < 600);
            sub.simItalic = f.simItalic;
            font = TrueTypeFont(*dc, sub, substitute);
            // Glyph handles of the device font mean nothing in another face, so text given as
            // handles is drawn with glyph 0. Characters are looked up afresh.
            for (UINT i = 0; i < count; ++i)
                glyphs[i] = glyphIndex ? 0 : substitute->GlyphOf(text[i]);
        } else {
            return TRUE;
        }
        TurnFont(*font, turn);
        CEngString string;
        for (size_t i = 0; i < glyphs.size(); ++i)
            string.positions.push_back(
                {glyphs[i], nullptr, {positions[i].x + t.offset.x, positions[i].y + t.offset.y}});
        string.text.assign(text, text + count);
        // Default placement may be announced only when the caller gave no spacing of its own;
        // otherwise the explicit positions have to be followed.
        string.so.flAccel = (dx == nullptr ? SO_FLAG_DEFAULT_PLACEMENT : 0) |
                            BaselineAccel(dirX, dirY) | (glyphIndex ? SO_GLYPHINDEX_TEXTOUT : 0);
        // Zero tells the driver that there is no common increment and that it must use the
        // individual positions.
        string.so.ulCharInc = fixedAdvance ? static_cast<ULONG>(run.advances.front()) : 0;
        string.so.rclBkGround = {cell.left + t.offset.x, cell.top + t.offset.y,
                                 cell.right + t.offset.x, cell.bottom + t.offset.y};
        string.Finish(64);
        // The bounds start as the text cell and grow by everything else to be painted, because the
        // clip is made from them. Anything painted later must be added before ClipFor is called.
        RECTL bounds = string.so.rclBkGround;
        std::vector<RECTL> extra;
        for (const RECTL& b : bars)
            extra.push_back({b.left + t.offset.x, b.top + t.offset.y, b.right + t.offset.x,
                             b.bottom + t.offset.y});
        // The driver interface takes the extra rectangles as a list without a count, ended by an
        // empty rectangle.
        extra.push_back({0, 0, 0, 0});
        RECTL opaqueRect{};
        if (opaque) {
            opaqueRect = {opaque->left + t.offset.x, opaque->top + t.offset.y,
                          opaque->right + t.offset.x, opaque->bottom + t.offset.y};
            bounds = Union(bounds, opaqueRect);
        }
        std::unique_ptr<CEngPath> barPath, backPath;
        if (!turnedBars.figures.empty()) {
            barPath = PathFor(turnedBars, t);
            bounds = Union(bounds, PathBounds(*barPath, 1));
        }
        if (!turnedBack.figures.empty()) {
            backPath = PathFor(turnedBack, t);
            bounds = Union(bounds, PathBounds(*backPath, 1));
        }
        // The turned clip takes precedence. Otherwise ETO_CLIPPED uses the upright option
        // rectangle, and without either the DC's clip is used alone.
        std::optional<std::vector<RECTL>> within = turnedClip;
        if (!within && (options & ETO_CLIPPED))
            within = std::vector<RECTL>{optionRect};
        auto clip = ClipFor(*dc, t, bounds, within ? &*within : nullptr);
        auto fore = SolidBrushFor(t, dc->textColor);
        auto back = SolidBrushFor(t, dc->bkColor);
        POINTL origin{0, 0};
        // The slanted background has to be filled before the text, or it would cover the glyphs.
        // The mix holds the foreground operation in the low byte and the background operation in
        // the next, both plain copying.
        if (backPath && !Ddi::FillPath(t.so, &backPath->po, &clip->co, &back->bo, &origin,
                                       R2_COPYPEN | (R2_COPYPEN << 8), FP_WINDINGMODE))
            return FALSE;
        // Upright bars go along as extra rectangles and an upright background as the opaque
        // rectangle; null stands for none.
        if (!Ddi::TextOut(t.so, &string.so, &font->fo, &clip->co,
                          bars.empty() ? nullptr : extra.data(), opaque ? &opaqueRect : nullptr,
                          &fore->bo, &back->bo, &origin, R2_COPYPEN | (R2_COPYPEN << 8)))
            return FALSE;
        if (!barPath)
            return TRUE;
        // Slanted bars are a separate fill in the text colour, made after the glyphs, and its
        // result becomes the result for this target.
        return Ddi::FillPath(t.so, &barPath->po, &clip->co, &fore->bo, &origin,
                             R2_COPYPEN | (R2_COPYPEN << 8), FP_WINDINGMODE);
    });
    // The move happens once per call, after the loop over the targets, so several targets do not
    // advance the position repeatedly.
    UpdateCurrent(*dc, width, c, -s);
    return result;
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count)
{
    // A negative count must be refused before the cast, which would turn it into a huge unsigned
    // number.
    if (count < 0)
        return FALSE;
    return ExtTextOutW(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size)
{
    if (size == nullptr || count < 0 || (text == nullptr && count > 0))
        return FALSE;
    QvPlatform::CTextAdvances run;
    if (!QvPlatform::TextAdvances(hdc, std::u16string_view(text != nullptr ? text : u"", count),
                                  run))
        return FALSE;
    double width = 0;
    for (double a : run.advances)
        width += a;
    // The pixel sum is converted and rounded once: 105 pixels at 2 pixels per unit are 52.5 and
    // give 53. Converting each advance separately would add up rounding errors.
    size->cx = static_cast<LONG>(std::lround(width / run.deviceX));
    size->cy = run.height;
    return TRUE;
}

BOOL WINAPI GetTextMetricsW(HDC hdc, TEXTMETRICW* metric)
{
    auto dc = Dc(hdc);
    if (!dc || metric == nullptr)
        return FALSE;
    const CRealFont f = dc->RealizeFont();
    if (f.metrics == nullptr)
        return FALSE;
    const IFIMETRICS& m = *f.metrics;
    // Factor from design units to logical units. With 100 pixels per em, 1000 units and 2 pixels
    // per logical unit it is 0.05, so an ascender of 900 becomes 45. The lower bound avoids a
    // division by zero.
    const double toLogicalY = f.ppemY / f.unitsPerEm / std::max(1e-9, dc->DeviceY(1));
    const double toLogicalX = f.ppemX / f.unitsPerEm / std::max(1e-9, dc->DeviceX(1));
    *metric = TEXTMETRICW{};
    metric->tmAscent = Round(m.fwdWinAscender * toLogicalY);
    metric->tmDescent = Round(m.fwdWinDescender * toLogicalY);
    // Added from the rounded parts, so that height equals ascent plus descent exactly.
    metric->tmHeight = metric->tmAscent + metric->tmDescent;
    // The part of the cell height that exceeds the em: 900 + 250 - 1000 leaves 150 units before
    // scaling.
    metric->tmInternalLeading =
        Round((m.fwdWinAscender + m.fwdWinDescender - f.unitsPerEm) * toLogicalY);
    // A negative line gap counts as none.
    metric->tmExternalLeading = Round(std::max<int>(0, m.fwdMacLineGap) * toLogicalY);
    metric->tmAveCharWidth = Round(m.fwdAveCharWidth * toLogicalX);
    metric->tmMaxCharWidth = Round(m.fwdMaxCharInc * toLogicalX);
    metric->tmWeight = f.simBold ? FW_BOLD : m.usWinWeight;
    metric->tmDigitizedAspectX = dc->DpiX();
    metric->tmDigitizedAspectY = dc->DpiY();
    metric->tmFirstChar = m.wcFirstChar;
    metric->tmLastChar = m.wcLastChar;
    metric->tmDefaultChar = m.wcDefaultChar;
    metric->tmBreakChar = m.wcBreakChar;
    // These three flags report the style held in the font's LOGFONT, not what the chosen face says
    // of itself.
    metric->tmItalic = f.lf.lfItalic;
    metric->tmUnderlined = f.lf.lfUnderline;
    metric->tmStruckOut = f.lf.lfStrikeOut;
    // Bit 0 set means variable pitch; 4 TrueType, 8 a device font.
    metric->tmPitchAndFamily =
        static_cast<BYTE>((m.jWinPitchAndFamily & 0xF0) |
                          ((m.flInfo & FM_INFO_CONSTANT_WIDTH) ? 0 : 1) | (f.face ? 4 : 8));
    metric->tmCharSet = m.jWinCharSet;
    return TRUE;
}

int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR family, FONTENUMPROCW proc, LPARAM lParam)
{
    auto dc = Dc(hdc);
    if (!dc || proc == nullptr)
        return 0;
    // Listed fonts come first: when that function takes on the request, its answer is final and
    // the enumeration below does not run.
    if (int listed = 0; EnumListedFonts(hdc, dc, family, proc, lParam, listed))
        return listed;
    const std::u16string_view wanted = family != nullptr ? std::u16string_view(family) : u"";
    // The result when no font matches and the callback is never called.
    int answer = 1;
    // Describes one font to the callback and returns false once the callback asks to stop. Sizes
    // are reported in the font's design units, with no scaling to the DC.
    auto offer = [&](const IFIMETRICS& m, std::u16string_view name, std::u16string_view full,
                     std::u16string_view style, DWORD type) {
        ENUMLOGFONTW elf{};
        NEWTEXTMETRICW tm{};
        LOGFONTW& lf = elf.elfLogFont;
        lf.lfHeight = m.fwdWinAscender + m.fwdWinDescender;
        lf.lfWidth = m.fwdAveCharWidth;
        lf.lfWeight = m.usWinWeight;
        lf.lfItalic = (m.fsSelection & FM_SEL_ITALIC) ? 1 : 0;
        lf.lfCharSet = m.jWinCharSet;
        lf.lfOutPrecision = type == DEVICE_FONTTYPE ? OUT_DEVICE_PRECIS : OUT_TT_PRECIS;
        lf.lfPitchAndFamily = m.jWinPitchAndFamily;
        // Long names are cut one element short of the array, and the zeroed structure supplies the
        // terminator.
        std::copy_n(name.begin(), std::min<size_t>(name.size(), LF_FACESIZE - 1), lf.lfFaceName);
        std::copy_n(full.begin(), std::min<size_t>(full.size(), LF_FULLFACESIZE - 1),
                    elf.elfFullName);
        std::copy_n(style.begin(), std::min<size_t>(style.size(), LF_FACESIZE - 1), elf.elfStyle);
        tm.tmHeight = lf.lfHeight;
        tm.tmAscent = m.fwdWinAscender;
        tm.tmDescent = m.fwdWinDescender;
        tm.tmAveCharWidth = m.fwdAveCharWidth;
        tm.tmMaxCharWidth = m.fwdMaxCharInc;
        tm.tmWeight = m.usWinWeight;
        tm.tmItalic = lf.lfItalic;
        tm.tmCharSet = m.jWinCharSet;
        tm.tmPitchAndFamily = static_cast<BYTE>((m.jWinPitchAndFamily & 0xF0) |
                                                ((m.flInfo & FM_INFO_CONSTANT_WIDTH) ? 0 : 1) |
                                                (type == TRUETYPE_FONTTYPE ? 4 : 8));
        tm.tmFirstChar = m.wcFirstChar;
        tm.tmLastChar = m.wcLastChar;
        tm.ntmSizeEM = static_cast<UINT>(m.fwdUnitsPerEm);
        tm.ntmCellHeight = static_cast<UINT>(lf.lfHeight);
        tm.ntmAvgWidth = static_cast<UINT>(m.fwdAveCharWidth);
        // The last flag is set only when neither of the others is, so a bold italic font reports
        // 0x21 and a plain one 0x40.
        tm.ntmFlags = (lf.lfItalic ? 0x01u : 0u) | (m.usWinWeight >= 600 ? 0x20u : 0u) |
                      (!lf.lfItalic && m.usWinWeight < 600 ? 0x40u : 0u);
        // The callback's value is kept outside the lambda, since it is also what the whole
        // enumeration returns.
        answer = proc(&elf.elfLogFont, &tm, type, lParam);
        return answer != 0;
    };
    // A printer DC offers its device fonts before the faces of the machine.
    if (dc->kind == CDc::EKind::Printer) {
        std::vector<std::u16string> seen;
        for (const auto& d : dc->DeviceFonts()) {
            // The face name is preferred, with the family name in its place when the face has
            // none.
            const std::u16string& name = d.faceName.empty() ? d.familyName : d.faceName;
            // With a family given, each font whose face or family name matches is offered,
            // duplicates included. Without one, each name is offered once, compared regardless of
            // case.
            if (!wanted.empty() ? !EqualsNoCase(name, wanted) && !EqualsNoCase(d.familyName, wanted)
                                : std::any_of(seen.begin(), seen.end(),
                                              [&](const auto& n) { return EqualsNoCase(n, name); }))
                continue;
            seen.push_back(name);
            if (!offer(*d.metrics, name, name, u"", DEVICE_FONTTYPE))
                return answer;
        }
    }
    std::vector<std::u16string> families;
    for (const auto& face : MachineFonts()) {
        // With a family given, all its faces are offered. Without one, only the first face of each
        // family in the machine's order is offered, as a sample of that family.
        if (!wanted.empty()) {
            if (!EqualsNoCase(face->family, wanted))
                continue;
        } else if (std::any_of(families.begin(), families.end(),
                               [&](const auto& n) { return n == face->family; })) {
            continue;
        }
        families.push_back(face->family);
        if (!offer(*face->Metrics(), face->family, face->fullName, face->style, TRUETYPE_FONTTYPE))
            return answer;
    }
    return answer;
}

// Looks up one row by character set, code page or font signature and fills in all three. Code page
// 1251 finds the row with bit 2, so the signature returned is 0x4.
BOOL WINAPI TranslateCharsetInfo(DWORD* source, CHARSETINFO* info, DWORD flags)
{
    struct CRow
    {
        UINT charset;
        UINT codePage;
        // Position in the first 32-bit word of the code-page signature, so it has to stay below
        // 32.
        int bit;
    };
    // Sorted by code-page bit of the font signature.
    static constexpr CRow kRows[] = {
        {ANSI_CHARSET, 1252, 0},    {EASTEUROPE_CHARSET, 1250, 1},  {RUSSIAN_CHARSET, 1251, 2},
        {GREEK_CHARSET, 1253, 3},   {TURKISH_CHARSET, 1254, 4},     {HEBREW_CHARSET, 1255, 5},
        {ARABIC_CHARSET, 1256, 6},  {BALTIC_CHARSET, 1257, 7},      {163, 1258, 8},
        {THAI_CHARSET, 874, 16},    {SHIFTJIS_CHARSET, 932, 17},    {GB2312_CHARSET, 936, 18},
        {HANGEUL_CHARSET, 949, 19}, {CHINESEBIG5_CHARSET, 950, 20}, {130, 1361, 21},
        {SYMBOL_CHARSET, 42, 31},
    };
    if (info == nullptr)
        return FALSE;
    for (const CRow& row : kRows) {
        bool match = false;
        switch (flags) {
        case TCI_SRCCHARSET:
            // For a character set or a code page the number is carried in the pointer argument
            // itself, which must not be dereferenced.
            match = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(source)) == row.charset;
            break;
        case TCI_SRCCODEPAGE:
            match = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(source)) == row.codePage;
            break;
        case TCI_SRCFONTSIG:
            // Only here is the argument a real pointer. When several bits are set the lowest one
            // in the table wins, because the rows are tried in ascending order: 0x6 finds bit 1
            // and ignores bit 2.
            match = source != nullptr && (source[0] & (1u << row.bit)) != 0;
            break;
        default:
            return FALSE;
        }
        if (!match)
            continue;
        *info = CHARSETINFO{};
        info->ciCharset = row.charset;
        info->ciACP = row.codePage;
        // The signature returned holds only the matching row's bit, even when the source had more.
        info->fs.fsCsb[0] = 1u << row.bit;
        return TRUE;
    }
    // Reached when no row matches; info is then left as the caller passed it.
    return FALSE;
}

} // extern "C"
