// The pages, dialogs and dialog-hosted sheets over a small layout of the tests' own: made by
// layout name, run in the layer's property sheets and dialogs, and the commands around them.
#include "ui/sheet/CDspCreator.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "core/constraints/CCstMessage.h"
#include "core/description/CResourceHandler.h"
#include "platform/WinOemUI.h"
#include "platform/WinPrsht.h"
#include "platform/emu/EmuSystem.h"
#include "platform/emu/EmuWindows.h"
#include "tests/ui/sheet/DisplayFixture.h"
#include "tests/ui/sheet/ScriptedControl.h"
#include "ui/byname/ByNameRows.h"
#include "ui/controls/CCtrlBase.h"
#include "ui/dialogs/ChildPages.h"
#include "ui/dialogs/FeatureDialogs.h"
#include "ui/sheet/CDspDlg.h"
#include "ui/sheet/CDspTab.h"
#include "ui/sheet/UICommands.h"
#include "ui/tabs/PropertyTabs.h"

namespace {

using namespace Qvpf;

// Resources are written as feature.option.number: RESDLL.Lay gives the DLL name, and the last
// number is a template or an item in kPagesResources. So the ids 400, 402 and 1001 have to match
// in both texts. TAB_NoTemplate points at 499 on purpose, a number kPagesResources does not
// define, and the tests for a page or dialog without a template depend on that gap.
constexpr std::string_view kPagesDescription = R"(*RegSubKey: PagesTest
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
*Feature: Units
{
    *DefaultOption: mm
    *Option: mm
    {
    }
    *Option: inch
    {
    }
}
*Feature: CurrentDisplay
{
    *MaxLength: 64
}
*Feature: StartFaxSheetPage
{
    *Option: False
    {
    }
    *Option: True
    {
    }
}
*Feature: IsOpenFaxTab
{
    *Option: False
    {
    }
    *Option: True
    {
    }
}
*Feature: IsOpenFoldingDialog
{
    *Option: False
    {
    }
    *Option: True
    {
    }
}
*Feature: PaperSize
{
    *DefaultOption: A4
    *Option: A4
    {
    }
    *Option: Custom
    {
    }
}
*Feature: OutputPaperSize
{
    *Option: Same
    {
    }
}
*Feature: IsCustomDlgReadyToClose
{
    *Option: False
    {
    }
    *Option: True
    {
    }
}
*Feature: EMailAddress
{
    *MaxLength: 64
}
*Feature: MailNotify
{
    *Option: Off
    {
    }
    *Option: On
    {
    }
}
*Feature: MailKind
{
    *Option: None
    {
    }
    *Option: Full
    {
    }
}
*% Notification off takes its kind with it.
*ConstraintsArray: Mail
{
    *Constraint: LIST(MailNotify.Off, SILENTCHANGE, MailKind.None)
}
*Tab: TAB_Plain
{
    *Resource: RESDLL.Lay.400
    *CheckBox: CHK_Plain
    {
        *Feature: Duplex
        *Resource: RESDLL.Lay.1001
    }
}
*Tab: TAB_T012_Fax
{
    *Resource: RESDLL.Lay.400
    *CheckBox: CHK_Fax
    {
        *Feature: Duplex
        *Resource: RESDLL.Lay.1001
    }
}
*Tab: TAB_NoTemplate
{
    *Resource: RESDLL.Lay.499
}
*Tab: TAB_T013_Basic_Pardel
{
    *Resource: RESDLL.Lay.400
}
*Tab: TAB_T007_Advanced
{
    *Resource: RESDLL.Lay.400
}
*Dialog: D032_InstallableOptions
{
    *Resource: RESDLL.Lay.402
}
*Dialog: DLG_D032_InstallableOptions
{
    *Resource: RESDLL.Lay.402
}
*Dialog: DLG_D014_Folding
{
    *Resource: RESDLL.Lay.402
    *CheckBox: CHK_Folding
    {
        *Feature: Duplex
        *Resource: RESDLL.Lay.1001
    }
}
*Dialog: DLG_Plain
{
    *Resource: RESDLL.Lay.402
}
*PropPage: CTAB_C004_EdgeErase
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
*% The sheet's pages below it, a dialog between them.
*LayoutHierarchy: DOCPROP
{
    *Tab: TAB_Plain
    *Tab: TAB_T012_Fax
    *Tab: TAB_NoTemplate
    *PropSheet: PSH_Sheet
    {
        *PropPage: CTAB_C004_EdgeErase
        *Dialog: DLG_Plain
        *PropPage: PAGE_Second
    }
}
)";

