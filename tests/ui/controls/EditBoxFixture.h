// A dialog of edit and spin boxes over a small description of the tests' own: an integer box, an
// integer spin box, a decimal spin box in the chosen unit, a text box, boxes checked against
// character ranges and the Cancel button, each made as a page makes them. The message strings
// show their inserts, so a test reads the range a message gave.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/description/CResourceHandler.h"
#include "ui/controls/CCtrCreator.h"
#include "ui/controls/CEditBox.h"
#include "ui/controls/CSpinEditBox.h"
#include "platform/WinCommCtrl.h"
#include "platform/emu/EmuUser.h"
#include "platform/emu/EmuWindows.h"
#include "tests/ui/sheet/DisplayFixture.h"

namespace QvTest {

// The names tie the pieces together. Each dialog entry binds a control to a feature and to an item
// id of the dialog in kEditBoxesResources, so an id changed in one text must change in the other.
// PaperWidth is held in tenths of a millimetre, so its limits 1000 and 3000 show as 100.0 and
// 300.0 mm. Owner and Memo each serve two boxes, which lets a test compare how different classes
// treat one feature.
inline constexpr std::string_view kEditBoxesDescription = R"(*RegSubKey: EditBoxesTest
*DefaultStringDLL: Lay
*DefaultLayoutDLL: Lay
*Feature: RESDLL
{
    *Option: Lay
    {
        *Name: "DisplayTest.dll"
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
*Feature: pfsst_DeviceType
{
    *Option: Printer
    {
    }
    *Option: MF
    {
    }
}
*Feature: pfsst_PJLUTF8
{
    *Option: Off
    {
    }
    *Option: On
    {
    }
}
*Feature: Cancel
{
}
*Feature: Count
{
    *InputType: Integer
    *MaxValue: 999
    *MinValue: 1
}
*Feature: Copies
{
    *MaxValue: 9999
    *MinValue: 1
}
*Feature: PaperWidth
{
    *MaxValue: 3000
    *MinValue: 1000
}
*Feature: Memo
{
    *InputType: Text
    *MaxLength: 6
    *MinLength: 2
}
*Feature: Owner
{
    *MaxLength: 8
    *MinMaxSb: "20,7E"
    *MinMaxDb: "81,40,9F,FC"
}
*Feature: UserID
{
    *MaxLength: 8
    *MinLength: 2
    *MinMaxSb: "20,7E"
    *MinMaxDb: "81,40,9F,FC"
}
*Dialog: DLG_Test
{
    *Resource: RESDLL.Lay.300
    *PushButton: BTN_Cancel
    {
        *Feature: Cancel
        *Resource: RESDLL.Lay.2
    }
    *EditBox: EDT_Count
    {
        *Feature: Count
        *Resource: RESDLL.Lay.2040
        *Title: RESDLL.Lay.2041
    }
    *SpinEditBox: SPN_Copies
    {
        *Feature: Copies
        *Resource: RESDLL.Lay.2050
        *SubResource: RESDLL.Lay.2051
        *RelatedCtrlID: EDT_Memo
    }
    *SpinEditBox: SPN_Width
    {
        *Feature: PaperWidth
        *Resource: RESDLL.Lay.2060
        *SubResource: RESDLL.Lay.2061
        *Title: RESDLL.Lay.2062
    }
    *EditBox: EDT_Memo
    {
        *Feature: Memo
        *Resource: RESDLL.Lay.2070
    }
    *EditBox: EDT_Owner
    {
        *Feature: Owner
        *Resource: RESDLL.Lay.2080
    }
    *EditBox: EDT_OwnerWide
    {
        *Feature: Owner
        *Resource: RESDLL.Lay.2081
    }
    *EditBox: EDT_UserID
    {
        *Feature: UserID
        *Resource: RESDLL.Lay.2090
    }
    *EditBox: EDT_Summary
    {
        *Feature: Memo
        *Resource: RESDLL.Lay.2095
    }
}
*LayoutHierarchy: DOCPROP
{
    *Dialog: DLG_Test
}
)";

// Message captions "C<id>"; the range message's text shows its three inserts.
inline constexpr std::string_view kEditBoxesResources = R"(
language 0x0409
string 3 ":"
string 4016 "C24"
string 4017 "T24"
string 4024 "C54"
string 4025 "T54"
string 4030 "C01"
string 4031 "%1 from %2 to %3"
string 4125 "C05"
string 4126 "T05 %1"
string 4172 "C119"
string 4173 "T119"
dialog 300
  caption "Edit boxes"
  font 8 "MS Shell Dlg"
  rect 0 0 300 200
  style DS_SETFONT WS_POPUP WS_CAPTION
  item 2041 Static "" 7 7 60 10
  item 2040 Edit "" 70 7 60 12 WS_TABSTOP
  item 2050 Edit "" 70 27 60 12 WS_TABSTOP
  item 2051 msctls_updown32 "" 130 27 10 12
  item 2062 Static "" 7 47 60 10
  item 2060 Edit "" 70 47 60 12 WS_TABSTOP
  item 2061 msctls_updown32 "" 130 47 10 12
  item 2070 Edit "" 70 67 60 12 WS_TABSTOP
  item 2080 Edit "" 70 87 60 12 WS_TABSTOP
  item 2081 Edit "" 70 107 60 12 WS_TABSTOP
  item 2090 Edit "" 70 127 60 12 WS_TABSTOP
  item 2095 Edit "" 70 147 120 12 ES_READONLY WS_TABSTOP
  item 2 Button "Cancel" 200 170 50 14 WS_TABSTOP
end
)";

// A summary whose menu is "MN_Summary".
class CTestSummary : public Qvpf::CEditBox_Summary
{
public:
    using CEditBox_Summary::CEditBox_Summary;
    // The layout holds no menu of this name, so a test can see only that it was asked for, by the
    // page's update count.
    void GetSummaryMenuName(std::string& name) override { name = "MN_Summary"; }
};

// The boxes the creator's table does not make by type.
class CEditBoxesCreator : public Qvpf::IDspControlCreator
{
public:
    CEditBoxesCreator(Qvpf::IDataMgr& data, Qvpf::CSystemUIInfo& info)
        : m_creator(data, info), m_data(data), m_info(info)
    {}
    // Names listed here win; any other goes to the ordinary creator, which alone uses the page and
    // the user data.
    std::unique_ptr<Qvpf::IDspControl> Create(const std::string& name, HWND dialog,
                                              const std::string& page, void* userData) override
    {
        // The tests look this box up as a CSpinEditBox_Decimal, so the class made here must stay
        // that one or derive from it.
        if (name == "SPN_Width")
            return std::make_unique<Qvpf::CSpinEditBox_Decimal>(&m_info, &m_data, dialog, name, 1,
                                                                10, true);
        // This box and EDT_OwnerWide share one feature and its character ranges; only the class
        // differs. Double-byte text that the wide box takes is refused here.
        if (name == "EDT_Owner")
            return std::make_unique<Qvpf::CEditBoxSBCS>(&m_info, &m_data, dialog, name);
        if (name == "EDT_OwnerWide")
            return std::make_unique<Qvpf::CEditBoxMBCS>(&m_info, &m_data, dialog, name);
        if (name == "EDT_Summary")
            return std::make_unique<CTestSummary>(&m_info, &m_data, dialog, name);
        if (name == "EDT_UserID")
            return std::make_unique<Qvpf::CEditBoxMBCS_UserID>(&m_info, &m_data, dialog, name);
        // Count, Copies, Memo and the Cancel button are made here, as on a real page.
        return m_creator.Create(name, dialog, page, userData);
    }

private:
    Qvpf::CCtrCreator m_creator;
    Qvpf::IDataMgr& m_data;
    Qvpf::CSystemUIInfo& m_info;
};

// A plain function, because SetControlCreatorMaker takes its address; the signature has to match
// ControlCreatorMaker.
inline std::unique_ptr<Qvpf::IDspControlCreator> MakeEditBoxesCreator(Qvpf::IDataMgr& data,
                                                                      Qvpf::CSystemUIInfo& info)
{
    return std::make_unique<CEditBoxesCreator>(data, info);
}

// A test changes settings on the model first, then calls OpenAt, since the boxes read their
// values, units and separator when the dialog opens. It then types through TypeAndTabOut and
// compares the setting, the shown text and the recorded message boxes.
class CEditBoxesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.ready);
        // The up-down class, as the plug-in registers it when it loads.
        const INITCOMMONCONTROLSEX init{sizeof(init), ICC_UPDOWN_CLASS};
        // Without the registered class the template's msctls_updown32 items could not be created,
        // and the dialog would not open.
        ASSERT_TRUE(InitCommonControlsEx(&init));
        f.data.SetResourceHandler(&resources);
        // The patterns nest: InputRange gives "100.0-300.0 mm", which fills the %s of PaperWidth,
        // and string 3 adds the colon, giving "Width (100.0-300.0 mm):". A refusal message names
        // the feature without the bracketed part, and Count without its ampersand.
        f.model->names = {{"Count", u"&Count"},
                          {"Copies", u"Copies"},
                          {"PaperWidth", u"Width (%s)"},
                          {"InputRange", u"%s-%s %s"},
                          {"Units_Millimeter", u"mm"},
                          {"Units_Inches", u"in"},
                          {"Units_Points", u"pt"},
                          {"UserID", u"User ID"}};
        // The decimal separator; a test sets it to a comma before opening the dialog.
        f.model->AddFeature("DecimalComma", {}, ".");
        // Each starting value lies within its feature's limits, so a refused text has a valid one
        // to return to. Owner is left unset, and its boxes open empty.
        f.model->Set("Count", "5");
        f.model->Set("Copies", "1");
        f.model->Set("PaperWidth", "2100");
        f.model->Set("Memo", "memo");
        f.model->Set("UserID", "user");
        // The maker is shared by the whole process, so the earlier one is kept for TearDown. The
        // replacement must be in place before the dialog opens, because the controls are made
        // then.
        m_previous = Qvpf::GetControlCreatorMaker();
        Qvpf::SetControlCreatorMaker(&MakeEditBoxesCreator);
        QvEmu::ResetBoxes();
    }
    void TearDown() override { Qvpf::SetControlCreatorMaker(m_previous); }

    // The dialog opened with the focus in the box of that item.
    void OpenAt(int id)
    {
        ASSERT_NE(f.Open(), nullptr);
        ASSERT_TRUE(QvEmu::FocusWindow(Item(id)));
        PumpDialog();
        // Drops writes made while opening, so a test sees only those its own input causes.
        f.model->writes.clear();
    }
    HWND Item(int id) { return GetDlgItem(f.window, id); }
    std::u16string Text(int id)
    {
        WCHAR text[128] = {};
        (void)GetDlgItemTextW(f.window, id, text, 128);
        return text;
    }
    // The queue through the dialog manager, as a modeless dialog's loop runs it: Tab moves on.
    void PumpDialog()
    {
        MSG msg{};
        // The bound ends the loop even if handling a message keeps posting new ones.
        for (int i = 0; i < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            // A message the dialog manager took is already dispatched; sending it on would handle
            // it twice.
            if (IsDialogMessageW(f.window, &msg))
                continue;
            (void)TranslateMessage(&msg);
            (void)DispatchMessageW(&msg);
        }
    }
    // The text typed over the box's whole text, then Tab.
    void TypeAndTabOut(int id, std::u16string_view text)
    {
        (void)SendMessageW(Item(id), EM_SETSEL, 0, -1);
        // Typing goes to the focused window, not to the id, so the caller must have put the focus
        // in this box. The selection makes the new text replace the old.
        ASSERT_TRUE(QvEmu::TypeText(text));
        // The characters are handled before Tab is pressed, so the check on leaving sees the
        // complete text.
        PumpDialog();
        ASSERT_TRUE(QvEmu::PressKey(VK_TAB));
        PumpDialog();
    }
    // The texts of the boxes shown since the last reset, "caption: text" each.
    static std::vector<std::u16string> Boxes()
    {
        std::vector<std::u16string> shown;
        for (const QvEmu::ShownBox& box : QvEmu::ShownBoxes())
            shown.push_back(box.caption + u": " + box.text);
        return shown;
    }
    // Returns null both for an unknown name and for a control of another class, so callers assert
    // on the result. A base class of the control also matches. The page keeps ownership.
    template <typename T>
    T* Control(const std::string& name)
    {
        for (const auto& control : f.display->Controls())
            if (auto* typed = dynamic_cast<T*>(control.get());
                typed != nullptr && typed->GetName() == name)
                return typed;
        return nullptr;
    }

    CDisplayFixture f{kEditBoxesDescription, kEditBoxesResources};
    Qvpf::CResourceHandler resources{u"C:\\drv"};

private:
    Qvpf::ControlCreatorMaker m_previous = nullptr;
};

} // namespace QvTest
