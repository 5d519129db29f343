// A small owned byte buffer, always followed by a zero byte so that its data reads as text.
#pragma once

#include <cstdint>

class CPmsOctetBuffer
{
public:
    CPmsOctetBuffer() = default;
    ~CPmsOctetBuffer();
    CPmsOctetBuffer(const CPmsOctetBuffer&) = delete;
    CPmsOctetBuffer& operator=(const CPmsOctetBuffer&) = delete;

    // Destroys a buffer made by create().
    void release();
    [[nodiscard]] uint64_t length() const { return m_length; }
    // Null when empty; otherwise length() bytes and a zero.
    [[nodiscard]] const uint8_t* data() const { return m_data; }
    [[nodiscard]] const char* text() const { return reinterpret_cast<const char*>(m_data); }
    // Copies; length 0 empties. -3 keeps the old contents.
    int32_t set(const void* data, uint64_t length);
    // Length by the terminating zero; null empties.
    int32_t set_text(const char* text);
    // Length 0 changes nothing; -3 keeps the old contents.
    int32_t append(const void* data, uint64_t length);
    // Null changes nothing.
    int32_t append_text(const char* text);
    int32_t append(const CPmsOctetBuffer* other);
    // A new copy in *out (null on failure: -3, or -2 for a null out).
    int32_t clone(CPmsOctetBuffer** out) const;
    // Length 0 equals an empty buffer only.
    [[nodiscard]] bool equals(const void* data, uint64_t length) const;
    [[nodiscard]] bool equals_text(const char* text) const;
    [[nodiscard]] bool equals(const CPmsOctetBuffer* other) const;

    // A new empty buffer on the heap; null when out of memory.
    [[nodiscard]] static CPmsOctetBuffer* create();

private:
    uint64_t m_length = 0;
    uint8_t* m_data = nullptr;
};
