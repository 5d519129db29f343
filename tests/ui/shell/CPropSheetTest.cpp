// The sheet handlers through the user-interface object of this process, on the sample printer of
// either core, with a stand-in tab class: reasons, tabs, set result by host kind and the open-sheet
// count.
#include "ui/shell/CPropSheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/interfaces/IDataMgr.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/util/CHandleOwner.h"
#include "core/util/FileHelpers.h"
#include "core/util/TextConvert.h"
#include "core/datamgr/CDataMgr.h"
#include "ui/caps/CDevCapsHandler.h"
#include "ui/shell/IOemUI.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuPrintCore.h"
#include "tests/ui/PrinterValue.h"
#include "tools/sample/SamplePrinter.h"
#include "platform/WinTime.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuProcess.h"

namespace {

using QvSample::ESampleCore;

// What the stand-in tabs did, in order.
std::vector<std::string>& TabLog()
{
    // One list serves the whole process, since the tabs are made and destroyed inside the sheet
    // handler, out of the tests' reach. It keeps its entries from one test to the next until Open
    // clears it.
    static std::vector<std::string> log;
    return log;
}

// A tab class of the test's, registered by name over the tab rooms' rows: its page asks the host
// kind, as the framework's pages do when they start, and adds one page. "TAB_T003_PaperOutput"
// keeps its own row, whose class is still a plain page.
class CTestTab : public Qvpf::CDspTab
{
public:
    using CDspTab::CDspTab;
    // Logs the end of the tab with a "~" before the name, so a test can check which tabs a destroy
    // took down and in which order. The base part still exists while this body runs, so
    // GetLayoutName can be used here.
    ~CTestTab() override { TabLog().push_back("~" + GetLayoutName()); }
    void* CreatePage() override
    {
        // Asking the host kind has a lasting effect: the information object remembers the answer,
        // and the set-result handling goes by it. Without this call HostKind() stays kHostOther,
        // which is the "never asked" case further down.
        Qvpf::CSystemUIInfo& info = *GetSystemUIInfo();
        (void)info.GetHostKind(nullptr);
        // CountPages answers with the new page total, so the number in the log is the page's place
        // among all pages of the sheet, those of the plain tabs included.
        const LONG_PTR page =
            info.comPropSheetCallback(info.comPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, 0, 0);
        TabLog().push_back(GetLayoutName() + " page " + std::to_string(page));
        return nullptr;
    }
};

// Has the parameter order of a tab maker, which differs from the constructor's: the name comes
// last here but before the changeable flag there.
std::unique_ptr<Qvpf::CDspTab> MakeTestTab(Qvpf::CSystemUIInfo* info, Qvpf::IDataMgr* data,
                                           bool changeable, const std::string& name)
{
    return std::make_unique<CTestTab>(info, data, name, changeable);
}

// TAB_T003_PaperOutput is left out on purpose: it shows up in the page numbers and the tab count,
// but not in the log.
constexpr const char* kTestTabNames[] = {"TAB_T013_Basic", "TAB_T016_TrayOutput",
                                         "TAB_T005_Graphics", "TAB_T001_Configuration",
                                         "TAB_T002_Accounting"};

// The rows the test's class stands over, given back when the test ends.
void RegisterTestTabs(bool withTabs)
{
    // RegisterTab hands back the maker it replaces. The makers are kept in a static array because
    // Open takes over the rows and TearDown returns them in a separate call.
    static Qvpf::CDspCreator::Maker<Qvpf::CDspTab> saved[std::size(kTestTabNames)];
    static bool registered = false;
    // Repeated calls must change nothing. A second takeover would save MakeTestTab as if it were
    // the original maker, and the real one would be lost; tests that call Open in a loop reach
    // this. It also makes TearDown harmless after Open without tabs.
    if (withTabs == registered)
        return;
    for (size_t i = 0; i < std::size(kTestTabNames); ++i) {
        if (withTabs)
            saved[i] = Qvpf::CDspCreator::RegisterTab(kTestTabNames[i], MakeTestTab);
        else
            (void)Qvpf::CDspCreator::RegisterTab(kTestTabNames[i], saved[i]);
    }
    registered = withTabs;
}

// The sheet handle is really a pointer to the fixture's m_pages. Adding a page increments it and
// returns the new total, so the first page gets 1 and no added page gets 0; other functions answer
// 0 and count nothing.
LONG_PTR CALLBACK CountPages(HANDLE sheet, UINT function, LPARAM, LPARAM)
{
    if (function != CPSFUNC_ADD_PROPSHEETPAGEW)
        return 0;
    return ++*static_cast<LONG_PTR*>(sheet);
}

// One sample printer with its core, and the user-interface object of this process over its
// helper; sheets go through the object's sheet calls as the core makes them.
class PropSheetTest : public ::testing::Test
{
protected:
    // May run several times in one test, once per core or case, and then replaces the members of
    // the earlier run. The ASSERT macros leave only this function, so a failed step here does not
    // stop the calling test by itself.
    void Open(ESampleCore kind, bool withTabs = true)
    {
        TabLog().clear();
        m_pages = 0;
        RegisterTestTabs(withTabs);
        ASSERT_EQ(QvSample::InstallSamplePrinter(QvSample::DefaultSamplesDir(),
                                                 QvSample::DefaultModulesDir(), kind),
                  DWORD{ERROR_SUCCESS});
        m_name = QvSample::PrinterNameOf(kind);
        // Full access, as at the printer's initialisation: the per-user key needs its PRNID.
        PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(m_name.data(), m_printer.Out(), &access));
        std::string why;
        m_core = QvEmu::CPrintCore::Open(m_printer.Get(), why);
        ASSERT_TRUE(m_core) << why;
        // The helper made below is given a pointer into this buffer and its size, so the vector
        // must not be resized while the helper is in use.
        m_devmode = m_core->DefaultDevmode(0);
        auto* dm = reinterpret_cast<DEVMODEW*>(m_devmode.data());
        const auto size = static_cast<DWORD>(m_devmode.size());
        if (kind == ESampleCore::PostScript)
            m_helper = m_core->HelperPS(dm, size);
        else
            m_helper = m_core->HelperUni(dm, size);
        ASSERT_TRUE(m_helper);
        // Comes last because MakeUi publishes m_helper and works on m_printer and m_devmode, which
        // the steps above have just filled.
        m_ui = MakeUi();
    }
    // Gives the tab rows back even when an assertion ended the test early, so that tests of the
    // same process that follow find the product's own tab classes.
    void TearDown() override { RegisterTestTabs(false); }

