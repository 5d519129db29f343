// Source blits written as PCL XL images.
#include "render/image/ImageWriter.h"

#include <algorithm>
#include <cstring>

#include "render/base/RmPdev.h"
#include "render/color/ColorEngine.h"
#include "render/color/ImagePixels.h"
#include "render/image/ImageBands.h"
#include "render/image/ImageBuffer.h"
#include "render/image/ImageDownscaler.h"
#include "render/image/ImageJpeg.h"
#include "render/image/ImageRowOps.h"
#include "render/image/PageColors.h"
#include "render/job/RmPageWriter.h"
#include "render/settings/RmSettingNames.h"
#include "render/settings/RmSettings.h"
#include "render/xl/XlBitmapRotation.h"
#include "render/xl/XlColorCheck.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlGeometry.h"
#include "render/xl/XlJobResources.h"
#include "render/xl/XlPageWriter.h"
#include "render/xl/XlStateCache.h"
#include "platform/WinMemory.h"

namespace Qvpf {

namespace {

// Turns surface blits into PCL XL images. WriteBltImage copies the source bits out, shrinks them
// if asked, and either queues them as a band for the colour engine or converts and sends them at
// once. Direct images and flushed bands meet in SendImageAs, which turns the image if needed,
// tries JPEG and otherwise writes rows. The ImageDescription travels with the rows and must match
// them after each step, so size, kind, depth and byte count change together with the bytes.
// WriteMonoImage writes its own 1-bit image without these steps, and IsBlackWhiteImage only
// inspects pixels.
constexpr uint8_t kXlPaletteDepth8 = 2;
constexpr uint8_t kColorMappingDirect = 0;
constexpr uint8_t kColorMappingIndexed = 1;
// What `iSolidColor` holds when a brush is not one plain colour.
constexpr ULONG kBrushNotSolid = 0xFFFFFFFF;

// Shared by all jobs; while it is null, Report does nothing.
ImageReportSink g_reportSink = nullptr;
void* g_reportContext = nullptr;

// A movable block of image bits, locked while this holds it.
class CImageBits
{
public:
    // A size of 0 or above 0x7FFFFFFF, a failed allocation and a failed lock all leave the object
    // empty, so the caller must test Bits() before use.
    explicit CImageBits(uint64_t bytes)
    {
        if (bytes == 0 || bytes > 0x7FFFFFFF)
            return;
        m_handle = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(bytes));
        if (m_handle != nullptr)
            m_bits = static_cast<uint8_t*>(GlobalLock(m_handle));
        if (m_bits == nullptr)
            Reset();
    }
    ~CImageBits() { Reset(); }
    // One object owns the block; a copy would free it a second time.
    CImageBits(const CImageBits&) = delete;
    CImageBits& operator=(const CImageBits&) = delete;

