// The PCL XL font writers.
#include "render/xl/XlFontWriters.h"

#include <algorithm>
#include <cstring>

#include "render/base/RenderBridge.h"
#include "render/base/RmLocks.h"
#include "render/base/RmPdev.h"
#include "render/base/RmUtil.h"
#include "render/settings/RmSettingReaders.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlGeometry.h"
#include "render/xl/XlOperators.h"
#include "platform/WinEng.h"

namespace Qvpf {

namespace {

// Setting ids handed to GetSettingWord for the horizontal and vertical resolution.
constexpr uint16_t kResolutionX = 20;
constexpr uint16_t kResolutionY = 21;
// The lock that guards the cached answer in WindowsXpOrLater.
constexpr int kOsTestLock = 7;
// The largest piece whose length fits the 16-bit length of ReadFontHeader.
constexpr uint32_t kHeaderPiece = 0xFFFF;

// Shared by the operators that name a font. Unlike ||, the single | calls both writers even when
// one fails; a non-zero result means that at least one did.
int WriteName(XlOutputSink* sink, std::string_view name)
{
    return WriteXlUByteArray(sink, static_cast<uint32_t>(name.size()),
                             reinterpret_cast<const uint8_t*>(name.data())) |
           WriteXlAttrId(sink, XlAttr::FontName);
}

int Result(int written)
{
    // Brings the combined results to one code. A chain ending in || yields 1 on failure, which
    // becomes -1 here.
    return written != 0 ? -1 : 0;
}

bool Fits16(int64_t value)
{
    // The parameter is 64 bits wide so that the difference of two 32-bit coordinates arrives
    // without wrapping.
    return value >= -32768 && value <= 32767;
}

bool HeaderWithoutMetrics(RmPdev* pdev)
{
    // Only the exact text "True" counts; a missing keyword or other spelling gives false. The
    // record is read without a check, so callers test it for null first.
    char value[16] = {};
    return GetDescriptionKeywordA(pdev->oemPdev, "*CapSupport_FONTHDR_WO_METRICS:", sizeof(value),
                                  value) != 0 &&
           std::strcmp(value, "True") == 0;
}

// Asked once per process: the system does not change under a running spooler.
bool WindowsXpOrLater()
{
    // -1 marks that the system has not been asked yet; the answer is reduced to 0 or 1 so that it
    // cannot be taken for that mark.
    static int answer = -1;
    EnterRmLock(kOsTestLock);
    if (answer < 0)
        answer = IsWindowsXpOrLater() != 0 ? 1 : 0;
    // Copied while the lock is held, so the shared variable is never read outside it.
    const int result = answer;
    LeaveRmLock(kOsTestLock);
    return result != 0;
}

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    // Font data is big-endian, unlike the values of the encoders: 300 is stored as 01 2C. The
    // vector must already reach past at + 1.
    out[at] = static_cast<uint8_t>(v >> 8);
    out[at + 1] = static_cast<uint8_t>(v);
}

int WriteTrueTypeCharData(XlOutputSink* sink, uint16_t glyph, uint16_t code,
                          const TrueTypeTableSet& tables, bool classOne)
{
    std::vector<uint8_t> data;
    // The whole glyph is built in memory first, so a glyph that cannot be built leaves nothing in
    // the stream.
    if (!BuildTrueTypeChar(tables, glyph, classOne, data))
        return -1;
    return WriteXlReadChar(sink, code, static_cast<uint32_t>(data.size()), data.data());
}

} // namespace

int WriteXlBeginFontHeader(XlOutputSink* sink, std::string_view name)
{
    // Opens a font download. The header pieces must follow through WriteXlReadFontHeader, and then
    // WriteXlEndFontHeader closes it.
    return Result(WriteName(sink, name) | WriteXlUByteAttr(sink, 0, XlAttr::FontFormat) |
                  WriteXlByte(sink, XlOp::BeginFontHeader));
}

int WriteXlReadFontHeader(XlOutputSink* sink, uint16_t length, const uint8_t* bytes)
{
    // | binds tighter than ||, so the data goes out only after the attribute and the operator have
    // both succeeded.
    return Result(WriteXlUInt16Attr(sink, length, XlAttr::FontHeaderLength) |
                  WriteXlByte(sink, XlOp::ReadFontHeader) ||
                  WriteXlEmbeddedData(sink, length, bytes));
}

int WriteXlEndFontHeader(XlOutputSink* sink)
{
    return Result(WriteXlByte(sink, XlOp::EndFontHeader));
}

