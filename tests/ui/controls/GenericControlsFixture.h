// A dialog of the generic controls over a small description of the tests' own, its controls made
// by the control creator as a page makes them; the one edit box, whose class comes later, is a
// stand-in that records the commands it gets.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/description/CResourceHandler.h"
#include "ui/controls/CCtrCreator.h"
#include "ui/sheet/CMsgInfo.h"
#include "platform/emu/EmuWindows.h"
#include "tests/ui/sheet/DisplayFixture.h"
#include "tests/ui/sheet/ScriptedControl.h"

namespace QvTest {

// Size's first option is hidden and its last dimmed; Dim is dimmed with its first option hidden.
inline constexpr std::string_view kControlsDescription = R"(*RegSubKey: ControlsTest
*DefaultStringDLL: Lay
*DefaultLayoutDLL: Lay
*Feature: RESDLL
{
    *Option: Lay
    {
        *Name: "DisplayTest.dll"
    }
}
*Feature: Duplex
{
    *DefaultOption: None
    *Option: None
    {
    }
    *Option: LongEdge
    {
    }
}
*Feature: Size
{
    *DefaultOption: B
    *Option: A
    {
    }
    *Option: B
    {
    }
    *Option: C
    {
    }
    *Option: D
    {
    }
}
*Feature: Dim
{
    *Option: X
    {
    }
    *Option: Y
    {
    }
}
*Feature: Units
{
    *DefaultOption: Millimeter
    *Option: Millimeter
    {
    }
    *Option: Inches
    {
    }
    *Option: Point
    {
    }
    *Option: Pica
    {
    }
}
*Feature: Media
{
    *Option: Plain
    {
        *Description: "Plain paper"
    }
    *Option: Thick
    {
    }
}
*Feature: OK
{
}
*Feature: Cancel
{
}
*Feature: Help
{
}
*Feature: Defaults
{
    *Action: Default
}
*Feature: OpenPlain
{
    *Action: OpenDialog
    {
        *Target: DLG_Plain
    }
}
*Feature: OpenSheet
{
    *Action: OpenDialog
    {
        *Target: PSH_Sheet
        *ActivePage: PAGE_Second
    }
}
*Feature: OpenVersions
{
    *Action: OpenDialog
    {
        *Target: DLG_Plain
    }
}
*Feature: MenuSetup
{
    *Action: OpenMenu
    {
        *Target: MN_Menu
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
*Feature: EditName
{
    *MaxLength: 20
}
*Feature: EditText
{
    *InputType: Text
    *MaxLength: 20
}
*Feature: EditInteger
{
    *InputType: Integer
    *MaxValue: 99
}
*Feature: EditFloat
{
    *InputType: Float
    *MaxValue: 99
}
*Feature: PictureTwo
{
    *Action: OpenDialog
    {
        *Target: DLG_Plain
    }
    *Option: P
    {
    }
}
*Feature: PictureThree
{
    *Action: OpenDialog
    {
        *Target: PSH_Sheet
        *ActivePage: PAGE_Second
    }
    *Option: P
    {
    }
}
*Feature: Hidden
{
    *Option: H
    {
    }
}
*ConstraintsArray: HideFeature
{
    *Constraint: LIST(Hidden, HIDE, NONE)
}
*ConstraintsArray: HideSizeA
{
    *Constraint: LIST(Size.A, HIDE, NONE)
}
*ConstraintsArray: DimSizeD
{
    *Constraint: LIST(Size.D, DIMOUT, NONE)
}
*ConstraintsArray: DimFeature
{
    *Constraint: LIST(Dim, DIMOUT, NONE)
}
*ConstraintsArray: HideDimX
{
    *Constraint: LIST(Dim.X, HIDE, NONE)
}
*Dialog: DLG_Test
{
    *Resource: RESDLL.Lay.300
    *HelpTopic: dlg_test.htm
    *PushButton: BTN_Cancel
    {
        *Feature: Cancel
        *Resource: RESDLL.Lay.2001
    }
    *PushButton: BTN_Defaults
    {
        *Feature: Defaults
        *Resource: RESDLL.Lay.2002
    }
    *PushButton: BTN_OK
    {
        *Feature: OK
        *Resource: RESDLL.Lay.2003
    }
    *PushButton: BTN_Help
    {
        *Feature: Help
        *Resource: RESDLL.Lay.2004
    }
    *PushButton: BTN_OpenPlain
    {
        *Feature: OpenPlain
        *Resource: RESDLL.Lay.2005
    }
    *PushButton: BTN_OpenSheet
    {
        *Feature: OpenSheet
        *Resource: RESDLL.Lay.2006
    }
    *PushButton: BTN_OpenVersions
    {
        *Feature: OpenVersions
        *Resource: RESDLL.Lay.2007
    }
    *PushButton: BTN_Menu
    {
        *Feature: MenuSetup
        *Resource: RESDLL.Lay.2008
    }
    *RadioButtons: RBN_Size
    {
        *Feature: Size
        *Title: RESDLL.Lay.2010
        *HelpTopic: size.htm
        *RadioButton: RBN_Size_A
        {
            *Feature: Size
            *Resource: RESDLL.Lay.2011
        }
        *RadioButton: RBN_Size_B
        {
            *Feature: Size
            *Resource: RESDLL.Lay.2012
            *HelpTopic: size_b.htm
        }
        *RadioButton: RBN_Size_C
        {
            *Feature: Size
            *Resource: RESDLL.Lay.2013
        }
        *RadioButton: RBN_Size_D
        {
            *Feature: Size
            *Resource: RESDLL.Lay.2017
        }
    }
    *RadioButtonsWithGroup: RBN_Dim
    {
        *Feature: Dim
        *Title: RESDLL.Lay.2014
        *RadioButton: RBN_Dim_X
        {
            *Feature: Dim
            *Resource: RESDLL.Lay.2015
        }
        *RadioButton: RBN_Dim_Y
        {
            *Feature: Dim
            *Resource: RESDLL.Lay.2016
        }
    }
    *StaticText: TXT_Plain
    {
        *Feature: Duplex
        *Resource: RESDLL.Lay.2030
    }
    *StaticTextTitle: TXT_Title
    {
        *Feature: Duplex
        *Resource: RESDLL.Lay.2031
    }
    *StaticText: TXT_Missing
    {
        *Feature: NoSuchFeature
        *Resource: RESDLL.Lay.2033
    }
    *StaticTextDescription: TXT_Media
    {
        *Feature: Media
        *Resource: RESDLL.Lay.2032
    }
    *EditBox: EDT_Name
    {
        *Feature: EditName
        *Resource: RESDLL.Lay.2040
    }
}
*Tab: TAB_Kind
{
    *Resource: RESDLL.Lay.400
}
*% One node of each kind the creator is asked for, never opened.
*Dialog: DLG_Kinds
{
    *Resource: RESDLL.Lay.402
    *ComboBox: CMB_Kind
    {
        *Feature: Size
    }
    *IconicComboBox: ICB_Kind
    {
        *Feature: Size
    }
    *ListBox: LST_Kind
    {
        *Feature: Size
    }
    *EditComboBox: ECB_Kind
    {
        *Feature: Size
    }
    *CheckBox: CHK_Kind
    {
        *Feature: Duplex
    }
    *EditBox: EDT_Text
    {
        *Feature: EditText
    }
    *EditBox: EDT_Integer
    {
        *Feature: EditInteger
    }
    *EditBox: EDT_Float
    {
        *Feature: EditFloat
    }
    *EditBox: EDT_NoInputType
    {
        *Feature: EditName
    }
    *SpinEditBox: SPN_Kind
    {
        *Feature: EditInteger
    }
    *ClickBitmap: BMP_Two
    {
        *Feature: PictureTwo
    }
    *ClickBitmap: BMP_Three
    {
        *Feature: PictureThree
    }
    *ClickBitmap: BMP_Plain
    {
        *Feature: OK
    }
    *ClickIcon: ICO_Kind
    {
        *Feature: OK
    }
    *Bitmap: BMP_Kind
    {
        *Feature: OK
    }
    *Icon: ICN_Kind
    {
        *Feature: OK
    }
    *StaticControl: TXT_Control
    {
        *Feature: Duplex
    }
    *Tree: TRE_Kind
    {
        *Feature: Size
        *Node: NOD_Kind
        {
            *Feature: Size
        }
    }
    *Menu: MN_Menu
    {
        *MenuItem: MI_Action
        {
            *Feature: OpenPlain
        }
        *MenuItem: MI_Items
        {
            *Feature: Duplex
        }
        *MenuItem: MI_Hidden
        {
            *Feature: Hidden
        }
        *MenuSeparator: MS_Kind
        {
        }
    }
}
*% Unit controls, made by the tests themselves on the controls' dialog.
*Dialog: DLG_Units
{
    *Resource: RESDLL.Lay.402
    *RadioButtons: RBN_Units
    {
        *Feature: Units
    }
    *StaticText: TXT_Units
    {
        *Feature: Units
        *Resource: RESDLL.Lay.2050
    }
}
*Dialog: DLG_Plain
{
    *Resource: RESDLL.Lay.402
}
*PropPage: PAGE_First
{
    *Resource: RESDLL.Lay.400
}
*PropPage: PAGE_Second
{
    *Resource: RESDLL.Lay.400
}
*PropSheet: PSH_Sheet
{
    *Resource: RESDLL.Lay.402
}
*LayoutHierarchy: DOCPROP
{
    *Dialog: DLG_Test
    *Dialog: DLG_Plain
    *PropSheet: PSH_Sheet
    {
        *PropPage: PAGE_First
        *PropPage: PAGE_Second
    }
}
)";

// 300 the controls' dialog; 400 a page and 402 a dialog with OK and Cancel.
inline constexpr std::string_view kControlsResources = R"(
language 0x0409
string 3 ":"
string 4 "..."
string 13093 "mm"
string 13094 "in"
string 35235 "pt"
dialog 300
  caption "Controls"
  font 8 "MS Shell Dlg"
  rect 0 0 300 200
  style DS_SETFONT WS_POPUP WS_CAPTION
  item 2001 Button "" 7 7 50 14 WS_TABSTOP
  item 2002 Button "" 62 7 50 14 WS_TABSTOP
  item 2003 Button "" 117 7 50 14 WS_TABSTOP
  item 2004 Button "" 172 7 50 14 WS_TABSTOP
  item 2005 Button "" 7 27 50 14 WS_TABSTOP
  item 2006 Button "" 62 27 50 14 WS_TABSTOP
  item 2007 Button "" 117 27 50 14 WS_TABSTOP
  item 2008 Button "" 172 27 50 14 WS_TABSTOP
  item 2010 Static "" 7 50 60 10
  item 2011 Button "" 7 62 60 10 BS_AUTORADIOBUTTON WS_TABSTOP
  item 2012 Button "" 7 74 60 10 BS_AUTORADIOBUTTON
  item 2013 Button "" 7 86 60 10 BS_AUTORADIOBUTTON
  item 2017 Button "" 7 98 60 10 BS_AUTORADIOBUTTON
  item 2014 Button "" 100 50 80 50 BS_GROUPBOX
  item 2015 Button "" 107 62 60 10 BS_AUTORADIOBUTTON WS_TABSTOP
  item 2016 Button "" 107 74 60 10 BS_AUTORADIOBUTTON
  item 2030 Static "" 7 110 80 10
  item 2031 Static "" 7 122 80 10
  item 2032 Static "" 7 134 80 10
  item 2033 Static "missing" 7 146 80 10
  item 2040 Edit "" 100 110 80 12 WS_TABSTOP
  item 2050 Static "" 100 134 80 10
end
dialog 400
  caption "Page"
  font 8 "MS Shell Dlg"
  rect 0 0 200 100
  style DS_SETFONT WS_CHILD
end
dialog 402
  caption "Dialog"
  font 8 "MS Shell Dlg"
  rect 0 0 200 100
  style DS_SETFONT WS_POPUP WS_CAPTION
  item 1 Button "OK" 10 80 50 14 BS_DEFPUSHBUTTON WS_TABSTOP
  item 2 Button "Cancel" 70 80 50 14 WS_TABSTOP
end
)";

// A scripted stand-in that records the notification codes of its commands.
class CRecordingEdit : public CScriptedControl
{
public:
    using CScriptedControl::CScriptedControl;
    // Takes the place of the base's handling, so a command to this control changes no setting. The
    // high word of wParam is the notification code and the low word the control's id: a change of
    // text arrives as 0x030007F8, that is EN_CHANGE (0x0300) from item 2040 (0x07F8), and 0x0300
    // is what gets recorded.
    LRESULT OnCommand(Qvpf::CMsgInfo& message) override
    {
        codes.push_back(HIWORD(message.wParam));
        // Zero is the Win32 answer for a WM_COMMAND that has been handled.
        return 0;
    }
    // In order of arrival, repeats included. Nothing here empties it, so a test that looks at one
    // step alone clears it or notes its size first.
    std::vector<WORD> codes;
};

// The creator's controls, and the recording stand-in for "EDT_Name".
class CControlsCreator : public Qvpf::IDspControlCreator
{
public:
    // Both references go straight to the real creator, which makes the controls this class does
    // not replace.
    CControlsCreator(Qvpf::IDataMgr& data, Qvpf::CSystemUIInfo& info) : m_creator(data, info) {}
    std::unique_ptr<Qvpf::IDspControl> Create(const std::string& name, HWND dialog,
                                              const std::string& page, void* userData) override
    {
        // The whole name is compared, so the edit boxes of DLG_Kinds, such as EDT_Text and
        // EDT_Integer, still reach the real creator.
        if (name != "EDT_Name")
            return m_creator.Create(name, dialog, page, userData);
        // The id 2040 is written here as well as in the description and the dialog template, and
        // the three have to change together. GetDlgItem gives null on a dialog without that item.
        // The page and the user data are not used on this path.
        auto edit =
            std::make_unique<CRecordingEdit>(Log(), name, GetDlgItem(dialog, 2040), nullptr, 2040);
        // Taken before ownership moves to the caller. The pointer is borrowed: it is good for as
        // long as the control lives, and making the control a second time points it at the newer
        // one.
        Edit() = edit.get();
        return edit;
    }
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> log;
        return log;
    }
    // Returns a reference to the pointer itself, so Create and SetUp can assign through it. It is
    // static because the creator is made inside the maker function, where a test has no object to
    // ask.
    static CRecordingEdit*& Edit()
    {
        static CRecordingEdit* edit = nullptr;
        return edit;
    }

private:
    // Held by value, so the real creator lives exactly as long as this wrapper.
    Qvpf::CCtrCreator m_creator;
};

