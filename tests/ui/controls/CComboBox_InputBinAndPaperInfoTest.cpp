// The tray list over tray tables: the valid trays in the device's order less the hidden ones,
// tray numbers shifted past a listed Bypass, each row's paper texts, a refill only when a tray's
// paper changed, and the columns the rows are drawn in.
#include "ui/controls/CComboBox_InputBinAndPaperInfo.h"

#include <gtest/gtest.h>

#include "ui/papernames/PaperDisplayNames.h"
#include "ui/sheet/CMsgInfo.h"
#include "platform/emu/EmuWindows.h"
#include "tests/ui/papernames/PaperNamesData.h"
#include "tests/ui/sheet/DisplayFixture.h"

namespace {

using namespace Qvpf;

// Bypass is the third tray of the list; Tray5 is hidden; the device orders its trays by the macro.
constexpr std::string_view kTrayDescription = R"(*RegSubKey: TrayTest
*Feature: RESDLL
{
    *Option: Lay
    {
        *Name: "DisplayTest.dll"
    }
}
*Feature: InputBin
{
    *DefaultOption: Auto
    *Option: Auto
    {
    }
    *Option: Tray1
    {
    }
    *Option: Tray2
    {
    }
    *Option: Bypass
    {
    }
    *Option: Tray3
    {
    }
    *Option: Tray4
    {
    }
    *Option: Interposer
    {
    }
    *Option: Tray5
    {
    }
}
*Feature: ValidTray
{
    *MaxLength: 200
}
*ConstraintMacro: CM_InputBin_ADCSequence
{
    *Return: LIST(Tray4, Tray1, Tray2, Tray5, Tray3)
}
*ConstraintsArray: HiddenTray
{
    *Constraint: LIST(InputBin.Tray5,HIDE,NONE)
}
*Dialog: DLG_Test
{
    *Resource: RESDLL.Lay.300
    *ComboBox: CMB_Trays
    {
        *Feature: InputBin
        *Resource: RESDLL.Lay.1001
        *Title: RESDLL.Lay.1002
    }
}
)";

// The description's RESDLL.Lay references resolve to these ids: 300 is the dialog, 1001 the combo
// box that CTrayPage::Combo() fetches, and 1002 its title. An id changed here must change in the
// description too.
constexpr std::string_view kTrayResources = R"(
language 0x0409
dialog 300
  caption "Test"
  font 8 "MS Shell Dlg"
  rect 0 0 260 120
  style DS_SETFONT WS_POPUP WS_CAPTION
  item 1002 Static "title" 7 7 30 10
  item 1001 ComboBox "" 40 7 210 80 CBS_DROPDOWNLIST 0x210 WS_VSCROLL WS_TABSTOP
end
)";

// The description with a text added before the first occurrence of another.
std::string DescriptionWith(std::string_view before, std::string_view added)
{
    // Works on a copy, so the shared description stays as it is. The searched text must occur in
    // it: find would otherwise return npos and insert would throw std::out_of_range. The added
    // text lands directly in front of the match and has to bring its own line breaks.
    std::string description(kTrayDescription);
    description.insert(description.find(before), added);
    return description;
}

// The tray list as the page made it, and the icons it asked for.
class CRecordingTrays : public CComboBox_InputBinAndPaperInfo
{
public:
    using CComboBox_InputBinAndPaperInfo::CComboBox_InputBinAndPaperInfo;
    HICON LoadLayoutIcon(UINT id, int width, int height, UINT flags) override
    {
        // The id is noted before the real loader runs, so a request is recorded even if the load
        // yields no icon, and the list still gets what it would get without the recording.
        icons.push_back(id);
        return CComboBox_InputBinAndPaperInfo::LoadLayoutIcon(id, width, height, flags);
    }
    std::vector<UINT> icons;
};

// The tray list must read the test's tables, but the maker function below is a plain function
// pointer and is handed the page's own model. The tables therefore travel through this global,
// which CTrayPage sets before its page is opened and which is valid only while that page lives.
IDataMgr* g_data = nullptr;