int WriteXlBeginChar(XlOutputSink* sink, std::string_view name)
{
    // Opens the characters of the named font. The character writers below send only ReadChar
    // records, so their caller brackets them with this call and WriteXlEndChar.
    return Result(WriteName(sink, name) | WriteXlByte(sink, XlOp::BeginChar));
}

int WriteXlReadChar(XlOutputSink* sink, uint16_t code, uint32_t length, const uint8_t* bytes)
{
    // The size is a 32-bit value, for which the encoders have no tagged form: its tag and its raw
    // value are written separately. The || holds the glyph data back if any part before it failed.
    return Result(WriteXlUInt16Attr(sink, code, XlAttr::CharCode) |
                  WriteXlByte(sink, kXlUInt32) | WriteXlUInt32(sink, length) |
                  WriteXlAttrId(sink, XlAttr::CharDataSize) |
                  WriteXlByte(sink, XlOp::ReadChar) ||
                  WriteXlEmbeddedData(sink, length, bytes));
}

int WriteXlEndChar(XlOutputSink* sink)
{
    return Result(WriteXlByte(sink, XlOp::EndChar));
}

int WriteXlRemoveFont(XlOutputSink* sink, std::string_view name)
{
    return Result(WriteName(sink, name) | WriteXlByte(sink, XlOp::RemoveFont));
}

int WriteXlBeginFontHeader(RmPdev* pdev, std::string_view name)
{
    // Without a record RecordSink gives null, which the encoders turn into -1.
    return WriteXlBeginFontHeader(RecordSink(pdev), name);
}

int WriteXlReadFontHeader(RmPdev* pdev, uint16_t length, const uint8_t* bytes)
{
    return WriteXlReadFontHeader(RecordSink(pdev), length, bytes);
}

int WriteXlEndFontHeader(RmPdev* pdev)
{
    return WriteXlEndFontHeader(RecordSink(pdev));
}

int WriteXlBeginChar(RmPdev* pdev, std::string_view name)
{
    return WriteXlBeginChar(RecordSink(pdev), name);
}

int WriteXlReadChar(RmPdev* pdev, uint16_t code, uint32_t length, const uint8_t* bytes)
{
    return WriteXlReadChar(RecordSink(pdev), code, length, bytes);
}

int WriteXlEndChar(RmPdev* pdev)
{
    return WriteXlEndChar(RecordSink(pdev));
}

int WriteXlRemoveFont(RmPdev* pdev, std::string_view name)
{
    return WriteXlRemoveFont(RecordSink(pdev), name);
}

int WriteXlSetFont(RmPdev* pdev, std::string_view name, float size, uint16_t symbolSet)
{
    // The name must stay below kXlFontNameBytes because the stored copy is later read back up to
    // its terminating zero.
    if (pdev == nullptr || name.size() >= kXlFontNameBytes)
        return -1;
    XlFontState& state = pdev->xlState.font;
    // The font goes out only when name, size or symbol set differs from what was sent last. While
    // fontStateReset is set the stored values prove nothing about the printer, so it goes out
    // regardless; this method leaves that flag for WriteXlText to clear.
    if (state.fontStateReset == 0 && name == std::string_view(state.fontName) &&
        size == state.charSize && symbolSet == state.symbolSet)
        return 0;
    // Clearing first removes the tail of a longer name: "XY" copied over "ABCD" would otherwise
    // read back as "XYCD".
    std::fill(std::begin(state.fontName), std::end(state.fontName), '\0');
    std::memcpy(state.fontName, name.data(), name.size());
    state.charSize = size;
    state.symbolSet = symbolSet;
    XlOutputSink* sink = RecordSink(pdev);
    return Result(WriteName(sink, name) | WriteXlReal32(sink, size) |
                  WriteXlAttrId(sink, XlAttr::CharSize) |
                  WriteXlUInt16Attr(sink, symbolSet, XlAttr::SymbolSet) |
                  WriteXlByte(sink, XlOp::SetFont));
}

