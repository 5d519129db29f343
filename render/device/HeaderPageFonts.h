// The device fonts a fax header page's texts are set in: the device data names two font objects,
// whose tables give each character's width.
#pragma once

#include <cstdint>

#include "render/base/RmSubJobTypes.h"

namespace Qvpf {

// Font kind 2 the device data's second header font, any other its first: its id and widths.
// False without the device data, the font object or a font header that reads.
bool LookupHeaderFont(RmPdev* pdev, int16_t fontKind, HeaderFont& font);

} // namespace Qvpf
