// Owner-drawn combo boxes on a dialog, driven as a user drives them: hidden options are left out
// of the list and of every list position, disabled ones are drawn grey, marked ones carry their
// icon, a choice runs its option's dialog even when it was current, and the combo-box extension
// widens the dropped list for a cut-off text.
#include "ui/controls/CComboBox.h"

#include <gtest/gtest.h>

#include "ui/sheet/CMsgInfo.h"
#include "ui/sheet/CToolTip.h"
#include "platform/emu/EmuWindows.h"
#include "tests/ui/sheet/DisplayFixture.h"

namespace {

using namespace Qvpf;

// Pick's options B to F carry one rule's action each.
constexpr std::string_view kComboDescription = R"(*RegSubKey: ComboTest
*Feature: RESDLL
{
    *Option: Lay
    {
        *Name: "DisplayTest.dll"
    }
}
*Feature: Pick
{
    *DefaultOption: A
    *Option: A
    {
    }
    *Option: B
    {
    }
    *Option: G
    {
    }
    *Option: C
    {
    }
    *Option: D
    {
    }
    *Option: E
    {
    }
    *Option: F
    {
    }
}
*Feature: Icons
{
    *DefaultOption: One
    *Option: One
    {
    }
}
*Feature: pfsst_UseToolTip
{
    *DefaultOption: Off
    *Option: Off
    {
    }
    *Option: On
    {
    }
}
*Feature: pfsst_UseComboBoxExtension
{
    *DefaultOption: Off
    *Option: Off
    {
    }
    *Option: On
    {
    }
}
*ConstraintsArray: MarkB
{
    *Constraint: LIST(Pick.B,HIDE,NONE)
}
*ConstraintsArray: MarkC
{
    *Constraint: LIST(Pick.C,DIMOUT,NONE)
}
*ConstraintsArray: MarkD
{
    *Constraint: LIST(Pick.D,SELECTION,NONE)
}
*ConstraintsArray: MarkE
{
    *Constraint: LIST(Pick.E,MARKED,NONE)
}
*ConstraintsArray: MarkF
{
    *Constraint: LIST(Pick.F,NOTALLOW,NONE)
}
*Dialog: DLG_Test
{
    *Resource: RESDLL.Lay.300
    *ComboBox: CMB_Pick
    {
        *Feature: Pick
        *Resource: RESDLL.Lay.1001
        *Title: RESDLL.Lay.1002
    }
    *IconicComboBox: CMB_Icons
    {
        *Feature: Icons
        *Resource: RESDLL.Lay.1003
        *Title: RESDLL.Lay.1004
    }
}
)";

// The combos are owner-drawn fixed lists with strings (0x210).
constexpr std::string_view kComboResources = R"(
language 0x0409
dialog 300
  caption "Test"
  font 8 "MS Shell Dlg"
  rect 0 0 200 120
  style DS_SETFONT WS_POPUP WS_CAPTION
  item 1002 Static "title" 7 7 40 10
  item 1001 ComboBox "" 50 7 40 80 CBS_DROPDOWNLIST 0x210 WS_VSCROLL WS_TABSTOP
  item 1004 Static "title" 7 47 40 10
  item 1003 ComboBox "" 50 47 100 80 CBS_DROPDOWNLIST 0x210 WS_VSCROLL WS_TABSTOP
end
)";

// What the framework hands the drawing steps, and the icons and dialogs it asks for.
struct CRecord
{
    // One DrawItemText call: which list item, the text colour set on the device context when the
    // call began, and the left edge of the item's rectangle once the base class had returned.
    struct CDrawn
    {
        UINT item;
        COLORREF colour;
        LONG textLeft;
    };
    std::vector<CDrawn> drawn;
    std::vector<UINT> icons; // resource ids, system ones included
    std::vector<std::string> dialogs;
    // Holds the latest value only, and stays 0 until the control asks for an item height.
    int itemHeight = 0;
};