int WriteXlText(RmPdev* pdev, STROBJ* text, uint32_t glyphCount, const GLYPHPOS* positions,
                const uint16_t* codes, const TextRunAttributes& a)
{
    // The glyph limit is that of the arrays written below, which carry a 16-bit count.
    if (pdev == nullptr || text == nullptr || positions == nullptr || codes == nullptr ||
        glyphCount == 0 || glyphCount > kXlMaxArrayElements)
        return -1;
    // Spacing arrays: advances to the next glyph, the last 0.
    std::vector<int16_t> xs, ys;
    // A single glyph has no next one, but still gets an X spacing array with one 0.
    if (glyphCount == 1) {
        xs.assign(1, 0);
    } else if (text->ulCharInc != 0) {
        // A non-zero ulCharInc means a fixed pitch, so the positions need not be compared. The
        // limit keeps both the step and its negative within 16 bits.
        if (text->ulCharInc > 32767)
            return -1;
        auto step = static_cast<int16_t>(text->ulCharInc);
        if ((text->flAccel & SO_REVERSED) != 0)
            step = static_cast<int16_t>(-step);
        // Only the list along the writing direction is filled; the other stays empty and is not
        // sent. Four glyphs at pitch 50, horizontal and reversed, give X spacing -50, -50, -50, 0.
        std::vector<int16_t>& list = (text->flAccel & SO_HORIZONTAL) != 0 ? xs : ys;
        list.assign(glyphCount, step);
        list.back() = 0;
    } else {
        // A run with one common x is a column and needs Y spacing only; one common y means a plain
        // line with X spacing only.
        const bool sameX = std::all_of(positions, positions + glyphCount, [&](const GLYPHPOS& p) {
            return p.ptl.x == positions[0].ptl.x;
        });
        const bool sameY = std::all_of(positions, positions + glyphCount, [&](const GLYPHPOS& p) {
            return p.ptl.y == positions[0].ptl.y;
        });
        // Takes differences of neighbouring positions: x at 100, 130, 175 gives 30, 45, 0. One
        // advance beyond 16 bits refuses the whole run, since a cut value would misplace every
        // glyph after it.
        auto advances = [&](std::vector<int16_t>& list, bool x) {
            list.assign(glyphCount, 0);
            for (uint32_t i = 0; i + 1 < glyphCount; ++i) {
                // Widened before the subtraction, because two 32-bit coordinates far apart would
                // overflow.
                const int64_t d = x ? int64_t{positions[i + 1].ptl.x} - positions[i].ptl.x
                                    : int64_t{positions[i + 1].ptl.y} - positions[i].ptl.y;
                if (!Fits16(d))
                    return false;
                list[i] = static_cast<int16_t>(d);
            }
            return true;
        };
        // A slanted run needs both lists: (0,0) and (10,5) give X spacing 10, 0 and Y spacing 5,
        // 0.
        if (sameX) {
            if (!advances(ys, false))
                return -1;
        } else if (!advances(xs, true) || (!sameY && !advances(ys, false))) {
            return -1;
        }
    }

    // Up to here nothing has been written or stored, so a run refused above leaves stream and font
    // state as they were.
    XlFontState& s = pdev->xlState.font;
    // After a reset every attribute goes out whatever the stored value; otherwise only the changed
    // ones do. WriteXlSetFont below looks at the same flag, so it must stay set until the end of
    // the run.
    const bool reset = s.fontStateReset != 0;
    int w = 0;
    if (reset || s.charBoldValue != a.charBoldValue) {
        s.charBoldValue = a.charBoldValue;
        w |= WriteXlReal32(pdev, a.charBoldValue) | WriteXlAttrId(pdev, XlAttr::CharBoldValue) |
             WriteXlByte(pdev, XlOp::SetCharBoldValue);
    }
    // The printer turns shear and scale by the angle in force: it goes again after each.
    auto resendAngle = [&] {
        // This sends the stored angle, not the one in the arguments, which follows further down.
        // After a reset the stored angle is not known to be in force, and the later block sends
        // the new one anyway, so nothing is sent here.
        if (!reset)
            w |= WriteXlUInt16Attr(pdev, static_cast<uint16_t>(s.charAngle),
                                   XlAttr::CharAngle) |
                 WriteXlByte(pdev, XlOp::SetCharAngle);
    };
    if (reset || s.charShear[0] != a.charShearX || s.charShear[1] != a.charShearY) {
        s.charShear[0] = a.charShearX;
        s.charShear[1] = a.charShearY;
        w |= WriteXlReal32Xy(pdev, a.charShearX, a.charShearY) |
             WriteXlAttrId(pdev, XlAttr::CharShear) | WriteXlByte(pdev, XlOp::SetCharShear);
        resendAngle();
    }
    if (reset || s.charScale[0] != a.charScaleX || s.charScale[1] != a.charScaleY) {
        s.charScale[0] = a.charScaleX;
        s.charScale[1] = a.charScaleY;
        w |= WriteXlReal32Xy(pdev, a.charScaleX, a.charScaleY) |
             WriteXlAttrId(pdev, XlAttr::CharScale) | WriteXlByte(pdev, XlOp::SetCharScale);
        resendAngle();
    }
    if (reset || s.charSubMode != a.charSubMode) {
        s.charSubMode = a.charSubMode;
        // The attribute takes an array, so the single mode byte goes as an array of one.
        w |= WriteXlUByteArray(pdev, 1, &a.charSubMode) |
             WriteXlAttrId(pdev, XlAttr::CharSubModeArray) |
             WriteXlByte(pdev, XlOp::SetCharSubMode);
    }
    if (reset || s.writingMode != a.writingMode) {
        s.writingMode = a.writingMode;
        w |= WriteXlUByteAttr(pdev, a.writingMode, XlAttr::WritingMode) |
             WriteXlByte(pdev, XlOp::SetCharAttributes);
    }
    // Makes its own comparison with the stored font, so no test is needed here.
    w |= WriteXlSetFont(pdev, a.fontName, a.charSize, a.symbolSet);
    // The spacing arrays hold only advances, so the first glyph's position has to come from the
    // cursor.
    w |= WriteXlSetCursor(pdev, positions[0].ptl.x, positions[0].ptl.y);
    if (reset || s.charAngle != a.charAngle) {
        s.charAngle = a.charAngle;
        w |= WriteXlUInt16Attr(pdev, static_cast<uint16_t>(a.charAngle), XlAttr::CharAngle) |
             WriteXlByte(pdev, XlOp::SetCharAngle);
    }
    // The codes and each spacing array carry the same glyphCount: one advance for each code.
    w |= WriteXlUInt16Array(pdev, glyphCount, codes) | WriteXlAttrId(pdev, XlAttr::TextData);
    if (!xs.empty())
        w |= WriteXlSInt16Array(pdev, glyphCount, xs.data()) |
             WriteXlAttrId(pdev, XlAttr::XSpacingData);
    if (!ys.empty())
        w |= WriteXlSInt16Array(pdev, glyphCount, ys.data()) |
             WriteXlAttrId(pdev, XlAttr::YSpacingData);
    w |= WriteXlByte(pdev, XlOp::Text);
    // On failure fontStateReset is not cleared, so a run that began with it set makes the next one
    // send every attribute again.
    if (w != 0)
        return -1;
    s.fontStateReset = 0;
    return 0;
}