    [[nodiscard]] uint8_t* Bits() const { return m_bits; }
    // The block goes to a band, which unlocks it.
    [[nodiscard]] HGLOBAL Handle() const { return m_handle; }
    // Takes over the block of `other`.
    void Adopt(CImageBits& other)
    {
        // The block held so far is overwritten, not freed, so Reset must come first. `other` is
        // emptied so that its destructor leaves the block alone.
        m_handle = other.m_handle;
        m_bits = other.m_bits;
        other.GiveUp();
    }
    // Forgets the block without unlocking or freeing it, for when another owner has it.
    void GiveUp()
    {
        m_handle = nullptr;
        m_bits = nullptr;
    }
    // Unlocks before freeing and ends empty, so a repeated call, such as the destructor's, does
    // nothing.
    void Reset()
    {
        if (m_handle != nullptr) {
            if (m_bits != nullptr)
                (void)GlobalUnlock(m_handle);
            (void)GlobalFree(m_handle);
        }
        GiveUp();
    }

private:
    HGLOBAL m_handle = nullptr;
    uint8_t* m_bits = nullptr;
};

// A job without an image spool counts as raw.
uint8_t AccessMode(const RmPdev* pdev)
{
    return pdev->imageSpool != nullptr ? pdev->imageSpool->accessMode : kImageAccessRaw;
}

// The depth is per colour component, so 24-bit pixels also report 8 bits.
uint8_t DepthOf(uint32_t bitsPerPixel)
{
    return bitsPerPixel == 1 ? kXlDepth1 : bitsPerPixel == 4 ? kXlDepth4 : kXlDepth8;
}

bool IsIndexed(uint8_t kind)
{
    return kind == kImageIndexedColor || kind == kImageIndexedGray;
}

bool IsGray(uint8_t kind)
{
    return kind == kImageGray || kind == kImageIndexedGray;
}

// Run-length images: PackBits for gray and 1-bit rows, delta row for colour.
uint8_t RowCompression(uint8_t accessMode, const ImageDescription& image)
{
    // Covers JPEG mode too: an image that could not go as JPEG is sent uncompressed.
    if (accessMode != kImageAccessRunLength)
        return kXlCompressNone;
    return image.bitsPerPixel == 1 || IsGray(image.kind) ? kXlCompressPackBits
                                                         : kXlCompressDeltaRow;
}

// Rounds up to whole bytes without further padding: 10 pixels take 2 bytes at 1 bit and 30 bytes
// at 24 bits.
uint32_t RowBytesOf(const ImageDescription& image)
{
    return static_cast<uint32_t>((uint64_t{image.bitsPerPixel} * image.width + 7) / 8);
}

int32_t Lower(int32_t a, int32_t b)
{
    return std::min(a, b);
}

// The target: its top-left corner, its size and its flips; false for a size PCL XL cannot hold.
bool PlaceImage(const RECTL& target, ImageDescription& image, bool& flipH, bool& flipV)
{
    // Edges in reverse order ask for a mirrored image. Left 300 and right 100 give a horizontal
    // flip, width 200 and destinationX 100.
    flipH = target.right < target.left;
    flipV = target.bottom < target.top;
    // Taken in 64 bits, since the difference of two 32-bit edges can overflow.
    const int64_t w =
        flipH ? int64_t{target.left} - target.right : int64_t{target.right} - target.left;
    const int64_t h =
        flipV ? int64_t{target.top} - target.bottom : int64_t{target.bottom} - target.top;
    // The description and the image operator carry the size in 16 bits.
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF)
        return false;
    image.destinationX = static_cast<float>(Lower(target.left, target.right));
    image.destinationY = static_cast<float>(Lower(target.top, target.bottom));
    image.destinationWidth = static_cast<uint16_t>(w);
    image.destinationHeight = static_cast<uint16_t>(h);
    return true;
}

// Gray output: one byte per pixel (or per palette entry), reduced once, in place.
void ConvertToGray(ImageDescription& image, uint8_t* rows)
{
    // The bytes are blue, green, red, and the weights add up to 256, so white stays 255 while pure
    // red gives 77 x 255 / 256 = 76.
    const auto gray = [](const uint8_t* p) {
        return static_cast<uint8_t>((p[0] * 28 + p[1] * 151 + p[2] * 77) / 256);
    };
    if (image.kind == kImageIndexedColor) {
        // Entry i is written at or before the three bytes it is read from, so no unread entry is
        // overwritten. The pixel loop below depends on the same order.
        for (uint32_t i = 0; i < image.paletteCount; ++i)
            image.palette[i] = gray(image.palette + 3 * i);
        image.paletteBytes = image.paletteCount;
        image.kind = kImageIndexedGray;
    } else if (image.kind == kImageRgb) {
        // Treats the rows as one run of pixels, which holds because 24-bit rows are unpadded here.
        const uint64_t pixels = uint64_t{image.width} * image.height;
        for (uint64_t i = 0; i < pixels; ++i)
            rows[i] = gray(rows + 3 * i);
        image.kind = kImageGray;
        image.bitsPerPixel = 8;
        image.rawBytes /= 3;
    }
}

