// The media of a physical sheet.
#include "render/layout/RmSheetMedia.h"

#include <memory>
#include <variant>

#include "render/devicedata/DdObject.h"
#include "render/devicedata/DeviceData.h"
#include "render/layout/RmJobLayout.h"
#include "render/settings/RmSettings.h"

namespace Qvpf {

namespace {

// Finds the media codes of a sheet's tray and paper in the device data, and brings the layout's
// tray and physical page up to date when a sheet starts. Both code queries go through Lookup,
// which yields an object only when the lookup succeeds and the kind matches, so a wrong kind
// counts as no object. UpdateSheetLayout works on the layout alone and reports through its flags
// whether the paper source changed.
std::unique_ptr<DdObject> Lookup(DeviceData* deviceData, uint16_t valueId, uint16_t key,
                                 uint16_t wantedKind)
{
    std::unique_ptr<DdObject> object;
    uint16_t kind = 0;
    if (deviceData == nullptr ||
        GetDdValue(false, &deviceData->ddd, &deviceData->cdd, valueId, &key, &kind, object) !=
            kDdOk ||
        kind != wantedKind)
        return nullptr;
    return object;
}

} // namespace

int GetTrayMediaCode(DeviceData* deviceData, uint16_t tray, int& code, uint16_t& currentTray)
{
    // Set before the lookup, so it holds even when -1 is returned; code is then left untouched.
    currentTray = tray;
    const std::unique_ptr<DdObject> object =
        Lookup(deviceData, kDdValueTrayByNumber, tray, kDdKindTrayByNumber);
    const auto* body = object != nullptr ? std::get_if<DdTrayObject>(&object->body) : nullptr;
    if (body == nullptr)
        return -1;
    code = body->valueA & 0xFF;
    return 0;
}

int GetPageMediaSize(DeviceData* deviceData, const PageGeometry& page, int& code, float size[2])
{
    size[0] = static_cast<float>(page.paperWidth) / 10.0f;
    size[1] = static_cast<float>(page.paperHeight) / 10.0f;
    // Size and custom code are filled in first, so paper without a record still succeeds as a
    // custom size, with 2100 tenths given as 210.0 mm.
    code = kMediaCodeCustom;
    const std::unique_ptr<DdObject> object =
        Lookup(deviceData, kDdValuePaper, static_cast<uint16_t>(page.paperSizeId), kDdKindPaper);
    const auto* paper = object != nullptr ? std::get_if<DdPaperObject>(&object->body) : nullptr;
    if (paper == nullptr)
        return 0;
    code = paper->mediaCode & 0xFF;
    // Two differing corner points in the first slot mean a range of sizes; equal points mean one
    // fixed size, for which the record's code is enough.
    const DdGeometry& fixedAndVariable = paper->slots[0];
    const bool variable = fixedAndVariable.first.x != fixedAndVariable.second.x ||
                          fixedAndVariable.first.y != fixedAndVariable.second.y;
    if (!variable || code == kMediaCodeCustom)
        return 0;
    // A4 handed over as "same as the document" keeps its own code.
    if (page.paperSizeId == 267 && page.paperWidth == 2100 && page.paperHeight == 2970) {
        code = 2;
        return 0;
    }
    // The outputs are already written here, so a caller has to check the result before using the
    // code.
    return -1;
}

void UpdateSheetLayout(RmLayoutState& layout, const RmJobOptions& options, RmPdev* pdev,
                       const RmSheetFacts& sheet, bool& changed, bool& trayAuto,
                       bool& duplexChanged)
{
    changed = false;
    duplexChanged = false;
    // Kept because the tray can be rewritten twice below, and the last test needs the value from
    // before both.
    const uint16_t trayBefore = layout.tray;
    if (options.trayPerPage || options.coverMode == 1) {
        const auto tray = sheet.pageTray < 0 ? kTrayAuto : static_cast<uint16_t>(sheet.pageTray);
        if (tray != layout.tray) {
            layout.tray = tray;
            changed = true;
        }
    }
    const PageGeometry& logical = layout.logicalPage;
    PageGeometry& physical = layout.physicalPage;
    // Three fields decide whether the sizes differ, but the whole geometry is copied, printable
    // area included. This does not set changed, which follows the tray alone.
    if (options.sizeFollowsPage && !sheet.physicalFixed &&
        (physical.paperSizeId != logical.paperSizeId || physical.paperWidth != logical.paperWidth ||
         physical.paperHeight != logical.paperHeight))
        physical = logical;
    // Runs after the per-page tray so that it overrides it: on the second sheet of such a job an
    // automatic tray setting wins over the page's own source.
    if (options.coverMode == 1 && options.duplexSides == 2 && sheet.sheetNumber == 2 &&
        static_cast<uint16_t>(QueryRmSetting(pdev, kRmSettingTray, 0, 0)) == kTrayAuto)
        layout.tray = kTrayAuto;
    // Turning to the automatic tray is a change of paper; staying on it is not, or no two sides
    // would ever share a sheet.
    trayAuto = layout.tray == kTrayAuto;
    // Catches the override above: with tray 3 before and page tray 3, the first test sees no
    // change, yet the layout ends on 7 and changed must be set.
    if (trayAuto && trayBefore != kTrayAuto)
        changed = true;
    // The duplex setting is read once per job (duplexPerSheet is never on).
}

} // namespace Qvpf
