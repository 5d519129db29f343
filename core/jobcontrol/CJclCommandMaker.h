// The base of the command makers: each writes the job-control lines of a few settings in the line
// forms here, reading the settings and the job-information record, and never fails.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/jobcontrol/JclValueChecks.h"

namespace Qvpf {

class IDeviceModelMgr;
class JobInfoBlock;

// The output mode the composer runs every maker in: PJL lines, with the device's own keys inside
// JOBATTR. The line forms write nothing in any other mode.
inline constexpr int32_t kJclModePjl = 3;

// Page-description language of the job.
inline constexpr int32_t kPdlPostScript = 0;
inline constexpr int32_t kPdlPclXl = 1;
inline constexpr int32_t kPdlRdk = 2;

// The job's kind, from the job type text of the record (entry 17), compared exactly.
enum class EJobKind : int32_t
{
    Normal = 0,
    Secure = 1,
    Sample = 2,
    Delayed = 3,
    Fax = 4,
    SaveToMailBox = 5,
    Form = 6
};

// One row of the limits of a free-text value kind; 24 bytes, as both plug-ins lay it out.
struct JclValueLimitRow
{
    uint16_t kind;
    uint16_t reserved0;
    uint32_t flags;
    uint8_t reserved1[8];
    uint16_t minimum; // bytes (ANSI check) or UTF-16 units (UTF-8 check); 0 no limit
    uint16_t maximum;
    uint8_t reserved2[4];
};
static_assert(sizeof(JclValueLimitRow) == 24);

// Value kinds of the limits table.
inline constexpr uint16_t kJclKindClientName = 1;   // CNAM
inline constexpr uint16_t kJclKindJobOwner = 2;     // JOAU
inline constexpr uint16_t kJclKindDocumentName = 7; // ACNA
inline constexpr uint16_t kJclKindJobName = 8;      // JOBNAME
inline constexpr uint16_t kJclKindCommentName = 9;  // the document name of the comment lines

using JclValueLimitTable = std::array<JclValueLimitRow, 6>;
static_assert(sizeof(JclValueLimitTable) == 144);

// Sorted by kind; the zero row ends the table and serves a kind without a row.
inline constexpr JclValueLimitTable kJclValueLimitTable = {{
    {kJclKindClientName, 0, 0x8000F, {}, 0, 32, {}},
    {kJclKindJobOwner, 0, 0xC000F, {}, 0, 32, {}},
    {kJclKindDocumentName, 0, 0xE000F, {}, 0, 64, {}},
    {kJclKindJobName, 0, 0xE000F, {}, 0, 64, {}},
    {kJclKindCommentName, 0, 0xE000F, {}, 0, 260, {}},
    {0, 0, 0, {}, 0, 0, {}},
}};

// Lives for one run: the composer constructs it, runs it, takes its text and destroys it.
// The manager is only read; the record is not owned.
class CJclCommandMaker
{
public:
    CJclCommandMaker(IDeviceModelMgr* model, const JobInfoBlock* jobInfo);
    virtual ~CJclCommandMaker() = default;
    CJclCommandMaker(const CJclCommandMaker&) = delete;
    CJclCommandMaker& operator=(const CJclCommandMaker&) = delete;

    // The maker's text for the PDL kind: lines end in "\r\n" for PostScript, else "\n".
    [[nodiscard]] std::string Run(int32_t mode, int32_t pdlKind);
    // As Run with PDL kind 0 and "\r\n", whatever the job's language.
    [[nodiscard]] std::string RunPlain(int32_t mode);
    // As Run, with the booklet sheet count the maker may read and set.
    [[nodiscard]] std::string RunWithSheetCount(int32_t mode, int32_t pdlKind, int32_t* sheetCount);

protected:
    // Appends the maker's lines; the base writes nothing.
    virtual void Make(std::string& out);

    // The line forms. Each appends one line and the terminator, its texts through the one guard
    // (GuardJclText in the job's code page): a text that would change the job's commands leaves
    // its line out, and a lead byte without its trail byte is dropped.
    // "@PJL SET key=value", the value between double quotes when `quoted`; unquoted, the value is
    // one word, and digits only for a key the device reads as a number (COPIES, BOXNUMBER, ...).
    void WriteSetLine(std::string& out, std::string_view key, std::string_view value,
                      bool quoted) const;
    // A quoted SET line of a wide value, in UTF-8 with the flag, else in the ANSI code page.
    void WriteSetLineWide(std::string& out, std::string_view key, std::u16string_view value) const;
    // "@PJL SET JOBATTR=\"text\""; nothing at all for an empty text.
    void WriteJobAttrRaw(std::string& out, std::string_view text) const;
    // The device's own key: "@PJL SET JOBATTR=\"@key=value\"".
    void WriteOwnKey(std::string& out, std::string_view key, std::string_view value) const;
    void WriteOwnKeyWide(std::string& out, std::string_view key, std::u16string_view value) const;
    // A fixed line ("@PJL EOJ", comments) and the terminator.
    void WriteLine(std::string& out, std::string_view text) const;

