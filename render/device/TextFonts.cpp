// The text hooks' side of the render device.
#include "render/device/TextFonts.h"

#include <cstring>

#include "render/base/RmPdev.h"
#include "render/device/DeviceFonts.h"
#include "render/device/SurfacePdev.h"
#include "render/text/FontDownload.h"
#include "render/text/TextRun.h"

namespace Qvpf {

// Bridges the drawing hooks to the text writer: a call finds the render device behind the surface,
// and a text call first builds a fresh snapshot of the resident fonts from it. The snapshot pairs
// entries for the font names with a table from face to font element, where elements count from 1.
// Without a valid device a text call goes on with an empty snapshot, while font removal does
// nothing.
TextDeviceFonts TextDeviceFontsOf(const RmPdev* pdev)
{
    TextDeviceFonts fonts;
    if (pdev == nullptr || !pdev->fontNames)
        return fonts;
    for (uint32_t i = 0; i < pdev->fontNameCount; ++i) {
        const FontNameItem* item = pdev->fontNames[i];
        if (item == nullptr)
            continue;
        TextDeviceFont entry;
        entry.displayName = {item->displayName, std::char_traits<char16_t>::length(item->displayName)};
        entry.xlName = {item->ansiName, sizeof(item->ansiName)};
        entry.symbolSet = static_cast<uint16_t>(item->number);
        entry.id = i + 1;
        entry.pitchAndFamily = item->pitchAndFamily;
        entry.charSet = item->charSet;
        entry.weight = static_cast<uint16_t>(item->weight);
        fonts.entries.push_back(entry);
    }
    for (uint32_t face = 0; face < pdev->deviceFontCount && pdev->fontElements; ++face) {
        const uint16_t element = pdev->fontElements[face];
        // Pushed even when the element names no entry, so that a position in descriptors stays the
        // face number.
        fonts.descriptors.push_back(element);
        if (element >= 1 && element <= fonts.entries.size())
            if (const IFIMETRICS* metrics = DeviceFontMetrics(pdev, face))
                fonts.entries[element - 1].italic = (metrics->fsSelection & FM_SEL_ITALIC) != 0;
    }
    return fonts;
}

BOOL TextOutOnSurface(SURFOBJ* so, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                      RECTL* opaque, BRUSHOBJ* foreBrush, BRUSHOBJ* opaqueBrush,
                      POINTL* brushOrigin, MIX mix)
{
    RmPdev* pdev = RenderPdevOf(so);
    const TextDeviceFonts fonts = TextDeviceFontsOf(IsValidRmPdev(pdev) ? pdev : nullptr);
    return WriteTextOut(pdev, text, font, clip, extra, opaque, foreBrush, opaqueBrush, brushOrigin,
                        mix, &fonts);
}

void RemovePageFonts(SURFOBJ* so, bool documentEnd)
{
    RmPdev* pdev = RenderPdevOf(so);
    if (!IsValidRmPdev(pdev))
        return;
    // The result is ignored: the discard at the document's end runs whether or not the removal
    // succeeded.
    if (pdev->downloadedFontCount != 0)
        (void)RemoveDownloadedFonts(pdev);
    if (documentEnd)
        DiscardDownloadedFonts(pdev);
}

} // namespace Qvpf
