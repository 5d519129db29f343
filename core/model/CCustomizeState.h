// The flag word of a `*CustomizeFlag:` text: whether a customised edition replaces a feature's
// default and whether it locks the feature to it.
#pragma once

#include <cstdint>

namespace Qvpf {

class CCustomizeState
{
public:
    static constexpr uint16_t CustomizeFlagNone = 0x1;
    static constexpr uint16_t CustomizeFlagDefault = 0x2;
    static constexpr uint16_t CustomizeFlagLocked = 0x4;

    CCustomizeState() = default;
    virtual ~CCustomizeState() = default;

    // Case-sensitive: "DefaultOption" adds 0x2, "NotChange" adds 0x6, "None" sets 0x1; any other
    // text (or null) changes nothing.
    void Parse(const char* text);
    [[nodiscard]] uint16_t Flags() const { return m_flags; }
    [[nodiscard]] bool HasCustomizedDefault() const
    {
        return (m_flags & CustomizeFlagDefault) != 0;
    }
    [[nodiscard]] bool IsLocked() const { return (m_flags & CustomizeFlagLocked) != 0; }

private:
    uint16_t m_flags = 0;
};

} // namespace Qvpf