// 400 a page with one check box; 402 a dialog with one check box, OK and Cancel.
constexpr std::string_view kPagesResources = R"(
language 0x0409
dialog 400
  caption "Page"
  font 8 "MS Shell Dlg"
  rect 0 0 200 100
  style DS_SETFONT WS_CHILD
  item 1001 Button "" 90 7 100 10 BS_AUTOCHECKBOX WS_TABSTOP
end
dialog 402
  caption "Dialog"
  font 8 "MS Shell Dlg"
  rect 0 0 200 100
  style DS_SETFONT WS_POPUP WS_CAPTION
  item 1001 Button "" 90 7 100 10 BS_AUTOCHECKBOX WS_TABSTOP
  item 1 Button "OK" 10 80 50 14 BS_DEFPUSHBUTTON WS_TABSTOP
  item 2 Button "Cancel" 70 80 50 14 WS_TABSTOP
end
)";

// What the scripted controls of every display did, and whether they pass validation.
struct CControlScript
{
    // Shared by the scripted controls of a test, each of which is given this vector to write to.
    // Entries read as control name, dot, method, such as "CHK_Folding.Validate", in the order of
    // the calls.
    std::vector<std::string> log;
    // Read once, when a control is made. A test therefore sets its entry before the page or dialog
    // window builds its controls; a later change does not reach a control that already exists.
    std::map<std::string, bool> valid; // by control name; true when absent
};
// One static object serves the whole test program. SetUp assigns an empty script into it and does
// not replace it, so the address of the log handed to controls stays the same.
CControlScript& Script()
{
    static CControlScript script;
    return script;
}

// Each check box of the layout becomes a scripted control on its item.
class CScriptedCreator : public IDspControlCreator
{
public:
    // Keeps only a reference, so the data manager has to outlive the creator.
    explicit CScriptedCreator(IDataMgr& data) : m_data(data) {}
    // Finds the item through the control's own Resource entry in the description: for CHK_Plain
    // that is RESDLL.Lay.1001, so id 1001 is looked up in the dialog window. The DLL name comes
    // back too but is not needed. A name without a resource gives no control at all.
    std::unique_ptr<IDspControl> Create(const std::string& name, HWND dialog, const std::string&,
                                        void*) override
    {
        std::u16string dlls;
        uint32_t id = 0;
        if (!m_data.GetResource(name, "Resource", dlls, id))
            return nullptr;
        auto control = std::make_unique<QvTest::CScriptedControl>(
            Script().log, name, GetDlgItem(dialog, static_cast<int>(id)), nullptr,
            static_cast<int>(id));
        // A name absent from the map counts as valid, so a test only lists the controls that are
        // to fail.
        const auto found = Script().valid.find(name);
        control->valid = found == Script().valid.end() || found->second;
        return control;
    }

private:
    IDataMgr& m_data;
};

// Has the signature SetControlCreatorMaker expects; the system information is not needed here and
// stays unnamed.
std::unique_ptr<IDspControlCreator> MakeScripted(IDataMgr& data, CSystemUIInfo&)
{
    return std::make_unique<CScriptedCreator>(data);
}

// The core's side of a sheet: pages made from the plug-in's descriptions, the start page and the
// results it was told.
struct CCoreSheet
{
    // Handles in the order the plug-in added them. Show passes this array to the property sheet,
    // so an index here is also the page index that PickSheetPage takes.
    std::vector<HPROPSHEETPAGE> pages;
    // Stays null until a page asks to be the start page; Show then turns the handle into an index.
    HPROPSHEETPAGE start = nullptr;
    std::vector<std::pair<HPROPSHEETPAGE, LPARAM>> results;