// The colour engine's image steps on the pixels or the palette; gray output for a monochrome
// job. False when the conversion failed.
bool ConvertForOutput(RmPdev* pdev, ImageDescription& image, uint8_t* rows)
{
    const bool mono = GetRmSettingValue(pdev, kRmSettingColorMode, kRmTypeUInt16) == 1;
    RmColorEngine* engine = pdev->colorEngine.get();
    const bool indexed = image.kind == kImageIndexedColor;
    // Without an engine, or for an image that is already gray, the engine is passed over and only
    // a monochrome job changes the data.
    if (engine == nullptr || (!indexed && image.kind != kImageRgb)) {
        if (mono)
            ConvertToGray(image, rows);
        return true;
    }
    const uint16_t before = engine->bandFlags;
    if (mono)
        engine->bandFlags |= kBandGrey;
    // The converted palette comes back in a buffer of its own, while direct pixels are converted
    // in place.
    uint8_t palette[kImagePaletteBytes];
    const int result = ConvertImagePixels(
        pdev, engine, rows, rows, image.width, image.height, image.palette, palette,
        image.paletteCount, indexed ? kPixelsPalette : kPixelsDirect, image.bitsPerPixel, mono);
    if (mono && !indexed)
        engine->bandFlags = before;
    // 1 means the colours still take three bytes, 2 that they were reduced to one gray byte;
    // another value is a failure.
    if (result != 1 && result != 2)
        return false;
    if (indexed) {
        std::memcpy(image.palette, palette, result == 2 ? image.paletteCount : 3u * image.paletteCount);
        if (result == 2) {
            image.paletteBytes = image.paletteCount;
            image.kind = kImageIndexedGray;
        }
    } else if (result == 2) {
        // One byte per pixel is left, so kind, depth and byte count must change together or the
        // row length computed later would be wrong.
        image.kind = kImageGray;
        image.bitsPerPixel = 8;
        image.rawBytes /= 3;
    }
    return true;
}

// Turns the image for a page turned for finishing: the turned rows replace the rows and the
// page coordinates turn by 90 degrees. 1 turned, 0 not, -1 a byte could not be written.
int TurnForFinishing(RmPdev* pdev, ImageDescription& image, uint8_t* rows, uint32_t rowsBytes)
{
    // Without a turned page or a rotation buffer, or for an image below the minimum on either
    // side, nothing has been touched yet and the image goes out unturned.
    if (pdev->finishingRotation == 0 || pdev->rotationBuffer == nullptr ||
        image.width < kImageTurnMinimum || image.height < kImageTurnMinimum)
        return 0;
    const uint32_t stride = RowBytesOf(image);
    const uint8_t* turned = nullptr;
    if (RotateBitmap90(image.width, image.height, stride, image.bitsPerPixel, rows, rowsBytes,
                       &turned, pdev->rotationBuffer.get()) != 0)
        return 0;
    const uint64_t bytes = uint64_t{image.height} * image.bitsPerPixel / 8 * image.width;
    if (bytes > rowsBytes)
        return 0;
    // Copied back because the later steps read and change `rows`.
    std::memcpy(rows, turned, static_cast<size_t>(bytes));
    // In the turned coordinates the image's top-left corner is its old bottom-left one.
    const float x = image.destinationX, y = image.destinationY;
    // Needs the height from before the swap below. An image at x 100, y 200 with destination
    // height 50 moves to x -250, y 100.
    image.destinationX = -(y + image.destinationHeight);
    image.destinationY = x;
    std::swap(image.width, image.height);
    std::swap(image.destinationWidth, image.destinationHeight);
    std::swap(image.scale[0], image.scale[3]);
    std::swap(image.scale[4], image.scale[5]);
    // From here the page stays turned until the caller writes the matching 270 degrees.
    return WriteXlSetPageRotation(pdev, 90) == 0 ? 1 : -1;
}

