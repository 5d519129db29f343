// The conversion table of one Windows code page, over tables generated from the host's iconv.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/WinTypes.h"

namespace QvPlatform {

struct CCodePageSpan;

class CCodePageTable
{
public:
    static constexpr char16_t kNoChar = 0xFFFF;  // bytes without a character
    static constexpr uint16_t kNoBytes = 0xFFFF; // a character without bytes

    // The table of a real code page number (not CP_ACP and the like, not UTF-8); null when the
    // layer does not know it. Immutable, so safe on any thread.
    static const CCodePageTable* Find(UINT codePage);

    // Every code page number the layer knows.
    static std::span<const UINT> KnownCodePages();

    UINT CodePage() const { return m_codePage; }
    bool IsDbcs() const { return m_dbcs; }
    bool IsLeadByte(uint8_t b) const { return m_lead[b]; }
    // The character of a single byte; kNoChar for lead bytes and bytes the code page leaves out.
    char16_t DecodeByte(uint8_t b) const { return m_single[b]; }
    // The character of a lead and a trail byte; kNoChar when the pair means nothing.
    char16_t DecodePair(uint8_t lead, uint8_t trail) const;
    // The bytes for a character: a byte, or lead << 8 | trail; best-fit forms included; kNoBytes
    // when there is none.
    uint16_t Encode(char16_t c) const;
    // True when Encode gives bytes that decode back to the same character.
    bool IsExact(char16_t c) const;
    // Ranges of lead bytes as CPINFO holds them: pairs, ended by 0,0 (at most five ranges).
    const std::array<BYTE, 12>& LeadByteRanges() const { return m_leadRanges; }
    char16_t UnicodeDefaultChar() const { return m_unicodeDefault; }
    std::u16string_view Name() const { return m_name; }

private:
    friend struct CCodePageTables;

    UINT m_codePage = 0;
    bool m_dbcs = false;
    std::array<bool, 256> m_lead{};
    const uint16_t* m_single = nullptr;      // 256 units
    const CCodePageSpan* m_encode = nullptr; // by high byte of the character
    const CCodePageSpan* m_pairs = nullptr;  // by lead byte, for DBCS only
    std::array<BYTE, 12> m_leadRanges{};
    char16_t m_unicodeDefault = u'?';
    std::u16string_view m_name;
};

} // namespace QvPlatform
