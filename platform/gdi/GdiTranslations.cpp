// The emulation's control for colour translations between two engine palettes.
#include "platform/emu/EmuColors.h"

#include "platform/engine/internal/EngObjects.h"

std::shared_ptr<XLATEOBJ> QvEmu::MakeColorTranslation(HPALETTE from, HPALETTE to)
{
    const auto source = QvPlatform::FindPalette(from);
    const auto target = QvPlatform::FindPalette(to);
    if (!source || !target)
        return nullptr;
    auto xlate = std::make_shared<QvPlatform::CEngXlate>(source->format, target->format);
    return {xlate, &xlate->xo};
}
