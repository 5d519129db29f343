// The owned byte buffer of the SNMP engine.
#include "devmgmt/net/CPmsOctetBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "devmgmt/net/PmcNetStatus.h"
#include "devmgmt/net/PmcOwned.h"

// Keeps its bytes in one malloc block that set and append replace as a whole: the new block is
// filled before the old one is freed, so the source may lie inside the buffer itself. The text and
// buffer overloads only work out a pointer and a length and hand over to the byte forms. Empty
// means a null block with length 0, and clone and the comparisons build on that pair.
CPmsOctetBuffer::~CPmsOctetBuffer()
{
    std::free(m_data);
}

void CPmsOctetBuffer::release()
{
    delete this;
}

CPmsOctetBuffer* CPmsOctetBuffer::create()
{
    return new (std::nothrow) CPmsOctetBuffer;
}

int32_t CPmsOctetBuffer::set(const void* data, uint64_t length)
{
    if (length == 0 || data == nullptr) {
        std::free(m_data);
        m_data = nullptr;
        m_length = 0;
        return kPmcOk;
    }
    // At SIZE_MAX the extra byte for the closing zero would wrap the malloc size to 0.
    if (length >= SIZE_MAX)
        return kPmcNoMemory;
    auto* block = static_cast<uint8_t*>(std::malloc(length + 1));
    if (block == nullptr)
        return kPmcNoMemory;
    std::memcpy(block, data, length);
    block[length] = 0;
    std::free(m_data);
    m_data = block;
    m_length = length;
    return kPmcOk;
}

int32_t CPmsOctetBuffer::set_text(const char* text)
{
    return set(text, text != nullptr ? std::strlen(text) : 0);
}

int32_t CPmsOctetBuffer::append(const void* data, uint64_t length)
{
    if (length == 0 || data == nullptr)
        return kPmcOk;
    if (m_length + length >= SIZE_MAX)
        return kPmcNoMemory;
    auto* block = static_cast<uint8_t*>(std::malloc(m_length + length + 1));
    if (block == nullptr)
        return kPmcNoMemory;
    // An empty buffer has a null block, which memcpy must not be given.
    if (m_length > 0)
        std::memcpy(block, m_data, m_length);
    std::memcpy(block + m_length, data, length);
    block[m_length + length] = 0;
    std::free(m_data);
    m_data = block;
    m_length += length;
    return kPmcOk;
}

int32_t CPmsOctetBuffer::append_text(const char* text)
{
    return text != nullptr ? append(text, std::strlen(text)) : kPmcOk;
}

int32_t CPmsOctetBuffer::append(const CPmsOctetBuffer* other)
{
    // Appending a buffer to itself works: "ab" becomes "abab", as both copies are made before the
    // old block goes.
    return other != nullptr ? append(other->m_data, other->m_length) : kPmcOk;
}

int32_t CPmsOctetBuffer::clone(CPmsOctetBuffer** out) const
{
    if (out == nullptr)
        return kPmcBadArgument;
    *out = nullptr;
    CPmcOwned<CPmsOctetBuffer> copy(create());
    // Cloning an empty buffer passes null and 0 to set, which succeeds and leaves the copy empty.
    if (copy == nullptr || copy->set(m_data, m_length) != kPmcOk)
        return kPmcNoMemory;
    *out = copy.release();
    return kPmcOk;
}

bool CPmsOctetBuffer::equals(const void* data, uint64_t length) const
{
    if (length == 0)
        return m_length == 0;
    return data != nullptr && length == m_length && std::memcmp(data, m_data, length) == 0;
}

bool CPmsOctetBuffer::equals_text(const char* text) const
{
    // The lengths must match too, so the three bytes 61 00 62 do not equal "a".
    return text != nullptr && equals(text, std::strlen(text));
}

bool CPmsOctetBuffer::equals(const CPmsOctetBuffer* other) const
{
    return other != nullptr && equals(other->m_data, other->m_length);
}
