// JPEG images: whether an image may go as JPEG, its compression through libjpeg into the job's
// image spool file (rewritten from offset 0 for every image) and the read-back in place of the
// raw rows.
#pragma once

#include <cstdint>

#include "render/image/ImageTypes.h"

namespace Qvpf {

struct ImageSpoolFile;
struct RmPdev;
struct SpoolTempFile;

// CompressJpegBand's results.
inline constexpr int kJpegDone = 0;
inline constexpr int kJpegLibraryError = 2; // the library stopped; the compressor is gone
inline constexpr int kJpegNotSmaller = 3;
inline constexpr int kJpegNoSpool = 5;
inline constexpr int kJpegBadArguments = 16;
inline constexpr int kJpegNotReadBack = 4101;

inline constexpr int kJpegSuitable = 4;
// An image taken from a surface must hold this many bytes to be tried.
inline constexpr uint32_t kJpegMinimumSurfaceBytes = 1024;
// Quality of the compressor.
inline constexpr int kJpegQuality = 83;

// 4 when the image may be JPEG-compressed: RGB at 24 bits, gray or gray palette at 8 bits, and
// at least kJpegMinimumSurfaceBytes when taken from a surface; else 0.
[[nodiscard]] int JpegSuitability(const ImageDescription& image);

// Compresses `height` rows of `width` pixels (`kind` kImageRgb: blue, green, red; otherwise
// gray, through `grayPalette` when given) into the spool file, made when it has none. When the
// JPEG is smaller than `*length` raw bytes it is read back into `data` over the rows, `*length`
// becomes its size and `*sentMarker` kImageJpegSent: kJpegDone. Otherwise one of the results
// above; a library error never leaves the call by any other way.
int CompressJpegBand(SpoolTempFile* spool, uint8_t kind, uint32_t bitsPerPixel, uint32_t width,
                     uint32_t height, uint8_t* sentMarker, uint32_t* length, uint8_t* data,
                     const uint8_t* grayPalette = nullptr);

enum class EJpegOutcome
{
    NotSent, // the caller writes the image itself
    Sent,    // only EndImage follows
    Dropped, // nothing more is written for the image
    Failed   // a byte of the image could not be written
};

// The whole image as one JPEG block at the image's point: colour space, BeginImage and one
// ReadImage. `rows` holds the raw rows and receives the JPEG data (the description then says
// kImageJpegData).
EJpegOutcome WriteJpegImage(RmPdev* pdev, ImageDescription& image, uint8_t* rows);

} // namespace Qvpf
