// The core's user-interface side with the probe UI plug-in: loading under both cores, the
// identifiers its helpers answer, a sheet's reasons and pages, the standard pages' items,
// capabilities, printer events, upgrades, job attributes and the plug-in's document events.
#include "platform/emu/EmuUiDriver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/WinDocEvent.h"
#include "platform/WinGdi.h"
#include "platform/WinModule.h"
#include "platform/WinOemUI.h"
#include "platform/WinPrsht.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuDocEvents.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"
#include "platform/emu/EmuWindows.h"
#include "tests/support/TestFiles.h"

namespace {

using QvEmu::CUiDriver;
using QvEmu::EPrintCoreKind;

// The probe writes the printer's name into some of its log lines, such as "PrinterEvent ProbeUI
// event=", so a new name here means new expected lines there.
constexpr const char16_t* kUiPrinter = u"ProbeUI";

// Installs a driver of the given core whose OEM .ini file (when it has one) names the probe
// plug-ins.
void InstallProbeUiPrinter(EPrintCoreKind kind, bool withIni = true)
{
    namespace fs = std::filesystem;
    // The ASSERTs below leave only this function, not the test that called it. A failed
    // installation therefore shows again when the test opens the driver.
    const fs::path probe = QVPF_PROBE_DIR;
    const bool ps = kind == EPrintCoreKind::PostScript;
    QvEmu::CDriverSpec driver;
    driver.name = u"Probe UI Driver";
    const char16_t* description = ps ? u"QVVantorC7.ppd" : u"QVVantorC7.gpd";
    // QVProbe.ini is copied in both cases. What withIni decides is whether the driver lists it as
    // a dependent file, and that alone makes the difference between a driver with the plug-in and
    // one without.
    driver.filesToCopy = {QvTest::SourceDir() / "samples" /
                              (ps ? "QVVantorC7.ppd" : "QVVantorC7.gpd"),
                          probe / "qvprobe.dll", probe / "qvprobeui.dll", probe / "QVProbe.ini"};
    // The driver and configuration files go in pairs, unidrv.dll with unidrvui.dll and
    // pscript5.dll with ps5ui.dll, and the description file has to match them.
    driver.driverPath = ps ? u"pscript5.dll" : u"unidrv.dll";
    driver.configFile = ps ? u"ps5ui.dll" : u"unidrvui.dll";
    driver.dataFile = description;
    driver.dependentFiles = {description, u"qvprobe.dll", u"qvprobeui.dll"};
    if (withIni)
        driver.dependentFiles.push_back(u"QVProbe.ini");
    ASSERT_EQ(QvEmu::InstallDriver(driver), static_cast<DWORD>(ERROR_SUCCESS));
    QvEmu::CPrinterSpec spec;
    spec.name = kUiPrinter;
    spec.driverName = driver.name;
    spec.port = u"C:\\Jobs\\probeui.prn";
    (void)QvTest::HostPath(u"C:\\Jobs\\probeui.prn");
    ASSERT_EQ(QvEmu::AddPrinter(spec), static_cast<DWORD>(ERROR_SUCCESS));
}

// The probe's own log since the last look, one call a line.
std::vector<std::string> TakeProbeLog(const CUiDriver& driver)
{
    using PFN_Log = const char* (*)();
    using PFN_Clear = void (*)();
    // The cast passes through void (*)() because compilers that warn about casts between unlike
    // function types accept that type as a neutral step.
    auto* log = reinterpret_cast<PFN_Log>(
        reinterpret_cast<void (*)()>(GetProcAddress(driver.Module(), "QvProbeUiLog")));
    auto* clear = reinterpret_cast<PFN_Clear>(
        reinterpret_cast<void (*)()>(GetProcAddress(driver.Module(), "QvProbeUiClearLog")));
    // A missing export gives one odd line instead of a call through null, so the comparison in the
    // test fails with readable text.
    if (log == nullptr || clear == nullptr)
        return {"(no log)"};
    std::vector<std::string> lines;
    // The text is copied into a string before clear(), which may empty the buffer the returned
    // pointer refers to. Clearing makes each look start where the last one ended.
    const std::string text = log();
    clear();
    // Takes a last line without a newline too, and adds no empty line after a final one. For
    // "A\nB\n" start goes 0, 2, 4; at 4 it equals the size and the loop ends with two lines.
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// A DWORD of the probe printer's data, which the probe reads to choose its answers.
void SetProbeDword(const char16_t* name, DWORD value)
{
    // Writing printer data needs more than the default access to the printer, hence
    // PRINTER_ALL_ACCESS.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    std::u16string printerName(kUiPrinter);
    ASSERT_TRUE(OpenPrinterW(printerName.data(), &printer, &defaults));
    // EXPECT and not ASSERT, so that a refused write still reaches ClosePrinter.
    EXPECT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD,
                              reinterpret_cast<LPBYTE>(&value), sizeof(value)),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(printer);
}

// ASSERT cannot be used in a function that returns a value, so a failure is recorded here with its
// reason and each test asserts the pointer it gets before using it.
std::unique_ptr<CUiDriver> OpenProbe()
{
    std::string why;
    auto driver = CUiDriver::Open(kUiPrinter, why);
    EXPECT_TRUE(driver) << why;
    return driver;
}

} // namespace

