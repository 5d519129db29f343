// Feature keywords as the UTF-16 names the stores keep their values under.
#pragma once

#include <string>
#include <string_view>

#include "core/util/TextConvert.h"

namespace Qvpf::Internal {

// Utf8ToWide of the keyword. A load converts every keyword it reads, nearly all of them ASCII:
// those convert unit for unit, with no copy of the keyword on the way.
[[nodiscard]] inline std::u16string KeywordName(const char* keyword)
{
    const std::string_view text(keyword);
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return Utf8ToWide(std::string(text));
    }
    return std::u16string(text.begin(), text.end());
}

} // namespace Qvpf::Internal
