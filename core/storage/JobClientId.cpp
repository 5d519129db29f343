// The job client identifier and its environment calls.
#include "core/storage/JobClientId.h"

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinCom.h"
#include "platform/WinSock.h"

namespace Qvpf {
namespace JCID {

// Builds a job identifier from a host part and a fresh GUID, joined by a dot. The gated entry
// first looks for a registry switch that turns the identifier off, then JobClientId takes the host
// part from a hardware address or, when no adapter has a suitable one, from an IPv4 address.
// Registry and adapter queries go through IEnvDependAPI, which a caller may supply; the class here
// passes them straight to Windows, while the GUID is requested directly. Failures come back as
// result codes.
LSTATUS EnvDependAPI::RegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access,
                                    PHKEY key)
{
    return ::RegOpenKeyExW(root, subKey, options, access, key);
}

LSTATUS EnvDependAPI::RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type,
                                       LPBYTE data, LPDWORD size)
{
    return ::RegQueryValueExW(key, valueName, reserved, type, data, size);
}

LSTATUS EnvDependAPI::RegCloseKey(HKEY key)
{
    return ::RegCloseKey(key);
}

ULONG EnvDependAPI::GetAdaptersAddresses(ULONG family, ULONG flags, PVOID reserved,
                                         PIP_ADAPTER_ADDRESSES addresses, ULONG* size)
{
    return ::GetAdaptersAddresses(family, flags, reserved, addresses, size);
}

DWORD EnvDependAPI::GetAdaptersInfo(PIP_ADAPTER_INFO adapterInfo, ULONG* size)
{
    return ::GetAdaptersInfo(adapterInfo, size);
}

} // namespace JCID

namespace {

constexpr ULONG kFirstAdapterBuffer = 11'000;
constexpr int kAdapterQueryTries = 3;

void AppendHex(std::u16string& text, BYTE byte)
{
    // High half first and always two digits, so 0x0A becomes "0A" and the parts keep a fixed
    // length.
    constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0xF]);
}

// A buffer the adapter lists are laid out in, aligned for their 64-bit fields; empty when the
// memory cannot be had.
std::vector<ULONGLONG> AdapterBuffer(ULONG bytes)
{
    try {
        // Rounds up to whole 8-byte units and adds one: 11000 bytes give 1376 units. The extra
        // unit keeps the vector non-empty even for 0 bytes, so empty can only mean that memory ran
        // out.
        return std::vector<ULONGLONG>((bytes + sizeof(ULONGLONG) - 1) / sizeof(ULONGLONG) + 1);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// "0" and the first 6-byte hardware address; a result code when there is none.
int32_t HardwareHostPart(JCID::IEnvDependAPI& env, std::u16string& host)
{
    ULONG size = kFirstAdapterBuffer;
    for (int attempt = 0; attempt < kAdapterQueryTries; ++attempt) {
        std::vector<ULONGLONG> buffer = AdapterBuffer(size);
        if (buffer.empty())
            return kJcidNoMemory;
        auto* adapters = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data());
        const ULONG result =
            env.GetAdaptersAddresses(0, GAA_FLAG_INCLUDE_PREFIX, nullptr, adapters, &size);
        // The failed call has put the needed size into `size`, which the next pass allocates. The
        // adapter list can grow in between, hence a loop with a limit rather than a single retry.
        if (result == ERROR_BUFFER_OVERFLOW)
            continue;
        if (result != ERROR_SUCCESS)
            return kJcidQueryFailed;
        for (const IP_ADAPTER_ADDRESSES* adapter = adapters; adapter != nullptr;
             adapter = adapter->Next) {
            // Adapters without a 6-byte address, such as the loopback one with none, are passed
            // over.
            if (adapter->PhysicalAddressLength != 6)
                continue;
            host = u"0";
            for (DWORD i = 0; i < 6; ++i)
                AppendHex(host, adapter->PhysicalAddress[i]);
            return kJcidOk;
        }
        // Of the failure codes here, only this one lets JobClientId go on to the IPv4 address; a
        // failed query or lack of memory ends the attempt.
        return kJcidNoSource;
    }
    return kJcidQueryFailed;
}

// "1" and the first IPv4 address of the adapters that is not 0.0.0.0.
int32_t Ipv4HostPart(JCID::IEnvDependAPI& env, std::u16string& host)
{
    ULONG size = 0;
    // Asking without a buffer is expected to overflow; that is how the needed size is learned.
    if (env.GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0)
        return kJcidNoSource;
    std::vector<ULONGLONG> buffer = AdapterBuffer(size);
    if (buffer.empty())
        return kJcidNoMemory;
    auto* adapters = reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data());
    if (env.GetAdaptersInfo(adapters, &size) != ERROR_SUCCESS)
        return kJcidNoSource;
    for (const IP_ADAPTER_INFO* adapter = adapters; adapter != nullptr; adapter = adapter->Next) {
        // One zeroed character more than the field holds, so the copy is terminated even when the
        // field is full.
        char text[sizeof adapter->IpAddressList.IpAddress.String + 1] = {};
        std::memcpy(text, adapter->IpAddressList.IpAddress.String, sizeof text - 1);
        const ULONG address = inet_addr(text);
        if (address == 0)
            continue;
        // Network order: the first byte of the address comes first in memory.
        BYTE bytes[4];
        std::memcpy(bytes, &address, sizeof bytes);
        host = u"1";
        for (const BYTE byte : bytes)
            AppendHex(host, byte);
        return kJcidOk;
    }
    return kJcidNoSource;
}

} // namespace

