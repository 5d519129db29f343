// The command-maker base: running a maker, the line forms, the job kind, setting reads and the
// value checks.
#include "core/jobcontrol/CJclCommandMaker.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "core/util/TextConvert.h"
#include "platform/WinNls.h"

namespace Qvpf {
namespace {

// Supplies what the command makers share for writing PJL text. A run method stores the mode, and
// mostly the page language and line end too, then calls the virtual Make through RunMake, which
// collects the text. The line writers depend on those stored fields and add nothing unless the
// mode is PJL and the guard accepts each piece. The reading helpers take settings from the model
// and entries from the job block, with a fallback when either pointer is null. CheckValue tests a
// value against the maker's limit table, in the encoding fixed at construction.
struct JobKindRow
{
    std::string_view text;
    EJobKind kind;
};
constexpr JobKindRow kJobKinds[] = {
    {"NormalPrint", EJobKind::Normal},
    {"SecurePrint", EJobKind::Secure},
    {"SamplePrint", EJobKind::Sample},
    {"DelayedPrint", EJobKind::Delayed},
    {"Fax", EJobKind::Fax},
    {"SaveToMailBox", EJobKind::SaveToMailBox},
    {"Form", EJobKind::Form},
};

// The keys whose unquoted value the device reads as a number.
constexpr std::string_view kNumberKeys[] = {
    // sorted
    "BITSPERPIXEL", "BOXNUMBER", "COPIES", "QTY", "REDUCTIONRATE", "RESOLUTION",
};

bool IsNumberKey(std::string_view key)
{
    // The binary search relies on the table staying sorted. A key added out of order may be
    // missed, and its unquoted value would then be guarded as a token instead of a number.
    return std::binary_search(std::begin(kNumberKeys), std::end(kNumberKeys), key);
}

} // namespace

// The UTF-8 switch is read once, through `m_model`, so that member must be initialised before
// `m_utf8`. With a null model the read fails and the maker works in ANSI.
CJclCommandMaker::CJclCommandMaker(IDeviceModelMgr* model, const JobInfoBlock* jobInfo)
    : m_model(model), m_jobInfo(jobInfo), m_utf8(IsOption("pfsst_PJLUTF8", "On"))
{}

std::string CJclCommandMaker::RunMake()
{
    std::string out;
    Make(out);
    return out;
}

std::string CJclCommandMaker::Run(int32_t mode, int32_t pdlKind)
{
    m_mode = mode;
    m_pdlKind = pdlKind;
    // Has to be set before Make runs, since each line writer appends it: CR LF for PostScript, a
    // bare LF for the rest.
    m_terminator = pdlKind == kPdlPostScript ? "\r\n" : "\n";
    return RunMake();
}

// Leaves the page language and the line end as they were, so a maker run this way does not get
// them from the caller.
std::string CJclCommandMaker::RunPlain(int32_t mode)
{
    m_mode = mode;
    return RunMake();
}

std::string CJclCommandMaker::RunWithSheetCount(int32_t mode, int32_t pdlKind, int32_t* sheetCount)
{
    // Stored before Run so that Make can reach it. The pointer is not cleared afterwards and must
    // stay valid if the same maker runs again.
    m_sheetCount = sheetCount;
    return Run(mode, pdlKind);
}

void CJclCommandMaker::Make(std::string& out)
{
    (void)out;
}

std::optional<std::string> CJclCommandMaker::Guard(std::string_view text, EJclTextPlace place) const
{
    // Follows the same switch as Narrow, so that narrowed text is examined in the encoding it was
    // converted to.
    return GuardJclText(text, place, m_utf8 ? CP_UTF8 : CP_ACP);
}

void CJclCommandMaker::WriteLine(std::string& out, std::string_view text) const
{
    if (m_mode != kJclModePjl)
        return;
    if (const std::optional<std::string> line = Guard(text, EJclTextPlace::Line))
        out.append(*line).append(m_terminator);
}

void CJclCommandMaker::WriteSetLine(std::string& out, std::string_view key, std::string_view value,
                                    bool quoted) const
{
    // The key is guarded only for acceptance; the caller's own spelling is what gets written.
    if (m_mode != kJclModePjl || !Guard(key, EJclTextPlace::Token))
        return;
    // Quoting wins over the key: COPIES with a quoted value is guarded as quoted text, and as a
    // number only when unquoted. Other unquoted values must pass as a token.
    const EJclTextPlace place = quoted             ? EJclTextPlace::Quoted
                                : IsNumberKey(key) ? EJclTextPlace::Number
                                                   : EJclTextPlace::Token;
    // Checked before the first append, so a refused value leaves `out` untouched instead of ending
    // in half a command.
    const std::optional<std::string> safe = Guard(value, place);
    if (!safe)
        return;
    out.append("@PJL SET ").append(key).append("=");
    if (quoted)
        out.append("\"").append(*safe).append("\"");
    else
        out.append(*safe);
    out.append(m_terminator);
}

std::string CJclCommandMaker::Narrow(std::u16string_view value) const
{
    const std::u16string wide(value);
    return m_utf8 ? WideToUtf8(wide) : WideToAnsi(wide);
}

void CJclCommandMaker::WriteSetLineWide(std::string& out, std::string_view key,
                                        std::u16string_view value) const
{
    WriteSetLine(out, key, Narrow(value), true);
}

void CJclCommandMaker::WriteJobAttrRaw(std::string& out, std::string_view text) const
{
    if (text.empty() || m_mode != kJclModePjl)
        return;
    // The guard hands back its own text, so emptiness is tested again. An empty attribute is
    // dropped here, while WriteOwnKey still writes its key with an empty value.
    const std::optional<std::string> safe = Guard(text, EJclTextPlace::Quoted);
    if (!safe || safe->empty())
        return;
    out.append("@PJL SET JOBATTR=\"").append(*safe).append("\"").append(m_terminator);
}

void CJclCommandMaker::WriteOwnKey(std::string& out, std::string_view key,
                                   std::string_view value) const
{
    if (m_mode != kJclModePjl || !Guard(key, EJclTextPlace::Token))
        return;
    const std::optional<std::string> safe = Guard(value, EJclTextPlace::Quoted);
    if (!safe)
        return;
    // The key goes inside the quotes, behind an "@": key BKLT with value OFF gives @PJL SET
    // JOBATTR="@BKLT=OFF".
    out.append("@PJL SET JOBATTR=\"@").append(key).append("=").append(*safe).append("\"");
    out.append(m_terminator);
}

void CJclCommandMaker::WriteOwnKeyWide(std::string& out, std::string_view key,
                                       std::u16string_view value) const
{
    WriteOwnKey(out, key, Narrow(value));
}

// A missing job block and a job type that is not in the table both count as a normal print, so
// IsFaxOrFormJob is then false.
EJobKind CJclCommandMaker::GetJobKind() const
{
    if (m_jobInfo == nullptr)
        return EJobKind::Normal;
    const std::string type = m_jobInfo->GetText(JobInfoId::kJobType);
    for (const JobKindRow& row : kJobKinds)
        if (row.text == type)
            return row.kind;
    return EJobKind::Normal;
}

bool CJclCommandMaker::IsFaxOrFormJob() const
{
    const EJobKind kind = GetJobKind();
    return kind == EJobKind::Fax || kind == EJobKind::Form;
}

bool CJclCommandMaker::ReadOption(const std::string& feature, std::string& option) const
{
    return m_model != nullptr && m_model->GetCurrentOptionString(feature, option) == S_OK;
}

bool CJclCommandMaker::ReadInt(const std::string& feature, int32_t& value) const
{
    value = 0;
    if (m_model != nullptr && m_model->GetCurrentOptionInt(feature, value) == S_OK)
        return true;
    // Reset once more because a failed read may already have written to `value`; callers can rely
    // on 0 after a failure.
    value = 0;
    return false;
}

bool CJclCommandMaker::IsEnabled(const std::string& feature) const
{
    // Without a model a feature counts as enabled, the opposite of ReadOption, which then fails.
    return m_model == nullptr || m_model->IsFeatureEnabled(feature);
}

bool CJclCommandMaker::IsOption(const std::string& feature, std::string_view option) const
{
    std::string current;
    return ReadOption(feature, current) && current == option;
}

std::string CJclCommandMaker::OptionOrEmpty(const std::string& feature) const
{
    std::string option;
    // A failed read may leave text behind, so it is cleared to keep the promise of an empty
    // result.
    if (!ReadOption(feature, option))
        option.clear();
    return option;
}

bool CJclCommandMaker::ReadMaxLength(const std::string& feature, const std::string& option,
                                     uint16_t& maximum) const
{
    std::vector<std::string> values;
    if (m_model == nullptr ||
        m_model->GetOptionAttribute(feature, option, "*MaxLength:", values) != S_OK ||
        values.empty())
        return false;
    // Text without a leading number gives 0, and only the low 16 bits are kept, so "65536" also
    // becomes 0. On the failure path above, `maximum` is left as the caller set it.
    maximum = static_cast<uint16_t>(std::strtoul(values.front().c_str(), nullptr, 10));
    return true;
}

std::u16string CJclCommandMaker::EntryWide(uint32_t id, size_t units) const
{
    if (m_jobInfo == nullptr || units == 0)
        return {};
    std::vector<char16_t> buffer(units, 0);
    if (!m_jobInfo->GetWide(id, buffer))
        return {};
    // Cuts at the first zero unit; a buffer filled to the end without one is returned whole.
    return std::u16string(buffer.begin(), std::find(buffer.begin(), buffer.end(), u'\0'));
}

bool CJclCommandMaker::IsAccountingOn() const
{
    std::string system;
    // A system that cannot be read counts as off, not as something other than "None".
    return m_model != nullptr &&
           m_model->GetCurrentOptionString("AccountingSystem", system) == S_OK && system != "None";
}

bool CJclCommandMaker::UsesBillingId() const
{
    // "UseTool" rules the billing ID out whatever `AccountIDSelection` says, so it is tested
    // first.
    if (IsOption("AccountingSystem", "UseTool"))
        return false;
    const std::string selection = OptionOrEmpty("AccountIDSelection");
    return selection == "BillingID" || selection == "UseAll";
}

bool CJclCommandMaker::IsAccountPopupOn() const
{
    std::array<BYTE, kAccountRecordSize> record{};
    if (m_jobInfo == nullptr || !m_jobInfo->GetAccountRecord(record))
        return false;
    return (record[0] & kAccountFlagPopup) != 0;
}

bool CJclCommandMaker::IsBlackAndWhiteFreeMode() const
{
    if (!IsOption("UseBlackAndWhiteFreeMode", "On") || !IsOption("pfsst_DeviceType", "MF") ||
        !IsOption("AccountingSystem", "Standard") ||
        !IsOption("AccountIDSelection", "UserID_AccountID") ||
        !IsOption("OutputColorOnUiSetting", "Gray"))
        return false;
    // An application colour setting that does not read matches neither branch and gives false. The
    // third option matters only while this one is "On".
    return IsOption("ApplicationSpecifyDmColor", "Off") ||
           (IsOption("ApplicationSpecifyDmColor", "On") &&
            IsOption("AppSpecifiedColorWhenOutputColorGray", "Off"));
}

std::u16string CJclCommandMaker::AccountField(size_t offset, size_t units) const
{
    std::array<BYTE, kAccountRecordSize> record{};
    if (m_jobInfo == nullptr || !m_jobInfo->GetAccountRecord(record))
        return {};
    std::u16string text;
    // `offset` counts bytes and `units` counts UTF-16 units, stored low byte first: 42 30 becomes
    // 0x3042. The bound keeps both bytes of a unit inside the record, so a field reaching past the
    // end is cut short.
    for (size_t i = 0; i < units && offset + 2 * i + 1 < record.size(); ++i) {
        const auto unit =
            static_cast<char16_t>(record[offset + 2 * i] | (record[offset + 2 * i + 1] << 8));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

// No value means that there is no usable override, also when the entry is larger than `maxSize`;
// an empty string means that an override exists and is empty. Callers must keep the two apart.
std::optional<std::u16string> CJclCommandMaker::EscapeOverride(uint32_t id, uint32_t maxSize,
                                                               size_t units) const
{
    if (m_jobInfo == nullptr || m_jobInfo->GetSize(id) > maxSize)
        return std::nullopt;
    std::vector<char16_t> buffer(units, 0);
    if (!m_jobInfo->GetOverride(id, buffer))
        return std::nullopt;
    return std::u16string(buffer.begin(), std::find(buffer.begin(), buffer.end(), u'\0'));
}

bool CJclCommandMaker::GetDefaultOption(const std::string& feature, std::string& option) const
{
    if (m_model == nullptr)
        return false;
    // The current option comes first; the description's default is asked for only when that does
    // not read. `option` is changed only on success.
    if (std::string current; ReadOption(feature, current)) {
        option = std::move(current);
        return true;
    }
    std::vector<std::string> values;
    if (m_model->GetFeatureAttribute(feature, "DefaultOption", values) != S_OK || values.empty())
        return false;
    option = values.front();
    return true;
}

// Kind 0 and unlisted kinds get the last row, so the table must not be empty and its last row
// doubles as the fallback limit.
const JclValueLimitRow& CJclCommandMaker::RowOf(uint16_t kind) const
{
    for (const JclValueLimitRow& row : m_limits)
        if (row.kind == kind && kind != 0)
            return row;
    return m_limits.back();
}

// Changes this maker's own table, so later CheckValue calls use the new maximum. Kind 0 and
// unlisted kinds change nothing and give false, instead of falling back to the last row as RowOf
// does.
bool CJclCommandMaker::SetValueLimitMax(uint16_t kind, uint16_t maximum)
{
    for (JclValueLimitRow& row : m_limits) {
        if (row.kind == kind && kind != 0) {
            row.maximum = maximum;
            return true;
        }
    }
    return false;
}

bool CJclCommandMaker::CheckValue(uint16_t kind, std::u16string& value,
                                  EJclValueProblem& problem) const
{
    // RowOf always yields a row, so an unlisted kind is still checked, against the fallback
    // limits, and does not simply pass.
    const JclValueLimitRow& row = RowOf(kind);
    if (m_utf8)
        return CheckValueUtf8(value, row.flags, row.minimum, row.maximum, problem);
    return ValidateJclValueAnsi(value, row.flags, row.minimum, row.maximum, problem);
}

} // namespace Qvpf
