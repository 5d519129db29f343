// The paper source feature and its reconciliation with the PostScript core's InputSlot.
#include "core/features/CFeature_InputBin.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/model/CDeviceModel.h"

namespace Qvpf {

namespace {

// Keeps the paper source and the PostScript core's InputSlot in agreement, on reads as well as
// writes. A write stores the bin and then pushes its translated name to InputSlot. A read compares
// the two; on a mismatch an allowed bin for the slot replaces the bin read, and only if there is
// none is the bin pushed to the slot. Each step exists once for the manager's current options and
// once for a given DEVMODE, and under Unidrv none of it runs.
constexpr char kInputSlot[] = "InputSlot";

} // namespace

CFeature_InputBin::CFeature_InputBin(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                     const char* keyword, const DxdNodeRef& entry)
    : CFeature_PlugIn(manager, container, keyword, entry, false)
{
    // The options' own maps; a mapped feature's base has read them already, and a second read
    // would find the same entries.
    if (GetMappedKeyword().empty())
        (void)BuildOptionMap(container);
}

// An option without a core translation counts as in step, because there is nothing to compare or
// to push.
bool CFeature_InputBin::IsInStep(const char* slot, const char* option) const
{
    std::string core;
    if (slot == nullptr || option == nullptr || !TranslateToCoreOption(option, core))
        return true;
    return core == slot;
}

bool CFeature_InputBin::IsInStepWithInputSlot(const char* option)
{
    std::string slot;
    if (Manager() == nullptr || Manager()->GetCurrentOptionString(kInputSlot, slot) != S_OK)
        return true;
    return IsInStep(slot.c_str(), option);
}

bool CFeature_InputBin::IsInStepWithInputSlotEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                                const char* option)
{
    const char* slot = nullptr;
    if (Manager() == nullptr ||
        Manager()->GetCurrentOptionEx(devmode, devmodeSize, kInputSlot, &slot) != S_OK)
        return true;
    return IsInStep(slot, option);
}