// Wraps a real combo class so that the test sees its drawing steps. Each override notes its data
// in the shared record and forwards to Base, except OpenDialogByName, which stops at the note.
template <typename Base>
class CRecording : public Base
{
public:
    CRecording(CRecord& record, CSystemUIInfo* info, IDataMgr* data, HWND dialog,
               const std::string& name)
        : Base(info, data, dialog, name), m_record(record)
    {}
    void DrawItemText(DRAWITEMSTRUCT& item) override
    {
        // Read before the base call, so the record keeps the colour chosen by the caller even if
        // drawing the text changes it.
        const COLORREF colour = GetTextColor(item.hDC);
        Base::DrawItemText(item);
        // The rectangle is read after the base call, so textLeft includes any shift that the call
        // made to item.rcItem.
        m_record.drawn.push_back({item.itemID, colour, item.rcItem.left});
    }
    HICON LoadStateIcon(LPCWSTR icon, int width, int height) override
    {
        // A system icon is named by a small integer carried in the pointer, so casting back gives
        // the id: IDI_WARNING is stored as 32515. A real string pointer would give a meaningless
        // number here.
        m_record.icons.push_back(static_cast<UINT>(reinterpret_cast<uintptr_t>(icon)));
        return Base::LoadStateIcon(icon, width, height);
    }
    HICON LoadLayoutIcon(UINT id, int width, int height, UINT flags) override
    {
        m_record.icons.push_back(id);
        return Base::LoadLayoutIcon(id, width, height, flags);
    }
    INT_PTR OpenDialogByName(const std::string& name) override
    {
        // Only the name is kept. No dialog opens and no modal loop starts, so the test can count
        // the requests after one pump of the messages.
        m_record.dialogs.push_back(name);
        return 0;
    }
    int GetItemHeight(HDC dc) override { return m_record.itemHeight = Base::GetItemHeight(dc); }

private:
    // A reference, not a copy: the record must outlive the control. The file-level records do, and
    // the tests can still read them after the page is gone.
    CRecord& m_record;
};

// File-level because the creator is made by a plain function that receives only the data and the
// info, leaving no way to hand it a record owned by the test.
CRecord g_pick;
CRecord g_icons;

class CComboCreator : public IDspControlCreator
{
public:
    CComboCreator(IDataMgr& data, CSystemUIInfo& info) : m_data(data), m_info(info) {}
    std::unique_ptr<IDspControl> Create(const std::string& name, HWND dialog, const std::string&,
                                        void*) override
    {
        // The name alone picks the class and the record. Any other name, here CMB_Pick, gets the
        // plain combo and writes to g_pick.
        if (name == "CMB_Icons")
            return std::make_unique<CRecording<CIconicComboBox>>(g_icons, &m_info, &m_data, dialog,
                                                                 name);
        return std::make_unique<CRecording<CComboBox>>(g_pick, &m_info, &m_data, dialog, name);
    }

private:
    IDataMgr& m_data;
    CSystemUIInfo& m_info;
};

std::unique_ptr<IDspControlCreator> MakeComboCreator(IDataMgr& data, CSystemUIInfo& info)
{
    return std::make_unique<CComboCreator>(data, info);
}

// Swaps in the recording creator for the length of one test. Opening the page must come after
// SetUp, or the page's combos would not be the recording ones.
class ComboBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The records outlive a test, so what an earlier one drew or asked for has to be cleared
        // first.
        g_pick = {};
        g_icons = {};
        // The maker is global state: the old one is kept here and put back in TearDown, so later
        // tests get their usual controls.
        m_previous = GetControlCreatorMaker();
        SetControlCreatorMaker(&MakeComboCreator);
        ASSERT_TRUE(f.ready);
        f.model->names = {{"Pick", u"&Pick"},  {"Pick.A", u"Ay"},
                          {"Pick.B", u"Bee"},  {"Pick.G", u"Gee"},
                          {"Pick.C", u"Cee"},  {"Pick.D", u"Dee"},
                          {"Pick.E", u"Ee"},   {"Pick.F", u"A rather long option name"},
                          {"Icons", u"Icons"}, {"Icons.One", u"One"}};
        // A is the default option and the only one with a dialog, which lets a test pick an option
        // that is already current and still expect DLG_Extra.
        f.model->At("Pick").optionAttributes["A"]["*Action:"] = {"OpenDialog", "DLG_Extra"};
        f.model->At("Icons").optionAttributes["One"]["*Icon:"] = {"301"};
    }
    void TearDown() override { SetControlCreatorMaker(m_previous); }

    HWND Combo(int id = 1001) { return GetDlgItem(f.window, id); }
    // Returns null when no control has the id or when the match is not a CComboBox. The display
    // owns the object, so look it up again after each Open instead of keeping the pointer.
    CComboBox* Control(int id = 1001)
    {
        for (const auto& control : f.display->Controls())
            if (control->MatchId(id))
                return dynamic_cast<CComboBox*>(control.get());
        return nullptr;
    }
    // The open list painted: every item drawn through the page.
    void DrawOpenList(HWND combo)
    {
        (void)SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
        // GetComboBoxInfo fails unless cbSize is filled in first. It is needed because the dropped
        // list is a window of its own, with a handle separate from the combo's.
        COMBOBOXINFO info{};
        info.cbSize = sizeof(info);
        ASSERT_TRUE(GetComboBoxInfo(combo, &info));
        (void)QvEmu::SnapshotWindow(info.hwndList);
        (void)SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    }

    QvTest::CDisplayFixture f{kComboDescription, kComboResources};
    ControlCreatorMaker m_previous = nullptr;
};

