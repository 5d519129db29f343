// The hold, job-name and offset-stacking makers.
#include "core/jobcontrol/HoldMakers.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/jobcontrol/CCheckStringCode.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "core/jobcontrol/internal/CodePageText.h"
#include "core/util/DeviceCodes.h"
#include "core/util/HexText.h"
#include "platform/WinTime.h"

namespace Qvpf {
namespace {

// A FILETIME counts steps of 100 nanoseconds, so ten million of them make a second.
constexpr ULONGLONG kFileTimePerSecond = 10'000'000;
// 24 * 60 * 60. Multiplied by the constant above, it moves a FILETIME count on by one day.
constexpr ULONGLONG kSecondsPerDay = 86'400;

// The local time at a FILETIME count of UTC; nothing when the machine cannot convert it.
std::optional<SYSTEMTIME> LocalTimeAt(ULONGLONG utc)
{
    // The low half comes first in a FILETIME. The first cast keeps the lower 32 bits and the shift
    // brings down the upper ones.
    const FILETIME universal{static_cast<DWORD>(utc), static_cast<DWORD>(utc >> 32)};
    FILETIME local{};
    SYSTEMTIME time{};
    if (!FileTimeToLocalFileTime(&universal, &local) || !FileTimeToSystemTime(&local, &time))
        return std::nullopt;
    return time;
}

// The document name as the job-name maker takes it: at most 261 UTF-16 units.
constexpr size_t kJobNameUnits = 261;

} // namespace

void CHoldMaker::Make(std::string& out)
{
    // The kinds that write nothing are named instead of being caught by a default, so a compiler
    // that checks switches over enumerations can point out a kind added later.
    switch (GetJobKind()) {
    case EJobKind::Secure:
        WriteSecure(out);
        break;
    case EJobKind::Sample:
        WriteSetLine(out, "HOLD", "PROOF", false);
        break;
    case EJobKind::Delayed:
        WriteDelayed(out);
        break;
    case EJobKind::SaveToMailBox:
        WriteMailbox(out);
        break;
    case EJobKind::Normal:
    case EJobKind::Fax:
    case EJobKind::Form:
        break;
    }
}

void CHoldMaker::WriteSecure(std::string& out) const
{
    // The job is stored with or without a passcode; only "HOLDTYPE" and the key line depend on
    // one. A missing job info block counts as an empty passcode.
    WriteSetLine(out, "HOLD", "STORE", false);
    const std::string passcode =
        JobInfo() != nullptr ? JobInfo()->GetText(JobInfoId::kSecurePrintPasscode) : std::string();
    if (passcode.empty())
        return;
    WriteSetLine(out, "HOLDTYPE", "PRIVATE", false);
    WriteSetLine(out, "HOLDENCRYPTKEY", ScrambleToBase64(passcode), true);
}

void CHoldMaker::WriteDelayed(std::string& out) const
{
    int32_t value = 0;
    if (Model() == nullptr || Model()->GetCurrentOptionInt("DelayedPrintTime", value) != S_OK)
        return;
    // The setting packs the hour above the low byte and the minute into it: 13:30 is 13 * 256 + 30
    // = 3358, which gives back 3358 / 256 = 13 and 3358 % 256 = 30.
    const int32_t hour = value / 256;
    // Division rounds toward zero, so -1 gives hour 0 and minute -1. That is why the minute needs
    // its own test against negative values.
    const int32_t minute = value % 256;
    // A time no clock shows would name a start the device cannot keep.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // The two halves are joined into one 64-bit count so that a day can be added by plain
    // arithmetic.
    ULONGLONG utc = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    std::optional<SYSTEMTIME> local = LocalTimeAt(utc);
    if (!local)
        return;
    // A time already past today is tomorrow's; the current minute itself stays today.
    if (hour * 60 + minute < local->wHour * 60 + local->wMinute) {
        // At 17:40 a start of 08:15 compares as 495 < 1060 and moves on a day. The day is added to
        // the UTC count and the local date worked out afresh, so the ends of months and years
        // carry over without calendar arithmetic here.
        utc += kSecondsPerDay * kFileTimePerSecond;
        local = LocalTimeAt(utc);
        if (!local)
            return;
    }
    // Year, month and day come from the local date, hour and minute from the setting, so 8:15 ends
    // the text in ":08:15". With a four-digit year that makes 16 characters and the terminator,
    // well within the buffer.
    char text[32] = {};
    (void)std::snprintf(text, sizeof text, "%4d:%02d:%02d:%02d:%02d", local->wYear, local->wMonth,
                        local->wDay, hour, minute);
    WriteOwnKey(out, "PRTM", text);
}

void CHoldMaker::WriteMailbox(std::string& out) const
{
    // Password and box number are independent of each other: either can be absent without holding
    // back the other's lines, and the job is stored in a box in any case.
    WriteSetLine(out, "HOLD", "BOXSTORE", false);
    if (const std::string password = OptionOrEmpty("MailboxPassword"); !password.empty()) {
        WriteSetLine(out, "HOLDTYPE", "PRIVATE", false);
        WriteSetLine(out, "BOXENCRYPTKEY", ScrambleToBase64(password), true);
    }
    if (const std::string number = OptionOrEmpty("MailboxNumber"); !number.empty())
        WriteSetLine(out, "BOXNUMBER", number, false);
}

void CJobNameMaker::Make(std::string& out)
{
    const EJobKind kind = GetJobKind();
    // Only kinds that the device holds need a name to be found by; the rest leave the line out.
    if (kind != EJobKind::Secure && kind != EJobKind::Sample && kind != EJobKind::Delayed &&
        kind != EJobKind::SaveToMailBox)
        return;

    if (IsOption("RetrieveDocType", "Manual")) {
        std::u16string name;
        // A failed read empties the name, so whatever the call may have left in it is not taken
        // for the user's choice.
        if (Model() == nullptr || Model()->GetCurrentOptionW("RetrieveDocName", name) != S_OK)
            name.clear();
        if (!name.empty() && CCheckStringCode(Model(), "PJLInfo", "JOBNAME").IsValid(name))
            WriteSetLineWide(out, "JOBNAME", name);
        // The return stands even when the typed name is missing or refused: the job then goes
        // without "JOBNAME", and the document name does not step in for it.
        return;
    }

    const bool printer = IsOption("pfsst_DeviceType", "Printer");
    // The feature name chosen here supplies both the maximum length and the later character check,
    // so the two stay on the same set of rules. The multifunction rules apply only to a printer
    // that asks for them.
    const bool sameAsMf = printer && IsOption("pfsst_PJLDocNameSameAsMF_Ponly", "True");
    const std::string feature = sameAsMf ? "MFPJLInfo_Ponly" : "PJLInfo";
    uint16_t maximum = 0;
    // Without a maximum there is nothing to measure against, so no line is written. The maximum is
    // set for the job-name kind before CheckValue is asked about that kind.
    if (!ReadMaxLength(feature, "JOBNAME", maximum))
        return;
    (void)SetValueLimitMax(kJclKindJobName, maximum);

    std::u16string name = EntryWide(JobInfoId::kDocumentName, kJobNameUnits);
    // With UTF-8 the length is in UTF-16 units; otherwise it is replaced by the byte count in the
    // feature set's code page. Ten characters of two bytes each then count as 20 against the
    // maximum.
    size_t length = name.size();
    if (!IsUtf8()) {
        // A name that does not convert, or a missing model, leaves no bytes to count; the name is
        // emptied and the line is left out.
        const std::optional<std::string> bytes =
            Model() != nullptr ? ToCodePage(name, GetFeatureSetCodePage(*Model()), 0, nullptr)
                               : std::nullopt;
        if (bytes)
            length = bytes->size();
        else
            name.clear();
    }
    // A printer of its own limits (no UTF-8, not the multifunction rules) leaves a long name out
    // rather than cutting it.
    EJclValueProblem problem = EJclValueProblem::None;
    // With a maximum of 32 and no UTF-8, a 40-byte name on a printer of its own limits is dropped,
    // while the same name under the multifunction rules, or on another device type, still goes to
    // CheckValue.
    if (IsUtf8() || !printer || length <= maximum || sameAsMf) {
        if (!CheckValue(kJclKindJobName, name, problem))
            name.clear();
    } else {
        name.clear();
    }
    if (name.empty())
        return;
    // This further check of the characters is for one feature set only; other sets go by
    // CheckValue alone.
    if (IsOption("pfsst_FeatureSet", "QV") &&
        !CCheckStringCode(Model(), feature, "JOBNAME").IsValid(name))
        return;
    WriteSetLineWide(out, "JOBNAME", name);
}

bool COffsetStackingMaker::MacroAllows(const std::string& macro, const std::string& value) const
{
    std::vector<std::string> values;
    // A macro that cannot be evaluated forbids nothing, so a model without it can still offset.
    // The model is used unchecked here and in CanOffset: Make has to rule out a null one first.
    if (!Model()->EvaluateConstraintMacro(macro, "", values))
        return true;
    return std::find(values.begin(), values.end(), value) != values.end();
}

bool COffsetStackingMaker::CanOffset() const
{
    // The tests below each can only forbid. A paper type, size or finishing setting that does not
    // read is passed over, so a model that lacks it is not kept from offsetting.
    std::string inputBin;
    if (Model()->GetCurrentOptionString("InputBin", inputBin) == S_OK) {
        std::string paperType;
        // The bypass tray has a paper type setting of its own; the other bins share the general
        // one.
        const char* typeFeature = inputBin == "Bypass" ? "BypassPaperType" : "PaperType";
        if (Model()->GetCurrentOptionString(typeFeature, paperType) == S_OK &&
            !MacroAllows("@CM_PaperType_CanOffset_OutputMethod", paperType))
            return false;
    }
    std::string size;
    if (Model()->GetCurrentOptionString("OutputPaperSize", size) == S_OK) {
        // "SameAsPaperSize" is no size the macro could list, so the real one is read in its place.
        // If that fails the size test is skipped, since testing the placeholder word could wrongly
        // forbid offsetting.
        const bool readable =
            size != "SameAsPaperSize" || Model()->GetCurrentOptionString("PaperSize", size) == S_OK;
        if (readable && !MacroAllows("@CM_PaperSize_CanOffset_OutputMethod", size))
            return false;
    }
    std::string option;
    if (Model()->GetCurrentOptionString("BookletFinishing", option) == S_OK && option != "Off")
        return false;
    if (Model()->GetCurrentOptionString("FoldingType", option) == S_OK && option != "Off")
        return false;
    return !IsOption("OutputBin", "SideTray");
}

void COffsetStackingMaker::Make(std::string& out)
{
    if (IsFaxOrFormJob() || Model() == nullptr)
        return;
    std::string stacking;
    // The result is kept, not acted on at once: when the paper or finishing forbids offsetting,
    // "OFF" and "0" are written even if this setting does not read.
    const bool readable = ReadOption("OffsetStacking", stacking);
    if (!CanOffset() || (readable && stacking == "None")) {
        WriteSetLine(out, "JOBOFFSET", "OFF", false);
        WriteOwnKey(out, "OCSN", "0");
        return;
    }
    if (!readable)
        return;
    // Only the page and collate kinds have an offset count to send in "OCSN"; the set and job
    // kinds write the line alone. A word not listed here writes neither.
    if (stacking == "OffsetPerPage") {
        WriteSetLine(out, "JOBOFFSET", "PAGES", false);
        WriteOwnKey(out, "OCSN", OptionOrEmpty("PageOffset"));
    } else if (stacking == "OffsetPerCollate") {
        WriteSetLine(out, "JOBOFFSET", "COPIES", false);
        WriteOwnKey(out, "OCSN", OptionOrEmpty("CollateOffset"));
    } else if (stacking == "OffsetPerSet") {
        WriteSetLine(out, "JOBOFFSET", "SET", false);
    } else if (stacking == "OffsetPerJob") {
        WriteSetLine(out, "JOBOFFSET", "ON", false);
    }
}

} // namespace Qvpf
