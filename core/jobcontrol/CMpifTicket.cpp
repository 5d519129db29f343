// The special-pages setting's records, the value maps and the MPIF ticket's text.
#include "core/jobcontrol/CMpifTicket.h"

#include <cctype>
#include <optional>
#include <string_view>

#include "core/interfaces/IDeviceModelMgr.h"

namespace Qvpf {
namespace {

// The record's fields, by offset from its kind byte.
class CRecord
{
public:
    // The view runs from the kind byte to the end of the setting, not to the end of the record,
    // and the reads below don't check bounds. ParseSpecialPagesSummary must first have seen that
    // the whole record fits; the setting's bytes must also outlive this view, which owns nothing.
    CRecord(std::span<const BYTE> summary, size_t pos) : m_bytes(summary.subspan(pos)) {}
    [[nodiscard]] uint8_t U8(size_t offset) const { return m_bytes[offset]; }
    [[nodiscard]] uint16_t U16(size_t offset) const
    {
        // Low byte first: bytes 0x34 0x12 give 0x1234. Putting the value together from single
        // bytes also lets a field start at an odd offset, such as 3.
        return static_cast<uint16_t>(m_bytes[offset] | (m_bytes[offset + 1] << 8));
    }

private:
    std::span<const BYTE> m_bytes;
};

// The least number of bytes ReadEntry needs for this kind. End and every unknown kind byte give 0,
// which the parser takes as malformed.
size_t RecordSize(ESpecialPageKind kind)
{
    switch (kind) {
    case ESpecialPageKind::FrontCover:
    case ESpecialPageKind::BackCover:
        return kCoverRecordSize;
    case ESpecialPageKind::Insert:
        return kInsertRecordSize;
    case ESpecialPageKind::PageOverride:
        return kPageOverrideRecordSize;
    case ESpecialPageKind::End:
        break;
    }
    return 0;
}

// Byte 0 is the kind and byte 1 the length, so the fields start at offset 2, in a different layout
// for each kind. The highest offset read here must stay below the kind's record size: an insert's
// width takes bytes 15 and 16 of its 17. A new field at the end therefore needs a larger size
// constant too.
SpecialPageEntry ReadEntry(ESpecialPageKind kind, const CRecord& r)
{
    SpecialPageEntry e;
    e.kind = kind;
    SpecialPageMedia& m = e.media;
    if (kind == ESpecialPageKind::Insert) {
        e.option = r.U8(2);
        // The initializer follows the member order of SpecialPageMedia, not the order of the
        // bytes: length and width come from the record's tail, and the paper type at 6 is taken
        // before the color at 5. Reordering the struct would silently mix up these values.
        m = {r.U16(3), r.U16(13), r.U16(15), r.U8(6), r.U8(5), r.U8(7), 0, r.U8(8)};
        e.first = r.U16(11);
        // The sheet count lies ahead of the page number in the record, so the two offsets are not
        // in rising order.
        e.second = r.U16(9);
    } else if (kind == ESpecialPageKind::PageOverride) {
        m = {r.U16(2), r.U16(12), r.U16(14), r.U8(5), r.U8(4), kNoInterposer, r.U8(6), r.U8(7)};
        e.first = r.U16(8);
        e.second = r.U16(10);
    } else {
        // What is left is a front or back cover, as the parser has already turned away End and
        // unknown kinds. Covers have no page numbers, so first and second stay 0.
        e.option = r.U8(2);
        e.coverPrinting = r.U8(7);
        m = {r.U16(3), r.U16(10), r.U16(12), r.U8(6), r.U8(5), r.U8(8), 0, r.U8(9)};
    }
    return e;
}

// A `*Value:` text as the C library's decimal conversion reads it, kept to 16 bits.
uint16_t ValueKey(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0)
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
    return static_cast<uint16_t>(negative ? 0u - value : value);
}

// Gives the first of the attribute's values. No model, any result other than S_OK and an empty
// list all come back as nullopt, so callers have a single case for "not there".
std::optional<std::string> FirstAttribute(IDeviceModelMgr* model, const std::string& feature,
                                          const std::string& option, const char* attribute)
{
    std::vector<std::string> values;
    if (model == nullptr || model->GetOptionAttribute(feature, option, attribute, values) != S_OK ||
        values.empty())
        return std::nullopt;
    return values.front();
}

std::vector<std::string> OptionNames(IDeviceModelMgr* model, const std::string& feature)
{
    std::vector<std::string> names;
    // Names filled in before a failure are dropped, so the maps load from a whole list or from
    // none.
    if (model == nullptr || model->GetOptionNames(feature, names, 0) != S_OK)
        names.clear();
    return names;
}

// The four tag forms; every line but the first starts with CR LF and one tab a level.
void Indent(std::string& text, int level)
{
    text += "\r\n";
    text.append(static_cast<size_t>(level), '\t');
}
void StartTag(std::string& text, int level, std::string_view name)
{
    Indent(text, level);
    text.append("<").append(name).append(">");
}
void StartTag(std::string& text, int level, std::string_view name, std::string_view syntax)
{
    Indent(text, level);
    text.append("<").append(name).append(" syntax=\"").append(syntax).append("\">");
}
void EndTag(std::string& text, int level, std::string_view name)
{
    Indent(text, level);
    text.append("</").append(name).append(">");
}
// Opening tag, value and closing tag share one line; EndTag is not used because it would put a
// line break inside the value.
void Element(std::string& text, int level, std::string_view name, std::string_view syntax,
             std::string_view value)
{
    StartTag(text, level, name, syntax);
    text.append(value).append("</").append(name).append(">");
}
void Integer(std::string& text, int level, std::string_view name, uint32_t value)
{
    Element(text, level, name, "integer", std::to_string(value));
}
// Both bounds are written even when they are equal: Range(1, 1) stands for the single number 1.
void Range(std::string& text, int level, uint32_t lower, uint32_t upper)
{
    StartTag(text, level, "value", "rangeOfInteger");
    Integer(text, level + 1, "lower-bound", lower);
    Integer(text, level + 1, "upper-bound", upper);
    EndTag(text, level, "value");
}

// The opening and closing tags of a group both take their name from here, so they always match.
// The views point at literals and stay valid.
std::string_view GroupName(ESpecialPageKind kind)
{
    switch (kind) {
    case ESpecialPageKind::FrontCover:
        return "cover-front";
    case ESpecialPageKind::BackCover:
        return "cover-back";
    case ESpecialPageKind::Insert:
        return "insert-sheet";
    case ESpecialPageKind::PageOverride:
        return "page-overrides";
    case ESpecialPageKind::End:
        break;
    }
    return {};
}

bool IsCover(ESpecialPageKind kind)
{
    return kind == ESpecialPageKind::FrontCover || kind == ESpecialPageKind::BackCover;
}

// A cover's fields sit directly in its group, which is therefore a collection. Inserts and
// overrides each add a "value" element of their own, so their group is a set.
void OpenGroup(std::string& text, int level, ESpecialPageKind kind)
{
    StartTag(text, level, GroupName(kind), IsCover(kind) ? "collection" : "1setOf");
}

} // namespace

