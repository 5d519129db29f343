// A dialog page over a small description of the list, check-box, tree and edit controls' own:
// option states from rules (hidden, not allowed, marked, dimmed), On/Off, True/False and plain
// two-option features, nested tree nodes, and a red 16-pixel icon as the layout's marked icon.
// The tests put their controls on the opened page as its creator would.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/description/CResourceHandler.h"
#include "ui/sheet/CMsgInfo.h"
#include "platform/WinCommCtrl.h"
#include "platform/emu/EmuWindows.h"
#include "tests/ui/sheet/DisplayFixture.h"

namespace QvTest {

inline constexpr std::string_view kOptionListsDescription = R"(*RegSubKey: OptionListsTest
*DefaultLayoutDLL: Lay
*DefaultStringDLL: Lay
*Feature: RESDLL
{
    *Option: Lay
    {
        *Name: "DisplayTest.dll"
    }
}
*Feature: Media
{
    *DefaultOption: Plain
    *Option: Plain
    {
        *Icon: 28709
    }
    *Option: Rough
    {
    }
    *Option: Heavy
    {
    }
    *Option: Glossy
    {
    }
    *Option: Thin
    {
    }
}
*Feature: Staple
{
    *DefaultOption: Off
    *Option: Off
    {
    }
    *Option: On
    {
    }
}
*Feature: Mirror
{
    *DefaultOption: False
    *Option: True
    {
    }
    *Option: False
    {
    }
}
*Feature: Tone
{
    *DefaultOption: Dark
    *Option: Light
    {
    }
    *Option: Dark
    {
    }
}
*Feature: Name
{
    *MaxLength: 20
}
*% Rough is never offered, Heavy never allowed, Glossy marked, Thin dimmed: one array each, as
*% the rules of an array hold only together.
*ConstraintsArray: MediaRough
{
    *Constraint: LIST(Media.Rough, HIDE, NONE)
}
*ConstraintsArray: MediaHeavy
{
    *Constraint: LIST(Media.Heavy, NOTALLOW, NONE)
}
*ConstraintsArray: MediaGlossy
{
    *Constraint: LIST(Media.Glossy, MARKED, NONE)
}
*ConstraintsArray: MediaThin
{
    *Constraint: LIST(Media.Thin, DIMOUT, NONE)
}
*Dialog: DLG_Test
{
    *Resource: RESDLL.Lay.300
    *ListBox: LST_Media
    {
        *Feature: Media
        *Resource: RESDLL.Lay.1002
        *Title: RESDLL.Lay.1001
    }
    *ListBox: LST_MediaIcons
    {
        *Feature: Media
        *Resource: RESDLL.Lay.1003
    }
    *CheckBox: CHK_Staple
    {
        *Feature: Staple
        *Resource: RESDLL.Lay.1011
    }
    *CheckBox: CHK_Mirror
    {
        *Feature: Mirror
        *Resource: RESDLL.Lay.1012
    }
    *CheckBox: CHK_Tone
    {
        *Feature: Tone
        *Resource: RESDLL.Lay.1013
    }
    *Tree: TRE_Options
    {
        *Resource: RESDLL.Lay.1021
        *Node: NOD_Paper
        {
            *rcNameID: RESDLL.Lay.2001
            *Node: NOD_Media
            {
                *Feature: Media
            }
            *Node: NOD_Missing
            {
                *Feature: NoSuchFeature
                *Node: NOD_BelowMissing
                {
                    *Feature: Staple
                }
            }
            *Node: NOD_Empty
            {
                *rcNameID: RESDLL.Lay.2002
            }
            *StaticText: TXT_NotANode
            {
                *Feature: Tone
            }
        }
        *Node: NOD_Staple
        {
            *Feature: Staple
        }
    }
    *Tree: TRE_Bare
    {
        *Feature: Tone
        *Resource: RESDLL.Lay.1022
        *Node: NOD_Lonely
        {
            *rcNameID: RESDLL.Lay.2002
        }
        *StaticText: TXT_Lonely
        {
            *Feature: Tone
        }
    }
    *EditBox: EDT_Name
    {
        *Feature: Name
        *Resource: RESDLL.Lay.1031
    }
}
)";

// Bytes as the resource source's hex.
inline std::string Hex(const std::string& bytes)
{
    std::string text;
    char two[4];
    for (unsigned char b : bytes) {
        std::snprintf(two, sizeof two, "%02x ", b);
        text += two;
    }
    return text;
}

