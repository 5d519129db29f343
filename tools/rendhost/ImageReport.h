// rendhost's image report: the sample's photograph written as a PCL XL image in each image
// setting, with its kind, blocks, compression and bytes in and out.
#pragma once

namespace QvRendhost {

// false when the photograph cannot be read or an image cannot be written.
bool ShowPhotoImages();

} // namespace QvRendhost
