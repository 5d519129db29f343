// Bounded text copies into fixed fields, and wiping of secrets.
#pragma once

#include <cstddef>

// Copies at most capacity - 1 characters of the text (up to its zero) and terminates it; a null
// text gives the empty text. The destination always holds a terminated text that fits.
inline void psw_copy_text(char* destination, size_t capacity, const char* text)
{
    if (destination == nullptr || capacity == 0)
        return;
    size_t length = 0;
    if (text != nullptr)
        while (length + 1 < capacity && text[length] != '\0') {
            destination[length] = text[length];
            ++length;
        }
    destination[length] = '\0';
}

// The length of a text inside a field that may lack its terminator: at most capacity.
inline size_t psw_field_length(const char* field, size_t capacity)
{
    size_t length = 0;
    while (length < capacity && field[length] != '\0')
        ++length;
    return length;
}

// Clears memory that held a secret; the writes are not optimised away.
inline void psw_wipe(void* memory, size_t size)
{
    volatile unsigned char* bytes = static_cast<volatile unsigned char*>(memory);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = 0;
}
