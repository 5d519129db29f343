// The graphics state cache and its writers.
#include "render/xl/XlStateCache.h"

#include <algorithm>
#include <cstring>

#include "render/base/RmPdev.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlGeometry.h"
#include "render/xl/XlPageWriter.h"
#include "render/xl/XlOperators.h"

namespace Qvpf {

namespace {

// Writes the graphics state operators and keeps in pdev->xlState what was last sent, so that most
// writers send nothing when the value asked for is already in force. An entry is updated after its
// bytes have been written, so a failed write is not remembered as state. Brush and pen share one
// set of source writers, which receive the cache entry to work on together with the ids that tell
// the two apart. The cache holds true only while the printer's state changes through these
// writers; after any other change ResetXlStateCache has to forget it.
XlStateCache* CacheOf(RmPdev* pdev)
{
    return pdev != nullptr ? &pdev->xlState : nullptr;
}

// Padded palette size of a colour space for a palette of `length` bytes; 0 when too long.
uint32_t PaddedPaletteBytes(uint8_t colorSpace, uint32_t length)
{
    // Room for 2, 16 or 256 entries, at three bytes each for RGB and one byte otherwise. An RGB
    // palette of 9 bytes gets 48; one of 769 bytes fits nowhere and gives 0, which
    // WriteXlSetPalette refuses.
    static constexpr uint32_t kRgbSizes[] = {6, 48, 768};
    static constexpr uint32_t kGraySizes[] = {2, 16, 256};
    for (uint32_t size : colorSpace == kXlRgb ? kRgbSizes : kGraySizes) {
        if (length <= size)
            return size;
    }
    return 0;
}

bool SamePalette(const XlColorSetup& cached, uint8_t colorSpace, uint8_t depth, uint32_t length,
                 const uint8_t* palette)
{
    // The bound on length stands before memcmp so that the comparison stays inside the cached
    // array. A length of 0 skips memcmp, so the palette may then be null.
    return cached.colorSpace == colorSpace && cached.paletteDepth == depth &&
           cached.paletteLength == length && length <= kXlPaletteBytes &&
           (length == 0 || std::memcmp(cached.palette, palette, length) == 0);
}

void StorePalette(XlColorSetup& cached, uint8_t colorSpace, uint8_t depth, uint32_t length,
                  const uint8_t* palette)
{
    cached.colorSpace = colorSpace;
    cached.paletteDepth = depth;
    // A palette too long for the cache leaves its colour space and depth behind, but 0xFFFF in
    // place of its length, so an ordinary palette that follows fails the length test and is sent.
    if (length > kXlPaletteBytes) {
        cached.paletteLength = 0xFFFF;
        return;
    }
    cached.paletteLength = static_cast<uint16_t>(length);
    if (length != 0)
        std::memcpy(cached.palette, palette, length);
}

// A new colour space leaves the printer's brush and pen undefined for us.
void NoteColorSpace(XlStateCache& cache, uint8_t colorSpace)
{
    // Has to run before the new colour space is stored, because it compares with the old one. A
    // new palette in the same colour space leaves the brush and pen entries as they are.
    if (cache.color.colorSpace != colorSpace) {
        cache.brush.state = kXlSourceUnknown;
        cache.pen.state = kXlSourceUnknown;
    }
}

// What differs between brush and pen in the stream: the attribute that stands for no paint, and
// the operator that sets the source. OnSource also uses the operator to pick the cache entry.
struct CSourceIds
{
    uint16_t nullAttr;
    uint8_t op;
};
constexpr CSourceIds kBrushIds{XlAttr::NullBrush, XlOp::SetBrushSource};
constexpr CSourceIds kPenIds{XlAttr::NullPen, XlOp::SetPenSource};

// Runs a source writer on the brush's or the pen's entries, as the ids say.
template <typename Write>
int OnSource(RmPdev* pdev, const CSourceIds& ids, Write write)
{
    XlStateCache* cache = CacheOf(pdev);
    if (cache == nullptr)
        return -1;
    // The entry is passed by reference, so what the writer stores lands in the cache itself.
    return write(ids.op == XlOp::SetBrushSource ? cache->brush : cache->pen);
}

int WriteNullSource(RmPdev* pdev, XlPaintSource& source, const CSourceIds& ids)
{
    if (source.state == kXlSourceNull)
        return 0;
    if ((WriteXlUByteAttr(pdev, 0, ids.nullAttr) != 0 || WriteXlByte(pdev, ids.op) != 0))
        return -1;
    source.state = kXlSourceNull;
    return 0;
}

int WriteGraySource(RmPdev* pdev, XlPaintSource& source, const CSourceIds& ids, uint8_t gray)
{
    // The state says which of the entry's fields count, and the others may be left over from
    // earlier sources. Gray 128, then an RGB colour, then gray 128 again is therefore sent three
    // times, although the gray field never changed.
    if (source.state == kXlSourceGray && source.gray == gray)
        return 0;
    if ((WriteXlUByteAttr(pdev, gray, XlAttr::GrayLevel) != 0 || WriteXlByte(pdev, ids.op) != 0))
        return -1;
    source.state = kXlSourceGray;
    source.gray = gray;
    return 0;
}

int WriteRgbSource(RmPdev* pdev, XlPaintSource& source, const CSourceIds& ids, uint8_t red,
                   uint8_t green, uint8_t blue)
{
    const uint8_t rgb[3] = {red, green, blue};
    if (source.state == kXlSourceRgb && std::memcmp(source.rgb, rgb, 3) == 0)
        return 0;
    if ((WriteXlUByteArray(pdev, 3, rgb) != 0 || WriteXlAttrId(pdev, XlAttr::RGBColor) != 0 ||
         WriteXlByte(pdev, ids.op) != 0))
        return -1;
    source.state = kXlSourceRgb;
    std::memcpy(source.rgb, rgb, 3);
    return 0;
}

// Defines the pattern in the stream and selects it in the same call: colour space or palette,
// definition, data, then the source operator. The cache entry is filled in at the end, once all of
// this has been written.
int WritePatternSource(RmPdev* pdev, XlPaintSource& source, const CSourceIds& ids,
                       const XlRasterPattern& p)
{
    if (p.dataLength != 0 && p.data == nullptr)
        return -1;
    if (source.state == kXlSourcePattern &&
        SamePalette(source.pattern, p.colorSpace, p.paletteDepth, p.paletteLength, p.palette) &&
        source.patternLength != 0 && source.patternLength == p.dataLength &&
        std::memcmp(source.patternData, p.data, p.dataLength) == 0)
        return 0;
    // The pattern's samples are read in the current colour space, so that has to be set before the
    // definition begins. If the space changes, NoteColorSpace marks both brush and pen unknown:
    // this source gets its state back below, while the other one is sent again at its next use.
    const int colour = p.paletteLength != 0 ? WriteXlSetPalette(pdev, p.colorSpace, p.paletteDepth,
                                                                p.paletteLength, p.palette)
                                            : WriteXlSetColorSpace(pdev, p.colorSpace);
    if (colour != 0 ||
        WriteXlBeginRastPattern(pdev, p.colorMapping, p.colorDepth, p.sourceWidth, p.sourceHeight,
                                p.destinationWidth, p.destinationHeight) != 0)
        return -1;
    if ((WriteXlUInt16Attr(pdev, 0, XlAttr::StartLine) != 0 ||
         WriteXlUInt16Attr(pdev, p.sourceHeight, XlAttr::BlockHeight) != 0 ||
         WriteXlUByteAttr(pdev, 0, XlAttr::CompressMode) != 0))
        return -1;
    // Rows are padded to 4 bytes by default in PCL XL, so the attribute is needed only for another
    // multiple. A value of 0 means that none was given.
    if (p.padMultiple != 0 && p.padMultiple != 4 &&
        WriteXlUByteAttr(pdev, p.padMultiple, XlAttr::PadBytesMultiple) != 0)
        return -1;
    // The data has to follow ReadRastPattern directly, as the operator reads it from the stream.
    // PatternSelectID belongs to the source operator further down, and its 0 is the ID under which
    // WriteXlBeginRastPattern defined the pattern.
    if ((WriteXlByte(pdev, XlOp::ReadRastPattern) != 0 ||
         WriteXlEmbeddedData(pdev, p.dataLength, p.data) != 0 ||
         WriteXlByte(pdev, XlOp::EndRastPattern) != 0 ||
         WriteXlSInt16Attr(pdev, 0, XlAttr::PatternSelectID) != 0))
        return -1;
    if ((p.originX != 0 || p.originY != 0) && (WriteXlSInt16Xy(pdev, p.originX, p.originY) != 0 ||
                                               WriteXlAttrId(pdev, XlAttr::PatternOrigin) != 0))
        return -1;
    if (WriteXlByte(pdev, ids.op) != 0)
        return -1;
    source.state = kXlSourcePattern;
    StorePalette(source.pattern, p.colorSpace, p.paletteDepth, p.paletteLength, p.palette);
    // Longer patterns are not kept, so they are always sent again.
    source.patternLength = 0;
    if (p.dataLength != 0 && p.dataLength <= kXlPatternBytes) {
        source.patternLength = static_cast<uint16_t>(p.dataLength);
        std::memcpy(source.patternData, p.data, p.dataLength);
    }
    return 0;
}

// A one-byte state: the attribute and the operator, unless the cached byte already holds it.
int WriteByteState(RmPdev* pdev, uint8_t& cached, uint8_t value, uint16_t attr, uint8_t op)
{
    // The value must not be kXlUnknownByte: after a reset it would equal the cached byte and
    // nothing would be sent.
    if (cached == value)
        return 0;
    if ((WriteXlUByteAttr(pdev, value, attr) != 0 || WriteXlByte(pdev, op) != 0))
        return -1;
    cached = value;
    return 0;
}

} // namespace

// Forgets what is known of the printer's state without writing to the stream. The entries get
// marker values that ordinary requests do not match, so the next call of each caching writer sends
// its operator again.
int ResetXlStateCache(RmPdev* pdev)
{
    XlStateCache* cache = CacheOf(pdev);
    if (cache == nullptr)
        return -1;
    cache->color.colorSpace = kXlUnknownByte;
    // A length of 0 means no palette, not an unknown one. The colour space above carries the
    // unknown mark for both.
    cache->color.paletteLength = 0;
    for (XlPaintSource* source : {&cache->brush, &cache->pen}) {
        source->state = kXlSourceUnknown;
        source->pattern.colorSpace = kXlUnknownByte;
        source->pattern.paletteLength = 0;
        std::memset(source->rgb, 0, sizeof(source->rgb));
    }
    cache->clipState = kXlClipUnknown;
    cache->clipMode = kXlUnknownByte;
    cache->clipRegion = kXlUnknownByte;
    cache->fillMode = kXlUnknownByte;
    cache->miterLength = kXlUnknownWord;
    cache->miterLengthReal = -1.0f;
    cache->lineCap = kXlUnknownByte;
    cache->lineJoin = kXlUnknownByte;
    // The count alone marks the dash as unknown. The stored offset and lengths are compared only
    // after the count has matched, so they can stay.
    cache->dashCount = kXlUnknownWord;
    cache->penWidth = kXlUnknownWord;
    cache->paintTxMode = kXlUnknownByte;
    cache->sourceTxMode = kXlUnknownByte;
    // A ROP3 can take any value from 0 to 255, which leaves no byte free as a marker; -1 lies
    // outside that range.
    cache->rop = -1;
    cache->font = XlFontState{};
    cache->imageClass = kXlUnknownByte;
    return 0;
}

int WriteXlSetColorSpace(RmPdev* pdev, uint8_t colorSpace)
{
    XlStateCache* cache = CacheOf(pdev);
    if (cache == nullptr)
        return -1;
    // The same colour space with a palette is a different state. After an RGB palette, plain RGB
    // is sent again to drop the palette, but brush and pen stay known because the space itself has
    // not changed.
    if (cache->color.colorSpace == colorSpace && cache->color.paletteLength == 0)
        return 0;
    if ((WriteXlUByteAttr(pdev, colorSpace, XlAttr::ColorSpace) != 0 ||
         WriteXlByte(pdev, XlOp::SetColorSpace) != 0))
        return -1;
    NoteColorSpace(*cache, colorSpace);
    cache->color.colorSpace = colorSpace;
    cache->color.paletteLength = 0;
    return 0;
}

int WriteXlSetPalette(RmPdev* pdev, uint8_t colorSpace, uint8_t depth, uint32_t length,
                      const uint8_t* palette)
{
    XlStateCache* cache = CacheOf(pdev);
    const uint32_t padded = PaddedPaletteBytes(colorSpace, length);
    if (cache == nullptr || padded == 0 || (length != 0 && palette == nullptr))
        return -1;
    if (SamePalette(cache->color, colorSpace, depth, length, palette))
        return 0;
    uint8_t data[kXlPaletteBytes] = {};
    if (length != 0)
        std::memcpy(data, palette, length);
    // The stream gets the padded size and the cache keeps the caller's length. An RGB palette of 9
    // bytes goes out as 48, the last 39 of them zero, and is later recognised by its 9 bytes.
    if ((WriteXlUByteAttr(pdev, colorSpace, XlAttr::ColorSpace) != 0 ||
         WriteXlUByteAttr(pdev, depth, XlAttr::PaletteDepth) != 0 ||
         WriteXlUByteArray(pdev, padded, data) != 0 ||
         WriteXlAttrId(pdev, XlAttr::PaletteData) != 0 ||
         WriteXlByte(pdev, XlOp::SetColorSpace) != 0))
        return -1;
    NoteColorSpace(*cache, colorSpace);
    StorePalette(cache->color, colorSpace, depth, length, palette);
    return 0;
}

int WriteXlNullBrush(RmPdev* pdev)
{
    return OnSource(pdev, kBrushIds,
                    [&](XlPaintSource& s) { return WriteNullSource(pdev, s, kBrushIds); });
}

int WriteXlBrushGray(RmPdev* pdev, uint8_t gray)
{
    return OnSource(pdev, kBrushIds,
                    [&](XlPaintSource& s) { return WriteGraySource(pdev, s, kBrushIds, gray); });
}

int WriteXlBrushRgb(RmPdev* pdev, uint8_t red, uint8_t green, uint8_t blue)
{
    return OnSource(pdev, kBrushIds, [&](XlPaintSource& s) {
        return WriteRgbSource(pdev, s, kBrushIds, red, green, blue);
    });
}

int WriteXlBrushPattern(RmPdev* pdev, const XlRasterPattern& pattern)
{
    return OnSource(pdev, kBrushIds, [&](XlPaintSource& s) {
        return WritePatternSource(pdev, s, kBrushIds, pattern);
    });
}

int WriteXlNullPen(RmPdev* pdev)
{
    return OnSource(pdev, kPenIds,
                    [&](XlPaintSource& s) { return WriteNullSource(pdev, s, kPenIds); });
}

int WriteXlPenGray(RmPdev* pdev, uint8_t gray)
{
    return OnSource(pdev, kPenIds,
                    [&](XlPaintSource& s) { return WriteGraySource(pdev, s, kPenIds, gray); });
}

int WriteXlPenRgb(RmPdev* pdev, uint8_t red, uint8_t green, uint8_t blue)
{
    return OnSource(pdev, kPenIds, [&](XlPaintSource& s) {
        return WriteRgbSource(pdev, s, kPenIds, red, green, blue);
    });
}

int WriteXlPenPattern(RmPdev* pdev, const XlRasterPattern& pattern)
{
    return OnSource(pdev, kPenIds, [&](XlPaintSource& s) {
        return WritePatternSource(pdev, s, kPenIds, pattern);
    });
}

// Writes the definition's header without looking at the cache. Each pattern gets ID 0 and
// persistence 0, which makes it temporary, so a new definition takes the place of the last one.
// WritePatternSource therefore selects its pattern right after defining it.
int WriteXlBeginRastPattern(RmPdev* pdev, uint8_t colorMapping, uint8_t colorDepth, uint16_t width,
                            uint16_t height, uint16_t destinationWidth, uint16_t destinationHeight)
{
    return ((WriteXlUByteAttr(pdev, colorMapping, XlAttr::ColorMapping) != 0 ||
             WriteXlUByteAttr(pdev, colorDepth, XlAttr::ColorDepth) != 0 ||
             WriteXlUInt16Attr(pdev, width, XlAttr::SourceWidth) != 0 ||
             WriteXlUInt16Attr(pdev, height, XlAttr::SourceHeight) != 0 ||
             WriteXlUInt16Xy(pdev, destinationWidth, destinationHeight) != 0 ||
             WriteXlAttrId(pdev, XlAttr::DestinationSize) != 0 ||
             WriteXlSInt16Attr(pdev, 0, XlAttr::PatternDefineID) != 0 ||
             WriteXlUByteAttr(pdev, 0, XlAttr::PatternPersistence) != 0 ||
             WriteXlByte(pdev, XlOp::BeginRastPattern) != 0)
                ? -1
                : 0);
}

int WriteXlSetFillMode(RmPdev* pdev, uint8_t mode)
{
    XlStateCache* cache = CacheOf(pdev);
    return cache != nullptr
               ? WriteByteState(pdev, cache->fillMode, mode, XlAttr::FillMode, XlOp::SetFillMode)
               : -1;
}

// The integer and the real miter limit are two forms of one printer state, so writing either makes
// the other's entry unknown. An integer limit of 10, then a real one of 2.5, then 10 again is sent
// three times.
int WriteXlSetMiterLimit(RmPdev* pdev, uint16_t limit)
{
    XlStateCache* cache = CacheOf(pdev);
    if (cache == nullptr)
        return -1;
    if (cache->miterLength == limit)
        return 0;
    if ((WriteXlUInt16Attr(pdev, limit, XlAttr::MiterLength) != 0 ||
         WriteXlByte(pdev, XlOp::SetMiterLimit) != 0))
        return -1;
    cache->miterLength = limit;
    cache->miterLengthReal = -1.0f;
    return 0;
}

int WriteXlSetMiterLimitReal(RmPdev* pdev, float limit)
{
    XlStateCache* cache = CacheOf(pdev);
    if (cache == nullptr)
        return -1;
    // The values are compared exactly, so a limit that differs in its last bit is sent. The marker
    // -1.0 is no usable limit and stands for unknown.
    if (cache->miterLengthReal == limit)
        return 0;
    if ((WriteXlReal32(pdev, limit) != 0 || WriteXlAttrId(pdev, XlAttr::MiterLength) != 0 ||
         WriteXlByte(pdev, XlOp::SetMiterLimit) != 0))
        return -1;
    cache->miterLengthReal = limit;
    cache->miterLength = 0xFFFF;
    return 0;
}

int WriteXlSetLineCap(RmPdev* pdev, uint8_t style)
{
    XlStateCache* cache = CacheOf(pdev);
    return cache != nullptr
               ? WriteByteState(pdev, cache->lineCap, style, XlAttr::LineCapStyle, XlOp::SetLineCap)
               : -1;
}

int WriteXlSetLineJoin(RmPdev* pdev, uint8_t style)
{
    XlStateCache* cache = CacheOf(pdev);
    return cache != nullptr ? WriteByteState(pdev, cache->lineJoin, style, XlAttr::LineJoinStyle,
                                             XlOp::SetLineJoin)
                            : -1;
}

int WriteXlSolidLine(RmPdev* pdev)
{
    XlStateCache* cache = CacheOf(pdev);
    if (cache == nullptr)
        return -1;
    // A count of 0 stands for a solid line. After a reset the count is unknown instead, so the
    // first call is sent.
    if (cache->dashCount == 0)
        return 0;
    if ((WriteXlUByteAttr(pdev, 0, XlAttr::SolidLine) != 0 ||
         WriteXlByte(pdev, XlOp::SetLineDash) != 0))
        return -1;
    cache->dashCount = 0;
    return 0;
}

int WriteXlSetLineDash(RmPdev* pdev, uint32_t count, const uint16_t* lengths, int16_t offset)
{
    XlStateCache* cache = CacheOf(pdev);
    if (cache == nullptr || (count != 0 && lengths == nullptr))
        return -1;
    // An empty dash array is no PCL XL value: no lengths draw a solid line.
    if (count == 0)
        return WriteXlSolidLine(pdev);
    // The count is checked against the cache's room first, so that std::equal does not read past
    // the end of dashPattern.
    if (count <= kXlDashLengths && cache->dashCount == count && cache->dashOffset == offset &&
        std::equal(lengths, lengths + count, cache->dashPattern))
        return 0;
    if ((WriteXlUInt16Array(pdev, count, lengths) != 0 ||
         WriteXlAttrId(pdev, XlAttr::LineDashStyle) != 0))
        return -1;
    if (offset != 0 &&
        WriteXlUInt16Attr(pdev, static_cast<uint16_t>(offset), XlAttr::DashOffset) != 0)
        return -1;
    if (WriteXlByte(pdev, XlOp::SetLineDash) != 0)
        return -1;
    // An array too long for the cache has been sent but cannot be kept. Marking the count unknown
    // makes the next dash or solid line go out; the old entry would describe a dash that is no
    // longer in force.
    if (count > kXlDashLengths) {
        cache->dashCount = kXlUnknownWord;
        return 0;
    }
    cache->dashCount = count;
    cache->dashOffset = offset;
    std::copy(lengths, lengths + count, cache->dashPattern);
    return 0;
}

int WriteXlSetPenWidth(RmPdev* pdev, uint16_t width)
{
    XlStateCache* cache = CacheOf(pdev);
    if (cache == nullptr)
        return -1;
    if (cache->penWidth == width)
        return 0;
    if ((WriteXlUInt16Attr(pdev, width, XlAttr::PenWidth) != 0 ||
         WriteXlByte(pdev, XlOp::SetPenWidth) != 0))
        return -1;
    cache->penWidth = width;
    return 0;
}

// Sent without a look at the cache: the clip comes from the current path, which the cache does not
// hold, so two calls in a row may mean different clips.
int WriteXlSetClipReplace(RmPdev* pdev)
{
    XlStateCache* cache = CacheOf(pdev);
    if (cache == nullptr || (WriteXlUByteAttr(pdev, 0, XlAttr::ClipRegion) != 0 ||
                             WriteXlByte(pdev, XlOp::SetClipReplace) != 0))
        return -1;
    cache->clipState = kXlClipPath;
    cache->clipRegion = 0;
    return 0;
}

int WriteXlSetClipRectangle(RmPdev* pdev, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    XlStateCache* cache = CacheOf(pdev);
    if (cache == nullptr)
        return -1;
    const int32_t rect[4] = {left, top, right, bottom};
    // Compares the rectangle as the caller gave it. This holds because the page transform writers
    // mark the clip unknown, so equal numbers from before a change of the page matrix do not
    // match.
    if (cache->clipState == kXlClipRectangle && cache->clipRegion == 0 &&
        std::equal(rect, rect + 4, cache->clipRect))
        return 0;
    XlPoint corners[2] = {{left, top}, {right, bottom}};
    XlObjectTransform transform;
    ComputeXlObjectTransform(2, corners, &transform);
    // The box is written from the corners as ComputeXlObjectTransform left them and is framed by
    // the transform that goes with them. The undo brings back the caller's page coordinates for
    // whatever is written next.
    if ((ApplyXlObjectTransform(pdev, transform) != 0 ||
         WriteXlUByteAttr(pdev, 0, XlAttr::ClipRegion) != 0 ||
         WriteXlBox(pdev, corners[0].x, corners[0].y, corners[1].x, corners[1].y) != 0 ||
         WriteXlAttrId(pdev, XlAttr::BoundingBox) != 0 ||
         WriteXlByte(pdev, XlOp::SetClipRectangle) != 0 ||
         UndoXlObjectTransform(pdev, transform) != 0))
        return -1;
    // Has to come after the undo: the transform writers mark the clip unknown, so an entry stored
    // earlier would be lost.
    cache->clipState = kXlClipRectangle;
    cache->clipRegion = 0;
    std::copy(rect, rect + 4, cache->clipRect);
    return 0;
}

int WriteXlSetClipToPage(RmPdev* pdev)
{
    XlStateCache* cache = CacheOf(pdev);
    if (cache == nullptr)
        return -1;
    // The operator takes no attributes, so the state alone tells whether the page clip is already
    // in force.
    if (cache->clipState == kXlClipPage)
        return 0;
    if (WriteXlByte(pdev, XlOp::SetClipToPage) != 0)
        return -1;
    cache->clipState = kXlClipPage;
    return 0;
}

// The mode is fixed at 1, so once it has been written further calls send nothing until the cache
// is reset.
int WriteXlSetClipMode(RmPdev* pdev)
{
    XlStateCache* cache = CacheOf(pdev);
    return cache != nullptr
               ? WriteByteState(pdev, cache->clipMode, 1, XlAttr::ClipMode, XlOp::SetClipMode)
               : -1;
}

int WriteXlSetPaintTxMode(RmPdev* pdev, uint8_t mode)
{
    XlStateCache* cache = CacheOf(pdev);
    return cache != nullptr ? WriteByteState(pdev, cache->paintTxMode, mode, XlAttr::TxMode,
                                             XlOp::SetPaintTxMode)
                            : -1;
}

// Shares the TxMode attribute with WriteXlSetPaintTxMode, but the operator differs and so does the
// cached byte, since the two modes are in force side by side.
int WriteXlSetSourceTxMode(RmPdev* pdev, uint8_t mode)
{
    XlStateCache* cache = CacheOf(pdev);
    return cache != nullptr ? WriteByteState(pdev, cache->sourceTxMode, mode, XlAttr::TxMode,
                                             XlOp::SetSourceTxMode)
                            : -1;
}

int WriteXlSetRop(RmPdev* pdev, uint8_t rop3)
{
    XlStateCache* cache = CacheOf(pdev);
    if (cache == nullptr)
        return -1;
    if (cache->rop == rop3)
        return 0;
    if ((WriteXlUByteAttr(pdev, rop3, XlAttr::ROP3) != 0 || WriteXlByte(pdev, XlOp::SetROP) != 0))
        return -1;
    cache->rop = rop3;
    return 0;
}

} // namespace Qvpf
