// The finishing makers.
#include "core/jobcontrol/FinishingMakers.h"

#include <optional>
#include <string_view>

#include "core/jobcontrol/CFinishingPosition.h"
#include "core/jobcontrol/internal/MakerTables.h"
#include "core/jobcontrol/internal/OptionWords.h"

namespace Qvpf {
namespace {

// Each finishing setting with the option that means it is not used; a setting that does not
// read counts as not used.
struct UnsetFinishing
{
    // The word is compared exactly, case included, so it must be spelt as the model gives it.
    const char* feature;
    std::string_view unset;
};
// Three settings call their idle state "Off", one "None" and one "NoCrease", which is why each row
// brings its own word. A new finishing setting needs a row here, or a job that uses nothing else
// still goes out as "NONE".
constexpr UnsetFinishing kFinishingSettings[] = {
    {"StapleInMenu", "Off"},   {"PunchHoleInMenu", "None"}, {"FoldingType", "Off"},
    {"ZFoldHalfSheet", "Off"}, {"Crease", "NoCrease"},
};

// Folding types of models without an image position.
constexpr OptionWord kPlainFoldingTypes[] = {
    {"Off", "OFF"},
    {"BiFoldSingleInside", "BIFOLDINSIDE"},
    {"BiFoldSingleOutside", "BIFOLDOUTSIDE"},
    {"BiFoldMutiple", "BIFOLDMULTIOUTSIDE"},
    {"BiFoldAndStapleMultiple", "BIFOLDMULTIOUTSIDE"},
    {"CTriFoldSingleInside", "LETTERCFOLDINSIDE"},
    {"CTriFoldSingleOutside", "LETTERCFOLDOUTSIDE"},
    {"ZTriFoldSingleInside", "LETTERZFOLDINSIDE"},
    {"ZTriFoldSingleOutside", "LETTERZFOLDOUTSIDE"},
};

// The number of staples makes no difference to "STLL"; only stapled against stapleless counts.
// "Off" has no row, so it leaves the key out.
constexpr OptionWord kStapleKinds[] = {
    {"Staple1", "STAPLE"},       {"Staple2", "STAPLE"},       {"Staple4", "STAPLE"},
    {"Stapless1", "STAPLELESS"}, {"Stapless2", "STAPLELESS"},
};

} // namespace

void CFinishMaker::Make(std::string& out)
{
    std::string finisher;
    // A finisher setting that does not read leaves the line out altogether, which differs from
    // "None", where "NONE" is written.
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob() || !ReadOption("Finisher", finisher))
        return;
    bool finishing = false;
    // A device without a finisher skips the settings, so a leftover "Staple2" cannot turn the line
    // to "ON". With a finisher, one setting in use is enough and the search stops there.
    if (finisher != "None") {
        for (const UnsetFinishing& setting : kFinishingSettings) {
            std::string option;
            if (ReadOption(setting.feature, option) && option != setting.unset) {
                finishing = true;
                break;
            }
        }
    }
    WriteSetLine(out, "FINISH", finishing ? "ON" : "NONE", false);
}

void CStapleMaker::Make(std::string& out)
{
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob())
        return;
    // Saddle stapling is chosen through the folding type, so it is settled before any staple
    // position is asked for. The return keeps a second "STAPLE" line and a second "STLL" key out
    // of the job.
    if (IsOption("FoldingType", "BiFoldAndStapleMultiple")) {
        WriteSetLine(out, "STAPLE", "SADDLE", false);
        WriteOwnKey(out, "STLL", "STAPLE");
        return;
    }
    const std::optional<std::string_view> position =
        CFinishingPosition(Model()).GetStaplePosition();
    if (!position)
        return;
    // The position goes out before the kind is looked up, so it stands even when "StapleInMenu"
    // does not read or has no row in the table. "Stapless1", for example, adds "STLL" with
    // "STAPLELESS".
    WriteSetLine(out, "STAPLE", *position, false);
    std::string staple;
    if (!ReadOption("StapleInMenu", staple))
        return;
    if (const std::optional<std::string_view> kind = WordOf(kStapleKinds, staple))
        WriteOwnKey(out, "STLL", *kind);
}

void CPunchMaker::Make(std::string& out)
{
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob())
        return;
    // The position object decides from the model whether there is an edge; without one the line is
    // left out, not written with an empty value.
    if (const std::optional<std::string_view> edge = CFinishingPosition(Model()).GetPunchEdge())
        WriteSetLine(out, "PUNCH", *edge, false);
}

