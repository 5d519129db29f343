// Property sheets: page handles and their sizes, the notification order of OK, Cancel, Apply and
// page switches, the sheet's messages and Apply's state, and the sample sheet's pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/WinCommCtrl.h"
#include "platform/WinMemory.h"
#include "platform/WinModule.h"
#include "platform/WinPrsht.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuResources.h"
#include "platform/emu/EmuWindows.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/TestFiles.h"

namespace {

using QvEmu::CSheetNotice;
using QvEmu::ESheetButton;

// Two pages of different sizes, each with a check box.
constexpr char kPagesSource[] = R"(language 0
string 7 "Second"
dialog 401
  caption "First"
  font 8 "MS Shell Dlg"
  rect 0 0 180 100
  style DS_CONTROL DS_SETFONT WS_CHILD
  item 4011 Button "&One" 7 7 80 10 BS_AUTOCHECKBOX WS_TABSTOP
end
dialog 402
  caption "Template caption"
  font 8 "MS Shell Dlg"
  rect 0 0 220 130
  style DS_MODALFRAME DS_SETFONT WS_POPUP WS_CAPTION
  item 4021 Button "&Two" 7 7 80 10 BS_AUTOCHECKBOX WS_TABSTOP
end
dialog 403
  font 8 "MS Shell Dlg"
  rect 0 0 180 100
  style DS_CONTROL DS_SETFONT WS_CHILD
  item 4031 Edit "" 7 7 40 14 WS_TABSTOP
  item 4032 msctls_updown32 "" 47 7 10 14 UDS_SETBUDDYINT UDS_ALIGNRIGHT UDS_AUTOBUDDY UDS_ARROWKEYS
end
)";

// What the fixture's pages answer, by page (their lParam) and PSN_ code; and what they got.
struct CPageScript
{
    // A pair with no entry answers 0, so a case only lists the answers it wants to differ.
    std::map<std::pair<int, UINT>, LRESULT> answers;
    std::vector<LPARAM> initParams; // each page's WM_INITDIALOG lParam's own lParam
    // 2 is not a window handle, so the braces choose the constructor taking a count and a value:
    // two null slots, one for each page, filled when that page is initialized.
    std::vector<HWND> windows{2, nullptr};
    std::vector<UINT> callbacks; // PSPCB_ of the callback
};
// Page procedures are plain functions with no pointer to the fixture, so script and results go
// through this global. SetUp replaces it before each round.
CPageScript g_script;

// On WM_INITDIALOG the page stores its index in DWLP_USER, and later messages use it to look up
// the scripted answer. A dialog procedure's TRUE only means "handled"; the real reply travels in
// DWLP_MSGRESULT.
INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        const auto* desc = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        g_script.initParams.push_back(desc->lParam);
        // The description's lParam is used directly as an index, so pages given this procedure
        // must carry 0 or 1.
        g_script.windows[static_cast<size_t>(desc->lParam)] = page;
        (void)SetWindowLongPtrW(page, DWLP_USER, desc->lParam);
        return TRUE;
    }
    if (message == PSM_QUERYSIBLINGS) {
        // Page 0 replies 0, which lets the sheet go on to the next page; page 1 replies 42, which
        // ends the search and becomes the sheet's answer.
        const LRESULT index = GetWindowLongPtrW(page, DWLP_USER);
        (void)SetWindowLongPtrW(page, DWLP_MSGRESULT, index == 1 ? 42 : 0);
        return TRUE;
    }
    if (message != WM_NOTIFY)
        return FALSE;
    const auto* note = reinterpret_cast<const PSHNOTIFY*>(lParam);
    const int index = static_cast<int>(GetWindowLongPtrW(page, DWLP_USER));
    const auto it = g_script.answers.find({index, note->hdr.code});
    (void)SetWindowLongPtrW(page, DWLP_MSGRESULT, it != g_script.answers.end() ? it->second : 0);
    return TRUE;
}

// For PSPCB_CREATE a nonzero return allows the page to be made, while 0 would prevent it; for the
// other messages the value does not matter.
UINT CALLBACK PageCallback(HWND, UINT message, PROPSHEETPAGEW*)
{
    g_script.callbacks.push_back(message);
    return 1;
}

