// Writes the special-pages setting as the user interface's special-pages list stores it: a
// 4-byte element count, then one record per page (kind byte, length byte, fields), then a 0 byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

namespace QvTest {

// Option values as the chosen options' `*Value:` numbers.
struct SummaryMedia
{
    uint16_t paperSize = 0; // `SPPaperSize`
    uint8_t paperColor = 0; // `SPPaperColor`
    uint8_t paperType = 0;  // `SPPaperType`
    uint8_t interposer = 0; // `SPTray8Inserter`; not kept for page overrides
    uint8_t units = 0;
    uint16_t customLength = 0;
    uint16_t customWidth = 0;
};

class CSpecialPagesSummaryWriter
{
public:
    // Kind 1 (front) or 2 (back), 14 bytes.
    CSpecialPagesSummaryWriter& Cover(bool front, uint8_t coverOption, uint8_t printing,
                                      const SummaryMedia& media)
    {
        Begin(front ? 1 : 2, 14);
        U8(coverOption);
        U16(media.paperSize);
        U8(media.paperColor);
        U8(media.paperType);
        U8(printing);
        U8(media.interposer);
        U8(media.units);
        U16(media.customLength);
        U16(media.customWidth);
        return *this;
    }
    // Kind 3, 17 bytes: `sheets` sheets after page `afterPage`.
    CSpecialPagesSummaryWriter& Insert(uint8_t position, uint16_t sheets, uint16_t afterPage,
                                       const SummaryMedia& media)
    {
        Begin(3, 17);
        U8(position);
        U16(media.paperSize);
        U8(media.paperColor);
        U8(media.paperType);
        U8(media.interposer);
        U8(media.units);
        U16(sheets);
        U16(afterPage);
        U16(media.customLength);
        U16(media.customWidth);
        return *this;
    }
    // Kind 4, 16 bytes: pages `first` to `last`.
    CSpecialPagesSummaryWriter& PageOverride(uint8_t sides, uint16_t first, uint16_t last,
                                             const SummaryMedia& media)
    {
        Begin(4, 16);
        U16(media.paperSize);
        U8(media.paperColor);
        U8(media.paperType);
        U8(sides);
        U8(media.units);
        U16(first);
        U16(last);
        U16(media.customLength);
        U16(media.customWidth);
        return *this;
    }
    // The setting's bytes, zero-filled to `size` when that is larger.
    [[nodiscard]] std::vector<BYTE> Bytes(size_t size = 0) const
    {
        std::vector<BYTE> bytes = {static_cast<BYTE>(m_count), static_cast<BYTE>(m_count >> 8),
                                   static_cast<BYTE>(m_count >> 16),
                                   static_cast<BYTE>(m_count >> 24)};
        bytes.insert(bytes.end(), m_records.begin(), m_records.end());
        bytes.push_back(0);
        if (bytes.size() < size)
            bytes.resize(size, 0);
        return bytes;
    }

private:
    void Begin(uint8_t kind, uint8_t length)
    {
        ++m_count;
        U8(kind);
        U8(length);
    }
    void U8(uint8_t value) { m_records.push_back(value); }
    void U16(uint16_t value)
    {
        U8(static_cast<uint8_t>(value));
        U8(static_cast<uint8_t>(value >> 8));
    }

    uint32_t m_count = 0;
    std::vector<BYTE> m_records;
};

} // namespace QvTest
