// The growable page-description record the cover page is written into, and the spooler that
// holds the drawing back-end's record. Its bytes travel whole to the rendering plug-in as the
// cover-sheet item, so the layout is fixed.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

// Offset 0 the used length, 4 the capacity (unsigned 32-bit each), 8 the data: capacity + 4
// bytes, the data followed by a NUL, then unused bytes.
class PdlBuffer
{
public:
    static constexpr uint32_t kHeaderSize = 8;
    static constexpr uint32_t kInitialCapacity = 1024;
    static constexpr uint32_t kGrowStep = 1024;
    // What the item adds to the capacity: the header and the four spare bytes.
    static constexpr uint32_t kRecordExtra = kHeaderSize + 4;

    // Capacity 1024, length 0, a NUL at the start of the data.
    PdlBuffer();

    [[nodiscard]] uint32_t Length() const;
    [[nodiscard]] uint32_t Capacity() const;
    // The used bytes.
    [[nodiscard]] std::span<const BYTE> Data() const;
    // The whole record, header included: capacity + 12 bytes.
    [[nodiscard]] std::span<const BYTE> Record() const { return m_record; }
    // Empties it as the spooler leaves it: length 0 and a NUL at the start of the data.
    void Clear();

private:
    friend bool AppendPdlBuffer(PdlBuffer& buffer, std::span<const BYTE> bytes);
    void SetU32(size_t at, uint32_t value);

    std::vector<BYTE> m_record;
};

// Appends the bytes; when they do not fit below the capacity the buffer grows to capacity +
// (their count rounded down to 1,024) + 1,024. The data stays NUL-terminated. False, unchanged,
// when the record would pass 4 GiB or cannot be allocated.
bool AppendPdlBuffer(PdlBuffer& buffer, std::span<const BYTE> bytes);
bool AppendPdlBuffer(PdlBuffer& buffer, std::string_view text);

// The holder a print DC's back-end writes into; the buffer is emptied when the spooler goes.
class CXSpooler
{
public:
    CXSpooler() = default;
    virtual ~CXSpooler();
    CXSpooler(const CXSpooler&) = delete;
    CXSpooler& operator=(const CXSpooler&) = delete;

    [[nodiscard]] PdlBuffer& Buffer() { return m_buffer; }

private:
    PdlBuffer m_buffer;
};

} // namespace Qvpf
