// Printable sizes, margin shift, poster printing, the zoom between papers and the regional table.
#include "core/model/PaperGeometry.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/model/CPaperInfo.h"
#include "core/util/PaperUnits.h"
#include "platform/WinNls.h"

namespace Qvpf {

namespace {

// Works out how much of a sheet can be printed under the current settings and, from two such
// sizes, the zoom between papers. CalcPaperZoomPercent asks for a source and a target size; both
// paths load a CPaperInfo, pass it to GetPrintableSize and then make their own corrections: loaded
// margins for the source, margin shift and then poster for the target. Nothing is remembered
// between calls, so a changed setting counts from the next call on. The edge lengths and the
// regional table stand apart from this path.
int32_t DecimalOrZero(const std::string& text)
{
    // Stays 0 when from_chars finds no number or one out of range. It skips no leading blanks, so
    // " 12" gives 0, while "2100 x" gives 2100.
    int32_t value = 0;
    (void)std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

int32_t ToInt32(int64_t value)
{
    // Saturates instead of wrapping: 3000000000 becomes 2147483647.
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

uint32_t NonNegative(int64_t value)
{
    // Negative differences must end at 0 here, because converting -5 straight to uint32_t would
    // give 4294967291.
    return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, UINT32_MAX));
}

// Uses the manager without a null check, so the caller must have ruled null out, as
// GetPaperPrintableOrigin does.
std::string ReplaceSameAsPaperSize(IDeviceModelMgr* manager, const std::string& paperName)
{
    std::string name = paperName;
    if (name == "SameAsPaperSize")
        (void)manager->GetCurrentOptionString("PaperSize", name);
    return name;
}

// The raw attribute of a `PaperSize` option as 8-bit text, never read past its size.
std::optional<std::string> RawPaperAttribute(IDeviceModelMgr* manager, const std::string& option,
                                             const char* attribute)
{
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (manager->GetOptionAttributeRaw("PaperSize", option.c_str(), attribute, &type, &data, &size,
                                       0) != S_OK ||
        data == nullptr)
        return std::nullopt;
    const char* text = reinterpret_cast<const char*>(data);
    // The data needs no terminator, but a NUL inside it ends the text early. Data of size 0 gives
    // an empty string, which is still a value and not nullopt.
    return std::string(text, strnlen(text, size));
}

// Names that match take their origins from CustomOrigin instead of their own "*PrintableOrigin:".
// Two of the tests are prefixes; "SpecifySize" must match in full.
bool IsCustomPaper(const std::string& name)
{
    return name.starts_with("QVC_") || name.starts_with("QVL_") || name == "SpecifySize";
}

// The origin a custom size prints from: its own origins, moved inwards so that the printable
// part is no wider (longer) than the device prints.
PaperOrigin CustomOrigin(IDeviceModelMgr* manager, const CPaperInfo& info)
{
    PaperOrigin origin;
    // Both origins are read from the option "SpecifySize", even when the paper is one of the
    // prefixed custom names. A missing origin counts as 0, meaning no margin on that axis.
    origin.x = GetCustomPrintableValue(manager, "*CustPrintableOriginX:").value_or(0);
    origin.y = GetCustomPrintableValue(manager, "*CustPrintableOriginY:").value_or(0);
    // Origins that overlap in the middle count as too wide, as an unsigned difference would;
    // the printable part is then the maximum, and never more than the paper.
    const auto fit = [](int32_t extent, int32_t& offset, std::optional<int32_t> maximum) {
        // The offset counts on both sides: extent 210000 with offset 5000 leaves 200000. Against a
        // maximum of 190000 that is too wide, so the offset becomes (210000 - 190000) / 2 = 10000.
        const int64_t printable = int64_t{extent} - 2 * int64_t{offset};
        // Without a maximum there is nothing to fit to, and the offset stays even if the two sides
        // overlap.
        if (!maximum || (printable >= 0 && printable <= *maximum))
            return;
        // A maximum larger than the paper would make the offset negative; 0 then lets the whole
        // extent print.
        offset = ToInt32(std::max<int64_t>(0, (int64_t{extent} - *maximum) / 2));
    };
    fit(info.Width(), origin.x, GetCustomPrintableValue(manager, "*MaxPrintableWidth:"));
    fit(info.Length(), origin.y, GetCustomPrintableValue(manager, "*MaxPrintableHeight:"));
    return origin;
}

// A shift of the margin at one edge of the sheet, in the groups of positions that move it.
enum class EShiftEdge
{
    Bottom,
    Top,
    Left,
    Right,
};

struct ShiftGroupRow
{
    const char* position;
    EShiftEdge edge;
};

// Edges are those of the unturned sheet, so landscape positions map to a different edge than their
// names say: "Landscape_Left" moves the bottom margin and "Landscape_Top" the left one. The search
// is linear, so the order of the rows does not matter.
constexpr ShiftGroupRow kShiftGroups[] = {
    {"Landscape_Left", EShiftEdge::Bottom}, {"Portrait_Bottom", EShiftEdge::Bottom},
    {"Landscape_Right", EShiftEdge::Top},   {"Portrait_Top", EShiftEdge::Top},
    {"Portrait_Left", EShiftEdge::Left},    {"Landscape_Top", EShiftEdge::Left},
    {"Portrait_Right", EShiftEdge::Right},  {"Landscape_Bottom", EShiftEdge::Right},
};

// When the margin at the shifted edge is below the shift, the extent across that edge becomes
// the paper's less the margin at the opposite edge and less the shift.
void ApplyMarginShift(IDeviceModelMgr* manager, const CPaperInfo& info, PaperExtent& result)
{
    // IsCurrentOption is false for an unreadable option, so an unreadable "MarginShiftAutoFit"
    // ends here, while an unreadable position passes this test and is caught by its own read
    // below.
    if (!IsCurrentOption(manager, "MarginShiftAutoFit", "On") ||
        IsCurrentOption(manager, "MarginShiftPosition", "NoShift") ||
        IsCurrentOption(manager, "PDLKind", "PS"))
        return;
    int32_t side = 0;
    // An unreadable side counts as a shift of 0, which leaves the size alone for any margin of 0
    // or more.
    if (manager->GetCurrentOptionInt("MarginShiftSide1", side) != S_OK)
        side = 0;
    const int64_t shift = TenthsMmToMicrons(side);
    std::string position;
    if (manager->GetCurrentOptionString("MarginShiftPosition", position) != S_OK)
        return;
    const auto group =
        std::find_if(std::begin(kShiftGroups), std::end(kShiftGroups),
                     [&](const ShiftGroupRow& row) { return position == row.position; });
    if (group == std::end(kShiftGroups))
        return;
    const auto shorten = [&](int32_t extent, int32_t shiftedMargin, int32_t oppositeMargin,
                             int32_t& out) {
        // Replaces the extent rather than reducing it, so what GetPrintableSize found on this axis
        // is dropped. With length 297000, both margins 5000 and a shift of 10000, the length
        // becomes 297000 - 5000 - 10000 = 282000. A margin that already covers the shift changes
        // nothing.
        if (shiftedMargin < shift)
            out = ToInt32(NonNegative(int64_t{extent} - oppositeMargin - shift));
    };
    switch (group->edge) {
    case EShiftEdge::Bottom:
        shorten(info.Length(), info.BottomMargin(), info.TopMargin(), result.length);
        break;
    case EShiftEdge::Top:
        shorten(info.Length(), info.TopMargin(), info.BottomMargin(), result.length);
        break;
    case EShiftEdge::Left:
        shorten(info.Width(), info.LeftMargin(), info.RightMargin(), result.width);
        break;
    case EShiftEdge::Right:
        shorten(info.Width(), info.RightMargin(), info.LeftMargin(), result.width);
        break;
    }
}

void ApplyPoster(IDeviceModelMgr* manager, PaperExtent& result)
{
    if (!IsCurrentOption(manager, "PageLayout", "Poster"))
        return;
    const std::optional<PosterGrid> grid = GetPosterMode(manager);
    if (!grid)
        return;
    // One column of two sheets turns the picture: the long side runs across both sheets.
    if (grid->columns == 1 && grid->rows == 2) {
        // The braces are evaluated in full before the assignment, so both old values are still
        // read: 200000 by 287000 becomes 287000 by 400000.
        result = {result.length, ToInt32(int64_t{2} * result.width)};
        return;
    }
    // Other grids keep the orientation: "2x2" turns 200000 by 287000 into 400000 by 574000. A
    // count of 0 makes its axis 0.
    result = {ToInt32(int64_t{result.width} * grid->columns),
              ToInt32(int64_t{result.length} * grid->rows)};
}

// Sorted by country code; a test checks it.
constexpr RegionalPaperDefaults kRegionalPaper[] = {
    {1, "Inch", "Taiwan"},      {2, "Inch", "Taiwan"},      {7, "Legal13", "Taiwan"},
    {20, "Legal13", "Taiwan"},  {27, "Legal13", "Taiwan"},  {30, "Legal13", "Taiwan"},
    {31, "Legal13", "Taiwan"},  {32, "Legal13", "Taiwan"},  {33, "Legal13", "Taiwan"},
    {34, "Legal13", "Taiwan"},  {36, "Legal13", "Taiwan"},  {39, "Legal13", "Taiwan"},
    {40, "Legal13", "Taiwan"},  {41, "Legal13", "Taiwan"},  {43, "Legal13", "Taiwan"},
    {44, "Legal13", "Taiwan"},  {45, "Legal13", "Taiwan"},  {46, "Legal13", "Taiwan"},
    {47, "Legal13", "Taiwan"},  {48, "Legal13", "Taiwan"},  {49, "Legal13", "Taiwan"},
    {51, "Legal", "Taiwan"},    {52, "Legal", "Taiwan"},    {54, "Legal", "Taiwan"},
    {55, "Legal", "Taiwan"},    {56, "Legal", "Taiwan"},    {57, "Legal", "Taiwan"},
    {58, "Legal", "Taiwan"},    {60, "Kai", "Taiwan"},      {61, "Legal13", "Taiwan"},
    {62, "Kai", "Taiwan"},      {63, "Kai", "Taiwan"},      {64, "Legal13", "Taiwan"},
    {65, "Kai", "Taiwan"},      {66, "Kai", "Taiwan"},      {81, "Mm", "Taiwan"},
    {82, "Kai", "Taiwan"},      {84, "Kai", "Taiwan"},      {86, "Kai", "GCO"},
    {90, "Legal13", "Taiwan"},  {91, "Legal13", "Taiwan"},  {92, "Legal13", "Taiwan"},
    {212, "Legal13", "Taiwan"}, {213, "Legal13", "Taiwan"}, {216, "Legal13", "Taiwan"},
    {254, "Legal13", "Taiwan"}, {263, "Legal13", "Taiwan"}, {351, "Legal13", "Taiwan"},
    {353, "Legal13", "Taiwan"}, {358, "Legal13", "Taiwan"}, {359, "Legal13", "Taiwan"},
    {420, "Legal13", "Taiwan"}, {421, "Legal13", "Taiwan"}, {593, "Legal", "Taiwan"},
    {852, "Kai", "GCO"},        {886, "Kai", "Taiwan"},     {961, "Legal13", "Taiwan"},
    {962, "Legal13", "Taiwan"}, {963, "Legal13", "Taiwan"}, {965, "Legal13", "Taiwan"},
    {966, "Legal13", "Taiwan"}, {967, "Legal13", "Taiwan"}, {968, "Legal13", "Taiwan"},
    {971, "Legal13", "Taiwan"}, {972, "Legal13", "Taiwan"}, {973, "Legal13", "Taiwan"},
    {974, "Legal13", "Taiwan"}, {981, "Legal13", "Taiwan"},
};

} // namespace

// A null manager or a failed read answers false just like a different option, so false does not
// prove that another option is set.
bool IsCurrentOption(IDeviceModelMgr* manager, const std::string& feature,
                     const std::string& option)
{
    std::string current;
    return manager != nullptr && manager->GetCurrentOptionString(feature, current) == S_OK &&
           current == option;
}

std::optional<PaperOrigin> GetPaperPrintableOrigin(IDeviceModelMgr* manager,
                                                   const std::string& paperName)
{
    if (manager == nullptr)
        return std::nullopt;
    const std::optional<std::string> text =
        RawPaperAttribute(manager, ReplaceSameAsPaperSize(manager, paperName), "*PrintableOrigin:");
    if (!text)
        return std::nullopt;
    const auto [x, y] = ReadPairText(*text);
    // The stored numbers are in 1/1200 inch, so 300 stands for a quarter inch, or 6350
    // micrometres.
    return PaperOrigin{Inch1200ToMicrons(x), Inch1200ToMicrons(y)};
}

std::optional<int32_t> GetCustomPrintableValue(IDeviceModelMgr* manager, const std::string& keyword)
{
    if (manager == nullptr)
        return std::nullopt;
    const std::optional<std::string> text =
        RawPaperAttribute(manager, "SpecifySize", keyword.c_str());
    // Keeps a missing attribute apart from a stored 0. CustomOrigin relies on this: no maximum
    // means no limit, whereas a maximum of 0 leaves nothing to print.
    if (!text)
        return std::nullopt;
    return Inch1200ToMicrons(ReadLeadingDecimal(*text));
}

// Expects a name that is already resolved, since "SameAsPaperSize" is not replaced for the
// PostScript and custom-size branches. The callers here pass info.PaperName(), which Create has
// settled.
std::optional<PaperExtent> GetPrintableSize(IDeviceModelMgr* manager, const std::string& paperName,
                                            const CPaperInfo& info)
{
    if (manager == nullptr)
        return std::nullopt;
    // PostScript takes the size from the imageable area alone; origins and the "Margins" setting
    // below play no part in it.
    if (IsCurrentOption(manager, "PDLKind", "PS")) {
        std::vector<std::string> values;
        // The two callers treat this failure differently: the source size becomes 0 by 0, while
        // the target keeps the printable size loaded in its CPaperInfo.
        if (manager->GetOptionAttribute("PaperSize", paperName, "ImageableArea", values) != S_OK ||
            values.size() < 4)
            return std::nullopt;
        ManagerAreaValues listed{};
        for (size_t i = 0; i < listed.size(); ++i)
            listed[i] = ToInt32(ReadLeadingDecimal(values[i]));
        const PaperArea area = AreaFromManagerOrder(listed);
        return PaperExtent{ToInt32(NonNegative(int64_t{area[kAreaRight]} - area[kAreaLeft])),
                           ToInt32(NonNegative(int64_t{area[kAreaBottom]} - area[kAreaTop]))};
    }

    PaperOrigin origin;
    if (IsCustomPaper(paperName))
        origin = CustomOrigin(manager, info);
    else
        origin = GetPaperPrintableOrigin(manager, paperName).value_or(PaperOrigin{});
    if (IsCurrentOption(manager, "Margins", "None"))
        return PaperExtent{info.Width(), info.Length()};
    // Origins beyond half the paper leave nothing printable rather than a wrapped size.
    const auto span = [](int32_t extent, int32_t offset) {
        // One origin serves as the margin on both sides, so width 210000 with x 5000 gives 200000.
        // A negative origin counts as 0.
        const uint32_t margin = NonNegative(offset);
        return ToInt32(PrintableSpan(NonNegative(extent), margin, margin));
    };
    return PaperExtent{span(info.Width(), origin.x), span(info.Length(), origin.y)};
}

std::optional<PaperExtent> GetSourcePrintableSize(IDeviceModelMgr* manager,
                                                  const std::string& paperName)
{
    std::unique_ptr<CPaperInfo> info = CPaperInfo::Create(manager, paperName);
    if (!info)
        return std::nullopt;
    // Only a failed Create gives nullopt. With a null manager Create still returns an object, and
    // the result is 0 by 0.
    PaperExtent result =
        GetPrintableSize(manager, info->PaperName(), *info).value_or(PaperExtent{});
    // These settings must hold together for the loaded margins to replace the size found above.
    // Unlike the origin, which is taken twice, the margins may differ per side: 210000 - 3000 -
    // 7000 gives 200000. If only the area failed to load, the margins are 0 and the whole paper
    // counts.
    if (IsCurrentOption(manager, "ImageableAreaSetting", "On") &&
        IsCurrentOption(manager, "SpecifyMargins", "On") &&
        IsCurrentOption(manager, "PDLKind", "RDK") &&
        IsCurrentOption(manager, "Margins", "Standard")) {
        result.width =
            ToInt32(NonNegative(int64_t{info->Width()} - info->LeftMargin() - info->RightMargin()));
        result.length = ToInt32(
            NonNegative(int64_t{info->Length()} - info->BottomMargin() - info->TopMargin()));
    }
    return result;
}

std::optional<PaperExtent> GetTargetPrintableSize(IDeviceModelMgr* manager,
                                                  const std::string& paperName)
{
    std::unique_ptr<CPaperInfo> info = CPaperInfo::Create(manager, paperName);
    if (!info)
        return std::nullopt;
    // The loaded size is the fallback for when GetPrintableSize has no answer.
    PaperExtent result{info->PrintableWidth(), info->PrintableLength()};
    if (const std::optional<PaperExtent> printable =
            GetPrintableSize(manager, info->PaperName(), *info))
        result = *printable;
    // The shift must come before the poster: it sets an axis from the dimensions of a single sheet
    // and would otherwise overwrite the multiplied size.
    ApplyMarginShift(manager, *info, result);
    ApplyPoster(manager, result);
    return result;
}

std::optional<PosterGrid> GetPosterMode(IDeviceModelMgr* manager)
{
    std::string mode;
    if (manager == nullptr || manager->GetCurrentOptionString("PosterMode", mode) != S_OK)
        return std::nullopt;
    // For "2x3" the 'x' is at 1, so the columns come from "2" and the rows from "3". Only the
    // presence of text after the 'x' is checked, not that it is a number.
    const size_t x = mode.find('x');
    if (x == std::string::npos || x + 1 >= mode.size())
        return std::nullopt;
    const std::string_view view(mode);
    return PosterGrid{static_cast<uint16_t>(ReadLeadingDecimal(view.substr(0, x))),
                      static_cast<uint16_t>(ReadLeadingDecimal(view.substr(x + 1)))};
}

uint32_t CalcPaperZoomPercent(IDeviceModelMgr* manager, const std::string& source,
                              const std::string& target)
{
    const std::optional<PaperExtent> from = GetSourcePrintableSize(manager, source);
    const std::optional<PaperExtent> to = GetTargetPrintableSize(manager, target);
    if (!from || !to)
        return 0;
    // The smaller percentage makes the source fit on both axes: from 200000 by 280000 to 100000 by
    // 210000 the axes give 50 and 75, so the result is 50.
    return std::min(ZoomAxisPercent(NonNegative(from->width), NonNegative(to->width)),
                    ZoomAxisPercent(NonNegative(from->length), NonNegative(to->length)));
}

bool GetPaperEdgeLengths(IDeviceModelMgr* manager, const std::string& feature, int32_t* shortEdge,
                         int32_t* longEdge)
{
    // Checked before the outputs are cleared, so with one null pointer the other output is left
    // untouched.
    if (shortEdge == nullptr || longEdge == nullptr)
        return false;
    *shortEdge = 0;
    *longEdge = 0;
    std::string option;
    std::vector<std::string> values;
    if (manager == nullptr || manager->GetCurrentOptionString(feature, option) != S_OK ||
        manager->GetOptionAttribute(feature, option, "PaperDimension", values) != S_OK ||
        values.size() < 2)
        return false;
    // Micrometres to tenths of a millimetre, cutting off the remainder: 215900 gives 2159 and
    // 210050 gives 2100. The comparison below makes the order in which the option lists its
    // dimensions irrelevant.
    const int32_t first = DecimalOrZero(values[0]) / 100;
    const int32_t second = DecimalOrZero(values[1]) / 100;
    *shortEdge = first < second ? first : second;
    *longEdge = first < second ? second : first;
    return true;
}

std::span<const RegionalPaperDefaults> RegionalPaperTable()
{
    // The table has static storage, so the span and pointers to its rows stay valid after the
    // call.
    return kRegionalPaper;
}

const RegionalPaperDefaults* FindRegionalPaperDefaults()
{
    DWORD country = 0;
    // With LOCALE_RETURN_NUMBER the call writes a DWORD into the buffer instead of text, but the
    // buffer size still counts WCHARs, hence 4 / 2 = 2. A return of 0 means failure.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_RETURN_NUMBER | LOCALE_ICOUNTRY,
                       reinterpret_cast<LPWSTR>(&country), sizeof(country) / sizeof(WCHAR)) == 0)
        return nullptr;
    // Binary search for the first row whose code is not below the country, so a row added out of
    // order could make existing codes unfindable.
    const auto row = std::lower_bound(
        std::begin(kRegionalPaper), std::end(kRegionalPaper), country,
        [](const RegionalPaperDefaults& entry, DWORD code) { return entry.country < code; });
    // The search may stop at a neighbour: 50 has no row and lands on 51, so the code is compared
    // again. The end is tested first because it must not be dereferenced.
    return row != std::end(kRegionalPaper) && row->country == country ? row : nullptr;
}

} // namespace Qvpf
