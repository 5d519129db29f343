// Binary and password-type values carried in text: hexadecimal forms and scrambled Base64.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/WinTypes.h"

namespace Qvpf {

// Four lower-case hexadecimal digits per UTF-16 unit (surrogates included), most significant
// first: u"A" gives u"0041".
[[nodiscard]] std::u16string WideToHex4(std::u16string text);

// The inverse of WideToHex4. Empty when the length is 0 or not a multiple of 4; at the first group
// of four holding a non-hexadecimal character decoding stops, and the units before it are kept.
[[nodiscard]] std::u16string Hex4ToWide(std::u16string hex);

// Two lower-case hexadecimal digits per byte.
[[nodiscard]] std::string BytesToHex(std::span<const std::byte> bytes);

// Reads the text two characters at a time (a last single one alone), each as a base-16 number by
// the C library's rules (leading white space and a sign accepted, stops at the first non-digit),
// keeping its low 8 bits. E_FAIL when a piece holds no digit. When `size` (the buffer's capacity
// in bytes) is smaller than the byte count, E_OUTOFMEMORY with the needed count in `size` and the
// buffer untouched; else S_OK with the bytes in `buffer` and `size` unchanged.
[[nodiscard]] HRESULT HexToBytes(std::string hex, BYTE* buffer, DWORD& size);

// The stored form of password-type values: the text obfuscated by ScrambleXor4 (with the current
// process key), then Base64-encoded. Empty for an empty text or when a step fails.
[[nodiscard]] std::string ScrambleToBase64(std::string text);

// The inverse of ScrambleToBase64, up to the first NUL of the result; empty when a step fails.
[[nodiscard]] std::string Base64ToUnscramble(std::string text);

// The description attribute that marks a feature's values as secrets (password-type values).
inline constexpr char kSecurityAttribute[] = "*Security:";

// True when a value of kSecurityAttribute makes the feature a secret: exactly "Encrypt". Every
// place that keeps a setting scrambled or out of sight asks this; null is no secret.
[[nodiscard]] bool IsEncryptedSecurity(const char* value);

} // namespace Qvpf
