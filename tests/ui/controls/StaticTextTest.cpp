// The static texts on a dialog: the feature's name with its suffix in the text item itself, the
// current option's description and the current unit's name.
#include "ui/controls/CStaticText.h"

#include <gtest/gtest.h>

#include "ui/controls/CTitleFont.h"
#include "tests/ui/controls/GenericControlsFixture.h"

namespace {

using namespace Qvpf;

using StaticTextTest = QvTest::CGenericControlsTest;

TEST_F(StaticTextTest, TextsWriteThemselvesAndTheTitleIsBold)
{
    ASSERT_NE(f.Open(), nullptr);
    EXPECT_EQ(Text(2030), u"Two-&sided");
    EXPECT_EQ(Text(2031), u"Two-&sided:");
    // WM_GETFONT returns the handle the item was given, so the title is recognised by handle, not
    // by the font's properties.
    const auto font = [&](int id) {
        return reinterpret_cast<HFONT>(SendMessageW(Item(id), WM_GETFONT, 0, 0));
    };
    EXPECT_EQ(font(2031), CTitleFont::Current());
    // The plain text must not have the title font, or the check above would prove nothing about
    // the title.
    EXPECT_NE(font(2030), CTitleFont::Current());
}

TEST_F(StaticTextTest, TheDescriptionFollowsTheCurrentOption)
{
    // Chosen before the dialog opens, so the first text comes from the opening itself, without an
    // update.
    ASSERT_EQ(f.data.SetCurrentOptionString("Media", "Plain"), S_OK);
    ASSERT_NE(f.Open(), nullptr);
    EXPECT_EQ(Text(2032), u"Plain paper");
    // An option without a description empties the text.
    ASSERT_EQ(f.data.SetCurrentOptionString("Media", "Thick"), S_OK);
    Update();
    EXPECT_EQ(Text(2032), u"");
    // Going back shows that an emptied text is filled again.
    ASSERT_EQ(f.data.SetCurrentOptionString("Media", "Plain"), S_OK);
    Update();
    EXPECT_EQ(Text(2032), u"Plain paper");
}

TEST_F(StaticTextTest, TheUnitsTextNamesTheCurrentUnit)
{
    ASSERT_NE(f.Open(), nullptr);
    // Made by hand and not added to the display, so the test calls Init() and OnUpdate() itself,
    // in that order.
    CStaticText_Units units(&f.info, &f.data, f.window, "TXT_Units", "DLG_Units", 0);
    ASSERT_TRUE(units.Init(nullptr));
    const struct
    {
        // Pica has no text to show, so the item must end up empty and not keep "pt" from the row
        // before.
        const char* unit;
        std::u16string_view text;
    } cases[] = {{"Millimeter", u"mm"}, {"Inches", u"in"}, {"Point", u"pt"}, {"Pica", u""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        ASSERT_EQ(f.data.SetCurrentOptionString("Units", c.unit), S_OK);
        CMsgInfo record(kWmUpdateRequest, 0, 0, f.window);
        // The update is handed directly to the control; it returns 1 even when the new text is
        // empty.
        EXPECT_EQ(units.OnUpdate(record), 1);
        EXPECT_EQ(Text(2050), c.text);
    }
}

} // namespace
