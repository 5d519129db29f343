// The common UI's tree page: OPTITEM records shown by Level, the callback's reasons and the
// actions it answers, and the records and changes the page refuses.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinPrsht.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuWindows.h"

namespace {

using QvEmu::CTreeCallback;
using QvEmu::ESheetButton;

// Eight items: a heading with a combo box and an up-down below it, a push button, a combo box
// whose Sel is past its options with an extension check box and a hidden child (which hides its
// own child), an item with an extension push button, and a disabled one.
struct CTreeItems
{
    // Tests address the items by index: 1 Size, 2 Copies, 3 Defaults, 4 Staple, 5 Secret, 7
    // Watermark, 8 Locked. A row inserted before the end shifts the numbers used in the tests
    // below.
    CTreeItems()
    {
        for (OPTPARAM* list : {sizes, staple, copies})
            for (int k = 0; k < 3; ++k)
                list[k].cbSize = sizeof(OPTPARAM);
        sizes[0].pData = const_cast<LPWSTR>(u"A4");
        sizes[1].pData = const_cast<LPWSTR>(u"Letter");
        sizes[2].pData = const_cast<LPWSTR>(u"Legal");
        staple[0].pData = const_cast<LPWSTR>(u"Off");
        staple[1].pData = const_cast<LPWSTR>(u"On");
        copies[0].pData = const_cast<LPWSTR>(u"copies");
        // For the up-down the two records are no list of choices: the first holds the word shown
        // after the number, the second the range, least in IconID and most in lParam. So 1 and 99
        // are the outermost accepted values, and the refusal test tries 0 and 100.
        copies[1].IconID = 1;
        copies[1].lParam = 99;
        auto type = [](OPTTYPE& t, BYTE kind, WORD count, OPTPARAM* params) {
            t.cbSize = sizeof(OPTTYPE);
            t.Type = kind;
            t.Count = count;
            t.pOptParam = params;
        };
        type(sizeType, TVOT_COMBOBOX, 3, sizes);
        type(copiesType, TVOT_UDARROW, 2, copies);
        type(pushType, TVOT_PUSHBUTTON, 1, push);
        push[0].cbSize = sizeof(OPTPARAM);
        push[0].Style = PUSHBUTTON_TYPE_CALLBACK;
        // The count is 2 although the array has three records, so Sel 5 in the Staple row points
        // past the options.
        type(stapleType, TVOT_COMBOBOX, 2, staple);
        check.cbSize = sizeof(EXTCHKBOX);
        check.pTitle = const_cast<LPWSTR>(u"Finisher");
        extPush.cbSize = sizeof(EXTPUSH);
        extPush.pTitle = const_cast<LPWSTR>(u"Edit");
        // Size and Locked share sizeType, so spoiling or changing that one record touches both
        // items.
        const struct
        {
            BYTE level;
            const char16_t* name;
            DWORD flags;
            OPTTYPE* type;
            LONG sel;
        } rows[] = {
            {1, u"Paper", 0, nullptr, 0},
            {2, u"Size", OPTIF_CALLBACK, &sizeType, 1},
            {2, u"Copies", OPTIF_CALLBACK, &copiesType, 2},
            {1, u"Defaults", OPTIF_CALLBACK, &pushType, 0},
            {1, u"Staple", OPTIF_CALLBACK | OPTIF_COLLAPSE, &stapleType, 5},
            {2, u"Secret", OPTIF_HIDE, nullptr, 0},
            {3, u"Under secret", 0, nullptr, 0},
            {1, u"Watermark", OPTIF_CALLBACK | OPTIF_EXT_IS_EXTPUSH, nullptr, 0},
            {1, u"Locked", OPTIF_CALLBACK | OPTIF_DISABLED, &sizeType, 0},
        };
        for (size_t i = 0; i < std::size(rows); ++i) {
            OPTITEM& item = items[i];
            item.cbSize = sizeof(OPTITEM);
            item.Level = rows[i].level;
            item.pName = const_cast<LPWSTR>(rows[i].name);
            item.Flags = rows[i].flags;
            item.pOptType = rows[i].type;
            item.Sel = rows[i].sel;
            // The value names the item to the callback: 102 coming back in UserData means item 2.
            item.UserData = 100 + i;
        }
        items[4].pExtChkBox = &check;
        // The OPTIF_EXT_IS_EXTPUSH flag in this item's row marks the extension as a push button;
        // item 4 has no such flag and carries a check box.
        items[7].pExtPush = &extPush;
    }