// Besides writing, this leaves RGB rows red first in place, so a second call on the same rows
// would turn them back to blue first.
bool WriteCursorAndColors(RmPdev* pdev, const ImageDescription& image, uint8_t* rows)
{
    if (WriteXlSetCursor(pdev, static_cast<int32_t>(image.destinationX),
                         static_cast<int32_t>(image.destinationY)) != 0)
        return false;
    if (IsIndexed(image.kind)) {
        // Gray entries are one byte each, so the palette's byte count equals its entry count.
        if (image.kind == kImageIndexedGray)
            return WriteXlSetPalette(pdev, kXlGray, kXlPaletteDepth8, image.paletteCount,
                                     image.palette) == 0;
        // The swap is made on a copy, so the description keeps its blue-first palette.
        uint8_t palette[kImagePaletteBytes];
        std::memcpy(palette, image.palette, 3u * image.paletteCount);
        SwapRedBlue(palette, image.paletteCount);
        return WriteXlSetPalette(pdev, kXlRgb, kXlPaletteDepth8, 3u * image.paletteCount,
                                 palette) == 0;
    }
    if (image.kind == kImageRgb)
        for (uint64_t y = 0; y < image.height; ++y)
            SwapRedBlue(rows + y * image.width * 3ull, image.width);
    return WriteXlSetColorSpace(pdev, IsGray(image.kind) ? kXlGray : kXlRgb) == 0;
}

void Report(const ImageDescription& image, const ImageRowsResult& rows, bool turned)
{
    if (g_reportSink == nullptr)
        return;
    ImageReportEntry entry;
    entry.kind = image.kind;
    entry.width = image.width;
    entry.height = image.height;
    // JPEG data has no fixed number of bits per pixel, so 0 is reported.
    entry.bitsPerPixel = image.kind == kImageJpegData ? 0 : image.bitsPerPixel;
    entry.rows = rows;
    entry.turned = turned;
    g_reportSink(entry, g_reportContext);
}

// Steps 9 on for a blit (`band` false) or a flushed band.
BOOL SendImageAs(RmPdev* pdev, ImageDescription& image, uint8_t* rows, uint32_t rowsBytes,
                 BOOL photo, bool band)
{
    // Comes first because the cursor position, the sizes and the row length used below all depend
    // on the turned image.
    const int turned = TurnForFinishing(pdev, image, rows, rowsBytes);
    if (turned < 0)
        return FALSE;
    // Each return from here on goes through this, so a turned page is turned back (90 + 270 = 360)
    // even after a failed write. A failure to turn back makes the result FALSE.
    const auto finish = [&](bool ok) {
        if (turned == 1 && WriteXlSetPageRotation(pdev, 270) != 0)
            ok = false;
        return ok ? TRUE : FALSE;
    };
    const uint8_t accessMode = AccessMode(pdev);
    // Kept for the report, because `rawBytes` is read again as the JPEG size once the image has
    // been sent that way.
    const uint32_t rawBefore = image.rawBytes;
    // A band sets its cursor and colours before JPEG is tried; a blit does so only after JPEG was
    // not used, as WriteJpegImage sets up its own colour space.
    if (band && !WriteCursorAndColors(pdev, image, rows))
        return finish(false);
    // A band is tried in JPEG mode regardless of `photo`; a blit must be marked as a photo.
    if (accessMode == kImageAccessJpeg && (band || photo != FALSE)) {
        // A band's rows are already red first; the compressor takes blue first.
        if (band && image.kind == kImageRgb)
            for (uint32_t y = 0; y < image.height; ++y)
                SwapRedBlue(rows + uint64_t{y} * image.width * 3, image.width);
        const EJpegOutcome outcome = WriteJpegImage(pdev, image, rows);
        if (outcome == EJpegOutcome::Failed)
            return finish(false);
        // Counts as success: the image is given up on purpose, without an end operator or a
        // report.
        if (outcome == EJpegOutcome::Dropped)
            return finish(true);
        if (outcome == EJpegOutcome::Sent) {
            ImageRowsResult sent{kXlCompressJpeg, 1, rawBefore, image.rawBytes};
            const bool ok = WriteXlByte(pdev, XlOp::EndImage) == 0;
            if (ok)
                Report(image, sent, turned == 1);
            return finish(ok);
        }
        // JPEG was not used, so the rows go back to red first, the order the uncompressed path
        // sends.
        if (band && image.kind == kImageRgb)
            for (uint32_t y = 0; y < image.height; ++y)
                SwapRedBlue(rows + uint64_t{y} * image.width * 3, image.width);
    }
    // Classes 1 and 2 are passed on as they are, any other as 0.
    if (band && image.hasImageClass != 0 &&
        WriteQvigComment(pdev, image.imageClass == 1 || image.imageClass == 2 ? image.imageClass
                                                                              : 0) != 0)
        return finish(false);
    if (!band && !WriteCursorAndColors(pdev, image, rows))
        return finish(false);
    ImageRowsResult sent;
    // The chain stops at the first write that fails, so no end operator follows incomplete rows.
    const bool ok =
        WriteXlBeginImage(pdev, IsIndexed(image.kind) ? kColorMappingIndexed : kColorMappingDirect,
                          DepthOf(image.bitsPerPixel), image.width, image.height,
                          image.destinationWidth, image.destinationHeight) == 0 &&
        WriteImageRows(pdev, RowBytesOf(image), image.height, RowCompression(accessMode, image),
                       rows, &sent) == 0 &&
        WriteXlByte(pdev, XlOp::EndImage) == 0;
    if (ok)
        Report(image, sent, turned == 1);
    return finish(ok);
}

