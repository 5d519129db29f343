// The cover page's page-description record and the back-end's spooler.
#include "ui/fax/PdlBuffer.h"

#include <cstring>
#include <limits>
#include <new>

namespace Qvpf {

// Keeps page-description bytes in one flat record that can be handed over whole. The length and
// capacity live in its first eight bytes and are read back from there, so no separate counters
// have to be kept in step. AppendPdlBuffer grows the record and puts a NUL after the data, while
// Clear resets the length and keeps the capacity.
PdlBuffer::PdlBuffer() : m_record(kInitialCapacity + kRecordExtra, 0)
{
    SetU32(4, kInitialCapacity);
}

uint32_t PdlBuffer::Length() const
{
    uint32_t value = 0;
    std::memcpy(&value, m_record.data(), 4);
    return value;
}

uint32_t PdlBuffer::Capacity() const
{
    uint32_t value = 0;
    std::memcpy(&value, m_record.data() + 4, 4);
    return value;
}

std::span<const BYTE> PdlBuffer::Data() const
{
    return std::span<const BYTE>(m_record).subspan(kHeaderSize, Length());
}

void PdlBuffer::Clear()
{
    SetU32(0, 0);
    m_record[kHeaderSize] = 0;
}

void PdlBuffer::SetU32(size_t at, uint32_t value)
{
    std::memcpy(m_record.data() + at, &value, 4);
}

bool AppendPdlBuffer(PdlBuffer& buffer, std::span<const BYTE> bytes)
{
    const uint64_t length = buffer.Length();
    const uint64_t capacity = buffer.Capacity();
    const uint64_t n = bytes.size();
    // Equality grows too, which keeps the length below the capacity: 1,023 bytes fit an empty new
    // buffer, while 1,024 take it to 1,024 + 1,024 + 1,024 = 3,072.
    if (n >= capacity - length) {
        const uint64_t grown =
            capacity + (n / PdlBuffer::kGrowStep) * PdlBuffer::kGrowStep + PdlBuffer::kGrowStep;
        if (grown + PdlBuffer::kRecordExtra > std::numeric_limits<uint32_t>::max())
            return false;
        try {
            // Resizing comes before any header change, so a failure leaves the record intact. It
            // may move the storage, so `bytes` must not point into this buffer.
            buffer.m_record.resize(static_cast<size_t>(grown + PdlBuffer::kRecordExtra), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        buffer.SetU32(4, static_cast<uint32_t>(grown));
    }
    if (n > 0)
        std::memcpy(buffer.m_record.data() + PdlBuffer::kHeaderSize + length, bytes.data(), n);
    buffer.m_record[PdlBuffer::kHeaderSize + length + n] = 0;
    buffer.SetU32(0, static_cast<uint32_t>(length + n));
    return true;
}

bool AppendPdlBuffer(PdlBuffer& buffer, std::string_view text)
{
    return AppendPdlBuffer(
        buffer, std::span<const BYTE>(reinterpret_cast<const BYTE*>(text.data()), text.size()));
}

CXSpooler::~CXSpooler()
{
    m_buffer.Clear();
}

} // namespace Qvpf
