// The core driver's private part of a DEVMODE.
#include "core/devmode/CoreDevmodePart.h"

#include "core/util/CByteReader.h"

namespace Qvpf {

uint32_t CoreDriverPartSize(std::span<const BYTE> driverExtra, bool postScript)
{
    const size_t at = postScript ? 114 : 8;
    if (driverExtra.size() < at + 3)
        return 0;
    uint16_t size = 0;
    CByteReader in(driverExtra.data() + at, 2);
    (void)in.ReadU16LE(size);
    return size;
}

} // namespace Qvpf