BoldMargins BoldMarginsOf(int64_t p)
{
    // WriteXlBitmapChar passes charSize * 7200 / resolution: a size of 50 at resolution 300 gives
    // 1200 and so {0, 1, 1, 0}. Below 650 there is no thickening.
    if (p < 650)
        return {};
    if (p < 1500)
        return {0, 1, 1, 0};
    if (p < 2100)
        return {1, 1, 1, 1};
    if (p < 2500)
        return {1, 2, 2, 1};
    if (p < 2900)
        return {2, 2, 2, 2};
    // From 2900 on the thickness starts at 5 and grows by 1 for each 600. 4100 gives 7, split as
    // {3, 4, 4, 3}. The cap at 1024 is applied before the cast to 32 bits.
    const auto n = static_cast<int32_t>(std::min<int64_t>((p - 2900) / 600 + 5, 1024));
    return {n / 2, n - n / 2, n - n / 2, n / 2};
}

bool BuildBitmapChar(const GLYPHBITS& glyph, const BoldMargins& m, bool embolden,
                     std::vector<uint8_t>& data)
{
    const int64_t width = glyph.sizlBitmap.cx, height = glyph.sizlBitmap.cy;
    if (width < 0 || height < 0)
        return false;
    const int64_t outWidth = width + m.left + m.right, outHeight = height + m.top + m.bottom;
    // The added margin moves the bitmap's corner away from the origin, and the vertical offset
    // changes sign. Origin (2, -10) with margins of 1 gives left 1 and top 11.
    const int64_t left = static_cast<int64_t>(glyph.ptlOrigin.x) - m.left;
    const int64_t top = m.top - static_cast<int64_t>(glyph.ptlOrigin.y);
    // The header below stores sizes as unsigned and offsets as signed 16-bit numbers; what does
    // not fit is refused rather than cut.
    if (outWidth > 0xFFFF || outHeight > 0xFFFF || left < -32768 || left > 32767 || top < -32768 ||
        top > 32767)
        return false;
    // Rows are padded to whole bytes on both sides: a width of 9 takes 2 bytes. The margins can
    // make an output row longer than an input row, so each has its own stride.
    const size_t inRow = static_cast<size_t>((width + 7) / 8);
    const size_t outRow = static_cast<size_t>((outWidth + 7) / 8);
    // Ten header bytes, the first two left 0, then the rows. The rows must start cleared because
    // the pixels are merged in with OR.
    data.assign(10 + outRow * static_cast<size_t>(outHeight), 0);
    // The cast to uint16_t keeps the sign in two's complement: -2 is stored as FF FE.
    Put16(data, 2, static_cast<uint32_t>(static_cast<uint16_t>(left)));
    Put16(data, 4, static_cast<uint32_t>(static_cast<uint16_t>(top)));
    Put16(data, 6, static_cast<uint32_t>(outWidth));
    Put16(data, 8, static_cast<uint32_t>(outHeight));
    uint8_t* rows = data.data() + 10;
    // Merges one copy of the glyph, shifted by dx and dy, into the output. Pixels outside the
    // output are skipped, so a shift cannot write past the rows.
    auto place = [&](int64_t dx, int64_t dy) {
        for (int64_t y = 0; y < height; ++y) {
            const int64_t ty = m.top + dy + y;
            if (ty < 0 || ty >= outHeight)
                continue;
            for (int64_t x = 0; x < width; ++x) {
                // The leftmost pixel is the highest bit: x 10 is tested in byte 1 with mask 0x20.
                if ((glyph.aj[static_cast<size_t>(y) * inRow + static_cast<size_t>(x / 8)] &
                     (0x80 >> (x % 8))) == 0)
                    continue;
                const int64_t tx = m.left + dx + x;
                if (tx >= 0 && tx < outWidth)
                    rows[static_cast<size_t>(ty) * outRow + static_cast<size_t>(tx / 8)] |=
                        static_cast<uint8_t>(0x80 >> (tx % 8));
            }
        }
    };
    // Thickens the strokes by merging copies shifted along the edges of the margin rectangle. With
    // all margins 1 the shifts are (-1,-1), (0,-1), (-1,0), (1,1), (0,1) and (1,0).
    if (embolden) {
        for (int64_t x = -m.left; x <= m.right - 1; ++x)
            place(x, -m.top);
        for (int64_t y = -m.top; y <= m.bottom - 1; ++y)
            place(-m.left, y);
        for (int64_t x = m.right; x >= -m.left + 1; --x)
            place(x, m.bottom);
        for (int64_t y = m.bottom; y >= -m.top + 1; --y)
            place(m.right, y);
    }
    // The unshifted copy fills the middle; without emboldening it is the only one.
    place(0, 0);
    return true;
}

