// A render device as the hooks find it, without a document: the device surface leads through
// its device object and OEM PDEV to a render PDEV with both magic words.
#pragma once

#include "render/base/COemPDEV.h"
#include "render/base/RmPdev.h"
#include "platform/WinDdi.h"
#include "platform/WinOemUni.h"

namespace QvTest {

struct CHookDevice
{
    Qvpf::RmPdev pdev;
    Qvpf::COemPDEVUni oem;
    DEVOBJ devobj{};
    SURFOBJ surface{};

    CHookDevice()
    {
        pdev.magic = pdev.closingMagic = Qvpf::kRmPdevMagic;
        oem.SetRenderPdev(&pdev);
        devobj.pdevOEM = &oem;
        surface.dhpdev = Dhpdev();
        surface.iType = STYPE_DEVICE;
        surface.sizlBitmap = {4960, 7016};
    }
    CHookDevice(const CHookDevice&) = delete;
    CHookDevice& operator=(const CHookDevice&) = delete;
    ~CHookDevice() { oem.SetRenderPdev(nullptr); }

    DHPDEV Dhpdev() { return reinterpret_cast<DHPDEV>(&devobj); }
};

// A bitmap described by hand over bits the test holds: rows top first, `stride` bytes apart.
inline SURFOBJ BitmapOver(void* bits, LONG width, LONG height, ULONG format, LONG stride)
{
    SURFOBJ so{};
    so.sizlBitmap = {width, height};
    so.cjBits = static_cast<ULONG>(stride * height);
    so.pvBits = so.pvScan0 = bits;
    so.lDelta = stride;
    so.iBitmapFormat = format;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = BMF_TOPDOWN;
    return so;
}

} // namespace QvTest
