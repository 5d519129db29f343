// The stored layout record and the data-type table.
#include "core/storage/FeatureLayoutRecord.h"

#include <cstddef>
#include <span>

namespace Qvpf {

// Turns layout records into stored little-endian bytes and back. Writer and reader share one field
// order, 4+2+2+1+1+1+1 = 12 bytes, so a change to one needs the same change to the other. Records
// of the older 32-byte format are first read with full 32-bit fields, and ToRecord narrows them in
// a separate step.
void WriteLayoutRecord(CByteWriter& out, const FeatureLayoutRecord& record)
{
    out.WriteU32LE(record.node);
    out.WriteU16LE(record.count);
    out.WriteU16LE(record.offset);
    out.WriteU8(record.defaultPosition);
    out.WriteU8(record.orderPosition);
    out.WriteU8(record.elementSize);
    out.WriteU8(record.typeByte);
}

bool ReadLayoutRecord(CByteReader& in, FeatureLayoutRecord& record)
{
    // Every settings container reads some hundred of these: the record is taken whole.
    std::span<const std::byte> bytes;
    if (!in.ReadBytes(kFeatureLayoutRecordSize, bytes))
        return false;
    const auto at = [&](size_t i) { return std::to_integer<uint32_t>(bytes[i]); };
    // The lambda widens each byte to an unsigned 32-bit number, so shifting by 24 cannot reach a
    // sign bit; bytes 01 02 00 00 give 0x0201.
    record.node = at(0) | at(1) << 8 | at(2) << 16 | at(3) << 24;
    record.count = static_cast<uint16_t>(at(4) | at(5) << 8);
    record.offset = static_cast<uint16_t>(at(6) | at(7) << 8);
    record.defaultPosition = static_cast<uint8_t>(at(8));
    record.orderPosition = static_cast<uint8_t>(at(9));
    record.elementSize = static_cast<uint8_t>(at(10));
    record.typeByte = static_cast<uint8_t>(at(11));
    return true;
}

std::optional<FeatureDataTypeRow> FindFeatureDataType(std::string_view name)
{
    for (const FeatureDataTypeRow& row : kFeatureDataTypeTable) {
        if (row.name == name)
            return row;
    }
    return std::nullopt;
}

FeatureLayoutRecord LegacyFeatureLayoutRecord::ToRecord() const
{
    FeatureLayoutRecord record;
    // The casts drop high bits without notice: offset 0x10004 becomes 4. A range check has to use
    // End() on the wide record.
    record.count = static_cast<uint16_t>(count);
    record.offset = static_cast<uint16_t>(offset);
    record.elementSize = static_cast<uint8_t>(elementSize);
    // The mask keeps stray code bits out of the flags; code 10 with pickOne set gives 0x8A.
    record.typeByte = static_cast<uint8_t>(typeCode & kTypeCodeMask);
    if (pickOne)
        record.typeByte |= kTypePickOneBit;
    if (encrypt)
        record.typeByte |= kTypeEncryptBit;
    return record;
}

bool ReadLegacyLayoutRecord(CByteReader& in, LegacyFeatureLayoutRecord& record)
{
    if (in.Remaining() < kLegacyFeatureLayoutRecordSize)
        return false;
    LegacyFeatureLayoutRecord read;
    uint8_t pickOne = 0;
    uint8_t encrypt = 0;
    // 12 + 4*4 + 1 + 1 + 2 = 32, so the reader ends exactly at the next record.
    const bool ok = in.Skip(12) && in.ReadU32LE(read.typeCode) && in.ReadU32LE(read.elementSize) &&
                    in.ReadU32LE(read.count) && in.ReadU32LE(read.offset) && in.ReadU8(pickOne) &&
                    in.ReadU8(encrypt) && in.Skip(2);
    if (!ok)
        return false;
    read.pickOne = pickOne != 0;
    read.encrypt = encrypt != 0;
    record = read;
    return true;
}

} // namespace Qvpf
