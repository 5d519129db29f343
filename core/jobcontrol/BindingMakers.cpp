// The binding makers.
#include "core/jobcontrol/BindingMakers.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <vector>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/jobcontrol/internal/OptionWords.h"
#include "core/util/NumberText.h"

namespace Qvpf {
namespace {

// Option keywords of Divide on the left, the word sent for BKLT on the right. An option missing
// from a table like this one gets no word from WordOf, and the caller then leaves its key out.
constexpr OptionWord kDivisions[] = {
    {"NoSubsets", "NONEDIVIDE"},
    {"AutoSubsets", "AUTODIVIDE"},
    {"CustomSubsets", "MANUALDIVIDE"},
};
constexpr OptionWord kBindEdges[] = {
    {"LeftTop", "LEFT"},
    {"RightBottom", "RIGHT"},
};
// The scale runs downward: the strongest fold is LEVEL5 and the weakest LEVEL1.
constexpr OptionWord kSquareFoldStrengths[] = {
    {"Stronger", "LEVEL5"}, {"Strong", "LEVEL4"}, {"Normal", "LEVEL3"},
    {"Weak", "LEVEL2"},     {"Weaker", "LEVEL1"},
};

// The field the device reads the sheets per subset from holds two characters.
constexpr size_t kSubsetSheetsWidth = 2;

// Narrows a length worked out in 64 bits to 32, pinning a value beyond either end to that limit so
// that it does not wrap and change sign.
int32_t Saturate(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

// Settles both values before writing, so DUPLEX and BINDING go out together or not at all. For
// example, DuplexShortEdge with EnableMixSizePrint set to True gives DUPLEX ON and BINDING
// SHORTEDGEADJ.
void CDuplexMaker::Make(std::string& out)
{
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob())
        return;
    std::string_view duplex;
    std::string binding;
    // Tested first, so a job saved to a mailbox is sent as single-sided even when its layout is
    // Booklet.
    if (GetJobKind() == EJobKind::SaveToMailBox) {
        duplex = "OFF";
        binding = "LONGEDGE";
    } else if (IsOption("PageLayout", "Booklet")) {
        // A booklet fixes both values itself; the Duplex option is not consulted.
        duplex = "ON";
        binding = "SHORTEDGE";
    } else {
        std::string sides;
        if (!ReadOption("Duplex", sides))
            return;
        if (sides == "None") {
            duplex = "OFF";
            binding = "LONGEDGE";
        } else if (sides == "DuplexLongEdge" || sides == "DuplexShortEdge") {
            duplex = "ON";
            binding = sides == "DuplexLongEdge" ? "LONGEDGE" : "SHORTEDGE";
            if (IsOption("EnableMixSizePrint", "True"))
                binding += "ADJ";
        } else {
            // An unlisted Duplex option writes neither line.
            return;
        }
    }
    WriteSetLine(out, "DUPLEX", duplex, false);
    WriteSetLine(out, "BINDING", binding, false);
}

// A PageLayout that cannot be read counts as a booklet; only a readable option other than Booklet
// answers false.
bool CBookletMakerBase::IsBookletLayout() const
{
    std::string layout;
    return !ReadOption("PageLayout", layout) || layout == "Booklet";
}

bool CBookletMakerBase::IsBookletFinished() const
{
    return !IsOption("BookletFinishing", "Off");
}

// Sends an explicit OFF when the job is no finished booklet, whereas the makers of the detail keys
// BKDN and BKSG then write nothing.
void CBookletMaker::Make(std::string& out)
{
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob())
        return;
    if (!IsBookletLayout() || !IsBookletFinished()) {
        WriteOwnKey(out, "BKLT", "OFF");
        return;
    }
    std::string divide;
    if (!ReadOption("Divide", divide))
        return;
    if (const std::optional<std::string_view> word = WordOf(kDivisions, divide))
        WriteOwnKey(out, "BKLT", *word);
}

// Writes BKDN from a different setting for each kind of division: MaxBookletNumber for automatic
// subsets, SheetsPerSubsets for custom ones. Any other division, such as NoSubsets, has no count
// to send.
void CBookletDivideMaker::Make(std::string& out)
{
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob() || !IsBookletLayout() ||
        !IsBookletFinished())
        return;
    std::string divide;
    if (!ReadOption("Divide", divide))
        return;
    if (divide == "AutoSubsets") {
        std::string count;
        if (!ReadOption("MaxBookletNumber", count))
            return;
        // The number is the tail of the option keyword after its last underscore, so a keyword
        // ending in _15 sends 15. A keyword without an underscore sends nothing.
        if (const size_t underscore = count.rfind('_'); underscore != std::string::npos)
            WriteOwnKey(out, "BKDN", std::string_view(count).substr(underscore + 1));
    } else if (divide == "CustomSubsets") {
        int32_t sheets = 0;
        if (!ReadInt("SheetsPerSubsets", sheets))
            return;
        // A count that does not fit the device's field is left out rather than cut.
        if (const std::string text = IntToString(sheets); text.size() <= kSubsetSheetsWidth)
            WriteOwnKey(out, "BKDN", text);
    }
}

