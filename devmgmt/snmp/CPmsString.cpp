// The growable text of the SNMP engine.
#include "devmgmt/snmp/CPmsString.h"

#include <cstdlib>
#include <cstring>

#include "devmgmt/snmp/PmsStatus.h"

// Keeps a zero-terminated text in a heap block that grows in size classes, or points at a shared
// empty literal when there is nothing to hold. A capacity of 0 marks the literal, which must be
// neither written nor freed. assign and append work in place while the text and its zero fit;
// otherwise they fill a new block first and free the old one after. A failed allocation leaves the
// string empty, so append then loses the earlier text as well.
CPmsString::CPmsString(const char* text)
{
    assign(text);
}

CPmsString::~CPmsString()
{
    release();
}

void CPmsString::become_empty()
{
    if (m_capacity != 0)
        std::free(m_data);
    m_data = const_cast<char*>(kEmpty);
    m_length = 0;
    m_capacity = 0;
}

void CPmsString::release()
{
    become_empty();
}

uint64_t CPmsString::capacity_class(uint64_t length)
{
    // Picks 64, 128, 256, 512 or 1024 with room for the zero: length 63 gets 64, length 64 gets
    // 128. From 1024 on the block is exact, so 1024 gets 1025.
    for (uint64_t size = 64; size <= 1024; size *= 2) {
        if (length < size)
            return size;
    }
    return length + 1;
}

void CPmsString::assign(const char* data, uint64_t length)
{
    if (data == m_data && length == m_length)
        return;
    if (data == nullptr || length == 0) {
        become_empty();
        return;
    }
    // Strictly less, as the zero needs a byte too. The data may lie inside this very block, hence
    // memmove.
    if (length < m_capacity) {
        std::memmove(m_data, data, length);
        m_data[length] = 0;
        m_length = length;
        return;
    }
    const uint64_t capacity = capacity_class(length);
    auto* block = capacity < SIZE_MAX ? static_cast<char*>(std::malloc(capacity)) : nullptr;
    if (block != nullptr) {
        std::memcpy(block, data, length);
        block[length] = 0;
    }
    // Only now, since data may point into the old block that this frees.
    become_empty();
    if (block == nullptr)
        return;
    m_data = block;
    m_length = length;
    m_capacity = capacity;
}

void CPmsString::assign(const char* text)
{
    assign(text, text != nullptr ? std::strlen(text) : 0);
}

void CPmsString::assign(const CPmsString& other)
{
    if (&other != this)
        assign(other.m_data, other.m_length);
}

void CPmsString::append(const char* data, uint64_t length)
{
    if (data == nullptr || length == 0)
        return;
    const uint64_t total = m_length + length;
    // A total equal to the capacity leaves no byte for the zero and needs a new block: 63
    // characters fit in 64 bytes, 64 do not.
    if (total < m_capacity) {
        std::memmove(m_data + m_length, data, length);
        m_data[total] = 0;
        m_length = total;
        return;
    }
    const uint64_t capacity = capacity_class(total);
    auto* block = capacity < SIZE_MAX ? static_cast<char*>(std::malloc(capacity)) : nullptr;
    if (block != nullptr) {
        std::memcpy(block, m_data, m_length);
        std::memcpy(block + m_length, data, length);
        block[total] = 0;
    }
    become_empty();
    if (block == nullptr)
        return;
    m_data = block;
    m_length = total;
    m_capacity = capacity;
}

void CPmsString::append(const char* text)
{
    if (text != nullptr)
        append(text, std::strlen(text));
}

void CPmsString::append(char c)
{
    append(&c, 1);
}

void CPmsString::erase(uint64_t position, uint64_t count)
{
    if (position >= m_length)
        return;
    // Compared by subtraction, because position + count could overflow for a huge count.
    if (count > m_length - position)
        count = m_length - position;
    if (position == 0 && count == m_length) {
        become_empty();
        return;
    }
    // With 10 characters, erase(4, 3) moves the last 3 down to position 4 and leaves 7.
    std::memmove(m_data + position, m_data + position + count, m_length - position - count);
    m_length -= count;
    m_data[m_length] = 0;
}

uint64_t CPmsString::find(char c, uint64_t start) const
{
    if (c == 0 || start >= m_length)
        return kPmsNoPosition;
    const void* hit = std::memchr(m_data + start, c, m_length - start);
    return hit != nullptr ? static_cast<uint64_t>(static_cast<const char*>(hit) - m_data)
                          : kPmsNoPosition;
}

int CPmsString::compare(const char* text) const
{
    const int result = std::strcmp(m_data, text != nullptr ? text : "");
    // strcmp promises only the sign of its result, so it is reduced to -1, 0 or 1.
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

bool CPmsString::equals(const CPmsString& other) const
{
    // Unlike compare, this also looks at bytes after an embedded zero.
    return m_length == other.m_length && std::memcmp(m_data, other.m_data, m_length) == 0;
}
