// A growable text with capacity classes; an empty one owns nothing.
#pragma once

#include <cstdint>

class CPmsString
{
public:
    CPmsString() = default;
    explicit CPmsString(const char* text);
    ~CPmsString();
    CPmsString(const CPmsString&) = delete;
    CPmsString& operator=(const CPmsString&) = delete;

    // Frees the owned block; the string is empty afterwards.
    void release();
    // When memory runs out the string becomes empty; nothing is reported.
    void assign(const char* data, uint64_t length);
    void assign(const char* text);
    void assign(const CPmsString& other);
    void append(const char* data, uint64_t length);
    void append(const char* text);
    void append(char c);
    // count kPmsNoPosition: to the end.
    void erase(uint64_t position, uint64_t count);
    // The first position of c at or after start; kPmsNoPosition when none or c is 0.
    [[nodiscard]] uint64_t find(char c, uint64_t start) const;
    [[nodiscard]] uint64_t length() const { return m_length; }
    [[nodiscard]] bool is_empty() const { return m_length == 0; }
    // -1, 0, 1 by unsigned bytes; null compares as the empty text.
    [[nodiscard]] int compare(const char* text) const;
    [[nodiscard]] bool equals(const CPmsString& other) const;
    // Zero-terminated; never null.
    [[nodiscard]] const char* c_str() const { return m_data; }
    // Bytes counting the terminating zero; 0 while no block is owned.
    [[nodiscard]] uint64_t capacity() const { return m_capacity; }

private:
    [[nodiscard]] static uint64_t capacity_class(uint64_t length);
    void become_empty();

    uint64_t m_length = 0;
    uint64_t m_capacity = 0;
    char* m_data = const_cast<char*>(kEmpty);

    static constexpr const char* kEmpty = "";
};