    // The plug-in gets this function and the CCoreSheet pointer through f.info, and the pointer
    // comes back as the first argument. What the other two arguments mean depends on the function
    // code: a page description, a page handle, or a page handle with its result. A code not
    // handled here answers 0.
    static LONG_PTR CALLBACK Callback(HANDLE self, UINT function, LPARAM first, LPARAM second)
    {
        auto& sheet = *static_cast<CCoreSheet*>(self);
        switch (function) {
        case CPSFUNC_ADD_PROPSHEETPAGEW: {
            const HPROPSHEETPAGE page =
                CreatePropertySheetPageW(reinterpret_cast<const PROPSHEETPAGEW*>(first));
            // A page that could not be created is not stored, yet its null handle is still
            // returned, so the caller sees the failure and the array holds only usable handles.
            if (page != nullptr)
                sheet.pages.push_back(page);
            return reinterpret_cast<LONG_PTR>(page);
        }
        case CPSFUNC_SET_HSTARTPAGE:
            sheet.start = reinterpret_cast<HPROPSHEETPAGE>(first);
            return 1;
        case CPSFUNC_SET_RESULT:
            sheet.results.emplace_back(reinterpret_cast<HPROPSHEETPAGE>(first), second);
            return 1;
        default:
            return 0;
        }
    }
};

class PagesAndDialogsTest : public ::testing::Test
{
protected:
    // The current creator maker is read before the scripted one replaces it, as TearDown has to
    // put it back. The script is emptied because it is static and would carry entries over from
    // the test before. The debugger output is cleared last, so a trace found later was written
    // after the set-up.
    void SetUp() override
    {
        ASSERT_TRUE(f.ready);
        RegisterByNameDisplays();
        m_previous = GetControlCreatorMaker();
        SetControlCreatorMaker(&MakeScripted);
        Script() = {};
        f.data.SetResourceHandler(&resources);
        f.info.comPropSheet = &core;
        f.info.comPropSheetCallback = &CCoreSheet::Callback;
        QvEmu::ClearDebuggerOutput();
    }
    // The hook's steps capture local variables of the test body by reference, and those are gone
    // by now, so the hook must not survive into another modal loop. The creator maker is global as
    // well and goes back to what SetUp found.
    void TearDown() override
    {
        QvEmu::SetModalLoopHook(nullptr);
        SetControlCreatorMaker(m_previous);
    }

    // Null when the name does not lead to a tab, which the name table below relies on; Dialog
    // answers in the same way for dialogs.
    std::unique_ptr<CDspTab> Tab(const std::string& name)
    {
        return CDspCreator::CreateTab(&f.info, &f.data, true, name);
    }
    std::unique_ptr<CDspBase> Dialog(const std::string& name)
    {
        return CDspCreator::CreateDialog(&f.info, &f.data, true, name);
    }
    // The hook's steps, one a turn of the innermost modal loop; the last one repeats.
    void Steps(std::vector<std::function<void(HWND)>> steps)
    {
        // The counter is held by shared pointer so that copies of the hook go on counting
        // together. With three steps, turns 0, 1, 2 and 3 run steps 0, 1, 2 and 2. The list must
        // not be empty: size() - 1 would wrap round and there would be no step to call.
        auto index = std::make_shared<size_t>(0);
        QvEmu::SetModalLoopHook([steps = std::move(steps), index](HWND dialog) {
            const size_t at = std::min(*index, steps.size() - 1);
            // Raised before the step runs, because a step may itself open a modal loop, and that
            // inner loop then takes the next step instead of repeating this one.
            ++*index;
            steps[at](dialog);
        });
    }

    QvTest::CDisplayFixture f{kPagesDescription, kPagesResources};
    CResourceHandler resources{u"C:\\drv"};
    CCoreSheet core;

private:
    ControlCreatorMaker m_previous = nullptr;
};

