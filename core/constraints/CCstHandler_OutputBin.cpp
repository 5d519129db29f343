// The output-bin rule: codes from the settings, then the tray by tables and the finisher rules.
#include "core/constraints/CCstHandler_OutputBin.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/constraints/CConstraintAction.h"
#include "core/constraints/CCstDMM.h"
#include "core/constraints/CFinalSolutionsInfo.h"
#include "core/constraints/CWhyCstInfo.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/util/FinishingCodes.h"
#include "platform/WinTypes.h"

namespace Qvpf {

namespace {

// Works out which output tray the current settings call for and proposes it when another tray is
// set. ApplyChange drives the work: GatherState turns option strings into small codes,
// GatherContext adds the job type, description keywords and paper checks, and ComputeOutputBin
// maps both to a tray name without reading the device model. The state has to be gathered first,
// because GatherContext uses its finisher and output method to choose what to read.
// ComputeOutputBin tries mailbox jobs, then an explicit output method, then long paper, and only
// then the rule of the finisher.
struct CCodeRow
{
    std::string_view option;
    uint8_t code;
};

// No row of kFinishers has this code and kFinisherRules maps it to Center, so an unrecognised
// finisher ends at "CenterTray" unless an earlier rule decides.
constexpr uint8_t kUnknownFinisher = 15;
// Not 0, so an unrecognised method skips the finisher rules, and outside 3 to 12, so
// ComputeOutputBin answers "CenterTray".
constexpr uint8_t kUnknownOutputMethod = 255;

// The codes index kFinisherRules: a code above 19 falls back to Center until that table grows with
// it.
constexpr CCodeRow kFinishers[] = {
    // sorted by code
    {"None", 0},          {"Light", 1},        {"BFinisher", 2},
    {"CFinisher", 3},     {"DFinisher", 4},    {"CFinisherBooklet", 5},
    {"DFinisherFold", 6}, {"SBFinisher", 7},   {"AFinisher", 10},
    {"GAFinisher", 11},   {"D2GFinisher", 12}, {"GA4Finisher", 13},
    {"C3Finisher", 16},   {"GB3Finisher", 18}, {"GB4Finisher", 19},
};

// The mail bins must keep the consecutive codes 3 to 12, because ComputeOutputBin gets the bin
// number by subtracting 2.
constexpr CCodeRow kOutputMethods[] = {
    // sorted by code
    {"None", 0},       {"LargeStack", 1}, {"FaceUp", 2},    {"MailBin1", 3},
    {"MailBin2", 4},   {"MailBin3", 5},   {"MailBin4", 6},  {"MailBin5", 7},
    {"MailBin6", 8},   {"MailBin7", 9},   {"MailBin8", 10}, {"MailBin9", 11},
    {"MailBin10", 12}, {"FaceDown", 13},  {"Top", 14},      {"HCStack", 18},
};

// Searches linearly for an exact name, so the order of the rows does not affect the result. The
// empty text that Read returns on failure matches no row and gives the unknown code.
uint8_t CodeOf(const CCodeRow* begin, const CCodeRow* end, std::string_view option, uint8_t unknown)
{
    const auto found =
        std::find_if(begin, end, [&](const CCodeRow& row) { return row.option == option; });
    return found != end ? found->code : unknown;
}

// How each finisher code decides when no output method is chosen.
enum class EFinisherRule : uint8_t
{
    Center,   // "CenterTray"
    Stacker,  // no finisher: stacker and inner tray
    Light,    // "CenterTray", finisher tray when stapling or offset
    LightAlt, // the same from "CenterTrayALT"
    CFinisher,
    DFinisher,
    SaddleSB, // with "*SBFinisherType:"
    SaddleGB, // with "*GBFinisherType:"
    AFinisher,
};

// The position of a row is its finisher code, so inserting one in the middle shifts the rule of
// each finisher after it. For example "GA4Finisher" is code 13 and lands on Light, while
// "D2GFinisher" is 12 and lands on DFinisher.
constexpr EFinisherRule kFinisherRules[20] = {
    EFinisherRule::Stacker,   // 0
    EFinisherRule::Light,     // 1
    EFinisherRule::LightAlt,  // 2
    EFinisherRule::CFinisher, // 3
    EFinisherRule::DFinisher, // 4
    EFinisherRule::CFinisher, // 5
    EFinisherRule::DFinisher, // 6
    EFinisherRule::SaddleSB,  // 7
    EFinisherRule::Center,    // 8
    EFinisherRule::Center,    // 9
    EFinisherRule::AFinisher, // 10
    EFinisherRule::AFinisher, // 11
    EFinisherRule::DFinisher, // 12
    EFinisherRule::Light,     // 13
    EFinisherRule::Center,    // 14
    EFinisherRule::Center,    // 15
    EFinisherRule::CFinisher, // 16
    EFinisherRule::Center,    // 17
    EFinisherRule::SaddleGB,  // 18
    EFinisherRule::SaddleGB,  // 19
};

// Mailbox jobs go by the finisher alone.
std::string MailboxTray(uint8_t finisher)
{
    // The finisher codes not named here, among them 0 and the unknown 15, take the default.
    switch (finisher) {
    case 2:
    case 3:
    case 5:
    case 7:
    case 16:
        return "CenterTrayALT";
    case 10:
    case 11:
        return "FinisherTray";
    default:
        return "CenterTray";
    }
}

bool Stapled(const OutputBinState& s)
{
    // Code 11 is staple with a fold; it is left out so that FinishingTray can send it to the
    // booklet tray instead.
    return s.staple != 0 && s.staple != 11;
}

// The shared finishing step of the C and D rules; false when the fold decides nothing.
bool FinishingTray(const OutputBinState& s, std::string& tray)
{
    // The order sets the priority: an ordinary staple beats any fold, so staple 1 with fold 4
    // gives "FinisherTray", not "BookletTray". When nothing matches, tray keeps the caller's
    // value, and the callers rely on that for their own defaults.
    if (Stapled(s))
        tray = "FinisherTray";
    else if (s.staple == 11 || (s.pageLayout == 2 && s.bookletFoldAndStaple != 0))
        tray = "BookletTray";
    else if (s.fold == 2 || s.fold == 3)
        tray = "FoldTray";
    else if (s.fold == 4 || s.fold == 5)
        tray = "BookletTray";
    else
        return false;
    return true;
}

void LightRule(const OutputBinState& s, std::string& tray)
{
    // Offset stacking needs the finisher tray only while the offset catch tray is off. Otherwise
    // tray keeps what the caller put in, "CenterTray" or "CenterTrayALT".
    if (Stapled(s) || (s.offsetStacking != 0 && s.offsetCatchTray == 0))
        tray = "FinisherTray";
}

void CFinisherRule(const OutputBinState& s, const OutputBinContext& c, std::string& tray)
{
    // Each later step may overwrite the tray of an earlier one, so the sequence runs from weakest
    // to strongest: default, punch, the special folds, then staple, fold and offset.
    tray = c.centerTrayDefault ? "CenterTrayALT" : "TopTray";
    if (s.punch != 0) {
        tray = "TopTray";
        if (c.c3OffsetComment && s.offsetStacking != 0)
            tray = "FinisherTray";
    }
    // FinishingTray does not handle folds 1 and 6, so they are settled here for code 16. With fold
    // 1 and no staple, booklet or offset, the result is "TopTray" even if the default was
    // "CenterTrayALT".
    if (s.finisher == 16 && (s.fold == 6 || s.fold == 1))
        tray = s.offsetStacking != 0 ? "FinisherTray" : "TopTray";
    // Offset stacking counts only when staple, booklet and fold decide nothing. FinishingTray must
    // be evaluated first, as it also writes the tray.
    if (!FinishingTray(s, tray) && s.offsetStacking != 0)
        tray = c.c3TopTrayOffset ? "TopTray" : "FinisherTray";
}

void DFinisherRule(const OutputBinState& s, std::string& tray)
{
    // Perfect binding outranks all other finishing, so it returns before a staple or fold can
    // change the tray.
    if (s.perfectBinding != 0) {
        tray = "PerfectBindingTray";
        return;
    }
    // The stacker's top tray is used only when nothing here rules it out. Coil punching is exempt
    // from the punch test, and finisher 12 from the interposer test: with a stacker, an interposer
    // and no punch or fold, code 4 gives "TopTray" but code 12 gives "HCSTopTray".
    if (s.stacker == 0 || (s.punch != 0 && s.coilPunch != 1) || s.fold == 1 ||
        (s.finisher != 12 && s.interposerUsed != 0))
        tray = "TopTray";
    else
        tray = "HCSTopTray";
    if (!FinishingTray(s, tray)) {
        // Crease is tested before offset, so a job with both goes to "TopTray".
        if (s.crease != 0)
            tray = "TopTray";
        else if (s.offsetStacking != 0)
            tray = "FinisherTray";
    }
}

void SaddleRule(const OutputBinState& s, const OutputBinContext& c, std::string& tray)
{
    tray = "CenterTrayALT";
    // Any staple code counts here, including 11, and folds 4 and 5 do too. Unlike FinishingTray,
    // this rule has no separate booklet tray.
    if (s.punch != 0 || s.staple != 0 || (s.pageLayout == 2 && s.bookletFoldAndStaple != 0) ||
        s.fold == 4 || s.fold == 5) {
        tray = "FinisherTray";
    } else if (s.offsetStacking != 0) {
        // The description keyword lets offset jobs use the finisher tray even when the offset
        // catch tray is on.
        if (c.saddleOffset || s.offsetCatchTray == 0)
            tray = "FinisherTray";
    }
}

void AFinisherRule(const OutputBinContext& c, std::string& tray)
{
    using EPaper = OutputBinContext::EPaper;
    // A disabled side tray, or a paper list that cannot be evaluated, settles the matter before
    // the paper is looked at.
    if (c.sideOutputTrayFalse || c.aFinisherPaper == EPaper::MacroFailed) {
        tray = "FinisherTray";
        return;
    }
    // Paper missing from the finisher's list goes to the side tray whatever its type.
    if (c.aFinisherPaper == EPaper::NotListed) {
        tray = "SideTray";
        return;
    }
    if (c.aFinisherPaper == EPaper::Listed)
        tray = "FinisherTray";
    // Tested after the size, so a listed size with a paper type the finisher cannot output still
    // goes to "SideTray".
    if (c.aFinisherPaperTypeToSide) {
        tray = "SideTray";
        return;
    }
    // Reached with "CenterTray" when the paper size was Unread and the type did not object; the
    // caller passes that value in.
    if (tray == "CenterTray")
        tray = "FinisherTray";
}

} // namespace

std::string ComputeOutputBin(const OutputBinState& s, const OutputBinContext& c)
{
    // Must come first: GatherContext stops early for mailbox jobs and leaves the other context
    // fields at their defaults.
    if (c.mailbox)
        return MailboxTray(s.finisher);
    switch (s.outputMethod) {
    case 0:
        break;
    case 1:
        return "FinisherTray";
    case 2:
        return "SideTray";
    case 13:
        // The upper tray name applies only without a finisher and with the inner output tray
        // installed.
        return s.finisher == 0 && s.innerOutputTray != 0 ? "CenterTrayUpper" : "CenterTray";
    case 14:
        return s.finisher != 0 ? "TopTray" : "CenterTray";
    case 18:
        return "HCSTray";
    default:
        // "MailBin1" has code 3 and gives "MainBin1"; "MailBin10" has code 12 and gives
        // "MainBin10".
        if (s.outputMethod >= 3 && s.outputMethod <= 12)
            return "MainBin" + std::to_string(s.outputMethod - 2);
        return "CenterTray";
    }

    // Runs ahead of the finisher rules, so long paper overrides staple, fold and offset. The two
    // GB finishers take "CenterTrayALT" in place of the side tray.
    if (s.finisher != 0 && c.longPaperToSide)
        return s.finisher == 18 || s.finisher == 19 ? "CenterTrayALT" : "SideTray";

    std::string tray = "CenterTray";
    // The bounds test keeps a code past the end of the table from being used as an index.
    const EFinisherRule rule =
        s.finisher < std::size(kFinisherRules) ? kFinisherRules[s.finisher] : EFinisherRule::Center;
    switch (rule) {
    case EFinisherRule::Center:
        break;
    case EFinisherRule::Stacker:
        // With a stacker, perfect binding beats offset stacking; without one, only the inner
        // output tray matters.
        if (s.stacker != 0)
            tray = s.perfectBinding != 0   ? "PerfectBindingTray"
                   : s.offsetStacking != 0 ? "HCSTray"
                                           : "HCSTopTray";
        else
            tray = s.innerOutputTray != 0 ? "CenterTrayLower" : "CenterTray";
        break;
    case EFinisherRule::LightAlt:
        tray = "CenterTrayALT";
        LightRule(s, tray);
        break;
    case EFinisherRule::Light:
        LightRule(s, tray);
        break;
    case EFinisherRule::CFinisher:
        CFinisherRule(s, c, tray);
        break;
    case EFinisherRule::DFinisher:
        DFinisherRule(s, tray);
        break;
    case EFinisherRule::SaddleSB:
    case EFinisherRule::SaddleGB:
        SaddleRule(s, c, tray);
        break;
    case EFinisherRule::AFinisher:
        AFinisherRule(c, tray);
        break;
    }
    return tray;
}

std::unique_ptr<CConstraintAction> CCstHandler_Override::CreateActionFor(const std::string& feature,
                                                                         const std::string& option,
                                                                         CWhyCstInfo& why)
{
    (void)ResolveChangeQuiet(feature, option, why);
    // The result of the resolve is dropped, because the strongest action level recorded in why
    // decides which action is created.
    return CConstraintAction::Create(why.GetMaxAction());
}

// Yields empty text both for a null manager and for a failed read. Callers that must tell failure
// from a value use CanRead.
std::string CCstHandler_OutputBin::Read(const std::string& feature) const
{
    std::string value;
    if (m_manager == nullptr || m_manager->GetCurrentOptionString(feature, value) != S_OK)
        value.clear();
    return value;
}

bool CCstHandler_OutputBin::CanRead(const std::string& feature) const
{
    std::string value;
    return m_manager != nullptr && m_manager->GetCurrentOptionString(feature, value) == S_OK;
}

// A null manager or a missing keyword counts as no match, so each flag built on this stays false.
bool CCstHandler_OutputBin::DescriptionIs(const char* keyword, const char* value) const
{
    std::string read;
    return m_manager != nullptr && m_manager->GetDescriptionValue(keyword, read) == S_OK &&
           read == value;
}

// Names the feature that holds the size of the printed sheet. A non-empty result means that
// CanRead has succeeded, so a manager exists; other PDL kinds and unreadable features give an
// empty name.
std::string CCstHandler_OutputBin::PaperFeature() const
{
    const std::string pdl = Read("PDLKind");
    if (pdl == "PCL" && CanRead("FitToNewPage"))
        return Read("FitToNewPage") == "On" ? "OutputPaperSize" : "PaperSize";
    if (pdl == "RDK" && CanRead("OutputPaperSize"))
        return Read("OutputPaperSize") == "SameAsPaperSize" ? "PaperSize" : "OutputPaperSize";
    return {};
}

int CCstHandler_OutputBin::InMacro(const char* macro, const std::string& feature)
{
    std::vector<std::string> options;
    // The macro is evaluated even for an empty feature, so that -1 still reports a failed macro.
    if (!EvaluateMacro(macro, feature, options))
        return -1;
    std::string current;
    // The manager is used without a null test, so pass a non-empty feature only after a successful
    // CanRead, as the callers here do.
    if (feature.empty() || m_manager->GetCurrentOptionString(feature, current) != S_OK)
        return 0;
    return std::find(options.begin(), options.end(), current) != options.end() ? 1 : 0;
}

OutputBinState CCstHandler_OutputBin::GatherState()
{
    OutputBinState s;
    s.finisher =
        CodeOf(std::begin(kFinishers), std::end(kFinishers), Read("Finisher"), kUnknownFinisher);
    // Tests against the off value treat an unreadable feature as on: if "Stacker" cannot be read,
    // the code is 1. Tests against "True" treat it as off.
    s.stacker = Read("Stacker") != "False" ? 1 : 0;
    s.outputMethod = CodeOf(std::begin(kOutputMethods), std::end(kOutputMethods),
                            Read("OutputMethod"), kUnknownOutputMethod);
    s.offsetCatchTray = Read("OffsetCatchTray") == "True" ? 1 : 0;
    s.offsetStacking = Read("OffsetStacking") != "None" ? 1 : 0;
    const std::string layout = Read("PageLayout");
    s.pageLayout = layout == "None" ? 0 : (layout == "Poster" ? 1 : 2);
    s.bookletFoldAndStaple = Read("BookletFinishing") == "FoldAndStaple" ? 1 : 0;
    // Without a manager these codes keep their default of 0, meaning no finishing.
    if (m_manager != nullptr) {
        s.staple = static_cast<uint8_t>(GetStapleCode(*m_manager));
        s.punch = static_cast<uint8_t>(GetPunchCode(*m_manager));
        s.fold = static_cast<uint8_t>(GetFoldCode(*m_manager));
        s.crease = static_cast<uint8_t>(GetCreaseCode(*m_manager));
    }
    s.innerOutputTray = Read("InnerOutputTray") == "True" ? 1 : 0;
    // One interposer use is enough. A cover or separator tray counts only while its own switch is
    // "On"; the last two settings count by themselves.
    s.interposerUsed =
        (Read("AddFrontCover") == "On" && Read("FrontCoverTray") == "Interposer") ||
                (Read("AddBackCover") == "On" && Read("BackCoverTray") == "Interposer") ||
                (Read("InsertSeparators") == "On" && Read("SeparatorTray") == "Interposer") ||
                Read("Separators") == "Tray8" || Read("SP_CNST_6868") == "True"
            ? 1
            : 0;
    const std::string punch = Read("PunchHoleInMenu");
    s.coilPunch = punch == "CoilPunch" || punch == "CoilPunchTab" ? 1 : 0;
    s.perfectBinding = Read("EnablePerfectBinding") == "True" ? 1 : 0;
    return s;
}

OutputBinContext CCstHandler_OutputBin::GatherContext(const OutputBinState& s)
{
    OutputBinContext c;
    c.mailbox = Read("JobType") == "SaveToMailBox";
    // ComputeOutputBin decides these jobs without the remaining fields, so the keyword and macro
    // lookups are skipped.
    if (c.mailbox || s.outputMethod != 0)
        return c;
    // The cheaper reads come first, and the macro runs only when all of them hold. A failed macro,
    // -1, counts as not long.
    if (s.finisher != 0 && DescriptionIs("*SidetrayType:", "USEFORSIDETRAY") &&
        Read("UseSpecialPaper") == "True" && Read("SideOutputTray") == "True")
        c.longPaperToSide = InMacro("@CM_PaperSize_All_LongPaper", PaperFeature()) == 1;
    c.centerTrayDefault = DescriptionIs("*CapSupport_CFIN_DEFAULTOUTBIN_CENTER:", "True");
    c.c3OffsetComment = DescriptionIs("*C3FinisherOutputTrayType:", "USEFOROFFSETCOMMENT");
    std::string topTray;
    CCstDMM* const facade = GetCstDMM();
    c.c3TopTrayOffset = facade != nullptr &&
                        facade->GetCurrentOption("C3FinTopTray_Offset", topTray) == S_OK &&
                        topTray == "True";
    // Any finisher other than 7 reads the GB keyword, but only SaddleRule, for codes 7, 18 and 19,
    // uses the flag.
    c.saddleOffset =
        DescriptionIs(s.finisher == 7 ? "*SBFinisherType:" : "*GBFinisherType:", "USEFOROFFSET");
    if (s.finisher == 10 || s.finisher == 11) {
        const bool a = s.finisher == 10;
        c.sideOutputTrayFalse = Read("SideOutputTray") == "False";
        const std::string paper = PaperFeature();
        const int listed = InMacro(a ? "@CM_PaperSize_All_CanOutput_OutputBin_AFinisher"
                                     : "@CM_PaperSize_All_CanOutput_OutputBin_GAFinisher",
                                   paper);
        using EPaper = OutputBinContext::EPaper;
        // The order matters because InMacro returns 0 both for an unlisted size and for an
        // unreadable one. Readability is therefore checked before 0 is taken as NotListed.
        c.aFinisherPaper = listed < 0                         ? EPaper::MacroFailed
                           : paper.empty() || !CanRead(paper) ? EPaper::Unread
                           : listed == 1                      ? EPaper::Listed
                                                              : EPaper::NotListed;
        if (CanRead("InputBin")) {
            const std::string bin = Read("InputBin");
            // Bins other than "Auto" and "Bypass" have no type feature here; the empty name never
            // yields 1, so the flag stays false.
            const std::string type =
                bin == "Auto" ? "PaperType" : (bin == "Bypass" ? "BypassPaperType" : "");
            c.aFinisherPaperTypeToSide =
                InMacro(a ? "@CM_PaperType_CannotOutputByAFinisher_CanOutputBySide"
                          : "@CM_PaperType_CannotOutputByGAFinisher_CanOutputBySide",
                        type) == 1;
        }
    }
    return c;
}

bool CCstHandler_OutputBin::ApplyChange(const std::string&, const std::string&,
                                        CFinalSolutionsInfo& finals)
{
    const OutputBinState state = GatherState();
    const std::string tray = ComputeOutputBin(state, GatherContext(state));
    // An unreadable "OutputBin" gives empty text, which differs from each tray name, so a solution
    // is set then as well.
    if (tray != Read("OutputBin"))
        finals.SetSolution("OutputBin", tray);
    return true;
}

} // namespace Qvpf
