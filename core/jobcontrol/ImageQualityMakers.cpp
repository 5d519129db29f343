// The image-quality makers.
#include "core/jobcontrol/ImageQualityMakers.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>

#include "core/jobcontrol/internal/MakerTables.h"
#include "core/jobcontrol/internal/OptionWords.h"
#include "core/util/NumberText.h"

namespace Qvpf {
namespace {

// Every dual colour renders as COLOR, so the device learns here only whether colour is needed. A
// text without a row makes CRenderModeMaker write no line at all.
constexpr OptionWord kRenderModes[] = {
    {"Auto", "COLOR"},
    {"DualColorRed", "COLOR"},
    {"DualColorGreen", "COLOR"},
    {"DualColorBlue", "COLOR"},
    {"DualColorCyan", "COLOR"},
    {"DualColorMagenta", "COLOR"},
    {"DualColorYellow", "COLOR"},
    {"Gray", "GRAYSCALE"},
};
// "CustomSet" has no row because CEconoModeMaker settles it from the reduction rate before it
// looks here.
constexpr OptionWord kTonerSaving[] = {
    {"On", "ON"}, {"Off", "OFF"}, {"Light", "MODE1"}, {"Lighter", "MODE2"}, {"Lightest", "MODE3"},
};
// The "Off" row is needed even for jobs that ask for more: CGrayGuaranteeMaker overrides the
// setting with the text "Off" and then looks it up, so without the row those jobs would lose their
// line.
constexpr OptionWord kGrayGuarantees[] = {
    {"Off", "OFF"},
    {"TextOnly", "TEXT"},
    {"GraphicOnly", "GRAPHICS"},
    {"TextGraphic", "TEXTGRAPHICS"},
};
constexpr OptionWord kTransparencies[] = {
    {"Standard", "NORMAL"},
    {"ROP", "ROP"},
    {"Automatic", "BOTH"},
};
// The imagers that guarantee gray.
constexpr std::string_view kGrayImagers[] = {"Kelos", "KelosV2", "Nolt", "Vesker"};

// A density adjustment outside -3..3 ends the colour balance.
constexpr int32_t kBalanceLimit = 3;

} // namespace

// The job test is kept apart from WriteOnOff so that CBarcodeMaker can put its own test in front
// of the same writing.
void COnOffMaker::Make(std::string& out)
{
    if (PdlKind() != kPdlPostScript && !IsFaxOrFormJob())
        WriteOnOff(out);
}

void COnOffMaker::WriteOnOff(std::string& out) const
{
    std::string value;
    if (!ReadOption(m_feature, value))
        return;
    if (value == "On")
        WriteOwnKey(out, m_key, "ON");
    else if (value == "Off")
        WriteOwnKey(out, m_key, "OFF");
}

// Picks the word first and the line form last. With m_othersOff set, a readable value such as
// "Auto" ends as "OFF"; without it the same value writes nothing.
void CEnabledOnlyMaker::Make(std::string& out)
{
    std::string value;
    // An option that does not read ends here, so m_othersOff covers other values but not a missing
    // one.
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob() || !ReadOption(m_feature, value))
        return;
    std::string_view word;
    if (value == "On")
        word = IsEnabled(m_feature) ? "ON" : "OFF";
    else if (value == "Off" || m_othersOff)
        word = "OFF";
    else
        return;
    if (m_line == ELine::Set)
        WriteSetLine(out, m_key, word, false);
    else
        WriteOwnKey(out, m_key, word);
}

void CRenderModeMaker::Make(std::string& out)
{
    if (GetJobKind() == EJobKind::Fax)
        return;
    std::string color;
    // A colour that does not read still gives a line, unlike one that reads but is not in
    // kRenderModes.
    if (!ReadOption("OutputColor", color)) {
        WriteSetLine(out, "RENDERMODE", "GRAYSCALE", false);
        return;
    }
    if (const std::optional<std::string_view> mode = WordOf(kRenderModes, color))
        WriteSetLine(out, "RENDERMODE", *mode, false);
}

void CEconoModeMaker::Make(std::string& out)
{
    std::string saving;
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob() || !ReadOption("TonerSave", saving))
        return;
    // The rate is compared as text: "0" gives "OFF" and "30" gives "ON". If it does not read, no
    // line is written.
    if (saving == "CustomSet") {
        std::string rate;
        if (ReadOption("TonerSaveReductionRate", rate))
            WriteSetLine(out, "ECONOMODE", rate == "0" ? "OFF" : "ON", false);
        return;
    }
    if (const std::optional<std::string_view> mode = WordOf(kTonerSaving, saving))
        WriteSetLine(out, "ECONOMODE", *mode, false);
}