// Makes a tray list for whatever control name it is asked for, without looking at the node's type;
// this suits a page whose layout holds just the one combo box.
class CTrayCreator : public IDspControlCreator
{
public:
    explicit CTrayCreator(CSystemUIInfo& info) : m_info(info) {}
    std::unique_ptr<IDspControl> Create(const std::string& name, HWND dialog, const std::string&,
                                        void*) override
    {
        return std::make_unique<CRecordingTrays>(&m_info, g_data, dialog, name, 1);
    }

private:
    CSystemUIInfo& m_info;
};

// Leaves the data manager it is given unused, since the controls take theirs from g_data.
std::unique_ptr<IDspControlCreator> MakeTrayCreator(IDataMgr&, CSystemUIInfo& info)
{
    return std::make_unique<CTrayCreator>(info);
}

// The page over the description; the tray list's data manager answers the paper settings from
// its tables and forwards the rest to the page's model.
class CTrayPage
{
public:
    // The display fixture is built first from the description and the resources. If it did not
    // come up, the tables stay unconnected, which is why the tests assert f.ready before they
    // touch anything else.
    explicit CTrayPage(std::string_view description = kTrayDescription)
        : f(description, kTrayResources)
    {
        if (!f.ready)
            return;
        // The tables forward to objects that the fixture owns, so f has to outlive data. Declaring
        // f first ensures this, because members are destroyed in reverse order.
        data.SetDeviceModelMgr(f.model.get());
        data.SetCstHandler(f.handler.get());
        data.SetLayoutHandler(&f.layout);
        // The delimiters mark the part of a display name that a row leaves out: with "()" the type
        // "Plain (64-105 gsm)" shows as "Plain" and the size "A4 (210x297mm)" as "A4".
        data.strings = {{kIdsFeedLongEdge, u"LEF"},
                        {kIdsFeedShortEdge, u"SEF"},
                        {kIdsSizeDelimiters, u"()"},
                        {kIdsTypeDelimiters, u"()"}};
        // The unit for custom sizes: "*Size:100000,148000" below shows as "100x148mm", so the
        // stored numbers are thousandths of a millimetre.
        data.featureAttributes["Units.DefaultOption"] = {"mm"};
        data.names = {{"InputBin", u"Paper &Tray"},
                      {"InputBin.Auto", u"Auto"},
                      {"InputBin.Tray1", u"Tray 1"},
                      {"InputBin.Tray2", u"Tray 2"},
                      {"InputBin.Bypass", u"Bypass"},
                      {"InputBin.Tray3", u"Tray 3"},
                      {"InputBin.Tray4", u"Tray 4"},
                      {"InputBin.Interposer", u"Interposer"},
                      {"InputBin.Tray5", u"Tray 5"},
                      {"PaperType.Plain", u"Plain (64-105 gsm)"},
                      {"PaperType.Recycled", u"Recycled"},
                      {"PaperColor.White", u"White"},
                      {"PaperColor.Blue", u"Blue"},
                      {"BypassPaperType.Heavy", u"Heavy (106-163 gsm)"},
                      {"OHPPaperTypeDisplayName", u"Transparency"}};
        data.sizeBases = {{"A4", u"A4 (210x297mm)"}, {"A5", u"A5"}};
        // The entries without a suffix serve the rows that have no tray number: PaperType and
        // PaperColor the Auto row, BypassPaperType the Bypass row. The _TrayN entries go by the
        // device's tray number, not by the option's name, so PaperSize_Tray1 belongs to the option
        // Tray4 in the default description. No _Tray3 entry exists because a listed Bypass takes
        // that number.
        data.settings = {{"PDLKind", "RDK"},
                         {"PaperType", "Recycled"},
                         {"PaperColor", "Blue"},
                         {"BypassPaperType", "Heavy"},
                         {"PaperSize_Tray1", "A4"},
                         {"PaperDirection_Tray1", "LEF"},
                         {"PaperType_Tray1", "Plain"},
                         {"PaperColor_Tray1", "White"},
                         {"PaperSize_Tray2", "*Size:100000,148000"},
                         {"PaperDirection_Tray2", "SEF"},
                         {"PaperType_Tray2", "OHP"},
                         {"PaperSize_Tray4", "A5"},
                         {"PaperDirection_Tray4", "SEF"},
                         {"PaperType_Tray4", "Plain"},
                         {"PaperSize_Tray5", "A4"},
                         {"PaperDirection_Tray5", "LEF"}};
        g_data = &data;
        // The maker in force is kept and put back by the destructor, so that later tests get the
        // controls they expect. The replacement has to be in place before Open() creates the
        // page's controls.
        m_previous = GetControlCreatorMaker();
        SetControlCreatorMaker(&MakeTrayCreator);
    }
    ~CTrayPage() { SetControlCreatorMaker(m_previous); }

