// The stored layout record and the data-type table.
#include "core/storage/FeatureLayoutRecord.h"

namespace Qvpf {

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
    if (in.Remaining() < kFeatureLayoutRecordSize)
        return false;
    FeatureLayoutRecord read;
    const bool ok = in.ReadU32LE(read.node) && in.ReadU16LE(read.count) &&
                    in.ReadU16LE(read.offset) && in.ReadU8(read.defaultPosition) &&
                    in.ReadU8(read.orderPosition) && in.ReadU8(read.elementSize) &&
                    in.ReadU8(read.typeByte);
    if (ok)
        record = read;
    return ok;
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
    record.count = static_cast<uint16_t>(count);
    record.offset = static_cast<uint16_t>(offset);
    record.elementSize = static_cast<uint8_t>(elementSize);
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
