// The private DEVMODE part's 32-byte header: its fields, the packed driver version and bounded
// reads and writes of the header in a buffer.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/storage/CPrinterDriverSettings.h"
#include "platform/WinTypes.h"

namespace Qvpf {

// Header offsets (little-endian u32 fields, then two bytes).
inline constexpr uint32_t kPartSizeOffset = 0;
inline constexpr uint32_t kPartVersionOffset = 8;
inline constexpr uint32_t kPartSize2Offset = 12;
inline constexpr uint32_t kPartSignature2Offset = 16;
inline constexpr uint32_t kPartVersion2Offset = 20;
inline constexpr uint32_t kPartModelIdOffset = 24;
inline constexpr uint32_t kPartFirstMergeOffset = 28;
inline constexpr uint32_t kPartLetterRegionOffset = 29;
static_assert(kPartLetterRegionOffset + 1 <= kPrivatePartHeaderSize);

// The driver version this code writes ("6.13.0.8") and the part of it a stored default image must
// carry (the first three version parts).
inline constexpr char kDriverVersionText[] = "6.13.0.8";
inline constexpr uint32_t kPrivatePartVersion = 0x6D000000;
inline constexpr uint16_t kPrivatePartVersionKey = 0x6D00;
// Parts whose two signatures disagree count as this version (5.0).
inline constexpr uint32_t kMismatchedSignatureVersion = 0x50000000;

// A dotted version packed into 32 bits: 4 bits of the first part, 4 of the second, 8 of the
// third, 16 of the fourth. A part counts only when a dot follows it, so the last part of the text
// is always 0 ("6.13.0.8" gives 0x6D000000).
[[nodiscard]] uint32_t PackVersionString(std::string_view text);

struct PrivatePartHeader
{
    uint32_t size = 0;
    uint32_t signature = 0;
    uint32_t version = 0;
    uint32_t size2 = 0;
    uint32_t signature2 = 0;
    uint32_t version2 = 0;
    uint32_t modelId = 0;
    uint8_t firstMerge = 0;
    uint8_t letterRegion = 0;

    // Version2 when both signatures agree, else version 5.0.
    [[nodiscard]] uint32_t EffectiveVersion() const
    {
        return signature2 == signature ? version2 : kMismatchedSignatureVersion;
    }
    [[nodiscard]] uint16_t VersionKey() const { return static_cast<uint16_t>(version >> 16); }
};

// False (header untouched) when the bytes cannot hold a header.
[[nodiscard]] bool ReadPartHeader(std::span<const BYTE> part, PrivatePartHeader& header);

// Size, signature and version, each twice; false (nothing written) when the bytes cannot hold a
// header.
bool WritePartHeader(std::span<BYTE> part, uint32_t size);
// FirstMerge = 1, LetterRegion, and the model id when one is given; false as above.
bool WriteModelIdAndFlags(std::span<BYTE> part, const uint32_t* modelId, uint8_t letterRegion);

// A stored default image is usable when it holds a whole header whose two sizes agree, lie
// inside the bytes read and equal `partSize`, the part the current layout needs (an image made
// for another description, or one no DEVMODE can carry, is never served), and whose version key
// is ours.
[[nodiscard]] bool IsUsableDefaultImage(std::span<const BYTE> bytesRead, uint32_t partSize);

// Little-endian field access at an offset known to lie inside the bytes.
[[nodiscard]] uint32_t PeekU32LE(const BYTE* bytes);
void PokeU32LE(BYTE* bytes, uint32_t value);

} // namespace Qvpf
