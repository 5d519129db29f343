// Where one feature's value lies in a settings blob: the 12-byte stored layout record and the
// table of value data types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/util/CByteReader.h"
#include "core/util/CByteWriter.h"

namespace Qvpf {

// Type codes of the type byte (bits 0-5).
enum class EFeatureDataType : uint8_t
{
    Char = 0,
    Short = 1,
    Long = 2,
    Float = 3,
    Double = 4,
    Bool = 5,
    Bit = 6,
    Byte = 7,
    Word = 8,
    Dword = 9,
    Str = 10,
};

inline constexpr uint8_t kTypeCodeMask = 0x3F;
inline constexpr uint8_t kTypeEncryptBit = 0x40; // `*Security:` "Encrypt"
inline constexpr uint8_t kTypePickOneBit = 0x80; // `*InputType:` "PickOne"

// Stored little-endian and packed in the layout caches (12 bytes): node u32, count u16, offset
// u16, default position u8, order position u8, element size u8, type byte u8. The node is valid
// only for the description it was taken from; the positions count from the feature entry's
// first child.
struct FeatureLayoutRecord
{
    uint32_t node = 0;
    uint16_t count = 0;
    uint16_t offset = 0;
    uint8_t defaultPosition = 0;
    uint8_t orderPosition = 0;
    uint8_t elementSize = 0;
    uint8_t typeByte = 0;

    [[nodiscard]] uint8_t TypeCode() const { return typeByte & kTypeCodeMask; }
    [[nodiscard]] bool IsPickOne() const { return (typeByte & kTypePickOneBit) != 0; }
    [[nodiscard]] bool IsEncrypt() const { return (typeByte & kTypeEncryptBit) != 0; }
    // Bytes of the value in a blob: element size x count.
    [[nodiscard]] uint32_t ByteSize() const { return uint32_t{elementSize} * count; }

    friend bool operator==(const FeatureLayoutRecord&, const FeatureLayoutRecord&) = default;
};

inline constexpr size_t kFeatureLayoutRecordSize = 12;

void WriteLayoutRecord(CByteWriter& out, const FeatureLayoutRecord& record);
// False (record untouched) when fewer than 12 bytes are left.
[[nodiscard]] bool ReadLayoutRecord(CByteReader& in, FeatureLayoutRecord& record);

// One row of the data types a feature's `*DataType:` may name (first field, exact match).
struct FeatureDataTypeRow
{
    std::string_view name;
    EFeatureDataType code;
    uint8_t elementSize; // bytes per element; BIT takes none
};

inline constexpr FeatureDataTypeRow kFeatureDataTypeTable[] = {
    // in type-code order
    {"CHAR", EFeatureDataType::Char, 1},     {"SHORT", EFeatureDataType::Short, 2},
    {"LONG", EFeatureDataType::Long, 4},     {"FLOAT", EFeatureDataType::Float, 4},
    {"DOUBLE", EFeatureDataType::Double, 8}, {"BOOL", EFeatureDataType::Bool, 1},
    {"BIT", EFeatureDataType::Bit, 0},       {"BYTE", EFeatureDataType::Byte, 1},
    {"WORD", EFeatureDataType::Word, 2},     {"DWORD", EFeatureDataType::Dword, 4},
    {"STR", EFeatureDataType::Str, 2},
};

// The row of a data type name (case-sensitive); nothing for a name outside the table.
[[nodiscard]] std::optional<FeatureDataTypeRow> FindFeatureDataType(std::string_view name);

// A record of the older layout-cache format: 32 bytes without a header. Bytes 12, 16, 20 and 24
// hold the type code, element size, count and blob offset as little-endian 32-bit numbers; byte
// 28 is not 0 for a pick-one feature, byte 29 not 0 for an encrypted one; the rest is unused.
struct LegacyFeatureLayoutRecord
{
    uint32_t typeCode = 0;
    uint32_t elementSize = 0;
    uint32_t count = 0;
    uint32_t offset = 0;
    bool pickOne = false;
    bool encrypt = false;

    // One past the value's last byte, from the full 32-bit fields.
    [[nodiscard]] uint64_t End() const { return uint64_t{offset} + uint64_t{elementSize} * count; }
    // The current record with the low 8 or 16 bits of each field (node and positions 0); the
    // type byte takes bits 0-5 of the type code and the pick-one and encrypt flags.
    [[nodiscard]] FeatureLayoutRecord ToRecord() const;
};

inline constexpr size_t kLegacyFeatureLayoutRecordSize = 32;

// False (record untouched) when fewer than 32 bytes are left.
[[nodiscard]] bool ReadLegacyLayoutRecord(CByteReader& in, LegacyFeatureLayoutRecord& record);

} // namespace Qvpf
