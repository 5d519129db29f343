// The punching, stapling and binding-margin adapters.
#include "core/ddm/CDdmAdpt_Finishing.h"

#include <algorithm>
#include <string>

namespace Qvpf {

namespace {

// Translates numeric finishing items into the text options PunchHoleInMenu, StapleInMenu, 1Staple
// and 2Staple, and back. The adapters add no fields of their own, so several items are different
// views of one stored option. Staple and punch edges share one table of codes, and their getters
// ask the mixed-size items 342 and 343 before they look at a position. The binding edge is kept as
// the code of item 267 and converted by two tables that have to stay inverse to each other.
constexpr DdmItemId kPunchHoleItem = 445;
constexpr DdmItemId kTabCoatItem = 1360;
constexpr DdmItemId kMixStapleItem = 342;
constexpr DdmItemId kMixPunchItem = 343;
constexpr DdmItemId kPunchEdgeItem = 344;
constexpr DdmItemId kStapleEdgeItem = 326;
constexpr DdmItemId kMarginEdgeItem = 325;
constexpr DdmItemId kOrientationItem = 7;
constexpr DdmItemId kPunchHoleItems[] = {kPunchHoleItem};
constexpr DdmItemId kTabCoatItems[] = {kTabCoatItem};
constexpr DdmItemId kMixStapleItems[] = {kMixStapleItem};
constexpr DdmItemId kMixPunchItems[] = {kMixPunchItem};
constexpr DdmItemId kPunchEdgeItems[] = {kPunchEdgeItem};
constexpr DdmItemId kStapleEdgeItems[] = {kStapleEdgeItem};
constexpr DdmItemId kMarginEdgeItems[] = {kMarginEdgeItem};

constexpr int32_t kOffOn[] = {0, 1};
constexpr int32_t kPunchHoleValues[] = {0, 2, 1};
constexpr int32_t kMixStapleValues[] = {0, 1, 2, 3, 4};
constexpr int32_t kPunchEdgeValues[] = {0, 257, 514, 771, 1028, 1542};
constexpr int32_t kMarginEdgeValues[] = {0, 1, 2, 3, 4};
constexpr DdmItemId kMarginCodeItem = 267;
constexpr DdmItemId kPagesPerSheetItem = 295;

// Edge codes by staple menu option and position option; within a menu option the last row also
// stands for a position not listed.
struct EdgeCodeRow
{
    const char* menu;
    const char* positionFeature;
    const char* position;
    int32_t code;
};

// Codes are unique across the table, so a staple code can be looked up without its menu option.
// Each Stapless code is the matching Staple code plus 4096 (774 and 4870), and each Staple4 code
// the Staple2 code plus 2056 (257 and 2313). Row order matters because the last row is the
// fallback: 516 for Staple1, 3084 for Staple4.
constexpr EdgeCodeRow kEdgeCodes[] = {
    {"Staple1", "1Staple", "P_TL_L_TL", 774},    {"Staple1", "1Staple", "P_TL_L_TR", 259},
    {"Staple1", "1Staple", "P_BL_L_TL", 515},    {"Staple1", "1Staple", "P_TR_L_BR", 260},
    {"Staple1", "1Staple", "P_BR_L_BL", 516},    {"Staple2", "2Staple", "P_T_L_R", 257},
    {"Staple2", "2Staple", "P_B_L_L", 514},      {"Staple2", "2Staple", "P_L_L_T", 771},
    {"Staple2", "2Staple", "P_R_L_B", 1028},     {"Staple4", "2Staple", "P_T_L_R", 2313},
    {"Staple4", "2Staple", "P_B_L_L", 2570},     {"Staple4", "2Staple", "P_L_L_T", 2827},
    {"Staple4", "2Staple", "P_R_L_B", 3084},     {"Stapless1", "1Staple", "P_TL_L_TL", 4870},
    {"Stapless1", "1Staple", "P_TL_L_TR", 4355}, {"Stapless1", "1Staple", "P_BL_L_TL", 4611},
    {"Stapless1", "1Staple", "P_TR_L_BR", 4356}, {"Stapless1", "1Staple", "P_BR_L_BL", 4612},
    {"Stapless2", "2Staple", "P_T_L_R", 4353},   {"Stapless2", "2Staple", "P_B_L_L", 4610},
    {"Stapless2", "2Staple", "P_L_L_T", 4867},   {"Stapless2", "2Staple", "P_R_L_B", 5124},
};

// The codes of mixed-size stapling, for item 342 values 1 to 4.
constexpr int32_t kMixedStapleCodes[] = {1542, 1799, 5638, 5895};
constexpr int32_t kMixedPunchCode = 1542;
// Punch positions share the two-point staple positions.
constexpr const char* kPunchRowsMenu = "Staple2";
constexpr const char* kFourPointMenu = "Staple4";

// The row of a code, within one menu option when one is named.
const EdgeCodeRow* RowOfCode(int32_t code, const char* menu = nullptr)
{
    const auto row =
        std::find_if(std::begin(kEdgeCodes), std::end(kEdgeCodes), [&](const EdgeCodeRow& r) {
            // The menu filter limits punching to two-point positions: 774 is a staple code but has
            // no row under Staple2. The string_view makes this a comparison of text, not of
            // addresses.
            return r.code == code && (menu == nullptr || std::string_view(r.menu) == menu);
        });
    return row != std::end(kEdgeCodes) ? row : nullptr;
}

const EdgeCodeRow* RowOfPosition(std::string_view menu, std::string_view position)
{
    const auto row =
        std::find_if(std::begin(kEdgeCodes), std::end(kEdgeCodes), [&](const EdgeCodeRow& r) {
            // Both parts are needed, since a position name recurs under several menu options:
            // P_T_L_R is 257 under Staple2, 2313 under Staple4 and 4353 under Stapless2.
            return r.menu == menu && r.position == position;
        });
    return row != std::end(kEdgeCodes) ? row : nullptr;
}

const EdgeCodeRow* LastRowOf(std::string_view menu)
{
    // Searches from the end to find the fallback row. A null result also tells the caller that the
    // option, such as Off, has no edge codes.
    const auto row = std::find_if(std::rbegin(kEdgeCodes), std::rend(kEdgeCodes),
                                  [&](const EdgeCodeRow& r) { return r.menu == menu; });
    return row != std::rend(kEdgeCodes) ? &*row : nullptr;
}

// Margin codes of item 267 for the edge values 1 to 4, by orientation (item 7) and the class of
// the pages per sheet (item 295).
struct MarginRule
{
    int32_t orientation;
    int32_t pagesClass;
    int32_t codes[4];
};

// Every code here must map back through kEdgeOfMarginCode to the edge it was chosen for: edge 2 in
// the first rule gives code 8, and entry 8 of that table is 2.
constexpr MarginRule kMarginRules[] = {
    {1, 1, {6, 8, 1, 2}},
    {1, 2, {5, 4, 3, 7}},
    {2, 1, {5, 4, 3, 7}},
    {2, 2, {6, 8, 1, 2}},
};

// The edge each margin code 0 to 8 shows.
constexpr int32_t kEdgeOfMarginCode[] = {0, 3, 4, 3, 2, 1, 1, 4, 2};

// 1 for square grids of pages, 2 for the others, 0 for counts of neither.
int32_t PagesClass(int32_t pages)
{
    switch (pages) {
    case 1:
    case 4:
    case 9:
    case 16:
        return 1;
    case 2:
    case 8:
    case 32:
        return 2;
    default:
        return 0;
    }
}

} // namespace

// --- Punch kind ---

CDdmAdpt_PunchHoleSetting::CDdmAdpt_PunchHoleSetting(IDeviceModelMgr& owner, DdmValueKind kind,
                                                     uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kPunchHoleItems, kPunchHoleValues)
{}

HRESULT CDdmAdpt_PunchHoleSetting::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                              int32_t* value)
{
    std::string_view punch;
    if (value == nullptr || FAILED(ReadOption(devmode, devmodeSize, "PunchHoleInMenu", punch)))
        return E_FAIL;
    // None reads as 0 just like 2Hole, so this item cannot tell that punching is off; item 344
    // reports that with its own 0.
    if (punch == "None" || punch == "2Hole")
        *value = 0;
    else if (punch == "4Hole")
        *value = 1;
    else if (punch == "3Hole")
        *value = 2;
    else if (punch == "CoilPunch" || punch == "CoilPunchTab")
        *value = 3;
    else
        return E_FAIL;
    return S_OK;
}