void CBookletBindEdgeMaker::Make(std::string& out)
{
    std::string edge;
    // BindEdge is read last in this chain, so edge is filled whenever the code gets past it.
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob() || !IsBookletLayout() ||
        !IsBookletFinished() || !ReadOption("BindEdge", edge))
        return;
    if (const std::optional<std::string_view> word = WordOf(kBindEdges, edge))
        WriteOwnKey(out, "BKSG", *word);
}

void CBookletSubsetMaker::Make(std::string& out)
{
    std::string divide;
    // A missing sheet count ends the method here, which is what allows the dereference below. An
    // unreadable Divide is treated like AutoSubsets; any other division stops the key.
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob() || SheetCount() == nullptr ||
        !IsBookletLayout() || (ReadOption("Divide", divide) && divide != "AutoSubsets"))
        return;
    if (IsOption("FoldingType", "BiFoldMutiple") ||
        IsOption("FoldingType", "BiFoldAndStapleMultiple"))
        WriteOwnKey(out, "BKTP", IntToString(*SheetCount()));
}

// TRMR carries the trimmed width, or 0 when trimming is off; TRFW and TROP follow only for
// ThreeEdgeTrim. The keys are decided separately, so a width that is not positive drops TRMR but
// still lets the other two go out.
void CTrimMaker::Make(std::string& out)
{
    std::string trim;
    if (IsFaxOrFormJob() || !ReadOption("BookletTrim", trim))
        return;
    if (trim == "Off") {
        WriteOwnKey(out, "TRMR", "0");
        return;
    }
    const bool threeEdges = trim == "ThreeEdgeTrim";
    if (!threeEdges && trim != "ForeEdgeTrim" && trim != "On")
        return;
    if (const int32_t width = GetTrimWidth(); width > 0)
        WriteOwnKey(out, "TRMR", IntToString(width));
    if (!threeEdges)
        return;
    if (const int32_t height = GetTrimHeight(); height > 0)
        WriteOwnKey(out, "TRFW", IntToString(height));
    // A failed read does not end the method; the limits read next still decide whether TROP is
    // written.
    int32_t adjustment = 0;
    (void)ReadInt("AdjustTrimPosition", adjustment);
    const std::optional<int32_t> maximum = ReadMaxValue("AdjustTrimPosition");
    const std::optional<int32_t> minimum = ReadMinValue("AdjustTrimPosition");
    // Without both limits the adjustment cannot be checked, so it is not sent.
    if (maximum && minimum && *minimum <= adjustment && adjustment <= *maximum)
        WriteOwnKey(out, "TROP", IntToString(adjustment));
}

