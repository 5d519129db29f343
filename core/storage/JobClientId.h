// The job client identifier: the computer a job comes from (its first hardware address, else an
// IPv4 address) joined to a fresh GUID, unless switched off for the driver in the registry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/WinIpHlp.h"
#include "platform/WinReg.h"
#include "platform/WinTypes.h"

namespace Qvpf {

// Result codes of the identifier.
inline constexpr int32_t kJcidOk = 0;
inline constexpr int32_t kJcidTooLong = -1;     // the joined text would not fit (or no buffer)
inline constexpr int32_t kJcidNoSource = -3;    // no GUID, or no usable address
inline constexpr int32_t kJcidDisabled = -4;    // switched off in the registry
inline constexpr int32_t kJcidQueryFailed = -5; // the adapter-address query failed
inline constexpr int32_t kJcidNoMemory = -6;    // no memory for the adapter list

// UTF-16 units of the output buffer, terminator included: at most 48 characters.
inline constexpr size_t kJcidBufferUnits = 49;

namespace JCID {

// The environment calls of the identifier, so that the logic runs against replacements.
class IEnvDependAPI
{
public:
    virtual LSTATUS RegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access,
                                  PHKEY key) = 0;
    virtual LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type,
                                     LPBYTE data, LPDWORD size) = 0;
    virtual LSTATUS RegCloseKey(HKEY key) = 0;
    virtual ULONG GetAdaptersAddresses(ULONG family, ULONG flags, PVOID reserved,
                                       PIP_ADAPTER_ADDRESSES addresses, ULONG* size) = 0;
    virtual DWORD GetAdaptersInfo(PIP_ADAPTER_INFO adapterInfo, ULONG* size) = 0;

protected:
    // Never deleted through the interface.
    ~IEnvDependAPI() = default;
};

// Each operation forwards unchanged to the Windows function of its name.
class EnvDependAPI final : public IEnvDependAPI
{
public:
    LSTATUS RegOpenKeyExW(HKEY root, LPCWSTR subKey, DWORD options, REGSAM access,
                          PHKEY key) override;
    LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type,
                             LPBYTE data, LPDWORD size) override;
    LSTATUS RegCloseKey(HKEY key) override;
    ULONG GetAdaptersAddresses(ULONG family, ULONG flags, PVOID reserved,
                               PIP_ADAPTER_ADDRESSES addresses, ULONG* size) override;
    DWORD GetAdaptersInfo(PIP_ADAPTER_INFO adapterInfo, ULONG* size) override;
};

} // namespace JCID

// The identifier into `out` (kJcidBufferUnits units) unless the DWORD "Disabled" under
// `driverRegistryPath` + "\JCID" (the driver's key, see GetDriverRegistryKey) is set and not 0
// under HKEY_CURRENT_USER or else HKEY_LOCAL_MACHINE. A null path skips the switch; a null `out`
// gives kJcidTooLong. The environment is the machine's own unless `env` is given.
[[nodiscard]] int32_t GetJobClientIdGated(WCHAR* out, const WCHAR* driverRegistryPath,
                                          JCID::IEnvDependAPI* env = nullptr);

// A 4-byte value of the key below `root`, opened with KEY_READ and closed again through `env`;
// true when it was read.
[[nodiscard]] bool ReadJcidRegistryDword(JCID::IEnvDependAPI& env, HKEY root, const WCHAR* path,
                                         const WCHAR* valueName, DWORD& value);

// Builds the identifier into `out` (kJcidBufferUnits units): "0" and the first 6-byte hardware
// address, else "1" and the first IPv4 address that is not 0.0.0.0, then ".", "1" and the GUID's
// 16 bytes, all in upper-case hexadecimal. A result code above.
[[nodiscard]] int32_t JobClientId(WCHAR* out, JCID::IEnvDependAPI& env);

} // namespace Qvpf