// Each name goes through all three creation functions, so a row also proves that the other two
// refuse it: TAB_Plain must give a tab and neither a dialog nor a child page.
TEST_F(PagesAndDialogsTest, NamesSelectTheirClassTheLayoutTypeTheGenericOneOrNothing)
{
    const struct
    {
        const char* name;
        const std::type_info* tab;    // null: no tab
        const std::type_info* dialog; // null: no dialog
        const std::type_info* child;  // null: no child page
    } cases[] = {
        {"TAB_Plain", &typeid(CDspTab), nullptr, nullptr},
        {"TAB_T012_Fax", &typeid(CTabFax), nullptr, nullptr},
        {"TAB_T013_Basic_Pardel", &typeid(CTabBasic), nullptr, nullptr},
        // The tree tabs make no page until they are built.
        {"TAB_T007_Advanced", nullptr, nullptr, nullptr},
        // Without the prefix the name is a row; with it the layout type decides.
        {"D032_InstallableOptions", nullptr, &typeid(CDlgSpecifyPaperSize), nullptr},
        {"DLG_D032_InstallableOptions", nullptr, &typeid(CDspDlg), nullptr},
        {"DLG_D014_Folding", nullptr, &typeid(CDlgFolding), nullptr},
        {"PSH_Sheet", nullptr, &typeid(CDspPropSheet), nullptr},
        {"CTAB_C004_EdgeErase", nullptr, nullptr, &typeid(CPropPageEdgeErase)},
        {"PAGE_Second", nullptr, nullptr, &typeid(CDspPropPage)},
        {"CHK_Plain", nullptr, nullptr, nullptr},
        // A row's class for a node the layout lacks, and a name nobody knows.
        {"TAB_T019_General", nullptr, nullptr, nullptr},
        {"NoSuchNode", nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tab = Tab(c.name);
        const auto dialog = Dialog(c.name);
        const auto child = CDspCreator::CreateChildTab(&f.info, &f.data, true, c.name);
        // typeid on the object gives the class it was really made as, so a CTabFax does not pass
        // where the generic CDspTab is expected. A null result is compared with the null in the
        // table.
        EXPECT_EQ(tab ? &typeid(*tab) : nullptr, c.tab);
        EXPECT_EQ(dialog ? &typeid(*dialog) : nullptr, c.dialog);
        EXPECT_EQ(child ? &typeid(*child) : nullptr, c.child);
    }
}

// Below PSH_Sheet the layout has three nodes: CTAB_C004_EdgeErase, DLG_Plain and PAGE_Second. Only
// the two pages become child pages, but the start index runs over all three, so the two numberings
// differ from the dialog onwards.
TEST_F(PagesAndDialogsTest, TheHostedSheetHasItsChildPagesAndCountsEveryNodeForItsStart)
{
    const auto made = Dialog("PSH_Sheet");
    auto* sheet = dynamic_cast<CDspPropSheet*>(made.get());
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->ChildPages().size(), 2u);
    EXPECT_EQ(sheet->ChildPages()[0]->GetLayoutName(), "CTAB_C004_EdgeErase");
    EXPECT_EQ(sheet->ChildPages()[1]->GetLayoutName(), "PAGE_Second");
    // With no start page named yet, the index is 0.
    EXPECT_EQ(sheet->StartPage(), 0u);
    // The dialog between the pages counts too.
    sheet->SetStartPage("PAGE_Second");
    // PAGE_Second is node 2 although it is ChildPages()[1], because DLG_Plain takes index 1.
    EXPECT_EQ(sheet->StartPage(), 2u);
    sheet->SetStartPage("NoSuchPage");
    // An unknown name runs through all three nodes and ends one past the last. It is not reported
    // as an error.
    EXPECT_EQ(sheet->StartPage(), 3u);

    // The sheet opens on its first page (the index is past the pages) and Cancel answers IDCANCEL.
    int shownFirst = -1;
    // Starts at -1 so that a sheet whose loop never ran cannot pass for one that opened on page 0.
    Steps({[&](HWND dialog) {
        shownFirst = QvEmu::ReadSheet(dialog).current;
        (void)QvEmu::PressSheetButton(dialog, QvEmu::ESheetButton::Cancel);
    }});
    EXPECT_EQ(sheet->Open(), IDCANCEL);
    EXPECT_EQ(shownFirst, 0);
    // The same object is opened a second time, now with a start index that exists, to see the OK
    // answer as well.
    sheet->SetStartPage("CTAB_C004_EdgeErase");
    Steps({[&](HWND dialog) { (void)QvEmu::PressSheetButton(dialog, QvEmu::ESheetButton::Ok); }});
    EXPECT_EQ(sheet->Open(), IDOK);
}

