// Editable combo boxes on a dialog, driven as a user drives them: the field follows the setting
// and its keys reach the page's hot keys first; typing writes nothing; leaving for Cancel and the
// favourite dialogs' own buttons skips validation; the favourite names keep to their lengths in
// UTF-16 units or code-page bytes and to their characters.
#include "ui/controls/CEditComboBox.h"

#include <gtest/gtest.h>

#include <map>

#include "ui/controls/CCtrCreator.h"
#include "ui/sheet/CMsgInfo.h"
#include "ui/sheet/SheetSettingNames.h"
#include "platform/emu/EmuWindows.h"
#include "tests/platform/user/DialogProbe.h"
#include "tests/ui/sheet/DisplayFixture.h"

namespace {

using namespace Qvpf;

// Names take letters and digits and, in Shift-JIS, the kana and kanji rows.
constexpr std::string_view kEditComboDescription = R"(*RegSubKey: EditComboTest
*Feature: RESDLL
{
    *Option: Lay
    {
        *Name: "DisplayTest.dll"
    }
}
*Feature: FontSize
{
    *MaxLength: 3
    *DefaultOption: 10
    *Option: 10
    {
    }
    *Option: 12
    {
    }
}
*Feature: FavoriteName
{
    *MaxLength: 8
    *Option: None
    {
    }
}
*Feature: NameRule
{
    *MinMaxSb: "30,39,41,5A,61,7A"
    *MinMaxDb: "81,40,9F,FC"
}
*Feature: pfsst_PJLUTF8
{
    *DefaultOption: Off
    *Option: Off
    {
    }
    *Option: On
    {
    }
}
*Feature: pfsst_FeatureSet
{
    *DefaultOption: JP
    *Option: JP
    {
        *CodePage: "932"
    }
}
*Feature: IsDefultCancelBtnDown
{
    *Option: False
    {
    }
    *Option: True
    {
    }
}
*Dialog: DLG_Test
{
    *Resource: RESDLL.Lay.300
    *EditComboBox: ECB_Font
    {
        *Feature: FontSize
        *Resource: RESDLL.Lay.1001
    }
    *EditComboBox: ECB_Name
    {
        *Feature: FavoriteName
        *Resource: RESDLL.Lay.1003
    }
}
)";

// Two drop-down combos, a plain edit to leave for, OK, Cancel and the favourite dialogs' 3110
// and 3033.
constexpr std::string_view kEditComboResources = R"(
language 0x0409
dialog 300
  caption "Test"
  font 8 "MS Shell Dlg"
  rect 0 0 200 120
  style DS_SETFONT WS_POPUP WS_CAPTION
  item 1001 ComboBox "" 10 7 80 80 CBS_DROPDOWN WS_VSCROLL WS_TABSTOP
  item 1003 ComboBox "" 10 27 80 80 CBS_DROPDOWN WS_VSCROLL WS_TABSTOP
  item 1005 Edit "" 10 47 80 12 WS_TABSTOP
  item 1 Button "OK" 10 100 40 14 WS_TABSTOP
  item 2 Button "Cancel" 55 100 40 14 WS_TABSTOP
  item 3110 Button "Save" 100 100 40 14 WS_TABSTOP
  item 3033 Button "Delete" 145 100 40 14 WS_TABSTOP
end
)";

// A favourite name of at most 8 units (or bytes) and at least 1, recording what it is told.
class CNameField : public CEditComboBox_Favorite
{
public:
    using CEditComboBox_Favorite::CEditComboBox_Favorite;
    uint32_t GetMaxNameLength() override { return 8; }
    uint32_t GetMinNameLength() override { return 1; }
    LRESULT OnEditUpdate(CMsgInfo& /*message*/) override
    {
        events.push_back("edit");
        return 1;
    }
    LRESULT OnEditKillFocus(CMsgInfo& message) override
    {
        validated.push_back(ShouldValidateOnKillFocus(&message));
        return 1;
    }
    LRESULT OnSelChange(CMsgInfo& message) override
    {
        events.push_back("select");
        return CEditComboBox_Favorite::OnSelChange(message);
    }
    LRESULT OnUpdate(CMsgInfo& message) override
    {
        events.push_back("update");
        return CEditComboBox_Favorite::OnUpdate(message);
    }
    void SetDerivedFlag() { SetStateFlags(GetStateFlags() | kStateDerived); }
    std::vector<std::string> events;
    std::vector<bool> validated;
};

