// Feature keywords as the UTF-16 names the stores keep their values under.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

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

} // namespace Qvpf::Internal