// The pages of a document sheet, shown by the core's sheet as the core user interface does.
class SheetPagesTest : public PagesAndDialogsTest
{
protected:
    // Each Create call hands its page to the core callback, which appends it to core.pages; the
    // result is therefore checked there. A failing ASSERT in this helper leaves only the helper
    // and not the test, so a test that indexes the pages needs its own check of their number.
    void AddPages()
    {
        for (const char* name : {"TAB_Plain", "TAB_T012_Fax", "TAB_NoTemplate"}) {
            tabs.push_back(Tab(name));
            ASSERT_NE(tabs.back(), nullptr) << name;
            (void)tabs.back()->Create();
        }
    }
    INT_PTR Show()
    {
        // Zeroed first, so the flags are 0: phpage is then read as an array of ready handles and
        // nStartPage as an index.
        PROPSHEETHEADERW header{};
        header.dwSize = sizeof(header);
        header.nPages = static_cast<UINT>(core.pages.size());
        header.phpage = core.pages.data();
        // If no page asked to start, core.start is null and matches nothing, since null handles
        // are never stored, and the sheet opens on page 0.
        for (size_t i = 0; i < core.pages.size(); ++i)
            if (core.pages[i] == core.start)
                header.nStartPage = static_cast<UINT>(i);
        return PropertySheetW(&header);
    }
    // The display the plug-in last recorded as the current one, read back from the settings.
    std::string Current() { return f.Setting("CurrentDisplay"); }

    // A member of the derived fixture and so destroyed before f, whose info and data the tabs were
    // given.
    std::vector<std::unique_ptr<CDspTab>> tabs;
};

TEST_F(SheetPagesTest, PagesAreAddedInOrderTheFaxTabStartsAndTheChecksRunOnce)
{
    // Has to be set before AddPages: the start page is reported while the pages are being created,
    // and core.start is already checked before the sheet is shown.
    ASSERT_EQ(f.data.SetCurrentOptionString("StartFaxSheetPage", "True"), S_OK);
    AddPages();
    ASSERT_EQ(core.pages.size(), 3u);
    for (size_t i = 0; i < tabs.size(); ++i) {
        EXPECT_EQ(tabs[i]->GetPageHandle(), core.pages[i]);
        // Each page gets its own context from the plug-in's manifest.
        EXPECT_NE(tabs[i]->ActivationContext(), INVALID_HANDLE_VALUE);
    }
    // Index 1 is TAB_T012_Fax, the second name in AddPages.
    EXPECT_EQ(core.start, core.pages[1]);
    // The page without its template is still handed over, and the trace names it.
    EXPECT_NE(QvEmu::DebuggerOutput().find("TAB_NoTemplate"), std::string::npos);

    // The first turn finds the fax page open and moves to page 0, the second finds TAB_Plain with
    // the fax flag cleared and moves to the page without a template, and the third presses OK.
    // Each entry is read before the move, so it describes the page the previous turn led to.
    std::vector<std::string> seen;
    Steps({[&](HWND sheet) {
               seen.push_back(Current() + " fax " + f.Setting("IsOpenFaxTab"));
               (void)QvEmu::PickSheetPage(sheet, 0);
           },
           [&](HWND sheet) {
               seen.push_back(Current() + " fax " + f.Setting("IsOpenFaxTab"));
               (void)QvEmu::PickSheetPage(sheet, 2);
           },
           [&](HWND sheet) { (void)QvEmu::PressSheetButton(sheet, QvEmu::ESheetButton::Ok); }});
    // PropertySheetW answers 0 for Cancel and -1 for an error, so a positive value means the sheet
    // was accepted.
    EXPECT_GT(Show(), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"TAB_T012_Fax fax True", "TAB_Plain fax False"}));
    // Three pages shown, the sheet's settings loaded once.
    EXPECT_EQ(f.model->loads.size(), 1u);
    // Every page with a window reported OK; the blank one has none.
    ASSERT_EQ(core.results.size(), 2u);
    // Only the results are compared; which of the two pages reported first is left open.
    for (const auto& [page, result] : core.results)
        EXPECT_EQ(result, CPSUI_OK);
}

