// The Windows code pages the layer knows: their names and the tables generated from iconv.
#include "platform/kernel/internal/CodePageTable.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace QvPlatform {

// A run of units in the generated tables: the units of indexes first .. first + count - 1 of a
// block of 256, from offset on.
struct CCodePageSpan
{
    uint32_t offset;
    uint8_t first;
    uint16_t count;
};

namespace {

// One code page of the generated tables: where its 256 single-byte units start, where its 256
// encode spans and (for a double-byte page) its 256 pair spans start, its lead-byte ranges.
struct CCodePageData
{
    UINT codePage;
    uint32_t single;
    uint16_t encode;
    uint16_t pairs;
    BYTE leads[4];
};

#include "platform/kernel/internal/CodePageTable.inc"

struct CCodePageRow
{
    UINT codePage;
    std::u16string_view name; // as CPINFOEXW names it, without the number
    char16_t unicodeDefault;  // what an undecodable byte becomes
};

// clang-format off
constexpr CCodePageRow kCodePages[] = {  // sorted by code page
    {437,   u"OEM - United States",                 u'?'},
    {737,   u"OEM - Greek 437G",                    u'?'},
    {775,   u"OEM - Baltic",                        u'?'},
    {850,   u"OEM - Multilingual Latin I",          u'?'},
    {852,   u"OEM - Latin II",                      u'?'},
    {857,   u"OEM - Turkish",                       u'?'},
    {862,   u"OEM - Hebrew",                        u'?'},
    {866,   u"OEM - Russian",                       u'?'},
    {874,   u"ANSI/OEM - Thai",                     u'?'},
    {932,   u"ANSI/OEM - Japanese Shift-JIS",       u'\u30FB'},
    {936,   u"ANSI/OEM - Simplified Chinese GBK",   u'?'},
    {949,   u"ANSI/OEM - Korean",                   u'?'},
    {950,   u"ANSI/OEM - Traditional Chinese Big5", u'?'},
    {1250,  u"ANSI - Central Europe",               u'?'},
    {1251,  u"ANSI - Cyrillic",                     u'?'},
    {1252,  u"ANSI - Latin I",                      u'?'},
    {1253,  u"ANSI - Greek",                        u'?'},
    {1254,  u"ANSI - Turkish",                      u'?'},
    {1255,  u"ANSI - Hebrew",                       u'?'},
    {1256,  u"ANSI - Arabic",                       u'?'},
    {1257,  u"ANSI - Baltic",                       u'?'},
    {1258,  u"ANSI/OEM - Viet Nam",                 u'?'},
    {20127, u"US-ASCII",                            u'?'},
    {28591, u"ISO 8859-1 Latin I",                  u'?'},
    {28592, u"ISO 8859-2 Central Europe",           u'?'},
    {28595, u"ISO 8859-5 Cyrillic",                 u'?'},
    {28599, u"ISO 8859-9 Latin 5",                  u'?'},
};
// clang-format on
static_assert(std::is_sorted(std::begin(kCodePages), std::end(kCodePages),
                             [](const auto& a, const auto& b) { return a.codePage < b.codePage; }));

// The names and the generated tables list the same pages in the same order.
constexpr bool SamePages()
{
    if (std::size(kCodePages) != std::size(kCodePageData))
        return false;
    for (size_t i = 0; i < std::size(kCodePages); ++i)
        if (kCodePages[i].codePage != kCodePageData[i].codePage)
            return false;
    return true;
}
static_assert(SamePages());

constexpr size_t kCodePageCount = std::size(kCodePages);

constexpr std::array<UINT, kCodePageCount> MakeKnownList()
{
    std::array<UINT, kCodePageCount> list{};
    for (size_t i = 0; i < kCodePageCount; ++i)
        list[i] = kCodePages[i].codePage;
    return list;
}
constexpr std::array<UINT, kCodePageCount> kKnownCodePages = MakeKnownList();

} // namespace

// Each table is a view of the data generated while compiling. A page's first use fills its table
// with pointers into that data and its lead bytes, nothing converted, so a process touches the
// room of the pages it uses only.
struct CCodePageTables
{
    std::array<CCodePageTable, kCodePageCount> tables{};
    std::array<std::once_flag, kCodePageCount> filled{};

    const CCodePageTable& Table(size_t i)
    {
        std::call_once(filled[i], [this, i] { Fill(i); });
        return tables[i];
    }

    void Fill(size_t i)
    {
        const CCodePageData& data = kCodePageData[i];
        CCodePageTable& table = tables[i];
        table.m_codePage = data.codePage;
        table.m_name = kCodePages[i].name;
        table.m_unicodeDefault = kCodePages[i].unicodeDefault;
        table.m_single = kCodePageUnits + data.single;
        table.m_encode = kCodePageSpans + data.encode;
        for (size_t r = 0; r + 1 < std::size(data.leads) && data.leads[r] != 0; r += 2) {
            for (int b = data.leads[r]; b <= data.leads[r + 1]; ++b)
                table.m_lead[b] = true;
            table.m_leadRanges[r] = data.leads[r];
            table.m_leadRanges[r + 1] = data.leads[r + 1];
            table.m_dbcs = true;
        }
        if (table.m_dbcs)
            table.m_pairs = kCodePageSpans + data.pairs;
    }
};

namespace {

constinit CCodePageTables g_tables;

uint16_t UnitOf(const CCodePageSpan& span, uint8_t index, uint16_t none)
{
    const unsigned at = static_cast<unsigned>(index) - span.first;
    return at < span.count ? kCodePageUnits[span.offset + at] : none;
}

} // namespace

char16_t CCodePageTable::DecodePair(uint8_t lead, uint8_t trail) const
{
    return m_dbcs ? UnitOf(m_pairs[lead], trail, kNoChar) : kNoChar;
}

uint16_t CCodePageTable::Encode(char16_t c) const
{
    return UnitOf(m_encode[c >> 8], static_cast<uint8_t>(c & 0xFF), kNoBytes);
}

bool CCodePageTable::IsExact(char16_t c) const
{
    const uint16_t bytes = Encode(c);
    if (bytes == kNoBytes)
        return false;
    const char16_t back = bytes > 0xFF ? DecodePair(static_cast<uint8_t>(bytes >> 8),
                                                    static_cast<uint8_t>(bytes & 0xFF))
                                       : DecodeByte(static_cast<uint8_t>(bytes));
    return back == c;
}

std::span<const UINT> CCodePageTable::KnownCodePages()
{
    return kKnownCodePages;
}

const CCodePageTable* CCodePageTable::Find(UINT codePage)
{
    // Conversions ask for one code page again and again (the ANSI one): the last table found
    // answers without the search.
    static std::atomic<const CCodePageTable*> last{nullptr};
    if (const CCodePageTable* known = last.load(std::memory_order_acquire);
        known != nullptr && known->m_codePage == codePage)
        return known;
    const auto* row =
        std::lower_bound(std::begin(kCodePages), std::end(kCodePages), codePage,
                         [](const CCodePageRow& r, UINT wanted) { return r.codePage < wanted; });
    if (row == std::end(kCodePages) || row->codePage != codePage)
        return nullptr;
    const CCodePageTable* found =
        &g_tables.Table(static_cast<size_t>(row - std::begin(kCodePages)));
    last.store(found, std::memory_order_release);
    return found;
}

} // namespace QvPlatform