    // The object with its private part of the DEVMODE made, as the core asks for it first.
    Qvpf::CComOwner<Qvpf::IOemUI> MakeUi()
    {
        Qvpf::CComOwner<Qvpf::IOemUI> ui(new Qvpf::IOemUI);
        EXPECT_EQ(ui->PublishDriverInterface(m_helper.get()), S_OK);
        OEMDMPARAM param{};
        param.cbSize = sizeof(param);
        param.hPrinter = m_printer.Get();
        // The first request has no output buffer and only asks for the size of the private part.
        // The buffer is then made that long, and the second request fills it with defaults.
        EXPECT_EQ(ui->DevMode(OEMDM_SIZE, &param), S_OK);
        // Each call of MakeUi replaces m_part. After a second object has been made, Call passes
        // that newer part for the first object as well.
        m_part.assign(param.cbBufSize, 0);
        // Input and output are the same public DEVMODE, so the default request works in place on
        // m_devmode.
        param.pPublicDMIn = param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(m_devmode.data());
        param.pOEMDMOut = m_part.data();
        EXPECT_EQ(ui->DevMode(OEMDM_DEFAULT, &param), S_OK);
        return ui;
    }

    // One reason of a sheet; the record's stored Result in `stored`.
    HRESULT Call(Qvpf::IOemUI& ui, WORD reason, bool document = true, DWORD flags = 0,
                 LPARAM lParam = 0, WORD version = PROPSHEETUI_INFO_VERSION)
    {
        // A member and not a local, because lParamInit carries its address and that must still be
        // valid after this call has returned. It is rebuilt for every reason, so the caller has to
        // repeat the flags it gave at INIT.
        m_param = OEMUIPSPARAM{};
        m_param.cbSize = sizeof(m_param);
        m_param.hPrinter = m_printer.Get();
        m_param.pPrinterName = m_name.data();
        m_param.pPublicDM = reinterpret_cast<DEVMODEW*>(m_devmode.data());
        m_param.pOEMDM = m_part.data();
        m_param.dwFlags = flags;
        PROPSHEETUI_INFO info{};
        info.cbSize = sizeof(info);
        info.Version = version;
        info.Reason = reason;
        // Stands in for the core's sheet handle: CountPages casts it back and counts in it.
        info.hComPropSheet = &m_pages;
        info.pfnComPropSheet = CountPages;
        info.lParamInit = reinterpret_cast<LPARAM>(&m_param);
        // A marker that no expected answer uses. If it is still there afterwards the handler left
        // Result alone; a handled reason is expected to store 0 over it.
        info.Result = 0x55;
        const HRESULT hr = document ? ui.DocumentPropertySheets(&info, lParam)
                                    : ui.DevicePropertySheets(&info, lParam);
        stored = info.Result;
        return hr;
    }
    // Sends the reason a sheet gets when it closes with OK. The flags must be those of the INIT
    // call, since the record is made anew.
    HRESULT SetResult(Qvpf::IOemUI& ui, bool document = true, DWORD flags = 0)
    {
        SETRESULT_INFO result{};
        result.cbSize = sizeof(result);
        result.Result = CPSUI_OK;
        return Call(ui, PROPSHEETUI_REASON_SET_RESULT, document, flags,
                    reinterpret_cast<LPARAM>(&result));
    }
    // Reads a setting from the object's own model. The result code is dropped, so a value the call
    // leaves untouched comes back as an empty string.
    std::string Setting(Qvpf::IOemUI& ui, const char* feature)
    {
        std::string value;
        (void)const_cast<Qvpf::CDeviceModelMgr&>(ui.Manager())
            .GetCurrentOptionString(feature, value);
        return value;
    }