// A plain function rather than a lambda or a member, as its address is what SetUp registers. It is
// inline because it is defined in a header that several test files may include.
inline std::unique_ptr<Qvpf::IDspControlCreator> MakeControlsCreator(Qvpf::IDataMgr& data,
                                                                     Qvpf::CSystemUIInfo& info)
{
    return std::make_unique<CControlsCreator>(data, info);
}

// SetUp prepares the model and registers the creator but does not open the dialog, so a test can
// still adjust names, attributes or settings and then open it. Item, Text, Update and Control work
// on the open dialog and must not be used before that.
class CGenericControlsTest : public ::testing::Test
{
protected:
    // Everything here has to be in place before a dialog opens, since its controls are made
    // through the registered maker and take their texts and actions from the model.
    void SetUp() override
    {
        // A fatal failure leaves SetUp at once, and GoogleTest then skips the test's body.
        ASSERT_TRUE(f.ready);
        // The handler stays the fixture's own member; only its address is passed.
        f.data.SetResourceHandler(&resources);
        // The assignment replaces the whole table. A key is a feature or a feature and option
        // joined by a dot, as in "Size.C". Some names hold an ampersand or leading blanks, so a
        // test that compares a control's text has to allow for what the control does with them.
        // Features left out, such as Units and Hidden, get no name here.
        f.model->names = {{"Duplex", u"Two-&sided"}, {"Size", u"Size"},
                          {"Size.A", u"&Small"},     {"Size.B", u"&Medium"},
                          {"Size.C", u"  &Large"},   {"Size.D", u"&Huge"},
                          {"Dim", u"Dim"},           {"Dim.X", u"X"},
                          {"Dim.Y", u"Y"},           {"Cancel", u"Cancel"},
                          {"Defaults", u"Defaults"}, {"OK", u"OK"},
                          {"Help", u"Help"},         {"OpenPlain", u"Plain"},
                          {"OpenSheet", u"Sheet"},   {"OpenVersions", u"Versions"},
                          {"MenuSetup", u"Menu"},    {"Media", u"Media"}};
        // The actions as the device model reads them: the verb, then its targets.
        const struct
        {
            const char* feature;
            // Has to agree with the feature's *Action block in the description: OpenSheet carries
            // its target PSH_Sheet and then its active page PAGE_Second, while OpenPlain stops
            // after DLG_Plain. Defaults has an action in the description but no row here.
            std::vector<std::string> action;
        } actions[] = {
            {"OpenPlain", {"OpenDialog", "DLG_Plain"}},
            {"OpenSheet", {"OpenDialog", "PSH_Sheet", "PAGE_Second"}},
            {"OpenVersions", {"OpenDialog", "DLG_Plain"}},
            {"MenuSetup", {"OpenMenu", "MN_Menu"}},
            {"PictureTwo", {"OpenDialog", "DLG_Plain"}},
            {"PictureThree", {"OpenDialog", "PSH_Sheet", "PAGE_Second"}},
        };
        // The attribute's key includes the star and the colon, and whatever was stored under it
        // for the feature is overwritten.
        for (const auto& a : actions)
            f.model->At(a.feature).attributes["*Action:"] = a.action;
        // Must come before the maker is replaced. The other way round the tests' own maker would
        // be saved, and TearDown would leave it registered for the tests that follow.
        m_previous = Qvpf::GetControlCreatorMaker();
        Qvpf::SetControlCreatorMaker(&MakeControlsCreator);
        CControlsCreator::Edit() = nullptr;
    }
    // Runs after a failed assertion in the test's body too, so neither the hook nor the maker
    // carries over to the next test.
    void TearDown() override
    {
        // A hook is likely to hold references to locals of the test that set it, and those no
        // longer exist at this point.
        QvEmu::SetModalLoopHook(nullptr);
        Qvpf::SetControlCreatorMaker(m_previous);
    }

