// Build tool: writes the sample document's photograph, a small landscape made of gradients,
// as a JPEG file through libjpeg. Usage: make_sample_photo <file.jpg>
#include <cmath>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

// Computes an RGB image in memory, pixel by pixel, and then feeds it to libjpeg one row at a time.
// The output file is opened once the pixels are complete. The exit status is 2 for wrong usage and
// 1 when the file cannot be opened or closed.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_photo <file.jpg>\n");
        return 2;
    }
    constexpr int kWidth = 320, kHeight = 200;
    std::vector<JSAMPLE> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            JSAMPLE* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 3];
            // Sky from blue to pale, a sun, and green hills below a sine-shaped ridge.
            const double ridge = 130 + 18 * std::sin(x / 40.0) + 8 * std::sin(x / 13.0);
            const double sun = std::hypot(x - 240, y - 55);
            if (y > ridge) {
                p[0] = static_cast<JSAMPLE>(40 + (y - ridge) / 2);
                p[1] = static_cast<JSAMPLE>(140 - (y - ridge) / 3);
                p[2] = 50;
            } else if (sun < 28) {
                p[0] = 255;
                p[1] = static_cast<JSAMPLE>(220 - sun * 2);
                p[2] = 60;
            } else {
                // The ridge stays within 130 ± 26, so y is at most 156 here and 90 + y at most
                // 246, which fits a sample.
                p[0] = static_cast<JSAMPLE>(90 + y);
                p[1] = static_cast<JSAMPLE>(150 + y / 2);
                p[2] = 235;
            }
        }
    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality follows because
    // this call resets it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // jpeg_write_scanlines advances next_scanline, which ends the loop.
        JSAMPROW row = &pixels[static_cast<size_t>(cinfo.next_scanline) * kWidth * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // libjpeg leaves the file open; closing flushes the last bytes and can still fail.
    return std::fclose(out) == 0 ? 0 : 1;
}
