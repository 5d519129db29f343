// Whether constraint warnings are shown ("Show", "NotShow"): kept per printer in the shell's
// per-user key of suppressed message boxes, where the message boxes' "don't show again" check
// box writes it too.
#pragma once

#include <string>

#include "core/features/CFeature_PlugIn.h"

namespace Qvpf {

// Under HKEY_CURRENT_USER\QVPF_DONT_SHOW_AGAIN_KEY: the value named after the printer's PRNID
// (REG_SZ, present means "NotShow") and the value PRNID + "IsInitialized" (REG_SZ "On", present
// means the registry and not the description decides). Every operation fails with E_FAIL when
// the printer has no PRNID; registry failures are ignored.
class CFeature_WarningDisplaying : public CFeature_PlugIn
{
public:
    CFeature_WarningDisplaying(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                               const char* keyword, const DxdNodeRef& entry);

    // Once the registry is initialised its answer is also stored in the settings; before, the
    // (customised) DefaultOption. E_INVALIDARG for a null output.
    HRESULT LoadCurrentOption(const char** option) override;
    // The DEVMODE is ignored.
    HRESULT LoadCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                const char** option) override;
    // Writes the registry only while the printer's per-user key exists; the settings always.
    HRESULT StoreCurrentOption(const char* option, DWORD* result) override;
    // The option of the first pair; the DEVMODE, flag and count are ignored.
    HRESULT StoreCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                 const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                 DWORD* pairsWritten, DWORD* result) override;

private:
    [[nodiscard]] bool GetPrinterId(std::u16string& id) const;
};

} // namespace Qvpf
