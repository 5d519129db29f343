// The accessor base: bounded raw reads and writes, typed numbers and the default text.
#include "core/storage/CFeatureOnDevmode.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/storage/CSettingAccessors.h"

namespace Qvpf {

namespace {

// Moves one feature's value between a settings blob and typed variables, at the place its layout
// record gives. The typed setters and getters check element count and type, convert through a
// small little-endian byte buffer and hand it to WriteRaw or ReadRaw. Those two alone touch the
// blob, after Covers has confirmed that the value lies inside it, and they limit each copy to the
// value's size. Default texts take a separate path: a text set by the caller wins, otherwise the
// description's is looked up once and remembered.
void StoreLE(BYTE* out, uint64_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<BYTE>(value >> (8 * i));
}

// Each byte is widened to 64 bits before the shift, since bytes 4 to 7 move by 32 bits or more.
// The bytes 34 12 give 0x1234.
uint64_t LoadLE(const BYTE* in, size_t bytes)
{
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i)
        value |= uint64_t{in[i]} << (8 * i);
    return value;
}

// Bytes of a signed type's value, sign-extended from the top bit of the last; 0 for other types.
size_t SignedWidth(EFeatureDataType type)
{
    switch (type) {
    case EFeatureDataType::Char:
        return 1;
    case EFeatureDataType::Short:
        return 2;
    case EFeatureDataType::Long:
        return 4;
    default:
        return 0;
    }
}

} // namespace

// The record is copied, so the caller's may go away; the description and the table are kept as
// plain pointers.
CFeatureOnDevmode::CFeatureOnDevmode(const CDeviceDescription_PlugIn* description,
                                     const FeatureLayoutRecord& record, const CSettingTable* table,
                                     int32_t slot)
    : m_record(record), m_description(description), m_settingTable(table), m_slot(slot)
{}

CFeatureOnDevmode::~CFeatureOnDevmode() = default;

bool CFeatureOnDevmode::GetTextInto(ConstSettingsBlob blob, std::string& text)
{
    const char* value = nullptr;
    if (!GetText(blob, value) || value == nullptr)
        return false;
    // A real copy, so the text outlives the next GetText, which may reuse what `value` points to.
    text = value;
    return true;
}

bool CFeatureOnDevmode::Covers(size_t blobSize) const
{
    // A value at offset 10 with 4 bytes needs a blob of at least 14. The empty blob is refused
    // separately, so even a value of 0 bytes at offset 0 fails on it.
    return blobSize != 0 && size_t{m_record.offset} + m_record.ByteSize() <= blobSize;
}

bool CFeatureOnDevmode::HoldsSigned() const
{
    return SignedWidth(Type()) != 0;
}

bool CFeatureOnDevmode::HoldsUnsigned() const
{
    const EFeatureDataType type = Type();
    return type == EFeatureDataType::Bool || type == EFeatureDataType::Byte ||
           type == EFeatureDataType::Word || type == EFeatureDataType::Dword;
}

bool CFeatureOnDevmode::WriteRaw(SettingsBlob blob, const void* source, uint32_t length)
{
    if (length == 0 || !source || !Covers(blob.size()))
        return false;
    const uint32_t size = m_record.ByteSize();
    BYTE* value = blob.data() + m_record.offset;
    // Clearing first leaves no rest of an older, longer value: 6 bytes written to a 32-byte string
    // are followed by 26 zeros.
    std::memset(value, 0, size);
    std::memcpy(value, source, std::min(size, length));
    return true;
}

bool CFeatureOnDevmode::ReadRaw(ConstSettingsBlob blob, void* destination, uint32_t length)
{
    if (length == 0 || !destination || !Covers(blob.size()))
        return false;
    std::memset(destination, 0, length);
    // A destination longer than the value keeps the zeros set above behind the copied bytes, which
    // is what GetUnsigned relies on.
    std::memcpy(destination, blob.data() + m_record.offset, std::min(m_record.ByteSize(), length));
    return true;
}

bool CFeatureOnDevmode::SetString(SettingsBlob blob, const void* data, uint32_t bytes)
{
    return Type() == EFeatureDataType::Str && WriteRaw(blob, data, bytes);
}

bool CFeatureOnDevmode::GetString(ConstSettingsBlob blob, void* buffer, uint32_t bytes)
{
    return Type() == EFeatureDataType::Str && ReadRaw(blob, buffer, bytes);
}

bool CFeatureOnDevmode::SetDouble(SettingsBlob blob, double value)
{
    if (m_record.count != 1)
        return false;
    BYTE bytes[8] = {};
    if (Type() == EFeatureDataType::Float) {
        // The cast rounds to single precision before the bits are taken, so a value such as 0.1
        // does not read back exactly.
        StoreLE(bytes, std::bit_cast<uint32_t>(static_cast<float>(value)), 4);
        return WriteRaw(blob, bytes, 4);
    }
    if (Type() == EFeatureDataType::Double) {
        StoreLE(bytes, std::bit_cast<uint64_t>(value), 8);
        return WriteRaw(blob, bytes, 8);
    }
    return false;
}

