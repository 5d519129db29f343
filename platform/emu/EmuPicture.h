// Pictures of pages for tests and host programs: RGB pixels with their resolution, PNG files in
// and out, grey values and resampling to another resolution.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace QvEmu {

// Rows top down, each pixel 0x00RRGGBB.
struct CPicture
{
    int width = 0;
    int height = 0;
    int dpi = 0; // 0 when unknown
    std::vector<uint32_t> pixels;

    [[nodiscard]] uint32_t At(int x, int y) const
    {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    [[nodiscard]] bool Empty() const { return width <= 0 || height <= 0; }
};

// A white picture.
CPicture BlankPicture(int width, int height, int dpi);

// The grey value (0 black to 255 white) of a colour, with the weights of ITU-R BT.601.
uint8_t GreyOf(uint32_t rgb);

// Reads a PNG file (grey, RGB or with alpha, composed on white); nothing, with the reason in
// error, when the file cannot be read or is no PNG. The resolution is left 0.
std::optional<CPicture> LoadPng(const std::filesystem::path& file, std::string& error);
// Writes the picture as an RGB PNG; false when the file cannot be written.
[[nodiscard]] bool SavePng(const CPicture& picture, const std::filesystem::path& file);

// The picture at another size, each pixel the mean of the area it covers (box filter).
CPicture Resample(const CPicture& picture, int width, int height);

} // namespace QvEmu