uint32_t ParseSpecialPagesSummary(std::vector<SpecialPageEntry>& entries,
                                  std::span<const BYTE> summary)
{
    entries.clear();
    uint32_t count = 0;
    // The walk starts behind the header and ends well only at an End byte. With a 14-byte cover at
    // offset 4, the next kind byte is at 18: End there returns 1 with two entries, the cover and
    // the end mark. If the bytes stop at 18 instead, the loop runs out and everything read is
    // dropped.
    for (size_t pos = kSummaryHeaderSize; pos < summary.size();) {
        const auto kind = static_cast<ESpecialPageKind>(summary[pos]);
        if (kind == ESpecialPageKind::End) {
            entries.push_back({});
            return count;
        }
        const size_t size = RecordSize(kind);
        // A length byte below the record's size (0 above all) would never get past it.
        if (size == 0 || pos + size > summary.size() || summary[pos + 1] < size)
            break;
        entries.push_back(ReadEntry(kind, CRecord(summary, pos)));
        // Steps by the stored length, not by the kind's size, so a longer record is accepted and
        // its extra bytes are skipped. A length that leads past the end stops the loop and counts
        // as malformed.
        pos += summary[pos + 1];
        ++count;
    }
    entries.clear();
    return 0;
}

// Joins two features by option name: the key is the number the option has in `special`, the pair
// is what `main` holds for it. An option that lacks any of the three attributes is left out, and a
// later Find for its number returns null.
void CMpifValueMap::Load(IDeviceModelMgr* model, const std::string& main,
                         const std::string& special)
{
    m_entries.clear();
    for (const std::string& option : OptionNames(model, main)) {
        const auto value = FirstAttribute(model, special, option, "*Value:");
        const auto syntax = FirstAttribute(model, main, option, "*MPIFSyntax:");
        const auto mpif = FirstAttribute(model, main, option, "*MPIFValue:");
        if (value && syntax && mpif)
            m_entries[ValueKey(*value)] = {*syntax, *mpif};
    }
}

