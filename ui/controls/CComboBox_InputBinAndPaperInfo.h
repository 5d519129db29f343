// The tray list of the paper pages: each "InputBin" option with the paper loaded in that tray in
// aligned columns (size and feed direction, type, colour) and a feed-direction icon; Auto with the
// paper chosen in the settings, Bypass with its paper type.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/CComboBox.h"
#include "ui/sheet/CToolTip.h"

namespace Qvpf {

// Feed-direction icons of the layout's resource modules.
inline constexpr UINT kIconFeedShortEdge = 22720;
inline constexpr UINT kIconFeedLongEdge = 22721;

// One row's paper texts, empty where there is none.
class CTrayInfo
{
public:
    virtual ~CTrayInfo() = default;

    std::u16string paperType;
    std::u16string paperSize;
    std::u16string paperColor;
};

class CComboBox_InputBinAndPaperInfo : public CComboBox
{
public:
    // `showPaperForAuto`: the Auto entry shows the paper type and colour of the settings.
    CComboBox_InputBinAndPaperInfo(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                                   std::string layoutName, uint8_t showPaperForAuto);
    ~CComboBox_InputBinAndPaperInfo() override;

    // Binds with the control's own tooltip (the page's is not used), then stores the trays the
    // constraints leave shown, in the device's order, in "ValidTray" and reads them back.
    bool Init(CToolTip* tooltip) override;
    // The base update, then the whole list repainted at once.
    LRESULT OnUpdate(CMsgInfo& message) override;
    // Measures the rows and refills the list when the options, the binding or a tray's paper
    // changed.
    void UpdateWindow(uint32_t flags, bool valueChanged) override;
    void DrawItemIcons(DRAWITEMSTRUCT& item) override;
    void DrawItemText(DRAWITEMSTRUCT& item) override;
    void AttachToolTip(CToolTip* tooltip) override;
    // The current entry's name and paper, each padded with blanks to its column.
    std::u16string GetToolTipText() override;

    // "kw#kw#..." of the tray order ("@CM_InputBin_ADCSequence") less the hidden trays, stored as
    // "ValidTray".
    void BuildValidTrayList();
    // The keywords of "ValidTray", each up to its "#"; what follows the last "#" is dropped.
    void LoadValidTrays();
    // The tray index of the entry at the list position: its place among the valid trays, one
    // more from the listed Bypass on (always one more without one); -1 for no valid tray.
    [[nodiscard]] int32_t GetTrayIndex(uint32_t listPosition);
    // Texts of the tray numbered as the composition maps the index.
    [[nodiscard]] std::u16string GetTraySizeText(int32_t index);
    [[nodiscard]] std::u16string GetTrayTypeText(int32_t index);
    [[nodiscard]] std::u16string GetTrayColorText(int32_t index);
    [[nodiscard]] bool HasTrayColor(int32_t index);
    [[nodiscard]] std::u16string GetBypassPaperTypeText();
    // "OHP" on an RDK device.
    [[nodiscard]] bool IsOhpPaperType(const std::string& value);
    // Every listed entry's texts and the columns' widths; sets the rows-changed flag when a
    // row's texts differ from the last measurement.
    void MeasureTrays();
    // 22720 for "SEF", 22721 for "LEF" (swapped on a face-down path); null for another value.
    HICON LoadFeedDirectionIcon(const std::string& value);
    // The text with as many blanks as bring it nearest the column's width (pixels).
    [[nodiscard]] std::u16string PadToColumn(const std::u16string& text, int width);

    [[nodiscard]] const std::vector<std::string>& GetValidTrays() const { return m_validTrays; }
    [[nodiscard]] bool RowsChanged() const { return m_rowsChanged != 0; }
    // Pixels: name, size, type and colour columns, and the whole row.
    struct Columns
    {
        int name = 0;
        int size = 0;
        int type = 0;
        int color = 0;
        int row = 0;
    };
    [[nodiscard]] const Columns& GetColumns() const { return m_columns; }
    // Where a row's paper texts go between the item's right edge and the columns; an empty range
    // (left == right) draws nothing.
    struct Range
    {
        int left = 0;
        int right = 0;
    };
    struct RowLayout
    {
        Range size;
        Range type;
        Range color;
    };
    [[nodiscard]] RowLayout LayOutRow(const std::string& keyword, uint32_t listPosition,
                                      int itemRight);
    // The row texts of an entry; null before it was measured or for an entry without a tray.
    [[nodiscard]] const CTrayInfo* FindTrayInfo(const std::string& keyword) const;

private:
    // The device's tray number of the index, in decimal.
    [[nodiscard]] std::string TrayNumber(int32_t index);
    [[nodiscard]] std::string Setting(const std::string& feature);
    [[nodiscard]] std::u16string OhpName();
    [[nodiscard]] int DialogUnitsX(int units);
    // The entry at the list position draws paper columns (a numbered tray); its tray index.
    [[nodiscard]] bool IsNumberedTray(const std::string& keyword, uint32_t listPosition,
                                      int32_t& index);
    void DrawColumn(const DRAWITEMSTRUCT& item, const std::u16string& text, Range range);

    std::vector<std::string> m_validTrays;
    uint8_t m_showPaperForAuto;
    std::map<std::string, std::unique_ptr<CTrayInfo>> m_trays;
    Columns m_columns;
    CToolTip m_ownToolTip;
    std::u16string m_ambiguousSizes;
    uint32_t m_rowsChanged = 0;
};

} // namespace Qvpf
