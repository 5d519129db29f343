// Builds the tables of the Windows code pages from glibc's iconv, once per code page and process.
#include "platform/internal/CodePageTable.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include <iconv.h>

#include "platform/internal/NlsHost.h"

namespace QvPlatform {
namespace {

// Probes iconv one character at a time to fill arrays that map bytes to UTF-16 units and back, so
// later lookups need no converter. Find searches the sorted kCodePages rows and, on the first
// request for a page, has CCodePageBuilder decode the single bytes and lead/trail pairs, then
// encode the BMP characters, through two CIconv descriptors. A conversion that fails leaves its
// slot at kNoChar or kNoBytes. The rows supply what is not asked of iconv: the display name, the
// default character, the lead-byte ranges and whether unused bytes become C1 controls.
struct CCodePageRow
{
    UINT codePage;
    const char* iconvName;
    std::u16string_view name; // as CPINFOEXW names it, without the number
    bool controlsInHoles;     // Windows ANSI pages decode their unused 0x80-0x9F bytes as C1
    char16_t unicodeDefault;  // what an undecodable byte becomes
    BYTE leads[4];            // lead-byte ranges of a double-byte code page, as Windows has them
};

// clang-format off
constexpr CCodePageRow kCodePages[] = {  // sorted by code page
    {437,   "CP437",      u"OEM - United States",                 false, u'?', {}},
    {737,   "CP737",      u"OEM - Greek 437G",                    false, u'?', {}},
    {775,   "CP775",      u"OEM - Baltic",                        false, u'?', {}},
    {850,   "CP850",      u"OEM - Multilingual Latin I",          false, u'?', {}},
    {852,   "CP852",      u"OEM - Latin II",                      false, u'?', {}},
    {857,   "CP857",      u"OEM - Turkish",                       false, u'?', {}},
    {862,   "CP862",      u"OEM - Hebrew",                        false, u'?', {}},
    {866,   "CP866",      u"OEM - Russian",                       false, u'?', {}},
    {874,   "CP874",      u"ANSI/OEM - Thai",                     true,  u'?', {}},
    {932,   "CP932",      u"ANSI/OEM - Japanese Shift-JIS",       false, u'\u30FB', {0x81, 0x9F, 0xE0, 0xFC}},
    {936,   "CP936",      u"ANSI/OEM - Simplified Chinese GBK",   false, u'?', {0x81, 0xFE}},
    {949,   "CP949",      u"ANSI/OEM - Korean",                   false, u'?', {0x81, 0xFE}},
    {950,   "CP950",      u"ANSI/OEM - Traditional Chinese Big5", false, u'?', {0x81, 0xFE}},
    {1250,  "CP1250",     u"ANSI - Central Europe",               true,  u'?', {}},
    {1251,  "CP1251",     u"ANSI - Cyrillic",                     true,  u'?', {}},
    {1252,  "CP1252",     u"ANSI - Latin I",                      true,  u'?', {}},
    {1253,  "CP1253",     u"ANSI - Greek",                        true,  u'?', {}},
    {1254,  "CP1254",     u"ANSI - Turkish",                      true,  u'?', {}},
    {1255,  "CP1255",     u"ANSI - Hebrew",                       true,  u'?', {}},
    {1256,  "CP1256",     u"ANSI - Arabic",                       true,  u'?', {}},
    {1257,  "CP1257",     u"ANSI - Baltic",                       true,  u'?', {}},
    {1258,  "CP1258",     u"ANSI/OEM - Viet Nam",                 true,  u'?', {}},
    {20127, "ASCII",      u"US-ASCII",                            false, u'?', {}},
    {28591, "ISO-8859-1", u"ISO 8859-1 Latin I",                  false, u'?', {}},
    {28592, "ISO-8859-2", u"ISO 8859-2 Central Europe",           false, u'?', {}},
    {28595, "ISO-8859-5", u"ISO 8859-5 Cyrillic",                 false, u'?', {}},
    {28599, "ISO-8859-9", u"ISO 8859-9 Latin 5",                  false, u'?', {}},
};
// clang-format on
static_assert(std::is_sorted(std::begin(kCodePages), std::end(kCodePages),
                             [](const auto& a, const auto& b) { return a.codePage < b.codePage; }));

constexpr size_t kCodePageCount = std::size(kCodePages);

// Copies the numbers out of the rows at compile time, so a new row joins the list by itself and
// the list keeps the rows' ascending order.
constexpr std::array<UINT, kCodePageCount> MakeKnownList()
{
    std::array<UINT, kCodePageCount> list{};
    for (size_t i = 0; i < kCodePageCount; ++i)
        list[i] = kCodePages[i].codePage;
    return list;
}
constexpr std::array<UINT, kCodePageCount> kKnownCodePages = MakeKnownList();

// One iconv descriptor, used by the builder's thread only.
class CIconv
{
public:
    CIconv(const std::string& to, const std::string& from)
        : m_cd(::iconv_open(to.c_str(), from.c_str()))
    {}
    ~CIconv()
    {
        if (ok())
            ::iconv_close(m_cd);
    }
    // A copy would close the same descriptor a second time.
    CIconv(const CIconv&) = delete;
    CIconv& operator=(const CIconv&) = delete;

