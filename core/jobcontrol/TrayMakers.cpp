// The tray and feed makers.
#include "core/jobcontrol/TrayMakers.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/jobcontrol/internal/OptionWords.h"

namespace Qvpf {
namespace {

// Tray option keywords and the tray each stands for; the larger trays share their number.
struct TrayRow
{
    std::string_view option;
    uint8_t tray;
};
// Several keywords may give one number: "Tray3" and "Tray3HC" both yield 3. No row may use 0,
// which TrayOf returns for no match.
constexpr TrayRow kTrays[] = {
    {"Tray1", 1},        {"Tray2", 2},        {"Tray3", 3}, {"Tray3HC", 3}, {"Tray4", 4},
    {"Tray4HC", 4},      {"Tray5", 5},        {"Tray6", 6}, {"Tray6A3", 6}, {"Tray6HCF2", 6},
    {"Tray6A3HCF35", 6}, {"Tray6A3HCF31", 6}, {"Tray7", 7}, {"Tray7A3", 7}, {"Tray8", 8},
};

// The tray of the option; 0 for an option that names none.
uint8_t TrayOf(std::string_view option)
{
    for (const TrayRow& row : kTrays)
        if (row.option == option)
            return row.tray;
    return 0;
}

// The input trays and slip-sheet feeders the device names: trays 1 to 4, 6 and 7.
bool HasFeederWord(uint8_t tray)
{
    // Zero is TrayOf's answer for no match. The test only excludes numbers, so a row added to
    // kTrays with a tray above 8 would pass it.
    return tray != 0 && tray != 5 && tray != 8;
}

std::string TrayWord(std::string_view prefix, uint8_t tray)
{
    // Adds a single digit: '0' + 3 is '3', giving "INTRAY3" for the prefix "INTRAY". A tray number
    // above 9 would give a character that is not a digit.
    return std::string(prefix) + static_cast<char>('0' + tray);
}

constexpr OptionWord kSubstituteTrays[] = {
    {"Printer", "AUTO"},
    {"Display", "OFF"},
    {"BypassTray", "SMH"},
    {"Nearest", "NEAR2"},
    {"EqualNearest", "NEAR1"},
    {"EqualLarger", "BIG1"},
    {"A4Letter", "SIZESUBSTITUTION"},
};
constexpr OptionWord kSubstituteLayouts[] = {
    {"Printer", "DEVICE"},
    {"Default", "DEFAULT"},
    {"Center", "CENTER"},
};

} // namespace

void CTrayChangeMaker::Make(std::string& out)
{
    std::string bin;
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob() || !ReadOption("InputBin", bin))
        return;
    // Every readable bin other than "Auto" turns the change off, including the bypass tray and
    // names missing from kTrays.
    WriteOwnKey(out, "TRCH", bin == "Auto" ? "ON" : "OFF");
}

void CInputTrayMaker::Make(std::string& out)
{
    std::string bin;
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob() ||
        !IsOption("pfsst_DeviceType", "Printer") || IsOption("PaperType", "None") ||
        !ReadOption("InputBin", bin))
        return;
    uint8_t tray = TrayOf(bin);
    // These three keywords are not in kTrays, so TrayOf gave 0 and the branches supply the number.
    // They must precede the HasFeederWord test, which refuses 0. "TrayFIFTH" thus writes
    // "INTRAY5", while "Tray5" ends in the return.
    if (bin == "Tray2_GPF_HCF")
        tray = 2;
    else if (bin == "Tray3_GPF_HCF")
        tray = 3;
    else if (bin == "TrayFIFTH")
        tray = 5;
    else if (!HasFeederWord(tray))
        return;
    WriteOwnKey(out, "INPT", TrayWord("INTRAY", tray));
}

void CSeparatorMaker::Make(std::string& out)
{
    std::string separators;
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob() || !ReadOption("Separators", separators))
        return;
    // Any tray in kTrays is accepted here, without the HasFeederWord test: "Tray8" writes
    // "INTRAY8", though CInputTrayMaker writes nothing for it.
    if (separators == "NoSeparators")
        WriteOwnKey(out, "SPRT", "NONE");
    else if (const uint8_t tray = TrayOf(separators); tray != 0)
        WriteOwnKey(out, "SPRT", TrayWord("INTRAY", tray));
}

void CSubstituteTrayMaker::Make(std::string& out)
{
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob())
        return;
    // Tab paper is fed from the bypass tray in the device's own layout.
    std::string shift;
    // A margin shift outranks "SubstituteTray", which is then not read. An unreadable shift is
    // treated like "NoShift" and goes on to the option below.
    if (ReadOption("TabMarginShift", shift) && shift != "NoShift") {
        WriteOwnKey(out, "SPSE", "SMH");
        return;
    }
    // "Larger" has no word of the device's, so it writes no line.
    std::string substitute;
    if (!ReadOption("SubstituteTray", substitute))
        return;
    if (const std::optional<std::string_view> word = WordOf(kSubstituteTrays, substitute))
        WriteOwnKey(out, "SPSE", *word);
}