HRESULT CDdmAdpt_PunchHoleSetting::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                              int32_t value)
{
    constexpr const char* kHoles[] = {"2Hole", "4Hole", "3Hole"};
    const char* option = nullptr;
    if (value >= 0 && value < 3) {
        option = kHoles[value];
    } else if (value == 3) {
        // Coil punching keeps the tab paper choice.
        int32_t tab = 0;
        // Has to be read before the write, because item 1360 is derived from the option about to
        // be replaced. With CoilPunchTab stored, a set of 3 writes it again; with 2Hole stored it
        // writes CoilPunch.
        if (FAILED(ReadItem(devmode, devmodeSize, kTabCoatItem, tab)))
            return E_FAIL;
        option = tab != 0 ? "CoilPunchTab" : "CoilPunch";
    } else {
        return E_FAIL;
    }
    (void)WriteOption(devmode, devmodeSize, "PunchHoleInMenu", option);
    return S_OK;
}

// --- Coil punching on tab paper ---

CDdmAdpt_UseTabCoatPaper::CDdmAdpt_UseTabCoatPaper(IDeviceModelMgr& owner, DdmValueKind kind,
                                                   uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kTabCoatItems, kOffOn)
{}

HRESULT CDdmAdpt_UseTabCoatPaper::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                             int32_t* value)
{
    std::string_view punch;
    if (value == nullptr || FAILED(ReadOption(devmode, devmodeSize, "PunchHoleInMenu", punch)))
        return E_FAIL;
    *value = punch == "CoilPunchTab" ? 1 : 0;
    return S_OK;
}

