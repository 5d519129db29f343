// The machine's icons: a colour bitmap (32 bits, with or without alpha) and a 1-bit mask behind
// each HICON, and the copies the picture calls make of bitmaps.
#pragma once

#include <memory>

#include "platform/WinUser.h"
#include "platform/gdi/internal/GdiObjects.h"

namespace QvPlatform {

struct CIcon
{
    std::shared_ptr<CGdiBitmap> color; // null: a monochrome icon, its mask twice the height
    std::shared_ptr<CGdiBitmap> mask;
    bool icon = true;
    DWORD hotX = 0;
    DWORD hotY = 0;
    bool shared = false; // LR_SHARED and the stock pictures: DestroyIcon leaves it
    [[nodiscard]] int Width() const;
    [[nodiscard]] int Height() const;
};

HICON NewIcon(std::shared_ptr<CIcon> icon);
std::shared_ptr<CIcon> FindIcon(HICON handle);
// Icons alive, shared ones apart.
size_t LiveIcons();

// A copy of the bitmap's pixels and colours; null when it cannot be made.
std::shared_ptr<CGdiBitmap> CopyGdiBitmap(const CGdiBitmap& from);

} // namespace QvPlatform
