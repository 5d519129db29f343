// The perfect-binding group.
#include "core/jobcontrol/CPerfectBindingMaker.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/jobcontrol/internal/OptionReads.h"
#include "core/jobcontrol/internal/PerfectBindingTables.h"
#include "core/model/PaperGeometry.h"

namespace Qvpf {
namespace {

using namespace PerfectBindingTables;

// Top binding has a row of its own here, and WriteImageShift and the cover shift each turn their
// axes for it.
constexpr OptionWord kBindingPositions[] = {
    {"LeftBind", "LEFT"},
    {"TopBind", "TOP"},
    {"RightBind", "RIGHT"},
};

// The cover's front is the outside of the book and its back the inside. An option without a row
// leaves PBCI out.
constexpr OptionWord kCoverPrinting[] = {
    {"None", "OFF"},
    {"FrontOnly", "OUTSIDE"},
    {"BackOnly", "INSIDE"},
    {"Both", "BOTH"},
};

// The binary search needs kCoverPaperTypes sorted by option in string_view order; a row added out
// of place may not be found. The search stops at the first row not less than `option`, so equality
// must still be tested.
std::optional<std::string_view> CoverPaperTypeWord(std::string_view option)
{
    const auto found = std::lower_bound(
        std::begin(kCoverPaperTypes), std::end(kCoverPaperTypes), option,
        [](const OptionWord& row, std::string_view wanted) { return row.option < wanted; });
    if (found == std::end(kCoverPaperTypes) || found->option != option)
        return std::nullopt;
    return found->word;
}

} // namespace

// Prepare comes last in the test because it reads the model and fills the members all three
// writers use. When it fails, nothing has been added to `out`, so the group is never written in
// part.
void CPerfectBindingMaker::Make(std::string& out)
{
    const EJobKind kind = GetJobKind();
    if (kind == EJobKind::Fax || kind == EJobKind::Form ||
        !IsOption("EnablePerfectBinding", "True") || !Prepare())
        return;
    WriteBodyAndTrim(out);
    WriteCover(out);
    WriteAdjustments(out);
}

// The macro yields the fixed sizes: a current option among them is "FORMALSIZE", any other is
// "CUSTOM". False means the option or the list could not be read, and `kind` then says nothing.
bool CPerfectBindingMaker::ResolveSizeKind(const std::string& feature, const std::string& macro,
                                           std::string& kind) const
{
    kind = "FORMALSIZE";
    const auto option = CurrentOption(Model(), feature);
    std::vector<std::string> fixed;
    if (!option || !Model()->EvaluateConstraintMacro(macro, "", fixed))
        return false;
    if (std::find(fixed.begin(), fixed.end(), *option) == fixed.end())
        kind = "CUSTOM";
    return true;
}

// Every value read here is required. A failure halfway leaves some members changed, so the writers
// may run only after true.
bool CPerfectBindingMaker::Prepare()
{
    if (!ResolveSizeKind("FinishingSize", "@CM_PaperSize_Fixed_PerfectBinding_FinishingPaper",
                         m_finishingKind) ||
        !ResolveSizeKind("BodyPaperSize", "@CM_PaperSize_Fixed_PerfectBinding_BodyPaper",
                         m_bodyKind) ||
        !ResolveSizeKind("CoverPaperSize", "@CM_PaperSize_Fixed_PerfectBinding_CoverPaper",
                         m_coverKind))
        return false;
    if (!GetPaperEdgeLengths(Model(), "FinishingSize", &m_finishingShort, &m_finishingLong) ||
        !GetPaperEdgeLengths(Model(), "BodyPaperSize", &m_bodyShort, &m_bodyLong) ||
        !GetPaperEdgeLengths(Model(), "CoverPaperSize", &m_coverShort, &m_coverLong))
        return false;
    const auto cut = CurrentOption(Model(), "CutMethod");
    const auto position = CurrentOption(Model(), "BindingPosition");
    if (!cut || !position)
        return false;
    m_cutMethod = *cut;
    m_bindingPosition = *position;
    return true;
}

void CPerfectBindingMaker::WriteNumber(std::string& out, std::string_view key, int32_t value) const
{
    WriteOwnKey(out, key, std::to_string(value));
}

void CPerfectBindingMaker::WriteBodyAndTrim(std::string& out) const
{
    WriteOwnKey(out, "PBRE", WordOf(kBindingPositions, m_bindingPosition).value_or(""));

    // Unset means no PBTC at all, unlike an empty word, which is still written.
    std::optional<std::string_view> cut;
    if (m_cutMethod == "Auto") {
        // Compares the body with the finished size. A body of 2200 x 2970 for a finish of 2100 x
        // 2970 is longer on the short edge only and gives "FACE"; 2200 x 3070 gives "FULLBLEED".
        // If the body is smaller on an edge, or larger on the long edge alone, no case fits and
        // PBTC is left out.
        if (m_bodyShort == m_finishingShort && m_bodyLong == m_finishingLong)
            cut = "OFF";
        else if (m_bodyShort > m_finishingShort && m_bodyLong == m_finishingLong)
            cut = "FACE";
        else if (m_bodyShort > m_finishingShort && m_bodyLong > m_finishingLong)
            cut = "FULLBLEED";
    } else {
        cut = m_cutMethod == "CutMinForeEdge"     ? "FACE"
              : m_cutMethod == "CutMinThreeEdges" ? "FULLBLEED"
                                                  : "";
    }
    if (cut)
        WriteOwnKey(out, "PBTC", *cut);

    WriteOwnKey(out, "PBBP", m_bodyKind);
    WriteNumber(out, "PBBW", m_bodyShort);
    WriteNumber(out, "PBBH", m_bodyLong);
    WriteOwnKey(out, "PBTP", m_finishingKind);
    WriteNumber(out, "PBTW", m_finishingShort);
    WriteNumber(out, "PBTH", m_finishingLong);
}

void CPerfectBindingMaker::WriteCover(std::string& out) const
{
    if (const auto printing = CurrentOption(Model(), "CoverPaperPrintingOptions"))
        if (const auto word = WordOf(kCoverPrinting, *printing))
            WriteOwnKey(out, "PBCI", *word);
    WriteOwnKey(out, "PBCP", m_coverKind);
    // The cover is wrapped round the book: its short edge runs along the spine.
    WriteNumber(out, "PBCH", m_coverShort);
    // The reverse of the body and finishing sizes, where the width is the short edge.
    WriteNumber(out, "PBCW", m_coverLong);
    if (const auto type = CurrentOption(Model(), "CoverPaperType"))
        if (const auto word = CoverPaperTypeWord(*type))
            WriteOwnKey(out, "PBCQ", *word);
    if (const auto color = CurrentOption(Model(), "CoverPaperColor"))
        if (const auto word = WordOf(kCoverPaperColors, *color))
            WriteOwnKey(out, "PBCC", *word);
    // Unlike the cover's type and color, a tray without a word still writes its key, with an empty
    // value.
    if (const auto tray = CurrentOption(Model(), "CoverPaperTray"))
        WriteOwnKey(out, "PBCT", WordOf(kCoverTrays, *tray).value_or(""));
}

void CPerfectBindingMaker::WriteAdjustments(std::string& out) const
{
    if (IsOption("EnableFinishingSizeShift", "True")) {
        const auto headTail = CurrentOption(Model(), "FinishingSizeShift_HeadTail");
        const auto fore = CurrentOption(Model(), "FinishingSizeShift_Fore");
        // Both values or neither: one that can't be read drops the pair. They go out as the
        // option's own text, with no conversion.
        if (headTail && fore) {
            WriteOwnKey(out, "PBAH", *headTail);
            WriteOwnKey(out, "PBAW", *fore);
        }
    }
    WriteImageShift(out);
    if (IsOption("EnableTrimAngleShift_HeadTail", "True")) {
        const auto head = CurrentOption(Model(), "TrimAngleShift_Head");
        const auto tail = CurrentOption(Model(), "TrimAngleShift_Tail");
        if (head && tail) {
            // Head and tail trade places for a right-bound book: with head 3 and tail 5, PBAT is 5
            // and PBAB is 3.
            WriteOwnKey(out, "PBAT", IsRightBind() ? *tail : *head);
            WriteOwnKey(out, "PBAB", IsRightBind() ? *head : *tail);
        }
    }
    // Right-bound books are mirrored, so the shifts along the fore edge change sign.
    if (IsOption("EnableTrimAngleShift_Fore", "True"))
        if (const auto fore = CurrentInt(Model(), "TrimAngleShift_Fore"))
            WriteNumber(out, "PBAF", IsRightBind() ? -*fore : *fore);
    if (IsOption("EnableTrimPositionShift", "True"))
        if (const auto shift = CurrentInt(Model(), "TrimPositionShift_HeadTail"))
            WriteNumber(out, "PBAV", IsRightBind() ? -*shift : *shift);
    if (IsOption("EnableCoverPositionShift", "True")) {
        const auto v = CurrentInt(Model(), "CoverPositionShift_Vertical");
        const auto h = CurrentInt(Model(), "CoverPositionShift_Horizontal");
        if (v && h) {
            // The start values serve every position but left and top. With v = 10 and h = 4 the
            // result is x = -4, y = 10 there, x = 4, y = -10 for left binding, and x = -10, y = -4
            // for top binding, where the axes also swap.
            int32_t x = -*h;
            int32_t y = *v;
            if (m_bindingPosition == "LeftBind") {
                x = *h;
                y = -*v;
            } else if (m_bindingPosition == "TopBind") {
                x = -*v;
                y = -*h;
            }
            WriteNumber(out, "PBAX", x);
            WriteNumber(out, "PBAY", y);
        }
    }
}

void CPerfectBindingMaker::WriteImageShift(std::string& out) const
{
    // The body is trimmed on its fore edge by half the difference, which moves the image along.
    const int32_t trim = m_cutMethod == "Auto" ? (m_bodyShort - m_finishingShort) / 2 : 0;
    int32_t h = 0;
    int32_t w = 0;
    if (IsOption("EnableImagePositionShift", "True")) {
        const auto height = CurrentInt(Model(), "ImagePositionShift_Height");
        const auto width = CurrentInt(Model(), "ImagePositionShift_Width");
        // An enabled shift that can't be read leaves out all four keys, the trim included. With
        // the shift disabled the trim is still written, or zeros when there is none.
        if (!height || !width)
            return;
        h = *height;
        w = *width;
    }
    int32_t x = 0;
    int32_t y = 0;
    // With w = 10, h = 5 and trim = 50, right binding gives x = 60, y = 5 and left binding x =
    // -40, y = 5, as the fore edge lies on the opposite side. Otherwise height and width swap
    // axes: x = -55, y = 10.
    if (IsRightBind()) {
        x = w + trim;
        y = h;
    } else if (m_bindingPosition == "LeftBind") {
        x = w - trim;
        y = h;
    } else {
        x = -(h + trim);
        y = w;
    }
    WriteNumber(out, "ISXO", x);
    // ISXT takes the opposite sign of ISXO, while the two y values are equal; a change to x must
    // reach both keys.
    WriteNumber(out, "ISXT", -x);
    WriteNumber(out, "ISYO", y);
    WriteNumber(out, "ISYT", y);
}

} // namespace Qvpf
