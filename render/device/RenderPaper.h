// The paper of a render device: the current paper as the DEVMODE asks for it and the paper the
// device feeds, chosen from the settings, the printer's forms and the device data; the GDIINFO
// the engine builds its surface from; and the surface size of GetPDEVAdjustment.
//
// A device-data paper object (kind 10) carries, in 0.1 mm: slot 1 its fixed (or smallest) size
// and its largest size, equal for a paper of one size; slot 2 its margins, (left, top) and
// (right, bottom); slot 3 its printable size and its largest printable size.
#pragma once

#include <cstdint>
#include <string_view>

#include "render/base/RmPdev.h"
#include "platform/WinDdi.h"
#include "platform/WinTypes.h"

namespace Qvpf {

inline constexpr int16_t kPaperIdGeneralCustom = 262;

// Lengths of paper records are in 1/18432 inch.
[[nodiscard]] uint32_t TenthsMmToPaperUnits(int64_t tenths);
[[nodiscard]] int32_t PaperUnitsToTenthsMm(int64_t units);
[[nodiscard]] uint32_t MicronsToPaperUnits(int64_t microns);
// round(tenths × dpi / 254), rounding up when ten times the remainder over 254 exceeds 4.
[[nodiscard]] int32_t TenthsMmToPixels(int64_t tenths, int32_t dpi);

[[nodiscard]] bool IsCustomPaperId(int32_t id);

int SetupPaper(RmPdev* pdev);
int SelectCurrentPaper(RmPdev* pdev, RmPaperRecord* record);
int SelectDevicePaper(RmPdev* pdev, const RmPaperRecord* current, RmPaperRecord* device);
int SetupDefaultPaper(RmPdev* pdev, RmPaperRecord* record);
// A paper of its own size (0.1 mm), or of the printer's form of that name, on the general custom
// paper object: its margins, shared out past its printable maximum, and the remainder of
// "*RMUserPaperUnit:" added to the right and bottom ones. 1 or 0.
int SetCustomPaper(RmPdev* pdev, RmPaperRecord& record, int32_t width, int32_t height,
                   std::u16string_view formName);
void ApplyPrintableArea(RmPdev* pdev, DdObject* paper);
// Copies at most `size` bytes of the block; 1 or 0.
int FillGdiInfo(RmPdev* pdev, const MarginRecord* margins, ULONG size, GDIINFO* gdiInfo);
// 0, or -1 when the colour kind of the device cannot be read.
int InitJobInfoDefaults(RmPdev* pdev);

// The printable area on the paper in 0.1 mm.
struct SurfaceTenths
{
    int32_t printableWidth = 0;
    int32_t printableHeight = 0;
    int32_t paperWidth = 0;
    int32_t paperHeight = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};
// The sizes of FillGdiInfo. `forSurfaceSize`: the paper size is the printer form's, with the
// object's margins, and the offsets are not centred again.
[[nodiscard]] bool ComputeSurface(RmPdev* pdev, const MarginRecord* margins, bool forSurfaceSize,
                                  SurfaceTenths& out);

} // namespace Qvpf
