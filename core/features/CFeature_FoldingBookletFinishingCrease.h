// The folding or creasing choice of booklet finishing, whose default follows the finisher.
#pragma once

#include "core/features/CFeature_PlugIn.h"

namespace Qvpf {

class CFeature_FoldingBookletFinishingCrease : public CFeature_PlugIn
{
public:
    CFeature_FoldingBookletFinishingCrease(IDeviceModelMgr* manager,
                                           CDeviceModelContainer* container, const char* keyword,
                                           const DxdNodeRef& entry);

    // "DefaultOption" is the computed default, worked out at every call.
    HRESULT GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                              DWORD* size) override;

    // "Crease" for a creasing trimmer without tri-fold tray and booklet tray, else
    // "FoldingBookletFinishing".
    [[nodiscard]] const char* GetComputedDefaultOption() const;
};

} // namespace Qvpf
