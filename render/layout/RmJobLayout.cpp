// The job options and the page-layout state, and the per-sheet decisions made from them.
#include "render/layout/RmJobLayout.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/interfaces/IDeviceModelMgr.h"
#include "render/devicedata/DdObject.h"
#include "render/devicedata/DeviceData.h"
#include "render/settings/RmSettings.h"
#include "render/base/RmUtil.h"
#include "platform/WinSystem.h"

namespace Qvpf {

namespace {

// Reads the driver settings and the device model's options into two records, the job options and
// the layout state, and makes decisions about single sheets from them. LoadJobOptions has to run
// first, because LoadLayoutState reads the poster, booklet and job type it stored; inside both,
// later steps use what earlier ones set. Some values out of range end the load with -1, others
// fall back to a default. The feed-direction and finishing-rotation functions work from the filled
// records and give a direction code or say whether a sheet is to be turned.
constexpr int kFail = -1;
constexpr uint32_t kMissing32 = 0xFFFFFFFF;

// A setting at its own type, sign-extended where the type is signed; 0 when unavailable.
int64_t Plain(RmPdev* pdev, uint16_t id)
{
    // The type comes from the setting's default entry, with a 32-bit integer assumed when there is
    // none. The casts below restore the sign: a 16-bit 0xFFFE reads as -2.
    const DefaultSettingLookup own = LookupDefaultSetting(pdev, id);
    const uint16_t type = own.found ? own.type : static_cast<uint16_t>(kRmTypeInt32);
    const uint64_t value = GetRmSettingValue(pdev, id, type);
    switch (type) {
    case kRmTypeInt16:
        return static_cast<int16_t>(value);
    case kRmTypeInt32:
    case kRmTypeLong:
        return static_cast<int32_t>(value);
    case kRmTypeByte:
        return static_cast<uint8_t>(value);
    default:
        return static_cast<int64_t>(value & 0xFFFFFFFF);
    }
}

// A setting after the applicability rules, at its own width: all ones when missing.
uint32_t Query(RmPdev* pdev, uint16_t id)
{
    // Missing is 0xFFFFFFFF here where Plain gives 0. A test such as == 1 therefore takes a
    // missing setting as off, but a bare != 0 would take it as on, which is what QueryOn guards
    // against.
    return static_cast<uint32_t>(QueryRmSetting(pdev, id, 0, 0));
}

uint8_t QueryByte(RmPdev* pdev, uint16_t id)
{
    return static_cast<uint8_t>(QueryRmSetting(pdev, id, kRmTypeByte, 1));
}

// A missing setting is not "on".
bool QueryOn(RmPdev* pdev, uint16_t id)
{
    const uint32_t value = Query(pdev, id);
    return value != 0 && value != kMissing32;
}

bool StringSet(RmPdev* pdev, uint16_t id)
{
    const auto* text = reinterpret_cast<const char16_t*>(
        static_cast<uintptr_t>(GetRmSettingValue(pdev, id, kRmTypeString)));
    return text != nullptr && text[0] != 0;
}

// The current option of a feature, as the bridge hands it (256 bytes); empty when absent.
std::string Option(IDeviceModelMgr* model, const char* feature)
{
    std::string option;
    // A text of 256 bytes or more counts as absent instead of being cut, so a shortened text
    // cannot match some other option.
    if (model == nullptr || model->GetCurrentOptionString(feature, option) != S_OK ||
        option.size() >= 256)
        return {};
    return option;
}

// A description keyword is True only when its text is exactly "True" (32-byte buffer).
bool KeyTrue(IDeviceModelMgr* model, const char* keyword)
{
    std::string value;
    return model != nullptr && model->GetDescriptionValue(keyword, value) == S_OK &&
           value.size() < 32 && value == "True";
}

// Tells an absent keyword from one that is there with another text than "True". `isTrue` is left
// alone when the keyword is absent, so the caller sets it beforehand.
bool KeyPresent(IDeviceModelMgr* model, const char* keyword, bool& isTrue)
{
    std::string value;
    if (model == nullptr || model->GetDescriptionValue(keyword, value) != S_OK ||
        value.size() >= 32)
        return false;
    isTrue = value == "True";
    return true;
}

template <typename T, size_t N>
bool OneOf(T value, const T (&list)[N])
{
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

struct CTextCode
{
    std::string_view text;
    int32_t code;
};

// Compares the whole text, case included. Text without a row gives `otherwise`, so an absent
// option and an unknown one end alike.
template <size_t N>
int32_t CodeOf(std::string_view text, const CTextCode (&rows)[N], int32_t otherwise = 0)
{
    for (const CTextCode& row : rows)
        if (row.text == text)
            return row.code;
    return otherwise;
}

constexpr CTextCode kJobTypes[] = {
    {"SecurePrint", kJobTypeSecure},    {"SamplePrint", kJobTypeSample},
    {"SaveToMailBox", kJobTypeMailBox}, {"Fax", kJobTypeFax},
    {"DelayedPrint", kJobTypeDelayed},
};
constexpr CTextCode kRedTextEmphasis[] = {
    {"ShadeRedTextLight", 1},
    {"ShadeRedTextDark", 2},
    {"UnderlineRedText", 3},
};
constexpr CTextCode kDualColors[] = {
    {"DualColorRed", 1},  {"DualColorBlue", 2},    {"DualColorGreen", 3},
    {"DualColorCyan", 4}, {"DualColorMagenta", 5}, {"DualColorYellow", 6},
};
// The codes do not follow the names: Type2 is 3 and Type3 is 2. Type4 has 0, the same as a text
// without a row.
constexpr CTextCode kTransparencyMethods[] = {
    {"Type1", 1},
    {"Type2", 3},
    {"Type3", 2},
    {"Type4", 0},
};

// 0 is not listed, so a count that is unavailable and read as 0 by Plain fails the load.
constexpr uint16_t kNupCounts[] = {1, 2, 4, 8, 9, 16, 32};

// The finishing inputs of the job-information extension.
struct CFinishingInputs
{
    std::string menu;
    bool large = false;
    bool second = false;
    bool pattern1 = false;
    bool portrait = false;
    // Set for the N-up texts that make InfoStapleCode exchange portrait and landscape.
    bool nupInvertsPortrait = false;
};

CFinishingInputs ReadFinishingInputs(IDeviceModelMgr* model)
{
    constexpr std::string_view kLarge[] = {"A3", "B4", "Tabloid", "8KAI", "8KAI_GCO"};
    constexpr std::string_view kInvertingNup[] = {"2Up", "6Up", "8Up", "32Up"};
    CFinishingInputs in;
    in.menu = Option(model, "StapleInMenu");
    const std::string size = Option(model, "MixPageSize_RM");
    in.large = OneOf(std::string_view(size), kLarge);
    // Takes both options together; either one alone does not switch InfoStapleCode to its table.
    in.second = Option(model, "pfsst_MixSizeSettingPattern") == "Second" &&
                Option(model, "FitToOrientation") == "On";
    in.pattern1 = Option(model, "BindPosition") == "Pattern1";
    in.portrait = Option(model, "Orientation") == "Portrait";
    const std::string nup = Option(model, "MultipleUp");
    in.nupInvertsPortrait = OneOf(std::string_view(nup), kInvertingNup);
    return in;
}

// Replaces six codes whose outcome depends on the size, the orientation or the menu choice; other
// codes pass through unchanged.
uint16_t InfoStapleCode(uint16_t code, const CFinishingInputs& in)
{
    if (code == 0x0306 || code == 0x1306) {
        // Comparing the two flags with != flips the orientation for those N-up texts: Portrait
        // with 2Up counts as not portrait, so 0x0306 becomes 0x0203 and 0x1306 becomes 0x1203.
        const bool portrait = in.portrait != in.nupInvertsPortrait;
        const uint16_t base = code == 0x0306 ? 0x0000 : 0x1000;
        return static_cast<uint16_t>(base | (portrait ? 0x0103 : 0x0203));
    }
    if (code != 0x0606 && code != 0x0707 && code != 0x1606 && code != 0x1707)
        return code;
    const std::string_view menu = in.menu;
    if (in.second) {
        // Columns: pattern1 large, pattern1 not large, not pattern1 large, not pattern1 not large.
        struct CRow
        {
            std::string_view menu;
            uint16_t codes[4];
        };
        constexpr CRow kRows[] = {
            {"Staple1", {0x0103, 0x0104, 0x0203, 0x0103}},
            {"Stapless1", {0x1103, 0x1104, 0x1203, 0x1103}},
            {"Stapless2", {0x1303, 0x1101, 0x1303, 0x1101}},
        };
        // Without pattern 1, a large size gives column 2 + 0 = 2, so Staple1 becomes 0x0203. A
        // menu text that has no row takes the return after the loop.
        const int column = (in.pattern1 ? 0 : 2) + (in.large ? 0 : 1);
        for (const CRow& row : kRows)
            if (row.menu == menu)
                return row.codes[column];
        return in.large ? 0x0303 : 0x0101;
    }
    const bool portrait = in.portrait;
    if (menu == "Staple1")
        return portrait ? 0x0103 : 0x0203;
    if (menu == "Staple2")
        return in.large ? 0x0303 : (portrait ? 0x0101 : 0x0202);
    if (menu == "Staple4")
        return in.large ? 0x0B0B : (portrait ? 0x0909 : 0x0A0A);
    if (menu == "Stapless1")
        return portrait ? 0x1103 : 0x1203;
    if (menu == "Stapless2")
        return in.large ? 0x1303 : (portrait ? 0x1101 : 0x1202);
    // An empty or unlisted menu text keeps the code that came in.
    return code;
}

uint16_t InfoPunchCode(uint16_t code, const CFinishingInputs& in)
{
    if (code != 0x0606)
        return code;
    // The large size is tested first, so it wins over the orientation and the mixed-size pattern.
    if (in.large)
        return 0x0303;
    if (in.second || in.portrait)
        return 0x0101;
    return 0x0202;
}

int LoadColourAndSides(RmJobOptions& o, RmPdev* pdev)
{
    const int64_t colour = Plain(pdev, kRmSettingColorMode);
    // Read before the colour test because colour 3 depends on it: mode 0 when on, 2 when off.
    // Colours 4 to 9 share mode 0 with colour 0, while 10 or a negative number fails.
    const bool nearNeutral = Plain(pdev, kRmSettingNearNeutralIsGrey) != 0;
    if (colour == 0 || (colour >= 4 && colour <= 9))
        o.colorMode = 0;
    else if (colour == 1 || colour == 2)
        o.colorMode = static_cast<int32_t>(colour);
    else if (colour == 3)
        o.colorMode = nearNeutral ? 0 : 2;
    else
        return kFail;
    o.nearNeutralIsGrey = nearNeutral ? 1 : 0;

    const int64_t duplex = Plain(pdev, kRmSettingDuplex);
    if (duplex == 1)
        o.duplexSides = 1;
    else if (duplex == 2 || duplex == 3)
        o.duplexSides = 2;
    else
        return kFail;
    const int64_t nup = Plain(pdev, kRmSettingMultipleUp);
    // The range is tested before the cast: 65537 cut to 16 bits would be 1 and pass as a listed
    // count.
    if (nup < 0 || nup > 0xFFFF || !OneOf(static_cast<uint16_t>(nup), kNupCounts))
        return kFail;
    o.pagesPerSheet = static_cast<uint16_t>(nup);
    return 0;
}

int LoadSpecialMode(RmJobOptions& o, RmPdev* pdev, IDeviceModelMgr* model)
{
    switch (Plain(pdev, kRmSettingLayoutMode)) {
    case 0:
        break;
    case 1:
        o.poster = 1;
        break;
    case 2:
        o.booklet = 1;
        break;
    default:
        return kFail;
    }
    if (o.poster) {
        int16_t tiles = 0;
        // An accepted size holds the tile count in both of its bytes: 514 is 2 * 256 + 2 and gives
        // a 2 by 2 poster, 771 gives 3 by 3 and 1028 gives 4 by 4.
        switch (Plain(pdev, kRmSettingPosterSize)) {
        case 514:
            tiles = 2;
            break;
        case 771:
            tiles = 3;
            break;
        case 1028:
            tiles = 4;
            break;
        default:
            return kFail;
        }
        o.posterColumns = o.posterRows = tiles;
        o.posterMarks = Plain(pdev, kRmSettingPosterMarks) != 0 ? 1 : 0;
    }
    if (o.booklet) {
        const uint8_t kind = QueryByte(pdev, kRmSettingBookletKind);
        if (kind > 2)
            return kFail;
        o.bookletKind = kind;
        o.bookletSubsetSheets =
            kind == 1   ? static_cast<int16_t>(Plain(pdev, kRmSettingBookletSheetsPerSet))
            : kind == 2 ? static_cast<int16_t>(Plain(pdev, kRmSettingBookletSubsetSheets))
                        : 0;
        // Combined finishing is for kind 1 on a device that declares support. Where the second
        // keyword is present and True, a byte setting must be exactly 2; otherwise a different
        // setting just has to be nonzero.
        if (KeyTrue(model, "*CapSupport_MJCL_BKTP:") && o.bookletKind == 1) {
            bool comboTrue = false;
            if (KeyPresent(model, "*CapSupport_COMBO_BKLT_FINISHING:", comboTrue) && comboTrue)
                o.combinedBookletFinishing =
                    QueryByte(pdev, kRmSettingBookletFinishing) == 2 ? 1 : 0;
            else
                o.combinedBookletFinishing =
                    Plain(pdev, kRmSettingCombinedBookletFinishing) != 0 ? 1 : 0;
        }
    }
    return 0;
}

void LoadPageSwitches(RmJobOptions& o, RmPdev* pdev)
{
    // A stamp counts when it has a name and something to show, a text or an image. It then goes on
    // the sheet or on the page, not on both.
    if (StringSet(pdev, kRmSettingStampName) &&
        (StringSet(pdev, kRmSettingStampText) || StringSet(pdev, kRmSettingStampImage))) {
        if (Plain(pdev, kRmSettingStampPerSheet) != 0)
            o.StampPerSheet = 1;
        else
            o.StampPerPage = 1;
        o.StampFirstPageOnly = static_cast<int32_t>(Plain(pdev, kRmSettingStampFirstPageOnly));
        o.stampValue = static_cast<int32_t>(Plain(pdev, kRmSettingStampValue));
    }
    o.sizeFollowsPage = Plain(pdev, kRmSettingOutputPaperSize) == 267 ? 1 : 0;
    o.trayPerPage = 1;
    // Overrides the values just set, because pages that share a sheet cannot each choose its size
    // or tray. `pagesPerSheet` and `booklet` must be loaded by now.
    if (o.pagesPerSheet > 1 || o.booklet)
        o.sizeFollowsPage = o.trayPerPage = 0;
    o.skipBlankPages = Plain(pdev, kRmSettingSkipBlankPages) != 0 ? 1 : 0;
    o.qvsrFlag1 = Plain(pdev, kRmSettingQvsrFlag1) == 1 ? 1 : 0;
    o.qvsrFlag2 = Plain(pdev, kRmSettingQvsrFlag2) == 1 ? 1 : 0;
    o.formCreation = Plain(pdev, kRmSettingFormCreation) == 1 ? 1 : 0;
    o.formOverlay =
        Plain(pdev, kRmSettingFormOverlay) == 1 && StringSet(pdev, kRmSettingOverlayFormName) ? 1
                                                                                              : 0;
}

int LoadCover(RmJobOptions& o, RmPdev* pdev, IDeviceModelMgr* model)
{
    const bool interposer = KeyTrue(model, "*CapSupport_INTERPOSER_BY_PDL:");
    // With the interposer on, cover mode 0 is stored as 2 and another value, a missing one
    // included, as 1.
    if (interposer && Query(pdev, kRmSettingInterposer) == 1) {
        o.coverMode = Query(pdev, kRmSettingInterposerCoverMode) == 0 ? 2 : 1;
        o.coverTray = static_cast<int16_t>(Query(pdev, kRmSettingInterposerCoverTray));
    } else {
        const uint32_t cover = Query(pdev, kRmSettingCoverMode);
        // Catches a missing setting as well, since 0xFFFFFFFF is above 2: an absent cover mode
        // fails the load.
        if (cover > 2)
            return kFail;
        o.coverMode = static_cast<int32_t>(cover);
        o.coverTray = static_cast<int16_t>(Query(pdev, kRmSettingCoverTray));
    }
    if (interposer) {
        o.interposerAfterJob = Query(pdev, kRmSettingInterposerAfterJob) == 1 ? 1 : 0;
        o.interposerInserts = Query(pdev, kRmSettingInterposerInserts) == 1 ? 1 : 0;
        o.interposerAfterJobTray =
            static_cast<int16_t>(Query(pdev, kRmSettingInterposerAfterJobTray));
        o.interposerInsertTray = static_cast<int16_t>(Query(pdev, kRmSettingInterposerInsertTray));
        // The 20 positions are consecutive setting ids, read when inserts are on and otherwise
        // left as they were.
        if (o.interposerInserts)
            for (uint16_t i = 0; i < 20; ++i)
                o.interposerPositions[i] =
                    static_cast<int16_t>(Query(pdev, kRmSettingFirstInterposerPosition + i));
    }
    return 0;
}

void LoadHeaderFooter(RmJobOptions& o, RmPdev* pdev, IDeviceModelMgr* model)
{
    for (uint16_t i = 0; i < 6; ++i) {
        // -1 marks a slot that is off, which keeps it apart from an item numbered 0.
        o.HeaderFooterItems[i] = -1;
        if (QueryOn(pdev, kRmSettingFirstHeaderFooterOn + i)) {
            o.HeaderFooterItemsSet = 1;
            o.HeaderFooterItems[i] =
                static_cast<int16_t>(Query(pdev, kRmSettingFirstHeaderFooterItem + i));
        }
    }
    o.BookletHeaderFooterSwitch = o.HeaderFooterItemsSet && o.booklet && o.pagesPerSheet == 1 &&
                                          KeyTrue(model, "*CapSupport_SWITCH_BOOKLET_HEADERFOOTER:")
                                      ? 1
                                      : 0;
}

void LoadOutputAndFinishing(RmJobOptions& o, RmPdev* pdev, IDeviceModelMgr* model,
                            const RmJobData& jobData)
{
    o.finishingCheck = 1;
    o.stapleCode = static_cast<int16_t>(Query(pdev, kRmSettingStapleCode));
    o.punchCode = static_cast<int16_t>(Query(pdev, kRmSettingPunchCode));
    o.edgeToEdge = Query(pdev, kRmSettingEdgeToEdge) == 1 ? 1 : 0;
    o.userMargins = Query(pdev, kRmSettingUserMargins) == 1 ? 1 : 0;
    o.copies = static_cast<int16_t>(Query(pdev, kRmSettingCopies));
    const bool collate = Query(pdev, kRmSettingCollate) == 1;
    // The driver collates when collation is asked for, the copies are not 1 and the device does
    // not do it: 3 collated copies set this on a device without collation and leave it 0 on one
    // that has it.
    o.driverCollate =
        o.copies != 1 && collate && Plain(pdev, kRmSettingDeviceCollates) == 0 ? 1 : 0;
    o.reverseOrder = QueryOn(pdev, kRmSettingReverseOrder) ? 1 : 0;
    o.markingOn = QueryOn(pdev, kRmSettingMarking) && o.markingFlag != 0 ? 1 : 0;
    // Collation, reverse order or marking is enough on its own, so the three are worked out before
    // this line.
    o.driverCopies = o.driverCollate || o.reverseOrder || o.markingOn ? 1 : 0;
    o.setting5149 = QueryOn(pdev, kRmSettingJobOption5149) && !o.formCreation ? 1 : 0;
    o.alwaysOne = 1;
    o.collateOn = collate ? 1 : 0;
    o.setting1320 = Query(pdev, kRmSettingJobOption1320) == 1 ? 1 : 0;
    o.setting29253 = QueryOn(pdev, kRmSettingJobOption29253) ? 1 : 0;
    o.jobType = static_cast<uint32_t>(CodeOf(jobData.jobType, kJobTypes));
    // 0 is off, 1 is on with slip-sheet mode 0, and 2 is on with another mode.
    o.slipSheetMode = QueryOn(pdev, kRmSettingSlipSheet)
                          ? (QueryByte(pdev, kRmSettingSlipSheetMode) != 0 ? 2 : 1)
                          : 0;
    o.newSectionCommand = KeyTrue(model, "*CapSupport_PCL_NEWSECTION_COMMAND:") ? 1 : 0;
    o.redTextEmphasis =
        static_cast<uint32_t>(CodeOf(Option(model, "UniversalEmphasisPrint"), kRedTextEmphasis));
    if (Option(model, "DualColorPrint") == "On") {
        o.dualColorOn = 1;
        o.dualColor = CodeOf(Option(model, "OutputColor"), kDualColors);
        o.dualColorSaturation = Option(model, "DualColorMode") == "Saturation" ? 1 : 0;
    }
    // `combinedBookletFinishing` comes from LoadSpecialMode, which must have run; `markingOn` was
    // set above.
    o.deferJobHeader = o.combinedBookletFinishing || o.markingOn ? 1 : 0;
    o.transparencyMethod = static_cast<int16_t>(
        CodeOf(Option(model, "TransparentProcessMethod"), kTransparencyMethods));
    const std::string staple = Option(model, "StapleInMenu");
    o.stapleInMenu = !staple.empty() && staple != "Off" ? 1 : 0;
    const std::string punch = Option(model, "PunchHoleInMenu");
    o.punchInMenu = !punch.empty() && punch != "None" ? 1 : 0;
    o.jobInfoExtension = Option(model, "pfsst_PJLJobInfoCommentExtention") == "On" ? 1 : 0;
    // The translated codes go into fields of their own. `stapleCode` and `punchCode` stay as the
    // settings gave them, because the finishing rotation is decided from those.
    if (o.jobInfoExtension) {
        const CFinishingInputs in = ReadFinishingInputs(model);
        o.biFoldStapleMulti = Option(model, "FoldingType") == "BiFoldAndStapleMultiple" ? 1 : 0;
        o.infoStapleCode =
            static_cast<int16_t>(InfoStapleCode(static_cast<uint16_t>(o.stapleCode), in));
        o.infoSetting445 = QueryByte(pdev, kRmSettingJobInfoExtension);
        o.infoPunchCode =
            static_cast<int16_t>(InfoPunchCode(static_cast<uint16_t>(o.punchCode), in));
        o.mixedSizeMode = Query(pdev, kRmSettingMixedSizeOff) == 0 ? 1 : (in.second ? 3 : 2);
    }
}

// Needs the final `nupCells` and `landscapeSetting`, so a change to either after this call leaves
// the grid and the turns out of step.
void SetGrid(RmLayoutState& l)
{
    struct CGrid
    {
        uint16_t cells;
        int16_t columns, rows;
    };
    constexpr CGrid kGrids[] = {{2, 1, 2}, {4, 2, 2}, {8, 2, 4}, {9, 3, 3}, {16, 4, 4}, {32, 4, 8}};
    // Covers a count without a row, such as 1.
    l.nupColumns = l.nupRows = 1;
    for (const CGrid& g : kGrids)
        if (g.cells == l.nupCells) {
            l.nupColumns = g.columns;
            l.nupRows = g.rows;
        }
    // These counts have twice as many rows as columns (1 by 2, 2 by 4, 4 by 8), so a page fits its
    // cell best lying on its side.
    l.cellsTurned = l.nupCells == 2 || l.nupCells == 8 || l.nupCells == 32 ? 1 : 0;
    // Two turns cancel out: 2-up in landscape is 1 ^ 1 = 0, 2-up in portrait is 0 ^ 1 = 1.
    l.sheetTurned = l.landscapeSetting ^ l.cellsTurned;
}

int LoadBooklet(RmLayoutState& l, RmPdev* pdev, IDeviceModelMgr* model)
{
    l.bindingMarginOn = Plain(pdev, kRmSettingBindingMarginOn) != 0 ? 1 : 0;
    if (l.bindingMarginOn) {
        l.bindingMargin = static_cast<uint16_t>(Plain(pdev, kRmSettingBindingMargin));
        l.creepMarginOn = Plain(pdev, kRmSettingCreepMarginOn) != 0 ? 1 : 0;
    }
    // Settings 0 and 1 are stored as sides 1 and 2, the values that the booklet placement and the
    // feed direction test for.
    switch (Plain(pdev, kRmSettingBindingSide)) {
    case 0:
        l.bindingSide = 1;
        break;
    case 1:
        l.bindingSide = 2;
        break;
    default:
        return kFail;
    }
    l.bookletTwoUp = l.nupCells > 1 ? 1 : 0;
    l.creepOn = Plain(pdev, kRmSettingCreep) != 0 ? 1 : 0;
    // Without creep, the creep size and creep margin are not read and stay as they were on entry.
    if (!l.creepOn)
        return 0;

    l.creepMarginOn = Plain(pdev, kRmSettingCreepMarginOn) != 0 ? 1 : 0;
    // Names the range used for the clamp. A thickness outside 0 to 2 keeps this one and starts
    // from a size of 0.
    const char* range = "NormalPaperCreepSize";
    switch (static_cast<uint8_t>(Plain(pdev, kRmSettingPaperThickness))) {
    case 0:
        l.creepSize = static_cast<uint16_t>(Plain(pdev, kRmSettingNormalPaperCreepSize));
        break;
    case 1:
        l.creepSize = static_cast<uint16_t>(Plain(pdev, kRmSettingThickPaperCreepSize));
        range = "ThickPaperCreepSize";
        break;
    case 2:
        l.creepSize = static_cast<uint16_t>(Plain(pdev, kRmSettingCreepSize));
        range = "CreepSize";
        break;
    default:
        l.creepSize = 0;
        break;
    }
    int32_t low = 0;
    int32_t high = 0;
    // A size of 30 in a range of 0 to 20 becomes 20. std::clamp requires low <= high, which the
    // inner max keeps true when the range is reported the wrong way round. Without a range the
    // size stands as read.
    if (GetFeatureMinMax(model, range, &low, &high))
        l.creepSize =
            static_cast<uint16_t>(std::clamp<int32_t>(l.creepSize, low, std::max(low, high)));
    if (l.creepMarginOn) {
        l.creepMargin = static_cast<uint16_t>(Plain(pdev, kRmSettingCreepMargin));
        // Unlike the creep size, a margin outside its range is not clamped but fails the load.
        if (GetFeatureMinMax(model, "CreepMarginSize", &low, &high) &&
            (l.creepMargin < low || l.creepMargin > high))
            return kFail;
    }
    return 0;
}

} // namespace

// Expects `o` with its switches at zero: flags such as `poster`, `booklet` and `dualColorOn` are
// set here but not cleared, so a record used before would carry them over. `markingFlag` is read
// and not set, so it must hold its value on entry. A failure can leave `o` partly filled.
int LoadJobOptions(RmJobOptions& o, RmPdev* pdev, uint32_t xlVersion, IDeviceModelMgr* model,
                   const RmJobData& jobData)
{
    if (model == nullptr || xlVersion < kXlVersionFirst || xlVersion > kXlVersionLast)
        return kFail;
    o.xlVersion = xlVersion;
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    if (GetVersionExW(&version)) {
        o.osMajor = static_cast<int16_t>(version.dwMajorVersion);
        o.osMinor = static_cast<int16_t>(version.dwMinorVersion);
    }
    // The name may be the record's own: copied out before the field is cleared.
    const std::u16string name(jobData.documentName.substr(
        0, std::min(jobData.documentName.size(), kRawJobDocumentChars - 1)));
    // Cleared whole because `copy` writes no terminator; the cut to kRawJobDocumentChars - 1
    // leaves room for one. EmitSubJobs hands this name to the RAW jobs it opens.
    std::fill(std::begin(o.rawJobDocument), std::end(o.rawJobDocument), u'\0');
    name.copy(o.rawJobDocument, name.size());
    o.rawJobPrinter = jobData.printer;
    o.rawJobContext = nullptr;

    if (LoadColourAndSides(o, pdev) != 0 || LoadSpecialMode(o, pdev, model) != 0)
        return kFail;
    LoadPageSwitches(o, pdev);
    if (LoadCover(o, pdev, model) != 0)
        return kFail;
    LoadHeaderFooter(o, pdev, model);
    LoadOutputAndFinishing(o, pdev, model, jobData);
    return 0;
}

int LoadLayoutState(RmLayoutState& l, RmPdev* pdev, const RmJobOptions& o, IDeviceModelMgr* model)
{
    const uint8_t binding = QueryByte(pdev, kRmSettingBindingEdge);
    if (binding > 3)
        return kFail;
    l.bindingEdge = binding;
    // The numbers do not carry over: setting 1 is mode 0, 2 stays 2 and 3 becomes 1.
    switch (Plain(pdev, kRmSettingDuplex)) {
    case 1:
        l.duplexMode = 0;
        break;
    case 2:
        l.duplexMode = 2;
        break;
    case 3:
        l.duplexMode = 1;
        break;
    default:
        return kFail;
    }
    // Comes after the switch, so an unknown duplex value still fails the load for a poster,
    // booklet or mailbox job.
    if (o.poster || o.booklet || o.jobType == kJobTypeMailBox)
        l.duplexMode = 0;

    // Eight values fold into four edge codes, with 0 for no shift: 3 joins 1, 7 joins 2, 5 and 6
    // give 3, and 8 joins 4.
    switch (Plain(pdev, kRmSettingMarginShiftEdge)) {
    case 0:
        l.marginShiftEdge = 0;
        break;
    case 1:
    case 3:
        l.marginShiftEdge = 1;
        break;
    case 2:
    case 7:
        l.marginShiftEdge = 2;
        break;
    case 5:
    case 6:
        l.marginShiftEdge = 3;
        break;
    case 4:
    case 8:
        l.marginShiftEdge = 4;
        break;
    default:
        return kFail;
    }
    if (o.poster || o.booklet ||
        (o.jobType == kJobTypeMailBox && KeyTrue(model, "*CapSupport_CONST_BOXPRINT:")))
        l.marginShiftEdge = 0;
    l.shiftFront = l.shiftBack = 0;
    // Tested after the resets above, so a poster or booklet keeps both shifts at 0 whatever the
    // settings hold.
    if (l.marginShiftEdge != 0) {
        l.shiftFront = static_cast<uint16_t>(Plain(pdev, kRmSettingShiftFront));
        l.shiftBack = static_cast<uint16_t>(Plain(pdev, kRmSettingShiftBack));
    }
    const uint8_t shiftMode = QueryByte(pdev, kRmSettingImageShiftMode);
    l.imageShiftMode = shiftMode == 1 || shiftMode == 2 ? shiftMode : 0;
    l.imageShiftX = l.imageShiftY = 0;
    if (l.imageShiftMode == 1) {
        l.imageShiftX = static_cast<int16_t>(Plain(pdev, kRmSettingImageShiftX));
        l.imageShiftY = static_cast<int16_t>(Plain(pdev, kRmSettingImageShiftY));
    }
    l.userMargins = o.userMargins;

    const int64_t resolution = Plain(pdev, kRmSettingResolution);
    // A resolution outside 1 to 65535 becomes 600 instead of failing the load.
    l.resolutionX = l.resolutionY =
        resolution <= 0 || resolution > 0xFFFF ? 600 : static_cast<uint16_t>(resolution);

    l.zoomOn = Plain(pdev, kRmSettingZoomOn) != 0 ? 1 : 0;
    // With zoom off the stored percentage is not read, so a bad one cannot fail the range test of
    // 25 to 400.
    const int64_t zoom = l.zoomOn ? Plain(pdev, kRmSettingZoom) : 100;
    l.fixedScaleOn = 0;
    l.scaleX = l.scaleY = 10000;
    if (zoom < 25 || zoom > 400)
        return kFail;
    l.zoomPercent = static_cast<uint16_t>(zoom);
    l.fitToPaper = Plain(pdev, kRmSettingFitToPaper) != 0 ? 1 : 0;

    const int64_t order = Plain(pdev, kRmSettingImageOrder);
    if (order < 0 || order > 6)
        return kFail;
    l.nupOrder = static_cast<int32_t>(order);
    const int64_t cells = Plain(pdev, kRmSettingMultipleUp);
    if (cells < 0 || cells > 0xFFFF || !OneOf(static_cast<uint16_t>(cells), kNupCounts))
        return kFail;
    l.nupCells = static_cast<uint16_t>(cells);
    // 0 hands the choice to the page orientation. The outcome must be 1 or 2, and 2 sets the
    // landscape flag.
    int64_t landscape = Plain(pdev, kRmSettingNupOrientation);
    if (landscape == 0)
        landscape = Plain(pdev, kRmSettingOrientation);
    if (landscape != 1 && landscape != 2)
        return kFail;
    l.landscapeSetting = landscape == 2 ? 1 : 0;
    const uint32_t alignment = Query(pdev, kRmSettingPageAlignment);
    // A missing value is 0xFFFFFFFF and so ends as 0, like other codes outside 1 to 4.
    l.alignment = alignment >= 1 && alignment <= 4 ? alignment : 0;

    // Stands before SetGrid so that a poster gets a grid of one cell.
    if (o.poster) {
        l.nupOrder = 0;
        l.nupCells = 1;
    }
    SetGrid(l);
    // N-up drops zoom before the fit test below, so fitting gives way just to a zoom still in
    // force: 1-up with zoom on clears `fitToPaper`, 2-up keeps it as set.
    if (l.nupCells > 1) {
        l.zoomOn = 0;
        l.zoomPercent = 100;
        l.scaleX = l.scaleY = 10000;
    }
    if (l.zoomOn)
        l.fitToPaper = 0;

    l.posterColumns = l.posterRows = 1;
    if (o.poster) {
        if (o.posterColumns < 1 || o.posterColumns > 4 || o.posterRows < 1 || o.posterRows > 4)
            return kFail;
        l.posterColumns = o.posterColumns;
        l.posterRows = o.posterRows;
        l.alignment = 0;
    }
    // Comes last because LoadBooklet derives two-up from the cell count settled above.
    if (o.booklet)
        return LoadBooklet(l, pdev, model);
    return 0;
}

// `code` is both input and output. An N-up or booklet job sets it at the job start and leaves it
// alone on later calls, while a 1-up job works it out on each call from the current orientation.
void ComputeFeedDirectionCode(const RmJobOptions& o, const RmLayoutState& l, int32_t& code,
                              bool atJobStart)
{
    const auto fromTurn = [](uint32_t a) { return a == 0 ? 1 : a == 1 ? 3 : 0; };
    if (!o.booklet) {
        if (l.nupCells < 2) {
            // A poster one row high and 2 to 4 tiles wide takes the codes the other way round: 3
            // for orientation 0 and 1 for orientation 1, where a plain page gets 1 and 3.
            if (o.poster && l.posterColumns >= 2 && l.posterColumns <= 4 && l.posterRows == 1) {
                code = l.orientation == 0 ? 3 : l.orientation == 1 ? 1 : 0;
                return;
            }
            code = fromTurn(l.orientation);
        } else if (atJobStart) {
            code = fromTurn(l.sheetTurned);
        }
        return;
    }
    if (!atJobStart)
        return;
    // Two-up goes by the turn of the sheet, other booklets by the page's orientation. For turns 0
    // and 1, binding side 1 then gives 3 and 2, and side 2 gives 4 and 1.
    const uint32_t a = l.bookletTwoUp ? l.sheetTurned : l.orientation;
    if (l.bindingSide == 1)
        code = a == 1 ? 2 : a == 0 ? 3 : 0;
    else if (l.bindingSide == 2)
        code = a == 0 ? 4 : a == 1 ? 1 : 0;
    else
        code = 0;
}

int32_t JobFeedDirectionCode(const RmLayoutState& l, int32_t sheetCode)
{
    const uint32_t g = l.nupCells < 2 ? l.orientation : l.landscapeSetting;
    const int u = g == 0 ? 2 : g == 1 ? 1 : -1;
    // Edge 3 swaps the code whatever the orientation; otherwise the edge must be 2 for orientation
    // 0 or 1 for orientation 1. A 1-up page with orientation 0, edge 2 and code 3 gets 4.
    if (l.bindingEdge != u && l.bindingEdge != 3)
        return sheetCode;
    constexpr int32_t kSwapped[] = {0, 2, 1, 4, 3};
    return sheetCode >= 1 && sheetCode <= 4 ? kSwapped[sheetCode] : sheetCode;
}

int LookupTrayEdgeClass(DeviceData* deviceData, uint16_t tray, int16_t paperSizeId,
                        uint8_t setting438)
{
    if (deviceData == nullptr)
        return 0;
    std::unique_ptr<DdObject> object;
    uint16_t kind = 0;
    if (GetDdValue(false, &deviceData->ddd, &deviceData->cdd, kDdValueTrayByNumber, &tray, &kind,
                   object) != kDdOk ||
        object == nullptr || (kind != kDdKindTrayByNumber && kind != kDdKindTrayBySetting))
        return 0;
    const auto* trayObject = std::get_if<DdTrayObject>(&object->body);
    if (trayObject == nullptr)
        return 0;
    // A paper the tray does not list has no edge of its own: no turn.
    const auto at = std::find(trayObject->papers.begin(), trayObject->papers.end(),
                              static_cast<uint16_t>(paperSizeId));
    // `papers` and `values` are matched by position, so the index is also held against the length
    // of `values`.
    const size_t index = static_cast<size_t>(at - trayObject->papers.begin());
    if (at == trayObject->papers.end() || index >= trayObject->values.size())
        return 0;
    switch (trayObject->values[index]) {
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        // Value 3 depends on the tray: tray 4 gives 1 unless `setting438` is 1, and other trays
        // give 2.
        return tray == 4 && setting438 != 1 ? 1 : 2;
    default:
        return 0;
    }
}

// The first source that names an edge wins: the staple code, then the punch code, then the tray's
// entry for the paper. If none does, the sheet is not turned.
int DecideFinishingRotation(const FinishingRotationRequest& r, DeviceData* deviceData)
{
    constexpr int16_t kShortEdgePapers[] = {9, 13, 258, 283, 1};
    constexpr int16_t kLongEdgePapers[] = {8, 12, 257, 282, 3};
    const auto byPaper = [&]() {
        return OneOf(r.paperSizeId, kShortEdgePapers)  ? 2
               : OneOf(r.paperSizeId, kLongEdgePapers) ? 1
                                                       : 0;
    };
    int edge = 0;
    switch (r.stapleCode) {
    case 0x0101:
    case 0x0202:
    case 0x1101:
    case 0x1202:
        edge = 1;
        break;
    case 0x0303:
    case 0x0404:
    case 0x1303:
    case 0x1404:
        edge = 2;
        break;
    case 0x0606:
    case 0x1606:
        // This code leaves the edge to the paper: paper 9 gives 2 and paper 8 gives 1. An unlisted
        // paper gives 0, which passes the question on to the punch code.
        edge = byPaper();
        break;
    default:
        break;
    }
    if (edge == 0) {
        switch (r.punchCode) {
        case 0x0101:
        case 0x0202:
            edge = 1;
            break;
        case 0x0303:
        case 0x0404:
            edge = 2;
            break;
        case 0x0606:
            edge = byPaper();
            break;
        default:
            break;
        }
    }
    if (edge == 0)
        edge = LookupTrayEdgeClass(deviceData, r.tray, r.paperSizeId, r.setting438);
    if (edge == 0)
        return 0;
    const int landscape = r.orientation == 1 ? 1 : 0;
    // 2-up and 8-up want the opposite edge, as their cells are turned. Edge 1 in portrait needs no
    // turn at 1-up, where 1 != 1 is false, but does at 2-up, where 1 + 0 != 2 is true.
    if (r.nupCells == 2 || r.nupCells == 8)
        return edge + landscape != 2 ? 1 : 0;
    return edge != 1 + landscape ? 1 : 0;
}

FinishingRotationRequest MakeFinishingRotationRequest(RmPdev* pdev, const RmJobOptions& o,
                                                      const RmLayoutState& l)
{
    FinishingRotationRequest r;
    r.orientation = l.orientation;
    r.tray = l.tray;
    // For size 267 the logical page's size is used, so that the paper lists and the tray lookup
    // get the page's own size.
    r.paperSizeId =
        l.physicalPage.paperSizeId == 267 ? l.logicalPage.paperSizeId : l.physicalPage.paperSizeId;
    r.setting438 = QueryByte(pdev, kRmSettingPaperClass);
    // A booklet counts as 2-up whatever its `pagesPerSheet`, because its sheet carries two halves.
    r.nupCells = o.booklet ? 2 : o.pagesPerSheet;
    r.stapleCode = static_cast<uint16_t>(o.stapleCode);
    r.punchCode = static_cast<uint16_t>(o.punchCode);
    return r;
}

} // namespace Qvpf
