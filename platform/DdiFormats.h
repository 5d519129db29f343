// What the bitmap formats of the DDI mean in bits, for the engine and the drivers alike.
#pragma once

#include "platform/WinDdi.h"

namespace QvPlatform {

// Bits per pixel of an uncompressed format (BMF_1BPP to BMF_32BPP); 0 for any other.
[[nodiscard]] constexpr int BitsOfFormat(ULONG bitmapFormat)
{
    switch (bitmapFormat) {
    case BMF_1BPP:
        return 1;
    case BMF_4BPP:
        return 4;
    case BMF_8BPP:
        return 8;
    case BMF_16BPP:
        return 16;
    case BMF_24BPP:
        return 24;
    case BMF_32BPP:
        return 32;
    default:
        return 0;
    }
}

} // namespace QvPlatform
