// Pictures: PNG files through cairo, grey values and box-filter resampling.
#include "platform/emu/EmuPicture.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

namespace QvEmu {

CPicture BlankPicture(int width, int height, int dpi)
{
    CPicture picture;
    picture.width = std::max(width, 0);
    picture.height = std::max(height, 0);
    picture.dpi = dpi;
    picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, 0xFFFFFF);
    return picture;
}

uint8_t GreyOf(uint32_t rgb)
{
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return static_cast<uint8_t>((r * 299 + g * 587 + b * 114 + 500) / 1000);
}

std::optional<CPicture> LoadPng(const std::filesystem::path& file, std::string& error)
{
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
        const unsigned char* row = data + static_cast<size_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
            uint32_t value = 0xFFFFFF;
            if (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24) {
                const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
                if (format == CAIRO_FORMAT_ARGB32) {
                    // Premultiplied: compose on white.
                    const uint32_t a = p >> 24;
                    auto c = [&](int shift) {
                        return std::min<uint32_t>(255, ((p >> shift) & 0xFF) + (255 - a));
                    };
                    value = (c(16) << 16) | (c(8) << 8) | c(0);
                } else {
                    value = p & 0xFFFFFF;
                }
            } else if (format == CAIRO_FORMAT_A8) {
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
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride)[x] =
                picture.At(x, y);
    cairo_surface_mark_dirty(surface);
    const bool ok = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

CPicture Resample(const CPicture& picture, int width, int height)
{
    // At its own size each pixel covers exactly itself.
    if (width == picture.width && height == picture.height)
        return picture;
    CPicture out = BlankPicture(width, height, 0);
    if (picture.Empty() || out.Empty())
        return out;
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
            auto c = [&](int i) { return static_cast<uint32_t>(std::lround(sum[i] / area)); };
            out.pixels[static_cast<size_t>(y) * width + x] = (c(0) << 16) | (c(1) << 8) | c(2);
        }
    }
    return out;
}

} // namespace QvEmu