HRESULT CDdmAdpt_UseTabCoatPaper::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                             int32_t value)
{
    if (value == 1)
        return WriteOption(devmode, devmodeSize, "PunchHoleInMenu", "CoilPunchTab");
    int32_t tab = 0;
    // Turning tab paper off must not disturb other punch kinds: CoilPunchTab becomes CoilPunch,
    // while 3Hole or None stays and the call still succeeds.
    if (FAILED(ReadItem(devmode, devmodeSize, kTabCoatItem, tab)))
        return E_FAIL;
    return tab == 1 ? WriteOption(devmode, devmodeSize, "PunchHoleInMenu", "CoilPunch") : S_OK;
}

// --- Mixed-size stapling ---

CDdmAdpt_MixStaple::CDdmAdpt_MixStaple(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kMixStapleItems, kMixStapleValues)
{}

HRESULT CDdmAdpt_MixStaple::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                       int32_t* value)
{
    if (value == nullptr)
        return E_FAIL;
    *value = 0;
    std::string_view text;
    // The order of the tests matters because text is reused: it is compared with True before the
    // second read overwrites it. An unreadable option counts as no mixed stapling and gives 0 with
    // S_OK.
    if (FAILED(ReadOption(devmode, devmodeSize, "EnableMixSizePrint", text)) || text != "True" ||
        FAILED(ReadOption(devmode, devmodeSize, "StapleInMenu", text)))
        return S_OK;
    // A staple option without a value of its own, Staple4 included, reads as 2.
    if (text == "Staple1")
        *value = 1;
    else if (text == "Stapless1")
        *value = 3;
    else if (text == "Stapless2")
        *value = 4;
    else if (text != "Off")
        *value = 2;
    return S_OK;
}

HRESULT CDdmAdpt_MixStaple::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                       int32_t value)
{
    constexpr const char* kStaples[] = {"Off", "Staple1", "Staple2", "Stapless1", "Stapless2"};
    // The value indexes kStaples, so its order has to match the getter. Values outside 1 to 4
    // switch stapling off instead of failing.
    const char* staple = value >= 1 && value <= 4 ? kStaples[value] : kStaples[0];
    // The mixed-size switch stays; what the write answered is not passed on.
    (void)WriteOption(devmode, devmodeSize, "StapleInMenu", staple);
    return S_OK;
}

// --- Mixed-size punching ---

CDdmAdpt_MixPunch::CDdmAdpt_MixPunch(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kMixPunchItems, kOffOn)
{}

HRESULT CDdmAdpt_MixPunch::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                      int32_t* value)
{
    if (value == nullptr)
        return E_FAIL;
    std::string_view text;
    // Unlike in the mixed staple getter, an unreadable option is passed on as a failure, and the
    // caller's value is left untouched.
    if (const HRESULT status = ReadOption(devmode, devmodeSize, "EnableMixSizePrint", text);
        FAILED(status))
        return status;
    if (text != "True") {
        *value = 0;
        return S_OK;
    }
    if (const HRESULT status = ReadOption(devmode, devmodeSize, "PunchHoleInMenu", text);
        FAILED(status))
        return status;
    *value = text != "None" ? 1 : 0;
    return S_OK;
}