// A test adjusts pages and header after SetUp, then calls Run with the user's acts. Checks on the
// open sheet belong inside those acts, since the sheet is gone when Run returns.
struct CSheetFixture : ::testing::Test
{
    // Tests also call this themselves to start a fresh round, so it clears the script and rebuilds
    // both pages. Of the header it sets only the fields below; one such as nStartPage keeps its
    // value until a test sets it again.
    void SetUp() override
    {
        QvEmu::UseFreshMachine();
        g_script = {};
        QvEmu::CResourceModuleBuilder builder;
        std::string error;
        // The source above names no outside files, so the directory for finding them need not
        // exist.
        ASSERT_TRUE(QvEmu::CompileResourceSource(kPagesSource, "/nonexistent", builder, error))
            << error;
        ASSERT_TRUE(builder.Save(u"C:\\Drivers\\pages.dll"));
        module = LoadLibraryExW(u"C:\\Drivers\\pages.dll", nullptr,
                                LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
        ASSERT_NE(module, nullptr);
        for (int i = 0; i < 2; ++i) {
            PROPSHEETPAGEW& p = pages[i];
            p = {};
            p.dwSize = sizeof(p);
            p.hInstance = module;
            // Page 0 uses template 401 and page 1 uses 402. No title flag is set, so the tab text
            // comes from the template's caption.
            p.pszTemplate = MAKEINTRESOURCEW(401 + i);
            p.pfnDlgProc = PageProc;
            // This is the page index PageProc relies on for its window slot and its scripted
            // answers.
            p.lParam = i;
        }
        header.dwSize = sizeof(header);
        // The flag says ppsp points to page descriptions. Without it the same field is read as an
        // array of page handles, which the handle test uses.
        header.dwFlags = PSH_PROPSHEETPAGE;
        header.hInstance = module;
        header.pszCaption = u"Fixture";
        header.nPages = 2;
        header.ppsp = pages;
    }
    void TearDown() override { QvEmu::SetModalLoopHook(nullptr); }

    // The sheet with the user's acts, once, on its first turn; a sheet the acts left open is
    // cancelled, and one that refuses that too is ended.
    INT_PTR Run(const std::function<void(HWND)>& user)
    {
        // The increment happens even when the comparison fails. Turn one sees 0 and runs the acts;
        // turn two has raised the count to 2 and presses Cancel; turn three reaches EndDialog with
        // -2.
        int turns = 0;
        QvEmu::SetModalLoopHook([&](HWND sheet) {
            if (turns++ == 0)
                user(sheet);
            else if (turns == 2)
                (void)QvEmu::PressSheetButton(sheet, ESheetButton::Cancel);
            else
                (void)EndDialog(sheet, -2);
        });
        // The call blocks until the sheet closes, so the hook may hold references to the locals
        // here. The tests expect 1 after OK, 0 after Cancel, -1 for a refused header, and -2 when
        // even Cancel was refused.
        const INT_PTR result = PropertySheetW(&header);
        // The hook refers to turns and user, so it must be removed before they go out of scope.
        QvEmu::SetModalLoopHook(nullptr);
        return result;
    }

    HMODULE module = nullptr;
    PROPSHEETPAGEW pages[2]{};
    PROPSHEETHEADERW header{};
};

constexpr UINT kSet = PSN_SETACTIVE;
constexpr UINT kKill = PSN_KILLACTIVE;
constexpr UINT kApply = PSN_APPLY;
constexpr UINT kReset = PSN_RESET;
constexpr UINT kQuery = PSN_QUERYCANCEL;

// Turns the notices into one line each, holding page, code name and answer, so a failed comparison
// shows both sequences as readable text.
std::string Shown(const std::vector<CSheetNotice>& notices)
{
    std::string text;
    for (const CSheetNotice& n : notices)
        text += std::to_string(n.page) + " " + QvEmu::SheetNoticeName(n.code) + " " +
                std::to_string(n.answer) + "\n";
    return text;
}

} // namespace

