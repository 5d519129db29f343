// Escape overrides of the job's duplex, N-up, poster and colour settings.
#include "render/job/RmPageSettingOverrides.h"

#include <cstring>

#include "core/interfaces/IDeviceModelMgr.h"
#include "render/base/RenderBridge.h"
#include "render/base/RmPdev.h"
#include "render/job/RmPescDrawing.h"
#include "render/settings/RmSettings.h"

namespace Qvpf {

namespace {

// Lays the page settings of an escape over the job's settings and takes them back later.
// ApplyPageSettingOverrides saves the old values in a record and marks each successful write with
// a bit; RestorePageSettingOverrides reads the record in the device's pesc and writes back what is
// marked. The slots use bits 0 to 5, so the colour mode has bit 6 to itself.
constexpr uint32_t kColorWritten = 1u << 6;

struct COverrideSlot
{
    uint16_t setting;
    int16_t PescLayoutOverrides::*value;
    // This is also the slot's bit in overridesWritten. Duplex is applied first, yet it is kept at
    // index 5 and marked with bit 5.
    size_t previous; // index into RmPescRecord::previous
};

// The order they are applied in.
constexpr COverrideSlot kSlots[] = {
    {kRmSettingDuplex, &PescLayoutOverrides::duplex, 5},
    {kRmSettingMultipleUp, &PescLayoutOverrides::multipleUp, 0},
    {kRmSettingImageOrder, &PescLayoutOverrides::imageOrder, 1},
    {kRmSettingNupOrientation, &PescLayoutOverrides::nupOrientation, 2},
    {kRmSettingLayoutMode, &PescLayoutOverrides::layoutMode, 3},
    {kRmSettingPosterSize, &PescLayoutOverrides::posterSize, 4},
};
// A new slot needs a place in the record as well, or its index would run past the array.
static_assert(std::size(kSlots) == std::size(RmPescRecord{}.previous));

// Null means that the setting has no customize flag to look up, so it may be overridden.
const char* FeatureOfSetting(uint16_t id)
{
    switch (id) {
    case kRmSettingImageOrder:
        return "ImageOrder";
    case kRmSettingNupOrientation:
        return "NupOrientation";
    case kRmSettingMultipleUp:
        return "MultipleUp";
    default:
        return nullptr;
    }
}

} // namespace

uint16_t DefaultPageColorMode(int32_t dualColor)
{
    constexpr uint16_t kModes[] = {4, 6, 5, 7, 8, 9}; // red, blue, green, cyan, magenta, yellow
    // The value counts from 1: 3 picks index 2, which is mode 5. Outside 1 to 6 the result is 0.
    return dualColor >= 1 && dualColor <= 6 ? kModes[dualColor - 1] : 0;
}

bool CanOverrideFeature(RmPdev* pdev, uint16_t settingId)
{
    if (pdev == nullptr || pdev->pesc.gateOpen == 0)
        return true;
    const char* feature = FeatureOfSetting(settingId);
    if (feature == nullptr)
        return true;
    char flag[64] = {};
    // Only the exact text "NotChange" forbids the override; a model without the attribute allows
    // it.
    return GetModelAttributeA(pdev->deviceModel, feature, "*CustomizeFlag:", sizeof(flag), flag) ==
               0 ||
           std::strcmp(flag, "NotChange") != 0;
}

int ApplyPageSettingOverrides(RmPdev* target, RmPdev* source, RmPescRecord* record)
{
    if (target == nullptr || record == nullptr)
        return -1;
    // Old values are read from the source and new ones are written to the target; without a source
    // both are the same device.
    if (source == nullptr)
        source = target;
    record->overridesApplied = 0;
    record->overridesWritten = 0;
    for (const COverrideSlot& slot : kSlots) {
        // The old value is saved before the checks below, so the array is filled for skipped slots
        // too.
        record->previous[slot.previous] =
            static_cast<uint16_t>(GetRmSettingValue(source, slot.setting, kRmTypeInt16));
        const int16_t value = record->overrides.*slot.value;
        // -1 stands for no override.
        if (value == -1)
            continue;
        if (FeatureOfSetting(slot.setting) != nullptr && !CanOverrideFeature(target, slot.setting))
            continue;
        // The bit is set only after a successful write, so a refused setting is not touched when
        // restoring.
        if (SetRmSetting(slot.setting, target, static_cast<uint32_t>(value)) == kRmSettingOk)
            record->overridesWritten |= 1u << slot.previous;
    }
    record->previousColor =
        static_cast<uint16_t>(GetRmSettingValue(source, kRmSettingColorMode, kRmTypeByte));
    if (record->pageColorModeSet != 0 && record->gateOpen != 0 &&
        CheckPrivateEscapeSupport(target, kPescFeaturePageColorMode, nullptr) == 0 &&
        target->deviceModel != nullptr) {
        const int32_t mode = DefaultPageColorMode(target->jobOptions.dualColor);
        // The colour mode goes straight to the device model, and the bit again depends on success.
        if (target->deviceModel->SetDdmItemInt(nullptr, 0, kRmSettingColorMode, mode) == S_OK) {
            record->overridesWritten |= kColorWritten;
            // The colour mode is among the cached settings the job options read.
            CacheRmSettings(target, true);
        }
    }
    record->overridesApplied = 1;
    return 0;
}

int RestorePageSettingOverrides(RmPdev* pdev)
{
    if (pdev == nullptr)
        return 0;
    RmPescRecord& record = pdev->pesc;
    if (record.overridesApplied != 0) {
        // The saved 16 bits pass through int16_t so that they are sign-extended as they were when
        // applied: 0xFFFF goes back as -1.
        for (const COverrideSlot& slot : kSlots)
            if ((record.overridesWritten & (1u << slot.previous)) != 0)
                (void)SetRmSetting(
                    slot.setting, pdev,
                    static_cast<uint32_t>(static_cast<int16_t>(record.previous[slot.previous])));
        if ((record.overridesWritten & kColorWritten) != 0 && pdev->deviceModel != nullptr)
            (void)pdev->deviceModel->SetDdmItemInt(nullptr, 0, kRmSettingColorMode,
                                                   record.previousColor);
    }
    // Clearing both fields makes a second restore do nothing.
    record.overridesApplied = 0;
    record.overridesWritten = 0;
    return 0;
}

} // namespace Qvpf
