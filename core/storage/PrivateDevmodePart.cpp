// The private DEVMODE part's header: version packing, bounded header reads and writes.
#include "core/storage/PrivateDevmodePart.h"

#include "core/util/CByteReader.h"

namespace Qvpf {

namespace {

// The leading decimal digits of a version part, wrapping at 32 bits as the packing masks anyway.
uint32_t LeadingNumber(std::string_view part)
{
    // Parsing stops at the first other character, so "12b" gives 12, while "b7" and an empty part
    // give 0.
    uint32_t value = 0;
    for (const char c : part) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value;
}

} // namespace

// Missing parts stay 0, and text after the fourth dot is ignored.
uint32_t PackVersionString(std::string_view text)
{
    uint32_t parts[4] = {};
    size_t index = 0;
    size_t start = 0;
    while (index < 4) {
        const size_t dot = text.find('.', start);
        if (dot == std::string_view::npos)
            break;
        parts[index++] = LeadingNumber(text.substr(start, dot - start));
        start = dot + 1;
    }
    // From the top, the parts take 4, 4, 8 and 16 bits, and higher bits are dropped. Parts 1, 2, 3
    // and 4 give 0x12030004.
    return ((((parts[0] << 4) | (parts[1] & 0xF)) << 8 | (parts[2] & 0xFF)) << 16) |
           (parts[3] & 0xFFFF);
}

uint32_t PeekU32LE(const BYTE* bytes)
{
    // Widening before the shift keeps a high top byte out of a signed int's sign bit. The bytes 78
    // 56 34 12 give 0x12345678; the caller guarantees 4 readable bytes.
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

void PokeU32LE(BYTE* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<BYTE>(value >> (8 * i));
}

bool ReadPartHeader(std::span<const BYTE> part, PrivatePartHeader& header)
{
    CByteReader in(part.data(), part.size());
    // Filled locally, so `header` stays unchanged when the part is too short.
    PrivatePartHeader read;
    if (!in.ReadU32LE(read.size) || !in.ReadU32LE(read.signature) || !in.ReadU32LE(read.version) ||
        !in.ReadU32LE(read.size2) || !in.ReadU32LE(read.signature2) ||
        !in.ReadU32LE(read.version2) || !in.ReadU32LE(read.modelId) ||
        !in.ReadU8(read.firstMerge) || !in.ReadU8(read.letterRegion) ||
        part.size() < kPrivatePartHeaderSize)
        return false;
    header = read;
    return true;
}

bool WritePartHeader(std::span<BYTE> part, uint32_t size)
{
    if (part.size() < kPrivatePartHeaderSize)
        return false;
    // Writes size, signature and version twice, at the start and at kPartSize2Offset.
    // IsUsableDefaultImage later compares the two sizes.
    for (const uint32_t base : {uint32_t{0}, kPartSize2Offset}) {
        PokeU32LE(part.data() + base, size);
        PokeU32LE(part.data() + base + 4, kPrivatePartSignature);
        PokeU32LE(part.data() + base + 8, kPrivatePartVersion);
    }
    return true;
}

bool WriteModelIdAndFlags(std::span<BYTE> part, const uint32_t* modelId, uint8_t letterRegion)
{
    if (part.size() < kPrivatePartHeaderSize)
        return false;
    part[kPartFirstMergeOffset] = 1;
    part[kPartLetterRegionOffset] = letterRegion;
    // A null `modelId` keeps the model id already in the part, while both flag bytes are written
    // regardless.
    if (modelId != nullptr)
        PokeU32LE(part.data() + kPartModelIdOffset, *modelId);
    return true;
}

bool IsUsableDefaultImage(std::span<const BYTE> bytesRead, uint32_t partSize)
{
    PrivatePartHeader header;
    // Both lengths must exceed the bare header, and the recorded size must equal `partSize` and
    // lie within the bytes actually read, so a truncated image is refused.
    return partSize > kPrivatePartHeaderSize && bytesRead.size() > kPrivatePartHeaderSize &&
           ReadPartHeader(bytesRead, header) && header.size == header.size2 &&
           header.size == partSize && header.size <= bytesRead.size() &&
           header.VersionKey() == kPrivatePartVersionKey;
}

} // namespace Qvpf
