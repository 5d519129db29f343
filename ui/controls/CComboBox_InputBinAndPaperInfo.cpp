// The tray and paper list.
#include "ui/controls/CComboBox_InputBinAndPaperInfo.h"

#include <algorithm>

#include "core/constraints/CConstraint.h"
#include "core/constraints/CCstOptionsInfo.h"
#include "core/interfaces/ICstHandler.h"
#include "core/interfaces/IDataMgr.h"
#include "ui/papernames/PaperDisplayNames.h"
#include "ui/settings/UiQueries.h"
#include "platform/WinUser.h"

namespace Qvpf {

namespace {

constexpr const char* kFeatureInputBin = "InputBin";
constexpr const char* kSettingValidTray = "ValidTray";
constexpr const char* kTrayOrderMacro = "@CM_InputBin_ADCSequence";
constexpr const char* kSettingFeedDirection = "pfsst_FeedDirection";
constexpr const char* kBypassTrayList = "CMB_D009_OHPPaperTray";

constexpr std::string_view kAuto = "Auto";
constexpr std::string_view kAutoTypeColor = "Auto_Type_Color";
constexpr std::string_view kBypass = "Bypass";
constexpr std::string_view kInterposer = "Interposer";

// Column starts without the extension, in horizontal dialog units.
constexpr int kSizeColumnUnits = 71;
// Without the extension these fixed starts are used, so the columns don't depend on the measured
// texts.
constexpr int kTypeColumnUnits = 123;
constexpr int kColorColumnUnits = 164;
// Added to each measured column width, so that neighbouring columns don't touch even where both
// hold their longest text.
constexpr int kColumnGapUnits = 8;

// An empty column adds neither text nor blank, so rows without paper data keep the plain option
// name.
void AppendColumn(std::u16string& text, const std::u16string& column)
{
    if (!column.empty())
        text += u" " + column;
}

} // namespace

// A nonzero showPaperForAuto gives the Auto row the paper type and colour of the current settings;
// with 0 that row shows its name alone.
CComboBox_InputBinAndPaperInfo::CComboBox_InputBinAndPaperInfo(CSystemUIInfo* systemUIInfo,
                                                               IDataMgr* dataMgr, HWND dialog,
                                                               std::string layoutName,
                                                               uint8_t showPaperForAuto)
    : CComboBox(systemUIInfo, dataMgr, dialog, std::move(layoutName)),
      m_showPaperForAuto(showPaperForAuto)
{}

CComboBox_InputBinAndPaperInfo::~CComboBox_InputBinAndPaperInfo() = default;

// The tooltip passed in is ignored: this control brings its own, because AttachToolTip creates it
// with settings that suit the padded columns.
bool CComboBox_InputBinAndPaperInfo::Init(CToolTip* /*tooltip*/)
{
    // A second call must stop here, since LoadValidTrays appends to m_validTrays without clearing
    // it and would list the trays twice.
    if (HasDspInfo())
        return true;
    if (!CComboBox::Init(&m_ownToolTip))
        return false;
    // The order matters: the first call writes the ValidTray setting that the second one reads
    // back.
    BuildValidTrayList();
    LoadValidTrays();
    return true;
}

// A null tooltip and one that cannot be created end the same way: the base gets null, which
// detaches.
void CComboBox_InputBinAndPaperInfo::AttachToolTip(CToolTip* tooltip)
{
    // Any width: the padded columns must stay on one line.
    if (tooltip == nullptr || !tooltip->Create(GetControlWindow(), -1)) {
        CComboBox::AttachToolTip(nullptr);
        return;
    }
    CComboBox::AttachToolTip(tooltip);
}

// Writes the trays in the macro's order, less those a constraint hides, to the ValidTray setting
// as one string. A '#' follows each name, the last one included, as LoadValidTrays expects.
void CComboBox_InputBinAndPaperInfo::BuildValidTrayList()
{
    IDataMgr* data = GetDataMgr();
    if (data == nullptr)
        return;
    std::vector<std::string> hidden;
    CCstOptionsInfo rules;
    ICstHandler* handler = data->GetCstHandler();
    // Without a handler, or when the check returns false, nothing counts as hidden and the macro's
    // order is taken whole.
    if (handler != nullptr && handler->CheckArraysEx(kFeatureInputBin, rules))
        for (const CCstOptionsInfo::Entry& entry : rules.GetList())
            if (entry.level == kActionHide)
                hidden.push_back(entry.key);
    std::vector<std::string> order;
    // A failed macro may have left some entries behind; clearing them means an empty tray list is
    // stored rather than a partial one.
    if (!data->EvaluateMacro(kTrayOrderMacro, kFeatureInputBin, order))
        order.clear();
    std::string text;
    for (const std::string& tray : order)
        if (std::find(hidden.begin(), hidden.end(), tray) == hidden.end())
            text += tray + "#";
    (void)data->SetCurrentOptionString(kSettingValidTray, text);
}

// Splits at each '#' and drops whatever follows the last one. "A#B#" gives "A" (start 0, mark 1)
// and "B" (start 2, mark 3); the search from 4 then finds nothing and ends the loop.
void CComboBox_InputBinAndPaperInfo::LoadValidTrays()
{
    const std::string text = Setting(kSettingValidTray);
    size_t start = 0;
    for (size_t mark = text.find('#'); mark != std::string::npos; mark = text.find('#', start)) {
        m_validTrays.push_back(text.substr(start, mark - start));
        start = mark + 1;
    }
}

// Turns a list position into the tray's number, counted from 1, or -1 when the option is not among
// the valid trays. The place in m_validTrays is raised by one from the Bypass position on. With
// Auto, T1, T2, Bypass, T3 shown and T1, T2, T3 valid, Bypass counts as 3: T2 has place 2 and
// stays 2, T3 has place 3 and becomes 4.
int32_t CComboBox_InputBinAndPaperInfo::GetTrayIndex(uint32_t listPosition)
{
    const CDspInfo* info = GetDspInfo();
    if (info == nullptr)
        return -1;
    // Bypass counts among the listed trays, Auto entries do not.
    int32_t bypass = -1;
    int32_t counted = 0;
    for (uint32_t i = 0; i < info->GetOptionCount(); ++i) {
        const std::string& key = info->GetOptionKey(i);
        if (info->GetOptionState(i) == kDspStateHidden || key == kAuto || key == kAutoTypeColor)
            continue;
        ++counted;
        if (key == kBypass) {
            bypass = counted;
            break;
        }
    }
    // List positions leave out hidden options, so the position must go through OptionAt before it
    // can index the option list.
    const std::string& key = info->GetOptionKey(OptionAt(listPosition));
    const auto found = std::find(m_validTrays.begin(), m_validTrays.end(), key);
    if (found == m_validTrays.end())
        return -1;
    const auto place = static_cast<int32_t>(found - m_validTrays.begin()) + 1;
    return place < bypass ? place : place + 1;
}

// The index is the one from GetTrayIndex; the result is the number used in the "..._Tray" setting
// names. The data manager must be present and the index not negative, as neither is checked here.
std::string CComboBox_InputBinAndPaperInfo::TrayNumber(int32_t index)
{
    return std::to_string(MapTrayNumberByComposition(*GetDataMgr(), static_cast<uint32_t>(index)));
}

// Without a size name the whole text is empty, so a direction never stands alone. With one, the
// separating blank stays even if the direction is empty.
std::u16string CComboBox_InputBinAndPaperInfo::GetTraySizeText(int32_t index)
{
    if (GetDataMgr() == nullptr)
        return {};
    const std::string tray = TrayNumber(index);
    std::u16string size;
    if (!GetPaperSizeDisplayName("PaperSize_Tray" + tray, size, *GetDataMgr(), m_ambiguousSizes))
        return {};
    std::u16string direction;
    (void)GetFeedDirectionDisplayName("PaperDirection_Tray" + tray, direction, *GetDataMgr());
    return size + u" " + direction;
}

std::u16string CComboBox_InputBinAndPaperInfo::GetTrayTypeText(int32_t index)
{
    if (GetDataMgr() == nullptr)
        return {};
    const std::string feature = "PaperType_Tray" + TrayNumber(index);
    // Tested before the ordinary lookup, because in this case the name comes from OhpName instead
    // of the paper type's own display name.
    if (IsOhpPaperType(Setting(feature)))
        return OhpName();
    std::u16string type;
    (void)GetPaperTypeDisplayName(feature, type, *GetDataMgr());
    return type;
}

std::u16string CComboBox_InputBinAndPaperInfo::GetTrayColorText(int32_t index)
{
    if (GetDataMgr() == nullptr)
        return {};
    std::u16string colour;
    (void)GetPaperColorDisplayName("PaperColor_Tray" + TrayNumber(index), colour, *GetDataMgr());
    return colour;
}

// Tells whether the colour lookup succeeds, which GetTrayColorText does not report. MeasureTrays
// asks here first, so that a failed lookup leaves the colour column empty.
bool CComboBox_InputBinAndPaperInfo::HasTrayColor(int32_t index)
{
    if (GetDataMgr() == nullptr)
        return false;
    std::u16string colour;
    return GetPaperColorDisplayName("PaperColor_Tray" + TrayNumber(index), colour, *GetDataMgr());
}

// Picks the feature that holds the bypass paper type, then turns its value into a display name. An
// unreadable PDLKind, an unreadable tray in the PostScript case or a value without a display name
// gives an empty text.
std::u16string CComboBox_InputBinAndPaperInfo::GetBypassPaperTypeText()
{
    IDataMgr* data = GetDataMgr();
    std::string pdl;
    if (data == nullptr || data->GetSetting("PDLKind", pdl) != S_OK)
        return {};
    std::string feature = "BypassPaperType";
    // A PostScript device's transparency tray list follows the tray chosen.
    if (GetName() == kBypassTrayList && pdl == "PS") {
        std::string bin;
        if (data->GetSetting(kFeatureInputBin, bin) != S_OK)
            return {};
        // In that list, choosing Bypass as the tray makes the general PaperType apply; with
        // another tray the type comes from OHPPaperType.
        feature = bin == kBypass ? "PaperType" : "OHPPaperType";
    }
    const std::string value = Setting(feature);
    std::u16string text;
    if (IsOhpPaperType(value))
        text = OhpName();
    else if (!data->GetOptionDisplayNameStr(feature, value, text, 0))
        return {};
    RemoveDelimitedPart(text, kIdsTypeDelimiters, *data, EDelimitedPart::WeightsOnly);
    return text;
}

// Both conditions are needed: the value "OHP" under another PDLKind goes through the normal
// display name lookup.
bool CComboBox_InputBinAndPaperInfo::IsOhpPaperType(const std::string& value)
{
    return value == "OHP" && GetDataMgr() != nullptr &&
           SettingEquals(*GetDataMgr(), "PDLKind", "RDK");
}

// Rebuilds the cached texts of the shown rows and the column widths taken from them. UpdateWindow,
// the drawing methods and the tip read this cache, so it has to run before them. Without option
// info or a data manager it returns early and leaves the old rows and widths as they were.
void CComboBox_InputBinAndPaperInfo::MeasureTrays()
{
    m_rowsChanged = 0;
    const CDspInfo* info = GetDspInfo();
    IDataMgr* data = GetDataMgr();
    if (info == nullptr || data == nullptr)
        return;
    Columns widest;
    uint32_t position = 0;
    for (uint32_t i = 0; i < info->GetOptionCount(); ++i) {
        if (info->GetOptionState(i) == kDspStateHidden)
            continue;
        // Counted for each shown option, also one skipped further down, so that it stays equal to
        // the position UpdateWindow gives the row in the list.
        const uint32_t listPosition = position++;
        const std::string& key = info->GetOptionKey(i);
        CTrayInfo texts;
        if (key == kAuto) {
            if (m_showPaperForAuto != 0) {
                const std::string type = Setting("PaperType");
                // The type column stays empty for "None", so the Auto row does not show a type
                // that was not chosen.
                if (type != "None") {
                    if (IsOhpPaperType(type))
                        texts.paperType = OhpName();
                    else
                        (void)GetPaperTypeDisplayName("PaperType", texts.paperType, *data);
                }
                if (!data->GetOptionDisplayNameStr("PaperColor", Setting("PaperColor"),
                                                   texts.paperColor, 0))
                    texts.paperColor.clear();
            }
        } else if (key == kBypass) {
            texts.paperType = GetBypassPaperTypeText();
        } else if (key != kInterposer) {
            const int32_t index = GetTrayIndex(listPosition);
            // The row is neither cached nor measured, and a text cached for this key earlier stays
            // in m_trays.
            if (index < 0)
                continue;
            texts.paperSize = GetTraySizeText(index);
            texts.paperType = GetTrayTypeText(index);
            if (HasTrayColor(index))
                texts.paperColor = GetTrayColorText(index);
        }
        // The subscript inserts a null pointer for a new key, which must be filled before the
        // comparison below. Interposer gets a row too, with empty texts.
        std::unique_ptr<CTrayInfo>& row = m_trays[key];
        if (row == nullptr)
            row = std::make_unique<CTrayInfo>();
        // Compared before the row is overwritten; a difference makes UpdateWindow refill the list
        // even if the options themselves are the same. A new row counts as changed only if it has
        // some text.
        if (row->paperType != texts.paperType || row->paperSize != texts.paperSize ||
            row->paperColor != texts.paperColor)
            m_rowsChanged = 1;
        *row = texts;
        // An empty column adds no width, so it is not measured.
        const auto widen = [this](int& width, const std::u16string& text) {
            if (!text.empty())
                width = std::max(width, MeasureText(text));
        };
        widen(widest.name, FormattedOptionText(i));
        widen(widest.size, texts.paperSize);
        widen(widest.type, texts.paperType);
        widen(widest.color, texts.paperColor);
    }
    // The gap is added to empty columns as well, so no column is narrower than the gap.
    const int gap = DialogUnitsX(kColumnGapUnits);
    m_columns.name = widest.name + gap;
    m_columns.size = widest.size + gap;
    m_columns.type = widest.type + gap;
    m_columns.color = widest.color + gap;
    // Must add up to the same sum as the column starts in LayOutRow, or the last column is cut off
    // or leaves a blank strip. The 14 pixels scale with the resolution (21 at 144 dots per inch),
    // the 4 do not.
    m_columns.row = GetSystemMetrics(SM_CXSMICON) + m_columns.name + m_columns.size +
                    m_columns.type + m_columns.color + 14 * DpiX() / 96 + 4;
}

// Measures first, because the result decides both whether the list is refilled and how wide it
// drops. It ends in CCtrlBase::UpdateWindow, passing over CComboBox::UpdateWindow, whose own
// refill does not know the paper columns.
void CComboBox_InputBinAndPaperInfo::UpdateWindow(uint32_t flags, bool valueChanged)
{
    MeasureTrays();
    const HWND combo = GetControlWindow();
    CDspInfo* info = GetDspInfo();
    if (info != nullptr &&
        ((flags & (kChangeRebound | kChangeOptions)) != 0 || m_rowsChanged != 0)) {
        (void)SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        for (uint32_t i = 0; i < info->GetOptionCount(); ++i) {
            if (info->GetOptionState(i) == kDspStateHidden)
                continue;
            const std::string& key = info->GetOptionKey(i);
            std::u16string text = FormattedOptionText(i);
            // An Interposer row is cached with empty texts, so leaving it out here gives the same
            // string; a null row simply keeps the option name.
            const CTrayInfo* row = key != kInterposer ? FindTrayInfo(key) : nullptr;
            if (row != nullptr) {
                AppendColumn(text, row->paperSize);
                AppendColumn(text, row->paperType);
                AppendColumn(text, row->paperColor);
            }
            (void)SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
    }
    if (GetDataMgr() != nullptr)
        CollectAmbiguousPaperSizeNames(m_ambiguousSizes, *GetDataMgr());
    // Compares the room from the item's left edge to the button's right edge with the full row.
    // For a row of 284 pixels, 200 available means cut off and a dropped width of 284; 300
    // available means it fits and the width stays 300.
    if (IsSwitchOn(kSettingUseComboBoxExtension)) {
        COMBOBOXINFO box{};
        box.cbSize = sizeof(box);
        // An unreadable combo has no room: the rows count as cut off.
        const int available =
            GetComboBoxInfo(combo, &box) ? box.rcButton.right - box.rcItem.left : 0;
        SetTextTruncated(available < m_columns.row);
        SetDroppedWidth(IsTextTruncated() ? m_columns.row : available);
    }
    // The list holds no hidden options, so the current option's index has to become a position
    // among the shown ones.
    if (info != nullptr)
        (void)SendMessageW(combo, CB_SETCURSEL, info->CountShown(info->GetCurrentIndex()), 0);
    CCtrlBase::UpdateWindow(flags, valueChanged);
    // Comes last because the tip depends on the truncation flag and the column widths set above.
    UpdateToolTip();
}

// Repaints at once after the base's update, since a tray's paper can change while the selected
// option stays the same. The "::" is needed: the member UpdateWindow would otherwise hide the
// Windows function.
LRESULT CComboBox_InputBinAndPaperInfo::OnUpdate(CMsgInfo& message)
{
    (void)CCtrlBase::OnUpdate(message);
    (void)InvalidateRect(GetControlWindow(), nullptr, TRUE);
    (void)::UpdateWindow(GetControlWindow());
    return 0;
}

// The index is written only when the keyword is none of the three fixed ones, and it may then be
// -1, so use it only after a true result.
bool CComboBox_InputBinAndPaperInfo::IsNumberedTray(const std::string& keyword,
                                                    uint32_t listPosition, int32_t& index)
{
    if (keyword == kAuto || keyword == kBypass || keyword == kInterposer)
        return false;
    index = GetTrayIndex(listPosition);
    return index >= 0;
}

// Gives the horizontal range of each paper column for one row. With the extension the starts
// follow the measured widths, otherwise fixed dialog units, and the row then ends at the item's
// right edge.
CComboBox_InputBinAndPaperInfo::RowLayout
CComboBox_InputBinAndPaperInfo::LayOutRow(const std::string& keyword, uint32_t listPosition,
                                          int itemRight)
{
    const int dpi = DpiX();
    const bool extension = IsSwitchOn(kSettingUseComboBoxExtension);
    int sizeStart = 0;
    int typeStart = 0;
    int colorStart = 0;
    int rowEnd = 0;
    if (extension) {
        // With a 16 pixel icon, columns of 80, 60, 70 and 40 and 96 dots per inch, size starts at
        // 16 + 80 + 14 + 4 = 114, type at 174 and colour at 244. The row ends at 284, which leaves
        // the colour its full 40.
        sizeStart = GetSystemMetrics(SM_CXSMICON) + m_columns.name + 14 * dpi / 96 + 4;
        typeStart = sizeStart + m_columns.size;
        colorStart = typeStart + m_columns.type;
        rowEnd = m_columns.row;
    } else {
        // The direction icon is drawn at the size column's start, so the text begins 14 scaled
        // pixels to its right.
        sizeStart = DialogUnitsX(kSizeColumnUnits) + 14 * dpi / 96;
        typeStart = DialogUnitsX(kTypeColumnUnits);
        colorStart = DialogUnitsX(kColorColumnUnits);
        rowEnd = itemRight;
    }
    RowLayout layout;
    int32_t index = -1;
    if (IsNumberedTray(keyword, listPosition, index)) {
        const CTrayInfo* row = FindTrayInfo(keyword);
        // Without the extension a tray without a colour gives its type the rest of the row.
        const bool typeToEnd = !extension && (row == nullptr || row->paperColor.empty());
        layout.size = {sizeStart, typeStart};
        layout.type = {typeStart, typeToEnd ? rowEnd : colorStart};
        layout.color = {colorStart, rowEnd};
    } else if (keyword == kBypass) {
        // MeasureTrays gives Bypass a type only, so that text may run on over the colour column.
        layout.type = {typeStart, rowEnd};
    } else if (keyword == kAuto && m_showPaperForAuto != 0) {
        layout.type = {typeStart, colorStart};
        layout.color = {colorStart, rowEnd};
    }
    return layout;
}

void CComboBox_InputBinAndPaperInfo::DrawItemText(DRAWITEMSTRUCT& item)
{
    // The base gets a copy, because it takes the item by reference and may change it, while the
    // columns below need the original rectangle.
    DRAWITEMSTRUCT name = item;
    CComboBox::DrawItemText(name);
    const CDspInfo* info = GetDspInfo();
    if (info == nullptr)
        return;
    const std::string& key = info->GetOptionKey(OptionAt(item.itemID));
    const CTrayInfo* row = FindTrayInfo(key);
    if (row == nullptr)
        return;
    const RowLayout layout = LayOutRow(key, item.itemID, item.rcItem.right);
    DrawColumn(item, row->paperSize, layout.size);
    DrawColumn(item, row->paperType, layout.type);
    DrawColumn(item, row->paperColor, layout.color);
}

// The range is in device context coordinates and replaces the item's left and right edges; only
// the vertical extent comes from the item. Text too long for its range ends in an ellipsis.
void CComboBox_InputBinAndPaperInfo::DrawColumn(const DRAWITEMSTRUCT& item,
                                                const std::u16string& text, Range range)
{
    if (text.empty() || range.right <= range.left)
        return;
    RECT rect = item.rcItem;
    rect.left = range.left;
    rect.right = range.right;
    (void)SetBkMode(item.hDC, TRANSPARENT);
    (void)DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &rect,
                    DT_SINGLELINE | DT_VCENTER | DT_WORD_ELLIPSIS);
}

// The state icon is drawn for any row, the feed direction icon only for a numbered tray, between
// its name and its size.
void CComboBox_InputBinAndPaperInfo::DrawItemIcons(DRAWITEMSTRUCT& item)
{
    DrawStateIcon(item);
    const CDspInfo* info = GetDspInfo();
    int32_t index = -1;
    if (info == nullptr ||
        !IsNumberedTray(info->GetOptionKey(OptionAt(item.itemID)), item.itemID, index))
        return;
    // Read from the settings at each drawing, not from the cached row, which holds only the
    // direction's name as part of the size text.
    const HICON icon = LoadFeedDirectionIcon(Setting("PaperDirection_Tray" + TrayNumber(index)));
    if (icon == nullptr)
        return;
    // Lies 14 scaled pixels left of the size text in LayOutRow: with a 16 pixel icon and a name
    // column of 80 the icon is at 100 and the text at 114. Change both places together.
    const int x = IsSwitchOn(kSettingUseComboBoxExtension)
                      ? GetSystemMetrics(SM_CXSMICON) + m_columns.name + 4
                      : DialogUnitsX(kSizeColumnUnits);
    (void)DrawIcon(item.hDC, x, item.rcItem.top, icon);
    (void)DestroyIcon(icon);
}

// Values other than "SEF" and "LEF" have no icon, and the result is then null.
HICON CComboBox_InputBinAndPaperInfo::LoadFeedDirectionIcon(const std::string& value)
{
    if (value != "SEF" && value != "LEF")
        return nullptr;
    const std::string path = Setting(kSettingFeedDirection);
    const bool turned = path == "FB" || path == "FB_BF_PATH";
    // A turned feed path swaps the two icons: "SEF" gives the short edge normally and the long
    // edge when turned, "LEF" the reverse.
    const bool shortEdge = (value == "SEF") != turned;
    // The caller destroys the icon after drawing it, so it must not be loaded with LR_SHARED.
    return LoadLayoutIcon(shortEdge ? kIconFeedShortEdge : kIconFeedLongEdge, 0, 0, 0);
}

// Lines up the current row in a single string by filling each column with blanks to its measured
// width. Without a cached row, and for Interposer, only the padded name is returned.
std::u16string CComboBox_InputBinAndPaperInfo::GetToolTipText()
{
    const CDspInfo* info = GetDspInfo();
    if (info == nullptr || info->GetOptionCount() == 0)
        return {};
    const uint32_t current = info->GetCurrentIndex();
    const std::string& key = info->GetOptionKey(current);
    std::u16string text = PadToColumn(FormattedOptionText(current), m_columns.name);
    const CTrayInfo* row = key != kInterposer ? FindTrayInfo(key) : nullptr;
    if (row == nullptr)
        return text;
    return text + PadToColumn(row->paperSize, m_columns.size) +
           PadToColumn(row->paperType, m_columns.type) +
           PadToColumn(row->paperColor, m_columns.color);
}

// Adds the number of blanks that comes nearest to the column width. For a width of 60, a text of
// 37 and a blank of 4 pixels, (23 + 2) / 4 = 6.25 is cut to 6 blanks. A text wider than the column
// gets none.
std::u16string CComboBox_InputBinAndPaperInfo::PadToColumn(const std::u16string& text, int width)
{
    const int blank = MeasureText(u" ");
    // Also keeps the division below from dividing by zero when the blank could not be measured.
    if (blank <= 0)
        return text;
    const double blanks = (width - MeasureText(text) + blank * 0.5) / blank;
    return text + std::u16string(blanks > 0 ? static_cast<size_t>(blanks) : 0, u' ');
}

// Uses find, since a subscript would insert an empty entry. The row stays owned by m_trays, and
// the next MeasureTrays may rewrite its texts.
const CTrayInfo* CComboBox_InputBinAndPaperInfo::FindTrayInfo(const std::string& keyword) const
{
    const auto found = m_trays.find(keyword);
    return found != m_trays.end() ? found->second.get() : nullptr;
}

// Callers cannot tell a failed read from an empty value; both come back empty.
std::string CComboBox_InputBinAndPaperInfo::Setting(const std::string& feature)
{
    std::string value;
    if (GetDataMgr() == nullptr || GetDataMgr()->GetSetting(feature, value) != S_OK)
        value.clear();
    return value;
}

std::u16string CComboBox_InputBinAndPaperInfo::OhpName()
{
    std::u16string name;
    if (GetDataMgr() == nullptr ||
        !GetDataMgr()->GetDisplayNameStr("OHPPaperTypeDisplayName", name))
        name.clear();
    return name;
}

// The pixel width depends on the dialog's font: where its average character is 6 pixels wide, 8
// units make 8 * 6 / 4 = 12. A failed conversion gives 0.
int CComboBox_InputBinAndPaperInfo::DialogUnitsX(int units)
{
    RECT rect{0, 0, units, 0};
    if (!MapDialogRect(GetDialogWindow(), &rect))
        return 0;
    return rect.right;
}

} // namespace Qvpf
