// The 4-byte XOR obfuscation of password-type values and its process-wide key.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace Qvpf {

// An obfuscation only: it keeps stored values from being read at a glance and protects nothing
// against anyone who has the key.
using ScramblerKey = std::array<uint8_t, 4>;

// The key used until a driver configuration names another; values stored with it stay readable
// by every build.
inline constexpr ScramblerKey kDefaultScramblerKey = {0x5A, 0xC3, 0x1E, 0x87};

// The key ScrambleXor4 uses now; one per process, so that both plug-ins, which load it from the
// same driver configuration file, agree. Safe to read and set from any thread.
[[nodiscard]] ScramblerKey GetScramblerKey();
void SetScramblerKey(const ScramblerKey& key);

// Exactly 8 hexadecimal digits (either case), key byte 0 first: "5AC31E87". Nothing otherwise.
[[nodiscard]] std::optional<ScramblerKey> ParseScramblerKey(std::u16string_view text);

enum class EScramblerKeySource
{
    Default,    // no file or no "Key": the built-in key is in effect
    Configured, // the file's key is in effect
    Invalid     // the file's "Key" is not 8 hexadecimal digits: the built-in key is in effect
};

// Sets the process key from the INI file's section "Obfuscation", key "Key".
[[nodiscard]] EScramblerKeySource LoadScramblerKeyFromFile(const std::u16string& configPath);

// The same with the printer driver's configuration file (its dependent file ending in ".cfg").
[[nodiscard]] EScramblerKeySource LoadScramblerKey(HANDLE printer);

// Output byte i = input byte i XOR key byte (i mod 4); its own inverse. Returns 0 with
// *written = length; -1 for a missing pointer; -2 when length or capacity is 0 or negative; -3
// when the output would exceed the capacity, *written then holding the bytes done so far (whole
// groups of four). Nothing beyond the capacity is written.
[[nodiscard]] int32_t ScrambleXor4(const BYTE* input, int32_t length, BYTE* output,
                                   int32_t* written, int32_t capacity);

} // namespace Qvpf