void CSubstituteLayoutMaker::Make(std::string& out)
{
    std::string layout;
    // The layout option must be readable even for tab paper, which does not use its value. Without
    // it the "DEVICE" line below is not written either.
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob() ||
        !ReadOption("SubstitutePaperLayout", layout))
        return;
    std::string shift;
    // A shift replaces whatever layout was chosen, in step with CSubstituteTrayMaker, which sends
    // the same jobs to the bypass tray.
    if (ReadOption("TabMarginShift", shift) && shift != "NoShift") {
        WriteOwnKey(out, "SPLA", "DEVICE");
        return;
    }
    if (const std::optional<std::string_view> word = WordOf(kSubstituteLayouts, layout))
        WriteOwnKey(out, "SPLA", *word);
}

void CMarginExtentMaker::Make(std::string& out)
{
    // Fax jobs keep their margins too.
    if (PdlKind() == kPdlPostScript || GetJobKind() == EJobKind::Form)
        return;
    std::string margins;
    // Once "Margins" can be read it decides alone: a value other than these two writes nothing,
    // and the tab shift is not consulted.
    if (ReadOption("Margins", margins)) {
        if (margins == "Standard")
            WriteOwnKey(out, "IEXT", "STANDARD");
        else if (margins == "None")
            WriteOwnKey(out, "IEXT", "EXTEND");
        return;
    }
    std::string shift;
    // Fallback for when "Margins" cannot be read. Any shift other than "NoShift" extends the
    // image; if this is unreadable too, no line is written.
    if (ReadOption("TabMarginShift", shift))
        WriteOwnKey(out, "IEXT", shift == "NoShift" ? "STANDARD" : "EXTEND");
}

void CPaperDirectionMaker::Make(std::string& out)
{
    std::string orientation;
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob() ||
        !ReadOption("BypassFeedOrientation", orientation))
        return;
    std::string direction;
    // An unreadable feed direction counts as left to right, so the line is still written.
    if (!ReadOption("pfsst_FeedDirection", direction))
        direction = "LR";
    // Devices that feed left to right or right to left take a portrait page long edge first.
    const bool sideways = direction == "LR" || direction == "LR_PAR_PATH" || direction == "RL";
    // A portrait page is "LEF" with direction "LR" and "SEF" with a direction outside the three
    // above; landscape is the reverse. Any other orientation writes nothing.
    if (orientation == "Portrait")
        WriteSetLine(out, "PAPERDIRECTION", sideways ? "LEF" : "SEF", false);
    else if (orientation == "Landscape")
        WriteSetLine(out, "PAPERDIRECTION", sideways ? "SEF" : "LEF", false);
}

void CSlipSheetMaker::Make(std::string& out)
{
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob())
        return;
    // Slip sheets go between the transparencies of a single copy only.
    if (int32_t copies = 0; ReadInt("Copies", copies) && copies != 1) {
        // The line is written and not left out, so the job states that slip sheets are off. Two
        // copies end here, while an unreadable count goes on as if it were one.
        WriteSetLine(out, "SLIPSHEET", "OFF", false);
        return;
    }
    std::string kind;
    // RDK splits the choice into a switch and a print kind; the other languages have one option
    // whose "None" means off. Both paths leave "Blank" or "Printed" in kind.
    if (PdlKind() == kPdlRdk) {
        std::string enabled;
        if (!ReadOption("OHPInsertEnabled", enabled))
            return;
        if (enabled == "Off") {
            WriteSetLine(out, "SLIPSHEET", "OFF", false);
            return;
        }
        // A switch that is neither "On" nor "Off" writes no line at all, not even "OFF".
        if (enabled != "On" || !ReadOption("OHPInsertPrint", kind))
            return;
    } else {
        if (!ReadOption("SeparatorOptions", kind))
            return;
        if (kind == "None") {
            WriteSetLine(out, "SLIPSHEET", "OFF", false);
            return;
        }
    }
    // Unknown kinds stop here, before either line is written.
    if (kind != "Blank" && kind != "Printed")
        return;
    // "Printed" becomes "COPY". The feeder follows only on this path, so it does not appear after
    // an "OFF" line.
    WriteSetLine(out, "SLIPSHEET", kind == "Blank" ? "BLANK" : "COPY", false);
    WriteFeeder(out);
}

// Runs after the SLIPSHEET line is in the output, so a return here leaves that line standing
// without a feeder.
void CSlipSheetMaker::WriteFeeder(std::string& out) const
{
    std::string tray;
    if (!ReadOption("OHPPaperTray", tray))
        return;
    // "Auto" and "Bypass" have their own words, as kTrays does not list them. Numbered trays take
    // the prefix "TRAY" and not "INTRAY": "Tray3HC" gives "TRAY3" and "Tray5" gives nothing.
    if (tray == "Auto")
        WriteSetLine(out, "SLIPSHEETFEEDER", "AUTO", false);
    else if (tray == "Bypass")
        WriteSetLine(out, "SLIPSHEETFEEDER", "SMH", false);
    else if (const uint8_t number = TrayOf(tray); HasFeederWord(number))
        WriteSetLine(out, "SLIPSHEETFEEDER", TrayWord("TRAY", number), false);
}

} // namespace Qvpf