    // iconv_open reports failure as (iconv_t)-1, not as null. The destructor relies on this test
    // too, since that value must not be closed.
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    enum class EResult
    {
        Done,
        Failed
    };

    // Converts the whole input from the initial state, flushing any state the converter keeps.
    EResult Convert(const char* in, size_t inLen, std::string& out)
    {
        ::iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // Room for the output of one character, which is all the callers pass; output that does
        // not fit makes iconv fail and counts as Failed.
        char buffer[32];
        char* inPtr = const_cast<char*>(in);
        char* outPtr = buffer;
        size_t outLeft = sizeof(buffer);
        // Only -1 is a failure: a positive result counts inexact conversions, which is how a
        // transliteration reports itself. Input that stops inside a character gives -1 as well.
        if (::iconv(m_cd, &inPtr, &inLen, &outPtr, &outLeft) == static_cast<size_t>(-1))
            return EResult::Failed;
        // A converter may hold a character back until it sees what follows; this call without
        // input pushes it out behind what the buffer already holds.
        if (::iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1))
            return EResult::Failed;
        // Reached on success only, so after Failed the caller's string still has its earlier
        // content and must not be read.
        out.assign(buffer, outPtr);
        return EResult::Done;
    }

private:
    iconv_t m_cd;
};

// One UTF-16LE unit from iconv's output, or kNoChar unless it is exactly one BMP character.
char16_t SingleUnit(const std::string& utf16)
{
    if (utf16.size() != 2)
        return CCodePageTable::kNoChar;
    // The casts to uint8_t keep a char above 0x7F from sign-extending: the bytes AC 20 give 0x00AC
    // | 0x2000 = 0x20AC.
    const auto c = static_cast<char16_t>(static_cast<uint8_t>(utf16[0]) |
                                         (static_cast<uint8_t>(utf16[1]) << 8));
    return (c >= 0xD800 && c <= 0xDFFF) ? CCodePageTable::kNoChar : c;
}

} // namespace

// Writes the table's members directly, in an order that matters: the lead flags decide which bytes
// are decoded alone, and the encoder step reads both the lead flags and the finished single-byte
// array.
struct CCodePageBuilder
{
    static std::unique_ptr<CCodePageTable> Build(const CCodePageRow& row)
    {
        CIconv decoder("UTF-16LE", row.iconvName);
        // Best fit: the host's transliteration, in a fixed locale so that the table does not
        // depend on the environment; only results of one character count.
        CIconv encoder(std::string(row.iconvName) + "//TRANSLIT", "UTF-16LE");
        // The host's iconv may lack the charset; the null is what Find then returns for this page.
        if (!decoder.ok() || !encoder.ok())
            return nullptr;

        auto table = std::make_unique<CCodePageTable>();
        table->m_codePage = row.codePage;
        table->m_name = row.name;
        table->m_unicodeDefault = row.unicodeDefault;
        table->m_single.fill(CCodePageTable::kNoChar);

        // The ranges are inclusive pairs ended by a zero or the array's end. Code page 932 marks
        // 0x81-0x9F, then 0xE0-0xFC; 936 marks 0x81-0xFE and stops at the zero; an empty row
        // leaves the page single-byte.
        for (size_t i = 0; i + 1 < std::size(row.leads) && row.leads[i] != 0; i += 2) {
            for (int b = row.leads[i]; b <= row.leads[i + 1]; ++b)
                table->m_lead[b] = true;
            table->m_dbcs = true;
        }

        std::string out;
        for (int b = 0; b < 256; ++b) {
            if (table->m_lead[b])
                continue;
            const char byte = static_cast<char>(b);
            if (decoder.Convert(&byte, 1, out) == CIconv::EResult::Done)
                table->m_single[b] = SingleUnit(out);
            // Runs after the decoding so that a real character wins: in 1252 byte 0x80 stays
            // U+20AC, while the unused 0x81 becomes U+0081.
            if (row.controlsInHoles && b >= 0x80 && b <= 0x9F &&
                table->m_single[b] == CCodePageTable::kNoChar)
                table->m_single[b] = static_cast<char16_t>(b);
        }

        if (table->m_dbcs) {
            // One slot for every 16-bit value, indexed by lead and trail: 0x81 0x40 lands at
            // 0x8140. Slots under a byte that is no lead keep kNoChar.
            table->m_pairs.assign(0x10000, CCodePageTable::kNoChar);
            for (int lead = 0; lead < 256; ++lead) {
                if (!table->m_lead[lead])
                    continue;
                for (int trail = 0; trail < 256; ++trail) {
                    const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                    if (decoder.Convert(pair, 2, out) == CIconv::EResult::Done)
                        table->m_pairs[(lead << 8) | trail] = SingleUnit(out);
                }
            }
            FillLeadRanges(*table);
        }

        BuildEncoder(*table, encoder);
        return table;
    }

