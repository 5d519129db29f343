// The base of every paper-size feature: the default paper size of the user's region.
#pragma once

#include <string>

#include "core/features/CFeature_PlugIn.h"

namespace Qvpf {

// A description feature (built with the NeedOptionUpdate flag set) whose "DefaultOption" is the
// regional default instead of the description's own. `BookletOutputPaperSize` is a plain one.
class CFeature_PaperSize_Common : public CFeature_PlugIn
{
public:
    CFeature_PaperSize_Common(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                              const char* keyword, const DxdNodeRef& entry);
    ~CFeature_PaperSize_Common() override;

    // "DefaultOption": kADT_ASCII of GetComputedDefaultOption, size its length plus 1; any other
    // attribute as the description feature.
    HRESULT GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                              DWORD* size) override;

    // "Letter" in a Letter-size country, else "A4"; worked out at every call.
    [[nodiscard]] virtual std::string GetComputedDefaultOption();

private:
    std::string m_defaultOption; // behind the last "DefaultOption" answer
};

} // namespace Qvpf