    // Takes the number from the dialog template, not the layout's name: BTN_OK is 2003. An id the
    // dialog does not have gives null.
    HWND Item(int id) { return GetDlgItem(f.window, id); }
    std::u16string Text(int id)
    {
        // Room for 63 characters and the terminator; a longer text comes back cut off. The buffer
        // starts zeroed, so a missing item reads as an empty string rather than as garbage.
        WCHAR text[64] = {};
        (void)GetDlgItemTextW(f.window, id, text, 64);
        return text;
    }
    // In screen coordinates, because that is what GetWindowRect reports; a point inside the dialog
    // needs a conversion first.
    static POINT CentreOf(HWND window)
    {
        RECT rect{};
        (void)GetWindowRect(window, &rect);
        // Whole-number division: edges at 10 and 61 give 35. If the window is not valid the zeroed
        // rectangle gives the point (0, 0).
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    // The page's update cycle, as the posted update message runs it.
    void Update()
    {
        // The handler is called directly with a record made up here, so the cycle has finished
        // when Update returns. Nothing is posted, and messages already waiting in the queue stay
        // there.
        Qvpf::CMsgInfo record(Qvpf::kWmUpdateRequest, 0, 0, f.window);
        (void)f.display->OnUpdateRequest(record);
    }
    // The control made for the node, of its class; null when there is none or of another class.
    template <typename T>
    T* Control(const std::string& name)
    {
        // The cast comes first because the name is read through T, and the null check guards that
        // read. A class derived from T matches too, so asking for a base class finds its derived
        // controls. The first match in the display's order is returned, and the display goes on
        // owning it.
        for (const auto& control : f.display->Controls())
            if (auto* typed = dynamic_cast<T*>(control.get());
                typed != nullptr && typed->GetName() == name)
                return typed;
        // Assert on the result before using it; a wrong name and a wrong class look the same from
        // here.
        return nullptr;
    }

    // GoogleTest builds a new fixture object for each test, so what one test changes in this model
    // is not seen by the next.
    CDisplayFixture f{kControlsDescription, kControlsResources};
    Qvpf::CResourceHandler resources{u"C:\\drv"};

private:
    // Holds the maker that was registered before this test, from SetUp until TearDown puts it
    // back.
    Qvpf::ControlCreatorMaker m_previous = nullptr;
};

} // namespace QvTest