bool CFeatureOnDevmode::GetDouble(ConstSettingsBlob blob, double& value)
{
    if (m_record.count != 1)
        return false;
    BYTE bytes[8] = {};
    if (Type() == EFeatureDataType::Float) {
        if (!ReadRaw(blob, bytes, 4))
            return false;
        value = std::bit_cast<float>(static_cast<uint32_t>(LoadLE(bytes, 4)));
        return true;
    }
    if (Type() == EFeatureDataType::Double) {
        if (!ReadRaw(blob, bytes, 8))
            return false;
        value = std::bit_cast<double>(LoadLE(bytes, 8));
        return true;
    }
    return false;
}

bool CFeatureOnDevmode::SetUnsigned(SettingsBlob blob, uint32_t value)
{
    if (m_record.count != 1 || !HoldsUnsigned())
        return false;
    BYTE bytes[4];
    StoreLE(bytes, value, 4);
    // Low bytes come first, so WriteRaw's limit to the value's size drops the high ones: 0x12345
    // in a 2-byte element is stored as 45 23, with no error.
    return WriteRaw(blob, bytes, 4);
}

bool CFeatureOnDevmode::GetUnsigned(ConstSettingsBlob blob, uint32_t& value)
{
    if (m_record.count != 1 || !HoldsUnsigned())
        return false;
    BYTE bytes[4];
    // Asking for 4 bytes whatever the element size is enough, as ReadRaw zero-fills the rest.
    if (!ReadRaw(blob, bytes, 4))
        return false;
    value = static_cast<uint32_t>(LoadLE(bytes, 4));
    return true;
}

bool CFeatureOnDevmode::SetSigned(SettingsBlob blob, int32_t value)
{
    if (m_record.count != 1 || !HoldsSigned())
        return false;
    BYTE bytes[4];
    // Two's complement survives the cut to the low bytes: -2 is FE FF FF FF, and a SHORT keeps FE
    // FF, which GetSigned reads as -2 again.
    StoreLE(bytes, static_cast<uint32_t>(value), 4);
    return WriteRaw(blob, bytes, 4);
}

bool CFeatureOnDevmode::GetSigned(ConstSettingsBlob blob, int32_t& value)
{
    const size_t width = SignedWidth(Type());
    if (m_record.count != 1 || width == 0)
        return false;
    BYTE bytes[4];
    // Only the type's own width is read, because the sign bit must be the top bit of the last byte
    // loaded.
    if (!ReadRaw(blob, bytes, static_cast<uint32_t>(width)))
        return false;
    const uint32_t raw = static_cast<uint32_t>(LoadLE(bytes, width));
    const uint32_t sign = uint32_t{1} << (8 * width - 1);
    // Flipping the sign bit and subtracting it extends the sign without a branch. For a CHAR of
    // 0xFE: 0xFE ^ 0x80 = 0x7E, minus 0x80 wraps to 0xFFFFFFFE, which is -2.
    value = static_cast<int32_t>((raw ^ sign) - sign);
    return true;
}

const char* CFeatureOnDevmode::DescriptionDefault(const CDeviceDescription_PlugIn& description,
                                                  const FeatureLayoutRecord& record)
{
    // A feature without a block has no entry at its default position.
    const DxdNodeRef feature{0, record.node};
    const uint32_t first = description.GetFirstChildIndex(&feature);
    // Index 0 stands for no child. Otherwise the position counts from the first child: first 120
    // and position 2 read entry 122.
    return first != 0 ? description.GetValueByIndex(first + record.defaultPosition) : nullptr;
}

void CFeatureOnDevmode::SetDefaultText(const std::string& text)
{
    m_defaultText = text;
}

void CFeatureOnDevmode::GetDefaultText(std::string& text)
{
    if (!m_defaultText.empty()) {
        text = m_defaultText;
        return;
    }
    // The flag is set along with the lookup because null is a valid result; testing the pointer
    // instead would repeat the search on every call for a feature without a default.
    if (!m_defaultLooked && m_description) {
        m_defaultLooked = true;
        m_descriptionDefault = m_settingTable != nullptr
                                   ? m_settingTable->DefaultOf(m_slot, *m_description)
                                   : DescriptionDefault(*m_description, m_record);
    }
    // A null pointer must not be assigned to a std::string, so a missing default, or a missing
    // description, gives empty text.
    if (m_descriptionDefault != nullptr)
        text = m_descriptionDefault;
    else
        text.clear();
}

} // namespace Qvpf
