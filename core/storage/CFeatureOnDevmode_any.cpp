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
        // As read through a 1,024-byte buffer whose last byte and the value's last are NUL; a
        // record's element size may make the value shorter than its count.
        if (!Covers(blob.size()))
            return false;
        const auto* chars = reinterpret_cast<const char*>(blob.data() + m_record.offset);
        size_t limit = std::min<size_t>(m_record.ByteSize(), kCharBufferSize - 1);
        if (m_record.count != 0)
            limit = std::min<size_t>(limit, std::min<size_t>(m_record.count, kCharBufferSize) - 1);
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
        // The units up to the first NUL of count + 1 of them, as read into a buffer that large
        // with the bytes past the value's end NUL (a record's element size may make the value
        // shorter or longer than its count); nearly always ASCII, which converts unit for unit.
        if (!Covers(blob.size()))
            return false;
        const BYTE* bytes = blob.data() + m_record.offset;
        const size_t available =
            std::min<size_t>(m_record.ByteSize(), 2 * (size_t{m_record.count} + 1));
        const auto unitAt = [&](size_t at) {
            const BYTE high = 2 * at + 1 < available ? bytes[2 * at + 1] : 0;
            return static_cast<char16_t>(bytes[2 * at] | (high << 8));
        };
        size_t units = 0;
        bool ascii = true;
        for (; 2 * units < available; ++units) {
            const char16_t unit = unitAt(units);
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
            wide[i] = unitAt(i);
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
        // The last byte of the value is always NUL; a count of 0 leaves no room even for that. As
        // passed through a 1,024-byte buffer: at most room - 1 characters, and the value's other
        // bytes cleared.
        const size_t room = std::min<size_t>(m_record.count, kCharBufferSize);
        if (room == 0 || !Covers(blob.size()))
            return false;
        BYTE* value = blob.data() + m_record.offset;
        std::memset(value, 0, m_record.ByteSize());
        std::memcpy(value, text,
                    std::min({size_t{m_record.ByteSize()}, std::strlen(text), room - 1}));
        return true;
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
            // Two digits a byte (a last one alone); the bytes the text does not reach are cleared.
            // Only the parsed bytes are held apart: such values run to kilobytes, their texts
            // seldom.
            const uint32_t size = m_record.ByteSize();
            const size_t parsed = (std::strlen(text) + 1) / 2;
            if (parsed > size)
                return false;
            std::vector<BYTE> bytes(parsed);
            DWORD room = static_cast<DWORD>(parsed);
            if (HexToBytes(text, bytes.data(), room) != S_OK || size == 0 || !Covers(blob.size()))
                return false;
            BYTE* value = blob.data() + m_record.offset;
            std::memset(value, 0, size);
            if (parsed != 0)
                std::memcpy(value, bytes.data(), parsed);
            return true;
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
        // Nearly always ASCII, which goes in unit for unit: the units, cut to count - 1, then NUL,
        // as far as the value reaches, and the value's other bytes cleared.
        const size_t length = std::strlen(text);
        if (std::all_of(text, text + length,
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            if (!Covers(blob.size()))
                return false;
            const size_t size = m_record.ByteSize();
            BYTE* value = blob.data() + m_record.offset;
            std::memset(value, 0, size);
            const size_t units = std::min(length, size_t{m_record.count} - 1);
            for (size_t i = 0; i < units && 2 * i < size; ++i)
                value[2 * i] = static_cast<BYTE>(text[i]);
            return true;
        }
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
