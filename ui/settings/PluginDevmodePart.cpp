// The plug-in's part of a DEVMODE, bounded by the DEVMODE's driver-extra bytes.
#include "ui/settings/PluginDevmodePart.h"

#include <cstring>

#include "core/devmode/CoreDevmodePart.h"
#include "core/storage/CPrinterDriverSettings.h"
#include "platform/WinGdi.h"

namespace Qvpf {

namespace {

// The driver-extra bytes, or empty when the header's sizes do not fit the bytes.
std::span<const BYTE> DriverExtra(std::span<const BYTE> devmode)
{
    if (devmode.size() < sizeof(DEVMODEW))
        return {};
    WORD size = 0;
    WORD extra = 0;
    std::memcpy(&size, devmode.data() + offsetof(DEVMODEW, dmSize), 2);
    std::memcpy(&extra, devmode.data() + offsetof(DEVMODEW, dmDriverExtra), 2);
    if (size < sizeof(DEVMODEW) || size_t{size} + extra > devmode.size())
        return {};
    return devmode.subspan(size, extra);
}

} // namespace

uint32_t CoreDevmodePartSize(std::span<const BYTE> devmode, bool postScript)
{
    return CoreDriverPartSize(DriverExtra(devmode), postScript);
}

std::span<BYTE> LocatePluginDevmodePart(std::span<BYTE> devmode, uint32_t coreSize)
{
    const std::span<const BYTE> extra = DriverExtra(devmode);
    if (extra.empty() || coreSize > extra.size() || extra.size() - coreSize < 8)
        return {};
    BYTE* part = devmode.data() + (extra.data() - devmode.data()) + coreSize;
    uint32_t partSize = 0;
    uint32_t signature = 0;
    std::memcpy(&partSize, part, 4);
    std::memcpy(&signature, part + 4, 4);
    if (signature != kPrivatePartSignature || partSize < 8 || partSize > extra.size() - coreSize)
        return {};
    return {part, partSize};
}

} // namespace Qvpf
