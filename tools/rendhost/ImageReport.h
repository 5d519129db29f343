// rendhost's image report: the sample's photograph written as a PCL XL image in each image
// setting, with its kind, blocks, compression and bytes in and out.
#pragma once

#include <cstdint>
#include <vector>

namespace QvRendhost {

struct CPhoto
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> bgr; // rows packed, blue first
};

// The sample's photograph through libjpeg; the standard error manager ends the program on a
// broken file, which the build made itself.
bool ReadPhoto(CPhoto& photo);

// false when the photograph cannot be read or an image cannot be written.
bool ShowPhotoImages();

} // namespace QvRendhost