    HWND Combo() { return GetDlgItem(f.window, 1001); }
    // Gives null before the page is open, when it has no controls, or when its first control is of
    // another class, so callers assert the result before using it.
    CRecordingTrays* Trays()
    {
        if (f.display == nullptr || f.display->Controls().empty())
            return nullptr;
        return dynamic_cast<CRecordingTrays*>(f.display->Controls().front().get());
    }
    void Update()
    {
        // The update request goes straight to the display rather than through the message queue,
        // so its effects can be checked as soon as Update() returns. The page must be open by
        // then.
        CMsgInfo update(kWmUpdateRequest, 0, 0, f.window);
        (void)f.display->OnMessage(update);
    }

    QvTest::CDisplayFixture f;
    QvTest::CPaperNamesData data;

private:
    ControlCreatorMaker m_previous = nullptr;
};

TEST(CComboBox_InputBinAndPaperInfoTest, TraysAreNumberedPastAListedBypassAndShowTheirPaper)
{
    CTrayPage page;
    ASSERT_TRUE(page.f.ready);
    ASSERT_NE(page.f.Open(), nullptr);
    CRecordingTrays* trays = page.Trays();
    ASSERT_NE(trays, nullptr);
    // Opening the page writes this setting: the macro's order Tray4, Tray1, Tray2, Tray5, Tray3
    // without the hidden Tray5. A mark follows the last name as well, which the reader of the text
    // depends on.
    EXPECT_EQ(page.f.Setting("ValidTray"), "Tray4#Tray1#Tray2#Tray3#");
    EXPECT_EQ(trays->GetValidTrays(),
              (std::vector<std::string>{"Tray4", "Tray1", "Tray2", "Tray3"}));

    // Tray4 and Tray1 come before Bypass (the third tray listed) and keep their places, the
    // later ones move up one: Tray4 is tray 1, Tray1 tray 2, Tray2 tray 4, Tray3 tray 5.
    const std::vector<std::u16string> items = {
        u"Auto Recycled Blue",  u"Tray 1 100x148mm SEF Transparency",
        u"Tray 2 A5 SEF Plain", u"Bypass Heavy",
        u"Tray 3 A4 LEF",       u"Tray 4 A4 LEF Plain White",
        u"Interposer",
    };
    // A row joins name, size, feed direction, type and colour, and leaves out what has no setting.
    // Tray 1 is tray 2, so it shows the custom size, SEF and the type OHP, which takes its name
    // from OHPPaperTypeDisplayName. Tray 3 is tray 5, which has a size and a direction but no
    // type, so its row ends at LEF.
    EXPECT_EQ(QvEmu::ReadList(page.Combo()).items, items);
    // Indexed by row, in the list's order and not the device's: Tray3 sits in row 4 with number 5,
    // Tray4 in row 5 with number 1. Auto, Bypass and Interposer have no tray number and give -1.
    const int32_t indices[] = {-1, 2, 4, -1, 5, 1, -1};
    for (uint32_t position = 0; position < std::size(indices); ++position) {
        SCOPED_TRACE(position);
        EXPECT_EQ(trays->GetTrayIndex(position), indices[position]);
    }
    // The hidden option has no record although _Tray5 settings exist: those belong to the device's
    // tray number 5, which is the option Tray3.
    EXPECT_EQ(trays->FindTrayInfo("Tray5"), nullptr);

    // The user's choice goes through the engine as for every option list.
    ASSERT_TRUE(QvEmu::PickItemText(page.Combo(), u"Tray 4 A4 LEF Plain White"));
    (void)QvEmu::PumpMessages();
    // Read after the queue is pumped, so that whatever the choice posted has been handled. The
    // setting holds the option's name, not the text of the row.
    EXPECT_EQ(page.f.Setting("InputBin"), "Tray4");
}

