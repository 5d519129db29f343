// The paper source: under the PostScript core it and the core driver's InputSlot are kept in
// step.
#pragma once

#include <string>

#include "core/features/CFeature_PlugIn.h"

namespace Qvpf {

// Under the Unidrv core every operation is the description feature's. Under the PostScript core a
// store also sets InputSlot to the bin's mapped option, and a read that finds InputSlot on another
// option takes the first bin (in byte order) mapped to InputSlot's option that the macro
// "@CM_InputBin_CannotSelectWhen_HCFTray" does not forbid, or else pushes the bin to InputSlot.
// The pushes' results are not looked at.
class CFeature_InputBin : public CFeature_PlugIn
{
public:
    // Builds the option map also for a feature without a feature-level mapping.
    CFeature_InputBin(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                      const char* keyword, const DxdNodeRef& entry);

    HRESULT LoadCurrentOption(const char** option) override;
    HRESULT LoadCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                const char** option) override;
    HRESULT StoreCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                 const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                 DWORD* pairsWritten, DWORD* result) override;
    HRESULT StoreCurrentOption(const char* option, DWORD* result) override;

    // True when InputSlot cannot be read, the option has no mapped core option, or the mapped
    // option is InputSlot's.
    [[nodiscard]] bool IsInStepWithInputSlot(const char* option);
    [[nodiscard]] bool IsInStepWithInputSlotEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                               const char* option);
    // The option becomes the winning bin (stored) when there is one; the name belongs to the
    // description model.
    void ReconcileWithInputSlot(const char** option);
    void ReconcileWithInputSlotEx(DEVMODEW* devmode, DWORD devmodeSize, const char** option);
    void PushToInputSlot(const char* option);
    void PushToInputSlotEx(DEVMODEW* devmode, DWORD devmodeSize, const char* option);

private:
    [[nodiscard]] bool IsInStep(const char* slot, const char* option) const;
    // The first bin mapped to the slot option and not forbidden; null when none.
    [[nodiscard]] const char* FindBinForSlot(const std::string& slot);
};

} // namespace Qvpf