// The rows reduced to the downscaler's size, in a block of their own.
bool Downscale(ImageDownscaler& scaler, ImageDescription& image, CImageBits& bits)
{
    // Three bytes per pixel are assumed; WriteBltImage calls this for RGB images only.
    const uint64_t bytes = uint64_t{scaler.width} * 3 * scaler.height;
    CImageBits reduced(bytes);
    if (reduced.Bits() == nullptr)
        return false;
    uint32_t written = 0;
    const uint64_t sourceRow = uint64_t{image.width} * 3;
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = nullptr;
        const uint32_t n = DownscaleRow(&scaler, bits.Bits() + sourceRow * y, &row);
        // A length of 0 means that the source row has not completed an output row yet.
        if (n == 0)
            continue;
        // Checked before the copy so that a surplus row cannot run past the block.
        if (written >= scaler.height)
            return false;
        std::memcpy(reduced.Bits() + uint64_t{n} * written, row, n);
        ++written;
    }
    // Too few rows fail as well, since the end of the block would hold no image data. Up to here
    // the original bits and description are unchanged.
    if (written != scaler.height)
        return false;
    // Adopt does not free what it replaces, so the full-size block is released first.
    bits.Reset();
    bits.Adopt(reduced);
    image.width = scaler.width;
    image.height = scaler.height;
    image.rawBytes = static_cast<uint32_t>(bytes);
    return true;
}

bool ImagePending(const RmPdev* pdev)
{
    return pdev->imageBands != nullptr && pdev->imageBands->count != 0;
}

// Checks a blit's size and source and places its target: the source's bits per pixel, 0 when
// the blit cannot be sent as an image.
uint32_t StartBlitImage(RmPdev* pdev, SURFOBJ* source, const SIZEL& size, const RECTL& target,
                        ImageDescription& image, bool& flipH, bool& flipV)
{
    // Width and height are stored in 16 bits later, so larger sizes are refused before any
    // narrowing.
    if (pdev == nullptr || source == nullptr || size.cx <= 0 || size.cy <= 0 || size.cx > 0xFFFF ||
        size.cy > 0xFFFF)
        return 0;
    const uint32_t sourceBits = BitsPerPixelOfFormat(source->iBitmapFormat);
    if (sourceBits == 0 || !PlaceImage(target, image, flipH, flipV))
        return 0;
    return sourceBits;
}

} // namespace