    // The braces zero all the records, so fields the constructor leaves alone are null or 0.
    OPTPARAM sizes[3]{}, staple[3]{}, copies[3]{}, push[1]{};
    OPTTYPE sizeType{}, copiesType{}, pushType{}, stapleType{};
    EXTCHKBOX check{};
    EXTPUSH extPush{};
    OPTITEM items[9]{};
    CTreeItems(const CTreeItems&) = delete; // the items point into it
    CTreeItems& operator=(const CTreeItems&) = delete;
};

// A test sets up tree, actions and react, takes a source from Source() and hands it to Run(),
// which shows the sheet and lets the test act on the page from inside the modal loop.
struct CTreePageFixture : ::testing::Test
{
    void SetUp() override { QvEmu::UseFreshMachine(); }
    // The hook set by Run() captures that call's locals by reference, so it must not stay in place
    // after the test.
    void TearDown() override { QvEmu::SetModalLoopHook(nullptr); }

    // The source points into the current tree without owning it. A test that replaces the tree
    // must do so before calling Source(), or the page would keep pointers to destroyed items.
    QvEmu::CTreePageSource Source()
    {
        QvEmu::CTreePageSource source;
        source.title = u"Advanced";
        source.rootCaption = u"Document Options";
        source.items = tree->items;
        source.count = std::size(tree->items);
        source.callback = [this](CPSUICBPARAM& call) -> LONG {
            EXPECT_EQ(call.cbSize, sizeof(CPSUICBPARAM));
            EXPECT_EQ(call.pOptItem, tree->items);
            EXPECT_EQ(call.cOptItem, std::size(tree->items));
            EXPECT_NE(call.hDlg, nullptr);
            // react runs before the answer is looked up and returned, so changes it makes to the
            // items are in place when the page acts on that answer.
            if (react)
                react(call);
            const auto it = actions.find(call.Reason);
            return it != actions.end() ? it->second : CPSUICB_ACTION_NONE;
        };
        return source;
    }

    // A sheet of the one tree page; the user's acts on the page on the loop's first turn.
    INT_PTR Run(QvEmu::CTreePageSource source, const std::function<void(HWND, HWND)>& user)
    {
        // A failed creation is reported here, but the function goes on, as EXPECT does not return.
        HPROPSHEETPAGE page = QvEmu::CreateTreePage(std::move(source));
        EXPECT_NE(page, nullptr);
        PROPSHEETHEADERW header{};
        header.dwSize = sizeof(header);
        header.pszCaption = u"Tree";
        header.nPages = 1;
        // Without PSH_PROPSHEETPAGE in dwFlags, phpage is read as an array of page handles; here
        // that array is the single local variable.
        header.phpage = &page;
        int turns = 0;
        // If the sheet is still open on a second turn, it is ended with -2. This keeps a refused
        // OK from looping forever and lets the caller tell it from the 1 that an accepted OK
        // returns.
        QvEmu::SetModalLoopHook([&](HWND sheet) {
            if (turns++ == 0)
                user(sheet, QvEmu::ReadSheet(sheet).pages[0]);
            else
                (void)EndDialog(sheet, -2);
        });
        return PropertySheetW(&header);
    }

    // CTreeItems can be neither copied nor assigned, so a test that needs unspoilt items replaces
    // the whole object through this pointer.
    std::unique_ptr<CTreeItems> tree = std::make_unique<CTreeItems>();
    std::map<WORD, LONG> actions; // the callback's answer by reason
    std::function<void(CPSUICBPARAM&)> react;
};

} // namespace

