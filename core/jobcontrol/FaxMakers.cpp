// The fax, tab-shift and N-up makers.
#include "core/jobcontrol/FaxMakers.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "core/config/CLog.h"
#include "core/features/SettingSwitches.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/jobcontrol/JclValueChecks.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "core/jobcontrol/internal/MakerTables.h"
#include "core/jobcontrol/internal/OptionWords.h"
#include "core/util/DeviceCodes.h"
#include "platform/WinNls.h"

namespace Qvpf {
namespace {

// Turns fax, tab-shift and N-up settings into lines of the job header, mostly by looking option
// words up in small tables; a word that is not in its table writes nothing. CFaxMaker writes its
// own settings first and then copies prepared lines from the job record, each only after
// IsFaxAttributeLine accepts it in the code page FaxLineCodePage picks. The tab-shift and N-up
// makers work independently of it and choose their value by job kind and option.
struct FaxResolutionRow
{
    std::string_view option;
    std::string_view resolution;
    std::string_view fare;
};
constexpr FaxResolutionRow kFaxResolutions[] = {
    // sorted by option
    {"Fine", "200", "FINE"},
    {"Standard", "200", "NORMAL"},
    {"Superfine400dpi", "400", "SUPERFINE"},
    {"Superfine600dpi", "600", "ULTRAFINE"},
};

constexpr OptionWord kFaxReports[] = {
    {"Always", "ON"},
    {"NoReport", "OFF"},
    {"OnError", "ONERROR"},
};
constexpr OptionWord kFaxSendMarkers[] = {
    {"Off", "OFF"},
    {"On", "ON"},
};
// The word gives the number of sheets and not their arrangement, so 1x4 and 2x2 share P4.
constexpr OptionWord kPosterModes[] = {
    {"1x2", "P2"}, {"1x3", "P3"}, {"1x4", "P4"}, {"2x2", "P4"}, {"3x3", "P9"}, {"4x4", "P16"},
};

// Compares plain ranges so that neither the locale nor a negative char value matters.
bool IsAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

bool IsFaxAttributeLine(std::string_view line, UINT codePage)
{
    constexpr std::string_view kLead = "@PJL SET JOBATTR=\"@";
    // The length test keeps the subtraction below from going under zero.
    if (!line.starts_with(kLead) || line.size() < kLead.size() + 1 || !line.ends_with('"'))
        return false;
    // Drops the lead and the closing quote: @PJL SET JOBATTR="@TRRE=ON" leaves TRRE=ON. The first
    // equals sign splits it, so later ones belong to the value.
    const std::string_view pair = line.substr(kLead.size(), line.size() - kLead.size() - 1);
    const size_t equals = pair.find('=');
    // The test for a missing equals sign must run before the scan, which uses its position as the
    // end of the key.
    if (equals == 0 || equals == std::string_view::npos ||
        !std::all_of(pair.begin(), pair.begin() + equals, IsAsciiAlnum))
        return false;
    const std::string_view value = pair.substr(equals + 1);
    // A value must not carry the start of another PJL command.
    if (value.find("@PJL") != std::string_view::npos)
        return false;
    // The guard of quoted values must take the value as it is: a byte it refuses or drops (a
    // control byte, a quote, a lead byte without its trail byte) refuses the line.
    const std::optional<std::string> guarded = GuardJclText(value, EJclTextPlace::Quoted, codePage);
    return guarded && *guarded == value;
}

UINT FaxLineCodePage(IDeviceModelMgr* model)
{
    // Without a model neither the UTF-8 switch nor the feature set can be asked, so the system's
    // ANSI code page stands in.
    return model == nullptr        ? GetACP()
           : IsPjlUtf8On(model)    ? CP_UTF8
                                   : GetFeatureSetCodePage(*model);
}

void CFaxMaker::Make(std::string& out)
{
    if (GetJobKind() != EJobKind::Fax)
        return;
    // One option decides two outputs: "Superfine600dpi" gives resolution 600 and the FARE value
    // ULTRAFINE. An option outside the table gives neither.
    if (const auto* row = MakerTables::FindSorted<FaxResolutionRow>(
            kFaxResolutions, OptionOrEmpty("FaxResolution"))) {
        WriteSetLine(out, "RESOLUTION", row->resolution, false);
        WriteOwnKey(out, "FARE", row->fare);
    }
    if (const auto word = WordOf(kFaxReports, OptionOrEmpty("FaxPrintReport")))
        WriteOwnKey(out, "TRRE", *word);
    if (const auto word = WordOf(kFaxSendMarkers, OptionOrEmpty("FaxSendMarker")))
        WriteOwnKey(out, "TXHE", *word);
    WriteFaxLines(out);
}

void CFaxMaker::WriteFaxLines(std::string& out) const
{
    // The stored lines are PJL text, so they go into no other kind of header.
    if (JobInfo() == nullptr || Mode() != kJclModePjl)
        return;
    // `rest` and `line` are views into this string, which must live until the loop ends.
    const std::string lines = JobInfo()->GetText(JobInfoId::kFaxLines);
    const UINT codePage = FaxLineCodePage(Model());
    // Only parts ended by a line feed are lines; text after the last one is dropped.
    std::string_view rest = lines;
    size_t number = 0;
    for (size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
        const std::string_view line = rest.substr(0, end);
        ++number;
        if (IsFaxAttributeLine(line, codePage)) {
            // The stored line feed is replaced by the header's own terminator. A carriage return
            // before it would still be part of the line and fail the closing-quote test.
            out.append(line).append(Terminator());
        } else {
            // The line's text stays out of the log too: it is not known to be plain.
            CLog log;
            log << "CFaxMaker: fax line " << number << " (" << line.size()
                << " bytes) is no job attribute and is left out\n";
        }
        // The extra one steps over the line feed; without it the loop would find the same one
        // again and never end.
        rest.remove_prefix(end + 1);
    }
}

void CTabShiftMaker::Make(std::string& out)
{
    const EJobKind kind = GetJobKind();
    if (kind == EJobKind::Fax || kind == EJobKind::Form || Model() == nullptr)
        return;
    std::string shift;
    if (Model()->GetCurrentOptionString("TabMarginShift", shift) != S_OK)
        return;
    // "NoShift" settles the key by itself, so the shift value is not needed and not read.
    if (shift == "NoShift") {
        WriteOwnKey(out, "TABS", "OFF");
        return;
    }
    std::string value;
    if (Model()->GetCurrentOptionString("TabMarginShiftValue", value) != S_OK)
        return;
    // Going through a number leaves only its plain decimal form: "+05" becomes 5, and "12.5"
    // becomes 12.
    WriteOwnKey(out, "TABS", std::to_string(std::strtol(value.c_str(), nullptr, 10)));
}

void CNupMaker::Make(std::string& out)
{
    if (GetJobKind() == EJobKind::Form) {
        WriteOwnKey(out, "NLPP", "1");
        return;
    }
    if ((PdlKind() == kPdlPclXl || PdlKind() == kPdlRdk) && IsOption("PageLayout", "Poster")) {
        std::string mode;
        if (Model()->GetCurrentOptionString("PosterMode", mode) != S_OK)
            return;
        // A poster job ends here even when its mode is unknown; it does not fall back to the pages
        // per sheet.
        if (const auto word = WordOf(kPosterModes, mode))
            WriteOwnKey(out, "NLPP", *word);
        return;
    }
    const uint32_t pages =
        JobInfo() != nullptr ? JobInfo()->GetNumber(JobInfoId::kPagesPerSheet) : 0;
    // A missing record counts as 0 pages, and both 0 and 1 write "1"; from 2 on the number gets a
    // prefix, so 4 writes "N4".
    WriteOwnKey(out, "NLPP", pages < 2 ? "1" : "N" + std::to_string(pages));
}

} // namespace Qvpf