TEST_F(SheetPagesTest, AFailingControlKeepsThePageAndTheFaxTabOpen)
{
    ASSERT_EQ(f.data.SetCurrentOptionString("StartFaxSheetPage", "True"), S_OK);
    // Set before the sheet is shown, since the fax page's check box copies this flag when it is
    // made.
    Script().valid["CHK_Fax"] = false;
    AddPages();
    struct
    {
        // Both start at -1, which is no page index, so a step that never ran shows up as a
        // failure.
        int current = -1;
        int afterOk = -1;
    } trace;
    // Both attempts to get away from the fax page happen in the first turn. That there is a second
    // turn at all shows that OK did not end the sheet, and Cancel then closes it without asking
    // for validation.
    Steps({[&](HWND sheet) {
               (void)QvEmu::PickSheetPage(sheet, 0);
               trace.current = QvEmu::ReadSheet(sheet).current;
               (void)QvEmu::PressSheetButton(sheet, QvEmu::ESheetButton::Ok);
           },
           [&](HWND sheet) {
               trace.afterOk = QvEmu::ReadSheet(sheet).current;
               (void)QvEmu::PressSheetButton(sheet, QvEmu::ESheetButton::Cancel);
           }});
    EXPECT_EQ(Show(), 0);
    EXPECT_EQ(trace.current, 1) << "the fax page may not be left";
    EXPECT_EQ(trace.afterOk, 1);
    // The flag is cleared when the fax page is left for another one. Here that was refused, and
    // Cancel does not clear it either.
    EXPECT_EQ(f.Setting("IsOpenFaxTab"), "True");
    // No page got as far as reporting CPSUI_OK, because validation failed before.
    EXPECT_TRUE(core.results.empty());
}

TEST_F(SheetPagesTest, AnUpdateOnAHiddenPageMarksTheSheetChangedAndLeavesTheCurrentDisplay)
{
    AddPages();
    // The starting values are the opposite of what is expected below, so the test cannot pass if
    // the third step is never reached.
    bool applyBefore = true;
    bool applyAfter = false;
    std::string display;
    // Page 1 is visited first because a page gets its window only when it is first shown. Going
    // back to page 0 then leaves page 1 hidden but able to receive the message.
    Steps({[&](HWND sheet) { (void)QvEmu::PickSheetPage(sheet, 1); },
           [&](HWND sheet) { (void)QvEmu::PickSheetPage(sheet, 0); },
           [&](HWND sheet) {
               applyBefore = QvEmu::ReadSheet(sheet).applyEnabled;
               (void)SendMessageW(QvEmu::ReadSheet(sheet).pages[1], kWmUpdateRequest, 0, 0);
               applyAfter = QvEmu::ReadSheet(sheet).applyEnabled;
               // Handling the message on the hidden page must not record that page as the current
               // display, which would give TAB_T012_Fax here.
               display = Current();
               (void)QvEmu::PressSheetButton(sheet, QvEmu::ESheetButton::Cancel);
           }});
    (void)Show();
    EXPECT_FALSE(applyBefore);
    EXPECT_TRUE(applyAfter);
    EXPECT_EQ(display, "TAB_Plain");
}

TEST_F(SheetPagesTest, TheQueuedMessagesShowInOrderOnceThePageAsks)
{
    // Replaces the message box with an entry in a list, so the test sees the order without
    // anything waiting for a user.
    struct CLoggedMessage : CCstMessage
    {
        CLoggedMessage(std::vector<int>& log, int number)
            : CCstMessage(nullptr, u"", nullptr), log(log), number(number)
        {}
        // The comma runs push_back first and then gives 0 as the answer of the message.
        int Show() override { return log.push_back(number), 0; }
        std::vector<int>& log;
        int number;
    };
    AddPages();
    std::vector<int> shown;
    // The tab takes ownership of both messages. They are queued before the sheet has a window, and
    // nothing shows until kWmShowMessages arrives.
    tabs[0]->AddPendingMessage(std::make_unique<CLoggedMessage>(shown, 1));
    tabs[0]->AddPendingMessage(std::make_unique<CLoggedMessage>(shown, 2));
    Steps({[&](HWND sheet) {
        const HWND page = QvEmu::ReadSheet(sheet).pages[0];
        (void)SendMessageW(page, kWmShowMessages, 0, 0);
        (void)SendMessageW(page, kWmShowMessages, 0, 0);
        (void)QvEmu::PressSheetButton(sheet, QvEmu::ESheetButton::Cancel);
    }});
    (void)Show();
    // Shown once each: the queue is empty for the second ask.
    EXPECT_EQ(shown, (std::vector<int>{1, 2}));
    EXPECT_TRUE(tabs[0]->PendingMessages().empty());
}

