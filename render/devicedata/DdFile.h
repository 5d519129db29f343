// The device-data files of a printer model: the .DDD file and its .cdd companion, each held as
// a private copy of its bytes, with the information block's fields, stored strings (complemented
// text or references to resource strings) and typed values. Every offset, count and length in a
// file is checked against its size; a read past it fails with kDdBadRead.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "render/base/DeviceDataTypes.h"

namespace Qvpf {

// A bounded reader over a file's bytes.
class CDdCursor
{
public:
    CDdCursor(const DdFile& file, size_t position) : m_bytes(file.bytes), m_position(position) {}

    [[nodiscard]] bool Skip(size_t count);
    [[nodiscard]] bool ReadU8(uint8_t& value);
    [[nodiscard]] bool ReadU16(uint16_t& value);
    [[nodiscard]] bool ReadU32(uint32_t& value);
    // A view of the next `count` bytes, advancing past them.
    [[nodiscard]] bool Take(size_t count, std::span<const uint8_t>& out);
    [[nodiscard]] size_t Position() const { return m_position; }
    [[nodiscard]] size_t Remaining() const
    {
        return m_position <= m_bytes.size() ? m_bytes.size() - m_position : 0;
    }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_position;
};

// Opens the .DDD file of the path (extension "DDD", any case) and its .cdd companion.
// On failure both records are closed.
uint32_t OpenDeviceDataFiles(LPCWSTR path, DdFile* ddd, DdFile* cdd);
// 0 when the record was open, 1 otherwise; frees its bytes and, for the .DDD record, the pair's
// string cache.
uint32_t CloseDdFile(DdFile* file);

// The .DDD format version of the last successful open in this process.
[[nodiscard]] uint32_t ProcessDdFormatVersion();

// Element `index` (from 0) of a fixed-size field; an index at or beyond the count reads element
// 0. `out` receives `elementSize` bytes.
uint32_t ReadInfoFieldElement(const DdFile* file, uint16_t field, uint16_t elementSize,
                              uint16_t index, void* out);
// The element as a little-endian number of 1, 2 or 4 bytes; 0 on failure.
[[nodiscard]] uint32_t GetInfoFieldValue(const DdFile* file, uint16_t field, uint16_t elementSize,
                                         uint16_t index);
// String element `index` of a field; an index at or beyond the count fails with kDdBadRead.
uint32_t ReadInfoFieldString(DdFile* file, uint16_t field, uint16_t index, std::u16string& out);
// The same, or nothing on failure.
[[nodiscard]] std::optional<std::u16string> GetInfoFieldString(DdFile* file, uint16_t field,
                                                               uint16_t index);

// Decodes a stored string of the file (its bytes without the length before them).
uint32_t ReadDdString(DdFile* file, std::span<const uint8_t> stored, std::u16string& out);
// A stored string: u16 length, then the bytes; a length of 0 gives an empty string.
uint32_t ReadDdStringAt(DdFile* file, CDdCursor& cursor, std::u16string& out);
// Byte length of a decoded string with its terminator.
[[nodiscard]] inline uint32_t DdStringBytes(const std::u16string& text)
{
    return static_cast<uint32_t>((text.size() + 1) * 2);
}

uint32_t ReadDdTypedValue(DdFile* file, CDdCursor& cursor, DdTypedValue& out);

} // namespace Qvpf
