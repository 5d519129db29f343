// Facts about the operating system, the host program and the logged-on default user.
#include "core/util/HostInfo.h"

#include <atomic>

#include "core/util/AsciiText.h"
#include "core/util/CHandleOwner.h"
#include "core/util/internal/UiLanguageCache.h"
#include "platform/WinMemory.h"
#include "platform/WinReg.h"
#include "platform/WinSystem.h"

namespace Qvpf {
namespace {

// The Windows 10 test of GetOsGeneration: 0 not made yet, 1 false, 2 true.
std::atomic<int> g_windows10{0};

constexpr char16_t kWinlogonKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\";

} // namespace

bool IsOsVersionAtLeast(DWORD major, DWORD minor)
{
    OSVERSIONINFOEXW version = {};
    version.dwOSVersionInfoSize = sizeof version;
    version.dwMajorVersion = major;
    version.dwMinorVersion = minor;
    ULONGLONG mask = 0;
    // VerifyVersionInfoW needs a condition in the mask for each field named in its type argument;
    // the two must be kept in step.
    VER_SET_CONDITION(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    VER_SET_CONDITION(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&version, VER_MAJORVERSION | VER_MINORVERSION, mask) != FALSE;
}

int32_t GetOsGeneration()
{
    OSVERSIONINFOEXW version = {};
    version.dwOSVersionInfoSize = sizeof version;
    // The size set above tells the API that the larger EX structure stands behind the cast
    // pointer.
    if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&version)) || version.dwMajorVersion <= 4)
        return 0;
    if (version.dwMajorVersion == 5) {
        switch (version.dwMinorVersion) {
        case 0:
            return 1;
        case 1:
            return 2;
        case 2:
            return 3;
        default:
            return 0;
        }
    }
    if (version.dwMajorVersion == 6)
        return 4;
    // Relaxed order is enough, as no other data depends on the value. Threads racing here make the
    // same test and store the same result.
    int windows10 = g_windows10.load(std::memory_order_relaxed);
    if (windows10 == 0) {
        windows10 = IsOsVersionAtLeast(10) ? 2 : 1;
        g_windows10.store(windows10, std::memory_order_relaxed);
    }
    // A major version above 6 that fails the test for 10 counts as unknown.
    return windows10 == 2 ? 5 : 0;
}

// `name` is written only on success.
bool GetProgramName(std::u16string& name)
{
    const LPCWSTR line = GetCommandLineW();
    if (line == nullptr)
        return false;
    int count = 0;
    // CommandLineToArgvW returns one block holding the pointers and the strings; the owner must
    // outlive the views taken into it below.
    const CLocalMemory<LPWSTR> arguments(CommandLineToArgvW(line, &count));
    if (!arguments)
        return false;
    const std::u16string_view program = count > 0 ? arguments.Get()[0] : u"";
    // "C:\Windows\splwow64.exe" gives "splwow64.exe"; without a backslash the whole argument is
    // the name. A forward slash doesn't separate.
    const size_t slash = program.rfind(u'\\');
    name = std::u16string(slash == std::u16string_view::npos ? program : program.substr(slash + 1));
    return true;
}

bool IsHostSplwow64()
{
    std::u16string name;
    return GetProgramName(name) && (EqualsAsciiNoCase(name, std::u16string_view(u"splwow64")) ||
                                    EqualsAsciiNoCase(name, std::u16string_view(u"splwow64.exe")));
}

bool GetWinlogonDefaultUserName(std::u16string& name)
{
    CRegKeyOwner key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kWinlogonKey, 0, KEY_READ, key.Out()) != ERROR_SUCCESS)
        return false;
    // The query may fill at most 256 bytes, which is 128 units, so the 129th stays zero.
    WCHAR data[128 + 1] = {};
    DWORD size = 256;
    const LSTATUS status = RegQueryValueExW(key.Get(), u"DefaultUserName", nullptr, nullptr,
                                            reinterpret_cast<LPBYTE>(data), &size);
    // A value longer than 256 bytes makes the query itself fail with ERROR_MORE_DATA, so no
    // shortened name is returned.
    if (status != ERROR_SUCCESS || size < 1 || size > 256)
        return false;
    // The type is not checked, so the data need not end in a NUL: the spare unit ends it.
    name = data;
    return true;
}

void ResetHostCaches()
{
    g_windows10.store(0, std::memory_order_relaxed);
    ResetUiLanguageCache();
}

} // namespace Qvpf
