// The accounting feature: its default is "Standard" unless the outside accounting component is
// installed under the "QV" feature set.
#pragma once

#include <string>

#include "core/features/CFeature_PlugIn.h"
#include "platform/WinCom.h"

namespace Qvpf {

// The outside accounting component's in-process class and the interface it is asked for.
inline constexpr CLSID kAccountingComponentClsid = {
    0x6f3a21c4, 0x8d52, 0x4b7e, {0x9a, 0x10, 0x3c, 0x5e, 0x77, 0x21, 0xb4, 0x0d}};
inline constexpr IID kAccountingComponentIid = {
    0x6f3a21c5, 0x8d52, 0x4b7e, {0x9a, 0x10, 0x3c, 0x5e, 0x77, 0x21, 0xb4, 0x0d}};

class CFeature_AccountingSystem : public CFeature_PlugIn
{
public:
    CFeature_AccountingSystem(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                              const char* keyword, const DxdNodeRef& entry);

    // "DefaultOption" becomes the fallback default when the switch pfsst_FeatureSet reads a set
    // other than "QV", or "QV" without the component. The result is always the description's.
    HRESULT GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                              DWORD* size) override;

    // Probes the component on the calling thread; COM already set up in the other apartment
    // model is used as it is.
    [[nodiscard]] static bool IsAccountingComponentInstalled();

private:
    std::string m_fallbackDefault = "Standard";
};

} // namespace Qvpf
