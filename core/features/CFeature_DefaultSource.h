// The paper source of the document: "FormSource" when the DEVMODE asks for the form's source.
#pragma once

#include <string>

#include "core/features/CFeature_PlugIn.h"

namespace Qvpf {

// Writes are the description feature's.
class CFeature_DefaultSource : public CFeature_PlugIn
{
public:
    CFeature_DefaultSource(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                           const char* keyword, const DxdNodeRef& entry);

    // The manager's public DEVMODE decides.
    HRESULT LoadCurrentOption(const char** option) override;
    // The DEVMODE given (bounded by its size), else the manager's.
    HRESULT LoadCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                const char** option) override;

private:
    std::string m_sourceText = "FormSource";
};

} // namespace Qvpf
