// The emulated system's version, processor, names, command line and clocks.
#include "platform/WinSystem.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <thread>
#include <vector>

#include "platform/WinMemory.h"
#include "platform/WinModule.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSystem.h"

namespace {

// Sets properties of the emulated machine through QvEmu and reads them back through the Windows
// calls, next to checks on the defaults, the clocks and plain arithmetic. One helper fetches the
// current version record; the other turns a command line into owned strings and frees the array it
// came from. Within a test a setting holds until it is set again or the machine is replaced, so
// the order of setters and queries matters. Many calls are also checked for their size protocol:
// what they report when a buffer or record is too small.
OSVERSIONINFOEXW VersionEx()
{
    OSVERSIONINFOEXW info{};
    // The size tells the call which record it was given, so it must be filled in first. The cast
    // works because the extended record begins with the plain one's fields.
    info.dwOSVersionInfoSize = sizeof(info);
    EXPECT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info)));
    return info;
}

std::vector<std::u16string> Split(const char16_t* line, int* count = nullptr)
{
    int n = -1;
    LPWSTR* argv = CommandLineToArgvW(line, &n);
    std::vector<std::u16string> args;
    // A failed parse gives an empty vector and leaves the caller's count untouched.
    if (argv == nullptr)
        return args;
    for (int i = 0; i < n; ++i)
        args.emplace_back(argv[i]);
    // The array carries a null entry after the last argument, beyond the reported count.
    EXPECT_EQ(argv[n], nullptr);
    // The arguments were copied into strings above because this frees the memory they were read
    // from. LocalFree returns null on success.
    EXPECT_EQ(LocalFree(argv), nullptr);
    if (count != nullptr)
        *count = n;
    return args;
}

} // namespace

TEST(SystemTest, VersionIsWindows10UnlessSet)
{
    OSVERSIONINFOEXW info = VersionEx();
    EXPECT_EQ(info.dwMajorVersion, 10u);
    EXPECT_EQ(info.dwMinorVersion, 0u);
    EXPECT_EQ(info.dwBuildNumber, 19045u);
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(info.wProductType, VER_NT_WORKSTATION);
    EXPECT_EQ(info.szCSDVersion[0], 0);

    // The fourth number is the service pack, which comes back both as text and, in the extended
    // record, as wServicePackMajor.
    QvEmu::SetOsVersion({5, 1, 2600, 3});
    OSVERSIONINFOW plain{};
    plain.dwOSVersionInfoSize = sizeof(plain);
    ASSERT_TRUE(GetVersionExW(&plain));
    EXPECT_EQ(plain.dwMajorVersion, 5u);
    EXPECT_EQ(plain.dwMinorVersion, 1u);
    EXPECT_EQ(std::u16string(plain.szCSDVersion), u"Service Pack 3");

    // Four bytes short fits neither the plain nor the extended record, so the call refuses it.
    plain.dwOSVersionInfoSize = sizeof(plain) - 4;
    EXPECT_FALSE(GetVersionExW(&plain));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    // The ANSI records say the same; a wide record's size is no ANSI one.
    OSVERSIONINFOEXA ansi{};
    ansi.dwOSVersionInfoSize = sizeof(ansi);
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ansi)));
    EXPECT_EQ(ansi.dwMajorVersion, 5u);
    EXPECT_EQ(ansi.dwBuildNumber, 2600u);
    EXPECT_EQ(ansi.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(std::string(ansi.szCSDVersion), "Service Pack 3");
    EXPECT_EQ(ansi.wServicePackMajor, 3);
    // The wide record takes 276 bytes because its text has 128 two-byte units; the ANSI records
    // take 148 and 156.
    ansi.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    EXPECT_FALSE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ansi)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    QvEmu::UseFreshMachine();
    EXPECT_EQ(VersionEx().dwMajorVersion, 10u);
}

