// The MPIF job ticket of a job's special pages: covers, inserted sheets and pages printed on
// other media, parsed from the special-pages setting and written as the device's XML.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

class IDeviceModelMgr;

enum class ESpecialPageKind : uint8_t
{
    End = 0,
    FrontCover = 1,
    BackCover = 2,
    Insert = 3,
    PageOverride = 4
};

// The media of a special page: each value is the decimal `*Value:` of the option the user
// interface stored; lengths as it stored them.
struct SpecialPageMedia
{
    uint16_t paperSize = 0;    // `SPPaperSize`
    uint16_t customLength = 0; // of "SpecifySize"
    uint16_t customWidth = 0;
    uint8_t paperType = 0;   // `SPPaperType`
    uint8_t paperColor = 0;  // `SPPaperColor`
    uint16_t interposer = 0; // `SPTray8Inserter`; kNoInterposer for page overrides
    uint8_t sides = 0;       // `ExceptionDuplex`, page overrides only
    uint8_t units = 0;
};
inline constexpr uint16_t kNoInterposer = 256;

struct SpecialPageEntry
{
    ESpecialPageKind kind = ESpecialPageKind::End;
    uint8_t option = 0;        // covers: `CoverOptions`; inserts: `InsertOptions`
    uint8_t coverPrinting = 0; // covers: `CoverPrintingOptions`
    SpecialPageMedia media;
    uint16_t first = 0;  // inserts: the page after which they go; overrides: the first page
    uint16_t second = 0; // inserts: the sheet count; overrides: the last page
};

// Record sizes of the special-pages setting, by kind.
inline constexpr size_t kSummaryHeaderSize = 4;
inline constexpr size_t kCoverRecordSize = 14;
inline constexpr size_t kInsertRecordSize = 17;
inline constexpr size_t kPageOverrideRecordSize = 16;

// The records of the setting's bytes, ended by one entry of kind End; the number of special
// pages read, 0 (no entries) when the bytes are malformed: a record that does not fit, a length
// byte below its kind's size, an unknown kind or a missing end byte.
[[nodiscard]] uint32_t ParseSpecialPagesSummary(std::vector<SpecialPageEntry>& entries,
                                                std::span<const BYTE> summary);

// Option values -> the (syntax, value) pair the device wants for them.
class CMpifValueMap
{
public:
    // For each option of `main` with `*MPIFSyntax:` and `*MPIFValue:` and a `*Value:` of the same
    // option in `special`; a later option with the same value replaces the earlier.
    void Load(IDeviceModelMgr* model, const std::string& main, const std::string& special);
    [[nodiscard]] const std::pair<std::string, std::string>* Find(uint16_t key) const;

private:
    std::map<uint16_t, std::pair<std::string, std::string>> m_entries;
};

// Option values -> the option keyword.
class CMpifOptionMap
{
public:
    void Load(IDeviceModelMgr* model, const std::string& feature);
    [[nodiscard]] const std::string* Find(uint16_t key) const;

private:
    std::map<uint16_t, std::string> m_entries;
};

// The parsed pages and the maps they are written with; the maps load at each write.
class CMpifPageList
{
public:
    explicit CMpifPageList(IDeviceModelMgr* model) : m_model(model) {}

    // The parse's count; the entries end with one of kind End unless the parse failed.
    void SetEntries(std::vector<SpecialPageEntry> entries, uint32_t count);
    [[nodiscard]] uint32_t Count() const { return m_count; }
    void SetBooklet(bool booklet) { m_booklet = booklet; }

    void LoadValueMaps();
    // The groups of the entries at `level`, appended to `text`; false when an entry cannot be
    // written or not all were.
    [[nodiscard]] bool WriteSpecialPages(std::string& text, int level);

private:
    [[nodiscard]] bool AtEnd() const;
    [[nodiscard]] bool WriteEntry(std::string& text, const SpecialPageEntry& entry, int level);
    [[nodiscard]] bool WriteCover(std::string& text, const SpecialPageEntry& entry, int level);
    void WriteInsert(std::string& text, const SpecialPageEntry& entry, int level) const;
    void WritePageOverride(std::string& text, const SpecialPageEntry& entry, int level) const;
    void WriteMediaCol(std::string& text, const SpecialPageMedia& media, int level) const;
    void WriteMediaSize(std::string& text, const SpecialPageMedia& media, int level) const;
    void WriteMapped(std::string& text, const CMpifValueMap& map, uint16_t key, const char* name,
                     int level) const;

    IDeviceModelMgr* m_model;
    std::vector<SpecialPageEntry> m_entries;
    size_t m_cursor = 0;
    uint32_t m_count = 0;
    CMpifValueMap m_mediaTypes;
    CMpifValueMap m_mediaColors;
    CMpifValueMap m_sides;
    CMpifValueMap m_coverTypes;
    CMpifOptionMap m_paperSizes;
    CMpifOptionMap m_interposers;
    CMpifOptionMap m_insertPositions;
    bool m_booklet = false;
};

// Builds one ticket, at most once.
class CMpifTicket
{
public:
    explicit CMpifTicket(IDeviceModelMgr* model) : m_pages(model) {}

    // Parses the setting's bytes (only when there are more than the header) and takes the
    // booklet flag from `options` {version 1, flag}. True for no bytes at all, or when at least
    // one special page was read.
    [[nodiscard]] bool ParseSpecialPages(std::span<const BYTE> summary,
                                         std::span<const uint32_t> options);
    // An empty text without special pages; else the document, given to `text` only when whole.
    [[nodiscard]] bool WriteXml(std::string& text);
    [[nodiscard]] bool IsBuilt() const { return m_built; }
    void MarkBuilt() { m_built = true; }
    [[nodiscard]] std::string& Text() { return m_text; }

private:
    bool m_built = false;
    CMpifPageList m_pages;
    std::string m_text;
};

// What the caller of BuildMpifTicket keeps: the job's manager and the ticket last built.
struct MpifTicketHolder
{
    IDeviceModelMgr* model = nullptr;
    std::unique_ptr<CMpifTicket> ticket;
};

// The ticket of the special-pages setting's bytes: true with the text in `ticket` (empty for no
// bytes), false (text unchanged) when the bytes hold no special page, are malformed or a cover
// has no cover type the device knows. The holder keeps the new ticket.
[[nodiscard]] bool BuildMpifTicket(MpifTicketHolder& holder, std::string& ticket,
                                   std::span<const BYTE> summary);

} // namespace Qvpf