TEST_F(PagesAndDialogsTest, DialogsEndOnOkOnlyWhenValidAndCallEveryLeaveOnCancel)
{
    auto made = Dialog("DLG_D014_Folding");
    auto* dialog = dynamic_cast<CDspDlg*>(made.get());
    ASSERT_NE(dialog, nullptr);
    // Set after the dialog object exists but before Open, which is early enough: the check box is
    // made, and its flag copied, when the window is built.
    Script().valid["CHK_Folding"] = false;
    std::string openFlag;
    std::string display;
    // The first turn reads the settings while the dialog is up and presses OK, which the invalid
    // check box refuses; the second turn presses Cancel.
    Steps({[&](HWND window) {
               openFlag = f.Setting("IsOpenFoldingDialog");
               display = f.Setting("CurrentDisplay");
               (void)SendMessageW(window, WM_COMMAND, IDOK, 0);
           },
           [&](HWND window) {
               // Still open after the refused OK.
               (void)SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
           }});
    // IDCANCEL also proves that the OK of the first turn did not end the dialog, as the answer
    // would then have been IDOK.
    EXPECT_EQ(dialog->Open(), IDCANCEL);
    EXPECT_EQ(openFlag, "True");
    EXPECT_EQ(display, "DLG_D014_Folding");
    const std::vector<std::string>& log = Script().log;
    EXPECT_NE(std::find(log.begin(), log.end(), "CHK_Folding.Validate"), log.end());
    // Cancel does not depend on validation: the control still gets OnLeave as its last call
    // although it would have refused OK.
    EXPECT_EQ(log.back(), "CHK_Folding.OnLeave");
    // Closed after Cancel: the flag goes with the dialog object.
    EXPECT_EQ(f.Setting("IsOpenFoldingDialog"), "True");
    // Destroying the object is what clears the flag, not closing the window. The pointer in dialog
    // is invalid from here on.
    made.reset();
    EXPECT_EQ(f.Setting("IsOpenFoldingDialog"), "False");
}