// The creator's controls, and the name field for "ECB_Name"; each kept by its name.
class CEditComboCreator : public IDspControlCreator
{
public:
    CEditComboCreator(IDataMgr& data, CSystemUIInfo& info) : m_creator(data, info) {}
    std::unique_ptr<IDspControl> Create(const std::string& name, HWND dialog,
                                        const std::string& page, void* userData) override
    {
        std::unique_ptr<IDspControl> made =
            name != "ECB_Name"
                ? m_creator.Create(name, dialog, page, userData)
                : std::make_unique<CNameField>(&m_creator.GetSystemUIInfo(),
                                               &m_creator.GetDataMgr(), dialog, name);
        Made()[name] = made.get();
        return made;
    }
    static std::map<std::string, IDspControl*>& Made()
    {
        static std::map<std::string, IDspControl*> made;
        return made;
    }

private:
    CCtrCreator m_creator;
};

std::unique_ptr<IDspControlCreator> MakeEditComboCreator(IDataMgr& data, CSystemUIInfo& info)
{
    return std::make_unique<CEditComboCreator>(data, info);
}

class CEditComboBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.ready);
        f.model->names = {{"FontSize", u"Size"},
                          {"FontSize.10", u"10"},
                          {"FontSize.12", u"12"},
                          {"FavoriteName", u"Name"},
                          {"FavoriteName.None", u"(none)"}};
        m_previous = GetControlCreatorMaker();
        SetControlCreatorMaker(&MakeEditComboCreator);
        CEditComboCreator::Made().clear();
        ASSERT_NE(f.Open(), nullptr);
        (void)QvEmu::PumpMessages();
    }
    void TearDown() override { SetControlCreatorMaker(m_previous); }

    HWND Item(int id) { return GetDlgItem(f.window, id); }
    template <typename T>
    T* Control(const std::string& name)
    {
        return dynamic_cast<T*>(CEditComboCreator::Made()[name]);
    }
    CNameField& Name() { return *Control<CNameField>("ECB_Name"); }

    QvTest::CDisplayFixture f{kEditComboDescription, kEditComboResources};

private:
    ControlCreatorMaker m_previous = nullptr;
};

TEST_F(CEditComboBoxTest, FieldFollowsTheSettingAndTypingWritesNothing)
{
    CEditComboBox* font = Control<CEditComboBox>("ECB_Font");
    ASSERT_NE(font, nullptr);
    const HWND combo = Item(1001);
    EXPECT_EQ(QvEmu::ReadList(combo).items, (std::vector<std::u16string>{u"10", u"12"}));
    EXPECT_EQ(font->GetEditText(), u"10");
    // The caret stands after the text.
    EXPECT_EQ(QvEmu::ReadEdit(font->GetEditWindow()).caret, 2u);

    ASSERT_TRUE(QvEmu::PickItemText(combo, u"12"));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(f.Setting("FontSize"), "12");
    EXPECT_EQ(font->GetEditText(), u"12");

    const size_t writes = f.model->writes.size();
    ASSERT_TRUE(QvEmu::FocusWindow(font->GetEditWindow()));
    ASSERT_TRUE(QvEmu::TypeText(u"5"));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(font->GetEditText(), u"125");
    EXPECT_EQ(f.model->writes.size(), writes);
    EXPECT_EQ(f.Setting("FontSize"), "12");
}

TEST_F(CEditComboBoxTest, TheFieldsKeysReachTheHotKeysFirst)
{
    CEditComboBox* font = Control<CEditComboBox>("ECB_Font");
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(GetParent(font->GetEditWindow()), Item(1001));
    ASSERT_TRUE(QvEmu::FocusWindow(font->GetEditWindow()));
    // Alt+D marks Defaults or Cancel while held and never reaches the field.
    ASSERT_TRUE(PostMessageW(font->GetEditWindow(), WM_SYSKEYDOWN, 'D', 0));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(f.Setting(kSettingDefaultCancelDown), "True");
    ASSERT_TRUE(PostMessageW(font->GetEditWindow(), WM_SYSKEYUP, 'D', 0));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(f.Setting(kSettingDefaultCancelDown), "False");
    // Other keys type as before.
    ASSERT_TRUE(QvEmu::PressKey('X'));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(font->GetEditText(), u"10x");
}

