// Colour translations as the engine hands them to a driver's blits, for tests of the driver's
// own row translation against the engine's pixel by pixel.
#pragma once

#include <memory>

#include "platform/WinDdi.h"

namespace QvEmu {

// The engine's translation from palette `from` to palette `to` (both from EngCreatePalette), as
// GDI makes it for a blit between surfaces of those formats; null for a palette the engine does
// not know. The object lives as long as the pointer.
std::shared_ptr<XLATEOBJ> MakeColorTranslation(HPALETTE from, HPALETTE to);

} // namespace QvEmu