int WriteXlFontHeader(XlOutputSink* sink, std::string_view name, uint16_t capacity,
                      const TrueTypeTableSet& tables, bool withoutMetrics)
{
    std::vector<uint8_t> header;
    // The header is built before the download is opened, so tables that cannot be used write
    // nothing.
    if (!BuildTrueTypeFontHeader(tables, capacity, withoutMetrics, header) ||
        WriteXlBeginFontHeader(sink, name) != 0)
        return -1;
    // ReadFontHeader carries a 16-bit length: larger headers go in pieces.
    for (size_t at = 0; at < header.size(); at += kHeaderPiece) {
        // A header of 70000 bytes goes as 65535 and 4465.
        const auto piece = static_cast<uint16_t>(std::min<size_t>(kHeaderPiece, header.size() - at));
        if (WriteXlReadFontHeader(sink, piece, header.data() + at) != 0)
            return -1;
    }
    return WriteXlEndFontHeader(sink);
}

int WriteXlBitmapFontHeader(XlOutputSink* sink, std::string_view name, uint16_t capacity,
                            uint16_t resolutionX, uint16_t resolutionY)
{
    // A fixed header of 24 bytes; what is not set below stays 0.
    std::vector<uint8_t> header(24, 0);
    Put16(header, 2, kBitmapSymbolSet);
    header[4] = 254;
    Put16(header, 6, capacity);
    // The segment "BR" carries the resolution: its 32-bit big-endian size fills bytes 10 to 13 and
    // is 4, for the two 16-bit numbers after it.
    header[8] = 'B';
    header[9] = 'R';
    header[13] = 4;
    Put16(header, 14, resolutionX);
    Put16(header, 16, resolutionY);
    // 0xFFFF ends the segment list; its size, the last four bytes, stays 0.
    Put16(header, 18, 0xFFFF);
    if (WriteXlBeginFontHeader(sink, name) != 0 ||
        WriteXlReadFontHeader(sink, static_cast<uint16_t>(header.size()), header.data()) != 0)
        return -1;
    return WriteXlEndFontHeader(sink);
}

