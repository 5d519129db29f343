// The header page before each fax sub-job: its texts laid out from four row tables, and the
// device's own tagged binary records (big-endian) that carry them, its fonts and its graphic.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "render/base/RmSubJobTypes.h"
#include "platform/WinTypes.h"

namespace Qvpf {

struct RmPdev;

inline constexpr size_t kHeaderTextItemsMax = 40;
inline constexpr size_t kHeaderTextUnits = 129; // with the terminating zero
inline constexpr size_t kHeaderBlockBytes = 19;

// One text of the page: position in 0.1 mm, size in decipoints, the device font (2 the second).
struct HeaderTextItem
{
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t fontSize = 0;
    int16_t fontKind = 0;
    std::u16string text;
};

// One row of the tables: where and how the text of its kind is set.
struct HeaderRow
{
    int16_t kind;
    int16_t stringId[2]; // by variant; 0 without one
    int16_t fontKind;
    int16_t centred;
    int16_t yMode;
    int16_t fontSize;
    int16_t x[2];        // by variant
    int16_t y;
    int16_t charsPerLine;
    int16_t maxLines;
    int16_t lineStep;
    bool firstVariantOnly;
};

// The texts a header page is made of: the sub-job's entry and list header, and the settings.
struct HeaderPageTexts
{
    uint16_t entryKind = 0;          // 1 leaves out the rows of kinds 7 and 8
    std::u16string entryText;        // row kind 8
    uint16_t prefixSelector = 0;     // 2 the prefix of setting 5141, 1 that of 5143
    std::u16string entryName;        // row kind 2
    std::u16string entryNumber;      // row kind 4
    std::u16string listTexts[2];     // row kinds 9 and 10
    bool secondVariant = false;      // setting 1804
    bool ownSender = false;          // setting 379 = 1
    std::u16string senderTitle;      // setting 1805 (row kind 0)
    std::u16string senderName;       // setting 1806
    uint16_t firstChoice = 0;        // setting 1807 (row kind 3)
    uint16_t secondChoice = 0;       // setting 1808 (row kind 5)
    bool prefixOn = false;           // setting 1809
    std::u16string prefixes[2];      // settings 5141 and 5143, at most 7 characters each
    std::u16string coverTexts[4];    // settings 1820-1823 (table 3's kinds 2, 4, 6, 8)
};

// The sub-job list: a header whose u16 at byte 16 counts the entries that follow it.
inline constexpr size_t kSubJobListHeaderBytes = 1442;
inline constexpr size_t kSubJobEntryBytes = 742;
// Entry n (from 0) copied out: 1, or 0 when n is not below the count or the list is shorter
// than the count says.
int CopySubJobEntry(std::span<const uint8_t> list, uint16_t n, std::span<uint8_t> entryOut);
// The sub-job's texts from its page record (the entry, then the list header's two texts at bytes
// 742 and 824), each read up to its zero or its field's end, into `texts`.
void ReadSubJobTexts(std::span<const uint8_t> pageRecord, HeaderPageTexts& texts);

// The resource module's string of an id; empty when there is none.
using HeaderStringLoader = std::function<std::u16string(UINT id)>;

// The items of a page, at most kHeaderTextItemsMax: true, or false when a row cannot be laid out.
bool BuildHeaderTextItems(const HeaderPageTexts& texts, const HeaderStringLoader& strings,
                          std::vector<HeaderTextItem>& items);

// A text cut into lines of at most `charsPerLine` ANSI bytes (a double-byte character is never
// split), CR LF ending a line, at most `maxLines` lines.
std::vector<std::string> SplitHeaderText(const std::u16string& text, int charsPerLine,
                                         int maxLines);

// One row's items for its text (appended to `items`).
void LayoutHeaderRow(const HeaderRow& row, bool secondVariant, const std::u16string& text,
                     std::vector<HeaderTextItem>& items);

// The font of a font kind; false when the device has none.
using HeaderFontLookup = std::function<bool(int16_t fontKind, HeaderFont& font)>;

// The bytes the records of the items take at most (every text byte with a width).
[[nodiscard]] int64_t EstimateHeaderTextSize(const std::vector<HeaderTextItem>& items);
// The block header and, per item, its font and size records when they change and its text
// record; the bytes, or empty with false when a font or a character's width is missing.
bool BuildHeaderTextRecords(const std::vector<HeaderTextItem>& items, const HeaderFontLookup& fonts,
                            uint16_t resolutionX, uint16_t resolutionY, std::vector<uint8_t>& out);

// The graphic-name record of a graphic kept in the device: its name (the file part of `path`
// without folder or extension, in the ANSI code page, at most 255 bytes); empty without a name.
[[nodiscard]] std::vector<uint8_t> BuildHeaderGraphicName(const std::u16string& path);

// The records built and written to the sink while the job stream is open: 0, or -1 when the
// build or the write failed (a failed build writes nothing).
int WriteHeaderPageText(RmPdev* pdev, const std::vector<HeaderTextItem>& items,
                        const HeaderFontLookup& fonts);
// The graphic-name record of the header graphic named by setting 1830: 0 (nothing written
// without a name), or -1 when the write failed.
int WriteHeaderGraphicName(RmPdev* pdev);

} // namespace Qvpf