const std::pair<std::string, std::string>* CMpifValueMap::Find(uint16_t key) const
{
    const auto found = m_entries.find(key);
    return found != m_entries.end() ? &found->second : nullptr;
}

// Keeps the option's name under its number, for values where the writer must compare the keyword
// or look up further attributes with it.
void CMpifOptionMap::Load(IDeviceModelMgr* model, const std::string& feature)
{
    m_entries.clear();
    for (const std::string& option : OptionNames(model, feature))
        if (const auto value = FirstAttribute(model, feature, option, "*Value:"))
            m_entries[ValueKey(*value)] = option;
}

const std::string* CMpifOptionMap::Find(uint16_t key) const
{
    const auto found = m_entries.find(key);
    return found != m_entries.end() ? &found->second : nullptr;
}

void CMpifPageList::SetEntries(std::vector<SpecialPageEntry> entries, uint32_t count)
{
    m_entries = std::move(entries);
    m_count = count;
    // A new list has to be written from its first entry; the cursor may still stand at the end of
    // the previous one.
    m_cursor = 0;
}

// Must run before WriteSpecialPages: with empty maps, a cover fails and the media elements are
// left out. Where both names are the same, one feature supplies the number and the pair.
void CMpifPageList::LoadValueMaps()
{
    m_mediaTypes.Load(m_model, "PaperType", "SPPaperType");
    m_mediaColors.Load(m_model, "PaperColor", "SPPaperColor");
    m_sides.Load(m_model, "Duplex", "Duplex");
    m_coverTypes.Load(m_model, "CoverPrintingOptions", "CoverPrintingOptions");
    m_paperSizes.Load(m_model, "SPPaperSize");
    m_interposers.Load(m_model, "SPTray8Inserter");
    m_insertPositions.Load(m_model, "InsertOptions");
}

// Covers the empty list of a failed parse as well as the End entry, so m_entries[m_cursor] may be
// read whenever this is false.
bool CMpifPageList::AtEnd() const
{
    return m_cursor >= m_entries.size() || m_entries[m_cursor].kind == ESpecialPageKind::End;
}

// Neighboring entries of one kind share a group, while each cover gets its own. Front cover,
// insert, insert, override gives "cover-front", one "insert-sheet" with two values, then
// "page-overrides". The cursor is not set back, so another call needs SetEntries first. On failure
// `text` may hold an unfinished group, which is why WriteXml passes a local string.
bool CMpifPageList::WriteSpecialPages(std::string& text, int level)
{
    if (AtEnd())
        return false;
    uint32_t written = 0;
    ESpecialPageKind open = m_entries[m_cursor].kind;
    OpenGroup(text, level, open);
    for (;;) {
        const SpecialPageEntry& entry = m_entries[m_cursor];
        // At the first entry the group is already open, hence the test of `written`. After that a
        // cover's group closes even if the next entry is of the same kind.
        if (written != 0 && (IsCover(open) || entry.kind != open)) {
            EndTag(text, level, GroupName(open));
            open = entry.kind;
            OpenGroup(text, level, open);
        }
        if (!WriteEntry(text, entry, level + 1))
            return false;
        ++m_cursor;
        ++written;
        // A booklet's back cover is its front cover's other half: the device makes no second
        // one. A back cover that opens the list stays.
        if (m_booklet && !AtEnd() && m_entries[m_cursor].kind == ESpecialPageKind::BackCover) {
            ++m_cursor;
            // The skipped cover counts as written; otherwise the total would miss m_count and the
            // whole ticket would fail.
            ++written;
        }
        if (AtEnd()) {
            EndTag(text, level, GroupName(open));
            return written == m_count;
        }
    }
}

