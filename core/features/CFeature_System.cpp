// The system features: operating system, processor and core driver kind.
#include "core/features/CFeature_System.h"

#include <iterator>

#include "core/model/CDeviceModelContainer.h"
#include "core/util/HostInfo.h"
#include "platform/WinModule.h"
#include "platform/WinSystem.h"

namespace Qvpf {

namespace {

// Answers read-only features about the host: Windows generation, processor and core driver kind.
// CFeature_System refuses attributes, readers, byte values and stores, and routes
// LoadCurrentOption to the LoadCurrentOptionEx of the derived class. Each derived class picks its
// value from one of the fixed name tables below and lists that same table as its options. The
// tables are indexed by position, so their order must match the code that reads them.
constexpr const char* kOsNames[] = {"Windows2000", "WindowsXP", "Windows2003", "WindowsVista",
                                    "Windows10OrLater"};
// Index 0 is the answer for the Intel architecture and index 1 for AMD64.
constexpr const char* kCpuNames[] = {"Intelx86", "AMD64"};
// Index 1 is the answer under the Unidrv core, index 0 otherwise.
constexpr const char* kPluginNames[] = {"PScript", "UniDrv"};

// Hands out the static table itself, so the names stay valid for as long as the module is loaded
// and the caller has nothing to free.
HRESULT AnswerNames(const char* const* list, DWORD listCount, const char* const** names,
                    DWORD* count)
{
    if (names == nullptr || count == nullptr)
        return E_INVALIDARG;
    *names = list;
    *count = listCount;
    return S_OK;
}

// The machine's processor as GetNativeSystemInfo reports it, else GetSystemInfo's; false when
// Kernel32 cannot be loaded.
bool NativeProcessorArchitecture(WORD& architecture)
{
    // Each successful load is matched by the FreeLibrary below, which must come after the call
    // through the looked-up pointer.
    HMODULE kernel = LoadLibraryW(u"Kernel32.dll");
    if (kernel == nullptr)
        return false;
    using NativeInfo = void(WINAPI*)(LPSYSTEM_INFO);
    // The detour through a plain function pointer only changes the type; the call must still use
    // the signature in NativeInfo.
    const auto native = reinterpret_cast<NativeInfo>(
        reinterpret_cast<void (*)()>(GetProcAddress(kernel, "GetNativeSystemInfo")));
    // The two functions differ for a 32-bit process on 64-bit Windows: GetSystemInfo describes the
    // emulated x86 processor, GetNativeSystemInfo the real one.
    SYSTEM_INFO info{};
    if (native != nullptr)
        native(&info);
    else
        GetSystemInfo(&info);
    FreeLibrary(kernel);
    architecture = info.wProcessorArchitecture;
    return true;
}

} // namespace

// No description entry is passed on, because these features have no node behind them.
CFeature_System::CFeature_System(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                 const char* keyword)
    : CFeature(manager, container, keyword, 0, false)
{}

CFeature_System::~CFeature_System() = default;

HRESULT CFeature_System::GetAttributeReader(const char*, CDDAttribute*)
{
    return E_FAIL;
}

HRESULT CFeature_System::GetOptionAttribute(const char*, const char*, DWORD*, const BYTE**, DWORD*,
                                            LANGID)
{
    return E_FAIL;
}

HRESULT CFeature_System::GetOptionAttributeReader(const char*, const char*, CDDAttribute*)
{
    return E_FAIL;
}

// With no description node there are no attributes, not even a default option.
HRESULT CFeature_System::GetAttributeValue(const char*, DWORD*, const BYTE**, DWORD*)
{
    return E_FAIL;
}

HRESULT CFeature_System::LoadCurrentOptionBytes(BYTE*, DWORD*)
{
    return E_FAIL;
}

HRESULT CFeature_System::LoadCurrentOption(const char** option)
{
    // Virtual dispatch leads to the derived class. The null DEVMODE does no harm, as the overrides
    // here ignore that argument.
    return LoadCurrentOptionEx(nullptr, 0, option);
}

// The values describe the machine and the driver, so all three store methods refuse.
HRESULT CFeature_System::StoreCurrentOptionEx(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION*,
                                              DWORD, DWORD*, DWORD*)
{
    return E_FAIL;
}

HRESULT CFeature_System::StoreCurrentOptionBytes(const BYTE*, DWORD)
{
    return E_FAIL;
}

HRESULT CFeature_System::StoreCurrentOption(const char*, DWORD*)
{
    return E_FAIL;
}

CFeature_OSType::CFeature_OSType(IDeviceModelMgr* manager, CDeviceModelContainer* container)
    : CFeature_System(manager, container, "OSType")
{}

HRESULT CFeature_OSType::LoadCurrentOptionEx(const DEVMODEW*, DWORD, const char** option)
{
    if (option == nullptr)
        return E_INVALIDARG;
    const int32_t generation = GetOsGeneration();
    // Generations count from 1 and the table from 0: generation 4 gives index 3, "WindowsVista".
    // The check rejects 0, negative values and anything above 5, which would index outside the
    // table.
    if (generation < 1 || generation > static_cast<int32_t>(std::size(kOsNames)))
        return E_FAIL;
    *option = kOsNames[generation - 1];
    return S_OK;
}

HRESULT CFeature_OSType::EnumOptionsFromModel(const char* const** names, DWORD* count)
{
    return AnswerNames(kOsNames, static_cast<DWORD>(std::size(kOsNames)), names, count);
}

CFeature_CPUType::CFeature_CPUType(IDeviceModelMgr* manager, CDeviceModelContainer* container)
    : CFeature_System(manager, container, "CPUType")
{}

// Processors other than these two, ARM64 for example, give E_FAIL and leave the caller's pointer
// unchanged.
HRESULT CFeature_CPUType::LoadCurrentOptionEx(const DEVMODEW*, DWORD, const char** option)
{
    if (option == nullptr)
        return E_INVALIDARG;
    WORD architecture = 0;
    if (!NativeProcessorArchitecture(architecture))
        return E_FAIL;
    if (architecture == PROCESSOR_ARCHITECTURE_INTEL)
        *option = kCpuNames[0];
    else if (architecture == PROCESSOR_ARCHITECTURE_AMD64)
        *option = kCpuNames[1];
    else
        return E_FAIL;
    return S_OK;
}

HRESULT CFeature_CPUType::EnumOptionsFromModel(const char* const** names, DWORD* count)
{
    return AnswerNames(kCpuNames, static_cast<DWORD>(std::size(kCpuNames)), names, count);
}

CFeature_PluginType::CFeature_PluginType(IDeviceModelMgr* manager, CDeviceModelContainer* container)
    : CFeature_System(manager, container, "PluginType")
{}

// Overrides GetOptions itself, where the two classes above override EnumOptionsFromModel; the
// table is returned directly.
HRESULT CFeature_PluginType::GetOptions(const char* const** names, DWORD* count)
{
    return AnswerNames(kPluginNames, static_cast<DWORD>(std::size(kPluginNames)), names, count);
}

// A feature without a container reports "PScript", so only a null output pointer makes this fail.
HRESULT CFeature_PluginType::LoadCurrentOptionEx(const DEVMODEW*, DWORD, const char** option)
{
    if (option == nullptr)
        return E_INVALIDARG;
    // The core of this feature's own printer context, not the process's last one.
    *option =
        Container() != nullptr && Container()->IsUnidrvCore() ? kPluginNames[1] : kPluginNames[0];
    return S_OK;
}

} // namespace Qvpf