HRESULT CDdmAdpt_MixPunch::SetItemInt(DEVMODEW*, DWORD, DdmItemId, int32_t)
{
    // The getter derives this item from two options, so there is nothing to store. The punch edge
    // setter directs its code 1542 at this item.
    return S_OK;
}

// --- Punch edge ---

CDdmAdpt_PunchEdge::CDdmAdpt_PunchEdge(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kPunchEdgeItems, kPunchEdgeValues)
{}

HRESULT CDdmAdpt_PunchEdge::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                       int32_t* value)
{
    if (value == nullptr)
        return E_FAIL;
    std::string_view text;
    // Off is tested first so that a position left in 2Staple is not reported as a punch edge.
    if (SUCCEEDED(ReadOption(devmode, devmodeSize, "PunchHoleInMenu", text)) && text == "None") {
        *value = 0;
        return S_OK;
    }
    int32_t mixed = 0;
    if (SUCCEEDED(ReadItem(devmode, devmodeSize, kMixPunchItem, mixed)) && mixed == 1) {
        *value = kMixedPunchCode;
        return S_OK;
    }
    if (FAILED(ReadOption(devmode, devmodeSize, "2Staple", text)))
        return E_FAIL;
    // The position option is shared with two-point stapling, so an edge set through item 326 shows
    // here too: P_L_L_T reads as 771. An unlisted position is an error, without the fallback that
    // staple edges have.
    const EdgeCodeRow* row = RowOfPosition(kPunchRowsMenu, text);
    if (row == nullptr)
        return E_FAIL;
    *value = row->code;
    return S_OK;
}

HRESULT CDdmAdpt_PunchEdge::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                       int32_t value)
{
    if (value == 0)
        return WriteOption(devmode, devmodeSize, "PunchHoleInMenu", "None");
    if (value == kMixedPunchCode)
        return WriteItem(devmode, devmodeSize, kMixPunchItem, 1);
    // A position alone does not switch punching on.
    const EdgeCodeRow* row = RowOfCode(value, kPunchRowsMenu);
    if (row == nullptr)
        return E_FAIL;
    return WriteOption(devmode, devmodeSize, row->positionFeature, row->position);
}

// --- Staple edge ---

CDdmAdpt_StapleEdge::CDdmAdpt_StapleEdge(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kStapleEdgeItems)
{}

HRESULT CDdmAdpt_StapleEdge::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                        int32_t* value)
{
    if (value == nullptr)
        return E_FAIL;
    *value = 0;
    int32_t mixed = 0;
    // A nonzero item 342 takes precedence over the position options. Its value 3 picks the third
    // code, 5638.
    if (SUCCEEDED(ReadItem(devmode, devmodeSize, kMixStapleItem, mixed)) && mixed >= 1 &&
        mixed <= 4) {
        *value = kMixedStapleCodes[mixed - 1];
        return S_OK;
    }
    std::string_view text;
    if (FAILED(ReadOption(devmode, devmodeSize, "StapleInMenu", text)))
        return S_OK;
    // The last row serves twice: it names the position option to read, 1Staple or 2Staple, and it
    // is the fallback. Off and unknown options have no row and keep the 0 set above.
    const EdgeCodeRow* last = LastRowOf(text);
    if (last == nullptr)
        return S_OK;
    // Copied because text receives the position next, while the menu name is still needed for the
    // row lookup.
    const std::string menu(text);
    if (FAILED(ReadOption(devmode, devmodeSize, last->positionFeature, text)))
        return E_FAIL;
    const EdgeCodeRow* row = RowOfPosition(menu, text);
    *value = (row != nullptr ? row : last)->code;
    return S_OK;
}