// The step changes Duplex while the dialog is open, as a user's choice would. After IDCANCEL the
// command puts back the settings it saved before opening, so None returns; after IDOK the new
// LongEdge stays.
TEST_F(PagesAndDialogsTest, TheOpenDialogCommandRestoresOnCancelAndKeepsEveryOtherResult)
{
    auto made = Dialog("DLG_Plain");
    auto* dialog = dynamic_cast<CDspDlg*>(made.get());
    ASSERT_NE(dialog, nullptr);
    const struct
    {
        const char* name;
        WPARAM button;
        int64_t result;
        const char* duplexAfter;
    } cases[] = {
        {"cancel", IDCANCEL, IDCANCEL, "None"},
        {"ok", IDOK, IDOK, "LongEdge"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases begin from None, so LongEdge afterwards can only come from the step in the
        // dialog.
        ASSERT_EQ(f.data.SetCurrentOptionString("Duplex", "None"), S_OK);
        Steps({[&](HWND window) {
            (void)f.data.SetCurrentOptionString("Duplex", "LongEdge");
            (void)SendMessageW(window, WM_COMMAND, c.button, 0);
        }});
        EXPECT_EQ(CUICmd_OpenDlg(dialog, &f.data).Execute(), c.result);
        EXPECT_EQ(f.Setting("Duplex"), c.duplexAfter);
    }
    // Without a dialog there is nothing to run, and the command answers 0, which is neither IDOK
    // nor IDCANCEL.
    EXPECT_EQ(CUICmd_OpenDlg(nullptr, &f.data).Execute(), 0);
    // A dialog whose template is missing cannot be made: -1, taken as accepted.
    CDspDlg broken(&f.info, &f.data, "TAB_NoTemplate", true);
    EXPECT_EQ(CUICmd_OpenDlg(&broken, &f.data).Execute(), -1);
}

TEST_F(PagesAndDialogsTest, CancelRepairsThePaperSizeAndTheMailSwitch)
{
    auto made = Dialog("DLG_Plain");
    auto* dialog = dynamic_cast<CDspDlg*>(made.get());
    ASSERT_NE(dialog, nullptr);
    // Put into the model before the command runs, since the repair of the paper size is tested for
    // a Custom option that carries this attribute.
    f.model->At("PaperSize").optionAttributes["Custom"]["FormPaperType"] = {"0x1"};
    ASSERT_EQ(f.data.SetCurrentOptionString("PaperSize", "Custom"), S_OK);
    Steps({[&](HWND window) {
        (void)f.data.SetCurrentOptionString("PaperSize", "A4");
        // Drops the writes made so far, the change to A4 included, so the list below holds only
        // what Cancel and the command cause.
        f.model->writes.clear();
        (void)SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
    }});
    EXPECT_EQ(CUICmd_OpenDlg_CustomPaperSize(dialog, &f.data, nullptr).Execute(), IDCANCEL);
    std::vector<std::string> repairs;
    // Finding the text at position 0 is a prefix test. Other features are written during the
    // restore too; only these three count, and their order is kept.
    for (const std::string& write : f.model->writes)
        if (write.rfind("PaperSize=", 0) == 0 || write.rfind("IsCustomDlgReadyToClose=", 0) == 0 ||
            write.rfind("OutputPaperSize=", 0) == 0)
            repairs.push_back(write);
    // The size is written as Custom, moved to A4 and set to Custom again, so the last write is a
    // real change of value. OutputPaperSize is then written while IsCustomDlgReadyToClose is True,
    // and the flag drops back to False afterwards.
    EXPECT_EQ(repairs,
              (std::vector<std::string>{"PaperSize=Custom", "PaperSize=A4", "PaperSize=Custom",
                                        "IsCustomDlgReadyToClose=True", "OutputPaperSize=Same",
                                        "IsCustomDlgReadyToClose=False"}));
    EXPECT_EQ(f.Setting("PaperSize"), "Custom");

    // Both cases start with MailNotify On and MailKind Full. With an empty address the command
    // turns MailNotify off, and the Mail constraint then takes MailKind to None; with an address
    // both keep their values.
    const struct
    {
        const char* name;
        const char* address;
        const char* notifyAfter;
        const char* kindAfter;
    } cases[] = {
        {"empty address", "", "Off", "None"},
        {"an address", "a@b.example", "On", "Full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(f.data.SetCurrentOptionString("EMailAddress", c.address), S_OK);
        ASSERT_EQ(f.data.SetCurrentOptionString("MailNotify", "On"), S_OK);
        ASSERT_EQ(f.data.SetCurrentOptionString("MailKind", "Full"), S_OK);
        Steps({[&](HWND window) { (void)SendMessageW(window, WM_COMMAND, IDCANCEL, 0); }});
        EXPECT_EQ(CUICmd_OpenDlg_EmailJobConfirmation(dialog, &f.data).Execute(), IDCANCEL);
        EXPECT_EQ(f.Setting("MailNotify"), c.notifyAfter);
        EXPECT_EQ(f.Setting("MailKind"), c.kindAfter);
    }
}

TEST_F(PagesAndDialogsTest, AControlOpensTheDialogOfANameUnderTheBackup)
{
    // Has no window and id 0, which is enough here: opening a dialog by name needs only the info,
    // the data and the layout.
    CCtrlBase control(&f.info, &f.data, nullptr, "CHK_Plain", 0);
    ASSERT_EQ(f.data.SetCurrentOptionString("Duplex", "None"), S_OK);
    Steps({[&](HWND window) {
        (void)f.data.SetCurrentOptionString("Duplex", "LongEdge");
        (void)SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
    }});
    // The backup belongs to OpenDialogByName itself: Duplex is back at None after Cancel without
    // the test creating a command.
    EXPECT_EQ(control.OpenDialogByName("DLG_Plain"), IDCANCEL);
    EXPECT_EQ(f.Setting("Duplex"), "None");
    // Names that give no dialog: a page, and none at all.
    EXPECT_EQ(control.OpenDialogByName("TAB_Plain"), 0);
    // 0 means that no dialog was opened, so these two calls never reach the steps set above.
    EXPECT_EQ(control.OpenDialogByName("NoSuchNode"), 0);
}

} // namespace
