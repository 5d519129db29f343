// The shared library as a management program loads it: the PSW exports by name.
#include <gtest/gtest.h>

#include <string>

#include "devmgmt/api/PSW.h"
#include "platform/WinModule.h"

namespace {

// devmgmt.dll is built beside the test folder: <build>\devmgmt\devmgmt.dll.
std::u16string LibraryPath()
{
    char16_t exe[1024] = {};
    const DWORD length = GetModuleFileNameW(nullptr, reinterpret_cast<LPWSTR>(exe), 1024);
    std::u16string path(exe, length);
    for (int up = 0; up < 2; ++up)
        path.resize(path.find_last_of(u"\\/"));
    return path + u"\\devmgmt\\devmgmt.dll";
}

template <typename Function>
Function Resolve(HMODULE module, const char* name)
{
    // Through the generic function type, which any function pointer may be cast from and to.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

TEST(PSWModuleTest, LibraryExportsEveryFunctionByName)
{
    const std::u16string path = LibraryPath();
    HMODULE module = LoadLibraryW(reinterpret_cast<LPCWSTR>(path.c_str()));
    ASSERT_NE(module, nullptr);
    const char* names[] = {
        "PSWInit",
        "PSWUnInit",
        "PSWCommandString",
        "PSWCommandInteger",
        "PSWFindAddFilter",
        "PSWFindClearFilter",
        "PSWFindResetPosition",
        "PSWGetDeviceNext",
        "PSWIsSupportedOID",
        "PSWRefreshOptions",
        "PSWGetOptionValueBoolean",
        "PSWGetOptionValueInteger",
        "PSWGetOptionValueUInteger",
        "PSWGetOptionValueString",
        "PSWTransportAvailable",
        "PSWGetNumberOfStorageInfo",
        "PSWGetStorageInfo",
        "PSWGetNumberOfDeviceInfo",
        "PSWGetDeviceInfo",
        "PSWGetPrinterInfo",
        "PSWGetNumberOfInputTrayInfo",
        "PSWGetNumberOfInputTrayInfoEx",
        "PSWGetInputTrayInfo",
        "PSWGetInputTrayInfoEx",
        "PSWGetNumberOfOutputTrayInfo",
        "PSWGetOutputTrayInfo",
        "PSWGetNumberOfTonerInfo",
        "PSWGetTonerInfo",
        "PSWGetNumberOfAlertInfo",
        "PSWGetAlertInfo",
        "PSWGetNumberOfJobInfo",
        "PSWGetJobInfo",
        "PSWCancelJob",
        "PSWGetCharSet",
        "PSWFindDeviceSNMPEx",
        "PSWInitDeviceEx",
        "PSWFindDeviceSNMP",
        "PSWInitDevice",
    };
    for (const char* name : names)
        EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
    // Nothing of the library's inside is exported.
    EXPECT_EQ(GetProcAddress(module, "pmc_log_write"), nullptr);

    auto init = Resolve<int32_t (*)(PSWHandle*)>(module, "PSWInit");
    auto command =
        Resolve<int32_t (*)(PSWHandle, const char*, const char*)>(module, "PSWCommandString");
    auto refresh = Resolve<int32_t (*)(PSWHandle)>(module, "PSWRefreshOptions");
    auto uninit = Resolve<void (*)(PSWHandle)>(module, "PSWUnInit");
    PSWHandle handle = nullptr;
    ASSERT_EQ(init(&handle), 0);
    EXPECT_EQ(command(handle, "CmdSetCommunityFind", "public"), 0);
    EXPECT_EQ(command(handle, "CmdSetCommunityFind ", "public"), -5);
    EXPECT_EQ(refresh(handle), -8);
    uninit(handle);
    EXPECT_TRUE(FreeLibrary(module));
}

} // namespace