    // Members are destroyed from the last to the first: the user-interface object goes before the
    // helper, the helper before the core and the DEVMODE buffers, and the printer handle after
    // them. Keep this order when adding one.
    std::u16string m_name;
    Qvpf::CPrinterHandle m_printer;
    std::shared_ptr<QvEmu::CPrintCore> m_core;
    std::vector<BYTE> m_devmode;
    std::vector<BYTE> m_part; // the last object's private part
    Qvpf::CComOwner<IUnknown> m_helper;
    Qvpf::CComOwner<Qvpf::IOemUI> m_ui;
    OEMUIPSPARAM m_param{};
    LONG_PTR m_pages = 0;
    ULONG_PTR stored = 0;
};

TEST_F(PropSheetTest, ReasonsBuildTheLayoutsTabsAndAnswerTheProtocol)
{
    for (ESampleCore kind : {ESampleCore::Unidrv, ESampleCore::PostScript}) {
        SCOPED_TRACE(kind == ESampleCore::Unidrv ? "Unidrv" : "PostScript");
        Open(kind);
        Qvpf::IOemUI& ui = *m_ui;

        // Cleared first, so that the error read below can only come from this call.
        SetLastError(0);
        // A wrong record version is refused, yet the call still returns S_OK. The refusal shows in
        // the last error, in the untouched Result and in the absence of tabs.
        EXPECT_EQ(Call(ui, PROPSHEETUI_REASON_INIT, true, 0, 0, 0x0200), S_OK);
        EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
        EXPECT_EQ(stored, 0x55u) << "a refused record is left alone";
        EXPECT_TRUE(TabLog().empty());

        // Four pages are added but three are logged: Basic is page 1, the plain
        // TAB_T003_PaperOutput takes page 2 silently, TrayOutput is page 3 and Graphics page 4.
        EXPECT_EQ(Call(ui, PROPSHEETUI_REASON_INIT), S_OK);
        EXPECT_EQ(stored, 0u);
        // Layout order; the tab whose class is still plain is a plain page between them.
        EXPECT_EQ(TabLog(),
                  (std::vector<std::string>{"TAB_T013_Basic page 1", "TAB_T016_TrayOutput page 3",
                                            "TAB_T005_Graphics page 4"}));
        EXPECT_EQ(m_pages, 4);
        ASSERT_NE(ui.SheetHandler(), nullptr);
        EXPECT_EQ(ui.SheetHandler()->TabCount(), 4u);

        // The title is read back through header.pTitle and not from this array, so the check holds
        // whether the handler writes into the buffer or points the header at a text of its own.
        WCHAR title[32] = u"core";
        PROPSHEETUI_INFO_HEADER header{};
        header.pTitle = title;
        EXPECT_EQ(Call(ui, PROPSHEETUI_REASON_GET_INFO_HEADER, true, 0,
                       reinterpret_cast<LPARAM>(&header)),
                  S_OK);
        EXPECT_EQ(std::u16string(header.pTitle), u"OEM UI Page");
        EXPECT_EQ(Call(ui, PROPSHEETUI_REASON_GET_ICON), S_OK);
        EXPECT_EQ(stored, 0u);

        // Drops the page entries, so that what follows holds the destructors' entries alone.
        TabLog().clear();
        EXPECT_EQ(Call(ui, PROPSHEETUI_REASON_DESTROY), S_OK);
        EXPECT_EQ(TabLog(), (std::vector<std::string>{"~TAB_T013_Basic", "~TAB_T016_TrayOutput",
                                                      "~TAB_T005_Graphics"}));
        // The handler object itself outlives the destroy reason and can still be asked; only its
        // tabs are gone.
        EXPECT_EQ(ui.SheetHandler()->TabCount(), 0u);
    }
}

