// The process-wide obfuscation key and the XOR scrambler.
#include "core/util/Scrambler.h"

#include "core/util/internal/HexDigit.h"

#include <atomic>

#include "core/util/Base64.h"

namespace Qvpf {

namespace {

// Keeps the process-wide four-byte key in one 32-bit atomic and XORs buffers with it. Pack and
// Unpack are inverses with key byte 0 in the low bits, so {0x5A, 0xC3, 0x1E, 0x87} is held as
// 0x871EC35A. Because the key is one word, a reader gets a whole old key or a whole new one, not a
// mix of their bytes.
constexpr uint32_t Pack(const ScramblerKey& key)
{
    return static_cast<uint32_t>(key[0]) | (static_cast<uint32_t>(key[1]) << 8) |
           (static_cast<uint32_t>(key[2]) << 16) | (static_cast<uint32_t>(key[3]) << 24);
}

constexpr ScramblerKey Unpack(uint32_t packed)
{
    return {static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
            static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 24)};
}

std::atomic<uint32_t>& CurrentKey()
{
    // Initialised on first use, so a call made during another file's static initialisation still
    // finds the default key.
    static std::atomic<uint32_t> key{Pack(kDefaultScramblerKey)};
    return key;
}

} // namespace

ScramblerKey GetScramblerKey()
{
    return Unpack(CurrentKey().load(std::memory_order_relaxed));
}

void SetScramblerKey(const ScramblerKey& key)
{
    CurrentKey().store(Pack(key), std::memory_order_relaxed);
}

std::optional<ScramblerKey> ParseScramblerKey(std::u16string_view text)
{
    if (text.size() != 8)
        return std::nullopt;
    ScramblerKey key{};
    for (size_t i = 0; i < key.size(); ++i) {
        const int high = Internal::HexDigitValue(text[2 * i]);
        const int low = Internal::HexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        key[i] = static_cast<uint8_t>((high << 4) | low);
    }
    return key;
}

int32_t ScrambleXor4(const BYTE* input, int32_t length, BYTE* output, int32_t* written,
                     int32_t capacity)
{
    if (!input || !output || !written)
        return kCodecMissingPointer;
    if (length <= 0 || capacity <= 0)
        return kCodecBadLength;

    // Read once, so a SetScramblerKey on another thread cannot change the key halfway through a
    // buffer.
    const ScramblerKey key = GetScramblerKey();
    int32_t done = 0;
    while (done < length) {
        // Every group, the last short one included, is tested whole against the capacity.
        const int32_t group = length - done < 4 ? length - done : 4;
        // With length 10 and capacity 6 the first group fits, the second needs 4 bytes where 2 are
        // left, and *written becomes 4.
        if (group > capacity - done) {
            *written = done;
            return kCodecCapacityTooSmall;
        }
        for (int32_t k = 0; k < group; ++k)
            output[done + k] = input[done + k] ^ key[k];
        done += group;
    }
    *written = done;
    return kCodecOk;
}

} // namespace Qvpf