void CPunchHoleMaker::Make(std::string& out)
{
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob())
        return;
    if (const std::optional<std::string_view> holes = CFinishingPosition(Model()).GetPunchHoles())
        WriteOwnKey(out, "PNHN", *holes);
}

void CFoldMaker::Make(std::string& out)
{
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob())
        return;

    std::string halfSheet;
    std::string halfSheetSide;
    // The half-sheet fold comes first and ends the method, so the job never carries two "FOLD"
    // keys. A side other than the two known ones falls through to the choices below.
    if (ReadOption("ZFoldHalfSheet", halfSheet) &&
        ReadOption("ZFoldHalfSheetOrientation", halfSheetSide) && halfSheet == "On") {
        if (halfSheetSide == "LeftBind") {
            WriteOwnKey(out, "FOLD", "ZFOLDLEFT");
            return;
        }
        if (halfSheetSide == "RightBind") {
            WriteOwnKey(out, "FOLD", "ZFOLDRIGHT");
            return;
        }
    }

    // Models without an image position name the whole fold in their folding type.
    std::string imagePosition;
    // Whether the setting reads matters as well as its value: the answer picks between the plain
    // table and the key table.
    const bool hasImagePosition = ReadOption("ImagePosition", imagePosition);
    std::string folding;
    if (!hasImagePosition && ReadOption("FoldingType", folding)) {
        if (const std::optional<std::string_view> word = WordOf(kPlainFoldingTypes, folding))
            WriteOwnKey(out, "FOLD", *word);
        // The return stands outside the word check: a folding type the plain table lacks writes no
        // "FOLD" at all, where the key table below writes the key with an empty word.
        return;
    }

    // A lookup key has up to four fields parted by commas: the fold or crease, a position, then
    // firmness or crease direction, and an empty last field. This start value stays when the
    // setting that governs the fold does not read, so the lookup is then made for an unfolded job.
    std::string key = "Off,,,";
    std::string path;
    // The setting tells whether the folding type or the crease governs the fold; a model that does
    // not offer it goes by the folding type.
    if (!ReadOption("FoldingBookletFinishingCrease", path))
        path = "FoldingBookletFinishing";
    if (path == "FoldingBookletFinishing") {
        if (ReadOption("FoldingType", folding)) {
            key = folding + ",";
            // An unfolded job drops image position and firmness, so it ends at the same "Off,,,"
            // as the start value and needs one spelling only.
            if (folding == "Off") {
                key += ",,";
            } else {
                std::string firmly;
                if (!ReadOption("FoldFirmly", firmly))
                    firmly = "Off";
                // "CTriFoldSingleInside" without a readable "FoldFirmly" gives
                // "CTriFoldSingleInside," then the image position, then ",Off,". The closing comma
                // belongs to the key and must stay for the lookup to match.
                key += imagePosition + "," + firmly + ",";
            }
        }
    } else if (path == "Crease") {
        std::string crease;
        if (ReadOption("Crease", crease)) {
            // "NoCrease" becomes "NoCrease,,,". Other creases add their position and direction
            // only when both the direction and the bind edge read; for "ZFoldHalfSheet" the bind
            // edge takes the place of the image position.
            key = crease + ",";
            std::string orientation;
            std::string bindEdge;
            if (crease == "NoCrease")
                key += ",,";
            else if (ReadOption("CreaseOrientation", orientation) &&
                     ReadOption("BindEdge_Crease_ZFoldHalfSheet", bindEdge))
                key += (crease == "ZFoldHalfSheet" ? bindEdge : imagePosition) + "," + orientation +
                       ",";
        }
    }
    // A key the table lacks still says that the job is folded, with no word.
    const OptionWord* row = MakerTables::FindSorted<OptionWord>(MakerTables::kFoldKeys, key);
    WriteOwnKey(out, "FOLD", row != nullptr ? row->word : std::string_view());
}

void CCreaseDirectionMaker::Make(std::string& out)
{
    std::string crease;
    std::string orientation;
    if (PdlKind() == kPdlPostScript || IsFaxOrFormJob() || !ReadOption("Crease", crease) ||
        crease == "NoCrease" || !ReadOption("CreaseOrientation", orientation))
        return;
    // Reached only with a real crease and a readable direction; the tests above leave the line out
    // otherwise.
    WriteSetLine(out, "FEEDDIRECTION", orientation == "AlongShortEdge" ? "SEF" : "LEF", false);
}

} // namespace Qvpf
