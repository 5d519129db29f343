// What the image writers know of one image: where it goes, its kind, palette and rows.
#pragma once

#include <cstdint>

namespace Qvpf {

// Image kinds.
inline constexpr uint8_t kImageGray = 3;          // direct gray, 1 byte per pixel
inline constexpr uint8_t kImageRgb = 4;           // direct colour, 3 bytes per pixel
inline constexpr uint8_t kImageJpegData = 5;      // the rows were replaced by JPEG data
inline constexpr uint8_t kImageIndexedGray = 10;  // palette of 1-byte gray entries
inline constexpr uint8_t kImageIndexedColor = 11; // palette of 3-byte entries (blue, green, red)

// Where the bits came from.
inline constexpr uint8_t kImageNoSurface = 1;
inline constexpr uint8_t kImageFromSurface = 2;

// Sent markers.
inline constexpr uint8_t kImageRaw = 1;
inline constexpr uint8_t kImageJpegSent = 4;

// Image access modes of the job's image spool.
inline constexpr uint8_t kImageAccessRaw = 1;
inline constexpr uint8_t kImageAccessJpeg = 4;
inline constexpr uint8_t kImageAccessRunLength = 7;

// The largest palette: 256 entries of 3 bytes.
inline constexpr uint32_t kImagePaletteBytes = 768;

struct ImageDescription
{
    float destinationX = 0;
    float destinationY = 0;
    float scale[6] = {1, 0, 0, 1, 0, 0}; // source to destination, 2 x 3
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t sourceClass = kImageNoSurface;
    uint8_t kind = kImageRgb;
    uint16_t paletteCount = 0;
    uint16_t paletteBytes = 0;
    uint8_t palette[kImagePaletteBytes] = {};
    uint8_t bitsPerPixel = 24; // of the rows as they are now
    uint8_t sentMarker = kImageRaw;
    uint32_t rawBytes = 0; // unpadded rows
    uint16_t destinationWidth = 0;
    uint16_t destinationHeight = 0;
    // The image class the colour conversion recorded for the comment before the image.
    uint8_t hasImageClass = 0;
    uint8_t imageClass = 0;
};

} // namespace Qvpf
