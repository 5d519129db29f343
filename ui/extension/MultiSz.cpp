// The string lists.
#include "ui/extension/MultiSz.h"

#include <cstring>

namespace Qvps {

namespace {

// The length of the string at `text`, looking at most `room` bytes; `room` when unended.
size_t BoundedLength(const char* text, size_t room)
{
    const void* nul = std::memchr(text, 0, room);
    return nul == nullptr ? room : static_cast<size_t>(static_cast<const char*>(nul) - text);
}

// The bytes of a list's strings with their NULs, and their number, reading at most `room` bytes;
// false when they do not fit there with the closing NUL.
bool MeasureList(const char* list, size_t room, size_t& bytes, size_t& strings)
{
    bytes = 0;
    strings = 0;
    // For "ab", "c" and the closing NUL this counts 5 bytes and 2 strings, and the list needs a
    // room of 6. A string with no NUL inside the room pushes `bytes` to room + 1, which ends the
    // loop and fails the test below.
    while (bytes < room && list[bytes] != 0) {
        const size_t length = BoundedLength(list + bytes, room - bytes);
        bytes += length + 1;
        ++strings;
    }
    return bytes + 1 <= room;
}

} // namespace

size_t CMultiSzA::After(size_t position) const
{
    if (position >= m_end)
        return m_end;
    // The byte at `m_end` is kept at NUL and every string before it has its own, so strlen stays
    // inside the buffer. `position` must be the start of a string, or the result is the rest of
    // one.
    return position + std::strlen(m_buffer + position) + 1;
}

size_t CMultiSzA::Skip(size_t position, size_t strings) const
{
    for (size_t i = 0; i < strings && position < m_end; ++i)
        position = After(position);
    return position;
}

void CMultiSzA::Assign(const char* list)
{
    // The old content goes first, so a refused list leaves an empty one, and `list` must not point
    // into this object's own buffer. The separator is kept.
    std::memset(m_buffer, 0, sizeof(m_buffer));
    m_count = 0;
    m_cursor = 0;
    m_end = 0;
    if (list == nullptr || list[0] == 0)
        return;
    size_t bytes = 0;
    size_t strings = 0;
    if (!MeasureList(list, kCapacity, bytes, strings))
        return;
    std::memcpy(m_buffer, list, bytes);
    // With a separator each string holds a name and a value and counts twice: "a=1" and "b=2" give
    // 4. Without one, name and value are already two strings, and the same two pairs give 4 as
    // well.
    m_count = static_cast<int32_t>(strings * (m_separator != 0 ? 2 : 1));
    m_end = bytes;
}

const char* CMultiSzA::Next()
{
    if (m_buffer[m_cursor] == 0)
        return nullptr;
    // The cursor moves only when there is a next string. At the end it stays on the last one, so
    // further calls keep returning null, and the first string is never returned by this method: it
    // is read through Data().
    const size_t next = After(m_cursor);
    if (next >= m_end)
        return nullptr;
    m_cursor = next;
    return m_buffer + m_cursor;
}

bool CMultiSzA::Add(const char* text)
{
    if (text == nullptr || text[0] == 0)
        return false;
    // A text without a NUL in its first 3072 bytes measures as the full capacity, which the room
    // test then refuses.
    const size_t length = BoundedLength(text, kCapacity);
    // The string, its NUL and the list's closing NUL.
    if (m_end + length + 2 > kCapacity)
        return false;
    std::memcpy(m_buffer + m_end, text, length);
    m_buffer[m_end + length] = 0;
    m_end += length + 1;
    m_buffer[m_end] = 0;
    ++m_count;
    return true;
}

bool CMultiSzA::Contains(const char* text) const
{
    if (text == nullptr)
        return false;
    for (size_t at = 0; at < m_end; at = After(at))
        if (std::strcmp(m_buffer + at, text) == 0)
            return true;
    return false;
}

bool CMultiSzA::AddList(const char* list)
{
    if (list == nullptr)
        return false;
    size_t bytes = 0;
    size_t strings = 0;
    // Measuring against the room left comes before any write, so a list that does not fit changes
    // nothing. An empty list measures 0 bytes and succeeds without adding anything.
    if (!MeasureList(list, kCapacity - m_end, bytes, strings))
        return false;
    std::memcpy(m_buffer + m_end, list, bytes);
    m_end += bytes;
    m_buffer[m_end] = 0;
    m_count += static_cast<int32_t>(strings);
    return true;
}

const char* CMultiSzA::At(int32_t index) const
{
    if (index < 0 || index >= m_count)
        return nullptr;
    const size_t at = Skip(0, static_cast<size_t>(index));
    return at < m_end ? m_buffer + at : nullptr;
}

const char* CMultiSzPairA::FindName(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    const size_t length = std::strlen(name);
    for (size_t at = 0; at < m_end; at = After(at)) {
        const char* entry = m_buffer + at;
        if (std::strncmp(entry, name, length) != 0)
            continue;
        // Equal over `length` characters means the entry is at least that long, so this index is
        // readable. The check keeps "Tray" from matching "Tray2=1", where the next character is
        // "2".
        const char next = entry[length];
        if (next == 0 || (m_separator != 0 && next == m_separator))
            return entry;
    }
    return nullptr;
}

const char* CMultiSzPairA::GetValue(const char* name) const
{
    const char* entry = FindName(name);
    if (entry == nullptr)
        return nullptr;
    const size_t length = std::strlen(name);
    // "A=1" gives "1" for "A", and "A=" gives an empty string; an entry that is the bare name "A"
    // gives null.
    if (m_separator != 0)
        return entry[length] == m_separator ? entry + length + 1 : nullptr;
    if (entry[length] != 0)
        return nullptr;
    // Only a name, at an even position among the strings, has a value after it.
    size_t index = 0;
    // Walks from the start to find the entry's place. In "A", "1", "B", "2", the name "B" is at 2
    // and gives "2", while "1" is at 1, a value, and gives null.
    for (size_t at = 0; at < m_end && m_buffer + at != entry; at = After(at))
        ++index;
    if (index % 2 != 0)
        return nullptr;
    const size_t value = After(static_cast<size_t>(entry - m_buffer));
    // A name that ends the list without a value puts After at `m_end`, hence null.
    return value < m_end ? m_buffer + value : nullptr;
}

bool CMultiSzPairA::HasName(const char* name) const
{
    return name != nullptr && FindName(name) != nullptr;
}

const char* CMultiSzPairA::NextPair()
{
    if (m_buffer[m_cursor] == 0)
        return nullptr;
    // Steps two strings with separator 0 and one otherwise, and like Next leaves the cursor in
    // place at the end.
    const size_t next = Skip(m_cursor, StringsPerPair());
    if (next >= m_end)
        return nullptr;
    m_cursor = next;
    return m_buffer + m_cursor;
}

const char* CMultiSzPairA::PairAt(int32_t index) const
{
    if (index < 0 || index >= m_count)
        return nullptr;
    // The count is twice the number of pairs, so an index can pass the test above and still lie
    // beyond the last pair. With two pairs and index 3, Skip stops at `m_end` and the result is
    // null.
    const size_t at = Skip(0, static_cast<size_t>(index) * StringsPerPair());
    return at < m_end ? m_buffer + at : nullptr;
}

} // namespace Qvps