TEST_F(ComboBoxTest, HiddenOptionsAreLeftOutOfTheListAndItsPositionsBothWays)
{
    ASSERT_NE(f.Open(), nullptr);
    const HWND combo = Combo();
    QvEmu::CListView list = QvEmu::ReadList(combo);
    // The order is that of the description, A B G C D E F, with B taken out by its HIDE rule.
    const std::vector<std::u16string> shown = {u"Ay",  u"Gee", u"Cee",
                                               u"Dee", u"Ee",  u"A rather long option name"};
    EXPECT_EQ(list.items, shown);
    EXPECT_EQ(list.selection, 0);

    // The second item is the option after the hidden one, and back.
    ASSERT_TRUE(QvEmu::PickItemText(combo, u"Gee"));
    (void)QvEmu::PumpMessages();
    // Position 1 must become G. Counted over all the options, position 1 would be the hidden B.
    EXPECT_EQ(f.Setting("Pick"), "G");
    EXPECT_EQ(f.display->updates, 1);
    EXPECT_EQ(QvEmu::ReadList(combo).selection, 1);
    // Setting the data directly leaves the combo as it was until the update request below. D is
    // fifth in the description, but with B left out its list position is 3.
    ASSERT_EQ(f.data.SetCurrentOptionString("Pick", "D"), S_OK);
    CMsgInfo update(kWmUpdateRequest, 0, 0, f.window);
    (void)f.display->OnMessage(update);
    EXPECT_EQ(QvEmu::ReadList(combo).selection, 3);

    DrawOpenList(combo);
    // Each listed item drawn once, past the icon column; the dimmed option grey.
    std::vector<UINT> items;
    // An item can be recorded more than once, for instance when it is painted again, so only its
    // first record is checked.
    for (const CRecord::CDrawn& drawn : g_pick.drawn) {
        if (std::find(items.begin(), items.end(), drawn.item) != items.end())
            continue;
        items.push_back(drawn.item);
        SCOPED_TRACE(drawn.item);
        // The text starts after a small icon and a gap of 4: with a 16-pixel icon, at 20.
        EXPECT_EQ(drawn.textLeft, GetSystemMetrics(SM_CXSMICON) + 4);
        // Item 2 is C, the option with the DIMOUT rule; the comparison also fails if another item
        // comes out grey.
        EXPECT_EQ(drawn.colour == GetSysColor(COLOR_GRAYTEXT), drawn.item == 2);
    }
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<UINT>{0, 1, 2, 3, 4, 5}));
    // Selection (3) gives the information icon, marked (4) the layout's, not allowed (5) the
    // warning icon. The system ones are kept; the test's modules lack the marked one, which is
    // asked for again at each drawing.
    std::vector<UINT> icons = g_pick.icons;
    // Counted before duplicates are removed, since this number is what proves that the information
    // icon was loaded once and then reused.
    EXPECT_EQ(std::count(icons.begin(), icons.end(), 32516u), 1);
    // std::unique drops only neighbouring duplicates, so the ids must be sorted first. The
    // expected list is therefore in ascending order too.
    std::sort(icons.begin(), icons.end());
    icons.erase(std::unique(icons.begin(), icons.end()), icons.end());
    EXPECT_EQ(icons, (std::vector<UINT>{kMarkedOptionIconId, 32515, 32516}));
}

