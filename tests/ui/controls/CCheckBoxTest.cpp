// The check box on a page: clicks choose the On/True or Off/False option through the engine,
// a feature with neither always gets its first option, and the box shows the current option.
#include "ui/controls/CCheckBox.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/controls/CTitleFont.h"
#include "tests/ui/controls/ControlsFixture.h"

namespace {

using namespace Qvpf;

class CCheckBoxTest : public QvTest::CControlsTest
{};

TEST_F(CCheckBoxTest, ClicksChooseTheCheckedOrUncheckedOption)
{
    struct CStep
    {
        const char* setting;
        bool checked;
    };
    const struct
    {
        const char* name;
        int id;
        const char* feature;
        std::u16string caption;
        CStep start;
        std::vector<CStep> clicks;
    } cases[] = {
        {"CHK_Staple", 1011, "Staple", u"&Staple", {"Off", false}, {{"On", true}, {"Off", false}}},
        // True is listed before False.
        {"CHK_Mirror",
         1012,
         "Mirror",
         u"Mirror",
         {"False", false},
         {{"True", true}, {"False", false}}},
        // Neither: every click chooses Light, the first option, shown checked.
        {"CHK_Tone", 1013, "Tone", u"Tone", {"Dark", false}, {{"Light", true}, {"Light", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(Put<CCheckBox>(c.name, 0), nullptr);
        Update();
        const HWND box = Item(c.id);
        // The caption is the box's own text, in the dialog's font.
        WCHAR text[64] = {};
        (void)GetWindowTextW(box, text, 64);
        EXPECT_EQ(std::u16string(text), c.caption);
        EXPECT_NE(reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)),
                  CTitleFont::Current());
        EXPECT_EQ(f.Setting(c.feature), c.start.setting);
        EXPECT_EQ(IsDlgButtonChecked(f.window, c.id) == BST_CHECKED, c.start.checked);
        for (size_t i = 0; i < c.clicks.size(); ++i) {
            SCOPED_TRACE(i);
            const int updates = f.display->updates;
            ASSERT_TRUE(QvEmu::ClickAt(CentreOf(box)));
            (void)QvEmu::PumpMessages();
            EXPECT_EQ(f.Setting(c.feature), c.clicks[i].setting);
            EXPECT_EQ(IsDlgButtonChecked(f.window, c.id) == BST_CHECKED, c.clicks[i].checked);
            EXPECT_EQ(f.display->updates, updates + 1);
        }
    }
}

TEST_F(CCheckBoxTest, ThePageOpeningShowsTheBoundCaptionAndTheCurrentOption)
{
    ASSERT_EQ(f.data.SetCurrentOptionString("Staple", "On"), S_OK);
    ASSERT_NE(Put<CCheckBox>("CHK_Staple", 0), nullptr);
    // No update cycle has run yet: the page's first display alone binds the box.
    WCHAR text[64] = {};
    (void)GetWindowTextW(Item(1011), text, 64);
    EXPECT_EQ(std::u16string(text), u"&Staple");
    EXPECT_EQ(IsDlgButtonChecked(f.window, 1011), static_cast<UINT>(BST_CHECKED));
}

} // namespace
