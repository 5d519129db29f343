// The TrueType reader and the header and glyph data of TrueType downloads.
#include "render/xl/TrueTypeTables.h"

#include <algorithm>
#include <unordered_map>

#include "platform/WinEng.h"

namespace Qvpf {

namespace {

// The tables taken from the directory; others are never sent.
constexpr uint32_t kTakenTags[] = {
    TrueTypeTag("cmap"), TrueTypeTag("cvt "), TrueTypeTag("fpgm"), TrueTypeTag("glyf"),
    TrueTypeTag("GSUB"), TrueTypeTag("head"), TrueTypeTag("hhea"), TrueTypeTag("hmtx"),
    TrueTypeTag("loca"), TrueTypeTag("maxp"), TrueTypeTag("mort"), TrueTypeTag("name"),
    TrueTypeTag("OS/2"), TrueTypeTag("PCLT"), TrueTypeTag("post"), TrueTypeTag("prep"),
    TrueTypeTag("vhea"), TrueTypeTag("vmtx"),
};
// Not among kTakenTags, so it is never looked up in the font; the header gets a directory entry
// with this tag and zero checksum, offset and length.
constexpr uint32_t kGdir = TrueTypeTag("gdir");
// The tags stand in ascending order, as a TrueType directory needs them, and the header is written
// in this order.
constexpr uint32_t kHeaderTables[] = {TrueTypeTag("cvt "), TrueTypeTag("fpgm"), kGdir,
                                      TrueTypeTag("head"), TrueTypeTag("hhea"), TrueTypeTag("hmtx"),
                                      TrueTypeTag("maxp"), TrueTypeTag("prep")};
// The same list without hhea and hmtx; BuildTrueTypeChar can put a glyph's bearing and advance
// into the character data instead.
constexpr uint32_t kHeaderTablesWithoutMetrics[] = {TrueTypeTag("cvt "), TrueTypeTag("fpgm"),
                                                    kGdir,               TrueTypeTag("head"),
                                                    TrueTypeTag("maxp"), TrueTypeTag("prep")};

// A collection names at most this many members; a plain font's directory at most 16-bit many
// entries, each 16 bytes, so the file bounds the work.
constexpr uint32_t kMaxCollectionMembers = 1024;

// Compares by subtraction so that a huge offset cannot overflow a sum: of 100 bytes, 8 at offset
// 96 fail because only 4 remain. An empty range at the very end passes.
bool Has(std::span<const uint8_t> bytes, uint64_t at, uint64_t count)
{
    return at <= bytes.size() && count <= bytes.size() - at;
}

// Big-endian, like all TrueType data. Neither this nor U32 checks the range, so the caller must
// have done so with Has.
uint16_t U16(std::span<const uint8_t> b, size_t at)
{
    return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}

uint32_t U32(std::span<const uint8_t> b, size_t at)
{
    return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
           static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = static_cast<uint8_t>(v >> 8);
    out[at + 1] = static_cast<uint8_t>(v);
}

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = static_cast<uint8_t>(v >> 24);
    out[at + 1] = static_cast<uint8_t>(v >> 16);
    out[at + 2] = static_cast<uint8_t>(v >> 8);
    out[at + 3] = static_cast<uint8_t>(v);
}

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
uint32_t Padded(uint32_t length)
{
    return (length + 3) & ~3u;
}

// A table of the offset table at `directory`, checked against the file.
bool FindInDirectory(std::span<const uint8_t> file, uint32_t directory, uint32_t tag,
                     std::span<const uint8_t>& table)
{
    if (!Has(file, directory, 12))
        return false;
    const uint32_t count = U16(file, directory + 4);
    if (!Has(file, directory + 12, 16ull * count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        // A directory entry is 16 bytes: tag, checksum, offset, length. The offset counts from the
        // start of the file, not from this directory, which lets the members of a collection share
        // tables.
        const size_t at = directory + 12 + 16ull * i;
        if (U32(file, at) != tag)
            continue;
        const uint32_t offset = U32(file, at + 8), length = U32(file, at + 12);
        // The first entry with the tag decides; if its range is bad, no later one is tried.
        if (!Has(file, offset, length))
            return false;
        table = file.subspan(offset, length);
        return true;
    }
    return false;
}

// The member's full name equals the face, unit for unit and whole.
bool MemberNamed(std::span<const uint8_t> file, uint32_t directory, std::u16string_view face)
{
    std::span<const uint8_t> name;
    if (!FindInDirectory(file, directory, TrueTypeTag("name"), name) || name.size() < 6)
        return false;
    // The name table holds its record count at byte 2, the start of its string area at byte 4 and
    // 12-byte records from byte 6.
    const uint32_t count = U16(name, 2), strings = U16(name, 4);
    if (!Has(name, 6, 12ull * count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = 6 + 12ull * i;
        // Platform 3 is Microsoft, whose names are big-endian UTF-16, and name id 4 is the full
        // name. The language is not looked at, so a full name in any language can match.
        if (U16(name, at) != 3 || U16(name, at + 6) != 4)
            continue;
        const uint32_t length = U16(name, at + 8), offset = U16(name, at + 10);
        // The length is in bytes, so "Arial" needs 10. Equal lengths also keep the comparison
        // below inside the checked range.
        if (!Has(name, static_cast<uint64_t>(strings) + offset, length) ||
            length != face.size() * 2)
            continue;
        const size_t text = strings + offset;
        bool same = true;
        for (size_t c = 0; c < face.size() && same; ++c)
            same = U16(name, text + 2 * c) == face[c];
        if (same)
            return true;
    }
    return false;
}

} // namespace

// The set stores pointers into `file` and copies no table, so the file must outlive it. After a
// failure the set may be partly filled and must not be used.
int ReadTrueTypeFile(std::span<const uint8_t> file, std::u16string_view face,
                     TrueTypeTableSet* set)
{
    if (set == nullptr || file.size() < 12)
        return -1;
    *set = TrueTypeTableSet{};
    set->file = file;
    // Windows marks a vertical face with a leading "@" that the names in the file do not carry.
    if (!face.empty() && face.front() == u'@')
        face.remove_prefix(1);
    // Only a collection is searched by face name: its member count is at byte 8 and the members'
    // directory offsets follow from byte 12. A plain font is taken whatever its name.
    if (U32(file, 0) == kCollectionTag) {
        const uint32_t members = U32(file, 8);
        if (members > kMaxCollectionMembers || !Has(file, 12, 4ull * members))
            return -1;
        bool found = false;
        for (uint32_t i = 0; i < members && !found; ++i) {
            const uint32_t directory = U32(file, 12 + 4ull * i);
            if (MemberNamed(file, directory, face)) {
                set->directory = directory;
                found = true;
            }
        }
        if (!found)
            return -1;
        set->version = kCollectionTag;
    } else {
        set->version = U32(file, 0);
    }

    const uint32_t directory = set->directory;
    if (!Has(file, directory, 12))
        return -1;
    const uint32_t count = U16(file, directory + 4);
    if (!Has(file, directory + 12, 16ull * count))
        return -1;
    uint32_t taken = 0;
    // Other tags are passed over without a range check, but a taken table that leaves the file
    // fails the whole font. Slots behind the last taken table keep their initial value.
    for (uint32_t i = 0; i < count && taken < kTrueTypeMaxTables; ++i) {
        const size_t at = directory + 12 + 16ull * i;
        const uint32_t tag = U32(file, at);
        if (std::find(std::begin(kTakenTags), std::end(kTakenTags), tag) == std::end(kTakenTags))
            continue;
        const uint32_t offset = U32(file, at + 8), length = U32(file, at + 12);
        if (!Has(file, offset, length))
            return -1;
        set->tables[taken++] = TrueTypeTable{tag, file.data() + offset, length};
    }

    bool found = false;
    // Each minimum size just covers the field read below: the glyph count at maxp byte 4, the
    // metric count at hhea byte 34 and the loca format at head byte 50, two bytes each. A missing
    // loca, glyf or hmtx does not fail here, only when a glyph needs it.
    const std::span<const uint8_t> maxp = FindTrueTypeTable(*set, TrueTypeTag("maxp"), &found);
    if (!found || maxp.size() < 6)
        return -1;
    const std::span<const uint8_t> hhea = FindTrueTypeTable(*set, TrueTypeTag("hhea"), &found);
    if (!found || hhea.size() < 36)
        return -1;
    const std::span<const uint8_t> head = FindTrueTypeTable(*set, TrueTypeTag("head"), &found);
    if (!found || head.size() < 52)
        return -1;
    set->fontGlyphCount = U16(maxp, 4);
    set->hMetricCount = U16(hhea, 34);
    set->locFormat = U16(head, 50);
    return 0;
}

int ReadTrueTypeTables(RmPdev* pdev, FONTOBJ* font, const WCHAR* face, TrueTypeTableSet* set)
{
    (void)pdev;
    ULONG size = 0;
    // Nothing is copied: the set will point into the font file as the engine mapped it.
    const auto* bytes = static_cast<const uint8_t*>(FONTOBJ_pvTrueTypeFontFile(font, &size));
    if (bytes == nullptr || size == 0 || face == nullptr)
        return -1;
    return ReadTrueTypeFile({bytes, size}, face, set);
}

std::span<const uint8_t> FindTrueTypeTable(const TrueTypeTableSet& set, uint32_t tag, bool* found)
{
    for (const TrueTypeTable& table : set.tables) {
        if (table.tag == kTrueTypeEndTag)
            break;
        if (table.tag == tag) {
            if (found != nullptr)
                *found = true;
            return {table.data, table.length};
        }
    }
    // A missing table and one of length zero both give an empty span, so `found` is what tells
    // them apart.
    if (found != nullptr)
        *found = false;
    return {};
}

// Lays out 8 bytes of font header, the "GT" tag with a 4-byte size, a small TrueType file (12-byte
// offset table, directory, padded tables) and 6 closing bytes. The first loop measures and the
// second writes, so both must agree on which tables count.
bool BuildTrueTypeFontHeader(const TrueTypeTableSet& set, uint16_t capacity, bool withoutMetrics,
                             std::vector<uint8_t>& header)
{
    const std::span<const uint32_t> tags =
        withoutMetrics ? std::span<const uint32_t>(kHeaderTablesWithoutMetrics)
                       : std::span<const uint32_t>(kHeaderTables);
    const auto tableCount = static_cast<uint32_t>(tags.size());
    uint64_t dataBytes = 0;
    for (uint32_t tag : tags) {
        bool found = false;
        const auto table = FindTrueTypeTable(set, tag, &found);
        if (found && tag != kGdir)
            dataBytes += Padded(static_cast<uint32_t>(table.size()));
    }
    // With 8 tables and 1,000 data bytes the segment is 1,146 and the header 1,160 bytes. The
    // tables then start at byte 154 and end at 1,154, where the 6 closing bytes begin.
    const uint64_t segment = dataBytes + 16ull * tableCount + 18;
    if (segment + 14 > 0xFFFFFFFFull)
        return false;
    header.assign(static_cast<size_t>(segment + 14), 0);
    Put16(header, 2, 590);
    header[4] = 1;
    Put16(header, 6, capacity);
    header[8] = 'G';
    header[9] = 'T';
    // The size counts the TrueType file alone, 12 + 16 * tableCount + dataBytes, without its own 4
    // bytes, the "GT" tag or the closing bytes: 1,140 in the example above.
    Put32(header, 10, static_cast<uint32_t>(segment - 6));
    Put32(header, 14, set.version);
    Put16(header, 18, tableCount);
    // Finds the largest power of two within the count for the directory's search fields: 6 tables
    // give 4 and log 2, so 64, 2 and 32 are written; 8 tables give 128, 3 and 0.
    uint32_t power = 1, log = 0;
    while (power * 2 <= tableCount) {
        power *= 2;
        ++log;
    }
    Put16(header, 20, 16 * power);
    Put16(header, 22, log);
    Put16(header, 24, 16 * tableCount - 16 * power);

    size_t entry = 26;
    size_t data = 26 + 16ull * tableCount;
    // `data` counts from the start of the header and `offset` from the start of the TrueType file
    // at byte 14. They must advance together, staying 14 apart.
    uint32_t offset = 12 + 16 * tableCount;
    for (uint32_t tag : tags) {
        bool found = false;
        const auto table = FindTrueTypeTable(set, tag, &found);
        if (tag == kGdir) {
            Put32(header, entry, tag);
            entry += 16;
            continue;
        }
        if (!found)
            continue; // its entry stays zero at the directory's end
        const auto length = static_cast<uint32_t>(table.size());
        // The checksum reads whole words as the bytes stand in the file; past its end they are 0.
        const size_t inFile = static_cast<size_t>(table.data() - set.file.data());
        uint32_t sum = 0;
        // A table of 5 bytes sums two words; the last three bytes of the second are whatever
        // follows the table in the font file, not the zeros that pad the copy.
        for (uint32_t w = 0; w < Padded(length); w += 4) {
            uint32_t word = 0;
            for (uint32_t k = 0; k < 4; ++k) {
                const size_t at = inFile + w + k;
                word = word << 8 | (at < set.file.size() ? set.file[at] : 0);
            }
            sum += word;
        }
        Put32(header, entry, tag);
        Put32(header, entry + 4, sum);
        Put32(header, entry + 8, offset);
        Put32(header, entry + 12, length);
        entry += 16;
        std::copy(table.begin(), table.end(), header.begin() + static_cast<ptrdiff_t>(data));
        data += Padded(length);
        offset += Padded(length);
    }
    // The closing segment: its id 0xFFFF, then a 4-byte size that is already zero from the assign
    // above.
    Put16(header, static_cast<size_t>(8 + segment), 0xFFFF);
    return true;
}

// A glyph's outline lies between its own loca entry and the next one, so two entries must be
// present. Equal entries mean a glyph without an outline, such as a space: the result is true with
// empty data.
bool LocateGlyph(const TrueTypeTableSet& set, uint16_t glyph, std::span<const uint8_t>& data)
{
    bool haveLoca = false, haveGlyf = false;
    const auto loca = FindTrueTypeTable(set, TrueTypeTag("loca"), &haveLoca);
    const auto glyf = FindTrueTypeTable(set, TrueTypeTag("glyf"), &haveGlyf);
    if (!haveLoca || !haveGlyf || glyph >= set.fontGlyphCount)
        return false;
    uint64_t from = 0, to = 0;
    if (set.locFormat != 0) {
        if (!Has(loca, 4ull * glyph, 8))
            return false;
        from = U32(loca, 4ull * glyph);
        to = U32(loca, 4ull * glyph + 4);
    } else {
        if (!Has(loca, 2ull * glyph, 4))
            return false;
        // The short format stores half the offset: for glyph 5 the entries are at bytes 10 and 12,
        // and a stored 100 means byte 200 of glyf.
        from = 2ull * U16(loca, 2ull * glyph);
        to = 2ull * U16(loca, 2ull * glyph + 2);
    }
    if (to < from || !Has(glyf, from, to - from))
        return false;
    data = glyf.subspan(static_cast<size_t>(from), static_cast<size_t>(to - from));
    return true;
}

// Lists the direct components only, in file order and with repeats; an empty or simple glyph gives
// an empty list and true.
bool GlyphComponents(std::span<const uint8_t> data, std::vector<uint16_t>& components)
{
    components.clear();
    // The glyph starts with a signed contour count, and a set top bit makes it negative, which
    // marks a composite.
    if (data.empty() || (data[0] & 0x80) == 0)
        return true;
    // Skips the contour count and the four bounding box values, two bytes each.
    size_t at = 10;
    for (;;) {
        if (!Has(data, at, 4))
            return false;
        const uint16_t flags = U16(data, at);
        components.push_back(U16(data, at + 2));
        // After flags and glyph index come two arguments, as words with 0x0001 and as bytes
        // without it. One scale (0x0008), two (0x0040) or a 2x2 matrix (0x0080) may follow. Word
        // arguments with one scale thus make a record of 4 + 4 + 2 = 10 bytes.
        at += 4 + ((flags & 0x0001) != 0 ? 4 : 2);
        if ((flags & 0x0008) != 0)
            at += 2;
        else if ((flags & 0x0040) != 0)
            at += 4;
        else if ((flags & 0x0080) != 0)
            at += 8;
        if (at > data.size())
            return false;
        // 0x0020 announces another component. Each record takes at least 6 bytes, so even data
        // that keeps the flag set ends the loop at the range checks.
        if ((flags & 0x0020) == 0)
            return true;
    }
}

namespace {

bool IsComposite(std::span<const uint8_t> data)
{
    return !data.empty() && (data[0] & 0x80) != 0;
}

// A walk over a composite's components that reads each glyph once: a glyph met again gives the
// height found the first time, so shared components cost nothing more.
class CComponentWalk
{
public:
    CComponentWalk(const TrueTypeTableSet& set, std::vector<uint16_t>& order)
        : m_set(set), m_order(order)
    {}

    // The glyph's height (0 for a simple glyph) met `depth` below the walk's glyph; -1 when it
    // fails.
    int Visit(uint16_t glyph, uint32_t depth)
    {
        if (depth > kMaxComponentDepth)
            return -1;
        // The glyph is marked before its components are visited, so meeting the mark again means
        // the glyph contains itself, and the walk fails.
        const auto [at, fresh] = m_heights.try_emplace(glyph, kInProgress);
        if (!fresh) {
            const uint8_t height = at->second;
            // A known height must be checked again at the new depth: a glyph of height 2 first met
            // at depth 1 reaches level 3, but met at depth 4 it reaches level 6.
            return height == kInProgress || depth + height > kMaxComponentDepth ? -1 : height;
        }
        // The glyph asked for is not listed itself. Each component enters once, ahead of its own
        // components.
        if (depth != 0) {
            if (m_order.size() >= kMaxGlyphComponents)
                return -1;
            m_order.push_back(glyph);
        }
        std::span<const uint8_t> data;
        std::vector<uint16_t> components;
        if (!LocateGlyph(m_set, glyph, data) || !GlyphComponents(data, components))
            return -1;
        int height = 0;
        for (uint16_t component : components) {
            const int below = Visit(component, depth + 1);
            if (below < 0)
                return -1;
            // A composite of simple glyphs has height 1, and one that uses such a composite has
            // height 2.
            height = std::max(height, below + 1);
        }
        // Looks the glyph up again instead of using `at`: the visits in between insert into the
        // map, and a rehash invalidates its iterators.
        m_heights[glyph] = static_cast<uint8_t>(height);
        return height;
    }

private:
    // Heights stay within kMaxComponentDepth, which must therefore remain below 255 to fit the
    // byte and differ from this mark.
    static constexpr uint8_t kInProgress = 0xFF;
    const TrueTypeTableSet& m_set;
    std::vector<uint16_t>& m_order;
    std::unordered_map<uint16_t, uint8_t> m_heights;
};

} // namespace

// When the walk fails, `components` may hold the part collected so far.
bool CollectGlyphComponents(const TrueTypeTableSet& set, uint16_t glyph,
                            std::vector<uint16_t>& components)
{
    components.clear();
    CComponentWalk walk(set, components);
    return walk.Visit(glyph, 0) >= 0;
}

bool IsUsableGlyph(const TrueTypeTableSet& set, uint16_t glyph)
{
    // A simple glyph needs no walk.
    std::span<const uint8_t> data;
    if (!LocateGlyph(set, glyph, data))
        return false;
    // A glyph without an outline also ends here and counts as usable.
    if (!IsComposite(data))
        return true;
    std::vector<uint16_t> components;
    return CollectGlyphComponents(set, glyph, components);
}

// The data is a format byte, a class byte, a 16-bit size, then for class 1 the left bearing and
// the advance, and for both classes the glyph index and the outline. `data` is meaningful only
// when the result is true.
bool BuildTrueTypeChar(const TrueTypeTableSet& set, uint16_t glyph, bool classOne,
                       std::vector<uint8_t>& data)
{
    std::span<const uint8_t> outline;
    if (!LocateGlyph(set, glyph, outline))
        return false;
    const size_t fixed = classOne ? 10 : 6;
    // The size leaves out the first two bytes: a 100-byte outline in class 1 makes 110 bytes and a
    // size of 108. The longest outline is therefore 65,527 bytes in class 1 and 65,531 in class 0.
    if (outline.size() + fixed - 2 > 0xFFFF)
        return false; // the data size is 16 bits
    data.assign(fixed + outline.size(), 0);
    data[0] = 1;
    data[1] = classOne ? 1 : 0;
    Put16(data, 2, static_cast<uint32_t>(data.size() - 2));
    if (classOne) {
        bool found = false;
        const auto hmtx = FindTrueTypeTable(set, TrueTypeTag("hmtx"), &found);
        if (!found)
            return false;
        const uint32_t metrics = set.hMetricCount;
        uint64_t advanceAt = 0, bearingAt = 0;
        // Without this case, metrics - 1 in the last branch would wrap around.
        if (metrics == 0) {
            advanceAt = 0;
            bearingAt = 2;
        } else if (glyph < metrics || metrics == set.fontGlyphCount) {
            advanceAt = 4ull * glyph;
            bearingAt = advanceAt + 2;
        } else {
            // hmtx holds a 4-byte advance and bearing pair for each of the first `metrics` glyphs,
            // then bare 2-byte bearings for the rest, which share the last advance. With 3
            // metrics, glyph 5 takes its advance from byte 8 and its bearing from byte 12 + 4 =
            // 16.
            advanceAt = 4ull * (metrics - 1);
            bearingAt = 4ull * metrics + 2ull * (glyph - metrics);
        }
        // The metric count comes from hhea, so hmtx itself may be shorter than the count implies.
        if (!Has(hmtx, advanceAt, 2) || !Has(hmtx, bearingAt, 2))
            return false;
        Put16(data, 4, U16(hmtx, static_cast<size_t>(bearingAt)));
        Put16(data, 6, U16(hmtx, static_cast<size_t>(advanceAt)));
        Put16(data, 8, glyph);
    } else {
        Put16(data, 4, glyph);
    }
    std::copy(outline.begin(), outline.end(), data.begin() + static_cast<ptrdiff_t>(fixed));
    return true;
}

} // namespace Qvpf
