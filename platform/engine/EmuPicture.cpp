// Pictures: PNG files read through cairo and written through libpng, grey values and box-filter
// resampling.
#include "platform/emu/EmuPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <cairo.h>
#include <png.h>

namespace QvEmu {

// Creates, loads, saves and scales pictures kept as one row-major array of 0xRRGGBB values, with
// no alpha and no row padding. Loading and scaling both start from a white BlankPicture and
// overwrite its pixels, so a pixel they leave alone stays white. Negative dimensions become 0
// there, which gives an empty picture that saving refuses. Resolution is not carried through PNG
// files: a loaded picture has dpi 0, which scaling passes on as unknown.
CPicture BlankPicture(int width, int height, int dpi)
{
    CPicture picture;
    picture.width = std::max(width, 0);
    picture.height = std::max(height, 0);
    picture.dpi = dpi;
    // Widening before the multiplication keeps the pixel count from overflowing int.
    picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, 0xFFFFFF);
    return picture;
}

uint8_t GreyOf(uint32_t rgb)
{
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // The weights sum to 1000 and the added 500 rounds to nearest: white gives 255500 / 1000 =
    // 255, pure red 76745 / 1000 = 76.
    return static_cast<uint8_t>((r * 299 + g * 587 + b * 114 + 500) / 1000);
}

std::optional<CPicture> LoadPng(const std::filesystem::path& file, std::string& error)
{
    // On failure cairo still returns a surface object, never null, so the error path reads its
    // status and destroys it too.
    cairo_surface_t* surface = cairo_image_surface_create_from_png(file.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot read ") + file.string() + ": " +
                cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    CPicture picture = BlankPicture(w, h, 0);
    for (int y = 0; y < h; ++y) {
        // Rows are found by the stride, which may exceed the width's bytes because cairo pads
        // them.
        const unsigned char* row = data + static_cast<size_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            // Pixels of a format not handled below stay white.
            uint32_t value = 0xFFFFFF;
            if (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24) {
                // Cairo stores these pixels as native-endian 32-bit words, so the shifts hold on
                // either byte order.
                const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
                if (format == CAIRO_FORMAT_ARGB32) {
                    // Premultiplied: compose on white.
                    const uint32_t a = p >> 24;
                    // Adds the white that shows through: black at alpha 128 gives 0 + 127 = 127 in
                    // each channel. The minimum stops a channel larger than its alpha from
                    // spilling into the next one.
                    auto c = [&](int shift) {
                        return std::min<uint32_t>(255, ((p >> shift) & 0xFF) + (255 - a));
                    };
                    value = (c(16) << 16) | (c(8) << 8) | c(0);
                } else {
                    value = p & 0xFFFFFF;
                }
            } else if (format == CAIRO_FORMAT_A8) {
                // Coverage is drawn as black ink on white: 255 becomes 0, and 0 becomes 255.
                const uint32_t g = 255 - row[x];
                value = (g << 16) | (g << 8) | g;
            }
            picture.pixels[static_cast<size_t>(y) * w + x] = value;
        }
    }
    cairo_surface_destroy(surface);
    return picture;
}

bool SavePng(const CPicture& picture, const std::filesystem::path& file)
{
    if (picture.Empty())
        return false;
    // Owns the stream for every return below; its deleter is not run for a null pointer.
    const std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(file.c_str(), "wb"), &std::fclose);
    if (out == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Allocated before setjmp, so a jump out of the writing loop stays within the vector's
    // lifetime and it is still freed on return.
    std::vector<png_byte> row(static_cast<size_t>(picture.width) * 3);
    // libpng reports its errors by a long jump: nothing here needs unwinding past it.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out.get());
    // Pictures are written for tests and the run command to compare, read once: one fixed
    // filter and deflate's fastest level rather than a search for the smallest file.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        const uint32_t* pixels = &picture.pixels[static_cast<size_t>(y) * picture.width];
        for (int x = 0; x < picture.width; ++x) {
            row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(pixels[x] >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(pixels[x] >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(pixels[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Flushing here brings out write errors still hidden in the buffer, since the result of the
    // closing fclose is dropped. A failure leaves the partial file in place.
    return std::fflush(out.get()) == 0 && std::ferror(out.get()) == 0;
}

CPicture Resample(const CPicture& picture, int width, int height)
{
    // At its own size each pixel covers exactly itself.
    if (width == picture.width && height == picture.height)
        return picture;
    CPicture out = BlankPicture(width, height, 0);
    // Leaves before the divisions by either size; an empty source gives a white picture of the
    // requested size.
    if (picture.Empty() || out.Empty())
        return out;
    // Follows the width alone: 144 dpi scaled from 300 to 200 pixels wide becomes 96.
    if (picture.dpi > 0)
        out.dpi =
            static_cast<int>(std::lround(static_cast<double>(picture.dpi) * width / picture.width));
    const double sx = static_cast<double>(picture.width) / width;
    const double sy = static_cast<double>(picture.height) / height;
    for (int y = 0; y < height; ++y) {
        const double y0 = y * sy, y1 = (y + 1) * sy;
        for (int x = 0; x < width; ++x) {
            const double x0 = x * sx, x1 = (x + 1) * sx;
            double sum[3] = {0, 0, 0}, area = 0;
            // Averages the source pixels under the output pixel's rectangle, weighted by overlap.
            // From width 3 to 2, output column 0 spans 0 to 1.5 and takes column 0 with weight 1
            // and column 1 with 0.5. The minimum keeps a rounded-up end from reading past the last
            // row or column.
            for (int py = static_cast<int>(y0); py < std::min<double>(picture.height, y1); ++py) {
                const double wy = std::min<double>(py + 1, y1) - std::max<double>(py, y0);
                for (int px = static_cast<int>(x0); px < std::min<double>(picture.width, x1);
                     ++px) {
                    const double w = wy * (std::min<double>(px + 1, x1) - std::max<double>(px, x0));
                    const uint32_t v = picture.At(px, py);
                    sum[0] += w * ((v >> 16) & 0xFF);
                    sum[1] += w * ((v >> 8) & 0xFF);
                    sum[2] += w * (v & 0xFF);
                    area += w;
                }
            }
            if (area <= 0)
                continue;
            // Dividing by the summed weight keeps the average within 0 to 255, so the channels can
            // be packed without clamping.
            auto c = [&](int i) { return static_cast<uint32_t>(std::lround(sum[i] / area)); };
            out.pixels[static_cast<size_t>(y) * width + x] = (c(0) << 16) | (c(1) << 8) | c(2);
        }
    }
    return out;
}

} // namespace QvEmu
