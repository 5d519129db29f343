// The value accessor: text forms of every data type but pick-one options.
#include "core/storage/CFeatureOnDevmode_any.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/util/HexText.h"
#include "core/util/NumberText.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

// CHAR texts pass through a buffer of this size, so they keep at most 1,023 characters.
constexpr size_t kCharBufferSize = 1024;

constexpr const char* kTrueText = "True";
constexpr const char* kFalseText = "False";

template <typename T>
std::string Printed(const char* format, T value)
{
    const int length = std::snprintf(nullptr, 0, format, value);
    if (length <= 0)
        return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(static_cast<size_t>(length));
    return text;
}

// Plain decimal, as "%ld" and "%lu" print it; every setting read formats one.
template <typename T>
void AssignDecimal(std::string& text, T value)
{
    char buffer[24];
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value);
    text.assign(buffer, result.ptr);
}

} // namespace

CFeatureOnDevmode_any::CFeatureOnDevmode_any(const CDeviceDescription_PlugIn* description,
                                             const FeatureLayoutRecord& record,
                                             const CSettingTable* table, int32_t slot)
    : CFeatureOnDevmode(description, record, table, slot)
{}

CFeatureOnDevmode_any::~CFeatureOnDevmode_any() = default;

bool CFeatureOnDevmode_any::IsByteArray() const
{
    return Type() == EFeatureDataType::Byte && m_record.count > 1;
}

const char* CFeatureOnDevmode_any::InternText(std::string text)
{
    // Nearly every accessor hands out a single text in its life: that one needs no node of the set.
    if (!m_firstTextKept) {
        m_firstText = std::move(text);
        m_firstTextKept = true;
        return m_firstText.c_str();
    }
    if (text == m_firstText)
        return m_firstText.c_str();
    return m_texts.insert(std::move(text)).first->c_str();
}

bool CFeatureOnDevmode_any::GetTextInto(ConstSettingsBlob blob, std::string& text)
{
    // Every setting a container reads comes here: its text is made in the caller's string, not
    // kept as GetText keeps it.
    if (Type() == EFeatureDataType::Bool) {
        uint32_t value = 0;
        if (!GetUnsigned(blob, value))
            return false;
        text = value != 0 ? kTrueText : kFalseText;
        return true;
    }
    return FormatText(blob, text);
}

bool CFeatureOnDevmode_any::GetText(ConstSettingsBlob blob, const char*& text)
{
    if (Type() == EFeatureDataType::Bool) {
        uint32_t value = 0;
        const bool read = GetUnsigned(blob, value);
        text = read && value != 0 ? kTrueText : kFalseText;
        return read;
    }
    if (IsByteArray()) {
        // Straight from the blob: such values run to kilobytes.
        if (!FormatText(blob, m_byteArrayText))
            return false;
        text = m_byteArrayText.c_str();
        return true;
    }
    std::string formatted;
    if (!FormatText(blob, formatted))
        return false;
    text = InternText(std::move(formatted));
    return true;
}