TEST_F(PropSheetTest, DeviceSheetTakesItsTabsFromDevprop)
{
    Open(ESampleCore::Unidrv);
    // The false selects DevicePropertySheets. No plain tab stands between these two, so their page
    // numbers run 1 and 2 without a gap.
    EXPECT_EQ(Call(*m_ui, PROPSHEETUI_REASON_INIT, false), S_OK);
    EXPECT_EQ(TabLog(), (std::vector<std::string>{"TAB_T001_Configuration page 1",
                                                  "TAB_T002_Accounting page 2"}));
    EXPECT_EQ(m_ui->SheetHandler()->Info().sheetKind, Qvpf::kDeviceSheet);
    EXPECT_EQ(m_ui->SheetHandler()->Info().HostKind(), Qvpf::kHostDeviceSheet);
}

TEST_F(PropSheetTest, SetResultFollowsTheHostKind)
{
    // Each row ties how the host kind came about to what the apply stores. DocPropFileName is
    // filled for an application's document alone, and PrinterPreference turns "True" for the
    // user's defaults alone.
    const struct
    {
        const char* name;
        bool tabs; // a page asks the host kind (the plain pages do not)
        DWORD flags;
        int32_t hostKind;
        bool docPropFile;
        const char* preference;
    } cases[] = {
        {"never asked", false, 0, Qvpf::kHostOther, false, "False"},
        {"application document", true, 0, Qvpf::kHostApplicationDocument, true, "False"},
        {"printing preferences", true, DM_USER_DEFAULT, Qvpf::kHostUserDefaults, false, "True"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the test's tabs no page asks the host kind, which is what the first row needs.
        Open(ESampleCore::Unidrv, c.tabs);
        Qvpf::IOemUI& ui = *m_ui;
        ASSERT_EQ(Call(ui, PROPSHEETUI_REASON_INIT, true, c.flags), S_OK);
        const std::string before = Setting(ui, "PrinterPreference");
        EXPECT_EQ(SetResult(ui, true, c.flags), S_OK);
        EXPECT_EQ(stored, 0u);
        EXPECT_EQ(ui.SheetHandler()->Info().HostKind(), c.hostKind);
        const std::string file = Setting(ui, "DocPropFileName");
        EXPECT_EQ(!file.empty(), c.docPropFile) << file;
        if (c.docPropFile) {
            WIN32_FIND_DATAW found{};
            EXPECT_TRUE(Qvpf::GetFileFindData(Qvpf::Utf8ToWide(file), found));
            // A file that still exists is kept at the next apply.
            EXPECT_EQ(SetResult(ui, true, c.flags), S_OK);
            EXPECT_EQ(Setting(ui, "DocPropFileName"), file);
            // With the file deleted, the stored name no longer leads to a file, so the next apply
            // has to store a different one.
            ASSERT_TRUE(DeleteFileW(Qvpf::Utf8ToWide(file).c_str()));
            EXPECT_EQ(SetResult(ui, true, c.flags), S_OK);
            EXPECT_NE(Setting(ui, "DocPropFileName"), file) << "a gone file is made anew";
        }
        // Compares two truth values instead of two texts, so any stored text other than "True", an
        // empty one included, counts as not set.
        EXPECT_EQ(Setting(ui, "PrinterPreference") == "True", std::string(c.preference) == "True")
            << before;
        (void)Call(ui, PROPSHEETUI_REASON_DESTROY);
    }
}

TEST_F(PropSheetTest, TwoDocumentSheetsCountThemselvesUntilBothAreDestroyed)
{
    Open(ESampleCore::Unidrv, false);
    Qvpf::CComOwner<Qvpf::IOemUI> second = MakeUi();
    // The count is read through the printer handle, not from either object. That is how two
    // separate objects can see one another's sheets: 0, then 2 after both INITs, then 1 and 0 as
    // they are destroyed.
    auto count = [&] { return Qvpf::BidiReferenceCounter::Read(m_printer.Get()); };
    EXPECT_EQ(Call(*m_ui, PROPSHEETUI_REASON_INIT), S_OK);
    EXPECT_EQ(Call(*second, PROPSHEETUI_REASON_INIT), S_OK);
    EXPECT_EQ(count(), 2u);
    EXPECT_EQ(Call(*m_ui, PROPSHEETUI_REASON_DESTROY), S_OK);
    EXPECT_EQ(count(), 1u);
    EXPECT_EQ(Call(*second, PROPSHEETUI_REASON_DESTROY), S_OK);
    EXPECT_EQ(count(), 0u);
    // A destroy without its init never goes below 0.
    EXPECT_EQ(Call(*second, PROPSHEETUI_REASON_DESTROY), S_OK);
    EXPECT_EQ(count(), 0u);
    // The device sheet does not count.
    Qvpf::CComOwner<Qvpf::IOemUI> device = MakeUi();
    EXPECT_EQ(Call(*device, PROPSHEETUI_REASON_INIT, false), S_OK);
    EXPECT_EQ(count(), 0u);
}

// The output-bin rule asks for the changes the test gives; the capability refresh is recorded.
template <class Sheet>
class CObservedSheet : public Sheet
{
public:
    using Sheet::Sheet;
    // Pairs of feature and option name, handed out in place of the rule's own result. Left empty,
    // as in most tests here, the rule asks for no change.
    std::vector<std::pair<std::string, std::string>> changes;
    std::vector<std::string> refreshes; // "user" or "device", and the mode

protected:
    std::vector<std::pair<std::string, std::string>> ResolveOutputBin() override { return changes; }
    // Records the call and then runs the real refresh, so a test can check both that a refresh was
    // asked for and what it wrote to the printer's data.
    void RunCapsRefresh(Qvpf::CDevCaps_Handler& handler, DWORD mode) override
    {
        // The handler's class tells the two kinds apart: a handler for the device gives "device
        // mode 1" for mode 1, any other handler gives "user mode 1".
        const bool device = dynamic_cast<Qvpf::CDevCaps_HandlerForDevice*>(&handler) != nullptr;
        refreshes.push_back(std::string(device ? "device" : "user") + " mode " +
                            std::to_string(mode));
        Sheet::RunCapsRefresh(handler, mode);
    }
};

// A manager and data manager of the test's own over the sample printer, as the object wires them.
class PropSheetDirectTest : public PropSheetTest
{
protected:
    void Build(ESampleCore kind)
    {
        // A manager over the earlier printer's helper goes before that helper.
        m_data.reset();
        // Goes after m_data, which points at this manager.
        m_manager.reset();
        m_manager = std::make_unique<Qvpf::CDeviceModelMgr>();
        m_data = std::make_unique<Qvpf::CDataMgr>();
        Open(kind, true);
        // The manager gets a plain pointer to the description further down, so this shared pointer
        // has to hold it for as long as the manager lives.
        m_description = Qvpf::CDXDSingleton::GetInstance().Get(m_printer.Get());
        ASSERT_TRUE(m_description);
        // The static casts are right only because Open chose the helper by the same kind; m_helper
        // itself is held as a bare IUnknown.
        if (kind == ESampleCore::PostScript)
            m_manager->SetCoreHelperPS(static_cast<IPrintCoreHelperPS*>(m_helper.get()));
        else
            m_manager->SetCoreHelperUni(static_cast<IPrintCoreHelperUni*>(m_helper.get()));
        m_manager->SetDeviceDescription(m_description.get());
        m_manager->SetPrinter(m_printer.Get());
        m_manager->SetPublicDevmode(reinterpret_cast<DEVMODEW*>(m_devmode.data()));
        m_manager->SetPrivateDevmode(Qvpf::SettingsBlob(m_part.data(), m_part.size()));
        ASSERT_EQ(m_manager->Initialize(Qvpf::kInitModeUserInterface), S_OK);
        m_data->SetDeviceModelMgr(m_manager.get());
    }
    // Names no DEVMODE and no printer name, because these sheets get their data manager and model
    // in the constructor. The record points at m_param, which is shared, so a new Record call also
    // changes what an earlier record points to.
    PROPSHEETUI_INFO Record(DWORD flags)
    {
        m_param = OEMUIPSPARAM{};
        m_param.hPrinter = m_printer.Get();
        m_param.dwFlags = flags;
        PROPSHEETUI_INFO info{};
        info.Version = PROPSHEETUI_INFO_VERSION;
        info.hComPropSheet = &m_pages;
        info.pfnComPropSheet = CountPages;
        info.lParamInit = reinterpret_cast<LPARAM>(&m_param);
        return info;
    }
    template <class Sheet>
    LONG_PTR Apply(Sheet& sheet, PROPSHEETUI_INFO& info)
    {
        SETRESULT_INFO result{};
        result.Result = CPSUI_OK;
        info.Reason = PROPSHEETUI_REASON_SET_RESULT;
        // Calls the callback directly, without the object's sheet calls around it, so its own
        // answer can be checked: 0 for success or the failure code.
        return Qvpf::PropSheetCallback(sheet, &info, reinterpret_cast<LPARAM>(&result));
    }
    std::string Current(const char* feature)
    {
        std::string value;
        (void)m_manager->GetCurrentOptionString(feature, value);
        return value;
    }

    std::shared_ptr<const Qvpf::CDeviceDescription_PlugIn> m_description;
    std::unique_ptr<Qvpf::CDeviceModelMgr> m_manager;
    // Declared after the manager so that it is destroyed before it.
    std::unique_ptr<Qvpf::CDataMgr> m_data; // points at the manager
};

TEST_F(PropSheetDirectTest, CapabilityRefreshFollowsTheHostKind)
{
    const struct
    {
        const char* name;
        bool device;
        DWORD flags;
        bool ask; // a page asked the host kind
        std::vector<std::string> refreshes;
    } cases[] = {
        {"never asked", false, 0, false, {}},
        {"application document", false, 0, true, {}},
        {"printing preferences", false, DM_USER_DEFAULT, true, {"user mode 2"}},
        {"device sheet, may not change", true, DM_NOPERMISSION, true, {}},
    };
    for (ESampleCore kind : {ESampleCore::Unidrv, ESampleCore::PostScript}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind == ESampleCore::Unidrv ? "Unidrv " : "PostScript ") +
                         c.name);
            Build(kind);
            PROPSHEETUI_INFO info = Record(c.flags);
            std::unique_ptr<Qvpf::CPropSheet> sheet;
            // The base pointer cannot reach the observer's list, so its address is taken before
            // the move. Moving the unique_ptr leaves the sheet where it is, and the address stays
            // valid.
            std::vector<std::string>* refreshes = nullptr;
            if (c.device) {
                auto made = std::make_unique<CObservedSheet<Qvpf::CDevicePropSheet>>(&info, *m_data,
                                                                                     *m_manager);
                refreshes = &made->refreshes;
                sheet = std::move(made);
            } else {
                auto made = std::make_unique<CObservedSheet<Qvpf::CDocumentPropSheet>>(
                    &info, *m_data, *m_manager);
                refreshes = &made->refreshes;
                sheet = std::move(made);
            }
            if (c.ask)
                (void)sheet->Info().GetHostKind(nullptr);
            // The apply succeeds in all four cases; the difference lies in the recorded refreshes
            // alone.
            EXPECT_EQ(Apply(*sheet, info), 0);
            EXPECT_EQ(*refreshes, c.refreshes);
        }
    }
}