TEST_F(ComboBoxTest, ChoosingAnOptionRunsItsDialogAlsoWhenItIsCurrent)
{
    ASSERT_NE(f.Open(), nullptr);
    const HWND combo = Combo();
    // A is already the current option, so this pick changes no setting, yet it must run the dialog
    // and one update.
    ASSERT_TRUE(QvEmu::PickItemText(combo, u"Ay"));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(g_pick.dialogs, std::vector<std::string>{"DLG_Extra"});
    EXPECT_EQ(f.display->updates, 1);

    ASSERT_TRUE(QvEmu::PickItemText(combo, u"Gee"));
    // Gee has no action, so the two picks add a single entry and the total becomes two.
    ASSERT_TRUE(QvEmu::PickItemText(combo, u"Ay"));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(f.Setting("Pick"), "A");
    EXPECT_EQ(g_pick.dialogs, (std::vector<std::string>{"DLG_Extra", "DLG_Extra"}));
}

TEST_F(ComboBoxTest, TheExtensionWidensTheDroppedListForACutOffText)
{
    // Without the extension nothing is measured.
    ASSERT_NE(f.Open(), nullptr);
    CComboBox* pick = Control();
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->GetDroppedWidth(), 0);
    EXPECT_FALSE(pick->IsTextTruncated());
    EXPECT_FALSE(pick->IsToolTipEnabled());
    (void)DestroyWindow(f.window);
    f.window = nullptr;

    // The option is set before the page is opened again, and both controls are then fetched anew
    // from the new page.
    ASSERT_EQ(f.data.SetCurrentOptionString("pfsst_UseComboBoxExtension", "On"), S_OK);
    ASSERT_NE(f.Open(), nullptr);
    pick = Control();
    CComboBox* icons = Control(1003);
    ASSERT_NE(pick, nullptr);
    ASSERT_NE(icons, nullptr);
    EXPECT_TRUE(pick->IsToolTipEnabled());
    // The long option does not fit the narrow combo; the short one fits the wide one.
    EXPECT_TRUE(pick->IsTextTruncated());
    const int widest = pick->MeasureText(u"A rather long option name");
    // Room for the longest text, the scroll bar, the icon column and two gaps of 4. A text of 130
    // with a 17-pixel bar and a 16-pixel icon would give 171.
    EXPECT_EQ(pick->GetDroppedWidth(),
              widest + GetSystemMetrics(SM_CXVSCROLL) + GetSystemMetrics(SM_CXSMICON) + 4 + 4);
    EXPECT_FALSE(icons->IsTextTruncated());
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetComboBoxInfo(Combo(1003), &info));
    // With no text cut off, the dropped width is simply that of the combo's own item area.
    EXPECT_EQ(icons->GetDroppedWidth(), info.rcItem.right - info.rcItem.left);

    // The list opens at that width.
    (void)SendMessageW(Combo(), CB_SHOWDROPDOWN, TRUE, 0);
    // The structure still describes combo 1003 from the check above, so it is filled again to get
    // this combo's list window.
    ASSERT_TRUE(GetComboBoxInfo(Combo(), &info));
    RECT listRect{};
    ASSERT_TRUE(GetWindowRect(info.hwndList, &listRect));
    EXPECT_EQ(listRect.right - listRect.left, pick->GetDroppedWidth());
    (void)SendMessageW(Combo(), CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(ComboBoxTest, IconicItemsAreTallerWithTheTextPastThePicture)
{
    // Integer arithmetic: the height is 26 at 96 dpi and 39 at 144. The text starts at 20 + 27 =
    // 47, then at 30 + 40 = 70, because 40.5 is cut to 40.
    for (const int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        ASSERT_TRUE(QvEmu::SetScreenDpi(dpi));
        // Cleared on each round so that the height and the last drawn item belong to this dpi, not
        // the previous one.
        g_icons = {};
        ASSERT_NE(f.Open(), nullptr);
        EXPECT_EQ(g_icons.itemHeight, 26 * dpi / 96);
        EXPECT_EQ(SendMessageW(Combo(1003), CB_GETITEMHEIGHT, 0, 0), 26 * dpi / 96);
        DrawOpenList(Combo(1003));
        ASSERT_FALSE(g_icons.drawn.empty());
        EXPECT_EQ(g_icons.drawn.back().textLeft, 20 * dpi / 96 + 27 * dpi / 96);
        // The option's picture is asked for by its "*Icon:" id.
        EXPECT_NE(std::find(g_icons.icons.begin(), g_icons.icons.end(), 301u), g_icons.icons.end());
        (void)DestroyWindow(f.window);
        f.window = nullptr;
    }
    // The screen dpi is shared by the whole emulation, so it goes back to 96 for the tests that
    // follow.
    ASSERT_TRUE(QvEmu::SetScreenDpi(96));
}

// The texts the combo gives its tip, without a tooltip window.
class CTipRecord : public CToolTip
{
public:
    bool AddTool(HWND) override { return true; }
    LRESULT UpdateToolText(HWND, LPCWSTR text) override
    {
        // Empty texts are kept as well, which lets a test tell "told to show nothing" from "never
        // told".
        texts.emplace_back(text);
        return 0;
    }
    std::vector<std::u16string> texts;
};

TEST_F(ComboBoxTest, TheTipShowsACutOffOptionWithTheExtensionOrTheNameWhereTipsAreOn)
{
    // A cut-off text with the extension on wins over the feature name, and the tip is then the
    // current option, Ay. The wide combo has nothing cut off, so it shows its name when tips are
    // on and an empty text otherwise. The name appears without the & of "&Pick".
    const struct
    {
        const char* extension;
        const char* tips;
        std::u16string_view narrow; // the cut-off combo's tip
        std::u16string_view wide;
    } cases[] = {
        {"Off", "Off", u"", u""},
        {"Off", "On", u"Pick", u"Icons"},
        {"On", "Off", u"Ay", u""},
        {"On", "On", u"Ay", u"Icons"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.extension) + "/" + c.tips);
        ASSERT_EQ(f.data.SetCurrentOptionString("pfsst_UseComboBoxExtension", c.extension), S_OK);
        ASSERT_EQ(f.data.SetCurrentOptionString("pfsst_UseToolTip", c.tips), S_OK);
        ASSERT_NE(f.Open(), nullptr);
        CTipRecord narrow;
        CTipRecord wide;
        // The recorders are local to this round, so they are detached below before the window is
        // destroyed and before they go out of scope.
        Control()->AttachToolTip(&narrow);
        Control(1003)->AttachToolTip(&wide);
        Control()->UpdateToolTip();
        Control(1003)->UpdateToolTip();
        // Exactly one entry: attaching sends no text by itself, and an update with nothing to show
        // still sends an empty one.
        EXPECT_EQ(narrow.texts, std::vector<std::u16string>{std::u16string(c.narrow)});
        EXPECT_EQ(wide.texts, std::vector<std::u16string>{std::u16string(c.wide)});
        Control()->AttachToolTip(nullptr);
        Control(1003)->AttachToolTip(nullptr);
        (void)DestroyWindow(f.window);
        f.window = nullptr;
    }
}