// Reverses the option map: several bins may translate to one slot, and the first allowed one in
// key order wins. If "A" and "B" both map to the slot and "A" is forbidden, the result is "B".
// Null means that no allowed bin matches.
const char* CFeature_InputBin::FindBinForSlot(const std::string& slot)
{
    std::vector<std::string> forbidden;
    // The status is ignored: without a manager, or with no names collected, no bin is excluded.
    if (Manager() != nullptr)
        (void)Manager()->EvaluateConstraintMacro("@CM_InputBin_CannotSelectWhen_HCFTray",
                                                 "InputBin", forbidden);
    // The option map in key order: the description's options that carry a map. The names
    // belong to the description model and outlive the feature's answers.
    CDeviceModel* description = Model(kDescriptionModel);
    const char* const* options = nullptr;
    DWORD count = 0;
    if (description == nullptr ||
        FAILED(description->GetOptionNamesOfNode(&Entry(), &options, &count)) || options == nullptr)
        return nullptr;
    std::vector<const char*> keys;
    std::copy_if(options, options + count, std::back_inserter(keys),
                 [](const char* name) { return name != nullptr; });
    // Sorting by byte value makes the choice independent of the order in which the description
    // lists its options.
    std::sort(keys.begin(), keys.end(),
              [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    for (const char* key : keys) {
        std::string core;
        if (!TranslateToCoreOption(key, core) || core != slot)
            continue;
        if (std::find(forbidden.begin(), forbidden.end(), key) == forbidden.end())
            return key;
    }
    return nullptr;
}

// Writes to InputSlot only, not to this feature, so it can be called after a store without
// starting another one. An option that has no translation leaves the slot alone.
void CFeature_InputBin::PushToInputSlot(const char* option)
{
    std::string core;
    if (Manager() != nullptr && option != nullptr && TranslateToCoreOption(option, core))
        (void)Manager()->SetCurrentOptionString(kInputSlot, core);
}

void CFeature_InputBin::PushToInputSlotEx(DEVMODEW* devmode, DWORD devmodeSize, const char* option)
{
    std::string core;
    if (Manager() != nullptr && option != nullptr && TranslateToCoreOption(option, core))
        (void)Manager()->SetOneOptionEx(devmode, devmodeSize, kInputSlot, core.c_str());
}

// The slot has priority over the bin. On entry *option must hold the bin just read, since that is
// what gets pushed when the slot has no usable bin.
void CFeature_InputBin::ReconcileWithInputSlot(const char** option)
{
    std::string slot;
    if (option == nullptr || Manager() == nullptr ||
        Manager()->GetCurrentOptionString(kInputSlot, slot) != S_OK)
        return;
    const char* bin = FindBinForSlot(slot);
    if (bin == nullptr) {
        PushToInputSlot(*option);
        return;
    }
    *option = bin;
    // This store pushes to InputSlot again, but bin translates to the value already there, so the
    // two settle. Its outcome is ignored and the caller gets the bin either way.
    DWORD result = 0;
    (void)StoreCurrentOption(bin, &result);
}

// The same decision as for the current options, with both the slot read and the repair confined to
// the given DEVMODE.
void CFeature_InputBin::ReconcileWithInputSlotEx(DEVMODEW* devmode, DWORD devmodeSize,
                                                 const char** option)
{
    const char* slot = nullptr;
    if (option == nullptr || Manager() == nullptr ||
        Manager()->GetCurrentOptionEx(devmode, devmodeSize, kInputSlot, &slot) != S_OK ||
        slot == nullptr)
        return;
    const char* bin = FindBinForSlot(slot);
    if (bin == nullptr) {
        PushToInputSlotEx(devmode, devmodeSize, *option);
        return;
    }
    *option = bin;
    // The store takes name and option pairs, so the bin is wrapped as a single pair under this
    // feature's own name; conflicts are not resolved during a read.
    const PRINT_FEATURE_OPTION pair{GetName(), bin};
    DWORD written = 0;
    DWORD result = 0;
    (void)StoreCurrentOptionEx(devmode, devmodeSize, FALSE, &pair, 1, &written, &result);
}

HRESULT CFeature_InputBin::LoadCurrentOption(const char** option)
{
    const HRESULT status = CFeature_PlugIn::LoadCurrentOption(option);
    // *option is used below only after S_OK, when the base class has supplied it.
    if (IsUnidrv() || status != S_OK)
        return status;
    if (!IsInStepWithInputSlot(*option))
        ReconcileWithInputSlot(option);
    return S_OK;
}

// Although the parameter is const, the memory behind it must be writable under the PostScript
// core, because a mismatch leads to a write.
HRESULT CFeature_InputBin::LoadCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                               const char** option)
{
    const HRESULT status = CFeature_PlugIn::LoadCurrentOptionEx(devmode, devmodeSize, option);
    if (IsUnidrv() || status != S_OK)
        return status;
    // The read repairs the caller's DEVMODE in place: the reconciled bin, or InputSlot, is
    // written into it.
    if (!IsInStepWithInputSlotEx(devmode, devmodeSize, *option))
        ReconcileWithInputSlotEx(const_cast<DEVMODEW*>(devmode), devmodeSize, option);
    return S_OK;
}

HRESULT CFeature_InputBin::StoreCurrentOption(const char* option, DWORD* result)
{
    const HRESULT status = CFeature_PlugIn::StoreCurrentOption(option, result);
    // The slot follows only a store that returned S_OK, so a refused option does not reach the
    // core.
    if (!IsUnidrv() && status == S_OK)
        PushToInputSlot(option);
    return status;
}

HRESULT CFeature_InputBin::StoreCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize,
                                                BOOL resolveConflicts,
                                                const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                                DWORD* pairsWritten, DWORD* result)
{
    const HRESULT status = CFeature_PlugIn::StoreCurrentOptionEx(
        devmode, devmodeSize, resolveConflicts, pairs, pairCount, pairsWritten, result);
    // The option mirrored to InputSlot is taken from the first pair, hence the checks for a null
    // or empty list.
    if (!IsUnidrv() && status == S_OK && pairs != nullptr && pairCount != 0)
        PushToInputSlotEx(devmode, devmodeSize, pairs[0].pszOption);
    return status;
}

} // namespace Qvpf