    // Turns the lead flags back into first/last pairs by merging neighbouring bytes into runs. The
    // bound on n leaves at least one entry after the last pair unwritten.
    static void FillLeadRanges(CCodePageTable& table)
    {
        size_t n = 0;
        for (int b = 0; b < 256 && n + 2 < table.m_leadRanges.size(); ++b) {
            if (!table.m_lead[b])
                continue;
            int end = b;
            while (end + 1 < 256 && table.m_lead[end + 1])
                ++end;
            table.m_leadRanges[n++] = static_cast<BYTE>(b);
            table.m_leadRanges[n++] = static_cast<BYTE>(end);
            b = end;
        }
    }

    // Tries every BMP character except the surrogates, which are no characters by themselves, and
    // records one byte or a lead/trail pair for it.
    static void BuildEncoder(CCodePageTable& table, CIconv& encoder)
    {
        table.m_encode.assign(0x10000, CCodePageTable::kNoBytes);
        // uselocale changes the calling thread's locale only, so other threads are unaffected; it
        // has to be put back after the loop because the caller's thread goes on using its own.
        const locale_t previous = ::uselocale(NlsHostLocale());
        std::string out;
        for (uint32_t c = 0; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
            if (encoder.Convert(in, 2, out) != CIconv::EResult::Done)
                continue;
            uint16_t bytes = CCodePageTable::kNoBytes;
            const auto b0 = out.empty() ? 0 : static_cast<uint8_t>(out[0]);
            // Accepts only what this table would split the same way when decoding. A result of the
            // two letters "fi" is dropped, because 0x66 is not a lead byte, and so is a single
            // byte that the table treats as a lead.
            if (out.size() == 1 && !table.m_lead[b0])
                bytes = b0;
            else if (out.size() == 2 && table.m_lead[b0])
                bytes = static_cast<uint16_t>((b0 << 8) | static_cast<uint8_t>(out[1]));
            // Transliteration gives '?' for what it cannot place: that is no mapping.
            if (bytes == u'?' && c != u'?')
                bytes = CCodePageTable::kNoBytes;
            table.m_encode[c] = bytes;
        }
        ::uselocale(previous);

        // Bytes iconv does not convert but the table decodes (the C1 holes) encode back.
        for (int b = 0; b < 256; ++b) {
            // Lead bytes hold kNoChar here and are skipped. A character that already has bytes
            // keeps them, so if two bytes decode to one character the lower of them wins.
            const char16_t c = table.m_single[b];
            if (c != CCodePageTable::kNoChar && table.m_encode[c] == CCodePageTable::kNoBytes)
                table.m_encode[c] = static_cast<uint16_t>(b);
        }
    }
};

// m_pairs is filled for double-byte pages only, so the test on m_dbcs keeps a single-byte page
// from indexing an empty array.
char16_t CCodePageTable::DecodePair(uint8_t lead, uint8_t trail) const
{
    return m_dbcs ? m_pairs[(lead << 8) | trail] : kNoChar;
}

// Encodes the character and decodes the result again: a best fit comes back as another character
// and is not exact. A value above 0xFF is a pair, as 0x8140 is lead 0x81 and trail 0x40.
bool CCodePageTable::IsExact(char16_t c) const
{
    const uint16_t bytes = m_encode[c];
    if (bytes == kNoBytes)
        return false;
    const char16_t back = bytes > 0xFF ? DecodePair(static_cast<uint8_t>(bytes >> 8),
                                                    static_cast<uint8_t>(bytes & 0xFF))
                                       : DecodeByte(static_cast<uint8_t>(bytes));
    return back == c;
}

// The view is of static data and stays valid. Being listed does not promise a table: Find still
// gives null when the host's iconv lacks the charset.
std::span<const UINT> CCodePageTable::KnownCodePages()
{
    return kKnownCodePages;
}

// Gives the table of exactly this number, or null. The number is taken literally: 1259 stops at
// the row 20127, which does not match, and so gives null. The table belongs to the static slots;
// callers must not delete it.
const CCodePageTable* CCodePageTable::Find(UINT codePage)
{
    struct CSlot
    {
        std::once_flag once;
        std::unique_ptr<CCodePageTable> table;
    };
    static CSlot slots[kCodePageCount];

    const auto* row =
        std::lower_bound(std::begin(kCodePages), std::end(kCodePages), codePage,
                         [](const CCodePageRow& r, UINT wanted) { return r.codePage < wanted; });
    if (row == std::end(kCodePages) || row->codePage != codePage)
        return nullptr;
    CSlot& slot = slots[row - std::begin(kCodePages)];
    // One flag per page, so building one does not hold up threads that want another. A null from
    // Build is kept as well, and the page is not tried again.
    std::call_once(slot.once, [&] { slot.table = CCodePageBuilder::Build(*row); });
    return slot.table.get();
}

} // namespace QvPlatform