TEST_F(CTreePageFixture, ItemsShowByLevelWithTheirSelectionsExtensionsAndFlags)
{
    Run(Source(), [&](HWND sheet, HWND page) {
        // The core's tree is the page's direct child, as the plug-in finds it.
        EXPECT_EQ(FindWindowExW(page, nullptr, u"SysTreeView32", nullptr),
                  QvEmu::TreePageTree(page));
        // Size has Sel 1, hence Letter, and Copies joins its Sel 2 with the word from its first
        // record. Secret is hidden by its own flag, and Under secret goes with it though its own
        // flags are 0. Staple's children are thus all hidden, so it shows no expand mark.
        EXPECT_EQ(QvEmu::ReadTree(QvEmu::TreePageTree(page)),
                  u"- Document Options\n"
                  u"  - Paper\n"
                  u"      Size: Letter\n"
                  u"      Copies: 2 copies\n"
                  u"    Defaults\n"
                  u"    Staple [ ] Finisher\n" // Sel 5 of two options shows none
                  u"    Watermark [Edit...]\n"
                  u"    Locked: A4\n");
        EXPECT_EQ(QvEmu::TreePageItem(page, 5), nullptr);
        EXPECT_EQ(QvEmu::TreePageItem(page, 6), nullptr);
        (void)EndDialog(sheet, 0);
    });
}

TEST_F(CTreePageFixture, EachReasonReachesTheCallbackWithItsItem)
{
    actions[CPSUICB_REASON_APPLYNOW] = CPSUICB_ACTION_ITEMS_APPLIED;
    std::vector<ULONG_PTR> userData;
    // UserData is collected on the callback's side, apart from the page's own list, and so also
    // catches the APPLYNOW call made after that list is read.
    react = [&](CPSUICBPARAM& call) { userData.push_back(call.UserData); };
    EXPECT_EQ(Run(Source(),
                  [&](HWND sheet, HWND page) {
                      EXPECT_TRUE(QvEmu::FocusTreePageItem(page, 2));
                      EXPECT_TRUE(QvEmu::ChangeTreePageItem(page, 1, 2));
                      EXPECT_TRUE(QvEmu::ReadSheet(sheet).applyEnabled);
                      EXPECT_TRUE(QvEmu::PushTreePageItem(page, 3));
                      EXPECT_TRUE(QvEmu::ToggleTreePageCheck(page, 4));
                      EXPECT_TRUE(QvEmu::PushTreePageExtension(page, 7));
                      // The list is read before OK is pressed, so it ends at EXTPUSH. In the
                      // SEL_CHANGED entry the third value, 1, matches the Sel that item 1 had
                      // before it went to 2.
                      EXPECT_EQ(QvEmu::TreePageCallbacks(page),
                                (std::vector<CTreeCallback>{
                                    {CPSUICB_REASON_SETACTIVE, 0, 0, 0},
                                    {CPSUICB_REASON_OPTITEM_SETFOCUS, 2, 0, 0},
                                    {CPSUICB_REASON_SEL_CHANGED, 1, 1, 0},
                                    {CPSUICB_REASON_PUSHBUTTON, 3, 0, 0},
                                    {CPSUICB_REASON_ECB_CHANGED, 4, 0, 0},
                                    {CPSUICB_REASON_EXTPUSH, 7, 0, 0},
                                }));
                      EXPECT_TRUE(QvEmu::PressSheetButton(sheet, ESheetButton::Ok));
                  }),
              1);
    // The user's changes are in the items, marked; APPLYNOW came for the focused item.
    EXPECT_EQ(tree->items[1].Sel, 2);
    EXPECT_NE(tree->items[1].Flags & OPTIF_CHANGEONCE, 0u);
    EXPECT_NE(tree->items[4].Flags & OPTIF_ECB_CHECKED, 0u);
    // Six calls come from the steps above, starting with 100 for item 0 on SETACTIVE. The seventh
    // is APPLYNOW with 102, as item 2 took the focus first and the later changes and pushes did
    // not move it.
    EXPECT_EQ(userData, (std::vector<ULONG_PTR>{100, 102, 101, 103, 104, 107, 102}));
    EXPECT_EQ(QvEmu::SheetNotices().back().answer, PSNRET_NOERROR);
}

