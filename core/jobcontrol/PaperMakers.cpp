// The paper makers.
#include "core/jobcontrol/PaperMakers.h"

#include <optional>
#include <string_view>

#include "core/jobcontrol/internal/MakerTables.h"
#include "core/jobcontrol/internal/OptionWords.h"

namespace Qvpf {
namespace {

using MakerTables::PaperTypeRow;

// Colours the device names as the description does.
constexpr std::string_view kPlainColors[] = {
    "White", "Blue", "Yellow",    "Green", "Pink",   "Clear", "Ivory",
    "Gray",  "Buff", "Goldenrod", "Red",   "Orange", "Other",
};
// Colours whose device word differs from the option: "Custom01" loses its zero and becomes
// "Custom1". ColorWord searches this table only after the plain names.
constexpr OptionWord kNamedColors[] = {
    {"Custom01", "Custom1"}, {"Custom02", "Custom2"}, {"Custom03", "Custom3"},
    {"Custom04", "Custom4"}, {"Custom05", "Custom5"}, {"Auto", "Unspecified"},
};

// The device word of the paper type for the key; none when no row serves it.
std::optional<std::string_view> PaperTypeWord(std::string_view option, uint8_t key)
{
    const PaperTypeRow* row =
        MakerTables::FindSorted<PaperTypeRow>(MakerTables::kPaperTypes, option);
    // The keys field is a bit mask, so one row can serve APSP, MSIP or both. A type that is listed
    // without the requested bit is treated like an unknown one.
    if (row == nullptr || (row->keys & key) == 0)
        return std::nullopt;
    return row->word;
}

std::optional<std::string_view> ColorWord(std::string_view option)
{
    // Returns the table's entry and not the argument, so the view stays valid after the caller's
    // string is gone.
    for (std::string_view color : kPlainColors)
        if (color == option)
            return color;
    return WordOf(kNamedColors, option);
}

} // namespace

void CPaperTypeMaker::Make(std::string& out)
{
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob())
        return;
    // Must come before the read below: a mailbox job gets "OFF" even when its paper type is
    // unreadable.
    if (GetJobKind() == EJobKind::SaveToMailBox) {
        WriteOwnKey(out, "APSP", "OFF");
        return;
    }
    std::string type;
    if (!ReadOption("PaperType", type))
        return;
    if (const std::optional<std::string_view> word = PaperTypeWord(type, MakerTables::kApsp))
        WriteOwnKey(out, "APSP", *word);
}

void CBypassPaperTypeMaker::Make(std::string& out)
{
    std::string type;
    // There is no mailbox case here, so such a job still names its bypass paper type.
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob() || !ReadOption("BypassPaperType", type))
        return;
    if (const std::optional<std::string_view> word = PaperTypeWord(type, MakerTables::kMsip))
        WriteOwnKey(out, "MSIP", *word);
}

void CPaperColorMaker::Make(std::string& out)
{
    std::string color;
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob() || !ReadOption("PaperColor", color))
        return;
    const std::optional<std::string_view> word = ColorWord(color);
    // Leaving before the first line keeps the begin and end comments from appearing without a
    // colour between them.
    if (!word)
        return;
    WriteLine(out, "@PJL COMMENT BVKbegin");
    // For "Custom01" the line ends in OID_ATT_DEFAULT_MEDIUM_COLOUR "Custom1"; with the quotes and
    // semicolon included.
    WriteLine(out, "@PJL COMMENT OID_ATT_DEFAULT_MEDIUM_COLOUR \"" + std::string(*word) + "\";");
    WriteLine(out, "@PJL COMMENT BVKend");
}

} // namespace Qvpf
