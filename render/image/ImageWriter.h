// Source blits written as PCL XL images: the bits out of the surface, flipped and translated,
// converted to gray or RGB output, turned for a page turned for finishing, and sent in ReadImage
// blocks (or as one JPEG block, or queued as a band while the colour engine works in batches).
#pragma once

#include <cstdint>

#include "render/image/ImageRows.h"
#include "render/image/ImageTypes.h"
#include "platform/WinDdi.h"
#include "platform/WinTypes.h"

namespace Qvpf {

struct RmPdev;
struct ImageDownscaler;

// Images turned for finishing are at least this many pixels each way.
inline constexpr uint32_t kImageTurnMinimum = 65;
// The ROP3 of a plain source copy (photographs) and of the brush-and-source blits that can go as
// 1-bit images.
inline constexpr uint8_t kRopSourceCopy = 0xCC;
inline constexpr uint8_t kRopBrushSourceB8 = 0xB8;
inline constexpr uint8_t kRopBrushSourceE2 = 0xE2;

// What the last image written sent, for the run command's report.
struct ImageReportEntry
{
    uint8_t kind = 0; // as sent (kImageJpegData for JPEG)
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t bitsPerPixel = 0;
    ImageRowsResult rows; // for JPEG: one block, compression 2
    bool turned = false;
};
using ImageReportSink = void (*)(const ImageReportEntry& entry, void* context);
// Tells `sink` of every image written from now on (null: nobody).
void SetImageReportSink(ImageReportSink sink, void* context);

// Writes (or queues) the `size` pixels at `sourcePoint` of `source` into `target` (right before
// left: mirrored; bottom above top: flipped). `scale` is the source-to-destination scale (six
// singles) or null; `photo` is set for ROP3 0xCC. A ready `downscale` reduces 24-bit rows to
// its size first. TRUE or FALSE.
BOOL WriteBltImage(RmPdev* pdev, SURFOBJ* source, const SIZEL& size, const POINTL& sourcePoint,
                   const RECTL& target, XLATEOBJ* xlate, const float* scale, CLIPOBJ* clip,
                   ImageDownscaler* downscale, BOOL photo);

// A black-and-white image at 1 bit per pixel: a 1-bit source with its two colours as black or
// white, any other reduced to white and black pixels. TRUE or FALSE.
BOOL WriteMonoImage(RmPdev* pdev, SURFOBJ* source, const SIZEL& size, const POINTL& sourcePoint,
                    const RECTL& target, XLATEOBJ* xlate);

// 1 when the ROP3 is 0xB8 or 0xE2, the brush is solid and every source pixel, translated, is
// black or white; else 0.
[[nodiscard]] int IsBlackWhiteImage(SURFOBJ* source, const POINTL& point, XLATEOBJ* xlate,
                                    const BRUSHOBJ* brush, uint8_t rop3, uint32_t width,
                                    uint32_t height);

// The image of `image` with its rows (unpadded, in the kind's form: indexed, blue-green-red or
// gray) as steps 9 on of the writer do: turn, JPEG or cursor, palette or colour space,
// BeginImage, the rows, EndImage. The rows are changed. TRUE or FALSE.
BOOL SendImage(RmPdev* pdev, ImageDescription& image, uint8_t* rows, uint32_t rowsBytes,
               BOOL photo);
// The same for a flushed band (blue-green-red or indexed rows): the cursor and colours first,
// JPEG in JPEG mode, the band's image-class comment, then the rows.
BOOL SendBandImage(RmPdev* pdev, ImageDescription& image, uint8_t* rows, uint32_t rowsBytes);

} // namespace Qvpf
