// devmgmt.dll as pswhost loads it: LoadLibraryW, then the PSW exports it calls by name.
#pragma once

#include <cstdio>

#include "devmgmt/api/PSW.h"
#include "platform/WinModule.h"

namespace QvPswHost {

// The exports pswhost calls, each by its exported name and signature.
struct CPswExports
{
    decltype(&::PSWInit) PSWInit = nullptr;
    decltype(&::PSWUnInit) PSWUnInit = nullptr;
    decltype(&::PSWCommandString) PSWCommandString = nullptr;
    decltype(&::PSWFindDeviceSNMP) PSWFindDeviceSNMP = nullptr;
    decltype(&::PSWFindResetPosition) PSWFindResetPosition = nullptr;
    decltype(&::PSWGetDeviceNext) PSWGetDeviceNext = nullptr;
    decltype(&::PSWInitDevice) PSWInitDevice = nullptr;
    decltype(&::PSWRefreshOptions) PSWRefreshOptions = nullptr;
    decltype(&::PSWGetOptionValueBoolean) PSWGetOptionValueBoolean = nullptr;
    decltype(&::PSWGetOptionValueInteger) PSWGetOptionValueInteger = nullptr;
    decltype(&::PSWGetOptionValueString) PSWGetOptionValueString = nullptr;
    decltype(&::PSWGetNumberOfInputTrayInfoEx) PSWGetNumberOfInputTrayInfoEx = nullptr;
    decltype(&::PSWGetInputTrayInfoEx) PSWGetInputTrayInfoEx = nullptr;
    decltype(&::PSWGetNumberOfOutputTrayInfo) PSWGetNumberOfOutputTrayInfo = nullptr;
    decltype(&::PSWGetOutputTrayInfo) PSWGetOutputTrayInfo = nullptr;
    decltype(&::PSWGetNumberOfTonerInfo) PSWGetNumberOfTonerInfo = nullptr;
    decltype(&::PSWGetTonerInfo) PSWGetTonerInfo = nullptr;
    decltype(&::PSWGetNumberOfAlertInfo) PSWGetNumberOfAlertInfo = nullptr;
    decltype(&::PSWGetAlertInfo) PSWGetAlertInfo = nullptr;
    decltype(&::PSWGetNumberOfJobInfo) PSWGetNumberOfJobInfo = nullptr;
    decltype(&::PSWGetJobInfo) PSWGetJobInfo = nullptr;
};

// The library, found as LoadLibraryW finds "devmgmt.dll" (the program's folder first, where the
// build puts a copy), and freed with the object.
class CPswLibrary
{
public:
    CPswLibrary() = default;
    ~CPswLibrary();
    CPswLibrary(const CPswLibrary&) = delete;
    CPswLibrary& operator=(const CPswLibrary&) = delete;

    // Loads the library and resolves every export; false, with the reason on err, when the
    // library or one of them is missing.
    [[nodiscard]] bool Load(FILE* err);
    // Valid after a successful Load, while the object lives.
    [[nodiscard]] const CPswExports& Exports() const { return m_exports; }

private:
    HMODULE m_module = nullptr;
    CPswExports m_exports;
};

} // namespace QvPswHost
