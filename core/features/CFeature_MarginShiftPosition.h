// The margin shift position: a customised edition's lock does not bind its plain read and write.
#pragma once

#include "core/features/CFeature_PlugIn.h"

namespace Qvpf {

// The DEVMODE forms and the byte write keep the lock.
class CFeature_MarginShiftPosition : public CFeature_PlugIn
{
public:
    CFeature_MarginShiftPosition(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                 const char* keyword, const DxdNodeRef& entry);

    HRESULT GetCurrentOption(const char** option) override;
    HRESULT SetCurrentOption(const char* option, DWORD* result) override;
};

} // namespace Qvpf