TEST(ComboBoxIconTest, ScaledDownIconsLoadInsideThePluginsContextOrFailWithItsError)
{
    HICON icon = nullptr;
    ASSERT_EQ(IsolationAwareLoadIconWithScaleDown(nullptr, IDI_WARNING, 12, 12, &icon), S_OK);
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    // GetIconInfo creates copies of both bitmaps that belong to the caller, hence the two
    // DeleteObject calls besides DestroyIcon.
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap{};
    ASSERT_NE(GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap), 0);
    EXPECT_EQ(bitmap.bmWidth, 12);
    (void)DeleteObject(info.hbmColor);
    (void)DeleteObject(info.hbmMask);
    (void)DestroyIcon(icon);

    // The failure switch is global and must be turned off again at the end, or later loads would
    // fail as well.
    QvEmu::SetActivationFails(true);
    // The variable still holds the destroyed icon's handle. Clearing it makes the last check show
    // that the failed call handed back no icon.
    icon = nullptr;
    EXPECT_EQ(IsolationAwareLoadIconWithScaleDown(nullptr, IDI_WARNING, 12, 12, &icon),
              HRESULT_FROM_WIN32(ERROR_SXS_CANT_GEN_ACTCTX));
    EXPECT_EQ(icon, nullptr);
    QvEmu::SetActivationFails(false);
}

} // namespace
