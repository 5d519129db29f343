// Feature keywords as the UTF-16 names the stores keep their values under.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/TextConvert.h"

namespace Qvpf::Internal {

// Utf8ToWide of the keyword. A load converts every keyword it reads, nearly all of them short and
// ASCII: those convert unit for unit on the stack, with no string made.
class CKeywordName
{
public:
    explicit CKeywordName(const char* keyword)
    {
        const std::string_view text(keyword);
        bool ascii = text.size() <= std::size(m_units);
        for (size_t i = 0; ascii && i < text.size(); ++i) {
            ascii = static_cast<unsigned char>(text[i]) < 0x80;
            m_units[i] = static_cast<char16_t>(text[i]);
        }
        if (ascii)
            m_view = std::u16string_view(m_units, text.size());
        else
            m_view = m_other = Utf8ToWide(std::string(text));
    }
    CKeywordName(const CKeywordName&) = delete;
    CKeywordName& operator=(const CKeywordName&) = delete;

    [[nodiscard]] std::u16string_view View() const { return m_view; }

private:
    char16_t m_units[64];
    std::u16string m_other; // a longer or non-ASCII keyword
    std::u16string_view m_view;
};

// A hash of the keyword for the open-addressed keyword indexes, eight bytes a step: a keyword is
// looked up for every value read or written.
[[nodiscard]] inline size_t KeywordHash(std::string_view keyword)
{
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    const auto load = [](const char* at, auto word) {
        std::memcpy(&word, at, sizeof(word));
        return uint64_t{word};
    };
    const char* at = keyword.data();
    const size_t size = keyword.size();
    uint64_t hash = size * kMultiplier;
    const auto mix = [&](uint64_t word) {
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 32;
    };
    size_t done = 0;
    for (; done + 8 <= size; done += 8)
        mix(load(at + done, uint64_t{}));
    // The rest, as the last eight bytes (overlapping the words already taken) or, shorter than
    // that, as two overlapping halves or three of its bytes.
    if (done < size) {
        if (size >= 8)
            mix(load(at + size - 8, uint64_t{}));
        else if (size >= 4)
            mix(load(at, uint32_t{}) | load(at + size - 4, uint32_t{}) << 32);
        else
            mix(uint64_t{static_cast<unsigned char>(at[0])} |
                uint64_t{static_cast<unsigned char>(at[size / 2])} << 8 |
                uint64_t{static_cast<unsigned char>(at[size - 1])} << 16);
    }
    hash ^= hash >> 29;
    hash *= 0xBF58476D1CE4E5B9ull;
    return static_cast<size_t>(hash ^ (hash >> 32));
}

// An open-addressed index of entries by hash: a power of two of places, at least twice the
// entries, each holding an entry + 1 or 0 for a free place, probed linearly. The entries live
// with the owner; `same(entry)` tells whether the entry held at a place is the one asked for.
class COpenIndex
{
public:
    COpenIndex() = default;
    // Room for `entries` entries, none placed yet.
    explicit COpenIndex(size_t entries)
    {
        if (entries == 0)
            return;
        size_t places = 1;
        while (places < entries * 2)
            places *= 2;
        m_places.assign(places, 0);
    }

    // The entry that `same` accepts, or -1.
    template <class TSame>
    [[nodiscard]] int32_t Find(size_t hash, TSame&& same) const
    {
        if (m_places.empty())
            return -1;
        const size_t mask = m_places.size() - 1;
        for (size_t place = hash & mask;; place = (place + 1) & mask) {
            const uint32_t held = m_places[place];
            if (held == 0)
                return -1;
            if (same(held - 1))
                return static_cast<int32_t>(held - 1);
        }
    }

    // Places `entry` unless `same` accepts an entry placed before it (the first of a name wins);
    // the entry now placed for it. No more entries than the constructor was given.
    template <class TSame>
    uint32_t Claim(size_t hash, uint32_t entry, TSame&& same)
    {
        const size_t mask = m_places.size() - 1;
        size_t place = hash & mask;
        for (; m_places[place] != 0; place = (place + 1) & mask) {
            if (same(m_places[place] - 1))
                return m_places[place] - 1;
        }
        m_places[place] = entry + 1;
        return entry;
    }

private:
    std::vector<uint32_t> m_places;
};

} // namespace Qvpf::Internal