TEST(SystemTest, ConditionMaskHoldsThreeBitsAField)
{
    ULONGLONG mask = 0;
    VER_SET_CONDITION(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    VER_SET_CONDITION(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    // The minor version uses bits 0 to 2 and the major version bits 3 to 5. VER_GREATER_EQUAL is
    // 3, so the mask is 3 << 3 | 3 = 0x1B.
    EXPECT_EQ(mask, 0x1Bu);
    EXPECT_EQ(VerSetConditionMask(mask, VER_PRODUCT_TYPE, VER_EQUAL), 0x1Bu | (1ull << 21));
    // A condition of 0 leaves the mask as it was.
    EXPECT_EQ(VerSetConditionMask(mask, VER_MAJORVERSION, 0), mask);
    // A second condition for a field replaces the first: VER_LESS is 4, giving 4 << 3 | 3 = 0x23,
    // where merging the bits would give 0x3B.
    EXPECT_EQ(VerSetConditionMask(mask, VER_MAJORVERSION, VER_LESS), 0x23u);
}

TEST(SystemTest, VerifyVersionInfoComparesMajorMinorAsOneVersion)
{
    // The machine stands on the left of the condition and the wanted version on the right, so 6.3
    // with VER_GREATER and 6.2 is satisfied.
    const struct
    {
        QvEmu::COsVersion machine;
        DWORD major, minor;
        BYTE condition;
        bool satisfied;
    } cases[] = {
        {{10, 0}, 10, 0, VER_GREATER_EQUAL, true}, // IsOsVersionAtLeast(10) on Windows 10
        {{10, 0}, 6, 3, VER_GREATER_EQUAL, true},  // a higher major wins over a lower minor
        {{6, 3}, 10, 0, VER_GREATER_EQUAL, false},
        {{6, 1}, 6, 2, VER_GREATER_EQUAL, false},
        {{6, 2}, 6, 2, VER_GREATER, false},
        {{6, 3}, 6, 2, VER_GREATER, true},
        {{6, 1}, 6, 1, VER_EQUAL, true},
        {{6, 1}, 6, 0, VER_LESS_EQUAL, false},
        {{5, 1}, 6, 0, VER_LESS, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        QvEmu::SetOsVersion(cases[i].machine);
        OSVERSIONINFOEXW wanted{};
        wanted.dwOSVersionInfoSize = sizeof(wanted);
        wanted.dwMajorVersion = cases[i].major;
        wanted.dwMinorVersion = cases[i].minor;
        ULONGLONG mask = 0;
        // Both fields get the same condition, yet they are not tested separately: for 10.0 against
        // 6.3 the minor test 0 >= 3 would fail alone, but the major version has already decided.
        VER_SET_CONDITION(mask, VER_MAJORVERSION, cases[i].condition);
        VER_SET_CONDITION(mask, VER_MINORVERSION, cases[i].condition);
        // Cleared for each row, so the error left by an earlier unsatisfied row cannot pass for
        // this one's.
        SetLastError(0);
        EXPECT_EQ(VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION, mask) != FALSE,
                  cases[i].satisfied);
        if (!cases[i].satisfied) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OLD_WIN_VERSION));
        }
    }
}