inline void PutLE(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Template 300 with the controls' items, strings 2001 and 2002, and icon 28709: one opaque red
// 16 by 16 image (RT_ICON 1 and its RT_GROUP_ICON).
inline const std::string& ControlsResources()
{
    static const std::string source = [] {
        std::string image;
        PutLE(image, 40, 4); // BITMAPINFOHEADER
        PutLE(image, 16, 4);
        PutLE(image, 32, 4); // colour rows and mask rows
        PutLE(image, 1, 2);
        PutLE(image, 32, 2);
        for (int i = 0; i < 6; ++i)
            PutLE(image, 0, 4);
        for (int i = 0; i < 16 * 16; ++i)
            PutLE(image, 0xFFFF0000, 4); // BGRA red
        image.append(16 * 4, '\0');      // the mask: every pixel drawn
        std::string group;
        PutLE(group, 0, 2);
        PutLE(group, 1, 2);
        PutLE(group, 1, 2);
        group += std::string("\x10\x10\x00\x00", 4); // 16 by 16, no palette
        PutLE(group, 1, 2);
        PutLE(group, 32, 2);
        PutLE(group, static_cast<uint32_t>(image.size()), 4);
        PutLE(group, 1, 2);
        return std::string(R"(
language 0x0409
string 2001 "&Paper"
string 2002 "Empty"
resource ICON 1 hex ")") +
               Hex(image) + "\"\nresource GROUP_ICON 28709 hex \"" + Hex(group) + R"("
dialog 300
  caption "Test"
  font 8 "MS Shell Dlg"
  rect 0 0 300 200
  style DS_SETFONT WS_POPUP WS_CAPTION
  item 1001 Static "title" 7 7 80 10
  item 1002 ListBox "" 7 20 100 60 LBS_OWNERDRAWFIXED LBS_HASSTRINGS LBS_NOTIFY LBS_NOINTEGRALHEIGHT WS_VSCROLL WS_TABSTOP
  item 1003 ListBox "" 110 20 100 60 LBS_OWNERDRAWFIXED LBS_HASSTRINGS LBS_NOTIFY LBS_NOINTEGRALHEIGHT WS_TABSTOP
  item 1011 Button "" 7 90 80 10 BS_AUTOCHECKBOX WS_TABSTOP
  item 1012 Button "" 7 102 80 10 BS_AUTOCHECKBOX WS_TABSTOP
  item 1013 Button "" 7 114 80 10 BS_AUTOCHECKBOX WS_TABSTOP
  item 1021 SysTreeView32 "" 110 90 100 60 TVS_HASBUTTONS TVS_HASLINES WS_TABSTOP
  item 1022 SysTreeView32 "" 215 90 80 60 WS_TABSTOP
  item 1031 Edit "" 7 130 80 12 ES_AUTOHSCROLL WS_TABSTOP
end
)";
    }();
    return source;
}

// The page opened without controls; the display names of the features and options, and the
// settings the hot keys write, known to the model.
class CControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.ready);
        m_previous = Qvpf::GetControlCreatorMaker();
        Qvpf::SetControlCreatorMaker(nullptr);
        f.data.SetResourceHandler(&resources);
        f.model->names = {
            {"Media", u"Paper &type"}, {"Media.Plain", u"Plain"},   {"Media.Rough", u"Rough"},
            {"Media.Heavy", u"Heavy"}, {"Media.Glossy", u"Glossy"}, {"Media.Thin", u"Thin"},
            {"Staple", u"&Staple"},    {"Mirror", u"Mirror"},       {"Tone", u"Tone"},
        };
        for (const char* setting : {"HotKeyTable", "IsHelpHotKeyDown", "IsDefultCancelBtnDown"})
            f.model->AddFeature(setting, {}, "False");
        // The plug-in registers the common controls before its pages open.
        INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_TREEVIEW_CLASSES};
        ASSERT_TRUE(InitCommonControlsEx(&classes));
        ASSERT_NE(f.Open(), nullptr);
    }
    void TearDown() override { Qvpf::SetControlCreatorMaker(m_previous); }

    // The control put on the page as the display's creator would; it stays the page's.
    template <typename Control, typename... Rest>
    Control* Put(const std::string& name, Rest... rest)
    {
        auto control = std::make_unique<Control>(&f.info, &f.data, f.window, name, rest...);
        Control* kept = control.get();
        const size_t before = f.display->Controls().size();
        f.display->AddControl(std::move(control));
        if (f.display->Controls().size() == before)
            return nullptr;
        Qvpf::CMsgInfo record(WM_INITDIALOG, 0, 0, f.window);
        (void)kept->InitDisplay(record);
        return kept;
    }
    // One update cycle of the page, then its painting.
    void Update()
    {
        (void)PostMessageW(f.window, Qvpf::kWmUpdateRequest, 0, 0);
        (void)QvEmu::PumpMessages();
    }
    HWND Item(int id) { return GetDlgItem(f.window, id); }
    static POINT CentreOf(HWND window)
    {
        RECT rect{};
        (void)GetWindowRect(window, &rect);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }

    CDisplayFixture f{kOptionListsDescription, ControlsResources()};
    Qvpf::CResourceHandler resources{u"C:\\drv"};

private:
    Qvpf::ControlCreatorMaker m_previous = nullptr;
};

} // namespace QvTest