TEST(CComboBox_InputBinAndPaperInfoTest, WithoutAListedBypassTheFirstValidTrayIsTwo)
{
    // A second constraint array in front of the first hides Bypass as well, leaving six rows:
    // Auto, Tray1 to Tray4 and Interposer.
    CTrayPage page(DescriptionWith("*ConstraintsArray: HiddenTray",
                                   "*ConstraintsArray: HiddenBypass\n{\n"
                                   "    *Constraint: LIST(InputBin.Bypass,HIDE,NONE)\n}\n"));
    ASSERT_TRUE(page.f.ready);
    ASSERT_NE(page.f.Open(), nullptr);
    CRecordingTrays* trays = page.Trays();
    ASSERT_NE(trays, nullptr);
    // Tray 1, Tray 2, Tray 3, Tray 4 at positions 1, 2, 3, 4.
    const int32_t indices[] = {-1, 3, 4, 5, 2, -1};
    for (uint32_t position = 0; position < std::size(indices); ++position) {
        SCOPED_TRACE(position);
        EXPECT_EQ(trays->GetTrayIndex(position), indices[position]);
    }
    // Row 4 is the option Tray4, now number 2, so it shows the _Tray2 paper that the Tray 1 row
    // shows when Bypass is listed.
    EXPECT_EQ(QvEmu::ReadList(page.Combo()).items[4], u"Tray 4 100x148mm SEF Transparency");
}

TEST(CComboBox_InputBinAndPaperInfoTest, APaperChangeRefillsTheListAndNothingElseDoes)
{
    CTrayPage page;
    ASSERT_TRUE(page.f.ready);
    ASSERT_NE(page.f.Open(), nullptr);
    CRecordingTrays* trays = page.Trays();
    ASSERT_NE(trays, nullptr);
    // A refill drops the items' data: the mark shows whether the list was rebuilt.
    (void)SendMessageW(page.Combo(), CB_SETITEMDATA, 0, 77);
    page.Update();
    // No setting has changed since the list was filled, so the update keeps the rows and with them
    // the mark on item 0.
    EXPECT_FALSE(trays->RowsChanged());
    EXPECT_EQ(QvEmu::ReadList(page.Combo()).data[0], 77u);

    // The device's tray 1 is the option Tray4, so this one setting alters row 5 of the list.
    page.data.settings["PaperType_Tray1"] = "Recycled";
    page.Update();
    EXPECT_TRUE(trays->RowsChanged());
    const QvEmu::CListView list = QvEmu::ReadList(page.Combo());
    // The mark is gone from item 0 too, although only row 5 has a new text: the whole list is
    // rebuilt, not just the changed row. Item data set from outside does not survive this.
    EXPECT_EQ(list.data[0], 0u);
    EXPECT_EQ(list.items[5], u"Tray 4 A4 LEF Recycled White");
}