TEST(SystemTest, VerifyVersionInfoChecksBuildProductAndArguments)
{
    OSVERSIONINFOEXW wanted{};
    wanted.dwOSVersionInfoSize = sizeof(wanted);
    wanted.dwBuildNumber = 19041;
    wanted.wProductType = VER_NT_WORKSTATION;
    // The answers rest on the default build 19045, which lies between the two wanted builds, 19041
    // and 22000.
    const ULONGLONG buildMask = VerSetConditionMask(0, VER_BUILDNUMBER, VER_GREATER_EQUAL);
    EXPECT_TRUE(VerifyVersionInfoW(&wanted, VER_BUILDNUMBER, buildMask));
    wanted.dwBuildNumber = 22000;
    EXPECT_FALSE(VerifyVersionInfoW(&wanted, VER_BUILDNUMBER, buildMask));

    const ULONGLONG productMask = VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL);
    EXPECT_TRUE(VerifyVersionInfoW(&wanted, VER_PRODUCT_TYPE, productMask));
    wanted.wProductType = VER_NT_SERVER;
    EXPECT_FALSE(VerifyVersionInfoW(&wanted, VER_PRODUCT_TYPE, productMask));

    // Asking about no field at all is an error, not a trivially true answer.
    EXPECT_FALSE(VerifyVersionInfoW(&wanted, 0, productMask));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The mask holds no condition for the major version, so the request is rejected as malformed
    // instead of being compared.
    EXPECT_FALSE(VerifyVersionInfoW(&wanted, VER_PRODUCT_TYPE | VER_MAJORVERSION, productMask));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(SystemTest, SystemInfoAnswersTheMachineOrA32BitProcessOnIt)
{
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
#if defined(__x86_64__)
    EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
    EXPECT_EQ(info.dwProcessorType, static_cast<DWORD>(PROCESSOR_AMD_X8664));
#endif
    EXPECT_EQ(info.dwPageSize, 4096u);
    EXPECT_EQ(info.dwAllocationGranularity, 65536u);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
    // The mask has one bit set for each processor, so its bit count must equal the reported
    // number.
    EXPECT_EQ(std::popcount(info.dwActiveProcessorMask),
              static_cast<int>(info.dwNumberOfProcessors));
    // Starts at the opposite of the expected answer, so a call that wrote nothing would be caught.
    BOOL wow64 = TRUE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    EXPECT_FALSE(wow64);

    QvEmu::SetWow64Process(true);
    SYSTEM_INFO emulated{}, native{};
    GetSystemInfo(&emulated);
    // The native query ignores the 32-bit setting and must still match the architecture read
    // before the switch.
    GetNativeSystemInfo(&native);
    EXPECT_EQ(emulated.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(emulated.lpMaximumApplicationAddress), 0x7FFEFFFFu);
    EXPECT_EQ(native.wProcessorArchitecture, info.wProcessorArchitecture);
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    EXPECT_TRUE(wow64);

    EXPECT_FALSE(IsWow64Process(reinterpret_cast<HANDLE>(0x1234), &wow64));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(SystemTest, UserNameSizeCountsTheNul)
{
    QvEmu::SetUserName(u"alice");
    DWORD size = 0;
    EXPECT_FALSE(GetUserNameW(nullptr, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 6u);

    WCHAR name[8] = {};
    // Five units hold the letters of "alice" but not its NUL. The failed call stores the needed 6
    // in size, which the next call takes as its input.
    size = 5;
    EXPECT_FALSE(GetUserNameW(name, &size));
    EXPECT_EQ(size, 6u);
    ASSERT_TRUE(GetUserNameW(name, &size));
    EXPECT_EQ(std::u16string(name), u"alice");
    EXPECT_EQ(size, 6u);
}

TEST(SystemTest, ComputerNameSizeProtocolAndDefault)
{
    WCHAR name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    ASSERT_TRUE(GetComputerNameW(name, &size));
    EXPECT_GT(size, 0u);
    EXPECT_LE(size, static_cast<DWORD>(MAX_COMPUTERNAME_LENGTH));
    // The default name varies by host, so only its form is checked: a length within the limit and
    // no lower-case ASCII letters.
    for (DWORD i = 0; i < size; ++i)
        EXPECT_FALSE(name[i] >= u'a' && name[i] <= u'z');

    QvEmu::SetComputerName(u"PRINTHOST");
    // "PRINTHOST" has nine letters, so ten units are needed. The size on failure counts the NUL
    // (10) but on success leaves it out (9), whereas GetUserNameW counts it both times.
    size = 9;
    EXPECT_FALSE(GetComputerNameW(name, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(size, 10u);
    ASSERT_TRUE(GetComputerNameW(name, &size));
    EXPECT_EQ(std::u16string(name), u"PRINTHOST");
    EXPECT_EQ(size, 9u);
}

TEST(SystemTest, CommandLineToArgvFollowsTheWindowsRules)
{
    // Backslashes matter only in front of a quote: three and a quote give one backslash and a
    // literal quote, while two and a quote give one backslash and end the quoting. A doubled quote
    // inside quotes yields one quote, and quotes in mid-word join the pieces.
    const struct
    {
        const char16_t* line;
        std::vector<std::u16string> args;
    } cases[] = {
        {u"prog a b", {u"prog", u"a", u"b"}},
        {u"\"C:\\Program Files\\x.exe\" \"a b\"\tc", {u"C:\\Program Files\\x.exe", u"a b", u"c"}},
        {u"C:\\dir\\p.exe\\ x", {u"C:\\dir\\p.exe\\", u"x"}}, // no escapes in the program
        {u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},                 // 2n+1 backslashes: a quote
        {u"p \"a\\\\\" b", {u"p", u"a\\", u"b"}},             // 2n backslashes: n, and quoting
        {u"p a\\\\b", {u"p", u"a\\\\b"}},                     // not before a quote: as they are
        {u"p \"\" x", {u"p", u"", u"x"}},
        {u"p \"a\"\"b\"", {u"p", u"a\"b"}},
        {u"p x\"y z\"w", {u"p", u"xy zw"}},
        {u"p   ", {u"p"}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Split(cases[i].line), cases[i].args);
    }

    WCHAR exe[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
    EXPECT_EQ(Split(u""), std::vector<std::u16string>{exe});
    EXPECT_EQ(CommandLineToArgvW(u"a", nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(SystemTest, CommandLineNamesTheProgramInWindowsForm)
{
    // The pointer is kept, not just the text, because it is split again and compared after the
    // command line has been replaced.
    const LPWSTR original = GetCommandLineW();
    const std::vector<std::u16string> args = Split(original);
    ASSERT_FALSE(args.empty());
    EXPECT_TRUE(args[0].starts_with(u"Z:\\"));
    EXPECT_TRUE(args[0].ends_with(u"\\platform_tests"));

    QvEmu::SetCommandLine(u"C:\\Windows\\splwow64.exe 8196");
    EXPECT_EQ(std::u16string(GetCommandLineW()), u"C:\\Windows\\splwow64.exe 8196");
    EXPECT_EQ(Split(original), args); // the earlier pointer stays valid
    QvEmu::SetCommandLine(u"");
    EXPECT_EQ(GetCommandLineW(), original);
}

TEST(SystemTest, ProcessAndThreadIds)
{
    // The current process is represented by the constant pseudo-handle -1, not by an opened
    // handle.
    EXPECT_EQ(GetCurrentProcess(), reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)));
    EXPECT_NE(GetCurrentProcessId(), 0u);
    DWORD other = 0;
    // The join completes the write to other before it is read. This thread is alive throughout, so
    // the two ids cannot coincide through reuse.
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, GetCurrentThreadId());
}

TEST(SystemTest, TicksAndCounterMoveForward)
{
    LARGE_INTEGER frequency{}, before{}, after{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 10000000);
    ASSERT_TRUE(QueryPerformanceCounter(&before));
    // Both clocks are read before the sleep and again after it, so each interval contains the full
    // 30 ms.
    const ULONGLONG ticks = GetTickCount64();
    Sleep(30);
    ASSERT_TRUE(QueryPerformanceCounter(&after));
    // One millisecond of slack allows for tick granularity. At 10,000,000 counts a second, 29 ms
    // is the 290000 required of the counter below.
    EXPECT_GE(GetTickCount64() - ticks, 29u);
    EXPECT_GE(after.QuadPart - before.QuadPart, 290000);
}

TEST(SystemTest, MulDivRoundsHalfAwayFromZeroAndFailsOutsideAnInt)
{
    // Halves move away from zero: 5 * -1 / 2 is -2.5 and gives -3, and 7 * 3 / -2 is -10.5 and
    // gives -11. 0x40000000 * 4 / 2 is 0x80000000, one above the largest int, so it fails with -1.
    const struct { int number, numerator, denominator, result; } cases[] = {
        {12, 96, 72, 16},           {9, 96, 72, 12},          {1, 1, 2, 1},
        {-1, 1, 2, -1},             {5, -1, 2, -3},           {7, 3, -2, -11},
        {0x40000000, 4, 2, -1},     {-0x40000000, 4, 2, INT32_MIN}, // one past, and just within
        {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, // the product is 64 bits wide
        {5, 3, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.number << " * " << c.numerator << " / "
                                        << c.denominator);
        // The value -1 stands for failure but is also a proper result, as -1 * 1 / 2 rounds to it,
        // so the return value alone does not tell the two apart.
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result);
    }
}
