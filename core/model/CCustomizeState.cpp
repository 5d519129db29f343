// The flag word of a `*CustomizeFlag:` text.
#include "core/model/CCustomizeState.h"

#include <string_view>

namespace Qvpf {

void CCustomizeState::Parse(const char* text)
{
    // Flags build up over calls: "DefaultOption" and then "NotChange" leave 0x6, while "None"
    // replaces the whole word with 0x1.
    if (text == nullptr)
        return;
    const std::string_view flag(text);
    if (flag == "DefaultOption")
        m_flags |= CustomizeFlagDefault;
    else if (flag == "NotChange")
        m_flags |= CustomizeFlagDefault | CustomizeFlagLocked;
    else if (flag == "None")
        m_flags = CustomizeFlagNone;
}

} // namespace Qvpf
