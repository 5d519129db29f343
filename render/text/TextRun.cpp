// Text calls and their glyph runs as PCL XL text.
#include "render/text/TextRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/base/RmDrawingAnswer.h"
#include "render/base/RmPdev.h"
#include "render/base/RmStampLayer.h"
#include "render/graphics/RmBrush.h"
#include "render/graphics/RmClip.h"
#include "render/image/ImageBands.h"
#include "render/job/RmDocument.h"
#include "render/settings/RmSettingReaders.h"
#include "render/text/FontDownload.h"
#include "render/text/TextEmphasis.h"
#include "render/xl/XlColorCheck.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlFontWriters.h"
#include "render/xl/XlGeometry.h"
#include "render/xl/XlStateCache.h"
#include "platform/WinEng.h"
#include "platform/WinNls.h"

namespace Qvpf {

namespace {

// Turns a text call into clip, opaque rectangle, glyph runs, extra rectangles and emphasis mark,
// in that order, so that later parts land on earlier ones. For each run WriteGlyphRun sets the
// paint, chooses between a device font, a TrueType download and a bitmap download, computes the
// attributes, downloads missing glyphs and writes the text. The kind can change on the way: a
// device font gives way to a download and TrueType to bitmaps. Since the font name and the meaning
// of the codes depend on the kind, both are settled after it.
constexpr uint16_t kTrueTypeOption = 17;
constexpr int16_t kSubstituteDeviceFonts = 3;
constexpr uint16_t kNoTrueTypeDownload = 1335;
constexpr uint16_t kMonochromeOutput = 270;

constexpr uint8_t kMixRops[16] = {0xFF, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A,
                                  0x5F, 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA};
constexpr double kTinyComponent = 1.1920929e-7;
constexpr float kItalicShear = 0.3162f;
constexpr float kBoldValue = 0.015f;
constexpr size_t kMaxFaceBytes = 94;
// The engine ends its extra rectangles with an empty one; a list without it stops here.
constexpr int kMaxExtraRectangles = 64;

uint32_t RopPair(MIX mix)
{
    // The mix holds two codes, the foreground's in the low byte and the background's in the next;
    // 0x0D0D becomes 0xF0F0.
    return static_cast<uint32_t>(Rop3OfMixCode(mix >> 8)) << 8 | Rop3OfMixCode(mix);
}

std::u16string_view FaceOf(const IFIMETRICS* metrics)
{
    // The name lies at a byte offset from the start of the metrics. The view reads up to the
    // terminator and is valid only as long as the metrics are.
    const auto* base = reinterpret_cast<const uint8_t*>(metrics);
    return reinterpret_cast<const char16_t*>(base + metrics->dpwszFaceName);
}

int DownloadKind(RmPdev* pdev, const FONTOBJ* font)
{
    // Outlines are downloaded only for TrueType fonts and only while the setting is 0; all other
    // cases use bitmaps.
    return (font->flFontType & FO_TYPE_TRUETYPE) != 0 &&
                   GetSettingShort(pdev, kNoTrueTypeDownload) == 0
               ? kRunTrueType
               : kRunBitmap;
}

uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    // The raw bits keep sizes apart in a font name that would look alike in rounded decimals; 1.0
    // becomes 0x3F800000.
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The corners ordered, as the rectangle writer wants them.
RECTL Ordered(const RECTL& r)
{
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

// With `list` set, the rectangles run up to an all-zero one or the limit; otherwise exactly one is
// drawn, even if it is empty. The null pen keeps outlines off the fills.
int DrawRectangles(RmPdev* pdev, BRUSHOBJ* brush, POINTL* origin, MIX mix, const RECTL* rects,
                   bool list)
{
    const uint32_t rop = RopPair(mix);
    if (SetupBrush(pdev, kBrushRoleBrush, origin, brush, &rop) != 1 || WriteXlNullPen(pdev) != 0 ||
        WriteXlSetFillMode(pdev, 1) != 0)
        return -1;
    for (int i = 0; i < (list ? kMaxExtraRectangles : 1); ++i) {
        const RECTL& r = rects[i];
        if (list && r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0)
            break;
        const RECTL o = Ordered(r);
        if (WriteXlRectangle(pdev, o.left, o.top, o.right, o.bottom) != 0)
            return -1;
    }
    return 0;
}

} // namespace

uint8_t Rop3OfMixCode(uint32_t mix)
{
    // Mix codes run from 1 to 16, so the mask puts 16 in slot 0 and leaves the others in place:
    // R2_COPYPEN, 13, gives 0xF0.
    return kMixRops[mix & 0xF];
}

int32_t VectorDirection(double a, double b)
{
    // A tiny component beside another is rounding noise from a turned transform. Clearing it sends
    // the vector to the exact axis answers below.
    if (a != 0 && b != 0) {
        if (std::fabs(a) < kTinyComponent)
            a = 0;
        if (std::fabs(b) < kTinyComponent)
            b = 0;
    }
    // The zero vector ends here too, with direction 0.
    if (b == 0)
        return a < 0 ? 180 : 0;
    if (a == 0)
        return b > 0 ? 90 : 270;
    const double length = std::sqrt(a * a + b * b);
    const double e = std::asin(std::clamp(b / length, -1.0, 1.0)) * 180.0 / 3.14159265358979;
    // Whole degrees toward zero; the nudge keeps exact angles whole under rounding.
    const auto t = static_cast<int32_t>(std::trunc(e + (e < 0 ? -1e-9 : 1e-9)));
    // The arcsine covers only the right half, so the left half is mirrored: (-1, 1) gives 180 - 45
    // = 135 and (-1, -1) gives 180 + 45 = 225. (1, -1) gives -45, raised to 315 below.
    int32_t result = a < 0 ? 180 - t : t;
    if (result < 0)
        result += 360;
    return result % 360;
}

int DecomposeFontTransform(float m11, float m12, float m21, float m22,
                           TextRunAttributes* attributes)
{
    if (attributes == nullptr)
        return -1;
    TextRunAttributes& a = *attributes;
    const double xLength = std::hypot(static_cast<double>(m11), static_cast<double>(m12));
    const double yLength = std::hypot(static_cast<double>(m21), static_cast<double>(m22));
    // The y components are negated here and below, so that angles count anticlockwise although
    // device y grows downward.
    const int32_t angle = VectorDirection(m11, -static_cast<double>(m12));
    a.charAngle = static_cast<int16_t>(angle);
    a.charScaleX = static_cast<float>(xLength);
    // The angle from the second axis to the first. Upright text has directions 0 and 270, so -270
    // becomes 90; with the second axis flipped it is 270, which makes the vertical scale negative.
    int32_t d = (angle - VectorDirection(m21, -static_cast<double>(m22))) % 360;
    if (d < 0)
        d += 360;
    // Both axes lie on one line, so no height is left. The scale of 0 tells
    // ComputeTextRunAttributes to keep the size unscaled.
    if (d == 0 || d == 180) {
        a.charShearX = 0;
        a.charScaleY = 0;
    } else if (d == 90 || d == 270) {
        a.charShearX = 0;
        a.charScaleY = static_cast<float>(d == 90 ? yLength : -yLength);
    } else {
        const double m = d * 0.017453289;
        // Folds the angle into 0 to 180 degrees. The sine a quarter turn on is the cosine, so at
        // 60 degrees with equal lengths the shear is -0.5 and the vertical scale 0.866 of the
        // length.
        const double o = m <= 3.141592 ? m : 6.283184 - m;
        a.charShearX =
            xLength != 0 ? static_cast<float>(-std::sin(o + 1.570796) * yLength / xLength) : 0.0f;
        a.charScaleY = static_cast<float>(std::sin(m) * yLength);
    }
    a.charShearY = 0;
    return 0;
}

// The name is the key of the downloaded-font list: runs with equal names share one download. It
// must therefore carry whatever changes the downloaded glyphs. The attributes' size, angle and
// scale must be set before the call, because bitmap names contain them.
int MakeXlFontName(RmPdev* pdev, FONTOBJ* font, int kind, uint16_t deviceIndex,
                   const IFIMETRICS* metrics, TextRunAttributes* attributes,
                   const TextDeviceFonts& fonts)
{
    (void)pdev;
    if (font == nullptr || attributes == nullptr)
        return -1;
    TextRunAttributes& a = *attributes;
    std::string name;
    if (kind == kRunDeviceFont) {
        // The marker for no device font is refused here as well, since it lies past the entries.
        if (deviceIndex >= fonts.entries.size())
            return -1;
        const TextDeviceFont& entry = fonts.entries[deviceIndex];
        name = entry.xlName;
        a.symbolSet = entry.symbolSet;
    } else {
        if (metrics == nullptr)
            return -1;
        const std::u16string face(FaceOf(metrics));
        char bytes[kMaxFaceBytes + 1] = {};
        int n = 0;
        if (!face.empty()) {
            n = WideCharToMultiByte(CP_ACP, 0, face.c_str(), static_cast<int>(face.size()), bytes,
                                    sizeof(bytes), nullptr, nullptr);
            // A face that does not fit is refused, never cut: cut names would meet.
            if (n <= 0 || static_cast<size_t>(n) > kMaxFaceBytes)
                return -1;
        }
        name.assign(bytes, static_cast<size_t>(n));
        char number[64];
        const bool eudc = face == u"EUDC";
        if (kind == kRunTrueType) {
            a.symbolSet = kTrueTypeSymbolSet;
            // For this face the name alone does not identify the font, so the engine's identifier
            // is added.
            if (eudc) {
                std::snprintf(number, sizeof(number), ":%x", static_cast<unsigned>(font->iTTUniq));
                name += number;
            }
            name += ":OL";
            // Only the face's own styles enter an outline name. Simulated bold and italic are
            // applied through the run's attributes, so such runs share the plain font's download.
            if ((metrics->fsSelection & FM_SEL_BOLD) != 0)
                name += ":B";
            if ((metrics->fsSelection & FM_SEL_ITALIC) != 0)
                name += ":I";
        } else {
            a.symbolSet = kBitmapSymbolSet;
            if (eudc) {
                std::snprintf(number, sizeof(number), ":%x", static_cast<unsigned>(font->iUniq));
                name += number;
            }
            // Size 10, a quarter turn and scale 1 give ":41200000:005A:3F800000". The name is
            // built before the angle and the scale are reset below, or different bitmaps would
            // share it.
            std::snprintf(number, sizeof(number), ":%08X:%04X:%08X", FloatBits(a.charSize),
                          static_cast<unsigned>(static_cast<uint16_t>(a.charAngle)),
                          FloatBits(a.charScaleX));
            name += number;
            name += ":BM";
            // Simulated styles are part of the bitmaps themselves, so here they must separate the
            // names.
            if ((font->flFontType & FO_SIM_BOLD) != 0)
                name += ":B";
            if ((font->flFontType & FO_SIM_ITALIC) != 0)
                name += ":I";
            // The bitmaps carry the size and the turn.
            a.charAngle = 0;
            a.charScaleX = 1.0f;
        }
    }
    // Strictly shorter than the field, so the zero fill leaves a terminator after the copy.
    if (name.size() >= sizeof(a.fontName))
        return -1;
    std::fill(std::begin(a.fontName), std::end(a.fontName), '\0');
    std::memcpy(a.fontName, name.data(), name.size());
    return 0;
}

int ChooseGlyphRunKind(RmPdev* pdev, FONTOBJ* font, STROBJ* text, const TextDeviceFonts& fonts,
                       int* kind, uint16_t* deviceIndex, int* glyphIndex)
{
    if (font == nullptr || text == nullptr || kind == nullptr || deviceIndex == nullptr ||
        glyphIndex == nullptr)
        return -1;
    *deviceIndex = kNoDeviceFont;
    *glyphIndex = 0;
    // Such a string carries glyph indices instead of characters, so a printer-resident font, which
    // is addressed by character, cannot serve it.
    if ((text->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0) {
        *glyphIndex = 1;
        *kind = DownloadKind(pdev, font);
        return 0;
    }
    if ((font->flFontType & FO_TYPE_DEVICE) != 0) {
        // Faces count from 1, so face 1 reads descriptor 0. The descriptor is an identifier, which
        // the loop turns into an entry index.
        if (font->iFace < 1 || font->iFace > fonts.descriptors.size())
            return -1;
        const uint32_t id = fonts.descriptors[font->iFace - 1];
        for (size_t i = 0; i < fonts.entries.size(); ++i) {
            if (fonts.entries[i].id == id) {
                *deviceIndex = static_cast<uint16_t>(i);
                *kind = kRunDeviceFont;
                return 0;
            }
        }
        // A device font has no outlines to download instead, so an unknown identifier fails the
        // run.
        return -1;
    }
    if (GetSettingShort(pdev, kTrueTypeOption) == kSubstituteDeviceFonts) {
        uint16_t index = kNoDeviceFont;
        // Only a failed search ends the run; a search that finds nothing leaves the index unset
        // and goes on to a download.
        if (FindSubstituteDeviceFont(pdev, font, fonts, &index) != 0)
            return -1;
        if (index != kNoDeviceFont) {
            *deviceIndex = index;
            *kind = kRunDeviceFont;
            return 0;
        }
    }
    *kind = DownloadKind(pdev, font);
    return 0;
}

// The return value is 0 in every case. The outcome is in `kind`, which turns to a download kind
// when a character is not covered, and in `codes`, which are adjusted in place.
int CheckDeviceFontCoverage(RmPdev* pdev, FONTOBJ* font, uint32_t glyphCount, int* kind,
                            uint16_t* codes, uint16_t deviceIndex, const TextDeviceFonts& fonts)
{
    if (kind == nullptr || *kind != kRunDeviceFont || codes == nullptr || font == nullptr ||
        deviceIndex >= fonts.entries.size())
        return 0;
    const uint8_t charSet = fonts.entries[deviceIndex].charSet;
    for (uint32_t i = 0; i < glyphCount; ++i) {
        if (charSet == 128) {
            if (codes[i] == 0x00A0)
                codes[i] = 0x0020;
            else if (codes[i] == 0x00A5)
                codes[i] = 0x005C;
        } else if ((charSet == 2 || charSet == 255) && codes[i] >= 0xF000 && codes[i] <= 0xF0FF) {
            // The sum is cut to 16 bits, which drops the 0xF000 base: 0xF041 + 0x1000 leaves
            // 0x0041.
            codes[i] = static_cast<uint16_t>(codes[i] + 0x1000);
        }
    }
    // A font that is itself the device's has no download to fall back on, so its codes are not
    // tested.
    if ((font->flFontType & FO_TYPE_DEVICE) != 0)
        return 0;
    for (uint32_t i = 0; i < glyphCount; ++i) {
        const WCHAR c = codes[i];
        char bytes[2] = {};
        const int n = WideCharToMultiByte(CP_ACP, 0, &c, 1, bytes, 2, nullptr, nullptr);
        bool covered = n == 1 || n == 2;
        // The conversion puts a question mark in place of a character it cannot map, so one that
        // was not in the text means not covered.
        if (covered && n == 1 && bytes[0] == '?' && c != u'?')
            covered = false;
        if (covered && fonts.covers) {
            // Two bytes form one code with the first on top: 0x82 and 0xA0 make 0x82A0.
            const uint16_t code =
                n == 1 ? static_cast<uint8_t>(bytes[0])
                       : static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) << 8 |
                                               static_cast<uint8_t>(bytes[1]));
            covered = fonts.covers(deviceIndex, code);
        }
        // One uncovered character moves the whole run to a download, because a run is written in a
        // single font.
        if (!covered) {
            *kind = DownloadKind(pdev, font);
            break;
        }
    }
    return 0;
}

// `kind` goes both ways: TrueType comes back as bitmap for a vertical face, or when the tables are
// absent or cannot be read. Callers must use the returned kind, since the name and the attributes
// are made for it.
int ComputeTextRunAttributes(RmPdev* pdev, FONTOBJ* font, STROBJ* text, int* kind,
                             uint16_t deviceIndex, TextRunAttributes* attributes,
                             TrueTypeTableSet* tables, const IFIMETRICS* metrics,
                             const TextDeviceFonts& fonts)
{
    (void)text;
    if (font == nullptr || kind == nullptr || attributes == nullptr || metrics == nullptr)
        return -1;
    XFORMOBJ* xo = FONTOBJ_pxoGetXform(font);
    XFORML m{};
    if (xo == nullptr || XFORMOBJ_iGetXform(xo, &m) == 0)
        return -1;
    TextRunAttributes& a = *attributes;
    // Cleared first, because WriteGlyphRun may call this twice on the same attributes.
    a = TextRunAttributes{};
    (void)DecomposeFontTransform(m.eM11, m.eM12, m.eM21, m.eM22, &a);
    const float unitsPerEm = metrics->fwdUnitsPerEm;
    a.charSize = unitsPerEm;
    // Moves the vertical scale into the size and leaves only its sign: 2048 units at 0.05 both
    // ways give size 102.4 with scales 1 and 1. A zero scale would be a divisor here.
    if (a.charScaleY != 0) {
        const float y = std::fabs(a.charScaleY);
        a.charSize = unitsPerEm * y;
        a.charScaleX = a.charScaleX / y;
        a.charScaleY = a.charScaleY < 0 ? -1.0f : 1.0f;
    }
    const std::u16string face(FaceOf(metrics));
    // An at sign before the face name marks the vertical form of a Windows font.
    const bool vertical = !face.empty() && face.front() == u'@';
    if (*kind == kRunTrueType &&
        (vertical || tables == nullptr ||
         ReadTrueTypeTables(pdev, font, face.c_str(), tables) != 0))
        *kind = kRunBitmap;
    if (MakeXlFontName(pdev, font, *kind, deviceIndex, metrics, &a, fonts) != 0)
        return -1;
    a.charSubMode = a.writingMode = vertical ? 1 : 0;
    if (*kind == kRunBitmap) {
        // Slant and weight are already in the pixels and would be applied twice.
        a.charShearX = a.charShearY = 0;
        a.charBoldValue = 0;
    } else {
        // Added to the shear that came from the transform, so text can be slanted by both.
        if ((font->flFontType & FO_SIM_ITALIC) != 0)
            a.charShearX += kItalicShear;
        a.charBoldValue = (font->flFontType & FO_SIM_BOLD) != 0 ? kBoldValue : 0.0f;
    }
    return 0;
}

// Gives 1 when all the paint state was written and 0 on failure, the reverse of the writers it
// calls.
int SetTextPaint(RmPdev* pdev, uint32_t color, const BRUSHOBJ* foreBrush, MIX mix, int stampPass)
{
    (void)foreBrush;
    if (WriteXlSetRop(pdev, Rop3OfMixCode(mix)) != 0)
        return 0;
    // This value means that the brush has no solid colour; the text is then painted black.
    if (color == 0xFFFFFFFF)
        color = 0;
    const BrushColor bgr = BrushColorOf(color);
    const bool stamp = IsStampOrHeaderMode(pdev) != 0;
    if (stamp) {
        // The colour goes through the bitmap colour check as an image of one pixel, blue byte
        // first. Only a negative result that also changed the code fails the run.
        PageColorSet colors;
        colors.enabled = 0;
        int code = kColorNotExamined;
        const uint8_t pixel[3] = {bgr.blue, bgr.green, bgr.red};
        if (CheckBitmapForColor(&code, &colors, pdev, pixel, 3, 1, 1, nullptr, 0, kBitmapFormatRgb,
                                24) < 0 &&
            code != kColorNotExamined)
            return 0;
    }
    if (WriteXlSetPaintTxMode(pdev, 0) != 0 || WriteXlSetSourceTxMode(pdev, 0) != 0)
        return 0;
    int painted = 0;
    // The mesh brush is set differently for the two passes that WriteTextOut makes over a stamped
    // run.
    if (stamp && GetStampModeValue(pdev) != 0) {
        BRUSHOBJ solid{color, nullptr, 0};
        painted = SetStampMeshBrush(pdev, kBrushTargetBrush, &solid, stampPass != 0);
    } else {
        painted = SetSolidColor(pdev, bgr, kBrushTargetBrush);
    }
    return painted == 0 && WriteXlSetFillMode(pdev, 1) == 0 ? 1 : 0;
}

int WriteGlyphRun(RmPdev* pdev, uint32_t color, const BRUSHOBJ* foreBrush, uint32_t glyphCount,
                  GLYPHPOS* positions, FONTOBJ* font, STROBJ* text, const WCHAR* characters,
                  MIX mix, int stampPass, const TextDeviceFonts& fonts)
{
    if (glyphCount == 0)
        return 1;
    if (characters == nullptr || positions == nullptr)
        return 0;
    if (SetTextPaint(pdev, color, foreBrush, mix, stampPass) != 1)
        return 0;
    // A copy, since the codes are rewritten below while the caller needs its characters again for
    // a second pass.
    std::vector<uint16_t> codes(characters, characters + glyphCount);
    int kind = kRunBitmap, glyphIndex = 0;
    uint16_t deviceIndex = kNoDeviceFont;
    if (ChooseGlyphRunKind(pdev, font, text, fonts, &kind, &deviceIndex, &glyphIndex) != 0)
        return 0;
    if (kind == kRunDeviceFont)
        (void)CheckDeviceFontCoverage(pdev, font, glyphCount, &kind, codes.data(), deviceIndex,
                                      fonts);
    const IFIMETRICS* metrics = FONTOBJ_pifi(font);
    if (metrics == nullptr)
        return 0;
    TextRunAttributes attributes;
    TrueTypeTableSet tables;
    if (ComputeTextRunAttributes(pdev, font, text, &kind, deviceIndex, &attributes, &tables,
                                 metrics, fonts) != 0)
        return 0;
    // Downloaded fonts are addressed by glyph, so the identifiers from the positions replace the
    // characters, including any changes made by the coverage check.
    if (kind != kRunDeviceFont) {
        for (uint32_t i = 0; i < glyphCount; ++i)
            codes[i] = static_cast<uint16_t>(positions[i].hg);
        // A glyph the font file does not hold soundly sends the whole run as bitmaps.
        if (kind == kRunTrueType &&
            !std::all_of(codes.begin(), codes.end(),
                         [&](uint16_t g) { return IsUsableGlyph(tables, g); })) {
            // The name, symbol set and scales computed for the outline font do not fit bitmaps, so
            // everything is computed again before anything is downloaded.
            kind = kRunBitmap;
            if (ComputeTextRunAttributes(pdev, font, text, &kind, deviceIndex, &attributes,
                                         nullptr, metrics, fonts) != 0)
                return 0;
        }
        const TrueTypeTableSet* set = kind == kRunTrueType ? &tables : nullptr;
        // The order matters: the first call puts the font at the front of the list, and the second
        // downloads into that entry and turns the glyph identifiers into the character codes that
        // WriteXlText receives.
        if (EnsureFontDownloaded(pdev, font, glyphCount, kind, attributes, set) != 0 ||
            DownloadNewGlyphs(pdev, font, glyphCount, positions, kind, attributes, set,
                              codes.data()) != 0)
            return 0;
    }
    return WriteXlText(pdev, text, glyphCount, positions, codes.data(), attributes) == 0 ? 1 : 0;
}

BOOL WriteTextOut(RmPdev* pdev, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                  RECTL* opaque, BRUSHOBJ* foreBrush, BRUSHOBJ* opaqueBrush, POINTL* brushOrigin,
                  MIX mix, const TextDeviceFonts* deviceFonts)
{
    if (text == nullptr || font == nullptr || foreBrush == nullptr || !IsValidRmPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // When the device has a ready answer for drawing without output, the call ends before the page
    // is touched.
    if (const std::optional<BOOL> answer = DrawingAnswerWithoutOutput(*pdev))
        return *answer;
    // The page must be open, and bands still pending from earlier calls go out first, so that the
    // text follows them.
    if (EnsurePageStarted(pdev) != 0 || FlushPendingBands(pdev, 0) != 0)
        return FALSE;
    if (IsUnclippedLayer(pdev) == 0 && SetClipForObject(pdev, clip, nullptr, nullptr) != 1)
        return FALSE;
    if (opaque != nullptr && DrawRectangles(pdev, opaqueBrush, brushOrigin, mix, opaque, false) != 0)
        return FALSE;

    const TextDeviceFonts none;
    const TextDeviceFonts& fonts = deviceFonts != nullptr ? *deviceFonts : none;
    uint32_t color = foreBrush->iSolidColor;
    if (color == 0xFFFFFFFF)
        color = 0;
    const uint32_t emphasis = pdev->jobOptions.redTextEmphasis;
    // Decided on the original colour, before a monochrome job turns the text black; the mark then
    // takes the black as well.
    const bool emphasize = emphasis != kEmphasisOff && IsEmphasisRedText(color, text) != 0;
    if (emphasize && GetSettingShort(pdev, kMonochromeOutput) == 1)
        color = 0;

    const bool stampPass = IsStampOrHeaderMode(pdev) != 0 && GetStampModeValue(pdev) != 0;
    // In stamp mode each run is written twice, as pass 0 and pass 1. The second pass finds its
    // glyphs already downloaded.
    auto writeRun = [&](uint32_t count, GLYPHPOS* positions, const WCHAR* characters) {
        if (WriteGlyphRun(pdev, color, foreBrush, count, positions, font, text, characters, mix, 0,
                          fonts) != 1)
            return false;
        return !stampPass || WriteGlyphRun(pdev, color, foreBrush, count, positions, font, text,
                                           characters, mix, 1, fonts) == 1;
    };
    if (text->pgp != nullptr) {
        if (!writeRun(text->cGlyphs, text->pgp, text->pwszOrg))
            return FALSE;
    } else {
        STROBJ_vEnumStart(text);
        uint32_t used = 0;
        for (bool more = true; more;) {
            ULONG count = 0;
            GLYPHPOS* positions = nullptr;
            // The string may arrive in batches, and `used` finds each batch's characters. With 100
            // glyphs in batches of 60 and 40, the second starts at character 60; a batch of 41
            // there would be refused.
            more = STROBJ_bEnum(text, &count, &positions) != FALSE;
            if (count == 0)
                break;
            // The text holds one character per glyph of the string, no more.
            if (text->pwszOrg == nullptr || count > text->cGlyphs - used)
                return FALSE;
            if (!writeRun(count, positions, text->pwszOrg + used))
                return FALSE;
            used += count;
        }
    }
    // Drawn after the glyphs, with the text's own brush and not the opaque one.
    if (extra != nullptr && DrawRectangles(pdev, foreBrush, brushOrigin, mix, extra, true) != 0)
        return FALSE;
    if (emphasize && DrawRedTextEmphasis(pdev, emphasis, color, text, font) != 1)
        return FALSE;
    return TRUE;
}

} // namespace Qvpf
