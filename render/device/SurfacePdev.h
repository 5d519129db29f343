// The render device of a drawing call: surface, its device object (the core's PDEV), the OEM
// PDEV, then its render PDEV. Null anywhere along the way gives null.
#pragma once

#include "render/base/COemPDEV.h"
#include "render/base/RmPdev.h"
#include "platform/WinDdi.h"
#include "platform/WinOemUni.h"

namespace Qvpf {

[[nodiscard]] inline COemPDEVUni* OemPdevOf(DHPDEV dhpdev)
{
    auto* devobj = reinterpret_cast<PDEVOBJ>(dhpdev);
    return devobj != nullptr ? static_cast<COemPDEVUni*>(devobj->pdevOEM) : nullptr;
}

[[nodiscard]] inline COemPDEVUni* OemPdevOf(const SURFOBJ* so)
{
    return so != nullptr ? OemPdevOf(so->dhpdev) : nullptr;
}

[[nodiscard]] inline RmPdev* RenderPdevOf(DHPDEV dhpdev)
{
    COemPDEVUni* oem = OemPdevOf(dhpdev);
    return oem != nullptr ? oem->RenderPdev() : nullptr;
}

[[nodiscard]] inline RmPdev* RenderPdevOf(const SURFOBJ* so)
{
    return so != nullptr ? RenderPdevOf(so->dhpdev) : nullptr;
}

} // namespace Qvpf