int WriteXlTrueTypeChar(XlOutputSink* sink, uint16_t glyph, uint16_t code,
                        const TrueTypeTableSet& tables, bool classOne)
{
    // Cycles, deep nests and too many components are refused before any byte of the glyph is
    // written.
    std::vector<uint16_t> components;
    if (!CollectGlyphComponents(tables, glyph, components))
        return -1;
    // The glyph itself goes under the caller's code; its components follow under kComponentCode.
    if (WriteTrueTypeCharData(sink, glyph, code, tables, classOne) != 0)
        return -1;
    // The components go again with each composite, each once however often it is referred to:
    // the printer keeps only the last under 0xFFFF.
    for (uint16_t component : components)
        if (WriteTrueTypeCharData(sink, component, kComponentCode, tables, classOne) != 0)
            return -1;
    return 0;
}

int WriteXlBitmapChar(XlOutputSink* sink, const GLYPHBITS& glyph, const BoldMargins& margins,
                      uint16_t code)
{
    // Margins from BoldMarginsOf are not negative, so a sum of 0 means that all four are 0 and the
    // glyph goes unchanged.
    const bool embolden = margins.left + margins.top + margins.right + margins.bottom != 0;
    std::vector<uint8_t> data;
    if (!BuildBitmapChar(glyph, margins, embolden, data))
        return -1;
    return WriteXlReadChar(sink, code, static_cast<uint32_t>(data.size()), data.data());
}

int WriteXlFontHeader(RmPdev* pdev, uint16_t capacity, const TextRunAttributes& attributes,
                      const TrueTypeTableSet& tables)
{
    // Tested here because HeaderWithoutMetrics reads the record before any sink is looked up.
    if (pdev == nullptr)
        return -1;
    return WriteXlFontHeader(RecordSink(pdev), attributes.fontName, capacity, tables,
                             HeaderWithoutMetrics(pdev));
}

int WriteXlBitmapFontHeader(RmPdev* pdev, uint16_t capacity, const TextRunAttributes& attributes)
{
    return WriteXlBitmapFontHeader(RecordSink(pdev), attributes.fontName, capacity,
                                   GetSettingWord(pdev, kResolutionX),
                                   GetSettingWord(pdev, kResolutionY));
}

int WriteXlTrueTypeChar(RmPdev* pdev, uint16_t glyph, uint16_t code,
                        const TextRunAttributes& attributes, const TrueTypeTableSet& tables)
{
    (void)attributes;
    if (pdev == nullptr)
        return -1;
    // The answer that shapes the font header also picks the character class, so the header and its
    // glyphs follow the same keyword.
    return WriteXlTrueTypeChar(RecordSink(pdev), glyph, code, tables, HeaderWithoutMetrics(pdev));
}

int WriteXlBitmapChar(RmPdev* pdev, FONTOBJ* font, const GLYPHPOS& position, uint16_t code,
                      const TextRunAttributes& attributes)
{
    // The bits may already come with the position; only otherwise is the font asked for them.
    const GLYPHBITS* bits =
        position.pgdf != nullptr ? position.pgdf->pgb : nullptr;
    if (bits == nullptr) {
        HGLYPH handle = position.hg;
        PVOID glyph = nullptr;
        if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &handle, &glyph) != 1 || glyph == nullptr)
            return -1;
        bits = static_cast<GLYPHDATA*>(glyph)->gdf.pgb;
    }
    if (bits == nullptr || font == nullptr)
        return -1;
    BoldMargins margins;
    // The thickening is done here only for a simulated bold font on a system before Windows XP;
    // otherwise the margins keep their defaults.
    if ((font->flFontType & FO_SIM_BOLD) != 0 && !WindowsXpOrLater()) {
        int32_t resolution = GetSettingWord(pdev, kResolutionX);
        // A resolution of 0 would divide by zero below. With 72 the factor becomes 100, so a size
        // of 12 gives 1200.
        if (resolution == 0)
            resolution = 72;
        // The size loses its fraction first; multiplying in 64 bits before dividing keeps the
        // precision of the rest.
        margins = BoldMarginsOf(static_cast<int64_t>(attributes.charSize) * 7200 / resolution);
    }
    return WriteXlBitmapChar(RecordSink(pdev), *bits, margins, code);
}

} // namespace Qvpf