TEST_F(CEditComboBoxTest, LeavingForCancelOrTheFavouriteButtonsDoesNotValidate)
{
    const struct
    {
        int to; // the item that takes the focus
        bool derivedFlag;
        bool validates;
    } cases[] = {
        {2, false, false}, {3110, false, false}, {3033, false, false},
        {1, false, true},  {1005, false, true},  {1005, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        CNameField& name = Name();
        CMsgInfo init(WM_INITDIALOG, 0, 0, f.window);
        (void)name.InitDisplay(init);
        if (c.derivedFlag)
            name.SetDerivedFlag();
        ASSERT_TRUE(QvEmu::FocusWindow(name.GetEditWindow()));
        name.validated.clear();
        ASSERT_TRUE(QvEmu::FocusWindow(Item(c.to)));
        (void)QvEmu::PumpMessages();
        EXPECT_EQ(name.validated, std::vector<bool>{c.validates});
    }
    // Tabbing out as a user does validates.
    CMsgInfo init(WM_INITDIALOG, 0, 0, f.window);
    (void)Name().InitDisplay(init);
    ASSERT_TRUE(QvEmu::FocusWindow(Name().GetEditWindow()));
    Name().validated.clear();
    ASSERT_TRUE(QvEmu::PressKey(VK_TAB));
    QvTest::PumpDialog(f.window);
    EXPECT_NE(GetFocus(), Name().GetEditWindow());
    EXPECT_EQ(Name().validated, std::vector<bool>{true});

    // A field that was left validates nothing more; other messages always validate.
    (void)Name().OnLeave(0);
    CMsgInfo killFocus(WM_COMMAND, MAKEWPARAM(1003, CBN_KILLFOCUS), 0, f.window);
    EXPECT_FALSE(Name().ShouldValidateOnKillFocus(&killFocus));
    CMsgInfo other(WM_COMMAND, MAKEWPARAM(1003, CBN_EDITCHANGE), 0, f.window);
    EXPECT_TRUE(Name().ShouldValidateOnKillFocus(&other));
    EXPECT_FALSE(Name().ShouldValidateOnKillFocus(nullptr));
}

TEST_F(CEditComboBoxTest, ClosingTheListWithoutAChoiceCountsTheTypedName)
{
    CNameField& name = Name();
    const HWND combo = Item(1003);
    ASSERT_TRUE(QvEmu::FocusWindow(name.GetEditWindow()));
    name.events.clear();
    ASSERT_TRUE(QvEmu::TypeText(u"A"));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(name.events, (std::vector<std::string>{"edit"}));

    // Dropped and closed again by its button: the typed text counts.
    name.events.clear();
    ASSERT_EQ(SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0), TRUE);
    ASSERT_EQ(SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0), TRUE);
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(name.events, (std::vector<std::string>{"edit"}));

    // A choice selects, and the close-up after it updates.
    name.events.clear();
    ASSERT_TRUE(QvEmu::PickItemText(combo, u"(none)"));
    (void)QvEmu::PumpMessages();
    ASSERT_GE(name.events.size(), 2u);
    EXPECT_EQ(name.events[0], "select");
    EXPECT_EQ(name.events[1], "update");
}

TEST_F(CEditComboBoxTest, NamesKeepToTheirLengthsWithoutHalfCharacters)
{
    CNameField& name = Name();
    const struct
    {
        const char* utf8Switch;
        std::u16string_view typed;
        std::u16string_view kept;
    } cases[] = {
        // UTF-16 units, a pair kept whole.
        {"On", u"abcdefgh", u"abcdefgh"},
        {"On", u"abcdefghij", u"abcdefgh"},
        {"On", u"abcdefg\U0001F600", u"abcdefg"},
        // Shift-JIS bytes: double-byte characters reach the limit at half the count.
        {"Off", u"abcdefgh", u"abcdefgh"},
        {"Off", u"\u3042\u3044\u3046\u3048\u304A", u"\u3042\u3044\u3046\u3048"},
        {"Off", u"abcde\u3042\u3044", u"abcde\u3042"},
        {"Off", u"abc\u3042\u3044", u"abc\u3042\u3044"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.utf8Switch) + " " + std::to_string(c.typed.size()));
        ASSERT_EQ(f.data.SetCurrentOptionString("pfsst_PJLUTF8", c.utf8Switch), S_OK);
        std::u16string text(c.typed);
        EXPECT_EQ(name.CheckNameLength(text), c.kept != c.typed);
        EXPECT_EQ(text, c.kept);
        EXPECT_TRUE(name.CheckNameCharacters(c.kept));
    }
}

TEST_F(CEditComboBoxTest, NamesKeepToTheRuleFeaturesCharacters)
{
    CNameField& name = Name();
    // Without rules every character passes; the length still counts bytes.
    EXPECT_TRUE(name.ValidateName(u"a b!", false));
    name.AttachInputLimit("NameRule");
    EXPECT_EQ(QvEmu::ReadEdit(name.GetEditWindow()).limit, 8u);
    const struct
    {
        std::u16string_view name;
        bool rejectDigitsOnly;
        bool valid;
    } cases[] = {
        {u"Office1", false, true},
        {u"a b", false, false},                       // a blank is outside the ranges
        {u"\u3042\u3044\u3046\u3048", false, true},   // 8 bytes
        {u"\u3042\u3044\u3046\u3048a", false, false}, // 9 bytes
        {u"\uFF71", false, false},                    // a half-width kana: outside the ranges
        {u"", false, false},                          // shorter than the minimum
        {u"12345", false, true},
        {u"12345", true, false},
        {u"1234a", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.name.size()) + (c.rejectDigitsOnly ? " digits" : ""));
        EXPECT_EQ(name.ValidateName(c.name, c.rejectDigitsOnly), c.valid);
    }
}

} // namespace
