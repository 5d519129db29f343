// Packs spooler information records into a caller's buffer: records first, then their data.
#pragma once

#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/WinSpool.h"
#include "platform/WinTypes.h"

namespace QvPlatform {

// Places variable data after the records. Without a buffer it only measures.
class CInfoPacker
{
public:
    CInfoPacker(BYTE* buffer, size_t recordBytes) : m_buffer(buffer), m_used(recordBytes) {}

    // A NUL-terminated copy of the text; null while measuring.
    LPWSTR String(std::u16string_view text)
    {
        BYTE* at = Reserve((text.size() + 1) * 2, 2);
        if (at == nullptr)
            return nullptr;
        std::memcpy(at, text.data(), text.size() * 2);
        at[text.size() * 2] = 0;
        at[text.size() * 2 + 1] = 0;
        return reinterpret_cast<LPWSTR>(at);
    }

    // The text, or null for an absent one.
    LPWSTR OptionalString(const std::optional<std::u16string>& text)
    {
        return text ? String(*text) : nullptr;
    }

    // A NUL-terminated copy of 8-bit text (an ANSI record's); null while measuring.
    LPSTR StringA(std::string_view text)
    {
        BYTE* at = Reserve(text.size() + 1, 1);
        if (at == nullptr)
            return nullptr;
        std::memcpy(at, text.data(), text.size());
        at[text.size()] = 0;
        return reinterpret_cast<LPSTR>(at);
    }

    // A copy of raw bytes aligned for the structure they hold (a DEVMODE, value data).
    BYTE* Bytes(std::span<const BYTE> bytes, size_t alignment)
    {
        BYTE* at = Reserve(bytes.size(), alignment);
        if (at != nullptr && !bytes.empty())
            std::memcpy(at, bytes.data(), bytes.size());
        return at;
    }

    size_t Used() const { return m_used; }

private:
    BYTE* Reserve(size_t bytes, size_t alignment)
    {
        m_used = (m_used + alignment - 1) / alignment * alignment;
        BYTE* at = m_buffer ? m_buffer + m_used : nullptr;
        m_used += bytes;
        return at;
    }

    BYTE* m_buffer;
    size_t m_used;
};

// Packs count records of type T by fill(index, record, packer), measuring first. FALSE with
// ERROR_INSUFFICIENT_BUFFER (or the shortError given) and the size in *needed when the buffer
// is short, ERROR_INVALID_USER_BUFFER for a null buffer that claims a size.
template <class T, class Fill>
DWORD PackRecords(size_t count, Fill&& fill, BYTE* buffer, DWORD bufferSize, DWORD* needed,
                  DWORD shortError = ERROR_INSUFFICIENT_BUFFER)
{
    if (buffer == nullptr && bufferSize != 0)
        return ERROR_INVALID_USER_BUFFER;
    CInfoPacker measure(nullptr, count * sizeof(T));
    for (size_t i = 0; i < count; ++i) {
        T scratch{};
        fill(i, scratch, measure);
    }
    *needed = static_cast<DWORD>(measure.Used());
    if (bufferSize < measure.Used())
        return shortError;
    CInfoPacker pack(buffer, count * sizeof(T));
    for (size_t i = 0; i < count; ++i) {
        T* record = new (buffer + i * sizeof(T)) T{};
        fill(i, *record, pack);
    }
    return ERROR_SUCCESS;
}

} // namespace QvPlatform