    [[nodiscard]] EJobKind GetJobKind() const;
    // Fax and form jobs get none of the device's finishing, paper and image lines.
    [[nodiscard]] bool IsFaxOrFormJob() const;
    // The feature's current option; false when the model does not know the feature.
    [[nodiscard]] bool ReadOption(const std::string& feature, std::string& option) const;
    // The current option as a number (a sign and leading digits; 0 without them); false, with 0,
    // when the model does not know the feature.
    [[nodiscard]] bool ReadInt(const std::string& feature, int32_t& value) const;
    // True unless the constraints dim or hide the feature now.
    [[nodiscard]] bool IsEnabled(const std::string& feature) const;
    // True when the feature's current option reads and equals `option` exactly.
    [[nodiscard]] bool IsOption(const std::string& feature, std::string_view option) const;
    // The feature's current option; empty when it cannot be read.
    [[nodiscard]] std::string OptionOrEmpty(const std::string& feature) const;
    // The current option, else the first value of the feature's "DefaultOption"; false when
    // neither reads.
    [[nodiscard]] bool GetDefaultOption(const std::string& feature, std::string& option) const;
    // This maker's own maximum for a value kind; false when the table has no row of the kind.
    bool SetValueLimitMax(uint16_t kind, uint16_t maximum);
    // Checks (and may shorten) a value by its kind's row: the UTF-8 check with the flag, else the
    // ANSI check. True when valid.
    [[nodiscard]] bool CheckValue(uint16_t kind, std::u16string& value,
                                  EJclValueProblem& problem) const;

    // The first value of the option's "*MaxLength:" as an unsigned 16-bit number; false when it
    // cannot be read.
    [[nodiscard]] bool ReadMaxLength(const std::string& feature, const std::string& option,
                                     uint16_t& maximum) const;
    // A text entry of the record as UTF-16 read into a buffer of `units` (terminator included);
    // empty when it is not set or does not fit.
    [[nodiscard]] std::u16string EntryWide(uint32_t id, size_t units) const;
    // Accounting: "AccountingSystem" reads and is not "None".
    [[nodiscard]] bool IsAccountingOn() const;
    // The billing identities travel: "AccountingSystem" is not "UseTool" and
    // "AccountIDSelection" is "BillingID" or "UseAll".
    [[nodiscard]] bool UsesBillingId() const;
    // The account record's popup flag (0x2); false without a record.
    [[nodiscard]] bool IsAccountPopupOn() const;
    // The monochrome free-of-charge mode, in which no account lines are sent.
    [[nodiscard]] bool IsBlackAndWhiteFreeMode() const;
    // A UTF-16 field of the account record at a byte offset, up to its terminator or `units`;
    // empty without a record.
    [[nodiscard]] std::u16string AccountField(size_t offset, size_t units) const;
    // An application's override of entry `id` (27 to 33) when its stored size is at most
    // `maxSize` bytes and it applies, read into a zeroed buffer of `units` UTF-16 units (a text
    // that does not fit there reads empty); nothing otherwise.
    [[nodiscard]] std::optional<std::u16string> EscapeOverride(uint32_t id, uint32_t maxSize,
                                                               size_t units) const;

    [[nodiscard]] IDeviceModelMgr* Model() const { return m_model; }
    [[nodiscard]] const JobInfoBlock* JobInfo() const { return m_jobInfo; }
    [[nodiscard]] int32_t Mode() const { return m_mode; }
    [[nodiscard]] int32_t PdlKind() const { return m_pdlKind; }
    [[nodiscard]] std::string_view Terminator() const { return m_terminator; }
    [[nodiscard]] bool IsUtf8() const { return m_utf8; }
    // Null unless run with RunWithSheetCount.
    [[nodiscard]] int32_t* SheetCount() const { return m_sheetCount; }

private:
    [[nodiscard]] const JclValueLimitRow& RowOf(uint16_t kind) const;
    [[nodiscard]] std::optional<std::string> Guard(std::string_view text,
                                                   EJclTextPlace place) const;
    [[nodiscard]] std::string RunMake();
    // The wide value as the line forms write it: UTF-8 with the flag, else the ANSI code page.
    [[nodiscard]] std::string Narrow(std::u16string_view value) const;

    IDeviceModelMgr* m_model;
    const JobInfoBlock* m_jobInfo;
    int32_t m_mode = kJclModePjl;
    int32_t m_pdlKind = kPdlPostScript;
    int32_t* m_sheetCount = nullptr;
    std::string_view m_terminator = "\r\n";
    bool m_utf8 = false;
    JclValueLimitTable m_limits = kJclValueLimitTable;
};

} // namespace Qvpf