bool CMpifPageList::WriteEntry(std::string& text, const SpecialPageEntry& entry, int level)
{
    switch (entry.kind) {
    case ESpecialPageKind::FrontCover:
    case ESpecialPageKind::BackCover:
        return WriteCover(text, entry, level);
    case ESpecialPageKind::Insert:
        WriteInsert(text, entry, level);
        return true;
    case ESpecialPageKind::PageOverride:
        WritePageOverride(text, entry, level);
        return true;
    case ESpecialPageKind::End:
        break;
    }
    return false;
}

// The cover type is the one value that must be known: without it the ticket fails, while unknown
// media values merely leave out their element.
bool CMpifPageList::WriteCover(std::string& text, const SpecialPageEntry& entry, int level)
{
    const auto* coverType = m_coverTypes.Find(entry.coverPrinting);
    if (coverType == nullptr)
        return false;
    Element(text, level, "cover-type", coverType->first, coverType->second);
    WriteMediaCol(text, entry.media, level);
    return true;
}

void CMpifPageList::WriteInsert(std::string& text, const SpecialPageEntry& entry, int level) const
{
    StartTag(text, level, "value", "collection");
    const std::string* position = m_insertPositions.Find(entry.option);
    Integer(text, level + 1, "insert-after-page-number",
            position != nullptr && *position == "Before" ? 0 : entry.first);
    Integer(text, level + 1, "insert-count", entry.second);
    WriteMediaCol(text, entry.media, level + 1);
    EndTag(text, level, "value");
}

void CMpifPageList::WritePageOverride(std::string& text, const SpecialPageEntry& entry,
                                      int level) const
{
    StartTag(text, level, "value", "collection");
    StartTag(text, level + 1, "input-documents", "1setOf");
    // The page range always refers to document 1, as the ticket covers a single input document.
    Range(text, level + 2, 1, 1);
    EndTag(text, level + 1, "input-documents");
    StartTag(text, level + 1, "pages", "1setOf");
    Range(text, level + 2, entry.first, entry.second);
    EndTag(text, level + 1, "pages");
    WriteMapped(text, m_sides, entry.media.sides, "sides", level + 1);
    WriteMediaCol(text, entry.media, level + 1);
    EndTag(text, level, "value");
}

void CMpifPageList::WriteMapped(std::string& text, const CMpifValueMap& map, uint16_t key,
                                const char* name, int level) const
{
    if (const auto* pair = map.Find(key))
        Element(text, level, name, pair->first, pair->second);
}

void CMpifPageList::WriteMediaCol(std::string& text, const SpecialPageMedia& media, int level) const
{
    StartTag(text, level, "media-col", "collection");
    const std::string* interposer =
        media.interposer < kNoInterposer ? m_interposers.Find(media.interposer) : nullptr;
    if (interposer != nullptr && *interposer == "On") {
        // For interposer sheets this replaces type, color and size alike; none of the entry's
        // other media values are written.
        Element(text, level + 1, "media-type", "name", "interposer");
    } else {
        WriteMapped(text, m_mediaTypes, media.paperType, "media-type", level + 1);
        WriteMapped(text, m_mediaColors, media.paperColor, "media-color", level + 1);
        WriteMediaSize(text, media, level + 1);
    }
    EndTag(text, level, "media-col");
}