bool CFeatureOnDevmode_any::FormatText(ConstSettingsBlob blob, std::string& text)
{
    switch (Type()) {
    case EFeatureDataType::Char: {
        // As read through a 1,024-byte buffer whose last byte and the value's last are NUL.
        if (!Covers(blob.size()))
            return false;
        const size_t room = std::min<size_t>(m_record.count, kCharBufferSize);
        const auto* chars = reinterpret_cast<const char*>(blob.data() + m_record.offset);
        const size_t limit = room == 0 ? 0 : room - 1;
        size_t length = 0;
        while (length < limit && chars[length] != '\0')
            ++length;
        text.assign(chars, length);
        return true;
    }
    case EFeatureDataType::Short:
    case EFeatureDataType::Long: {
        int32_t value = 0;
        if (!GetSigned(blob, value))
            return false;
        AssignDecimal(text, value);
        return true;
    }
    case EFeatureDataType::Float:
    case EFeatureDataType::Double: {
        // Sized to the text: "%lf" of a large double runs to over 300 characters.
        double value = 0.0;
        if (!GetDouble(blob, value))
            return false;
        text = Printed("%lf", value);
        return true;
    }
    case EFeatureDataType::Bool:
        return false; // the callers answer it themselves
    case EFeatureDataType::Byte:
        if (IsByteArray()) {
            if (!Covers(blob.size()))
                return false;
            text = BytesToHex(std::as_bytes(blob.subspan(m_record.offset, m_record.ByteSize())));
            return true;
        }
        [[fallthrough]];
    case EFeatureDataType::Bit:
    case EFeatureDataType::Word:
    case EFeatureDataType::Dword: {
        uint32_t value = 0;
        if (!GetUnsigned(blob, value))
            return false;
        AssignDecimal(text, value);
        return true;
    }
    case EFeatureDataType::Str: {
        // The units up to the first NUL, at most count of them; nearly always ASCII, which
        // converts unit for unit.
        if (!Covers(blob.size()))
            return false;
        const BYTE* bytes = blob.data() + m_record.offset;
        size_t units = 0;
        bool ascii = true;
        for (; units < m_record.count; ++units) {
            const auto unit = static_cast<char16_t>(bytes[2 * units] | (bytes[2 * units + 1] << 8));
            if (unit == u'\0')
                break;
            ascii = ascii && unit < 0x80;
        }
        if (ascii) {
            text.resize(units);
            for (size_t i = 0; i < units; ++i)
                text[i] = static_cast<char>(bytes[2 * i]);
            return true;
        }
        std::u16string wide(units, u'\0');
        for (size_t i = 0; i < units; ++i)
            wide[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        text = WideToUtf8(std::move(wide));
        return true;
    }
    }
    return false;
}

bool CFeatureOnDevmode_any::SetText(SettingsBlob blob, const char* text)
{
    if (!text)
        return false;
    switch (Type()) {
    case EFeatureDataType::Char: {
        // The last byte of the value is always NUL; a count of 0 leaves no room even for that.
        const size_t room = std::min<size_t>(m_record.count, kCharBufferSize);
        if (room == 0)
            return false;
        char buffer[kCharBufferSize] = {};
        const size_t length = std::strlen(text);
        std::memcpy(buffer, text, std::min(length, room));
        buffer[room - 1] = '\0';
        return WriteRaw(blob, buffer, static_cast<uint32_t>(std::min(length + 1, room)));
    }
    case EFeatureDataType::Short:
    case EFeatureDataType::Long: {
        int32_t value = 0;
        return ParseDecimalInt(text, value) && SetSigned(blob, value);
    }
    case EFeatureDataType::Float:
    case EFeatureDataType::Double: {
        // Read as "%lf" reads: text that holds no number stores 0.0.
        char* end = nullptr;
        double value = std::strtod(text, &end);
        if (end == text)
            value = 0.0;
        return SetDouble(blob, value);
    }
    case EFeatureDataType::Bool:
        return SetUnsigned(blob, std::strcmp(text, kFalseText) == 0 ? 0 : 1);
    case EFeatureDataType::Byte:
        if (IsByteArray()) {
            std::vector<BYTE> bytes(m_record.ByteSize(), 0);
            DWORD size = static_cast<DWORD>(bytes.size());
            if (HexToBytes(text, bytes.data(), size) != S_OK)
                return false;
            return WriteRaw(blob, bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
        [[fallthrough]];
    case EFeatureDataType::Bit:
    case EFeatureDataType::Word:
    case EFeatureDataType::Dword: {
        uint32_t value = 0;
        return ParseDecimalUInt(text, value) && SetUnsigned(blob, value);
    }
    case EFeatureDataType::Str: {
        if (m_record.count == 0)
            return false;
        std::u16string wide = Utf8ToWide(text);
        if (wide.size() > size_t{m_record.count} - 1)
            wide.resize(size_t{m_record.count} - 1);
        std::vector<BYTE> bytes;
        bytes.reserve((wide.size() + 1) * 2);
        for (char16_t unit : wide) {
            bytes.push_back(static_cast<BYTE>(unit & 0xFF));
            bytes.push_back(static_cast<BYTE>(unit >> 8));
        }
        bytes.insert(bytes.end(), {0, 0});
        return SetString(blob, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    }
    return false;
}

} // namespace Qvpf