bool ReadJcidRegistryDword(JCID::IEnvDependAPI& env, HKEY root, const WCHAR* path,
                           const WCHAR* valueName, DWORD& value)
{
    HKEY key = nullptr;
    if (env.RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD size = sizeof value;
    DWORD read = 0;
    // The size must match too, since a shorter value would fill only part of `read`. The key is
    // closed on both outcomes, and `value` changes only on success, so the caller's default
    // survives a failure.
    const bool ok = env.RegQueryValueExW(key, valueName, nullptr, &type,
                                         reinterpret_cast<LPBYTE>(&read), &size) == ERROR_SUCCESS &&
                    size == sizeof value;
    (void)env.RegCloseKey(key);
    if (ok)
        value = read;
    return ok;
}

int32_t JobClientId(WCHAR* out, JCID::IEnvDependAPI& env)
{
    GUID guid{};
    if (FAILED(CoCreateGuid(&guid)))
        return kJcidNoSource;
    std::u16string request = u"1";
    // Shifting from the top byte down writes the digits in reading order whatever the memory
    // order: 0x12345678 becomes "12345678".
    for (int shift = 24; shift >= 0; shift -= 8)
        AppendHex(request, static_cast<BYTE>(guid.Data1 >> shift));
    for (const WORD part : {guid.Data2, guid.Data3}) {
        AppendHex(request, static_cast<BYTE>(part >> 8));
        AppendHex(request, static_cast<BYTE>(part));
    }
    for (const BYTE byte : guid.Data4)
        AppendHex(request, byte);

    std::u16string host;
    int32_t result = HardwareHostPart(env, host);
    // The leading "0" or "1" of the host part records which source was used.
    if (result == kJcidNoSource)
        result = Ipv4HostPart(env, host);
    if (result != kJcidOk)
        return result;
    // The 2 stands for the dot and the closing NUL. A hardware host part has 13 characters and the
    // request 33, so 48 units are needed; nothing is written to `out` when they do not fit.
    if (host.size() + request.size() + 2 >= kJcidBufferUnits + 1)
        return kJcidTooLong;
    const std::u16string id = host + u"." + request;
    std::copy(id.begin(), id.end(), out);
    out[id.size()] = 0;
    return kJcidOk;
}

int32_t GetJobClientIdGated(WCHAR* out, const WCHAR* driverRegistryPath, JCID::IEnvDependAPI* env)
{
    // Declared at function level because `calls` may refer to it until the return.
    JCID::EnvDependAPI machine;
    JCID::IEnvDependAPI& calls = env != nullptr ? *env : machine;
    if (driverRegistryPath != nullptr) {
        const std::u16string path = std::u16string(driverRegistryPath) + u"\\JCID";
        // A nonzero value under either root is enough, so a user's 0 does not override the
        // machine's setting. A missing key or value counts as not disabled.
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            DWORD disabled = 0;
            if (ReadJcidRegistryDword(calls, root, path.c_str(), u"Disabled", disabled) &&
                disabled != 0)
                return kJcidDisabled;
        }
    }
    // Tested after the switch, so a caller without a buffer still learns that the identifier is
    // disabled. JobClientId does not test the pointer itself.
    if (out == nullptr)
        return kJcidTooLong;
    return JobClientId(out, calls);
}

} // namespace Qvpf
