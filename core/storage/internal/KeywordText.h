// Feature keywords as the UTF-16 names the stores keep their values under.
#pragma once

#include <cstddef>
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

} // namespace Qvpf::Internal
