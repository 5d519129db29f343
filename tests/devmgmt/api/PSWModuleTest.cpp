// The shared library as a management program loads it: the PSW exports by name, the host's
// emulated machine seen from inside it, and a clean unload.
#include <gtest/gtest.h>

#include <string>

#include "devmgmt/api/PSW.h"
#include "platform/WinModule.h"
#include "tests/devmgmt/api/PSWTestSupport.h"
#include "tests/devmgmt/snmp/SwitchAgentSupport.h"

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

// The exports a test calls, resolved from one load of the library.
struct CExports
{
    explicit CExports(HMODULE module)
        : init(Resolve<decltype(&PSWInit)>(module, "PSWInit")),
          uninit(Resolve<decltype(&PSWUnInit)>(module, "PSWUnInit")),
          command(Resolve<decltype(&PSWCommandString)>(module, "PSWCommandString")),
          find(Resolve<decltype(&PSWFindDeviceSNMP)>(module, "PSWFindDeviceSNMP")),
          next(Resolve<decltype(&PSWGetDeviceNext)>(module, "PSWGetDeviceNext")),
          bind(Resolve<decltype(&PSWInitDevice)>(module, "PSWInitDevice")),
          refresh(Resolve<decltype(&PSWRefreshOptions)>(module, "PSWRefreshOptions")),
          text(Resolve<decltype(&PSWGetOptionValueString)>(module, "PSWGetOptionValueString"))
    {}
    [[nodiscard]] bool complete() const
    {
        return init && uninit && command && find && next && bind && refresh && text;
    }

    decltype(&PSWInit) init;
    decltype(&PSWUnInit) uninit;
    decltype(&PSWCommandString) command;
    decltype(&PSWFindDeviceSNMP) find;
    decltype(&PSWGetDeviceNext) next;
    decltype(&PSWInitDevice) bind;
    decltype(&PSWRefreshOptions) refresh;
    decltype(&PSWGetOptionValueString) text;
};

// Each round loads the library, finds a printer that the test put on the machine's datagram
// switch, and frees the library. Under the sanitizers a leak of any round fails the run at exit;
// an image kept mapped after the last FreeLibrary is still found by GetModuleHandleW.
TEST(PSWModuleTest, UnloadsCleanlyRoundAfterRound)
{
    NPmsTest::CSwitchSnmpAgent printer{
        "127.0.0.21", 161, {{"1.3.6.1.2.1.1.2.0", kPmsObjectIdType, NPswTest::kModelOid}}};
    const std::u16string path = LibraryPath();
    constexpr int kRounds = 25;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        HMODULE module = LoadLibraryW(path.c_str());
        ASSERT_NE(module, nullptr);
        const CExports psw(module);
        ASSERT_TRUE(psw.complete());
        PSWHandle handle = nullptr;
        ASSERT_EQ(psw.init(&handle), 0);
        EXPECT_EQ(psw.command(handle, "CmdSetCommunityFind", "public"), 0);
        int32_t count = 0;
        EXPECT_EQ(psw.find(handle, "127.0.0.21", kPSWProtocolIPv4, 100, 0, &count), 0);
        EXPECT_EQ(count, 1);
        char address[kPSWDeviceTextSize] = {};
        char model[kPSWDeviceTextSize] = {};
        char oid[kPSWDeviceTextSize] = {};
        uint8_t flag = 0;
        EXPECT_EQ(psw.next(handle, address, model, &flag, oid), 1);
        EXPECT_STREQ(address, "127.0.0.21");
        EXPECT_STREQ(oid, NPswTest::kModelOid);
        psw.uninit(handle);
        ASSERT_TRUE(FreeLibrary(module));
        EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);
    }
    EXPECT_EQ(printer.heard().size(), static_cast<size_t>(kRounds));
}

// A port map the host sets on its machine carries the library's datagrams to snmpsim.
class PSWModuleAgentTest : public NPswTest::CDataSetAgentTest
{};

TEST_F(PSWModuleAgentTest, HostPortMapReachesTheLoadedLibrary)
{
    const std::u16string path = LibraryPath();
    HMODULE module = LoadLibraryW(path.c_str());
    ASSERT_NE(module, nullptr);
    const CExports psw(module);
    ASSERT_TRUE(psw.complete());
    PSWHandle handle = nullptr;
    ASSERT_EQ(psw.init(&handle), 0);
    EXPECT_EQ(psw.command(handle, "CmdSetCommunityGetOption", "colour"), 0);
    // The agent indexes its data before it answers.
    int32_t bound = kPSWTimeout;
    for (int i = 0; i < 60 && bound == kPSWTimeout; ++i)
        bound = psw.bind(handle, "127.0.0.1", kPSWProtocolIPv4, 300, 1);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(psw.refresh(handle), 0);
    char name[kPSWOptionTextSize] = {};
    EXPECT_EQ(psw.text(handle, "SysName", 0, name), 0);
    EXPECT_STREQ(name, "selvane-colour");
    psw.uninit(handle);
    EXPECT_TRUE(FreeLibrary(module));
}

} // namespace