TEST_F(PropSheetDirectTest, TwoPendingOutputBinChangesFailTheApplyAndSaveNothing)
{
    Build(ESampleCore::Unidrv);
    PROPSHEETUI_INFO info = Record(DM_USER_DEFAULT);
    CObservedSheet<Qvpf::CDocumentPropSheet> sheet(&info, *m_data, *m_manager);
    ASSERT_EQ(sheet.Info().GetHostKind(nullptr), Qvpf::kHostUserDefaults);

    // Two pending changes make the rule fail, even though they name the same feature.
    sheet.changes = {{"OutputBin", "SideTray"}, {"OutputBin", "CenterTray"}};
    EXPECT_EQ(Apply(sheet, info), E_FAIL);
    // The code is widened with its sign: E_FAIL is 0x80004005, which becomes 0xFFFFFFFF80004005
    // where pointers have 64 bits. A direct cast from an unsigned 32-bit value would give a
    // different number.
    EXPECT_EQ(info.Result, static_cast<ULONG_PTR>(static_cast<LONG_PTR>(E_FAIL)));
    EXPECT_TRUE(sheet.refreshes.empty());
    EXPECT_EQ(Current("PrinterPreference"), "True") << "set before the rule ran";

    // One change is applied, then the settings are saved and the capabilities refreshed.
    std::vector<std::string> bins;
    // Takes a bin the model itself lists, so the change can really be applied; two names are
    // needed because the second one is used.
    ASSERT_EQ(m_manager->GetOptionNames("OutputBin", bins, 0), S_OK);
    ASSERT_GE(bins.size(), 2u);
    sheet.changes = {{"OutputBin", bins[1]}};
    EXPECT_EQ(Apply(sheet, info), 0);
    EXPECT_EQ(Current("OutputBin"), bins[1]);
    EXPECT_EQ(sheet.refreshes, (std::vector<std::string>{"user mode 2"}));
}

