// Little-endian fields of the machine's stored files: a writer onto a byte string and a bounded
// reader over one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

namespace QvPlatform {

// Appends fields to the string it is given. Counted text is a 32-bit count (bytes, or UTF-16
// units) and then the units, each low byte first.
class CLeWriter
{
public:
    explicit CLeWriter(std::string& out) : m_out(out) {}

    void U8(uint8_t v) { m_out += static_cast<char>(v); }
    void U16(uint16_t v) { Put(v, 2); }
    void U32(uint32_t v) { Put(v, 4); }
    void U64(uint64_t v) { Put(v, 8); }
    void I32(int32_t v) { Put(static_cast<uint32_t>(v), 4); }
    void Text(std::string_view text)
    {
        U32(static_cast<uint32_t>(text.size()));
        m_out += text;
    }
    void Wide(std::u16string_view text)
    {
        U32(static_cast<uint32_t>(text.size()));
        for (const char16_t c : text)
            Put(c, 2);
    }
    void Block(std::span<const BYTE> block)
    {
        U32(static_cast<uint32_t>(block.size()));
        m_out.append(reinterpret_cast<const char*>(block.data()), block.size());
    }

private:
    void Put(uint64_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            m_out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }

    std::string& m_out;
};

// Reads what CLeWriter wrote. Every read checks what is left, and a count is checked against its
// bound and the bytes left before anything is made; after a failed read the reading is over.
class CLeReader
{
public:
    // A bound for counts that only the bytes left limit.
    static constexpr size_t kAnyCount = SIZE_MAX;

    explicit CLeReader(std::string_view bytes) : m_bytes(bytes) {}

    [[nodiscard]] size_t Remaining() const { return m_bytes.size() - m_pos; }

    [[nodiscard]] bool U8(uint8_t& v) { return Get(v, 1); }
    [[nodiscard]] bool U16(uint16_t& v) { return Get(v, 2); }
    [[nodiscard]] bool U32(uint32_t& v) { return Get(v, 4); }
    [[nodiscard]] bool U64(uint64_t& v) { return Get(v, 8); }
    [[nodiscard]] bool I32(int32_t& v)
    {
        uint32_t bits = 0;
        return U32(bits) && (v = static_cast<int32_t>(bits), true);
    }
    [[nodiscard]] bool I64(int64_t& v)
    {
        uint64_t bits = 0;
        return U64(bits) && (v = static_cast<int64_t>(bits), true);
    }
    // A byte that is 0 or 1.
    [[nodiscard]] bool Flag(bool& v)
    {
        uint8_t byte = 0;
        return U8(byte) && byte <= 1 && (v = byte == 1, true);
    }
    // A 32-bit count of at most bound.
    [[nodiscard]] bool Count(size_t& count, size_t bound)
    {
        uint32_t n = 0;
        return U32(n) && n <= bound && (count = n, true);
    }
    // Counted bytes, at most bound of them.
    [[nodiscard]] bool Text(std::string& text, size_t bound)
    {
        size_t n = 0;
        if (!Count(n, bound) || n > Remaining())
            return false;
        text.assign(m_bytes.substr(m_pos, n));
        m_pos += n;
        return true;
    }
    [[nodiscard]] bool Block(std::vector<BYTE>& block, size_t bound)
    {
        size_t n = 0;
        if (!Count(n, bound) || n > Remaining())
            return false;
        const auto* first = reinterpret_cast<const BYTE*>(m_bytes.data() + m_pos);
        block.assign(first, first + n);
        m_pos += n;
        return true;
    }
    // Counted UTF-16 units, at most bound of them.
    [[nodiscard]] bool Wide(std::u16string& text, size_t bound)
    {
        size_t n = 0;
        if (!Count(n, bound) || n > Remaining() / 2)
            return false;
        text.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const auto lo = static_cast<unsigned char>(m_bytes[m_pos + 2 * i]);
            const auto hi = static_cast<unsigned char>(m_bytes[m_pos + 2 * i + 1]);
            text[i] = static_cast<char16_t>(lo | (hi << 8));
        }
        m_pos += 2 * n;
        return true;
    }

private:
    template <typename T>
    bool Get(T& v, int bytes)
    {
        if (Remaining() < static_cast<size_t>(bytes))
            return false;
        uint64_t wide = 0;
        for (int i = 0; i < bytes; ++i)
            wide |= static_cast<uint64_t>(static_cast<unsigned char>(m_bytes[m_pos + i]))
                    << (8 * i);
        v = static_cast<T>(wide);
        m_pos += static_cast<size_t>(bytes);
        return true;
    }

    std::string_view m_bytes;
    size_t m_pos = 0;
};

} // namespace QvPlatform