TEST(CComboBox_InputBinAndPaperInfoTest, ColumnsSitAtFixedUnitsOrFollowTheirContents)
{
    CTrayPage page;
    ASSERT_TRUE(page.f.ready);
    ASSERT_NE(page.f.Open(), nullptr);
    CRecordingTrays* trays = page.Trays();
    ASSERT_NE(trays, nullptr);
    // Only the horizontal fields matter. Left and right are both scaled by the dialog font's
    // width, so one call to MapDialogRect turns two column positions, size at 71 and type at 123,
    // into pixels.
    RECT units{71, 0, 123, 0};
    RECT colour{164, 0, 0, 0};
    ASSERT_TRUE(MapDialogRect(page.f.window, &units));
    ASSERT_TRUE(MapDialogRect(page.f.window, &colour));
    // The row's right edge in pixels, as the caller hands it in. With fixed columns it bounds the
    // last text of a row.
    const int right = 400;
    // Tray 4 (tray 1) has a colour, Tray 1 (tray 2) none: its type runs to the row's end.
    const auto coloured = trays->LayOutRow("Tray4", 5, right);
    // The size text starts 14 pixels after its column. That distance is in pixels and does not
    // scale with the dialog font, unlike the column itself.
    EXPECT_EQ(coloured.size.left, units.left + 14);
    EXPECT_EQ(coloured.type.left, units.right);
    EXPECT_EQ(coloured.type.right, colour.left);
    EXPECT_EQ(coloured.color.right, right);
    EXPECT_EQ(trays->LayOutRow("Tray1", 1, right).type.right, right);
    // A Bypass row has a type but no size, so its size rectangle has no width and the type may run
    // to the row's end.
    const auto bypass = trays->LayOutRow("Bypass", 3, right);
    EXPECT_EQ(bypass.size.right, bypass.size.left);
    EXPECT_EQ(bypass.type.right, right);
    // An Interposer row has no paper at all, so its type rectangle is empty too.
    const auto interposer = trays->LayOutRow("Interposer", 6, right);
    EXPECT_EQ(interposer.type.right, interposer.type.left);
    // Finding the text at position 0 is a test for a prefix: the tip begins with the name of the
    // current option, which is still the default Auto.
    EXPECT_EQ(trays->GetToolTipText().rfind(u"Auto", 0), 0u);

    // With the extension the columns follow the widest texts, and a row wider than the combo
    // widens the dropped list to it.
    page.data.settings["pfsst_UseComboBoxExtension"] = "On";
    // The long text serves as both the setting's value and its display name, as the name is looked
    // up under "PaperColor." plus the value. Tray number 1 puts it in the Tray4 row, and the
    // changed paper makes the next update rebuild the rows.
    page.data.settings["PaperColor_Tray1"] =
        "A much longer colour name than the combo has room for";
    page.data.names["PaperColor.A much longer colour name than the combo has room for"] =
        u"A much longer colour name than the combo has room for";
    page.Update();
    const auto& columns = trays->GetColumns();
    // Eight dialog units of space follow the widest text of the name column, here "Interposer".
    RECT gap{0, 0, 8, 0};
    ASSERT_TRUE(MapDialogRect(page.f.window, &gap));
    EXPECT_EQ(columns.name, trays->MeasureText(u"Interposer") + gap.right);
    // A row's width is the icon, the four columns and 18 pixels of fixed spacing.
    EXPECT_EQ(columns.row, GetSystemMetrics(SM_CXSMICON) + columns.name + columns.size +
                               columns.type + columns.color + 14 + 4);
    // The same row and right edge as in the fixed layout, with another result: Tray1 has no
    // colour, yet its type now ends with its own column, and the colour ends at the row's full
    // width instead of at 400.
    const auto wide = trays->LayOutRow("Tray1", 1, right);
    EXPECT_EQ(wide.size.left, GetSystemMetrics(SM_CXSMICON) + columns.name + 14 + 4);
    EXPECT_EQ(wide.type.right, wide.type.left + columns.type);
    EXPECT_EQ(wide.color.right, columns.row);
    // The long colour makes the row wider than the combo box, so the closed box cuts it off and
    // the dropped list is widened to the row's width.
    EXPECT_TRUE(trays->IsTextTruncated());
    EXPECT_EQ(trays->GetDroppedWidth(), columns.row);
}

TEST(CComboBox_InputBinAndPaperInfoTest,
     AnInterposerTipShowsItsNameOnlyAndFeedIconsTurnOnAFaceDownPath)
{
    CTrayPage page;
    ASSERT_TRUE(page.f.ready);
    ASSERT_NE(page.f.Open(), nullptr);
    CRecordingTrays* trays = page.Trays();
    ASSERT_NE(trays, nullptr);
    ASSERT_TRUE(QvEmu::PickItemText(page.Combo(), u"Interposer"));
    (void)QvEmu::PumpMessages();
    const std::u16string tip = trays->GetToolTipText();
    // An Interposer has no paper texts, so the tip is its name padded to the name column and
    // nothing more. The length check below shows that padding was really added, as comparing with
    // PadToColumn alone would not.
    EXPECT_EQ(tip, trays->PadToColumn(u"Interposer", trays->GetColumns().name));
    EXPECT_GT(tip.size(), std::u16string_view(u"Interposer").size());

    // With an empty path the icon matches the feed value; both paths that begin with FB swap the
    // two icons. A value other than SEF and LEF loads nothing.
    const struct
    {
        const char* value;
        const char* path;
        UINT icon; // 0: none asked for
    } cases[] = {
        {"SEF", "", kIconFeedShortEdge},
        {"LEF", "", kIconFeedLongEdge},
        {"SEF", "FB", kIconFeedLongEdge},
        {"LEF", "FB_BF_PATH", kIconFeedShortEdge},
        {"Other", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + "/" + c.path);
        page.data.settings["pfsst_FeedDirection"] = c.path;
        // Icons loaded for the page or an earlier case are dropped first, so the comparison also
        // proves that one call loads at most one icon.
        trays->icons.clear();
        (void)trays->LoadFeedDirectionIcon(c.value);
        EXPECT_EQ(trays->icons, c.icon != 0 ? std::vector<UINT>{c.icon} : std::vector<UINT>{});
    }
}

