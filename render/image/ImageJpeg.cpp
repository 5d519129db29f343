// JPEG images through libjpeg into the job's image spool file.
#include "render/image/ImageJpeg.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "render/base/RmPdev.h"
#include "render/image/ImageBuffer.h"
#include "render/image/ImageRows.h"
#include "render/xl/SpoolTempFile.h"
#include "render/xl/XlGeometry.h"
#include "render/xl/XlOutputSink.h"
#include "render/xl/XlStateCache.h"

namespace Qvpf {

namespace {

// Compresses 24-bit colour or 8-bit gray rows as JPEG into a spool file, reads the result back
// over the caller's rows and writes it to the output as an image. WriteJpegImage drives this:
// JpegSuitability screens the form, CompressJpegBand checks the sizes and the spool, and
// RunCompressor runs libjpeg, which calls the destination functions here as its buffer fills. The
// rows stay unchanged until the read-back, so after a refusal the caller can still send them
// another way. Nothing goes to the output before the compressed data is back in memory.
constexpr size_t kJpegOutputBytes = 4096;
// The pad multiple of a JPEG ReadImage.
constexpr uint8_t kJpegPadMultiple = 3;

// The library's destination fields first, so that its pointer is ours.
struct SpoolJpegDestination
{
    jpeg_destination_mgr pub;
    uint32_t total;
    SpoolTempFile* file;
    uint32_t offset;
    JOCTET* buffer;
    int writeFailed;
};

// The standard manager, whose error exit leaves the library for CompressJpegBand.
struct JpegErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf exit;
};

// libjpeg requires that its error exit does not return. The jump lands at the setjmp in
// RunCompressor, whose frame must still be active.
[[noreturn]] void LeaveJpegLibrary(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->exit, 1);
}

// No text goes to the console.
void DropJpegMessage(j_common_ptr) {}

void InitSpoolJpegDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<SpoolJpegDestination*>(cinfo->dest);
    // The buffer comes from the library's image pool, which is released when the compression
    // finishes or is destroyed, so dest->buffer must not be used after that.
    dest->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kJpegOutputBytes));
    dest->total = 0;
    // Writing starts at the beginning of the spool, over what an earlier image left there, which
    // is why the read-back goes by total and not by the size of the file.
    dest->offset = 0;
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kJpegOutputBytes;
}

// A write that fails is told to the library as a warning: it carries on, and the read-back
// finds the file short.
void WriteJpegChunk(j_compress_ptr cinfo, SpoolJpegDestination* dest, uint32_t count)
{
    if (count == 0)
        return;
    const bool written = SeekSpoolTempFile(dest->file, dest->offset) >= 0 &&
                         WriteSpoolTempFile(dest->file, dest->buffer, count) == count;
    if (!written) {
        dest->writeFailed = 1;
        WARNMS(cinfo, JERR_FILE_WRITE);
    }
}

boolean EmptySpoolJpegDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<SpoolJpegDestination*>(cinfo->dest);
    // The library calls this when the buffer is full, and the whole of it has to be written
    // whatever free_in_buffer says.
    WriteJpegChunk(cinfo, dest, kJpegOutputBytes);
    dest->offset += kJpegOutputBytes;
    dest->total += kJpegOutputBytes;
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kJpegOutputBytes;
    return TRUE;
}

void TermSpoolJpegDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<SpoolJpegDestination*>(cinfo->dest);
    // What was filled since the buffer was last emptied: of 10000 bytes, two chunks of 4096 have
    // gone out and 1808 are left.
    const auto rest = static_cast<uint32_t>(kJpegOutputBytes - dest->pub.free_in_buffer);
    WriteJpegChunk(cinfo, dest, rest);
    dest->offset += rest;
    dest->total += rest;
}

// The compressor and its managers, kept outside the frame that calls setjmp so that their
// values are sure after the long jump.
struct JpegSession
{
    jpeg_compress_struct cinfo;
    JpegErrorManager errors;
    SpoolJpegDestination dest;
};

bool SpoolUsable(const SpoolTempFile* spool)
{
    return spool->handle != INVALID_HANDLE_VALUE && spool->valid != 0;
}

// The compression itself. Nothing here owns anything the long jump could skip: the buffers
// belong to the caller and the compressor is destroyed on both ways out.
int RunCompressor(JpegSession* session, SpoolTempFile* spool, bool rgb, uint32_t width,
                  uint32_t height, const uint8_t* rows, uint32_t rowBytes,
                  const uint8_t* grayPalette, uint8_t* scanline)
{
    jpeg_compress_struct& cinfo = session->cinfo;
    JpegErrorManager& errors = session->errors;
    SpoolJpegDestination& dest = session->dest;
    // The error manager and the jump target must be in place before jpeg_create_compress, which
    // can itself fail. That call clears the structure but keeps err, so the destination and the
    // image fields are set after it.
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = LeaveJpegLibrary;
    errors.pub.output_message = DropJpegMessage;
    if (setjmp(errors.exit) != 0) {
        jpeg_destroy_compress(&cinfo);
        return kJpegLibraryError;
    }
    jpeg_create_compress(&cinfo);
    dest.file = spool;
    dest.pub.init_destination = InitSpoolJpegDestination;
    dest.pub.empty_output_buffer = EmptySpoolJpegDestination;
    dest.pub.term_destination = TermSpoolJpegDestination;
    cinfo.dest = &dest.pub;
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = rgb ? 3 : 1;
    cinfo.in_color_space = rgb ? JCS_RGB : JCS_GRAYSCALE;
    // The input colour space must be set first, since the defaults are chosen from it. Quality and
    // optimize_coding come after, since this call would overwrite them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kJpegQuality, TRUE);
    // Optimised Huffman tables need the statistics of the whole image, so the coded data reaches
    // the spool during jpeg_finish_compress and not row by row.
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = rows + static_cast<size_t>(rowBytes) * y;
        // The rows hold blue, green, red; the compressor takes red first.
        if (rgb) {
            for (uint32_t x = 0; x < width; ++x) {
                scanline[3 * x] = row[3 * x + 2];
                scanline[3 * x + 1] = row[3 * x + 1];
                scanline[3 * x + 2] = row[3 * x];
            }
        } else if (grayPalette != nullptr) {
            for (uint32_t x = 0; x < width; ++x)
                scanline[x] = grayPalette[row[x]];
        } else {
            for (uint32_t x = 0; x < width; ++x)
                scanline[x] = row[x];
        }
        JSAMPROW line = scanline;
        (void)jpeg_write_scanlines(&cinfo, &line, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return kJpegDone;
}

} // namespace

