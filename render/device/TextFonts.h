// The text hooks' side of the render device: the printer's resident fonts as the text writer
// sees them, and the downloaded fonts removed at every page end and the document's end.
#pragma once

#include "render/text/DeviceFontChoice.h"
#include "platform/WinDdi.h"

namespace Qvpf {

struct RmPdev;

// The resident fonts of the render device: one entry per font name (its identifier the name's
// font element), the element of each face offered to the engine.
[[nodiscard]] TextDeviceFonts TextDeviceFontsOf(const RmPdev* pdev);

// DrvTextOut's body for the surface's render device.
BOOL TextOutOnSurface(SURFOBJ* so, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                      RECTL* opaque, BRUSHOBJ* foreBrush, BRUSHOBJ* opaqueBrush,
                      POINTL* brushOrigin, MIX mix);

// Removes the fonts downloaded on the page; `documentEnd` also frees what could not be removed.
void RemovePageFonts(SURFOBJ* so, bool documentEnd);

} // namespace Qvpf
