// The job-information comment block and its tables from the settings to the device's words.
#include "core/jobcontrol/CJobInfoCommentMaker.h"

#include <optional>

#include "core/jobcontrol/CFinishingPosition.h"
#include "core/jobcontrol/internal/OptionReads.h"
#include "core/jobcontrol/internal/OptionWords.h"

namespace Qvpf {
namespace {

// Reads the current settings one by one, turns each into the device's word and appends it as a
// comment line, so the order of the calls in Make is the order of the lines in the job. No state
// is kept between the writers: each reads its own options again and appends to the same text. An
// option that does not read gives no value, and the writer then skips its line or falls back to a
// default. Option texts without a row in a table either get a fixed fallback word or leave their
// line out, as each caller decides.
constexpr std::string_view kBlockVersion = "1.5.0";

constexpr OptionWord kColorModes[] = {
    {"Auto", "COLOR"},
    {"Gray", "GRAYSCALE"},
    {"DualColorRed", "BICOLOR"},
    {"DualColorGreen", "BICOLOR"},
    {"DualColorBlue", "BICOLOR"},
    {"DualColorCyan", "BICOLOR"},
    {"DualColorMagenta", "BICOLOR"},
    {"DualColorYellow", "BICOLOR"},
};

// "8Up" and "32Up" have no count of their own here: the device sees them as one page a sheet.
constexpr OptionWord kNupCounts[] = {
    {"2Up", "2"}, {"4Up", "4"}, {"6Up", "6"}, {"9Up", "9"}, {"16Up", "16"},
};

// Only two orders have a word for two pages a sheet; another order finds no row and the NUPEX line
// is left out.
constexpr OptionWord kTwoUpOrders[] = {
    {"Converse_Horz", "LEFTTOUP"},
    {"Regular_Horz", "RIGHTTODOWN"},
};
constexpr OptionWord kManyUpOrders[] = {
    {"Regular_Horz", "RIGHTTHENDOWN"},
    {"Regular_Vert", "DOWNTHENRIGHT"},
    {"Converse_Horz", "LEFTTHENDOWN"},
    {"Converse_Vert", "DOWNTHENLEFT"},
};
// "8Up" and "32Up" are listed here although they have no row in kNupCounts, so such a job reports
// NUP=1 and still gets a NUPEX page order.
constexpr std::string_view kManyUp[] = {"4Up", "6Up", "8Up", "9Up", "16Up", "32Up"};

// The pages stand upright on the sheet for these layouts.
constexpr std::string_view kUprightLayouts[] = {"None", "4Up", "9Up", "16Up"};

// The landscape names are turned a quarter to the left: top becomes LEFT, right becomes TOP, left
// becomes BOTTOM and bottom becomes RIGHT.
constexpr OptionWord kBindMargins[] = {
    {"NoShift", "OFF"},          {"Portrait_Left", "LEFT"},     {"Landscape_Top", "LEFT"},
    {"Portrait_Right", "RIGHT"}, {"Landscape_Bottom", "RIGHT"}, {"Landscape_Right", "TOP"},
    {"Portrait_Top", "TOP"},     {"Landscape_Left", "BOTTOM"},  {"Portrait_Bottom", "BOTTOM"},
};

// Each word and its partner map to each other. "UNKNOWN" has no row, so the caller's fallback
// keeps it as it is.
constexpr OptionWord kRotationSwaps[] = {
    {"PORTRAIT", "ROTATEDPORTRAIT"},
    {"ROTATEDPORTRAIT", "PORTRAIT"},
    {"LANDSCAPE", "ROTATEDLANDSCAPE"},
    {"ROTATEDLANDSCAPE", "LANDSCAPE"},
};

bool IsListed(std::string_view value, std::span<const std::string_view> list)
{
    for (std::string_view entry : list)
        if (entry == value)
            return true;
    return false;
}

// An empty text, which the callers pass when a setting did not read, ends as "UNKNOWN", and that
// word suppresses the ORIENTATION line.
std::string_view OrientationWord(std::string_view orientation)
{
    if (orientation == "Portrait")
        return "PORTRAIT";
    if (orientation == "Landscape")
        return "LANDSCAPE";
    return "UNKNOWN";
}

} // namespace

void CJobInfoCommentMaker::WriteJobInfoComment(std::string& out, std::string_view key,
                                               std::string_view value) const
{
    std::string line = "@PJL COMMENT QVJOBINFO ";
    line.append(key).append("=").append(value);
    WriteLine(out, line);
}

// VERSION goes out before BEGIN, and the extended lines must stay ahead of END to lie inside the
// block.
void CJobInfoCommentMaker::Make(std::string& out)
{
    if (PdlKind() != kPdlPostScript)
        return;
    WriteJobInfoComment(out, "VERSION", kBlockVersion);
    WriteLine(out, "@PJL COMMENT QVJOBINFO BEGIN");

    if (const auto level = CurrentOption(Model(), "OutputPSLevel"))
        WriteJobInfoComment(out, "PDLTYPE", "PDL[POSTSCRIPT]:VERSION[" + *level + "]");

    // Stays false when "JobType" does not read, so such a job still gets its copies, sides,
    // booklet and finishing lines.
    bool nonPrint = false;
    if (const auto type = CurrentOption(Model(), "JobType")) {
        nonPrint = *type == "Fax" || *type == "Form";
        WriteJobInfoComment(out, "JOBTYPE",
                            *type == "Fax"    ? "DIRECTFAX"
                            : *type == "Form" ? "FORMREGISTRATION"
                                              : "PRINT");
    }
    // Booklet layout decides the sides before "Duplex" is looked at: it gives TUMBLE whatever that
    // option says. Without it, a duplex value other than "None" and "DuplexLongEdge" also gives
    // TUMBLE.
    if (!nonPrint) {
        WriteCopies(out);
        if (IsOption("BookletLayout", "On"))
            WriteJobInfoComment(out, "DUPLEXTYPE", "TUMBLE");
        else if (const auto duplex = CurrentOption(Model(), "Duplex"))
            WriteJobInfoComment(out, "DUPLEXTYPE",
                                *duplex == "None"             ? "SIMPLEX"
                                : *duplex == "DuplexLongEdge" ? "DUPLEX"
                                                              : "TUMBLE");
    }
    if (const auto color = CurrentOption(Model(), "OutputColor"))
        WriteJobInfoComment(out, "COLORMODE", WordOf(kColorModes, *color).value_or("UNICOLOR"));
    if (const auto nup = CurrentOption(Model(), "MultipleUp"))
        WriteJobInfoComment(out, "NUP", WordOf(kNupCounts, *nup).value_or("1"));
    if (!nonPrint) {
        WriteBookletType(out);
        if (const auto staple = CurrentOption(Model(), "StapleInMenu"))
            WriteJobInfoComment(out, "STAPLE", *staple == "Off" ? "OFF" : "ON");
        if (const auto punch = CurrentOption(Model(), "PunchHoleInMenu"))
            WriteJobInfoComment(out, "PUNCH", *punch == "None" ? "OFF" : "ON");
    }
    if (IsOption("pfsst_PJLJobInfoCommentExtention", "On"))
        WriteExtended(out);
    WriteLine(out, "@PJL COMMENT QVJOBINFO END");
}

// Needs all three options, else neither line is written. With 3 copies, collate "Off" gives
// JOBCOPIES=1 and PAGECOPIES=3; collate on with device collation "True" gives 3 and 1; collate on
// without it gives 1 and 1.
void CJobInfoCommentMaker::WriteCopies(std::string& out) const
{
    const auto copies = CurrentOption(Model(), "Copies");
    const auto collate = CurrentOption(Model(), "Collate");
    const auto deviceCollate = CurrentOption(Model(), "DeviceCollate");
    if (!copies || !collate || !deviceCollate)
        return;
    std::string jobCopies = "1";
    std::string pageCopies = "1";
    if (*collate == "Off")
        pageCopies = *copies;
    else if (*deviceCollate == "True")
        jobCopies = *copies;
    WriteJobInfoComment(out, "JOBCOPIES", jobCopies);
    WriteJobInfoComment(out, "PAGECOPIES", pageCopies);
}

// A layout other than "Booklet" is reported as NOBOOKLET, while a booklet whose "Divide" does not
// read gets no line at all. The threshold is an optional addition: the type is written even when
// its number cannot be read.
void CJobInfoCommentMaker::WriteBookletType(std::string& out) const
{
    const auto layout = CurrentOption(Model(), "PageLayout");
    if (!layout)
        return;
    if (*layout != "Booklet") {
        WriteJobInfoComment(out, "BOOKLETTYPE", "TYPE[NOBOOKLET]");
        return;
    }
    const auto divide = CurrentOption(Model(), "Divide");
    if (!divide)
        return;
    std::string value;
    if (*divide == "AutoSubsets") {
        value = "TYPE[AUTODIVIDE]";
        const auto count = CurrentOption(Model(), "MaxBookletNumber");
        // The number is what follows the last underscore, so a value ending in "_20" adds
        // ":THRESHOLD[20]". A missing option or one without an underscore gives npos and adds
        // nothing.
        if (const size_t underscore = count ? count->rfind('_') : std::string::npos;
            underscore != std::string::npos)
            value += ":THRESHOLD[" + count->substr(underscore + 1) + "]";
    } else if (*divide == "CustomSubsets") {
        value = "TYPE[MANUALDIVIDE]";
        if (const auto sheets = CurrentOption(Model(), "SheetsPerSubsets"))
            value += ":THRESHOLD[" + *sheets + "]";
    } else {
        value = "TYPE[NONEDIVIDE]";
    }
    WriteJobInfoComment(out, "BOOKLETTYPE", value);
}

void CJobInfoCommentMaker::WriteExtended(std::string& out) const
{
    WriteNupOrder(out);
    const CFinishingPosition position(Model());
    if (const auto staple = position.GetStaplePosition(); staple && *staple != "NONE")
        WriteJobInfoComment(out, "STAPLEEX", *staple);
    // Written in every extended block; an unreadable "FoldingType" counts as OFF.
    WriteJobInfoComment(out, "SADDLESTAPLE",
                        IsOption("FoldingType", "BiFoldAndStapleMultiple") ? "ON" : "OFF");
    // The hole count and the edge make one line together, so it is written only when both are
    // known and the edge is not "NONE".
    const auto holes = position.GetPunchHoles();
    const auto edge = position.GetPunchEdge();
    if (holes && edge && *edge != "NONE") {
        std::string line = "@PJL COMMENT QVJOBINFO PUNCHEX=HOLES[";
        line.append(*holes).append("]:LOCATION[").append(*edge).append("]");
        WriteLine(out, line);
    }
    WriteOrientation(out);
    // TYPE2 needs mixed sizes enabled, the "Second" pattern and "FitToOrientation" on; with mixed
    // sizes enabled and either of the others missing it is TYPE1.
    std::string_view mixed = "NONE";
    if (IsOption("EnableMixSizePrint", "True"))
        mixed =
            IsOption("pfsst_MixSizeSettingPattern", "Second") && IsOption("FitToOrientation", "On")
                ? "TYPE2"
                : "TYPE1";
    WriteJobInfoComment(out, "MIXEDSIZETYPE", mixed);
    WriteBindMargin(out);
}

// Posters get no page order. When "ImageOrder" does not read, the default order of the layout is
// used; when it reads but has no row, the value stays empty and no line is written. Layouts other
// than "2Up" and those in kManyUp leave it empty too.
void CJobInfoCommentMaker::WriteNupOrder(std::string& out) const
{
    const auto nup = CurrentOption(Model(), "MultipleUp");
    if (IsOption("PageLayout", "Poster") || !nup)
        return;
    const auto order = CurrentOption(Model(), "ImageOrder");
    std::optional<std::string_view> value;
    if (*nup == "2Up")
        value = order ? WordOf(kTwoUpOrders, *order) : "RIGHTTODOWN";
    else if (IsListed(*nup, kManyUp))
        value = order ? WordOf(kManyUpOrders, *order) : "RIGHTTHENDOWN";
    if (value)
        WriteJobInfoComment(out, "NUPEX", *value);
}

std::string CJobInfoCommentMaker::SheetOrientation() const
{
    const auto orientation = CurrentOption(Model(), "Orientation");
    const auto nup = CurrentOption(Model(), "MultipleUp");
    if (!orientation || !nup)
        return {};
    // The other layouts turn the sheet against the page: a "Portrait" page with "2Up" lies on a
    // "Landscape" sheet, while with "4Up" the sheet stays "Portrait".
    const bool upright = IsListed(*nup, kUprightLayouts);
    return (upright ? *orientation == "Portrait" : *orientation == "Landscape") ? "Portrait"
                                                                                : "Landscape";
}

// Works in two steps: first the word for the sheet, from the binding edge for booklets and
// directly otherwise, then the swap for image rotation. A booklet with another or unreadable
// "BindEdge" stays "UNKNOWN".
void CJobInfoCommentMaker::WriteOrientation(std::string& out) const
{
    std::string_view value = "UNKNOWN";
    const bool single = IsOption("MultipleUp", "None");
    if (IsOption("BookletLayout", "On")) {
        const std::string page = single ? OptionOrEmpty("Orientation") : SheetOrientation();
        const std::string edge = OptionOrEmpty("BindEdge");
        if (edge == "LeftTop")
            value = page == "Portrait"    ? "LANDSCAPE"
                    : page == "Landscape" ? "ROTATEDPORTRAIT"
                                          : "UNKNOWN";
        else if (edge == "RightBottom")
            value = page == "Portrait"    ? "ROTATEDLANDSCAPE"
                    : page == "Landscape" ? "PORTRAIT"
                                          : "UNKNOWN";
    } else {
        value = OrientationWord(single ? OptionOrEmpty("Orientation") : SheetOrientation());
    }
    // The rotation is matched against the page's own orientation, not the sheet's. A "Portrait"
    // page with "2Up" outside a booklet gives LANDSCAPE above, and rotation "All" or "Portrait"
    // then turns it into ROTATEDLANDSCAPE.
    const auto orientation = CurrentOption(Model(), "Orientation");
    const auto rotation = CurrentOption(Model(), "ImageRotation");
    if (orientation && rotation &&
        ((*orientation == "Portrait" && (*rotation == "Portrait" || *rotation == "All")) ||
         (*orientation == "Landscape" && (*rotation == "Landscape" || *rotation == "All"))))
        value = WordOf(kRotationSwaps, value).value_or(value);
    if (value != "UNKNOWN")
        WriteJobInfoComment(out, "ORIENTATION", value);
}

void CJobInfoCommentMaker::WriteBindMargin(std::string& out) const
{
    const auto shift = CurrentOption(Model(), "MarginShiftPosition");
    if (!shift)
        return;
    // The override below must follow this lookup: posters and booklets report OFF even for a
    // position without a word, which would otherwise drop the line.
    std::string_view value = WordOf(kBindMargins, *shift).value_or("UNKNOWN");
    if (IsOption("PageLayout", "Poster") || IsOption("PageLayout", "Booklet"))
        value = "OFF";
    if (value != "UNKNOWN")
        WriteJobInfoComment(out, "BINDMARGIN", value);
}

} // namespace Qvpf
