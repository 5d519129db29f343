// The long tables of the command makers: fold keys, paper types and colour-balance rows. The
// keyed tables are sorted by key (byte order) for binary search; a test checks it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/jobcontrol/internal/OptionWords.h"

namespace Qvpf::MakerTables {

// The row of the key in a table sorted by `option`; null when it has none.
template <class Row>
[[nodiscard]] const Row* FindSorted(std::span<const Row> rows, std::string_view key)
{
    // Binary search for the first row whose option is not less than the key. It relies on the
    // table being sorted by the same comparison, string_view's operator<, which goes byte by byte
    // and puts a shorter text before a longer one that starts with it. A row out of order raises
    // no error: the search may just miss it, or miss its neighbours.
    const auto found = std::lower_bound(
        rows.begin(), rows.end(), key,
        [](const Row& row, std::string_view wanted) { return row.option < wanted; });
    // The search gives the place where the key would stand, so equality must still be checked:
    // "Coated5" lands on "CoatedBackside" and gives null. A key beyond the last row lands on
    // end(), which must not be dereferenced, hence the order of the two tests. The pointer refers
    // into the caller's table and lives as long as that table does. If a key stood twice, the
    // first row would win.
    return found != rows.end() && found->option == key ? &*found : nullptr;
}

// The fold maker's key (fold or crease kind, print side or bind edge, the firm fold or the crease
// orientation, each followed by a comma) -> the device's "FOLD" word.
inline constexpr OptionWord kFoldKeys[] = {
    {"3FoldAccordionFold,PrintInside,AlongLongEdge,", "ACCORDION3CREASEINSIDE"},
    {"3FoldAccordionFold,PrintInside,AlongShortEdge,", "ACCORDION3CREASEINSIDE"},
    {"3FoldAccordionFold,PrintOutside,AlongLongEdge,", "ACCORDION3CREASEOUTSIDE"},
    {"3FoldAccordionFold,PrintOutside,AlongShortEdge,", "ACCORDION3CREASEOUTSIDE"},
    {"4FoldAccordionFold,PrintInside,AlongLongEdge,", "ACCORDION4CREASEINSIDE"},
    {"4FoldAccordionFold,PrintInside,AlongShortEdge,", "ACCORDION4CREASEINSIDE"},
    {"4FoldAccordionFold,PrintOutside,AlongLongEdge,", "ACCORDION4CREASEOUTSIDE"},
    {"4FoldAccordionFold,PrintOutside,AlongShortEdge,", "ACCORDION4CREASEOUTSIDE"},
    {"5FoldAccordionFold,PrintInside,AlongLongEdge,", "ACCORDION5CREASEINSIDE"},
    {"5FoldAccordionFold,PrintInside,AlongShortEdge,", "ACCORDION5CREASEINSIDE"},
    {"5FoldAccordionFold,PrintOutside,AlongLongEdge,", "ACCORDION5CREASEOUTSIDE"},
    {"5FoldAccordionFold,PrintOutside,AlongShortEdge,", "ACCORDION5CREASEOUTSIDE"},
    {"BiFold,PrintInside,AlongLongEdge,", "BICREASEINSIDE"},
    {"BiFold,PrintInside,AlongShortEdge,", "BICREASEINSIDE"},
    {"BiFold,PrintOutside,AlongLongEdge,", "BICREASEOUTSIDE"},
    {"BiFold,PrintOutside,AlongShortEdge,", "BICREASEOUTSIDE"},
    {"BiFoldAndStapleMultiple,PrintInside,Off,", "BIFOLDMULTIINSIDE"},
    {"BiFoldAndStapleMultiple,PrintInside,On,", "BIFOLDMULTIENHANCEINSIDE"},
    {"BiFoldAndStapleMultiple,PrintOutside,Off,", "BIFOLDMULTIOUTSIDE"},
    {"BiFoldAndStapleMultiple,PrintOutside,On,", "BIFOLDMULTIENHANCEOUTSIDE"},
    {"BiFoldMutiple,PrintInside,Off,", "BIFOLDMULTIINSIDE"},
    {"BiFoldMutiple,PrintInside,On,", "BIFOLDMULTIENHANCEINSIDE"},
    {"BiFoldMutiple,PrintOutside,Off,", "BIFOLDMULTIOUTSIDE"},
    {"BiFoldMutiple,PrintOutside,On,", "BIFOLDMULTIENHANCEOUTSIDE"},
    {"BiFoldSingle,PrintInside,Off,", "BIFOLDINSIDE"},
    {"BiFoldSingle,PrintInside,On,", "BIFOLDENHANCEINSIDE"},
    {"BiFoldSingle,PrintOutside,Off,", "BIFOLDOUTSIDE"},
    {"BiFoldSingle,PrintOutside,On,", "BIFOLDENHANCEOUTSIDE"},
    {"CFold,PrintInside,AlongLongEdge,", "LETTERCCREASEINSIDE"},
    {"CFold,PrintInside,AlongShortEdge,", "LETTERCCREASEINSIDE"},
    {"CFold,PrintOutside,AlongLongEdge,", "LETTERCCREASEOUTSIDE"},
    {"CFold,PrintOutside,AlongShortEdge,", "LETTERCCREASEOUTSIDE"},
    {"CTriFoldSingle,PrintInside,Off,", "LETTERCFOLDINSIDE"},
    {"CTriFoldSingle,PrintInside,On,", "LETTERCFOLDINSIDE"},
    {"CTriFoldSingle,PrintOutside,Off,", "LETTERCFOLDOUTSIDE"},
    {"CTriFoldSingle,PrintOutside,On,", "LETTERCFOLDOUTSIDE"},
    {"DoubleGateFold,PrintInside,AlongLongEdge,", "DOUBLEGATECREASEINSIDE"},
    {"DoubleGateFold,PrintInside,AlongShortEdge,", "DOUBLEGATECREASEINSIDE"},
    {"DoubleGateFold,PrintOutside,AlongLongEdge,", "DOUBLEGATECREASEOUTSIDE"},
    {"DoubleGateFold,PrintOutside,AlongShortEdge,", "DOUBLEGATECREASEOUTSIDE"},
    {"DoubleParallelFold,PrintInside,AlongLongEdge,", "PARALLELCREASEINSIDE"},
    {"DoubleParallelFold,PrintInside,AlongShortEdge,", "PARALLELCREASEINSIDE"},
    {"DoubleParallelFold,PrintOutside,AlongLongEdge,", "PARALLELCREASEOUTSIDE"},
    {"DoubleParallelFold,PrintOutside,AlongShortEdge,", "PARALLELCREASEOUTSIDE"},
    {"NoCrease,,,", "OFF"},
    {"Off,,,", "OFF"},
    {"ZFoldHalfSheet,LeftTop,AlongLongEdge,", "ZCREASELEFT"},
    {"ZFoldHalfSheet,LeftTop,AlongShortEdge,", "ZCREASELEFT"},
    {"ZFoldHalfSheet,RightBottom,AlongLongEdge,", "ZCREASERIGHT"},
    {"ZFoldHalfSheet,RightBottom,AlongShortEdge,", "ZCREASERIGHT"},
    {"ZTriFold,PrintInside,AlongLongEdge,", "LETTERZCREASEINSIDE"},
    {"ZTriFold,PrintInside,AlongShortEdge,", "LETTERZCREASEINSIDE"},
    {"ZTriFold,PrintOutside,AlongLongEdge,", "LETTERZCREASEOUTSIDE"},
    {"ZTriFold,PrintOutside,AlongShortEdge,", "LETTERZCREASEOUTSIDE"},
    {"ZTriFoldSingle,PrintInside,Off,", "LETTERZFOLDINSIDE"},
    {"ZTriFoldSingle,PrintInside,On,", "LETTERZFOLDINSIDE"},
    {"ZTriFoldSingle,PrintOutside,Off,", "LETTERZFOLDOUTSIDE"},
    {"ZTriFoldSingle,PrintOutside,On,", "LETTERZFOLDOUTSIDE"},
};

// Which of the two paper-type keys a row serves.
inline constexpr uint8_t kApsp = 1; // the trays' "APSP"
// A separate bit from kApsp, so that one row can carry both. "EnvelopeBackside" is the one row
// that has this bit alone.
inline constexpr uint8_t kMsip = 2; // the bypass tray's "MSIP"
// Equals 3, that is 1 | 2. Because of this value a row must be tested with &, not ==: for "Bond",
// 3 & kMsip is 2 and passes, while 3 == kMsip would wrongly turn it down.
inline constexpr uint8_t kBoth = kApsp | kMsip;

// FindSorted reads a member called `option`, so that name has to stay for this table to be
// searched. There is a single word per row: a paper type whose word differed between the two keys
// could not be expressed here, since a second row with the same option would not be found.
struct PaperTypeRow
{
    // The sort key of the table, compared exactly: upper and lower case differ, and no prefix or
    // partial match counts. Keep it unique.
    std::string_view option; // PaperType or BypassPaperType
    // Cannot be worked out from the option: "Thick1" gives "THICK", "Thick2" gives "SUPERTHICK"
    // and "Thick3" gives "THICK3". It cannot be turned back into one either, because "Coated" and
    // "Coated1" share "COATEDPAPER".
    std::string_view word;
    // Finding a row is only half the answer; the bit of the wanted key must be set as well.
    // "BondA" is found for either key, but its value is 1, so 1 & kMsip is 0 and the word is not
    // meant for the bypass tray.
    uint8_t keys;
};

// In byte order digits come before capitals, capitals before the underscore, and the underscore
// before small letters. That is why "Coated4B", "CoatedBackside" and "Coated_F" follow one
// another, and why "Coated1C" stands after "Coated1Backside" and not next to "Coated1B". Put a new
// row where this order wants it, not beside its relatives. "None" has a row of its own with the
// word "OFF", so it differs from an unknown paper type, for which the search gives null.
inline constexpr PaperTypeRow kPaperTypes[] = {
    {"Bond", "HIGHQUALITY", kBoth},
    {"BondA", "HIGHQUALITYA", kApsp},
    {"BondB", "HIGHQUALITYB", kApsp},
    {"BondBackside", "HIGHQUALITYREV", kBoth},
    {"BondS1", "FINES1", kBoth},
    {"Coated", "COATEDPAPER", kBoth},
    {"Coated1", "COATEDPAPER", kBoth},
    {"Coated1A", "COATEDPAPERA", kBoth},
    {"Coated1ABackside", "COATEDPAPERAREV", kApsp},
    {"Coated1B", "COATEDPAPERB", kBoth},
    {"Coated1BBackside", "COATEDPAPERBREV", kApsp},
    {"Coated1Backside", "COATEDPAPERREV", kBoth},
    {"Coated1C", "COATEDPAPERC", kApsp},
    {"Coated1CBackside", "COATEDPAPERCREV", kApsp},
    {"Coated2", "COATEDPAPER2", kBoth},
    {"Coated2A", "COATEDPAPER2A", kApsp},
    {"Coated2ABackside", "COATEDPAPER2AREV", kApsp},
    {"Coated2Backside", "COATEDPAPER2REV", kBoth},
    {"Coated3", "COATEDPAPER3", kBoth},
    {"Coated3A", "COATEDPAPER3A", kApsp},
    {"Coated3ABackside", "COATEDPAPER3AREV", kApsp},
    {"Coated3B", "COATEDPAPER3B", kApsp},
    {"Coated3BBackside", "COATEDPAPER3BREV", kApsp},
    {"Coated3Backside", "COATEDPAPER3REV", kBoth},
    {"Coated4", "COATEDPAPER4", kBoth},
    {"Coated4A", "COATEDPAPER4A", kBoth},
    {"Coated4B", "COATEDPAPER4B", kBoth},
    {"CoatedBackside", "COATEDPAPERREV", kBoth},
    {"Coated_F", "COATING1FINISHER", kBoth},
    {"Custom_PaperType01", "USER1", kBoth},
    {"Custom_PaperType02", "USER2", kBoth},
    {"Custom_PaperType03", "USER3", kBoth},
    {"Custom_PaperType04", "USER4", kBoth},
    {"Custom_PaperType05", "USER5", kBoth},
    {"Envelope", "ENVELOPE", kBoth},
    {"EnvelopeBackside", "ENVELOPEREV", kMsip},
    {"FineThick2", "FINETHICK2", kBoth},
    {"Glossy", "EXLUSTERPAPER", kBoth},
    {"GlossyBackside", "EXLUSTERPAPERREV", kBoth},
    {"Hagaki", "POSTCARD", kBoth},
    {"HagakiBackside", "POSTCARDREV", kBoth},
    {"Label", "LABELPAPER", kBoth},
    {"Label1", "LABELPAPER1", kBoth},
    {"Label2", "LABELPAPER2", kBoth},
    {"Label3", "LABELPAPER3", kBoth},
    {"LetterHead", "LETTERHEAD", kBoth},
    {"None", "OFF", kBoth},
    {"OHP", "TRANSPARENCY", kBoth},
    {"Other", "OTHER", kBoth},
    {"Plain", "NORMAL", kBoth},
    {"PlainBackside", "USED", kBoth},
    {"PlainBacksideS1", "USEDS1", kBoth},
    {"PlainReload", "NORMALREV", kBoth},
    {"PlainS1", "NORMALS1", kBoth},
    {"PlainS1_PrePrinted", "PREPRINTEDS1", kBoth},
    {"PrePrinted", "PREPRINTED", kBoth},
    {"Punched", "PREPUNCHED", kBoth},
    {"PunchedThick1", "PREPUNCHEDTHICK1", kBoth},
    {"PunchedThick2", "PREPUNCHEDTHICK2", kBoth},
    {"PunchedThick3", "PREPUNCHEDTHICK3", kBoth},
    {"PunchedThick4", "PREPUNCHEDTHICK4", kBoth},
    {"Recycled", "RECYCLE", kBoth},
    {"RecycledBackside", "RECYCLEREV", kBoth},
    {"RecycledS1", "RECYCLES1", kBoth},
    {"Tab1", "TABTHICK1", kBoth},
    {"Tab2", "TABTHICK2", kBoth},
    {"Tab3", "TABTHICK3", kBoth},
    {"Tab4", "TABTHICK4", kBoth},
    {"TackFilm", "TACKFILM", kBoth},
    {"Thick1", "THICK", kBoth},
    {"Thick1A", "THICK1A", kBoth},
    {"Thick1ABackside", "THICK1AREV", kBoth},
    {"Thick1B", "THICK1B", kBoth},
    {"Thick1BBackside", "THICK1BREV", kBoth},
    {"Thick1Backside", "THICKSIDE2", kBoth},
    {"Thick1C", "THICK1C", kBoth},
    {"Thick1CBackside", "THICK1CREV", kBoth},
    {"Thick1S", "THICK1S", kBoth},
    {"Thick1S1", "THICKS1", kBoth},
    {"Thick1S1_PrePrinted", "PREPRINTEDTHICK1S1", kBoth},
    {"Thick1SBackside", "THICK1SREV", kBoth},
    {"Thick1_PrePrinted", "PREPRINTEDTHICK1", kBoth},
    {"Thick2", "SUPERTHICK", kBoth},
    {"Thick2A", "THICK2A", kBoth},
    {"Thick2ABackside", "THICK2AREV", kBoth},
    {"Thick2B", "THICK2B", kBoth},
    {"Thick2BBackside", "THICK2BREV", kBoth},
    {"Thick2Backside", "SUPERTHICKSIDE2", kBoth},
    {"Thick2C", "THICK2C", kBoth},
    {"Thick2CBackside", "THICK2CREV", kBoth},
    {"Thick2D", "THICK2D", kBoth},
    {"Thick2DBackside", "THICK2DREV", kBoth},
    {"Thick2S", "THICK2S", kBoth},
    {"Thick2S1", "SUPERTHICKS1", kBoth},
    {"Thick2S1_PrePrinted", "PREPRINTEDTHICK2S1", kBoth},
    {"Thick2SBackside", "THICK2SREV", kBoth},
    {"Thick2_PrePrinted", "PREPRINTEDTHICK2", kBoth},
    {"Thick3", "THICK3", kBoth},
    {"Thick3A", "THICK3A", kApsp},
    {"Thick3ABackside", "THICK3AREV", kApsp},
    {"Thick3B", "THICK3B", kApsp},
    {"Thick3BBackside", "THICK3BREV", kApsp},
    {"Thick3Backside", "THICK3REV", kBoth},
    {"Thick3S", "THICK3S", kApsp},
    {"Thick3S1", "THICK3S1", kBoth},
    {"Thick3S1_PrePrinted", "PREPRINTEDTHICK3S1", kBoth},
    {"Thick3SBackside", "THICK3SREV", kApsp},
    {"Thick3_PrePrinted", "PREPRINTEDTHICK3", kBoth},
    {"Thick4", "THICK4", kBoth},
    {"Thick4A", "THICK4A", kBoth},
    {"Thick4B", "THICK4B", kBoth},
    {"Thick4Backside", "THICK4REV", kBoth},
    {"Thick4S1", "THICK4S1", kBoth},
    {"Thick4S1_PrePrinted", "PREPRINTEDTHICK4S1", kBoth},
    {"Thick4_PrePrinted", "PREPRINTEDTHICK4", kBoth},
    {"Thick_F", "THICK1FINISHER", kBoth},
    {"Thick_FA", "THICK1FINISHERA", kBoth},
    {"Thick_FB", "THICK1FINISHERB", kBoth},
    {"Thick_FC", "THICK1FINISHERC", kBoth},
    {"Thick_FS", "THICK1FINISHERS", kBoth},
    {"Thin", "THIN", kBoth},
    {"Thin_PrePrinted", "PREPRINTEDTHIN", kBoth},
};

// Has no `option` member, so FindSorted does not apply; the table is meant to be walked in order.
// The three colours before black take three rows each, which makes 3 * 3 = 9 the index of the
// first black row, and black fills rows 9 to 11. kFirstBlackRow is a plain number, so adding,
// removing or moving a row ahead of black means changing it too.
struct ColorBalanceRow
{
    // The third letter follows the colour of the feature and the fourth its density range. Mind
    // the double use of M: in "AJMM" the first M goes with magenta and the second with the middle
    // range, while "AJCM" is the middle range of cyan.
    std::string_view key;
    // A plain C string converts by itself to the std::string that readers such as CurrentInt take,
    // which a string_view does not. It must not be null, since building a std::string from null is
    // undefined.
    const char* feature; // an integer from -3 to 3
};

// In the order they are written; black last, alone for monochrome.
// clang-format off
inline constexpr ColorBalanceRow kColorBalance[] = {
    {"AJCH", "HighDensity_Cyan"},
    {"AJCM", "MiddleDensity_Cyan"},
    {"AJCL", "LowDensity_Cyan"},
    {"AJMH", "HighDensity_Magenta"},
    {"AJMM", "MiddleDensity_Magenta"},
    {"AJML", "LowDensity_Magenta"},
    {"AJYH", "HighDensity_Yellow"},
    {"AJYM", "MiddleDensity_Yellow"},
    {"AJYL", "LowDensity_Yellow"},
    {"AJKH", "HighDensity_Black"},
    {"AJKM", "MiddleDensity_Black"},
    {"AJKL", "LowDensity_Black"},
};
// clang-format on
inline constexpr size_t kFirstBlackRow = 9;

} // namespace Qvpf::MakerTables
