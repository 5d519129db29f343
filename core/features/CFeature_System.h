// Read-only pseudo-features that report the operating system, the processor and the core driver
// kind, so that constraints and layouts can test them like any other feature.
#pragma once

#include "core/features/CFeature.h"

namespace Qvpf {

// Answers are worked out at every read; every write, attribute and reader answers E_FAIL.
class CFeature_System : public CFeature
{
public:
    CFeature_System(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                    const char* keyword);
    ~CFeature_System() override;

    HRESULT GetAttributeReader(const char* keyword, CDDAttribute* reader) override;
    HRESULT GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data,
                               DWORD* size, LANGID language) override;
    HRESULT GetOptionAttributeReader(const char* option, const char* keyword,
                                     CDDAttribute* reader) override;
    HRESULT GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                              DWORD* size) override;
    HRESULT LoadCurrentOptionBytes(BYTE* buffer, DWORD* size) override;
    HRESULT LoadCurrentOption(const char** option) override;
    // The DEVMODE is ignored.
    HRESULT LoadCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                const char** option) override = 0;
    HRESULT StoreCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                 const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                 DWORD* pairsWritten, DWORD* result) override;
    HRESULT StoreCurrentOptionBytes(const BYTE* data, DWORD size) override;
    HRESULT StoreCurrentOption(const char* option, DWORD* result) override;
};

// "Windows2000", "WindowsXP", "Windows2003", "WindowsVista", "Windows10OrLater" by the OS
// generation; E_FAIL for any other generation.
class CFeature_OSType : public CFeature_System
{
public:
    CFeature_OSType(IDeviceModelMgr* manager, CDeviceModelContainer* container);
    HRESULT LoadCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                const char** option) override;
    HRESULT EnumOptionsFromModel(const char* const** names, DWORD* count) override;
};

// "Intelx86" or "AMD64" by the machine's processor architecture; E_FAIL for any other.
class CFeature_CPUType : public CFeature_System
{
public:
    CFeature_CPUType(IDeviceModelMgr* manager, CDeviceModelContainer* container);
    HRESULT LoadCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                const char** option) override;
    HRESULT EnumOptionsFromModel(const char* const** names, DWORD* count) override;
};

// "UniDrv" or "PScript": the core of this feature's own printer context. Its two names are not
// filtered or cached.
class CFeature_PluginType : public CFeature_System
{
public:
    CFeature_PluginType(IDeviceModelMgr* manager, CDeviceModelContainer* container);
    HRESULT GetOptions(const char* const** names, DWORD* count) override;
    HRESULT LoadCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                const char** option) override;
};

} // namespace Qvpf
