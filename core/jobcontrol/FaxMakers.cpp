// The fax, tab-shift and N-up makers.
#include "core/jobcontrol/FaxMakers.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "core/jobcontrol/internal/MakerTables.h"
#include "core/jobcontrol/internal/OptionWords.h"

namespace Qvpf {
namespace {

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
constexpr OptionWord kPosterModes[] = {
    {"1x2", "P2"}, {"1x3", "P3"}, {"1x4", "P4"}, {"2x2", "P4"}, {"3x3", "P9"}, {"4x4", "P16"},
};

// A fax line goes out as the user interface wrote it, outside the line forms: one that holds a
// control byte could start another command, so it is left out.
bool IsPlainLine(std::string_view line)
{
    return std::none_of(line.begin(), line.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

} // namespace

void CFaxMaker::Make(std::string& out)
{
    if (GetJobKind() != EJobKind::Fax)
        return;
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
    if (JobInfo() == nullptr || Mode() != kJclModePjl)
        return;
    const std::string lines = JobInfo()->GetText(JobInfoId::kFaxLines);
    // Only parts ended by a line feed are lines; text after the last one is dropped.
    std::string_view rest = lines;
    for (size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
        const std::string_view line = rest.substr(0, end);
        if (IsPlainLine(line))
            out.append(line).append(Terminator());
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
    if (shift == "NoShift") {
        WriteOwnKey(out, "TABS", "OFF");
        return;
    }
    std::string value;
    if (Model()->GetCurrentOptionString("TabMarginShiftValue", value) != S_OK)
        return;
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
        if (const auto word = WordOf(kPosterModes, mode))
            WriteOwnKey(out, "NLPP", *word);
        return;
    }
    const uint32_t pages =
        JobInfo() != nullptr ? JobInfo()->GetNumber(JobInfoId::kPagesPerSheet) : 0;
    WriteOwnKey(out, "NLPP", pages < 2 ? "1" : "N" + std::to_string(pages));
}

} // namespace Qvpf