// The printing defaults under the print UI's title rebuild the changed groups' printer-wide
// entries without a new stamp; the device sheet rebuilds them, stamped, through a handler over the
// printer's defaults, and only while a group is marked changed or the forms were not stamped.
TEST_F(PropSheetDirectTest, DefaultsAndDeviceSheetsRebuildThePrinterWideEntries)
{
    const std::u16string staple =
        u"PrinterDriverData\\DriverSettings\\Capabilities\\DC_STAPLE_LONGTIME";
    FILETIME real{};
    GetSystemTimeAsFileTime(&real);
    // Joins the two halves of the FILETIME into one count of 100-nanosecond units, the unit
    // SetClock is given here. An hour is 3600 seconds times 10,000,000, hence 36,000,000,000.
    const uint64_t now = uint64_t{real.dwHighDateTime} << 32 | real.dwLowDateTime;
    constexpr uint64_t kHour = 36'000'000'000;
    for (ESampleCore kind : {ESampleCore::Unidrv, ESampleCore::PostScript}) {
        SCOPED_TRACE(kind == ESampleCore::Unidrv ? "Unidrv" : "PostScript");
        Build(kind);
        const HANDLE printer = m_printer.Get();
        // Puts 77 in place of the stored capability result. A rebuild overwrites it, so finding 77
        // afterwards means that no rebuild took place.
        const auto plant = [&] {
            DWORD planted = 77;
            ASSERT_EQ(SetPrinterDataExW(printer, staple.c_str(), u"Result", REG_DWORD,
                                        reinterpret_cast<BYTE*>(&planted), sizeof(planted)),
                      DWORD{ERROR_SUCCESS});
        };
        // Answers 0 when the value is missing or is not four bytes long.
        const auto result = [&] {
            const std::vector<BYTE> bytes = QvTest::PrinterValue(printer, staple, u"Result");
            DWORD value = 0;
            if (bytes.size() == sizeof(value))
                std::memcpy(&value, bytes.data(), sizeof(value));
            return value;
        };

        // Moves the clock away from the time at which the entries were last stamped, so a new
        // stamp would differ from the old one.
        QvEmu::SetClock(now + kHour);
        {
            const HWND top = QvEmu::AddWindow({.text = u"top"});
            // The host kind is found from the windows around the page. With the same
            // DM_USER_DEFAULT flag but no window, the earlier tests get kHostUserDefaults; below a
            // window with this title the answer is kHostPrintUiDefaults.
            const HWND title = QvEmu::AddWindow({.parent = top, .text = u"QV Printing Defaults"});
            const HWND page = QvEmu::AddWindow({.parent = title, .text = u"page"});
            PROPSHEETUI_INFO info = Record(DM_USER_DEFAULT);
            CObservedSheet<Qvpf::CDocumentPropSheet> sheet(&info, *m_data, *m_manager);
            ASSERT_EQ(sheet.Info().GetHostKind(page), Qvpf::kHostPrintUiDefaults);
            plant();
            // Read after planting and before the apply, so the comparison shows that the entry was
            // rebuilt while its time stayed as it was.
            const std::vector<BYTE> stamp = QvTest::PrinterValue(printer, staple, u"UpdateTime");
            ASSERT_EQ(m_manager->SetCurrentOptionString("CapsOtherChanged", "On"), S_OK);
            EXPECT_EQ(Apply(sheet, info), 0);
            EXPECT_EQ(sheet.refreshes, (std::vector<std::string>{"user mode 1"}));
            EXPECT_NE(result(), 77u) << "rebuilt";
            EXPECT_EQ(QvTest::PrinterValue(printer, staple, u"UpdateTime"), stamp)
                << "printer stamps off";
            EXPECT_EQ(Current("CapsOtherChanged"), "Off");
        }

        QvEmu::SetClock(now + 2 * kHour);
        // Record refills m_param, which the sheet above used too; that sheet has gone out of scope
        // by now.
        PROPSHEETUI_INFO info = Record(0);
        CObservedSheet<Qvpf::CDevicePropSheet> device(&info, *m_data, *m_manager);
        ASSERT_EQ(device.Info().GetHostKind(nullptr), Qvpf::kHostDeviceSheet);
        plant();
        // The apply above turned the mark "Off", so it has to be set again for this sheet to
        // rebuild the group.
        ASSERT_EQ(m_manager->SetCurrentOptionString("CapsOtherChanged", "On"), S_OK);
        EXPECT_EQ(Apply(device, info), 0);
        EXPECT_EQ(device.refreshes, (std::vector<std::string>{"device mode 1"}));
        EXPECT_NE(result(), 77u);
        // The stamp is kept as the eight bytes of a FILETIME, low half first, which is how a
        // little-endian 64-bit number lies in memory. The expected time is the clock set above,
        // two hours ahead.
        std::vector<BYTE> stamp(8);
        const uint64_t created = now + 2 * kHour;
        std::memcpy(stamp.data(), &created, 8);
        EXPECT_EQ(QvTest::PrinterValue(printer, staple, u"UpdateTime"), stamp);

        // Nothing marked and the forms stamped: no rebuild.
        device.refreshes.clear();
        // Planted again because the rebuild replaced the marker; this time it has to survive.
        plant();
        ASSERT_EQ(m_manager->SetCurrentOptionString("CapsOtherChanged", "Off"), S_OK);
        EXPECT_EQ(Apply(device, info), 0);
        EXPECT_TRUE(device.refreshes.empty());
        EXPECT_EQ(result(), 77u);
        QvEmu::SetClock(0);
    }
}

} // namespace
