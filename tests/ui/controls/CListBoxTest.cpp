// The owner-drawn option list on a page: only the options not hidden are listed, drawn and
// picked, each list position standing for its option; state icons by the option's state.
#include "ui/controls/CListBox.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/controls/ControlsFixture.h"

namespace {

using namespace Qvpf;

// What the page drew of each item, through the list's own drawing.
struct CDrawn
{
    UINT item = 0;
    UINT state = 0;
    HICON icon = nullptr;
    std::u16string text;
};

template <typename Base>
class CRecording : public Base
{
public:
    using Base::Base;
    std::vector<CDrawn> drawn;

    HICON DrawStateIcon(const DRAWITEMSTRUCT& item) override
    {
        drawn.push_back({item.itemID, item.itemState, Base::DrawStateIcon(item), {}});
        return drawn.back().icon;
    }
    std::u16string DrawItemText(const DRAWITEMSTRUCT& item) override
    {
        std::u16string text = Base::DrawItemText(item);
        if (!drawn.empty())
            drawn.back().text = text;
        return text;
    }
    // The last drawing of the item at a list position.
    CDrawn Last(UINT item) const
    {
        for (auto at = drawn.rbegin(); at != drawn.rend(); ++at)
            if (at->item == item)
                return *at;
        return {};
    }
};

class CListBoxTest : public QvTest::CControlsTest
{
protected:
    RECT ItemRect(HWND list, int item)
    {
        RECT rect{};
        (void)SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(item),
                           reinterpret_cast<LPARAM>(&rect));
        return rect;
    }
    static constexpr uint32_t kRed = 0xFF0000;
};

TEST_F(CListBoxTest, ListsDrawsAndPicksOnlyTheShownOptionsWithTheirStateIcons)
{
    auto* box = Put<CRecording<CListBox>>("LST_Media");
    ASSERT_NE(box, nullptr);
    Update();
    const HWND list = Item(1002);
    // Rough is hidden: the list positions skip it.
    const QvEmu::CListView shown = QvEmu::ReadList(list);
    EXPECT_EQ(shown.items, (std::vector<std::u16string>{u"Plain", u"Heavy", u"Glossy", u"Thin"}));
    EXPECT_EQ(shown.selection, 0);
    EXPECT_EQ(QvEmu::ReadList(Item(1001)).items.size(), 0u);
    WCHAR title[64] = {};
    (void)GetWindowTextW(Item(1001), title, 64);
    EXPECT_EQ(std::u16string(title), u"Paper &type");

    const int small = GetSystemMetrics(SM_CXSMICON);
    const HICON warning =
        static_cast<HICON>(LoadImageW(nullptr, IDI_WARNING, IMAGE_ICON, small, small, LR_SHARED));
    const struct
    {
        std::u16string text;
        bool warns;
        bool marked;
    } items[] = {
        {u"Plain", false, false},
        {u"Heavy", true, false},  // not allowed
        {u"Glossy", false, true}, // marked: the layout's icon
        {u"Thin", false, false},  // dimmed, yet drawn as any other
    };
    for (UINT i = 0; i < std::size(items); ++i) {
        SCOPED_TRACE(i);
        const CDrawn drawn = box->Last(i);
        EXPECT_EQ(drawn.text, items[i].text);
        EXPECT_EQ(drawn.state & ODS_DISABLED, 0u);
        if (items[i].warns)
            EXPECT_EQ(drawn.icon, warning);
        else if (!items[i].marked)
            EXPECT_EQ(drawn.icon, nullptr);
    }
    ASSERT_NE(box->Last(2).icon, nullptr);
    EXPECT_NE(box->Last(2).icon, warning);
    // The marked icon stands at the item's left edge plus one.
    const QvEmu::CPicture picture = QvEmu::WindowPicture(list);
    const RECT glossy = ItemRect(list, 2);
    EXPECT_EQ(picture.At(glossy.left + 1, glossy.top + 2), kRed);
    EXPECT_EQ(picture.At(glossy.left + 1 + small - 1, glossy.top + 2), kRed);
    EXPECT_NE(picture.At(glossy.left + 1 + small + 1, glossy.top + 2), kRed);

    // The third position is the fourth option.
    ASSERT_TRUE(QvEmu::PickItemText(list, u"Glossy"));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(f.Setting("Media"), "Glossy");
    EXPECT_EQ(f.display->updates, 2);
    EXPECT_EQ(QvEmu::ReadList(list).selection, 2);

    // A change made elsewhere moves the selection to its position.
    ASSERT_EQ(f.data.SetCurrentOptionString("Media", "Thin"), S_OK);
    Update();
    EXPECT_EQ(QvEmu::ReadList(list).selection, 3);
}

TEST_F(CListBoxTest, IconicListShowsEachOptionsPictureInTallerItems)
{
    for (const int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        // The page made anew on a screen of that resolution.
        (void)DestroyWindow(f.window);
        f.display.reset();
        ASSERT_TRUE(QvEmu::SetScreenDpi(dpi));
        ASSERT_NE(f.Open(), nullptr);
        auto* box = Put<CRecording<CIconicListBox>>("LST_MediaIcons");
        ASSERT_NE(box, nullptr);
        Update();
        const auto scaled = [dpi](int pixels) { return pixels * dpi / 96; };
        const HWND list = Item(1003);
        EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), scaled(26));
        EXPECT_EQ(box->Last(2).text, u"Glossy");
        // Plain's own picture after the state icon's column; Glossy's state icon lowered.
        const QvEmu::CPicture picture = QvEmu::WindowPicture(list);
        const RECT plain = ItemRect(list, 0);
        EXPECT_EQ(picture.At(plain.left + scaled(16), plain.top + scaled(1)), kRed);
        EXPECT_NE(picture.At(plain.left + scaled(16) - 1, plain.top + scaled(1)), kRed);
        const RECT glossy = ItemRect(list, 2);
        EXPECT_NE(picture.At(glossy.left + 1, glossy.top + scaled(6) - 1), kRed);
        EXPECT_EQ(picture.At(glossy.left + 1, glossy.top + scaled(6)), kRed);
    }
}

} // namespace