void SetImageReportSink(ImageReportSink sink, void* context)
{
    g_reportSink = sink;
    g_reportContext = context;
}

// Takes RGB rows blue first and may change them in place, so they cannot be sent again as they
// are.
BOOL SendImage(RmPdev* pdev, ImageDescription& image, uint8_t* rows, uint32_t rowsBytes, BOOL photo)
{
    if (pdev == nullptr || rows == nullptr)
        return FALSE;
    return SendImageAs(pdev, image, rows, rowsBytes, photo, false);
}

BOOL SendBandImage(RmPdev* pdev, ImageDescription& image, uint8_t* rows, uint32_t rowsBytes)
{
    if (pdev == nullptr || rows == nullptr)
        return FALSE;
    // `photo` has no effect for a band, hence the plain FALSE.
    return SendImageAs(pdev, image, rows, rowsBytes, FALSE, true);
}

// Works in a fixed order: copy, palette, downscale, colour check, then queue or convert and send.
// A TRUE from the queue path means only that the band was accepted, not that it was written.
BOOL WriteBltImage(RmPdev* pdev, SURFOBJ* source, const SIZEL& size, const POINTL& sourcePoint,
                   const RECTL& target, XLATEOBJ* xlate, const float* scale, CLIPOBJ* clip,
                   ImageDownscaler* downscale, BOOL photo)
{
    ImageDescription image;
    bool flipH = false, flipV = false;
    const uint32_t sourceBits = StartBlitImage(pdev, source, size, target, image, flipH, flipV);
    if (sourceBits == 0)
        return FALSE;
    // Without a scale the description keeps its default identity.
    if (scale != nullptr)
        std::copy(scale, scale + 6, image.scale);
    image.width = static_cast<uint16_t>(size.cx);
    image.height = static_cast<uint16_t>(size.cy);
    image.sourceClass = kImageFromSurface;
    // Sources deeper than 8 bits arrive from GetSourceBits as 24-bit triples, whatever their own
    // depth.
    image.bitsPerPixel = static_cast<uint8_t>(sourceBits <= 8 ? sourceBits : 24);
    image.kind = sourceBits <= 8 ? kImageIndexedColor : kImageRgb;
    const uint64_t raw = uint64_t{RowBytesOf(image)} * image.height;
    if (raw > 0x7FFFFFFF)
        return FALSE;
    image.rawBytes = static_cast<uint32_t>(raw);

    // Held in a movable global block rather than a plain buffer because the band queue may take
    // over its handle.
    CImageBits bits(raw);
    if (bits.Bits() == nullptr)
        return FALSE;
    if (!GetSourceBits(source, sourcePoint, image.width, image.height, xlate, flipV, flipH,
                       bits.Bits())) {
        // A second attempt is made only when there were pending bands whose flushing could change
        // the outcome; otherwise the first failure stands.
        if (!ImagePending(pdev))
            return FALSE;
        (void)FlushPendingBands(pdev, 0);
        if (!GetSourceBits(source, sourcePoint, image.width, image.height, xlate, flipV, flipH,
                           bits.Bits()))
            return FALSE;
    }
    // GetSourceBits copied the indices unchanged, so the translated colours have to come from the
    // palette.
    if (IsIndexed(image.kind)) {
        image.paletteCount =
            static_cast<uint16_t>(TranslationPalette(xlate, image.bitsPerPixel, image.palette));
        image.paletteBytes = static_cast<uint16_t>(3 * image.paletteCount);
    }
    // A scaler that is not ready or was set up for another size is ignored and the image goes at
    // full size. The destination size stays as it was, so a reduced image still covers the same
    // target.
    if (downscale != nullptr && downscale->state == 1 && image.kind == kImageRgb &&
        downscale->sourceWidth == image.width && downscale->sourceHeight == image.height &&
        !Downscale(*downscale, image, bits))
        return FALSE;
    // The check runs on the pixels before any colour conversion, and its result is dropped, so it
    // cannot stop the blit.
    PageColorSet disabled;
    disabled.enabled = 0;
    int code = kColorNotExamined;
    (void)CheckBitmapForColor(&code, OpenPageColorSet(pdev, &disabled), pdev, bits.Bits(),
                              image.rawBytes, image.width, image.height,
                              image.palette, image.paletteCount,
                              image.kind == kImageRgb ? kBitmapFormatRgb : kBitmapFormatIndexed,
                              image.bitsPerPixel);

    if (pdev->colorEngine != nullptr && ColorEngineBatchesBands(pdev->colorEngine.get())) {
        const int queued = QueueImageBand(pdev, image, bits.Handle(), clip, target);
        if (queued == 0) {
            // The queue now owns the block; without this the destructor would free it under the
            // band.
            bits.GiveUp();
            return TRUE;
        }
        // Only -2 lets the image go on to be sent directly; other failures end the blit.
        if (queued != -2)
            return FALSE;
        // Earlier bands go out first, so this image is written after those drawn before it.
        if (FlushPendingBands(pdev, 0) != 0)
            return FALSE;
    }
    if (!ConvertForOutput(pdev, image, bits.Bits()))
        return FALSE;
    // After a reduction to gray `rawBytes` is a third of the copied size, so the current value is
    // passed, not `raw`.
    return SendImageAs(pdev, image, bits.Bits(), image.rawBytes, photo, false);
}