TEST_F(CTreePageFixture, TheCallbacksActionsDecideWhatThePageReadsAgain)
{
    // On the push button the callback changes two items but marks only the second.
    react = [&](CPSUICBPARAM& call) {
        if (call.Reason != CPSUICB_REASON_PUSHBUTTON)
            return;
        tree->items[1].Sel = 0;
        tree->items[2].Sel = 50;
        tree->items[2].Flags |= OPTIF_CHANGED;
        // Clearing the flag alone shows nothing; the item appears once the page rebuilds its
        // items, which the REINIT_ITEMS case expects.
        tree->items[5].Flags &= ~static_cast<DWORD>(OPTIF_HIDE);
    };
    // The records end up with the same selections in all three cases, so the texts differ purely
    // by what the page rereads: nothing for NONE, the marked Copies for OPTIF_CHANGED, and
    // everything, with the unmarked Size, for REINIT_ITEMS.
    const struct
    {
        LONG action;
        const char16_t* size;
        const char16_t* copies;
        bool secretShown;
    } cases[] = {
        {CPSUICB_ACTION_NONE, u"Size: Letter", u"Copies: 2 copies", false},
        {CPSUICB_ACTION_OPTIF_CHANGED, u"Size: Letter", u"Copies: 50 copies", false},
        {CPSUICB_ACTION_REINIT_ITEMS, u"Size: A4", u"Copies: 50 copies", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // The previous case left its changes in the items, so each case starts from new ones.
        // react reaches them through the member and needs no resetting.
        tree = std::make_unique<CTreeItems>();
        actions = {{CPSUICB_REASON_PUSHBUTTON, c.action}};
        Run(Source(), [&](HWND sheet, HWND page) {
            EXPECT_TRUE(QvEmu::PushTreePageItem(page, 3));
            const std::u16string shown = QvEmu::ReadTree(QvEmu::TreePageTree(page));
            EXPECT_NE(shown.find(c.size), std::u16string::npos);
            EXPECT_NE(shown.find(c.copies), std::u16string::npos);
            EXPECT_EQ(QvEmu::TreePageItem(page, 5) != nullptr, c.secretShown);
            (void)EndDialog(sheet, 0);
        });
        // A mark the page read is cleared; one it did not read stays.
        EXPECT_EQ((tree->items[2].Flags & OPTIF_CHANGED) != 0, c.action == CPSUICB_ACTION_NONE);
    }

    // NO_APPLY_EXIT refuses the apply: OK leaves the sheet open on the page.
    tree = std::make_unique<CTreeItems>();
    actions = {{CPSUICB_REASON_APPLYNOW, CPSUICB_ACTION_NO_APPLY_EXIT}};
    // The -2 comes from the loop's second turn and proves that OK did not close the sheet.
    EXPECT_EQ(Run(Source(),
                  [&](HWND sheet, HWND) {
                      EXPECT_TRUE(QvEmu::PressSheetButton(sheet, ESheetButton::Ok));
                      EXPECT_TRUE(QvEmu::ReadSheet(sheet).known);
                  }),
              -2);
    EXPECT_EQ(QvEmu::SheetNotices().back(),
              (QvEmu::CSheetNotice{0, PSN_APPLY, PSNRET_INVALID_NOCHANGEPAGE}));
}

TEST_F(CTreePageFixture, RecordsOfAWrongSizeOrCountAreRefused)
{
    // Each case breaks one field in otherwise accepted records, so the refusal can be put down to
    // that field. Item 8 and the third option are the last of their arrays, which shows that the
    // check runs to the end.
    const struct
    {
        const char* name;
        std::function<void(CTreeItems&)> spoil;
    } cases[] = {
        {"OPTITEM size 0", [](CTreeItems& t) { t.items[3].cbSize = 0; }},
        {"OPTITEM size 89", [](CTreeItems& t) { t.items[8].cbSize = 89; }},
        {"OPTTYPE size 47", [](CTreeItems& t) { t.sizeType.cbSize = 47; }},
        {"OPTPARAM size 0", [](CTreeItems& t) { t.sizes[2].cbSize = 0; }},
        {"options without their array", [](CTreeItems& t) { t.copiesType.pOptParam = nullptr; }},
        {"too many options",
         [](CTreeItems& t) { t.sizeType.Count = static_cast<WORD>(QvEmu::kMaxTreeOptions + 1); }},
        {"EXTCHKBOX size 63", [](CTreeItems& t) { t.check.cbSize = 63; }},
        {"EXTPUSH size 65", [](CTreeItems& t) { t.extPush.cbSize = 65; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTreeItems spoilt;
        c.spoil(spoilt);
        QvEmu::CTreePageSource source;
        source.items = spoilt.items;
        source.count = std::size(spoilt.items);
        EXPECT_EQ(QvEmu::CreateTreePage(source), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // The copies are of the plain heading, a valid record, so the count, one above the limit, is
    // what gets refused.
    std::vector<OPTITEM> many(QvEmu::kMaxTreeItems + 1, tree->items[0]);
    QvEmu::CTreePageSource source;
    source.items = many.data();
    source.count = many.size();
    EXPECT_EQ(QvEmu::CreateTreePage(source), nullptr);
}

TEST_F(CTreePageFixture, AChangeOutsideTheItemsOptionsOrRightsIsRefused)
{
    // The option is hidden before the page is created; its index 2 would otherwise be a valid
    // choice for Size.
    tree->sizes[2].Flags = OPTPF_HIDE;
    // Size takes 0 to 2 and Copies 1 to 99, so the first five rows sit just outside or on a hidden
    // option. Selection 1 for Locked is within its options and is refused for the disabled flag;
    // item 40 lies beyond the array.
    const struct
    {
        const char* name;
        size_t item;
        LONG sel;
    } refused[] = {
        {"past the options", 1, 3},
        {"below the options", 1, -1},
        {"a hidden option", 1, 2},
        {"below the up-down's least", 2, 0},
        {"past the up-down's most", 2, 100},
        {"a disabled item", 8, 1},
        {"a hidden item", 5, 0},
        {"a heading", 0, 1},
        {"no such item", 40, 0},
    };
    auto refusesAll = [&](HWND sheet, HWND page) {
        for (const auto& c : refused) {
            SCOPED_TRACE(c.name);
            EXPECT_FALSE(QvEmu::ChangeTreePageItem(page, c.item, c.sel));
        }
        EXPECT_FALSE(QvEmu::PushTreePageExtension(page, 8));
        // Item 7 does have an extension, but it is a push button and cannot be toggled.
        EXPECT_FALSE(QvEmu::ToggleTreePageCheck(page, 7));
        EXPECT_FALSE(QvEmu::ReadSheet(sheet).applyEnabled);
        EXPECT_EQ(QvEmu::TreePageCallbacks(page).size(), 1u); // SETACTIVE only
        (void)EndDialog(sheet, 0);
    };
    Run(Source(), refusesAll);
    // A refused change must leave the record as it was, not merely return false.
    EXPECT_EQ(tree->items[1].Sel, 1);
    EXPECT_EQ(tree->items[2].Sel, 2);

    // A page the user may not change takes no selection at all.
    QvEmu::CTreePageSource locked = Source();
    locked.mayChange = false;
    Run(std::move(locked), [&](HWND sheet, HWND page) {
        // Selection 0 is a visible option of Size, and the Staple check box can be toggled on an
        // ordinary page, so both refusals here come from mayChange.
        EXPECT_FALSE(QvEmu::ChangeTreePageItem(page, 1, 0));
        EXPECT_FALSE(QvEmu::ToggleTreePageCheck(page, 4));
        EXPECT_TRUE(QvEmu::PushTreePageItem(page, 3)); // a push button still calls back
        (void)EndDialog(sheet, 0);
    });
}
