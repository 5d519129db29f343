// The media of a physical sheet: the tray's media source code and the paper's media size code
// from the device data, and the layout's tray and sheet refreshed at every sheet.
#pragma once

#include <cstdint>

#include "render/base/RmPageGeometry.h"

namespace Qvpf {

struct DeviceData;
struct RmJobOptions;
struct RmLayoutState;
struct RmPdev;

inline constexpr uint16_t kTrayAuto = 7;
inline constexpr int kMediaCodeCustom = 'Q';

// The media source code of the tray (its tray object's code byte), which becomes the current
// tray whatever the answer: 0, or -1 when the tray has no object.
[[nodiscard]] int GetTrayMediaCode(DeviceData* deviceData, uint16_t tray, int& code,
                                   uint16_t& currentTray);

// The media size code of the page's paper; for kMediaCodeCustom also its width and height in
// millimetres. 0, or -1 when the paper's record takes only a custom size and the code is not.
[[nodiscard]] int GetPageMediaSize(DeviceData* deviceData, const PageGeometry& page, int& code,
                                   float size[2]);

// What a sheet start knows of its page.
struct RmSheetFacts
{
    int32_t pageTray = -1;      // the page's paper source; negative when it cannot be read
    bool physicalFixed = false; // the paper record marks the physical size as fixed
    uint32_t sheetNumber = 1;   // from 1
};

// The layout's tray and physical page for the new sheet.
void UpdateSheetLayout(RmLayoutState& layout, const RmJobOptions& options, RmPdev* pdev,
                       const RmSheetFacts& sheet, bool& changed, bool& trayAuto,
                       bool& duplexChanged);

} // namespace Qvpf