int JpegSuitability(const ImageDescription& image)
{
    const bool form = (image.kind == kImageRgb && image.bitsPerPixel == 24) ||
                      (image.kind == kImageGray && image.bitsPerPixel == 8) ||
                      (image.kind == kImageIndexedGray && image.bitsPerPixel == 8);
    if (!form)
        return 0;
    // The size floor holds for images taken from a surface; other source classes pass whatever
    // their size.
    if (image.sourceClass == kImageFromSurface && image.rawBytes < kJpegMinimumSurfaceBytes)
        return 0;
    return kJpegSuitable;
}

int CompressJpegBand(SpoolTempFile* spool, uint8_t kind, uint32_t bitsPerPixel, uint32_t width,
                     uint32_t height, uint8_t* sentMarker, uint32_t* length, uint8_t* data,
                     const uint8_t* grayPalette)
{
    if (spool == nullptr || sentMarker == nullptr || length == nullptr || data == nullptr ||
        width == 0 || height == 0)
        return kJpegBadArguments;
    const bool rgb = kind == kImageRgb;
    if ((rgb && bitsPerPixel != 24) || (!rgb && bitsPerPixel != 8))
        return kJpegBadArguments;
    const uint32_t rowBytes = rgb ? width * 3 : width;
    // On entry length gives the bytes held in data. The rows are read as packed without padding,
    // so a colour image of 100 x 50 needs 15000 bytes.
    if (static_cast<uint64_t>(rowBytes) * height > *length)
        return kJpegBadArguments;
    if (!SpoolUsable(spool) && CreateSpoolTempFile(spool) != 0)
        return kJpegNoSpool;
    CImageBuffer scanline(rowBytes);
    if (!scanline)
        return kJpegLibraryError;

    // Zeroed so that writeFailed starts at 0 and so that, if creation fails before the library has
    // a memory manager, jpeg_destroy_compress finds a null pointer and has nothing to release.
    JpegSession session{};
    const int compressed = RunCompressor(&session, spool, rgb, width, height, data, rowBytes,
                                         grayPalette, scanline.Get());
    if (compressed != kJpegDone)
        return compressed;
    const uint32_t total = session.dest.total;
    if (session.dest.writeFailed != 0)
        return kJpegNotReadBack;
    // An equal length is refused too: the JPEG has to save bytes, and being shorter it fits into
    // data when it is read back.
    if (total >= *length)
        return kJpegNotSmaller;
    if (!SpoolUsable(spool))
        return kJpegNoSpool;
    if (SeekSpoolTempFile(spool, 0) != 0 || ReadSpoolTempFile(spool, data, total) != total)
        return kJpegNotReadBack;
    *length = total;
    *sentMarker = kImageJpegSent;
    return kJpegDone;
}

EJpegOutcome WriteJpegImage(RmPdev* pdev, ImageDescription& image, uint8_t* rows)
{
    if (pdev == nullptr || rows == nullptr || pdev->imageSpool == nullptr)
        return EJpegOutcome::NotSent;
    if (JpegSuitability(image) != kJpegSuitable)
        return EJpegOutcome::NotSent;
    const bool rgb = image.kind == kImageRgb;
    const uint8_t* grayPalette = image.kind == kImageIndexedGray ? image.palette : nullptr;
    uint32_t length = image.rawBytes;
    const int result =
        CompressJpegBand(&pdev->imageSpool->file, rgb ? kImageRgb : kImageGray, rgb ? 24 : 8,
                         image.width, image.height, &image.sentMarker, &length, rows, grayPalette);
    // A failed read-back may have overwritten part of the rows, so they cannot be offered to
    // another writer as they can after the results below.
    if (result == kJpegNotReadBack)
        return EJpegOutcome::Dropped;
    if (result != kJpegDone)
        return EJpegOutcome::NotSent;
    // From here on the description and the rows stand for the JPEG, so a failed write is reported
    // as Failed and not as NotSent. The rgb flag was taken before kind changes and still selects
    // the colour space.
    image.kind = kImageJpegData;
    image.rawBytes = length;
    // The calls run in stream order and stop at the first failure. WriteXlReadImage announces
    // length bytes, which the block written last must supply exactly.
    const bool ok =
        WriteXlSetCursor(pdev, static_cast<int32_t>(image.destinationX),
                         static_cast<int32_t>(image.destinationY)) == 0 &&
        WriteXlSetColorSpace(pdev, rgb ? kXlRgb : kXlGray) == 0 &&
        WriteXlBeginImage(pdev, 0, kXlDepth8, image.width, image.height, image.destinationWidth,
                          image.destinationHeight) == 0 &&
        WriteXlReadImage(pdev, 0, image.height, kXlCompressJpeg, kJpegPadMultiple, length) == 0 &&
        WriteSinkBlock(pdev->outputSink.get(), length, rows) == length;
    return ok ? EJpegOutcome::Sent : EJpegOutcome::Failed;
}

} // namespace Qvpf