// Each case scripts the pages' answers, performs one act, and compares both the full sequence of
// notices and the sheet's result.
TEST_F(CSheetFixture, NotificationsComeInTheOrderOfTheUsersButtons)
{
    using Act = std::function<void(HWND)>;
    // The button is captured by value because the returned function runs after this lambda's
    // parameter is gone.
    auto press = [](ESheetButton b) {
        return [b](HWND s) { (void)QvEmu::PressSheetButton(s, b); };
    };
    // Visiting page 1 and returning makes both pages exist while page 0 is current, so the
    // button's effect on a page that is not showing can be seen.
    auto visitThen = [](ESheetButton b) {
        return [b](HWND s) {
            EXPECT_TRUE(QvEmu::PickSheetPage(s, 1));
            EXPECT_TRUE(QvEmu::PickSheetPage(s, 0));
            (void)QvEmu::PressSheetButton(s, b);
        };
    };
    const struct
    {
        const char* name;
        std::map<std::pair<int, UINT>, LRESULT> answers;
        Act act;
        // Each entry is the page, the code and the page's answer. Every sequence begins with page
        // 0's activation, which happens before the acts run.
        std::vector<CSheetNotice> expected;
        INT_PTR result;
    } cases[] = {
        {"OK applies the one page made",
         {},
         press(ESheetButton::Ok),
         {{0, kSet, 0}, {0, kKill, 0}, {0, kApply, 0}},
         1},
        {"OK applies every page made, in order",
         {},
         visitThen(ESheetButton::Ok),
         {{0, kSet, 0},
          {0, kKill, 0},
          {1, kSet, 0},
          {1, kKill, 0},
          {0, kSet, 0},
          {0, kKill, 0},
          {0, kApply, 0},
          {1, kApply, 0}},
         1},
        {"Cancel asks, then resets every page made, and never applies",
         {},
         visitThen(ESheetButton::Cancel),
         {{0, kSet, 0},
          {0, kKill, 0},
          {1, kSet, 0},
          {1, kKill, 0},
          {0, kSet, 0},
          {0, kQuery, 0},
          {0, kReset, 0},
          {1, kReset, 0}},
         0},
        {"a refused cancel sends no reset",
         {{{0, kQuery}, TRUE}},
         press(ESheetButton::Cancel),
         // The fixture's second turn cancels again, the third ends the sheet.
         {{0, kSet, 0}, {0, kQuery, 1}, {0, kQuery, 1}},
         -2},
        {"a page switch refused by KILLACTIVE keeps the page",
         {{{0, kKill}, TRUE}},
         [](HWND s) {
             // The pick itself succeeds; it is page 0's answer to PSN_KILLACTIVE that holds the
             // switch back.
             EXPECT_TRUE(QvEmu::PickSheetPage(s, 1));
             EXPECT_EQ(QvEmu::ReadSheet(s).current, 0);
             EXPECT_EQ(QvEmu::ReadSheet(s).pages[1], nullptr); // never shown, never made
             (void)EndDialog(s, 0);
         },
         {{0, kSet, 0}, {0, kKill, 1}},
         0},
        {"an apply refused by the second page makes it current",
         {{{1, kApply}, PSNRET_INVALID}},
         [](HWND s) {
             EXPECT_TRUE(QvEmu::PickSheetPage(s, 1));
             EXPECT_TRUE(QvEmu::PickSheetPage(s, 0));
             (void)SendMessageW(s, PSM_CHANGED, reinterpret_cast<WPARAM>(g_script.windows[0]), 0);
             // The button can be pressed only because PSM_CHANGED was sent just before; on an
             // unchanged sheet it is disabled.
             EXPECT_TRUE(QvEmu::PressSheetButton(s, ESheetButton::Apply));
             // Page 0 was current when Apply was pressed. PSNRET_INVALID from page 1 brings that
             // page forward, which also gives it a new PSN_SETACTIVE.
             EXPECT_EQ(QvEmu::ReadSheet(s).current, 1);
             // The change was not applied everywhere, so Apply stays available.
             EXPECT_TRUE(QvEmu::ReadSheet(s).applyEnabled);
             (void)EndDialog(s, 0);
         },
         {{0, kSet, 0},
          {0, kKill, 0},
          {1, kSet, 0},
          {1, kKill, 0},
          {0, kSet, 0},
          {0, kKill, 0},
          {0, kApply, 0},
          {1, kApply, 1},
          {1, kSet, 0}},
         0},
        {"an apply refused without a page change keeps the current page",
         {{{1, kApply}, PSNRET_INVALID_NOCHANGEPAGE}},
         visitThen(ESheetButton::Ok),
         {{0, kSet, 0},
          {0, kKill, 0},
          {1, kSet, 0},
          {1, kKill, 0},
          {0, kSet, 0},
          {0, kKill, 0},
          {0, kApply, 0},
          {1, kApply, 2},
          {0, kQuery, 0},
          {0, kReset, 0},
          {1, kReset, 0}},
         0},
        {"a SETACTIVE of -1 moves on to the next page",
         {{{1, kSet}, -1}},
         [](HWND s) {
             // Page 1 declines with -1, and with only two pages the next one after it is page 0,
             // which is activated a second time.
             EXPECT_TRUE(QvEmu::PickSheetPage(s, 1));
             EXPECT_EQ(QvEmu::ReadSheet(s).current, 0);
             (void)EndDialog(s, 0);
         },
         {{0, kSet, 0}, {0, kKill, 0}, {1, kSet, -1}, {0, kSet, 0}},
         0},
        {"a SETACTIVE naming a template id shows the page of that template",
         {{{1, kSet}, 401}},
         [](HWND s) {
             // 401 is page 0's template, so page 1's answer sends the sheet straight back there.
             EXPECT_TRUE(QvEmu::PickSheetPage(s, 1));
             EXPECT_EQ(QvEmu::ReadSheet(s).current, 0);
             (void)EndDialog(s, 0);
         },
         {{0, kSet, 0}, {0, kKill, 0}, {1, kSet, 401}, {0, kSet, 0}},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs a new machine, an empty list of notices and a clean script. The answers
        // must be set afterwards, because SetUp clears them.
        SetUp();
        g_script.answers = c.answers;
        EXPECT_EQ(Run(c.act), c.result);
        EXPECT_EQ(Shown(QvEmu::SheetNotices()), Shown(c.expected));
    }
}

TEST_F(CSheetFixture, TheSheetStartsAtItsStartPageAndMakesPagesWhenFirstShown)
{
    // Three starts are tried: the first page, the second, and 7, which is beyond the two pages and
    // must fall back to the first.
    for (UINT start : {0u, 1u, 7u}) {
        SCOPED_TRACE(start);
        SetUp();
        header.nStartPage = start;
        const size_t shown = start == 1 ? 1 : 0; // out of range starts at the first
        EXPECT_EQ(Run([&](HWND s) {
                      const QvEmu::CSheetView view = QvEmu::ReadSheet(s);
                      EXPECT_EQ(view.current, static_cast<int>(shown));
                      EXPECT_NE(view.pages[shown], nullptr);
                      // 1 - shown is the other page, which must not exist until it is visited.
                      EXPECT_EQ(view.pages[1 - shown], nullptr);
                      (void)EndDialog(s, 0);
                  }),
                  0);
        // A single entry confirms that one page was initialized, and that it was the start page.
        EXPECT_EQ(g_script.initParams, std::vector<LPARAM>{static_cast<LPARAM>(shown)});
    }
}

TEST_F(CSheetFixture, ApplyIsEnabledByAChangeAndDisabledByASuccessfulApply)
{
    Run([&](HWND s) {
        // The first page's window already exists here, because the sheet makes its start page
        // before the loop's first turn.
        const HWND page = g_script.windows[0];
        EXPECT_TRUE(QvEmu::ReadSheet(s).applyShown);
        EXPECT_FALSE(QvEmu::ReadSheet(s).applyEnabled);
        // Apply starts disabled, so the press is refused. It becomes available through PSM_CHANGED
        // and unavailable again through PSM_UNCHANGED or a successful apply.
        EXPECT_FALSE(QvEmu::PressSheetButton(s, ESheetButton::Apply));
        (void)SendMessageW(s, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
        EXPECT_TRUE(QvEmu::ReadSheet(s).applyEnabled);
        (void)SendMessageW(s, PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
        EXPECT_FALSE(QvEmu::ReadSheet(s).applyEnabled);
        (void)SendMessageW(s, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
        EXPECT_TRUE(QvEmu::PressSheetButton(s, ESheetButton::Apply));
        EXPECT_FALSE(QvEmu::ReadSheet(s).applyEnabled);
        EXPECT_EQ(QvEmu::SheetNotices().back(), (CSheetNotice{0, kApply, 0}));
        (void)EndDialog(s, 0);
    });
    // PSH_NOAPPLYNOW: no Apply at all; OK still applies.
    SetUp();
    // SetUp has just reset the flags, so this adds to PSH_PROPSHEETPAGE alone.
    header.dwFlags |= PSH_NOAPPLYNOW;
    EXPECT_EQ(Run([](HWND s) {
                  EXPECT_FALSE(QvEmu::ReadSheet(s).applyShown);
                  EXPECT_TRUE(QvEmu::PressSheetButton(s, ESheetButton::Ok));
              }),
              1);
}

TEST_F(CSheetFixture, HelpIsPressedOnlyWhereTheSheetOrThePageHasHelp)
{
    // Only page 1 has help, so the button must follow the current page: off at the start, on after
    // the switch.
    pages[1].dwFlags = PSP_HASHELP;
    Run([](HWND s) {
        EXPECT_FALSE(QvEmu::ReadSheet(s).helpEnabled);
        EXPECT_FALSE(QvEmu::PressSheetButton(s, ESheetButton::Help));
        EXPECT_TRUE(QvEmu::PickSheetPage(s, 1));
        EXPECT_TRUE(QvEmu::PressSheetButton(s, ESheetButton::Help));
        EXPECT_EQ(QvEmu::SheetNotices().back(), (CSheetNotice{1, PSN_HELP, 0}));
        (void)EndDialog(s, 0);
    });
    SetUp();
    // SetUp has removed the page flag, so here the sheet's own flag alone must make Help work,
    // already on page 0.
    header.dwFlags |= PSH_HASHELP;
    Run([](HWND s) {
        EXPECT_TRUE(QvEmu::PressSheetButton(s, ESheetButton::Help));
        EXPECT_EQ(QvEmu::SheetNotices().back(), (CSheetNotice{0, PSN_HELP, 0}));
        (void)EndDialog(s, 0);
    });
}

TEST_F(CSheetFixture, TheSheetAnswersItsMessages)
{
    EXPECT_EQ(Run([&](HWND s) {
                  EXPECT_EQ(SendMessageW(s, PSM_GETCURRENTPAGEHWND, 0, 0),
                            reinterpret_cast<LRESULT>(g_script.windows[0]));
                  // This switch also makes page 1 exist. PSM_QUERYSIBLINGS below goes only to
                  // pages that have been made, so without it there would be no page to answer 42.
                  EXPECT_EQ(SendMessageW(s, PSM_SETCURSEL, 1, 0), TRUE);
                  EXPECT_EQ(QvEmu::ReadSheet(s).current, 1);
                  // Index 5 is past the two pages, so the request fails.
                  EXPECT_EQ(SendMessageW(s, PSM_SETCURSEL, 5, 0), FALSE);
                  // Every made page is asked; the second answers.
                  EXPECT_EQ(SendMessageW(s, PSM_QUERYSIBLINGS, 1, 2), 42);
                  (void)SendMessageW(s, PSM_SETTITLEW, PSH_PROPTITLE,
                                     reinterpret_cast<LPARAM>(u"Printer"));
                  // PSH_PROPTITLE makes the sheet put its own words in front of the text passed
                  // in.
                  EXPECT_EQ(QvEmu::ReadSheet(s).title, u"Properties for Printer");
                  // Pressed once the message is done: the loop's next turn takes it.
                  EXPECT_EQ(SendMessageW(s, PSM_PRESSBUTTON, PSBTN_OK, 0), TRUE);
                  // The title can still be read, so the sheet is open after the message returns;
                  // its result of 1 comes from the OK pressed on a later turn.
                  EXPECT_NE(QvEmu::ReadSheet(s).title, u"");
              }),
              1);
}

TEST_F(CSheetFixture, PagesTakeTheirTitlesTemplatesAndCallbacksFromTheirDescriptions)
{
    // The second page: its title a string id, its template in memory, a callback.
    const std::optional<std::span<const std::byte>> bytes = [&] {
        // Resource type 5 is a dialog template. The second page's own template is fetched as raw
        // bytes to be handed over from memory.
        const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(402), MAKEINTRESOURCEW(5));
        return std::optional<std::span<const std::byte>>(std::span<const std::byte>(
            static_cast<const std::byte*>(LockResource(LoadResource(module, found))),
            SizeofResource(module, found)));
    }();
    // With GMEM_FIXED the handle is itself the address, so it can be written to and passed on
    // without locking. The block must outlive the sheet and is freed after Run.
    const HGLOBAL memory = GlobalAlloc(GMEM_FIXED, bytes->size());
    std::memcpy(memory, bytes->data(), bytes->size());
    // Each flag makes the sheet read one more field: the template from pResource, the title from
    // pszTitle, and the callback. pResource shares its storage with pszTemplate, so setting it
    // replaces the id from SetUp.
    pages[1].dwFlags = PSP_DLGINDIRECT | PSP_USETITLE | PSP_USECALLBACK;
    pages[1].pResource = memory;
    // String 7 in the module is "Second", which must win over the template's own "Template
    // caption".
    pages[1].pszTitle = MAKEINTRESOURCEW(7);
    pages[1].pfnCallback = PageCallback;
    Run([](HWND s) {
        EXPECT_EQ(QvEmu::ReadSheet(s).tabs, (std::vector<std::u16string>{u"First", u"Second"}));
        EXPECT_EQ(QvEmu::ReadSheet(s).title, u"Fixture");
        EXPECT_TRUE(QvEmu::PickSheetPage(s, 1));
        // A page is a child of the sheet, whatever frame its template asks for, and the sheet
        // holds the largest page inside its tab control.
        const HWND page = QvEmu::ReadSheet(s).pages[1];
        EXPECT_EQ(GetParent(page), s);
        // Template 402 asks for both WS_POPUP and WS_CAPTION, and neither may remain on the
        // finished page.
        EXPECT_EQ(GetWindowLongPtrW(page, GWL_STYLE) & (WS_POPUP | WS_CAPTION),
                  static_cast<LONG_PTR>(0));
        RECT tabs{}, inside{};
        (void)GetWindowRect(GetDlgItem(s, IDD_SHEET_TABS), &tabs);
        (void)GetWindowRect(page, &inside);
        // Page 1 is the larger of the two at 220 by 130 against 180 by 100, so it is the one that
        // shows whether the tab control was sized for the largest.
        EXPECT_TRUE(inside.left > tabs.left && inside.right < tabs.right && inside.top > tabs.top &&
                    inside.bottom < tabs.bottom);
        (void)EndDialog(s, 0);
    });
    (void)GlobalFree(memory);
    // WM_INITDIALOG carried the pages' own copies, with the caller's lParam.
    EXPECT_EQ(g_script.initParams, (std::vector<LPARAM>{0, 1}));
    // Only the second page has the callback, so each stage appears once: the page is taken on, its
    // dialog is made, and it is released.
    EXPECT_EQ(g_script.callbacks, (std::vector<UINT>{PSPCB_ADDREF, PSPCB_CREATE, PSPCB_RELEASE}));
}

TEST_F(CSheetFixture, APageUnderAnActivationContextThatCannotBeActivatedStaysBlank)
{
    ACTCTXW context{};
    context.cbSize = sizeof(context);
    context.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.hModule = GetModuleHandleW(nullptr);
    context.lpResourceName = MAKEINTRESOURCEW(2);
    const HANDLE actCtx = CreateActCtxW(&context);
    ASSERT_NE(actCtx, INVALID_HANDLE_VALUE);
    // The flag makes the sheet activate hActCtx around the making of this page, which is the step
    // that fails in the second round.
    pages[0].dwFlags = PSP_USEFUSIONCONTEXT;
    pages[0].hActCtx = actCtx;
    // The working round runs first and shows that the page is normally made; the second round then
    // differs only in the failing activation.
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        // SetUp is not called between the rounds, so the list is emptied by hand; otherwise the
        // first round's entry would be counted again.
        g_script.initParams.clear();
        QvEmu::SetActivationFails(fails);
        Run([](HWND s) { (void)EndDialog(s, 0); });
        EXPECT_EQ(g_script.initParams.size(), fails ? 0u : 1u);
    }
    // The switch belongs to the emulator and not to this fixture, so the test turns it off again
    // itself.
    QvEmu::SetActivationFails(false);
    ReleaseActCtx(actCtx);
}

TEST_F(CSheetFixture, RecordSizesCountsAndHandlesAreChecked)
{
    // A description or header of a size no version has is refused before anything is read.
    for (DWORD size : {0u, 71u, 73u, 105u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(size);
        // A copy is changed, so pages[0] keeps its right size for the checks that follow.
        PROPSHEETPAGEW p = pages[0];
        p.dwSize = size;
        EXPECT_EQ(CreatePropertySheetPageW(&p), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // These are the sizes the record has had as fields were added. The refused sizes 71 and 73 sit
    // one byte either side of the smallest, and 105 one byte past the largest.
    for (DWORD size : {72u, 88u, 96u, 104u}) {
        PROPSHEETPAGEW p = pages[0];
        p.dwSize = size;
        const HPROPSHEETPAGE page = CreatePropertySheetPageW(&p);
        EXPECT_NE(page, nullptr) << size;
        EXPECT_TRUE(DestroyPropertySheetPage(page));
        // A handle is good for one destruction; the second call must recognize that it is no
        // longer known.
        EXPECT_FALSE(DestroyPropertySheetPage(page)); // gone
    }
    EXPECT_EQ(CreatePropertySheetPageW(nullptr), nullptr);
    // The address of an unrelated object is passed, so the handle has to be looked up and not
    // simply followed.
    EXPECT_FALSE(DestroyPropertySheetPage(reinterpret_cast<HPROPSHEETPAGE>(&header)));

    const struct
    {
        const char* name;
        // Each entry spoils one thing in a valid header, so a refusal can have only that one
        // cause.
        std::function<void(PROPSHEETHEADERW&)> change;
    } refused[] = {
        {"header size 0", [](PROPSHEETHEADERW& h) { h.dwSize = 0; }},
        {"header size 95", [](PROPSHEETHEADERW& h) { h.dwSize = 95; }},
        {"no pages", [](PROPSHEETHEADERW& h) { h.nPages = 0; }},
        {"too many pages", [](PROPSHEETHEADERW& h) { h.nPages = kMaxSheetPages + 1; }},
        {"no page array", [](PROPSHEETHEADERW& h) { h.ppsp = nullptr; }},
        {"a page of a wrong size",
         [](PROPSHEETHEADERW& h) { const_cast<PROPSHEETPAGEW*>(h.ppsp)[1].dwSize = 200; }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // Undoes the previous entry's change, including the one that altered the page array.
        SetUp();
        c.change(header);
        EXPECT_EQ(Run([](HWND s) { (void)EndDialog(s, 0); }), -1);
        // No page may have been initialized, which means the header was refused before any page
        // was made.
        EXPECT_TRUE(g_script.initParams.empty());
    }

    // Handles: the sheet owns the pages it is given; an unknown or repeated handle is refused
    // and the caller keeps the rest.
    SetUp();
    HPROPSHEETPAGE handles[2] = {CreatePropertySheetPageW(&pages[0]),
                                 CreatePropertySheetPageW(&pages[1])};
    // Without PSH_PROPSHEETPAGE the sheet reads the field as handles instead of descriptions.
    header.dwFlags = 0;
    header.phpage = handles;
    // The size ends just before hbmWatermark, the header's shorter form, which must be accepted as
    // well.
    header.dwSize = offsetof(PROPSHEETHEADERW, hbmWatermark);
    // The same handle twice would have the sheet own one page in two places, so the call is
    // refused.
    HPROPSHEETPAGE twice[2] = {handles[0], handles[0]};
    header.phpage = twice;
    EXPECT_EQ(Run([](HWND s) { (void)EndDialog(s, 0); }), -1);
    header.phpage = handles;
    // Succeeding with handles[0] after the refused call shows that the refusal did not use up the
    // caller's pages.
    EXPECT_EQ(Run([](HWND s) { (void)QvEmu::PressSheetButton(s, ESheetButton::Ok); }), 1);
    // The sheet took ownership when it accepted the handles, so the caller has nothing left to
    // destroy.
    EXPECT_FALSE(DestroyPropertySheetPage(handles[0])); // the sheet destroyed it
}

TEST(PropertySheetTest, TheSampleSheetsPagesMatchTheirGoldenPictures)
{
    QvEmu::UseFreshMachine();
    std::ifstream in(QvTest::SourceDir() / "samples/resources/QVVC7Lay.rcs");
    std::stringstream text;
    text << in.rdbuf();
    QvEmu::CResourceModuleBuilder builder;
    std::string error;
    ASSERT_TRUE(QvEmu::CompileResourceSource(text.str(), QvTest::SourceDir() / "samples/resources",
                                             builder, error))
        << error;
    ASSERT_TRUE(builder.Save(u"C:\\Drivers\\QVVC7Lay.dll"));
    const HMODULE module =
        LoadLibraryExW(u"C:\\Drivers\\QVVC7Lay.dll", nullptr,
                       LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module, nullptr);
    PROPSHEETPAGEW pages[2]{};
    for (int i = 0; i < 2; ++i) {
        pages[i].dwSize = sizeof(PROPSHEETPAGEW);
        pages[i].dwFlags = PSP_USETITLE;
        pages[i].hInstance = module;
        // Page i takes template 210 + i and title string 100 + i, so the second page uses 211 and
        // 101.
        pages[i].pszTemplate = MAKEINTRESOURCEW(210 + i);
        pages[i].pszTitle = MAKEINTRESOURCEW(100 + i);
        // The lambda captures nothing, so it converts to a plain dialog procedure. It only accepts
        // initialization and leaves other messages to the default handling.
        pages[i].pfnDlgProc = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
            return message == WM_INITDIALOG ? TRUE : FALSE;
        };
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.hInstance = module;
    header.pszCaption = MAKEINTRESOURCEW(1);
    header.nPages = 2;
    header.ppsp = pages;
    // Both pages are pictured in one turn of the loop, and the sheet is then cancelled. Unlike the
    // fixture's Run, nothing here would end a sheet that stayed open.
    QvEmu::SetModalLoopHook([](HWND sheet) {
        for (int page : {0, 1}) {
            SCOPED_TRACE(page);
            // The page must be picked before the snapshot, since picking it is also what makes it
            // the first time.
            EXPECT_TRUE(QvEmu::PickSheetPage(sheet, page));
            // The file names count from 1 while the pages count from 0, so page 0 is compared with
            // sample-sheet-page1.png.
            const auto golden = QvTest::TestDataDir() / "ui" /
                                ("sample-sheet-page" + std::to_string(page + 1) + ".png");
            EXPECT_TRUE(QvTest::MatchesGolden(QvEmu::SnapshotWindow(sheet), golden, {16, 0.002}));
        }
        (void)QvEmu::PressSheetButton(sheet, ESheetButton::Cancel);
    });
    EXPECT_EQ(PropertySheetW(&header), 0);
    QvEmu::SetModalLoopHook(nullptr);
}

TEST_F(CSheetFixture, AProcesssFirstSheetMakesTheCommonControlsItsPagesName)
{
    // Nothing has asked for a common-control class yet: the library's load brings them all.
    pages[0].pszTemplate = MAKEINTRESOURCEW(403);
    // Only the first page has the template with the spin control, so the second is left out.
    header.nPages = 1;
    std::u16string spinClass;
    // The act only looks and does not close the sheet; the second turn in Run cancels it.
    Run([&](HWND) {
        WCHAR name[64]{};
        const HWND spin = GetDlgItem(g_script.windows[0], 4032);
        // The arguments are evaluated first, so name is filled before assign copies from it. If
        // the control is missing, the length is 0 and the empty string fails the comparison below.
        spinClass.assign(name, static_cast<size_t>(std::max(0, GetClassNameW(spin, name, 64))));
    });
    EXPECT_EQ(spinClass, UPDOWN_CLASSW);
}

// Only LoadLibraryW is called, with no InitCommonControlsEx, so the classes found must come from
// the load itself. The fresh machine keeps earlier tests' registrations out.
TEST(PropertySheetTest, LoadingTheLibraryRegistersEveryClassItHas)
{
    QvEmu::UseFreshMachine();
    ASSERT_NE(LoadLibraryW(u"comctl32.dll"), nullptr);
    const char16_t* const classes[] = {WC_LISTVIEWW,       WC_TREEVIEWW,   TRACKBAR_CLASSW,
                                       TOOLTIPS_CLASSW,    WC_TABCONTROLW, UPDOWN_CLASSW,
                                       DATETIMEPICK_CLASSW};
    for (const char16_t* cls : classes) {
        // Both temporary views look at the same characters, so their iterators form one valid
        // range. The class names are plain ASCII, and narrowing loses nothing.
        SCOPED_TRACE(std::string(std::u16string_view(cls).begin(), std::u16string_view(cls).end()));
        WNDCLASSEXW info{};
        info.cbSize = sizeof(info);
        EXPECT_TRUE(GetClassInfoExW(nullptr, cls, &info));
    }
}

TEST(PropertySheetTest, ALaterGroupAfterASheetsGroupsStillServesItsClasses)
{
    // The tab classes bring the tooltips, whose group also answers the bar classes; asking for
    // the bars afterwards must still leave the trackbar registered.
    QvEmu::UseFreshMachine();
    INITCOMMONCONTROLSEX sheet{sizeof(sheet), ICC_TAB_CLASSES | ICC_TREEVIEW_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&sheet));
    // The second request is made separately and afterwards, because it is the order of the two
    // calls that is tested.
    INITCOMMONCONTROLSEX bars{sizeof(bars), ICC_BAR_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&bars));
    // Creating a window fails when its class is not registered, so a non-null handle proves that
    // the trackbar class is there.
    const HWND trackbar = CreateWindowExW(0, TRACKBAR_CLASSW, u"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                          nullptr, nullptr, nullptr);
    EXPECT_NE(trackbar, nullptr) << GetLastError();
    (void)DestroyWindow(trackbar);
}
