// rendhost's image report.
#include "tools/rendhost/ImageReport.h"

#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "render/base/RmPdev.h"
#include "render/image/ImageWriter.h"
#include "render/xl/XlJobResources.h"
#include "render/xl/XlOutputSink.h"
#include "render/xl/XlStateCache.h"
#include "tools/sample/SampleDocument.h"
#include "platform/WinFile.h"

namespace QvRendhost {
namespace {

using namespace Qvpf;

const char* KindName(uint8_t kind)
{
    switch (kind) {
    case kImageGray:
        return "direct gray";
    case kImageRgb:
        return "direct RGB";
    case kImageJpegData:
        return "JPEG data";
    case kImageIndexedGray:
        return "indexed gray";
    case kImageIndexedColor:
        return "indexed colour";
    default:
        return "?";
    }
}

const char* CompressionName(uint8_t mode)
{
    // Modes other than 1, 2 and 3, with 0 among them, are shown as "none".
    return mode == 1 ? "PackBits" : mode == 2 ? "JPEG" : mode == 3 ? "delta row" : "none";
}

void Collect(const ImageReportEntry& entry, void* context)
{
    // The context is the vector given to SetImageReportSink. The entry is copied, so it can be
    // read after the image writer has returned.
    static_cast<std::vector<ImageReportEntry>*>(context)->push_back(entry);
}

} // namespace

// The photograph through libjpeg; the standard error manager ends the program on a broken file,
// which the build made itself.
bool ReadPhoto(CPhoto& photo)
{
    const std::string path = QvSample::SamplePhotoFile().string();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before jpeg_create_decompress, which already reports its
    // own errors through it.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    (void)jpeg_read_header(&cinfo, TRUE);
    // jpeg_read_header chooses a default output colour space and jpeg_start_decompress acts on it,
    // so the choice of RGB has to fall between the two.
    cinfo.out_color_space = JCS_RGB;
    (void)jpeg_start_decompress(&cinfo);
    // The output size is settled by jpeg_start_decompress and must not be read earlier.
    photo.width = cinfo.output_width;
    photo.height = cinfo.output_height;
    // The product starts from a size_t so that it is not worked out in 32 bits. A 3000 x 2000
    // photograph takes 18,000,000 bytes.
    photo.bgr.resize(size_t{photo.width} * photo.height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // jpeg_read_scanlines advances output_scanline, so the row's address is taken before the
        // call and still points at the row just read when its bytes are swapped.
        uint8_t* row = photo.bgr.data() + size_t{cinfo.output_scanline} * photo.width * 3;
        JSAMPROW line = row;
        (void)jpeg_read_scanlines(&cinfo, &line, 1);
        // libjpeg gives red first, while CPhoto and the 24-bit surface hold blue first.
        for (uint32_t x = 0; x < photo.width; ++x)
            std::swap(row[3 * x], row[3 * x + 2]);
    }
    (void)jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return photo.width > 0 && photo.height > 0;
}

bool ShowPhotoImages()
{
    CPhoto photo;
    if (!ReadPhoto(photo)) {
        std::printf("\nThe sample's photograph cannot be read.\n");
        return false;
    }
    std::printf("\nThe sample's photograph (%u x %u pixels, 24 bits) as a PCL XL image in each "
                "image setting:\n",
                photo.width, photo.height);
    SURFOBJ surface{};
    surface.sizlBitmap = {static_cast<LONG>(photo.width), static_cast<LONG>(photo.height)};
    surface.iBitmapFormat = BMF_24BPP;
    surface.iType = STYPE_BITMAP;
    // Rows are packed, without the usual padding to four bytes: a width of 101 gives a step of
    // 303, not 304. The step is positive and pvScan0 is the first row, so the picture runs from
    // the top down.
    surface.lDelta = static_cast<LONG>(photo.width * 3);
    // The surface borrows the photograph's memory, so `photo` must not be resized while the images
    // are written.
    surface.pvScan0 = photo.bgr.data();
    (void)CreateDirectoryW(u"C:\\Jobs", nullptr);
    static constexpr struct
    {
        uint32_t setting;
        const char* name;
    } kSettings[] = {{0, "uncompressed"}, {1, "run-length"}, {2, "JPEG"}};
    bool ok = true;
    for (const auto& s : kSettings) {
        // A new record for each setting keeps the state cache, spool file and sink of one image
        // from affecting the next.
        RmPdev pdev;
        pdev.magic = pdev.closingMagic = kRmPdevMagic;
        (void)ResetXlStateCache(&pdev);
        ImageSpoolFile* file = nullptr;
        ImageBandList* bands = nullptr;
        if (CreateImageSpoolFile(&file, &pdev, &bands, s.setting, nullptr) != 0)
            return false;
        // The record takes over both objects at once, so the early returns below release them.
        pdev.imageSpool.reset(file);
        pdev.imageBands.reset(bands);
        pdev.outputSink.reset(CreateXlOutputSink(nullptr));
        if (pdev.outputSink == nullptr ||
            OpenSinkFile(pdev.outputSink.get(), u"C:\\Jobs\\photo-image.pxl") != 0)
            return false;
        std::vector<ImageReportEntry> entries;
        // The sink is set just around the write and removed straight after it. Left in place, it
        // would point at `entries` after the vector has gone out of scope.
        SetImageReportSink(Collect, &entries);
        // The target is as large as the source, so the image is written without scaling and the
        // byte counts compare like with like.
        const RECTL target = {300, 300, 300 + static_cast<LONG>(photo.width),
                              300 + static_cast<LONG>(photo.height)};
        const BOOL written = WriteBltImage(
            &pdev, &surface, SIZEL{static_cast<LONG>(photo.width), static_cast<LONG>(photo.height)},
            POINTL{0, 0}, target, nullptr, nullptr, nullptr, nullptr, TRUE);
        SetImageReportSink(nullptr, nullptr);
        (void)CloseSinkFile(pdev.outputSink.get());
        // One image must give exactly one entry. Anything else marks this setting as not written
        // and makes the result false, but the remaining settings are still tried.
        if (written == FALSE || entries.size() != 1) {
            std::printf("  %-13s not written\n", s.name);
            ok = false;
            continue;
        }
        const ImageReportEntry& e = entries[0];
        // The percentage is output over input: 250 bytes out of 1000 print as 25.0%. An input of 0
        // bytes prints 0.0 and avoids the division.
        std::printf("  %-13s %s, %u block%s, %s: %llu bytes in, %llu out (%.1f%%)\n", s.name,
                    KindName(e.kind), e.rows.blocks, e.rows.blocks == 1 ? "" : "s",
                    CompressionName(e.rows.compression),
                    static_cast<unsigned long long>(e.rows.bytesIn),
                    static_cast<unsigned long long>(e.rows.bytesOut),
                    e.rows.bytesIn > 0 ? 100.0 * static_cast<double>(e.rows.bytesOut) /
                                             static_cast<double>(e.rows.bytesIn)
                                       : 0.0);
    }
    return ok;
}

} // namespace QvRendhost