HRESULT CDdmAdpt_StapleEdge::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                        int32_t value)
{
    if (value == 0)
        return WriteOption(devmode, devmodeSize, "StapleInMenu", "Off");
    // Mixed codes are not in kEdgeCodes and need their own search. For 5638 the index is 2, so
    // item 342 is set to 3, which stands for Stapless1.
    const auto mixed = std::find(std::begin(kMixedStapleCodes), std::end(kMixedStapleCodes), value);
    if (mixed != std::end(kMixedStapleCodes))
        return WriteItem(devmode, devmodeSize, kMixStapleItem,
                         static_cast<int32_t>(mixed - std::begin(kMixedStapleCodes)) + 1);
    const EdgeCodeRow* row = RowOfCode(value);
    if (row == nullptr)
        return E_FAIL;
    // Code 259 selects Staple1 and stores P_TL_L_TR in 1Staple. The answer is that of the position
    // write alone.
    if (std::string_view(row->menu) != kFourPointMenu) {
        (void)WriteOption(devmode, devmodeSize, "StapleInMenu", row->menu);
        return WriteOption(devmode, devmodeSize, row->positionFeature, row->position);
    }
    // Four-point stapling is no mixed-size stapling.
    const HRESULT item = WriteItem(devmode, devmodeSize, kMixStapleItem, 0);
    // Must follow the write of item 342: a 0 there stores Off in StapleInMenu, which this line
    // replaces with Staple4. In the reverse order stapling would end up off.
    const HRESULT staple = WriteOption(devmode, devmodeSize, "StapleInMenu", row->menu);
    const HRESULT place = WriteOption(devmode, devmodeSize, row->positionFeature, row->position);
    // The three writes are attempted regardless of each other's result; a failed position is
    // reported before a failed menu option, and that before item 342.
    for (const HRESULT status : {place, staple, item}) {
        if (FAILED(status))
            return status;
    }
    return S_OK;
}

// Supplies the codes at run time, since the four-point ones depend on the available options. They
// are appended, so what the vector already holds stays in front. The lists are not derived from
// kEdgeCodes, so a new row there needs an entry here too.
bool CDdmAdpt_StapleEdge::GetItemValues(DdmItemId, std::vector<int32_t>& values)
{
    constexpr int32_t kStapleCodes[] = {0,    774,  259,  260,  516,  515,  257,  514,  771, 1028,
                                        4870, 4355, 4356, 4612, 4611, 4353, 4610, 4867, 5124};
    constexpr int32_t kFourPointCodes[] = {2313, 2570, 2827, 3084};
    values.insert(values.end(), std::begin(kStapleCodes), std::end(kStapleCodes));
    if (IsOptionAvailable("StapleInMenu", kFourPointMenu))
        values.insert(values.end(), std::begin(kFourPointCodes), std::end(kFourPointCodes));
    values.insert(values.end(), std::begin(kMixedStapleCodes), std::end(kMixedStapleCodes));
    return true;
}

// --- Binding margin edge ---

CDdmAdpt_MarginEdge::CDdmAdpt_MarginEdge(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kMarginEdgeItems, kMarginEdgeValues)
{}

HRESULT CDdmAdpt_MarginEdge::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                        int32_t* value)
{
    int32_t code = 0;
    // The code indexes the table, so the range test has to precede the lookup. The layout is not
    // needed, since a code names one edge: both 5 and 6 read as 1.
    if (value == nullptr || FAILED(ReadItem(devmode, devmodeSize, kMarginCodeItem, code)) ||
        code < 0 || code >= static_cast<int32_t>(std::size(kEdgeOfMarginCode)))
        return E_FAIL;
    *value = kEdgeOfMarginCode[code];
    return S_OK;
}

HRESULT CDdmAdpt_MarginEdge::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                        int32_t value)
{
    if (value == 0)
        return WriteItem(devmode, devmodeSize, kMarginCodeItem, 0);
    if (value < 1 || value > 4)
        return E_FAIL;
    // Unreadable items count as one page per sheet, portrait.
    int32_t pages = 1;
    if (FAILED(ReadItem(devmode, devmodeSize, kPagesPerSheetItem, pages)))
        pages = 1;
    int32_t orientation = 1;
    if (FAILED(ReadItem(devmode, devmodeSize, kOrientationItem, orientation)))
        orientation = 1;
    const int32_t pagesClass = PagesClass(pages);
    for (const MarginRule& rule : kMarginRules) {
        // Landscape with 4 pages per sheet has class 1 and uses the third rule, so edge 2 stores
        // code 4. The layout is read at this moment, so orientation and pages per sheet have to be
        // in place before the edge is set.
        if (rule.orientation == orientation && rule.pagesClass == pagesClass)
            return WriteItem(devmode, devmodeSize, kMarginCodeItem, rule.codes[value - 1]);
    }
    // Reached for page counts of class 0, such as 6, and for orientations other than 1 and 2; no
    // code is written.
    return E_FAIL;
}

} // namespace Qvpf