// Sends two colours only, with no colour engine, JPEG or page turning. A 1-bit source keeps its
// bits and has its palette rounded to black or white; deeper sources have each pixel reduced
// instead.
BOOL WriteMonoImage(RmPdev* pdev, SURFOBJ* source, const SIZEL& size, const POINTL& sourcePoint,
                    const RECTL& target, XLATEOBJ* xlate)
{
    ImageDescription image;
    bool flipH = false, flipV = false;
    const uint32_t sourceBits = StartBlitImage(pdev, source, size, target, image, flipH, flipV);
    if (sourceBits == 0)
        return FALSE;
    image.width = static_cast<uint16_t>(size.cx);
    image.height = static_cast<uint16_t>(size.cy);
    image.kind = kImageIndexedColor;
    image.bitsPerPixel = 1;
    const uint32_t rowBytes = (image.width + 7u) / 8;
    CImageBuffer rows(uint64_t{rowBytes} * image.height);
    if (!rows)
        return FALSE;
    // Both entries are pure black or white, their three bytes equal, so no red and blue swap is
    // needed before the palette is written.
    uint8_t palette[6] = {};
    if (sourceBits == 1) {
        if (!GetSourceBits(source, sourcePoint, image.width, image.height, xlate, flipV, flipH,
                           rows.Get()))
            return FALSE;
        uint8_t entries[6];
        (void)TranslationPalette(xlate, 1, entries);
        for (int i = 0; i < 2; ++i) {
            // An entry that is not exactly white becomes black, even a light gray such as FE FE
            // FE.
            const bool white =
                entries[3 * i] == 0xFF && entries[3 * i + 1] == 0xFF && entries[3 * i + 2] == 0xFF;
            std::memset(palette + 3 * i, white ? 0xFF : 0, 3);
        }
    } else {
        const uint32_t outBits = sourceBits <= 8 ? sourceBits : 24;
        const uint32_t sourceRow = (outBits * image.width + 7) / 8;
        CImageBuffer pixels(uint64_t{sourceRow} * image.height);
        if (!pixels || !GetSourceBits(source, sourcePoint, image.width, image.height, xlate, flipV,
                                      flipH, pixels.Get()))
            return FALSE;
        uint8_t entries[kImagePaletteBytes];
        // For 24-bit pixels `entries` stays unfilled; RowToOneBit does not read a palette at that
        // depth.
        const uint32_t count = outBits <= 8 ? TranslationPalette(xlate, outBits, entries) : 0;
        for (uint32_t y = 0; y < image.height; ++y)
            if (!RowToOneBit(pixels.Get() + uint64_t{sourceRow} * y,
                             rows.Get() + uint64_t{rowBytes} * y, image.width, outBits, entries,
                             count))
                return FALSE;
        // Matches RowToOneBit, which sets a bit for white.
        std::memset(palette + 3, 0xFF, 3); // black, then white
    }
    ImageRowsResult sent;
    const bool ok =
        WriteXlSetPalette(pdev, kXlRgb, kXlPaletteDepth8, 6, palette) == 0 &&
        WriteXlSetCursor(pdev, static_cast<int32_t>(image.destinationX),
                         static_cast<int32_t>(image.destinationY)) == 0 &&
        WriteXlBeginImage(pdev, kColorMappingIndexed, kXlDepth1, image.width, image.height,
                          image.destinationWidth, image.destinationHeight) == 0 &&
        WriteImageRows(pdev, rowBytes, image.height,
                       AccessMode(pdev) == kImageAccessRunLength ? kXlCompressPackBits
                                                                 : kXlCompressNone,
                       rows.Get(), &sent) == 0 &&
        WriteXlByte(pdev, XlOp::EndImage) == 0;
    if (ok)
        Report(image, sent, false);
    return ok ? TRUE : FALSE;
}

