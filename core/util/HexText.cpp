// Hexadecimal forms of wide text and bytes, and the scrambled Base64 form of secrets.
#include "core/util/HexText.h"

#include "core/util/internal/HexDigit.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "core/util/Base64.h"
#include "core/util/Scrambler.h"
#include "core/util/internal/LongText.h"
#include "core/util/internal/NulTerminated.h"

namespace Qvpf {

namespace {

// Lower case, so both hexadecimal writers in this file give lower-case digits.
constexpr char kHexDigits[] = "0123456789abcdef";

// The two digits of every byte value, so that a byte takes one copy of two characters.
struct CHexPairs
{
    char pairs[256][2];
    constexpr CHexPairs() : pairs()
    {
        for (size_t b = 0; b < 256; ++b) {
            // High digit first: 0x3F is stored as '3', 'f'.
            pairs[b][0] = kHexDigits[b >> 4];
            pairs[b][1] = kHexDigits[b & 0xF];
        }
    }
};

constexpr CHexPairs kHexPairs;

} // namespace

std::u16string WideToHex4(std::u16string text)
{
    const std::u16string_view units = Internal::UpToNul(text);
    std::u16string hex;
    hex.reserve(units.size() * 4);
    // The shifts 12, 8, 4 and 0 take the highest digit first, so 'A' (0x0041) becomes "0041".
    for (const char16_t unit : units)
        for (int shift = 12; shift >= 0; shift -= 4)
            hex.push_back(static_cast<char16_t>(kHexDigits[(unit >> shift) & 0xF]));
    return hex;
}

std::u16string Hex4ToWide(std::u16string hex)
{
    const std::u16string_view digits = Internal::UpToNul(hex);
    std::u16string text;
    // Only whole groups of four digits are accepted; any other length gives the empty text.
    if (digits.empty() || digits.size() % 4 != 0)
        return text;
    for (size_t group = 0; group < digits.size(); group += 4) {
        uint32_t unit = 0;
        for (size_t k = 0; k < 4; ++k) {
            const int digit = Internal::HexDigitValue(digits[group + k]);
            // A bad digit ends the reading but keeps the groups finished before it, so the caller
            // gets a shortened text and no sign of an error.
            if (digit < 0)
                return text;
            unit = (unit << 4) | static_cast<uint32_t>(digit);
        }
        text.push_back(static_cast<char16_t>(unit));
    }
    return text;
}

std::string BytesToHex(std::span<const std::byte> bytes)
{
    // Written in place: binary settings run to tens of kilobytes.
    std::string hex(bytes.size() * 2, '\0');
    char* out = hex.data();
    for (const std::byte b : bytes) {
        // Copies two characters and no terminator; the string already has its full size.
        std::memcpy(out, kHexPairs.pairs[std::to_integer<uint8_t>(b)], 2);
        out += 2;
    }
    return hex;
}

// `size` is the room in `buffer` on entry. Everything is decoded into a vector first, so a bad
// piece or too little room leaves `buffer` untouched.
HRESULT HexToBytes(std::string hex, BYTE* buffer, DWORD& size)
{
    const std::string_view text = Internal::UpToNul(hex);
    std::vector<BYTE> bytes;
    // Rounded up because an odd last digit forms a piece of its own: "abc" is read as "ab" and
    // "c", two bytes.
    bytes.reserve((text.size() + 1) / 2);
    for (size_t pos = 0; pos < text.size(); pos += 2) {
        const auto piece = Internal::ReadLongText(text.substr(pos, 2), 16);
        if (!piece.anyDigit)
            return E_FAIL;
        bytes.push_back(static_cast<BYTE>(piece.value));
    }
    if (size < bytes.size()) {
        // Tells the caller how much room is needed for a second call. On S_OK `size` keeps the
        // caller's value and does not tell how many bytes were written.
        size = static_cast<DWORD>(bytes.size());
        return E_OUTOFMEMORY;
    }
    // With nothing to copy, `buffer` is not touched.
    if (!bytes.empty())
        std::copy(bytes.begin(), bytes.end(), buffer);
    return S_OK;
}

std::string ScrambleToBase64(std::string text)
{
    // A text of more than about 1.6 GB cannot be encoded in 32-bit lengths; it fails like any step.
    if (text.empty() || text.size() > INT32_MAX / 4 * 3 - 3)
        return {};
    const auto length = static_cast<int32_t>(text.size());
    // One byte more than the text, matching the capacity of length + 1 passed to ScrambleXor4.
    std::vector<BYTE> scrambled(text.size() + 1);
    int32_t written = 0;
    if (ScrambleXor4(reinterpret_cast<const BYTE*>(text.data()), length, scrambled.data(), &written,
                     length + 1) != kCodecOk)
        return {};

    // Four characters for each started group of three bytes, plus one spare: 5 bytes make two
    // groups and a buffer of 9.
    std::vector<BYTE> encoded(static_cast<size_t>((length + 2) / 3) * 4 + 1);
    int32_t encodedLength = 0;
    if (Base64Encode(scrambled.data(), written, encoded.data(), &encodedLength,
                     static_cast<int32_t>(encoded.size())) != kCodecOk)
        return {};
    // Cut to the reported length, so the spare byte does not get into the result.
    return std::string(encoded.begin(), encoded.begin() + encodedLength);
}

bool IsEncryptedSecurity(const char* value)
{
    // The whole value must match, letter case included; null is tested first because a string_view
    // cannot be made from it.
    return value != nullptr && std::string_view(value) == "Encrypt";
}

// Takes the steps of ScrambleToBase64 in reverse order: Base64 is decoded first, then ScrambleXor4
// is applied again, the same function serving both directions.
std::string Base64ToUnscramble(std::string text)
{
    // Staying below INT32_MAX keeps length + 1 within int32_t.
    if (text.empty() || text.size() >= INT32_MAX)
        return {};
    const auto length = static_cast<int32_t>(text.size());
    // Base64 decoding does not lengthen its input, so the text's own size is enough.
    std::vector<BYTE> decoded(text.size() + 1);
    int32_t decodedLength = 0;
    if (Base64Decode(reinterpret_cast<const BYTE*>(text.data()), length, decoded.data(),
                     &decodedLength, length + 1) != kCodecOk)
        return {};

    std::vector<BYTE> plain(static_cast<size_t>(decodedLength) + 1);
    int32_t plainLength = 0;
    if (ScrambleXor4(decoded.data(), decodedLength, plain.data(), &plainLength,
                     decodedLength + 1) != kCodecOk)
        return {};
    std::string result(plain.begin(), plain.begin() + plainLength);
    // Copied into a new string because `result` ends with this function.
    return std::string(Internal::UpToNul(result));
}

} // namespace Qvpf
