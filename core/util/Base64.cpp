// Base64 encoder and decoder over caller buffers; they never allocate.
#include "core/util/Base64.h"

#include <array>

namespace Qvpf {

namespace {

// Turns each 3 bytes into 4 characters through one alphabet, and back through a 256-entry table
// derived from that alphabet at compile time. Both directions check pointers, then lengths, then
// capacity before the first output byte, so their loops write without further bounds checks.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kNotBase64 = 255;

constexpr std::array<uint8_t, 256> MakeDecodeTable()
{
    std::array<uint8_t, 256> table{};
    for (auto& entry : table)
        entry = kNotBase64;
    for (uint8_t i = 0; i < 64; ++i)
        table[static_cast<uint8_t>(kAlphabet[i])] = i;
    return table;
}

constexpr std::array<uint8_t, 256> kDecode = MakeDecodeTable();

} // namespace

bool IsBase64Space(uint8_t c)
{
    return (c >= 9 && c <= 13) || c == 32;
}

int32_t Base64Encode(const BYTE* data, int32_t length, BYTE* output, int32_t* written,
                     int32_t capacity)
{
    if (!data || !output || !written)
        return kCodecMissingPointer;
    if (length <= 0 || capacity <= 0)
        return kCodecBadLength;
    // Computed in 64 bits because a length near the int32_t maximum would overflow. Four bytes
    // need 4 * ((4 + 2) / 3) = 8 characters.
    const int64_t needed = 4 * ((static_cast<int64_t>(length) + 2) / 3);
    if (capacity < needed)
        return kCodecCapacityTooSmall;

    int32_t out = 0;
    int32_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const uint8_t b0 = data[i], b1 = data[i + 1], b2 = data[i + 2];
        output[out++] = kAlphabet[b0 >> 2];
        output[out++] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        output[out++] = kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
        output[out++] = kAlphabet[b2 & 63];
    }
    if (const int32_t rest = length - i; rest > 0) {
        const uint8_t b0 = data[i];
        // The missing second byte counts as zero, so a lone 77 gives indexes 19 and 16, which is
        // "TQ==".
        const uint8_t b1 = rest == 2 ? data[i + 1] : 0;
        output[out++] = kAlphabet[b0 >> 2];
        output[out++] = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        output[out++] = rest == 2 ? kAlphabet[(b1 & 15) << 2] : '=';
        output[out++] = '=';
    }
    *written = out;
    return kCodecOk;
}

int32_t Base64Decode(const BYTE* text, int32_t length, BYTE* output, int32_t* written,
                     int32_t capacity)
{
    if (!text || !output || !written)
        return kCodecMissingPointer;
    if (length <= 0 || capacity <= 0)
        return kCodecBadLength;
    // White space counts towards the length here: five characters, one of them a space, demand 6
    // bytes although they decode to 3.
    if (capacity < 3 * ((static_cast<int64_t>(length) + 3) / 4))
        return kCodecCapacityTooSmall;

    // The text ends at its length as well as at a NUL, so an unterminated buffer is never read
    // past its end. Each group starts at least four characters after the previous one, so the
    // output stays within 3 * ((length + 3) / 4) bytes.
    int32_t pos = 0;
    // Gives the next table value, or -1 at the end. The stopping character is not consumed, so a
    // further call would give -1 again.
    auto next = [&]() -> int {
        while (pos < length && IsBase64Space(text[pos]))
            ++pos;
        if (pos >= length || text[pos] == 0 || text[pos] == '=')
            return -1;
        return kDecode[text[pos++]];
    };

    int32_t out = 0;
    for (;;) {
        const int w = next();
        if (w < 0)
            break;
        const int x = next();
        if (x < 0)
            break;
        // Two characters are needed for the first byte, so a single leftover one yields nothing.
        // For "TQ==", (19 << 2) | (16 >> 4) restores 77, and the '=' then ends the loop.
        output[out++] = static_cast<BYTE>((w << 2) | (x >> 4));
        const int y = next();
        if (y < 0)
            break;
        // The cast drops the high bits of `x`, which the previous byte already holds.
        output[out++] = static_cast<BYTE>((x << 4) | (y >> 2));
        const int z = next();
        if (z < 0)
            break;
        output[out++] = static_cast<BYTE>((y << 6) | z);
    }
    *written = out;
    return kCodecOk;
}

} // namespace Qvpf