// Returns 1 only after every pixel in the area has proved pure black or pure white. A 0 can also
// mean that the operation does not apply or that the pixels could not be read.
int IsBlackWhiteImage(SURFOBJ* source, const POINTL& point, XLATEOBJ* xlate, const BRUSHOBJ* brush,
                      uint8_t rop3, uint32_t width, uint32_t height)
{
    if (rop3 != kRopBrushSourceB8 && rop3 != kRopBrushSourceE2)
        return 0;
    if (brush == nullptr || brush->iSolidColor == kBrushNotSolid || source == nullptr)
        return 0;
    const uint32_t sourceBits = BitsPerPixelOfFormat(source->iBitmapFormat);
    if (sourceBits == 0 || width == 0 || height == 0)
        return 0;
    const uint32_t outBits = sourceBits <= 8 ? sourceBits : 24;
    const uint64_t rowBytes = (uint64_t{outBits} * width + 7) / 8;
    CImageBuffer pixels(rowBytes * height);
    // Read without flips, since the order of the pixels does not affect the answer.
    if (!pixels || !GetSourceBits(source, point, width, height, xlate, false, false, pixels.Get()))
        return 0;
    const auto blackOrWhite = [](const uint8_t* p) {
        return (p[0] == 0 && p[1] == 0 && p[2] == 0) ||
               (p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF);
    };
    uint8_t palette[kImagePaletteBytes];
    if (outBits <= 8)
        (void)TranslationPalette(xlate, outBits, palette);
    // Looks at the colours the pixels use, not at the whole palette, so a coloured entry without a
    // pixel does no harm.
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels.Get() + rowBytes * y;
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = nullptr;
            if (outBits == 24) {
                p = row + 3ull * x;
            } else {
                const uint32_t bit = x * outBits;
                // The leftmost pixel is in the highest bits. At 4 bits, pixel 3 starts at bit 12,
                // which is byte 1 with shift 8 - 4 - 4 = 0, the low half.
                const uint32_t index =
                    (row[bit / 8] >> (8 - outBits - bit % 8)) & ((1u << outBits) - 1);
                p = palette + 3ull * index;
            }
            if (!blackOrWhite(p))
                return 0;
        }
    }
    return 1;
}

} // namespace Qvpf