TEST(UiDriverTest, LoadsThePluginAsEachCoreDoes)
{
    // The two loads differ in the helper interfaces published, and the PostScript core publishes a
    // second one, IPrintCoreUI2. The rest of the sequence is the same, down to the ticket
    // provider's binding at the end.
    const struct
    {
        EPrintCoreKind kind;
        std::vector<std::string> probe; // the probe's log of the load
    } cases[] = {
        {EPrintCoreKind::Unidrv,
         {"DllGetClassObject CLSID_OEMUI", "PublishDriverInterface IPrintCoreHelperUni",
          "GetInfo mode=1", "GetInfo mode=3", "DevMode mode=1", "DevMode mode=2",
          "DllGetClassObject CLSID_OEMPTPROVIDER", "GetSupportedVersions", "BindPrinter version=1",
          "PublishPrintTicketHelperInterface IPrintCoreHelperUni"}},
        {EPrintCoreKind::PostScript,
         {"DllGetClassObject CLSID_OEMUI", "PublishDriverInterface IPrintCoreHelperPS",
          "PublishDriverInterface IPrintCoreUI2", "GetInfo mode=1", "GetInfo mode=3",
          "DevMode mode=1", "DevMode mode=2", "DllGetClassObject CLSID_OEMPTPROVIDER",
          "GetSupportedVersions", "BindPrinter version=1",
          "PublishPrintTicketHelperInterface IPrintCoreHelperPS"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind == EPrintCoreKind::PostScript ? "PostScript" : "Unidrv");
        // Both rounds install a driver and a printer under the same names, so the second needs a
        // machine that has neither.
        QvEmu::UseFreshMachine();
        InstallProbeUiPrinter(c.kind);
        auto driver = OpenProbe();
        ASSERT_TRUE(driver);
        EXPECT_EQ(driver->Kind(), c.kind);
        // This must be the first look at the log, since it covers everything since the module was
        // loaded.
        EXPECT_EQ(TakeProbeLog(*driver), c.probe);
        EXPECT_NE(driver->TicketProvider(), nullptr);
        ASSERT_NE(driver->Tickets(), nullptr);
        EXPECT_EQ(driver->Tickets()->PrivateNamespace(), u"urn:qvprobe:ticket");
        // The composed DEVMODE: public part, the core's block, the probe's 16 bytes.
        const std::vector<BYTE> dm = driver->Devmode();
        const auto* pub = reinterpret_cast<const DEVMODEW*>(dm.data());
        EXPECT_EQ(driver->PrivateSize(), 16);
        // 220 is the size in bytes of the public DEVMODEW. dmDriverExtra counts only what follows
        // it, so the next check leaves the 220 out.
        ASSERT_EQ(dm.size(), 220u + driver->Core().BlockSize() + 16u);
        EXPECT_EQ(pub->dmDriverExtra, driver->Core().BlockSize() + 16u);
        DWORD signature = 0;
        // The signature lies 4 bytes into the probe's part, which follows the core's block. memcpy
        // is used because that offset in a byte buffer promises no alignment.
        std::memcpy(&signature, dm.data() + 220 + driver->Core().BlockSize() + 4, 4);
        EXPECT_EQ(signature, 0x51505549u);
    }
}

TEST(UiDriverTest, HelpersAnswerTheUserInterfaceIdsAndTheRenderersBaseId)
{
    // The values themselves: a plug-in asks by them.
    constexpr IID kUni = {
        0x7E8E51D6, 0xE5EE, 0x4426, {0x81, 0x7B, 0x95, 0x8B, 0x94, 0x44, 0xEB, 0x79}};
    constexpr IID kPS = {
        0xC2C14F6F, 0x95D3, 0x4D63, {0x96, 0xCF, 0x6B, 0xD9, 0xE6, 0xC9, 0x07, 0xC2}};
    constexpr IID kUI2 = {
        0x085CCFCA, 0x3ADF, 0x4C9E, {0xB4, 0x91, 0xD8, 0x51, 0xA6, 0xED, 0xC9, 0x97}};
    constexpr IID kRenderUni = {
        0xA89EC53E, 0x3905, 0x49C6, {0x9C, 0x1A, 0xC0, 0xA8, 0x81, 0x17, 0xFD, 0xB6}};
    // Comparing with values written out here catches a change in the header that code using the
    // header's own constants on both sides would never notice.
    EXPECT_TRUE(IsEqualIID(IID_IPrintCoreHelperUni, kUni));
    EXPECT_TRUE(IsEqualIID(IID_IPrintCoreHelperPS, kPS));
    EXPECT_TRUE(IsEqualIID(IID_IPrintCoreUI2, kUI2));
    QvEmu::UseFreshMachine();
    InstallProbeUiPrinter(EPrintCoreKind::PostScript);
    auto driver = OpenProbe();
    ASSERT_TRUE(driver);
    auto ps = driver->Core().HelperPS(nullptr, 0);
    auto ui = driver->Core().HelperUI2();
    ASSERT_TRUE(ps && ui);
    // The PostScript helper answers its own id and the renderer's base id but not the Unidrv one.
    // The IPrintCoreUI2 object is separate and does not lead to the PostScript helper.
    const struct
    {
        IUnknown* object;
        const IID* iid;
        HRESULT expected;
    } cases[] = {
        {ps.get(), &kPS, S_OK},  {ps.get(), &kRenderUni, S_OK},   {ps.get(), &kUni, E_NOINTERFACE},
        {ui.get(), &kUI2, S_OK}, {ui.get(), &kPS, E_NOINTERFACE},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        void* object = nullptr;
        EXPECT_EQ(cases[i].object->QueryInterface(*cases[i].iid, &object), cases[i].expected);
        // A successful QueryInterface adds a reference, so each one granted is given back; after a
        // refusal the pointer stays null.
        if (object != nullptr)
            static_cast<IUnknown*>(object)->Release();
    }
    // The Unidrv core's object for a rendering plug-in hands out its helper by either id.
    QvEmu::UseFreshMachine();
    InstallProbeUiPrinter(EPrintCoreKind::Unidrv);
    auto uni = OpenProbe();
    ASSERT_TRUE(uni);
    // The helper is wrapped in the object a rendering plug-in receives, and the question is put to
    // that object and not to the helper.
    auto coreObject = QvEmu::NewUnidrvCoreObject(uni->Core().HelperUni(nullptr, 0));
    for (const IID* iid : {&kRenderUni, &kUni}) {
        void* object = nullptr;
        EXPECT_EQ(coreObject->QueryInterface(*iid, &object), S_OK);
        if (object != nullptr)
            static_cast<IUnknown*>(object)->Release();
    }
}

TEST(UiDriverTest, ASheetGoesThroughItsReasonsAndItsPagesAreRecorded)
{
    QvEmu::UseFreshMachine();
    InstallProbeUiPrinter(EPrintCoreKind::Unidrv);
    auto driver = OpenProbe();
    ASSERT_TRUE(driver);
    // The document sheet adds two pages and the device sheet one. In both, the start page is
    // chosen after the last page is added, and the result comes only when OK is pressed.
    const struct
    {
        QvEmu::ESheetKind kind;
        std::vector<UINT> functions; // the common UI's callback, in order
        const char* name;
    } cases[] = {
        // The start page's PSN_APPLY reports its result (function 9) when OK is pressed.
        {QvEmu::ESheetKind::Document,
         {CPSFUNC_ADD_PROPSHEETPAGEW, CPSFUNC_ADD_PROPSHEETPAGEW, CPSFUNC_SET_HSTARTPAGE,
          CPSFUNC_SET_RESULT},
         "DocumentPropertySheets"},
        {QvEmu::ESheetKind::Device,
         {CPSFUNC_ADD_PROPSHEETPAGEW, CPSFUNC_SET_HSTARTPAGE, CPSFUNC_SET_RESULT},
         "DevicePropertySheets"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        (void)TakeProbeLog(*driver);
        const QvEmu::CSheetRun run = driver->Sheet(c.kind, DM_USER_DEFAULT, CPSUI_OK);
        std::vector<UINT> functions;
        for (const QvEmu::CSheetPage& page : run.pages)
            functions.push_back(page.function);
        // Comparing the whole list also proves that it is not empty, as long as it matches, so the
        // pages[0] and back() below have something to read.
        EXPECT_EQ(functions, c.functions);
        // Each page got its own handle; the start page is one of them. The sheet showed the
        // start page only, and OK applied it.
        EXPECT_NE(run.pages[0].answer, 0);
        EXPECT_EQ(run.pages[0].page, 0);
        // The last entry is the CPSFUNC_SET_RESULT call, so this is its answer and not a page
        // handle.
        EXPECT_EQ(run.pages.back().answer, 1);
        EXPECT_TRUE(run.shown);
        EXPECT_EQ(run.sheetResult, 1);
        // Every notice is for page 0. The document sheet's second page was never shown, so it was
        // never made and is not told to apply.
        EXPECT_EQ(run.notices,
                  (std::vector<QvEmu::CSheetNotice>{
                      {0, PSN_SETACTIVE, 0}, {0, PSN_KILLACTIVE, 0}, {0, PSN_APPLY, 0}}));
        EXPECT_EQ(run.pageResults, (std::vector<std::pair<int, LPARAM>>{{0, CPSUI_OK}}));
        EXPECT_EQ(run.title, u"Probe Page");
        for (HRESULT hr : run.results)
            EXPECT_EQ(hr, S_OK);
        // stored is indexed by the reason of the call, here the one that passes the sheet's result
        // to the plug-in.
        EXPECT_EQ(run.stored[PROPSHEETUI_REASON_SET_RESULT], static_cast<ULONG_PTR>(CPSUI_OK));
        const std::string name = c.name;
        // The reasons run 0, 1, 3, 2: start, header information, result, destruction. The result
        // is handed over before the sheet is destroyed, though its number is the higher one.
        EXPECT_EQ(TakeProbeLog(*driver),
                  (std::vector<std::string>{name + " reason=0", name + " reason=1",
                                            name + " reason=3", name + " reason=2"}));
    }
}

TEST(UiDriverTest, TheStandardPagesTakeThePluginsItemsUnlessItHidesThem)
{
    // CommonUIProp is called first to count and then again to fill. The second call is skipped
    // when the count is 0 or above kMaxPluginItems; the last row asks for just one item too many.
    const struct
    {
        const char* name;
        DWORD standard; // "ProbeUiStandard": 0 hides the standard pages
        DWORD items;    // "ProbeUiItems"
        bool asked;     // CommonUIProp called
        bool filled;    // and called again with room
        bool refused;
    } cases[] = {
        {"hidden", 0, 2, false, false, false},
        {"no items", 1, 0, true, false, false},
        {"two items", 1, 2, true, true, false},
        {"too many items", 1, CUiDriver::kMaxPluginItems + 1, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QvEmu::UseFreshMachine();
        InstallProbeUiPrinter(EPrintCoreKind::Unidrv);
        // The settings are written before the driver is opened, so they are in place for
        // everything the probe is asked.
        SetProbeDword(u"ProbeUiStandard", c.standard);
        SetProbeDword(u"ProbeUiItems", c.items);
        auto driver = OpenProbe();
        ASSERT_TRUE(driver);
        (void)TakeProbeLog(*driver);
        const QvEmu::CSheetRun run = driver->Sheet(QvEmu::ESheetKind::Document, DM_USER_DEFAULT);
        EXPECT_EQ(run.common.hidden, !c.asked);
        EXPECT_EQ(run.common.refused, c.refused);
        EXPECT_EQ(run.common.callback, c.filled);
        const DWORD core = driver->CoreItemCount();
        const std::string coreText = " core=" + std::to_string(core);
        std::vector<std::string> expected;
        // With the standard pages hidden the log is expected to hold nothing but the four sheet
        // reasons, so expected stays empty up to here.
        if (c.asked) {
            EXPECT_GT(core, 0u); // one a feature of the description
            EXPECT_EQ(run.common.counted, S_OK);
            EXPECT_EQ(run.common.count, c.items);
            expected = {"HideStandardUI mode=1 -> shown",
                        "CommonUIProp mode=1 count=" + std::to_string(c.items) + coreText};
        }
        // The counting call logs "count=" and the filling call "items=", which lets the log tell
        // the two apart.
        if (c.filled)
            expected.push_back("CommonUIProp mode=1 items=" + std::to_string(c.items) + coreText);
        const std::string sheet = "DocumentPropertySheets reason=";
        for (const char* reason : {"0", "1", "3", "2"})
            expected.push_back(sheet + reason);
        EXPECT_EQ(TakeProbeLog(*driver), expected);
        // The standard page is the sheet's first, the plug-in's pages come after it.
        EXPECT_EQ(run.pages[0].page, c.asked ? 1 : 0);

        // The tree: the core's items with their names, then the plug-in's as it filled them
        // (names in the sheet's heap); a refused count leaves only the core's.
        const std::span<const OPTITEM> items = driver->Items();
        // Two plug-in items give core + 2 entries, a refused count gives core alone, and hidden
        // pages give an empty tree.
        ASSERT_EQ(items.size(), c.asked ? core + (c.filled ? c.items : 0) : 0u);
        if (c.asked) {
            EXPECT_EQ(items[0].cbSize, sizeof(OPTITEM));
        }
        // Without filled items there is no plug-in item for a callback to be about, so the checks
        // on the items below do not apply to these rows.
        if (!c.filled) {
            EXPECT_FALSE(driver->ItemCallback(0, CPSUICB_REASON_APPLYNOW));
            continue;
        }
        // The plug-in's items start at index core, so core + 1 is its second.
        EXPECT_EQ(std::u16string_view(items[core + 1].pName), u"Probe Item 2");
        EXPECT_EQ(items[core + 1].Flags, static_cast<DWORD>(OPTIF_CALLBACK));
        // A change to one of its items reaches the plug-in's callback over the whole tree.
        EXPECT_EQ(driver->ItemCallback(1, CPSUICB_REASON_APPLYNOW), CPSUICB_ACTION_ITEMS_APPLIED);
        // The third argument is the earlier selection, which the log shows as old=3; the call
        // before it left the argument out and shows old=0.
        EXPECT_EQ(driver->ItemCallback(0, CPSUICB_REASON_SEL_CHANGED, 3), CPSUICB_ACTION_NONE);
        // With two items the valid indexes are 0 and 1, so c.items is the first one past the end.
        // The log below has no line for it.
        EXPECT_FALSE(driver->ItemCallback(c.items, CPSUICB_REASON_APPLYNOW));
        const std::string tree = " tree=" + std::to_string(core + c.items);
        // The log counts items from 1, so ItemCallback's index 1 reads item=2 and index 0 reads
        // item=1. The tree size is core + 2, which shows that the plug-in is given the core's
        // items along with its own.
        EXPECT_EQ(TakeProbeLog(*driver),
                  (std::vector<std::string>{"OEMCUIPCallback reason=6 item=2 old=0" + tree,
                                            "OEMCUIPCallback reason=0 item=1 old=3" + tree}));
        // The device sheet asks in its own mode.
        (void)driver->Sheet(QvEmu::ESheetKind::Device);
        const std::vector<std::string> device = TakeProbeLog(*driver);
        // The guard is needed because the next line reads device[1], the line after the one for
        // HideStandardUI.
        ASSERT_GE(device.size(), 3u);
        EXPECT_EQ(device[1], "CommonUIProp mode=2 count=2" + coreText);
    }
}

TEST(UiDriverTest, ACapabilityIsAnsweredByThePluginOrLeftToTheCore)
{
    QvEmu::UseFreshMachine();
    InstallProbeUiPrinter(EPrintCoreKind::Unidrv);
    auto driver = OpenProbe();
    ASSERT_TRUE(driver);
    // The core's answer is read from the driver itself, so the table does not fix its value. The
    // assertion after it keeps an unanswered capability from passing as one the core supplied.
    const DWORD coreDuplex = driver->CoreCapability(DC_DUPLEX);
    ASSERT_NE(coreDuplex, GDI_ERROR);
    // The plug-in receives the core's answer as "old". GDI_ERROR has all bits set and reads as -1
    // when signed, so old=-1 means that the core had none. An E_NOTIMPL from the plug-in leaves
    // the core's answer standing.
    const struct
    {
        WORD index;
        DWORD expected;
        const char* probe;
    } cases[] = {
        {DC_COPIES, 99, "index=18 old=-1 -> S_OK"},                 // the plug-in's own answer
        {DC_DUPLEX, coreDuplex, "index=7 old=1 -> E_NOTIMPL"},      // kept from the core
        {DC_PAPERNAMES, GDI_ERROR, "index=16 old=-1 -> E_NOTIMPL"}, // neither answers
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        (void)TakeProbeLog(*driver);
        EXPECT_EQ(driver->Capability(c.index, nullptr), c.expected);
        EXPECT_EQ(TakeProbeLog(*driver),
                  (std::vector<std::string>{std::string("DeviceCapabilities ProbeUI ") + c.probe}));
        // An application asks the same through DeviceCapabilitiesW.
        EXPECT_EQ(
            static_cast<DWORD>(DeviceCapabilitiesW(kUiPrinter, nullptr, c.index, nullptr, nullptr)),
            c.expected);
    }
    // An application's DEVMODE whose own size is refused fails the call.
    std::vector<BYTE> bad = driver->Devmode();
    // 500 is more than the 220 bytes of the public DEVMODEW, so the structure's claim about itself
    // cannot be right.
    reinterpret_cast<DEVMODEW*>(bad.data())->dmSize = 500;
    // Cleared first, so that the code checked below must come from this call.
    SetLastError(0);
    EXPECT_EQ(DeviceCapabilitiesW(kUiPrinter, nullptr, DC_COPIES, nullptr,
                                  reinterpret_cast<const DEVMODEW*>(bad.data())),
              -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(DeviceCapabilitiesW(u"No such printer", nullptr, DC_COPIES, nullptr, nullptr), -1);
}

TEST(UiDriverTest, PrinterEventsUpgradesAndJobAttributesReachThePlugin)
{
    QvEmu::UseFreshMachine();
    InstallProbeUiPrinter(EPrintCoreKind::Unidrv);
    auto driver = OpenProbe();
    ASSERT_TRUE(driver);
    (void)TakeProbeLog(*driver);
    // The plug-in's result comes back as it is, even E_NOTIMPL. This differs from a capability,
    // where the core's own answer takes its place.
    const struct
    {
        INT event;
        HRESULT expected;
    } events[] = {
        {PRINTER_EVENT_INITIALIZE, S_OK},
        {PRINTER_EVENT_DELETE, S_OK},
        {PRINTER_EVENT_DELETE_CONNECTION, S_OK},
        {PRINTER_EVENT_CACHE_REFRESH, E_NOTIMPL},
    };
    for (const auto& e : events) {
        SCOPED_TRACE(e.event);
        EXPECT_EQ(driver->PrinterEvent(e.event), e.expected);
        EXPECT_EQ(TakeProbeLog(*driver),
                  (std::vector<std::string>{
                      "PrinterEvent ProbeUI event=" + std::to_string(e.event) + " flags=0"}));
    }
    EXPECT_EQ(driver->UpgradePrinter(), E_NOTIMPL);
    ATTRIBUTE_INFO_4 attributes{};
    EXPECT_EQ(driver->QueryJobAttributes(4, &attributes), S_OK);
    EXPECT_EQ(attributes.dwDuplexFlags, static_cast<DWORD>(DONT_SEND_EXTRA_PAGES_FOR_DUPLEX));
    // Level 3 is handed the same structure, but the probe fills only level 4; the call still
    // reaches it, as the log shows.
    EXPECT_EQ(driver->QueryJobAttributes(3, &attributes), E_NOTIMPL);
    // The log is read once for three calls, so this checks their order too.
    EXPECT_EQ(TakeProbeLog(*driver), (std::vector<std::string>{"UpgradePrinter level=1 ProbeUI",
                                                               "QueryJobAttributes level=4",
                                                               "QueryJobAttributes level=3"}));
}

TEST(UiDriverTest, ADriverWithoutAUserInterfacePluginIsRefusedAndTheCoreAnswersAlone)
{
    QvEmu::UseFreshMachine();
    // false leaves the .ini file out of the dependent files, so nothing tells the core which
    // plug-ins to load.
    InstallProbeUiPrinter(EPrintCoreKind::Unidrv, false);
    std::string why;
    EXPECT_FALSE(CUiDriver::Open(kUiPrinter, why));
    // Checked straight after Open, before another call can replace the last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_NE(why.find("OEMConfigFile1"), std::string::npos);
    // An application still gets the core's own answers.
    EXPECT_EQ(DeviceCapabilitiesW(kUiPrinter, nullptr, DC_SIZE, nullptr, nullptr), 220);
    // This is the same 1 the plug-in is shown as old=1 when it is loaded.
    EXPECT_EQ(DeviceCapabilitiesW(kUiPrinter, nullptr, DC_DUPLEX, nullptr, nullptr), 1);
    // With the plug-in loaded the answer is 99, so this -1 shows that the number came from the
    // plug-in and not from the core.
    EXPECT_EQ(DeviceCapabilitiesW(kUiPrinter, nullptr, DC_COPIES, nullptr, nullptr), -1);
}

TEST(UiDriverTest, TheCommonUiAnswersNoMoreCallsOfASheetThanItKeeps)
{
    QvEmu::UseFreshMachine();
    InstallProbeUiPrinter(EPrintCoreKind::Unidrv);
    // 50 more pages than the calls that are kept, so the plug-in is sure to run past both limits
    // checked below.
    SetProbeDword(u"ProbeUiPages", CUiDriver::kMaxSheetCalls + 50);
    auto driver = OpenProbe();
    ASSERT_TRUE(driver);
    const QvEmu::CSheetRun run = driver->Sheet(QvEmu::ESheetKind::Document);
    // An assertion, because the checks that follow index into the recorded calls.
    ASSERT_EQ(run.pages.size(), CUiDriver::kMaxSheetCalls);
    // A sheet takes so many pages; the later ones are refused, and the sheet shows the rest.
    EXPECT_EQ(run.pages[kMaxSheetPages - 1].page, static_cast<int>(kMaxSheetPages - 1));
    // Indexes start at 0: kMaxSheetPages - 1 is the last page taken and kMaxSheetPages the first
    // refused. A refused page gets the answer 0 but is still recorded, until kMaxSheetCalls is
    // reached.
    EXPECT_EQ(run.pages[kMaxSheetPages].answer, 0);
    EXPECT_EQ(run.pages.back().answer, 0);
    // The refusals do not fail the sheet: it still closes with OK, and the plug-in is still told
    // of its destruction.
    EXPECT_EQ(run.sheetResult, 1);
    EXPECT_EQ(run.results[PROPSHEETUI_REASON_DESTROY], S_OK);
}

TEST(UiDriverTest, TheSheetIsMadeOfTheStandardPageAndThePluginsPagesInTheirOrder)
{
    QvEmu::UseFreshMachine();
    InstallProbeUiPrinter(EPrintCoreKind::Unidrv);
    SetProbeDword(u"ProbeUiStandard", 1);
    SetProbeDword(u"ProbeUiItems", 2);
    SetProbeDword(u"ProbeUiTreePage", 1);
    SetProbeDword(u"ProbeUiStartPage", 3); // the tree page, added after the first
    auto driver = OpenProbe();
    ASSERT_TRUE(driver);
    (void)TakeProbeLog(*driver);
    // Filled in by the callback while the sheet is open and used after it has closed, to find the
    // plug-in's items and to build the expected log.
    DWORD core = 0;
    // The callback plays the user on the open sheet, and its order matters: which pages it visits
    // decides which are applied, and each step leaves its mark in the log.
    const QvEmu::CSheetRun run =
        driver->Sheet(QvEmu::ESheetKind::Document, DM_USER_DEFAULT, CPSUI_OK, [&](HWND sheet) {
            core = driver->CoreItemCount();
            const QvEmu::CSheetView view = QvEmu::ReadSheet(sheet);
            EXPECT_EQ(view.title, u"Probe Page");
            EXPECT_EQ(view.tabs, (std::vector<std::u16string>{u"Advanced", u"Probe 1", u"Probe 2",
                                                              u"Probe Tree"}));
            // The plug-in's tree page is the fourth tab, so it opens as index 3, and page 0 is not
            // made until the callback picks it.
            EXPECT_EQ(view.current, 3);
            // The plug-in's own tree page: a change calls its callback.
            EXPECT_TRUE(QvEmu::ChangeTreePageItem(view.pages[3], 0, 2));
            EXPECT_TRUE(QvEmu::ReadSheet(sheet).applyEnabled);
            // The standard page: the plug-in's items after the core's, forwarded to the plug-in.
            EXPECT_TRUE(QvEmu::PickSheetPage(sheet, 0));
            const HWND standard = QvEmu::ReadSheet(sheet).pages[0];
            EXPECT_FALSE(QvEmu::ChangeTreePageItem(standard, 0, 1)); // a core item has no type
            // core + 1 is the plug-in's second item. The change is expected in the plug-in's log
            // as item=2 and in the driver's tree as Sel 1.
            EXPECT_TRUE(QvEmu::ChangeTreePageItem(standard, core + 1, 1));
            // Picking page 1 makes it, so it takes part in the apply and reports a result. Page 2
            // is never visited and is missing from both.
            EXPECT_TRUE(QvEmu::PickSheetPage(sheet, 1));
            EXPECT_TRUE(QvEmu::PressSheetButton(sheet, QvEmu::ESheetButton::Ok));
        });
    EXPECT_EQ(run.sheetResult, 1);
    EXPECT_EQ(run.stored[PROPSHEETUI_REASON_SET_RESULT], static_cast<ULONG_PTR>(CPSUI_OK));
    EXPECT_EQ(driver->Items()[core + 1].Sel, 1);
    // OK applied every page made, in page order; the probe's page reported its result.
    std::vector<std::pair<int, LRESULT>> applied;
    for (const QvEmu::CSheetNotice& n : run.notices)
        if (n.code == PSN_APPLY)
            applied.emplace_back(n.page, n.answer);
    // The pages were visited in the order 3, 0, 1 but are applied as 0, 1, 3.
    EXPECT_EQ(applied, (std::vector<std::pair<int, LRESULT>>{{0, 0}, {1, 0}, {3, 0}}));
    EXPECT_EQ(run.pageResults, (std::vector<std::pair<int, LPARAM>>{{1, CPSUI_OK}}));
    const std::string tree = " tree=" + std::to_string(core + 2);
    // Reason 10 comes when a tree page becomes active, 0 when a selection changes and 6 when the
    // sheet applies. The standard page's callback applies before the tree page's, by page order,
    // and old=1 is the tree item's selection before it was set to 2.
    EXPECT_EQ(TakeProbeLog(*driver), (std::vector<std::string>{
                                         "HideStandardUI mode=1 -> shown",
                                         "CommonUIProp mode=1 count=2 core=" + std::to_string(core),
                                         "CommonUIProp mode=1 items=2 core=" + std::to_string(core),
                                         "DocumentPropertySheets reason=0",
                                         "DocumentPropertySheets reason=1",
                                         "TreeCallback reason=10 item=0 old=0",
                                         "TreeCallback reason=0 item=0 old=1",
                                         "OEMCUIPCallback reason=10 item=1 old=0" + tree,
                                         "OEMCUIPCallback reason=0 item=2 old=0" + tree,
                                         "OEMCUIPCallback reason=6 item=1 old=0" + tree,
                                         "TreeCallback reason=6 item=0 old=0",
                                         "DocumentPropertySheets reason=3",
                                         "DocumentPropertySheets reason=2",
                                     }));
}

TEST(UiDriverTest, AnApplyRefusedByAPluginsPageKeepsTheSheetUntilCancel)
{
    QvEmu::UseFreshMachine();
    InstallProbeUiPrinter(EPrintCoreKind::Unidrv);
    SetProbeDword(u"ProbeUiRefuseApply", 1);
    auto driver = OpenProbe();
    ASSERT_TRUE(driver);
    const QvEmu::CSheetRun run = driver->Sheet(QvEmu::ESheetKind::Document);
    // OK was refused; the host's next turn cancelled.
    EXPECT_EQ(run.sheetResult, 0);
    // The result stored is that of the later cancel; the refused OK leaves no trace in it.
    EXPECT_EQ(run.stored[PROPSHEETUI_REASON_SET_RESULT], static_cast<ULONG_PTR>(CPSUI_CANCEL));
    // PSN_APPLY answered with PSNRET_INVALID_NOCHANGEPAGE keeps the sheet open. The cancel then
    // goes through its own two notices, a query and a reset, before the sheet can close.
    EXPECT_EQ(run.notices, (std::vector<QvEmu::CSheetNotice>{
                               {0, PSN_SETACTIVE, 0},
                               {0, PSN_KILLACTIVE, 0},
                               {0, PSN_APPLY, PSNRET_INVALID_NOCHANGEPAGE},
                               {0, PSN_QUERYCANCEL, 0},
                               {0, PSN_RESET, 0},
                           }));
    // The page reports a result only for an apply it accepts, so nothing is recorded here.
    EXPECT_TRUE(run.pageResults.empty());
}

TEST(UiDriverTest, AnApplicationsDevmodeIsMergedWithinItsOwnSizes)
{
    QvEmu::UseFreshMachine();
    InstallProbeUiPrinter(EPrintCoreKind::Unidrv);
    auto driver = OpenProbe();
    ASSERT_TRUE(driver);
    // Offset of the plug-in's private part: the 220 public bytes, then the core's block. The
    // signature is at part + 4 and the value at part + 12.
    const size_t part = 220 + driver->Core().BlockSize();
    auto valueOf = [&](const std::vector<BYTE>& dm) {
        DWORD value = 0;
        std::memcpy(&value, dm.data() + part + 12, 4);
        return value;
    };
    // The rows share one driver, so their order counts: each starts from the DEVMODE the last one
    // left. The second row is merged although its signature is foreign, but the value 7 is not
    // taken from it.
    const struct
    {
        const char* name;
        DWORD signature;  // of the application's private part
        WORD extraBeyond; // dmDriverExtra beyond the bytes given
        bool merged;
        DWORD value; // the composed part's value after
    } cases[] = {
        {"the probe's own part", 0x51505549, 0, true, 7},
        {"a foreign part", 0x12345678, 0, true, 0},
        {"a driver extra beyond the buffer", 0x51505549, 1, false, 0}, // the foreign part's 0 kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> app = driver->Devmode();
        std::memcpy(app.data() + part + 4, &c.signature, 4);
        const DWORD seven = 7;
        std::memcpy(app.data() + part + 12, &seven, 4);
        auto* dm = reinterpret_cast<DEVMODEW*>(app.data());
        // Adding 1 makes the structure claim one byte more than the buffer holds, while Merge is
        // told the buffer's real size.
        dm->dmDriverExtra = static_cast<WORD>(dm->dmDriverExtra + c.extraBeyond);
        dm->dmCopies = 3;
        // A DEVMODE member counts only when its bit is set in dmFields, so dmCopies alone would
        // not be enough.
        dm->dmFields |= DM_COPIES;
        const std::vector<BYTE> before = driver->Devmode();
        std::string why;
        EXPECT_EQ(driver->Merge(dm, static_cast<DWORD>(app.size()), why), c.merged) << why;
        const std::vector<BYTE> composed = driver->Devmode();
        EXPECT_EQ(valueOf(composed), c.value);
        if (c.merged) {
            EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(composed.data())->dmCopies, 3);
        } else {
            // A refused merge must change nothing at all, in the public part or the private one.
            EXPECT_EQ(composed, before);
        }
    }
}

TEST(UiDriverTest, ADocumentsEventsReachThePluginUnlessATestHandlerIsSet)
{
    QvEmu::UseFreshMachine();
    InstallProbeUiPrinter(EPrintCoreKind::Unidrv);
    auto driver = OpenProbe();
    ASSERT_TRUE(driver);
    // The lambda returns nothing, so an ASSERT may be used in it; a failure leaves the lambda
    // only, and the test goes on.
    auto print = [] {
        HDC dc = CreateDCW(nullptr, kUiPrinter, nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        DOCINFOW info{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
        EXPECT_GT(StartDocW(dc, &info), 0);
        EXPECT_GT(StartPage(dc), 0);
        EXPECT_GT(EndPage(dc), 0);
        EXPECT_GT(EndDoc(dc), 0);
        EXPECT_TRUE(DeleteDC(dc));
    };
    (void)TakeProbeLog(*driver);
    print();
    // The probe asks for no filter, so it is handed every event.
    const std::vector<std::string> events = {"DocumentEvent escape=14", "DocumentEvent escape=1",
                                             "DocumentEvent escape=2",  "DocumentEvent escape=5",
                                             "DocumentEvent escape=13", "DocumentEvent escape=6",
                                             "DocumentEvent escape=7",  "DocumentEvent escape=8",
                                             "DocumentEvent escape=12", "DocumentEvent escape=10"};
    // Creating the DC gives 14, 1 and 2, StartDoc 5 and 13, the page 6 and 7, EndDoc 8 and 12, and
    // deleting the DC 10. The events numbered 13 and 12 follow the start and the end of the
    // document.
    EXPECT_EQ(TakeProbeLog(*driver), events);

    // A test's handler wins over the plug-in's.
    int seen = 0;
    // The handler answers that it does not support the event, and the plug-in's log still stays
    // empty below: a handler takes the plug-in's place and does not pass events on to it.
    QvEmu::SetDocumentEventHandler(kUiPrinter, [&](HANDLE, HDC, int, ULONG, PVOID, ULONG, PVOID) {
        ++seen;
        return DOCUMENTEVENT_UNSUPPORTED;
    });
    print();
    // Removed before the next print, which expects the plug-in to be called again. It also matters
    // because the handler refers to the local seen.
    QvEmu::ClearDocumentEventHandlers();
    EXPECT_EQ(seen, static_cast<int>(events.size()));
    EXPECT_EQ(TakeProbeLog(*driver), std::vector<std::string>{});

    // A second driver of the printer, opened and closed meanwhile, leaves the first one's in place.
    (void)OpenProbe();
    (void)TakeProbeLog(*driver);
    // The second driver was destroyed at the end of its own statement, so this shows that its
    // closing did not take away the first one's hold on the events.
    print();
    EXPECT_EQ(TakeProbeLog(*driver), events);

    // Once the driver is gone its plug-in hears nothing more.
    driver.reset();
    // The probe's log is read through the driver's module, and the driver is gone, so the recorded
    // document event calls are checked instead.
    QvEmu::ClearDocumentEventCalls();
    print();
    EXPECT_TRUE(QvEmu::DocumentEventCalls().empty());
}

TEST(UiDriverTest, APluginsFailedDocumentEventFailsTheCallAndAbortsAStartedJob)
{
    // A failure at STARTDOC comes before there is a job, so nothing follows it. At STARTDOCPOST
    // the job has started and has to be aborted, which the plug-in sees as event 9.
    const struct
    {
        const char* name;
        DWORD event;
        DWORD failedHr;                 // "ProbeUiFailHr": a failed call rather than -1
        std::vector<std::string> after; // the probe's events after the failing one
    } cases[] = {
        {"STARTDOC answered -1", DOCUMENTEVENT_STARTDOC, 0, {}},
        {"STARTDOC failed", DOCUMENTEVENT_STARTDOC, 1, {}},
        {"STARTDOCPOST answered -1", DOCUMENTEVENT_STARTDOCPOST, 0, {"DocumentEvent escape=9"}},
        {"STARTDOCPOST failed", DOCUMENTEVENT_STARTDOCPOST, 1, {"DocumentEvent escape=9"}},
    };
    QvEmu::UseFreshMachine();
    InstallProbeUiPrinter(EPrintCoreKind::Unidrv);
    auto driver = OpenProbe();
    ASSERT_TRUE(driver);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The driver stays open across the rows, so the probe must pick these values up while it
        // is loaded and not only when it is opened.
        SetProbeDword(u"ProbeUiFailEvent", c.event);
        SetProbeDword(u"ProbeUiFailHr", c.failedHr);
        HDC dc = CreateDCW(nullptr, kUiPrinter, nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        (void)TakeProbeLog(*driver);
        DOCINFOW info{sizeof(DOCINFOW), u"Report", nullptr, nullptr, 0};
        // Cleared so that the code left by the row before, which is the same one, cannot satisfy
        // the check.
        SetLastError(0);
        EXPECT_EQ(StartDocW(dc, &info), SP_ERROR);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
        std::vector<std::string> expected = {"DocumentEvent escape=5"};
        // A failure at STARTDOC ends the call before event 13; in the other rows that event is
        // itself the one that fails.
        if (c.event == DOCUMENTEVENT_STARTDOCPOST)
            expected.push_back("DocumentEvent escape=13");
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        // Read before DeleteDC, whose own event would add a line. The events of CreateDCW were
        // dropped earlier for the same reason.
        EXPECT_EQ(TakeProbeLog(*driver), expected);
        // The job that was started is gone from the queue.
        DWORD needed = 0, count = 0;
        HANDLE printer = nullptr;
        std::u16string name(kUiPrinter);
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
        EnumJobsW(printer, 0, 16, 1, nullptr, 0, &needed, &count);
        EXPECT_EQ(count, 0u);
        ClosePrinter(printer);
        EXPECT_TRUE(DeleteDC(dc));
    }
}

TEST(UiDriverTest, ATicketConversionGoesThroughTheBoundProvider)
{
    QvEmu::UseFreshMachine();
    InstallProbeUiPrinter(EPrintCoreKind::Unidrv);
    auto driver = OpenProbe();
    ASSERT_TRUE(driver);
    ASSERT_NE(driver->Tickets(), nullptr);
    // An application's DEVMODE with the probe's value 7 in its private part.
    std::vector<BYTE> dm = driver->Devmode();
    // The probe's 16 bytes are the last of the DEVMODE, so this is the same offset as 220 plus the
    // core's block size.
    const size_t part = dm.size() - 16;
    const DWORD value = 7;
    std::memcpy(dm.data() + part + 12, &value, sizeof(value));
    std::string why;
    // The value reaches the driver only through the merge. It is kept there because the copy still
    // carries the probe's own signature.
    ASSERT_TRUE(
        driver->Merge(reinterpret_cast<DEVMODEW*>(dm.data()), static_cast<DWORD>(dm.size()), why))
        << why;
    (void)TakeProbeLog(*driver);
    // Copied after the merge, so the provider is given the driver's composed DEVMODE and not the
    // application's buffer.
    std::vector<BYTE> merged = driver->Devmode();
    const QvEmu::CTicketAnswer answer = driver->Tickets()->DevmodeToTicket(
        reinterpret_cast<DEVMODEW*>(merged.data()), static_cast<DWORD>(merged.size()));
    EXPECT_EQ(answer.result, S_OK) << answer.error;
    EXPECT_NE(answer.xml.find(u"urn:qvprobe:ticket"), std::u16string::npos);
    // value=7 shows that the private part made the whole way: into the merge, into the composed
    // DEVMODE and on to the provider bound when the driver was opened.
    EXPECT_EQ(TakeProbeLog(*driver),
              std::vector<std::string>{"ConvertDevModeToPrintTicket value=7"});
}
