// The direct-blit escape's JPEG image.
#include "render/graphics/DirectBltImage.h"

#include <algorithm>
#include <cstring>

#include "render/base/RmPdev.h"
#include "render/graphics/RmClip.h"
#include "render/image/ImageRows.h"
#include "render/layout/RmPlacement.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlGeometry.h"
#include "render/xl/XlOutputSink.h"
#include "render/xl/XlPageWriter.h"
#include "render/xl/XlStateCache.h"
#include "platform/WinEng.h"

namespace Qvpf {

namespace {

// Turns a direct-blit request carrying a JPEG into page-language image operators and streams the
// JPEG bytes through the output sink. ParseRequest checks the records and fills a DirectRequest,
// which the other steps rely on. The chunk with continuation 0 opens the image through BeginImage,
// which registers EndImage with the sink; later chunks only add data. The image is closed once the
// device's current sequence is zero, so chunks must arrive in order with the opening one first.
constexpr uint32_t kHeaderEnd = 40;      // the clip record's offset is the header's last field
constexpr uint32_t kImageRecordBytes = 32;
constexpr uint32_t kFormatRecordBytes = 20;
constexpr uint32_t kClipRecordBytes = 8;
constexpr uint32_t kFormatJpeg = 4;
constexpr uint8_t kColorSpaceSrgb = 6;
constexpr uint8_t kPadMultiple = 3;

uint32_t U32(const BYTE* p)
{
    // Each byte is widened before its shift, so a high byte of 0x80 or more does not shift into a
    // sign bit, and the record needs no alignment.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t U16(const BYTE* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
int16_t S16(const BYTE* p)
{
    // Reads the 16 bits as signed: FE FF gives -2.
    return static_cast<int16_t>(U16(p));
}

// The request's records, each whole inside the request.
struct DirectRequest
{
    // The length of the whole JPEG over all chunks, while chunkBytes covers this call alone.
    uint32_t totalBytes = 0;
    uint32_t continuation = 0;
    uint32_t chunkBytes = 0;
    uint16_t rotation = 0;
    int16_t x = 0, y = 0;
    uint16_t width = 0, height = 0; // destination
    uint16_t sourceWidth = 0, sourceHeight = 0;
    uint8_t rop3 = 0;
    // Points into the caller's request and owns nothing, so it holds only while that buffer does.
    const BYTE* data = nullptr;
    bool hasClip = false;
    RECTL clip{};
};

// True when [offset, offset + bytes) is a record inside `limit`; offset 0 is no record.
bool Within(uint32_t offset, uint64_t bytes, uint32_t limit)
{
    // The sum is made in 64 bits: offset 0xFFFFFFF0 plus 32 would wrap to 16 in 32 bits and pass.
    return offset != 0 && uint64_t{offset} + bytes <= limit;
}

// Returns 0 when the request is usable. Fields are filled as the checks go on, so after any other
// result r may be half filled and must not be used.
int ParseRequest(const BYTE* request, const BYTE* header, ULONG size, DirectRequest& r)
{
    if (request == nullptr || header != request + 4 || size < kHeaderEnd)
        return kDirectBltInvalid;
    // A request of no stated size is the buffer, as the escape reads it.
    const uint32_t stated = U32(request);
    // All offsets are held to the stated size, not the buffer: stated 120 in a buffer of 200
    // limits records to 120, and stated 300 is refused.
    const uint32_t limit = stated != 0 ? stated : size;
    if (limit < kHeaderEnd || limit > size)
        return kDirectBltInvalid;
    const uint32_t imageAt = U32(request + 8);
    r.totalBytes = U32(request + 12);
    r.continuation = U32(request + 16);
    r.chunkBytes = U32(request + 20);
    r.rotation = U16(request + 26);
    const uint32_t clipAt = U32(request + 36);
    if (!Within(imageAt, kImageRecordBytes, limit))
        return kDirectBltInvalid;
    const BYTE* image = request + imageAt;
    r.x = S16(image + 4);
    r.y = S16(image + 6);
    r.width = U16(image + 8);
    r.height = U16(image + 10);
    r.sourceWidth = U16(image + 16);
    r.sourceHeight = U16(image + 18);
    const uint32_t dataAt = U32(image + 20);
    const uint32_t formatAt = U32(image + 24);
    // The operation code sits in bits 16 to 23: 0x00CC0020 gives 0xCC.
    r.rop3 = static_cast<uint8_t>(U32(image + 28) >> 16);
    if (U16(image + 12) != 0 || U16(image + 14) != 0)
        return kDirectBltInvalid;
    if (!Within(dataAt, r.chunkBytes, limit) || !Within(formatAt, kFormatRecordBytes, limit))
        return kDirectBltInvalid;
    if (clipAt != 0 && !Within(clipAt, kClipRecordBytes, limit))
        return kDirectBltInvalid;
    const BYTE* format = request + formatAt;
    // The size is given twice and must agree. The format record holds 32-bit values, so a side
    // above 65535 can never match.
    if (U32(format + 4) != r.sourceWidth || U32(format + 8) != r.sourceHeight)
        return kDirectBltInvalid;
    // Position and the page rotation handle quarter turns only.
    if (r.rotation != 0 && r.rotation != 90 && r.rotation != 180 && r.rotation != 270)
        return kDirectBltInvalid;
    // Sizes matter only to the chunk that opens the image; later chunks may leave them zero.
    if (r.continuation == 0 &&
        (r.sourceWidth == 0 || r.sourceHeight == 0 || r.width == 0 || r.height == 0))
        return kDirectBltInvalid;
    // Tested after the structural checks, so a well-formed request in another format gets a
    // different result from a malformed one.
    if (U32(format + 16) != kFormatJpeg)
        return kDirectBltWriteFailed;
    r.data = request + dataAt;
    if (clipAt != 0) {
        const BYTE* c = request + clipAt;
        r.hasClip = true;
        r.clip = {S16(c), S16(c + 2), S16(c + 4), S16(c + 6)};
    }
    return 0;
}

// Gives the cursor in the coordinates of the page after BeginImage has turned it. For x 100, y 50,
// width 200, height 80: rotation 90 gives (50, -180), 180 gives (-300, -130) and 270 gives (-250,
// 100).
POINTL Position(const DirectRequest& r)
{
    const int32_t x = r.x, y = r.y, w = r.width, h = r.height;
    switch (r.rotation) {
    case 90:
        return {y, -x - h};
    case 180:
        return {-x - w, -y - h};
    case 270:
        return {-y - w, x};
    default:
        return {x, y};
    }
}

// Uses the request's clip rectangle or, without one, the full page size taken from the layout.
// SetClipForObject reports success as 1, unlike the XL writers, which return 0.
bool WriteClip(RmPdev* pdev, const DirectRequest& r)
{
    CLIPOBJ clip{};
    clip.iDComplexity = DC_RECT;
    if (r.hasClip) {
        clip.rclBounds = r.clip;
    } else {
        if (SetClipForObject(pdev, nullptr, nullptr, nullptr) != 1)
            return false;
        RmLayoutParams params;
        if (PrepareLayoutParams(0, &params, &pdev->layout) != 0)
            return false;
        clip.rclBounds = {0, 0, static_cast<LONG>(params.pageWidth),
                          static_cast<LONG>(params.pageHeight)};
    }
    return SetClipForObject(pdev, &clip, nullptr, nullptr) == 1;
}

// The image's end, written after its last chunk, or when the sink ends it for another write: the
// bytes it still owes as fill bytes FF and an end-of-image marker (the interpreter decodes a JPEG
// cut short in its scan so), then EndImage and the page turned back.
int EndImage(XlOutputSink* sink, uint32_t owed, uint32_t rotation)
{
    uint8_t fill[512];
    std::memset(fill, 0xFF, sizeof(fill));
    // Stops with one byte left for the D9 below, so the last FF and D9 form the marker. Owed 1025
    // writes 512, 512 and then 1.
    for (uint32_t left = owed; left > 1;) {
        const uint32_t n = std::min<uint32_t>(left - 1, sizeof(fill));
        if (WriteSinkBlock(sink, n, fill) != n)
            return -1;
        left -= n;
    }
    const uint8_t endOfImage = 0xD9;
    // An image that owes nothing gets no extra bytes. The closing turn completes the circle:
    // rotation 90 opened with 270 and ends with 90.
    const bool ended =
        (owed == 0 || WriteSinkBlock(sink, 1, &endOfImage) == 1) &&
        WriteXlByte(sink, XlOp::EndImage) == 0 &&
        (rotation == 0 ||
         WriteXlSetPageRotation(XlGraphicsTarget{sink}, static_cast<int32_t>(rotation)) == 0);
    return ended ? 0 : -1;
}

// The chain runs in order and stops at the first failure. The clip is set before the page turns,
// so it uses unturned coordinates, while the cursor follows the turn because Position assumes it.
// The sink starts counting last, after ReadImage has announced the same total.
bool BeginImage(RmPdev* pdev, const DirectRequest& r)
{
    int components = 0;
    // Only the first chunk is searched; if it holds no frame header, the image is treated as
    // colour.
    const bool gray = FindJpegComponents(r.data, &components, r.chunkBytes) == 0 && components == 1;
    const POINTL at = Position(r);
    return WriteClip(pdev, r) && WriteXlSetFillMode(pdev, 1) == 0 &&
           WriteXlSetPaintTxMode(pdev, 0) == 0 && WriteXlSetSourceTxMode(pdev, 0) == 0 &&
           WriteXlSetRop(pdev, r.rop3) == 0 &&
           WriteXlSetColorSpace(pdev, gray ? kXlGray : kColorSpaceSrgb) == 0 &&
           (r.rotation == 0 || WriteXlSetPageRotation(pdev, 360 - r.rotation) == 0) &&
           WriteXlSetCursor(pdev, at.x, at.y) == 0 &&
           WriteXlBeginImage(pdev, 0, kXlDepth8, r.sourceWidth, r.sourceHeight, r.width,
                             r.height) == 0 &&
           WriteXlReadImage(pdev, 0, r.sourceHeight, kXlCompressJpeg, kPadMultiple,
                            r.totalBytes) == 0 &&
           BeginSinkImage(pdev->outputSink.get(), r.totalBytes, EndImage, r.rotation) == 0;
}

bool IsFrameMarker(BYTE m)
{
    // C4, C8 and CC lie in the range but do not start a frame: C4 and CC define tables and C8 is
    // reserved.
    return (m >= 0xC0 && m <= 0xC3) || (m >= 0xC5 && m <= 0xC7) || (m >= 0xC9 && m <= 0xCB) ||
           (m >= 0xCD && m <= 0xCF);
}

} // namespace

// Returns 0 with the component count, 1 when another image start or the image end comes before any
// frame, and -1 for bad or short data. The count is written only on 0.
int FindJpegComponents(const BYTE* data, int* components, uint32_t length)
{
    if (data == nullptr || components == nullptr || length < 2 || data[0] != 0xFF ||
        data[1] != 0xD8)
        return -1;
    uint64_t i = 2;
    while (true) {
        // Up to the next marker: an FF not followed by 00 (fill bytes FF FF are skipped too).
        while (i + 1 < length && !(data[i] == 0xFF && data[i + 1] != 0x00 && data[i + 1] != 0xFF))
            ++i;
        if (i + 1 >= length)
            return -1;
        const BYTE marker = data[i + 1];
        if (marker == 0xD8 || marker == 0xD9)
            return 1;
        // Restart markers carry no length field, so only their two bytes are skipped.
        if (marker >= 0xD0 && marker <= 0xD7) {
            i += 2;
            continue;
        }
        if (IsFrameMarker(marker)) {
            // The count follows the marker, length, precision, height and width, nine bytes on. A
            // frame at offset 2 has it at 11 and needs at least 12 bytes.
            if (i + 9 >= length)
                return -1;
            *components = data[i + 9];
            return 0;
        }
        if (i + 3 >= length)
            return -1;
        const uint32_t segment = uint32_t{data[i + 2]} << 8 | data[i + 3];
        // The length includes its own two bytes, so a smaller value is malformed.
        if (segment < 2)
            return -1;
        // Steps over the marker and its segment: at offset 2 with length 16, the search goes on at
        // 20.
        i += 2 + uint64_t{segment};
    }
}

bool IsColorDirectJpeg(const BYTE* request, const BYTE* header, ULONG size)
{
    DirectRequest r;
    int components = 0;
    // Only the opening chunk begins with the JPEG start marker, so a continuation is never
    // reported as colour.
    return ParseRequest(request, header, size, r) == 0 && r.continuation == 0 &&
           FindJpegComponents(r.data, &components, r.chunkBytes) == 0 && components > 1;
}

int WriteDirectBltImage(RmPdev* pdev, const BYTE* request, const BYTE* header, ULONG size)
{
    if (pdev == nullptr)
        return kDirectBltWriteFailed;
    DirectRequest r;
    if (const int parsed = ParseRequest(request, header, size, r); parsed != 0)
        return parsed;
    // Only a state of 0 is raised to 2, and only while the page is open. This comes before any
    // output, so it stays set even if a write then fails.
    if ((pdev->pageFlags & kPageLogicalOpen) != 0 && pdev->sheetColorState == 0 &&
        IsColorDirectJpeg(request, header, size))
        pdev->sheetColorState = 2;
    if (r.continuation == 0 && !BeginImage(pdev, r))
        return kDirectBltWriteFailed;
    // A chunk past the announced limit still goes whole: ReadImage counted its bytes. A chunk
    // beyond the image's length, or after the sink ended it, is refused.
    if (r.chunkBytes != 0 && WriteSinkImageData(pdev->outputSink.get(), r.chunkBytes, r.data) < 0)
        return kDirectBltWriteFailed;
    // A non-zero sequence leaves the image open for further chunks, and this call still succeeds.
    if (pdev->pesc.currentSequence != 0)
        return 0;
    return EndSinkImage(pdev->outputSink.get()) == 0 ? 0 : kDirectBltWriteFailed;
}

} // namespace Qvpf