void CReductionRateMaker::Make(std::string& out)
{
    std::string rate;
    std::string saving;
    // Both options must read, even though the rate is used only for "CustomSet"; a missing rate
    // therefore also suppresses the "0" line.
    if (IsFaxOrFormJob() || IsOption("pfsst_TonerSave", "Off") ||
        !ReadOption("TonerSaveReductionRate", rate) || !ReadOption("TonerSave", saving))
        return;
    // The rate is free text; the line form refuses one that would break the line.
    WriteSetLine(out, "REDUCTIONRATE", saving == "CustomSet" ? std::string_view(rate) : "0", false);
}

void CColorBalanceMaker::Make(std::string& out)
{
    if (PdlKind() == kPdlPostScript || GetJobKind() == EJobKind::Form ||
        !IsOption("AdjustColorBalance", "On"))
        return;
    // Starting at kFirstBlackRow relies on kColorBalance listing its colour rows before the black
    // ones.
    const size_t first = IsOption("ColorSwitch", "Mono") ? MakerTables::kFirstBlackRow : 0;
    // A fax is sent in black, so its colour rows stay at the middle unread.
    const bool fax = GetJobKind() == EJobKind::Fax;
    for (size_t row = first; row < std::size(MakerTables::kColorBalance); ++row) {
        int32_t density = 0;
        // Density starts at 0 for each row, so a colour row skipped for a fax is written as 0 + 3
        // = "3".
        if (!fax || row >= MakerTables::kFirstBlackRow)
            (void)ReadInt(MakerTables::kColorBalance[row].feature, density);
        // Keys already written for earlier rows stay in the output; only this row and those after
        // it are left out.
        if (density < -kBalanceLimit || density > kBalanceLimit)
            return;
        WriteOwnKey(out, MakerTables::kColorBalance[row].key, IntToString(density + kBalanceLimit));
    }
}

void CSkipBlankMaker::Make(std::string& out)
{
    std::string skip;
    if (PdlKind() == kPdlPostScript || GetJobKind() == EJobKind::Form ||
        !ReadOption("SkipBlankPages", skip))
        return;
    WriteOwnKey(out, "SBKP", skip == "On" ? "ON" : "OFF");
}

void CBarcodeMaker::Make(std::string& out)
{
    // This replaces the base class test instead of adding to it. For RDK the first comparison
    // already settles the matter and pfsst_BarcodeMode is not asked.
    if ((PdlKind() != kPdlRdk && !IsOption("pfsst_BarcodeMode", "On")) || IsFaxOrFormJob())
        return;
    WriteOnOff(out);
}

// Reads the setting, lets two later tests override it with "Off", and only then translates it, so
// an override still writes a line.
void CGrayGuaranteeMaker::Make(std::string& out)
{
    std::string gray;
    std::string imager;
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob() || !ReadOption("GrayGuaranteed", gray) ||
        !ReadOption("pfsst_ImagerType", imager) ||
        std::find(std::begin(kGrayImagers), std::end(kGrayImagers), imager) ==
            std::end(kGrayImagers))
        return;
    // On this imager "HighQuality" drops the guarantee whatever GuaranteePrint says, while
    // "Standard" drops it only when GuaranteePrint is "Off". Other qualities keep the setting as
    // read.
    if (imager == "Vesker") {
        std::string quality;
        if (ReadOption("ImageQuality", quality) &&
            ((quality == "Standard" && IsOption("GuaranteePrint", "Off")) ||
             quality == "HighQuality"))
            gray = "Off";
    }
    // This runs after the imager test, so a gray job on an imager outside kGrayImagers still
    // writes nothing.
    if (IsOption("OutputColor", "Gray"))
        gray = "Off";
    if (const std::optional<std::string_view> word = WordOf(kGrayGuarantees, gray))
        WriteOwnKey(out, "GRGU", *word);
}

void CTransparencyMaker::Make(std::string& out)
{
    std::string processing;
    if (PdlKind() == kPdlPostScript || GetJobKind() == EJobKind::Form ||
        !ReadOption("TransparentProcessing", processing))
        return;
    if (const std::optional<std::string_view> mode = WordOf(kTransparencies, processing))
        WriteOwnKey(out, "FSCM", *mode);
}

} // namespace Qvpf