// Finds the paper in two steps: the option of StandardPaperSize is itself the keyword of the
// feature whose option names the paper. The dimensions are sorted, so their order in the
// description does not matter: 21000 and 29700 give a long edge of 297 and a short edge of 210. On
// false both outputs are untouched.
bool CTrimMaker::ReadPaperEdges(int32_t& longEdge, int32_t& shortEdge) const
{
    std::string paperFeature;
    std::string paper;
    std::vector<std::string> dimensions;
    if (!ReadOption("StandardPaperSize", paperFeature) || !ReadOption(paperFeature, paper) ||
        Model()->GetOptionAttribute("PaperSize", paper, "PaperDimension", dimensions) != S_OK ||
        dimensions.size() < 2)
        return false;
    // The description's lengths in hundredths of the device's unit, halves rounded up.
    const auto deviceUnits = [](const std::string& text) {
        // Widened before the 50 is added, so a length near the 32-bit maximum cannot overflow.
        // 27949 becomes 279 and 27950 becomes 280.
        return (static_cast<int64_t>(StringToLong(text)) + 50) / 100;
    };
    const int64_t first = deviceUnits(dimensions[0]);
    const int64_t second = deviceUnits(dimensions[1]);
    longEdge = Saturate(std::max(first, second));
    shortEdge = Saturate(std::min(first, second));
    return true;
}

// Width left after trimming a sheet folded across its long edge: a long edge of 297 and a
// TrimWidth of 10 give 148 - 10 = 138, the odd half unit being dropped. Returns 0 when a setting
// cannot be read, which Make takes as nothing to send.
int32_t CTrimMaker::GetTrimWidth() const
{
    int32_t longEdge = 0;
    int32_t shortEdge = 0;
    int32_t trim = 0;
    if (!ReadPaperEdges(longEdge, shortEdge) || !ReadInt("TrimWidth", trim))
        return 0;
    return Saturate(int64_t{longEdge} / 2 - trim);
}

int32_t CTrimMaker::GetTrimHeight() const
{
    int32_t longEdge = 0;
    int32_t shortEdge = 0;
    int32_t trim = 0;
    if (!ReadPaperEdges(longEdge, shortEdge) || !ReadInt("TrimHeight", trim))
        return 0;
    // The fold does not shorten this edge, so the trim comes off its full length: 210 with a
    // TrimHeight of 5 gives 205.
    return Saturate(int64_t{shortEdge} - trim);
}

// Takes the first value of the attribute. An empty result means no limit could be read, which
// keeps it distinct from a genuine limit of 0.
std::optional<int32_t> CTrimMaker::ReadLimit(const std::string& feature,
                                             const char* attribute) const
{
    std::vector<std::string> values;
    if (Model() == nullptr || Model()->GetFeatureAttribute(feature, attribute, values) != S_OK ||
        values.empty())
        return std::nullopt;
    return StringToLong(values.front());
}

std::optional<int32_t> CTrimMaker::ReadMaxValue(const std::string& feature) const
{
    return ReadLimit(feature, "*MaxValue:");
}

std::optional<int32_t> CTrimMaker::ReadMinValue(const std::string& feature) const
{
    return ReadLimit(feature, "*MinValue:");
}

// Every SquareFold option other than Off is treated as on, and Strength then picks the level:
// Strong sends LEVEL4. An unreadable or unlisted strength sends no key.
void CSquareFoldMaker::Make(std::string& out)
{
    std::string fold;
    if (IsFaxOrFormJob() || !ReadOption("SquareFold", fold))
        return;
    if (fold == "Off") {
        WriteOwnKey(out, "SQFD", "OFF");
        return;
    }
    std::string strength;
    if (!ReadOption("Strength", strength))
        return;
    if (const std::optional<std::string_view> word = WordOf(kSquareFoldStrengths, strength))
        WriteOwnKey(out, "SQFD", *word);
}

} // namespace Qvpf