TEST(CComboBox_InputBinAndPaperInfoTest, AValidTrayTextWithoutItsLastMarkLosesItsLastTray)
{
    CTrayPage page;
    ASSERT_TRUE(page.f.ready);
    // Built directly, without a window and without opening the page, since reading the valid trays
    // needs just the settings.
    CComboBox_InputBinAndPaperInfo trays(&page.f.info, &page.data, nullptr, "CMB_Trays", 0);
    // A name counts once its '#' is found. Tray1 has one and is kept; Tray2 ends the text without
    // one and is dropped. Whoever writes this setting must therefore close the last name too.
    page.data.settings["ValidTray"] = "Tray1#Tray2";
    trays.LoadValidTrays();
    EXPECT_EQ(trays.GetValidTrays(), std::vector<std::string>{"Tray1"});
}

TEST(CComboBox_InputBinAndPaperInfoTest, BypassShowsTheTypeOfTheFeatureItsListAndDeviceUse)
{
    // Adds a node for the second list name in front of the ordinary tray list, so that both names
    // used in the cases exist in the layout.
    CTrayPage page(DescriptionWith("    *ComboBox: CMB_Trays",
                                   "    *ComboBox: CMB_D009_OHPPaperTray\n"
                                   "    {\n        *Feature: InputBin\n    }\n"));
    ASSERT_TRUE(page.f.ready);
    // The three features hold different types, so the resulting text tells which was read: Heavy
    // comes from BypassPaperType, Thin from PaperType and Film from OHPPaperType.
    page.data.names["PaperType.Thin"] = u"Thin (52-63 gsm)";
    page.data.names["OHPPaperType.Film"] = u"Film";
    page.data.settings["PaperType"] = "Thin";
    page.data.settings["OHPPaperType"] = "Film";
    // CMB_Trays reads BypassPaperType under both device kinds. The other list does so under RDK,
    // but under PS it reads PaperType while Bypass is chosen and OHPPaperType otherwise. The value
    // OHP has a text under RDK and none under PS, and without a device kind the text is empty.
    const struct
    {
        const char* list;
        const char* pdl; // nullptr: unreadable
        const char* bin;
        const char* bypassType;
        std::u16string_view text;
    } cases[] = {
        {"CMB_Trays", "RDK", "Bypass", "Heavy", u"Heavy"},
        {"CMB_Trays", "PS", "Bypass", "Heavy", u"Heavy"},
        {"CMB_D009_OHPPaperTray", "RDK", "Bypass", "Heavy", u"Heavy"},
        {"CMB_D009_OHPPaperTray", "PS", "Bypass", "Heavy", u"Thin"},
        {"CMB_D009_OHPPaperTray", "PS", "Tray1", "Heavy", u"Film"},
        {"CMB_Trays", nullptr, "Bypass", "Heavy", u""},
        {"CMB_Trays", "RDK", "Bypass", "OHP", u"Transparency"},
        {"CMB_Trays", "PS", "Bypass", "OHP", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + "/" + (c.pdl != nullptr ? c.pdl : "-") + "/" + c.bin +
                     "/" + c.bypassType);
        // The settings carry over from case to case, so the device kind is either set or removed
        // each time. Removing the entry is what makes it unreadable.
        if (c.pdl != nullptr)
            page.data.settings["PDLKind"] = c.pdl;
        else
            page.data.settings.erase("PDLKind");
        page.data.settings["InputBin"] = c.bin;
        page.data.settings["BypassPaperType"] = c.bypassType;
        // A fresh list made after its settings are in place, so nothing kept from the previous
        // case can decide the text.
        CComboBox_InputBinAndPaperInfo trays(&page.f.info, &page.data, nullptr, c.list, 1);
        EXPECT_EQ(trays.GetBypassPaperTypeText(), c.text);
    }
}

} // namespace
