// The output and finishing-option makers.
#include "core/jobcontrol/OutputMakers.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/interfaces/IDeviceModelMgr.h"

namespace Qvpf {
namespace {

// Every bin besides "SIDETRAY" that gets an OUTBIN line. Make compares the whole keyword, so
// "OUTBIN1" matches while "OUTBIN11" does not and writes nothing.
constexpr std::string_view kListedOutputBins[] = {
    "MAINTRAY", "MAINTRAY2", "MAINTRAY3", "FOLDERTRAY", "BOOKLETTRAY", "OUTBIN1",
    "OUTBIN2",  "OUTBIN3",   "OUTBIN4",   "OUTBIN5",    "OUTBIN6",     "OUTBIN7",
    "OUTBIN8",  "OUTBIN9",   "OUTBIN10",  "OUTBIN101",  "OUTBIN104",   "OUTBIN107",
};

// Pairs an option keyword with the word the device gets.
struct OptionValue
{
    std::string_view option;
    // Must not be empty, because ValueOf returns an empty view to say that no row matched.
    std::string_view value;
};

constexpr OptionValue kFaces[] = {
    {"FaceUp", "UP"},
    {"FaceDown", "DOWN"},
    {"FaceUpReverse", "UP_REVERSE"},
    {"FaceDownReverse", "DOWN_REVERSE"},
};
constexpr OptionValue kSharpnessLevels[] = {
    {"None", "1"},
    {"Low", "2"},
    {"Medium", "3"},
    {"High", "4"},
};

// The value of the option in the list; empty when it is not listed.
std::string_view ValueOf(std::string_view option, std::span<const OptionValue> rows)
{
    // The match is exact and case-sensitive. The returned view points at the table's literal and
    // not at the argument, so callers may pass a temporary string.
    for (const OptionValue& row : rows)
        if (row.option == option)
            return row.value;
    return {};
}

bool IsLongPdl(int32_t pdlKind)
{
    return pdlKind == kPdlPclXl || pdlKind == kPdlRdk;
}

} // namespace

void COutputBinMaker::Make(std::string& out)
{
    std::string bin;
    // The bin is read last, so it holds a value only once the language and job kind have passed.
    if (!IsLongPdl(PdlKind()) || IsFaxOrFormJob() || !ReadOption("PJLOutputBin", bin))
        return;
    // Only the side tray lets "PageOrder" decide. It must be tested before the list below, which
    // does not hold it and would end the method.
    if (bin == "SIDETRAY") {
        WriteSetLine(out, "OUTBIN", bin, false);
        WriteOwnKey(out, "PODR", IsOption("PageOrder", "BackToFront") ? "INVERSE" : "NORMAL");
        return;
    }
    // An unlisted bin drops both lines, so PODR is not written without its OUTBIN line.
    if (std::ranges::find(kListedOutputBins, bin) == std::end(kListedOutputBins))
        return;
    WriteSetLine(out, "OUTBIN", bin, false);
    WriteOwnKey(out, "PODR", "NORMAL");
}

void CCopiesMaker::Make(std::string& out)
{
    std::string copies;
    std::string collate;
    // Fax jobs pass here, unlike in the output bin maker. Both options must be readable before
    // anything is written.
    if (!IsLongPdl(PdlKind()) || GetJobKind() == EJobKind::Form || !ReadOption("Copies", copies) ||
        !ReadOption("PJLCollate", collate))
        return;
    // COPIES repeats each page and QTY repeats the whole set. Three copies give COPIES 3 and QTY 1
    // here; with collation by the device they give COPIES 1 and QTY 3.
    if (collate == "Off") {
        WriteSetLine(out, "COPIES", copies, false);
        WriteSetLine(out, "QTY", "1", false);
        return;
    }
    std::string device;
    // Reached for every "PJLCollate" value but "Off". If the option cannot be read, neither line
    // is written.
    if (!ReadOption("DeviceCollate", device))
        return;
    WriteSetLine(out, "COPIES", "1", false);
    // When the device does not collate, both lines say 1 and the number of copies does not appear
    // in them.
    WriteSetLine(out, "QTY", device == "True" ? copies : std::string("1"), false);
}

void CGradationMaker::Make(std::string& out)
{
    if (!IsLongPdl(PdlKind()) || GetJobKind() == EJobKind::Form)
        return;
    // An imager type that cannot be read still gets the line.
    if (std::string imager;
        ReadOption("pfsst_ImagerType", imager) && imager != "Kelos" && imager != "KelosV2")
        return;
    // Either setting outranks "GradationCorrection": with "GuaranteePrint" on, GREN is "OFF" even
    // if the correction is "On".
    if (IsOption("GuaranteePrint", "On") || IsOption("ImageQuality", "HighResolution")) {
        WriteOwnKey(out, "GREN", "OFF");
        return;
    }
    std::string correction;
    // Any readable value other than "On" counts as "OFF"; an unreadable one writes no line.
    if (ReadOption("GradationCorrection", correction))
        WriteOwnKey(out, "GREN", correction == "On" ? "ON" : "OFF");
}

void CEcoModeMaker::Make(std::string& out)
{
    if (PdlKind() != kPdlRdk || GetJobKind() == EJobKind::Form)
        return;
    // A value that is neither "On" nor "Off" leaves the key out instead of falling back to "OFF".
    if (IsOption("FernlowPrint", "On"))
        WriteOwnKey(out, "EMOD", "ON");
    else if (IsOption("FernlowPrint", "Off"))
        WriteOwnKey(out, "EMOD", "OFF");
}

void CMixedSizeDirectionMaker::Make(std::string& out)
{
    if (GetJobKind() == EJobKind::Form || !IsOption("pfsst_MixSizeSettingPattern", "Second"))
        return;
    // Perfect binding decides alone. The return below also holds for an edge that matches no
    // branch, so the fit settings are not consulted then.
    if (IsOption("EnablePerfectBinding", "True")) {
        const std::string edge = OptionOrEmpty("BindingPosition");
        if (edge == "LeftBind" || edge == "TopBind")
            WriteOwnKey(out, "MSDA", "ROTSEFLAND");
        else if (edge == "RightBind")
            WriteOwnKey(out, "MSDA", "ROTLEFPORT");
        return;
    }
    std::string fit;
    std::string enable;
    std::string bind;
    // All three must be readable, although the bind position only matters in the last two
    // branches. Without it even the "OFF" line is left out.
    if (!ReadOption("FitToOrientation", fit) || !ReadOption("EnableMixSizePrint", enable) ||
        !ReadOption("BindPosition", bind))
        return;
    // With fit "On" and enable "False" the result is "OFF" whatever the pattern. With "On" and
    // "True" a pattern other than these two writes nothing.
    if (fit != "On" || enable != "True")
        WriteOwnKey(out, "MSDA", "OFF");
    else if (bind == "Pattern1")
        WriteOwnKey(out, "MSDA", "ROTSEFLAND");
    else if (bind == "Pattern2")
        WriteOwnKey(out, "MSDA", "ROTLEFPORT");
}

void CFaceMaker::Make(std::string& out)
{
    std::string option;
    if (IsFaxOrFormJob() || !ReadOption("OutputOption", option))
        return;
    // "Auto" is not in kFaces and needs the punch and paper checks. It writes a line in every
    // case, with "UP" or "OFF".
    if (option == "Auto") {
        WriteOwnKey(out, "FACE", FaceForAutoOutput());
        return;
    }
    if (const std::string_view face = ValueOf(option, kFaces); !face.empty())
        WriteOwnKey(out, "FACE", face);
}

// Paper limits count only with one of the two coil punch choices; otherwise the answer is "OFF"
// without evaluating a macro. The size is not checked once the type is found to be limited.
std::string CFaceMaker::FaceForAutoOutput() const
{
    const std::string punch = OptionOrEmpty("PunchHoleInMenu");
    if (punch != "CoilPunch" && punch != "CoilPunchTab")
        return "OFF";
    return IsPaperTypeLimited() || IsPaperSizeLimited() ? "UP" : "OFF";
}

// Decides in three steps: the switch, then whether the macro can be evaluated, then whether its
// list holds the value. If the macro yields A and B, then B is limited and C is not.
bool CFaceMaker::IsLimited(const std::string& alwaysSwitch, const std::string& macro,
                           const std::string& value) const
{
    if (IsOption(alwaysSwitch, "True"))
        return true;
    std::vector<std::string> limited;
    // The null test must come first, as the evaluation goes through the model. A missing model or
    // a failed evaluation counts as limited, which turns the automatic face to "UP".
    if (Model() == nullptr || !Model()->EvaluateConstraintMacro(macro, "", limited))
        return true;
    return std::ranges::find(limited, value) != limited.end();
}

bool CFaceMaker::IsPaperTypeLimited() const
{
    // Only PCL XL and RDK look at the bypass tray's own type; for other languages "PaperType" is
    // used even when the input bin is "Bypass".
    const bool bypass = IsLongPdl(PdlKind()) && IsOption("InputBin", "Bypass");
    return IsLimited("SP_CNST_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto",
                     "@CM_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto",
                     OptionOrEmpty(bypass ? "BypassPaperType" : "PaperType"));
}

bool CFaceMaker::IsPaperSizeLimited() const
{
    std::string size;
    // For RDK the output size counts unless it is unreadable or "SameAsPaperSize", which stands
    // for the size in "PaperSize". The other languages use the output size only when
    // "FitToNewPage" is "On".
    if (PdlKind() == kPdlRdk) {
        if (!ReadOption("OutputPaperSize", size) || size == "SameAsPaperSize")
            size = OptionOrEmpty("PaperSize");
    } else {
        size = OptionOrEmpty(IsOption("FitToNewPage", "On") ? "OutputPaperSize" : "PaperSize");
    }
    return IsLimited("SP_CNST_PaperSize_LimitationWhen_CoilPunch_And_OutputOptionIsAuto",
                     "@CM_PaperSize_LimitationWhen_CoilPunch_And_OutputOptionIsAuto", size);
}

void CInterposerTabMaker::Make(std::string& out)
{
    if (!IsLongPdl(PdlKind()) || IsFaxOrFormJob())
        return;
    // Other paper types, or none, leave the key out.
    if (IsOption("InterposerPaperType", "Others"))
        WriteOwnKey(out, "TABD", "OFF");
    else if (IsOption("InterposerPaperType", "TabStock"))
        WriteOwnKey(out, "TABD", "LEFT");
}

void CSharpnessLevelMaker::Make(std::string& out)
{
    if (!IsLongPdl(PdlKind()) || IsFaxOrFormJob())
        return;
    // "None" is a level of its own and writes "1"; only a keyword missing from the table writes no
    // line.
    if (const std::string_view level = ValueOf(OptionOrEmpty("Sharpness"), kSharpnessLevels);
        !level.empty())
        WriteOwnKey(out, "IDFT", level);
}

} // namespace Qvpf