// Everything that can fail comes before the first tag, so an early return leaves out the whole
// element and never half of it.
void CMpifPageList::WriteMediaSize(std::string& text, const SpecialPageMedia& media,
                                   int level) const
{
    const std::string* size = m_paperSizes.Find(media.paperSize);
    if (size == nullptr)
        return;
    std::string syntax = "integer";
    std::string x;
    std::string y;
    if (*size == "SpecifySize") {
        // Width becomes x and length y, each times ten: a stored width of 2100 is written as
        // 21000.
        x = std::to_string(uint32_t{media.customWidth} * 10);
        y = std::to_string(uint32_t{media.customLength} * 10);
    } else {
        const auto mpifSyntax = FirstAttribute(m_model, "SPPaperSize", *size, "*MPIFSyntax:");
        const auto mpifValue = FirstAttribute(m_model, "SPPaperSize", *size, "*MPIFValue:");
        if (!mpifSyntax || !mpifValue)
            return;
        // "(x,y)": without any of its three marks there is no size to send.
        const size_t open = mpifValue->find('(');
        // A mark that isn't found passes npos on to the next search, so the test of `close` alone
        // covers all three. In "(21000,29700)" the marks are at 0, 6 and 12, which cuts out
        // "21000" and "29700".
        const size_t comma = open == std::string::npos ? open : mpifValue->find(',', open + 1);
        const size_t close = comma == std::string::npos ? comma : mpifValue->find(')', comma + 1);
        if (close == std::string::npos)
            return;
        syntax = *mpifSyntax;
        x = mpifValue->substr(open + 1, comma - open - 1);
        y = mpifValue->substr(comma + 1, close - comma - 1);
    }
    StartTag(text, level, "media-size", "collection");
    Element(text, level + 1, "x-dimension", syntax, x);
    Element(text, level + 1, "y-dimension", syntax, y);
    EndTag(text, level, "media-size");
}

bool CMpifTicket::ParseSpecialPages(std::span<const BYTE> summary,
                                    std::span<const uint32_t> options)
{
    if (summary.size() > kSummaryHeaderSize) {
        std::vector<SpecialPageEntry> entries;
        const uint32_t count = ParseSpecialPagesSummary(entries, summary);
        m_pages.SetEntries(std::move(entries), count);
    } else {
        m_pages.SetEntries({}, 0);
    }
    // The flag counts only in an options block of version 1 with at least two values; otherwise
    // the job is treated as no booklet.
    m_pages.SetBooklet(options.size() >= 2 && options[0] == 1 && options[1] != 0);
    // No bytes means no special pages were asked for, which is fine. Bytes that yield no page,
    // even a bare 4-byte header, are a failure.
    return summary.empty() || (summary.size() > kSummaryHeaderSize && m_pages.Count() != 0);
}

bool CMpifTicket::WriteXml(std::string& text)
{
    if (m_pages.Count() == 0) {
        text.clear();
        return true;
    }
    std::string document = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    // The name carries the attributes along, so the matching EndTag is given just "mpif".
    StartTag(document, 0, R"(mpif version="1.0" cpss-version="2.06" xml:lang="en-US")");
    StartTag(document, 1, "job-template-attributes");
    m_pages.LoadValueMaps();
    // The document is still local here, so a failure leaves the caller's text as it was.
    if (!m_pages.WriteSpecialPages(document, 2))
        return false;
    EndTag(document, 1, "job-template-attributes");
    EndTag(document, 0, "mpif");
    text = std::move(document);
    return true;
}

bool BuildMpifTicket(MpifTicketHolder& holder, std::string& ticket, std::span<const BYTE> summary)
{
    // The former ticket is replaced before anything is parsed, so after a failure the holder has
    // the new, unbuilt one.
    holder.ticket = std::make_unique<CMpifTicket>(holder.model);
    CMpifTicket& built = *holder.ticket;
    std::string option;
    const auto is = [&](const char* feature, std::string_view value) {
        return holder.model != nullptr &&
               holder.model->GetCurrentOptionString(feature, option) == S_OK && option == value;
    };
    // Any one of the three settings makes the job a booklet. Without a model none of them holds.
    const bool booklet = is("BookletLayout", "On") || is("BookletFinishing", "FoldAndStaple") ||
                         is("BookletFinishing", "Fold");
    const uint32_t options[] = {1, booklet ? 1u : 0u};
    if (!built.ParseSpecialPages(summary, options))
        return false;
    if (!built.IsBuilt() && built.WriteXml(built.Text()))
        built.MarkBuilt();
    if (!built.IsBuilt())
        return false;
    ticket = built.Text();
    return true;
}

} // namespace Qvpf
