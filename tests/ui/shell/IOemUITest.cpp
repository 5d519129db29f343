// The user-interface object through uiplug.dll under both cores: loading, information,
// DEVMODE requests on both sample DEVMODEs, the calls it leaves to the core, printer events
// and job attributes; and its core hand-over in this process.
#include "ui/shell/IOemUI.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/config/LogEnabler.h"
#include "core/storage/CCurrentUserRegAccess.h"
#include "core/storage/PerPrinterUserKey.h"
#include "core/description/CDXDSingleton.h"
#include "core/util/CHandleOwner.h"
#include "core/util/CoreDriverKind.h"
#include "core/storage/PrivateDevmodePart.h"
#include "core/util/PrinterData.h"
#include "core/util/SpoolerInfo.h"
#include "core/util/TextConvert.h"
#include "tests/core/devmode/DevmodeShellHarness.h"
#include "tests/core/util/PrinterFixture.h"
#include "tests/ui/UiplugDriver.h"
#include "platform/WinDocEvent.h"
#include "platform/WinGdi.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuPrintCore.h"
#include "platform/emu/EmuSpooler.h"
#include "ui/printer/PrinterState.h"

namespace {

using QvSample::ESampleCore;
using QvTest::FindCall;
using QvTest::OpenSampleUi;

const char* CoreName(ESampleCore core)
{
    return core == ESampleCore::Unidrv ? "Unidrv" : "PostScript";
}

TEST(IOemUITest, LoadsUnderBothCoresInEachCoresOrder)
{
    // The PostScript core publishes twice, first its helper and then its core user interface,
    // while the Unidrv core publishes its helper alone. Both then ask GetInfo for the signature
    // (mode 1) before the version (mode 3).
    const struct
    {
        ESampleCore core;
        std::vector<std::string> calls; // name(arguments) -> result of the load
        bool provider;                  // the print-ticket provider is served
    } cases[] = {
        {ESampleCore::Unidrv,
         {"PublishDriverInterface(IPrintCoreHelperUni) -> S_OK",
          "GetInfo(mode=1) -> S_OK 0x51565046", "GetInfo(mode=3) -> S_OK 0x6D000000"},
         true},
        {ESampleCore::PostScript,
         {"PublishDriverInterface(IPrintCoreHelperPS) -> S_OK",
          "PublishDriverInterface(IPrintCoreUI2) -> S_OK", "GetInfo(mode=1) -> S_OK 0x51565046",
          "GetInfo(mode=3) -> S_OK 0x6D000000"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CoreName(c.core));
        auto driver = OpenSampleUi(c.core);
        ASSERT_TRUE(driver);
        std::vector<std::string> seen;
        // Other recorded calls, such as DevMode, are passed over, so the comparison covers the
        // order of these two alone.
        for (const QvEmu::CUiCall& call : driver->Calls())
            if (call.name == "PublishDriverInterface" || call.name == "GetInfo")
                seen.push_back(call.name + "(" + call.arguments + ") -> " + call.result);
        EXPECT_EQ(seen, c.calls);
        EXPECT_EQ(FindCall(*driver, "DevMode", "OEMDM_DEFAULT").result, "S_OK");
        // The provider is served only while the core is not known to be PostScript's.
        EXPECT_EQ(driver->TicketProvider() != nullptr, c.provider);
        const std::vector<BYTE> dm = driver->Devmode();
        // The DEVMODE is made of 220 bytes of public part, then the core's block, then the
        // plug-in's private part at the end. dmDriverExtra counts the last two and not the public
        // 220.
        ASSERT_GE(dm.size(), 220u + driver->Core().BlockSize() + driver->PrivateSize());
        EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(dm.data())->dmDriverExtra,
                  driver->Core().BlockSize() + driver->PrivateSize());
    }
}

TEST(IOemUITest, GetInfoAnswersAsTheRenderingPluginDoes)
{
    auto driver = OpenSampleUi(ESampleCore::Unidrv);
    ASSERT_TRUE(driver);
    // A buffer that is too short and a missing buffer are answered alike: E_FAIL, with the needed
    // size still reported as 4. The unsupported publisher mode reports 0, and the refused modes
    // leave the size untouched.
    const struct
    {
        DWORD mode;
        DWORD size;
        bool buffer;
        HRESULT result;
        DWORD needed; // ~0: left as it was
        DWORD error;  // 0: not checked
        DWORD value;
    } cases[] = {
        {OEMGI_GETSIGNATURE, 4, true, S_OK, 4, 0, 0x51565046},
        {OEMGI_GETVERSION, 4, true, S_OK, 4, 0, 0x6D000000},
        {OEMGI_GETREQUESTEDHELPERINTERFACES, 4, true, S_OK, 4, 0, 1},
        {OEMGI_GETSIGNATURE, 3, true, E_FAIL, 4, ERROR_INSUFFICIENT_BUFFER, 0},
        {OEMGI_GETVERSION, 4, false, E_FAIL, 4, ERROR_INSUFFICIENT_BUFFER, 0},
        {OEMGI_GETPUBLISHERINFO, 4, true, E_FAIL, 0, ERROR_NOT_SUPPORTED, 0},
        {OEMGI_GETINTERFACEVERSION, 4, true, E_FAIL, ~0u, ERROR_INVALID_PARAMETER, 0},
        {9, 4, true, E_FAIL, ~0u, ERROR_INVALID_PARAMETER, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Both start with values that reveal a write: needed stays ~0 if the call did not set it,
        // and value stays 0 if a failing call wrote nothing.
        DWORD value = 0, needed = ~0u;
        SetLastError(0);
        EXPECT_EQ(driver->Plugin()->GetInfo(cases[i].mode, cases[i].buffer ? &value : nullptr,
                                            cases[i].size, &needed),
                  cases[i].result);
        EXPECT_EQ(needed, cases[i].needed);
        EXPECT_EQ(value, cases[i].value);
        if (cases[i].error != 0) {
            EXPECT_EQ(GetLastError(), cases[i].error);
        }
    }
    DWORD value = 0;
    SetLastError(0);
    // The pointer for the needed size is required even when the buffer is long enough.
    EXPECT_EQ(driver->Plugin()->GetInfo(OEMGI_GETSIGNATURE, &value, 4, nullptr), E_FAIL);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
}

TEST(IOemUITest, CommonUIPropAddsNoItems)
{
    auto driver = OpenSampleUi(ESampleCore::Unidrv);
    ASSERT_TRUE(driver);
    OPTITEM item{};
    // Modes 1 and 2 are accepted. Without an item array the call is a question for the number of
    // items, answered with 0; with an array it leaves the count alone. Modes 0 and 3 are refused
    // and keep the 7.
    const struct
    {
        DWORD mode;
        bool items;
        HRESULT result;
        DWORD count; // the item count afterwards, set to 7 before
    } cases[] = {
        {1, false, S_OK, 0},   {2, false, S_OK, 0},   {1, true, S_OK, 7},
        {0, false, E_FAIL, 7}, {3, false, E_FAIL, 7},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        OEMCUIPPARAM param{};
        param.cbSize = sizeof(param);
        param.pOEMOptItems = cases[i].items ? &item : nullptr;
        param.cOEMOptItems = 7;
        // Cleared in each round so that an error from an earlier row cannot satisfy the check
        // below.
        SetLastError(0);
        EXPECT_EQ(driver->Plugin()->CommonUIProp(cases[i].mode, &param), cases[i].result);
        EXPECT_EQ(param.cOEMOptItems, cases[i].count);
        if (FAILED(cases[i].result)) {
            EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
        }
    }
}

// The harness's DEVMODE checks, on the DEVMODE the core composed with the plug-in.
TEST(IOemUITest, DevModeOnBothSampleDevmodes)
{
    for (ESampleCore core : {ESampleCore::Unidrv, ESampleCore::PostScript}) {
        SCOPED_TRACE(CoreName(core));
        auto driver = OpenSampleUi(core);
        ASSERT_TRUE(driver);
        IPrintOemUI2& ui = *driver->Plugin();
        const HANDLE printer = driver->Printer();
        const WORD size = driver->PrivateSize();
        // The part's size has to be a multiple of four and more than 32 bytes; the test works with
        // the size the plug-in reported and does not fix a number.
        EXPECT_EQ(size % 4, 0);
        EXPECT_GT(size, 32);

        // The default was built and stored at the load; a second default comes from the store.
        std::vector<BYTE> stored(size + 16);
        DWORD type = 0, needed = 0;
        // Value names are found without regard to upper and lower case; the listing in the
        // initialisation test shows this one as "Default OEM Devmode".
        ASSERT_EQ(GetPrinterDataExW(printer, u"PrinterDriverData", u"Default OEM DevMode", &type,
                                    stored.data(), static_cast<DWORD>(stored.size()), &needed),
                  DWORD{ERROR_SUCCESS});
        stored.resize(needed);
        const std::vector<BYTE> composed = driver->Devmode();
        // The private part is the tail of the composed DEVMODE, so its last size bytes must equal
        // the stored default.
        EXPECT_EQ(std::vector<BYTE>(composed.end() - size, composed.end()), stored);
        QvTest::CCoreDevmode second(driver->Core(), size);
        // No input DEVMODE is given: the default request needs an output only.
        OEMDMPARAM defaults = QvTest::MakeDevmodeParam(printer, nullptr, &second);
        EXPECT_EQ(ui.DevMode(OEMDM_DEFAULT, &defaults), S_OK);
        EXPECT_EQ(second.PartBytes(), stored);

        // An application's A3 landscape DEVMODE with stapling merged into it.
        const auto description = Qvpf::CDXDSingleton::GetInstance().Get(printer);
        ASSERT_TRUE(description);
        QvTest::CCoreDevmode app(driver->Core(), size);
        // Starts the application's part from the stored default, so that it is a complete part and
        // differs in the staple setting alone.
        std::copy(stored.begin(), stored.end(), app.Part());
        ASSERT_TRUE(QvTest::SetPartOption(*description, printer, app, "Staple", "TopLeft"));
        // The core has merged the public part already.
        for (DEVMODEW* dm : {app.Public(), second.Public()}) {
            // The flags matter as much as the values: a DEVMODE member counts only when its bit in
            // dmFields is set.
            dm->dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
            dm->dmPaperSize = DMPAPER_A3;
            dm->dmOrientation = DMORIENT_LANDSCAPE;
        }
        // The application's DEVMODE is the input and the second one, still holding the default, is
        // the output. "TopLeft" can therefore reach the second part only through the merge.
        OEMDMPARAM merge = QvTest::MakeDevmodeParam(printer, &app, &second);
        EXPECT_EQ(ui.DevMode(OEMDM_MERGE, &merge), S_OK);
        EXPECT_EQ(QvTest::PartSetting(*description, printer, second, "Staple"), "TopLeft");
        // The part begins with its own size as a 32-bit little-endian number.
        EXPECT_EQ(Qvpf::PeekU32LE(second.Part()), size) << "the part's header is rewritten";
        EXPECT_EQ(second.Public()->dmPaperSize, DMPAPER_A3);
        EXPECT_EQ(second.Public()->dmOrientation, DMORIENT_LANDSCAPE);

        // Another mode changes nothing; a call without a block is refused.
        const std::vector<BYTE> before = second.Bytes();
        // Uses the same record as the merge, so any work done for the unknown mode would show in
        // the second DEVMODE's bytes.
        EXPECT_EQ(ui.DevMode(7, &merge), S_OK);
        EXPECT_EQ(second.Bytes(), before);
        EXPECT_EQ(ui.DevMode(OEMDM_MERGE, nullptr), E_FAIL);
    }
}

// Until their parts are built the object answers as those parts' failure paths do.
TEST(IOemUITest, CallsLeftToTheCore)
{
    auto driver = OpenSampleUi(ESampleCore::Unidrv);
    ASSERT_TRUE(driver);
    driver->ClearCalls();
    // The plug-in declines this index, so the caller gets the core's own number. The call record
    // keeps both, the refusal and then the core's answer in hexadecimal, which is why the expected
    // text is put together at run time.
    EXPECT_EQ(driver->Capability(DC_COPIES, nullptr), driver->CoreCapability(DC_COPIES));
    EXPECT_EQ(
        driver->Calls().back().result, "E_NOTIMPL " + [&] {
            char text[16];
            std::snprintf(text, sizeof(text), "0x%X", driver->CoreCapability(DC_COPIES));
            return std::string(text);
        }());
    // Both sheets show the layout's tabs, each page added through the core's callback.
    for (QvEmu::ESheetKind kind : {QvEmu::ESheetKind::Document, QvEmu::ESheetKind::Device}) {
        // A complete sheet run under the core: each reason has to succeed, at least one page has
        // to be added, and the sheet has to be shown.
        const QvEmu::CSheetRun run = driver->Sheet(kind);
        for (HRESULT result : run.results)
            EXPECT_EQ(result, S_OK);
        size_t added = 0;
        for (const QvEmu::CSheetPage& call : run.pages) {
            // The tabs may use the callback for other functions as well; the page checks concern
            // the additions alone.
            if (call.function != CPSFUNC_ADD_PROPSHEETPAGEW)
                continue;
            ++added;
            EXPECT_NE(call.answer, 0);
        }
        EXPECT_GT(added, 0u);
        EXPECT_TRUE(run.shown);
    }
    EXPECT_EQ(driver->UpgradePrinter(), E_NOTIMPL);
    EXPECT_EQ(driver->PrinterEvent(PRINTER_EVENT_CACHE_REFRESH), E_NOTIMPL);
    EXPECT_EQ(driver->PrinterEvent(PRINTER_EVENT_ADD_CONNECTION), E_NOTIMPL);

    IPrintOemUI2& ui = *driver->Plugin();
    // Starts at 5 so that the 0 below is known to have been written by the call. The second call
    // shows that the result pointer may be null.
    INT result = 5;
    EXPECT_EQ(ui.DocumentEvent(driver->Printer(), nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0,
                               nullptr, &result),
              S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ui.DocumentEvent(driver->Printer(), nullptr, DOCUMENTEVENT_STARTDOC, 0, nullptr, 0,
                               nullptr, nullptr),
              S_OK);
    // These answer E_NOTIMPL although their arguments are null or 0, so they return before the
    // arguments matter. HideStandardUI differs and succeeds.
    EXPECT_EQ(ui.DevQueryPrintEx(nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(ui.DriverEvent(0, 0, nullptr, 0), E_NOTIMPL);
    EXPECT_EQ(
        ui.QueryColorProfile(nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr),
        E_NOTIMPL);
    EXPECT_EQ(ui.FontInstallerDlgProc(nullptr, 0, 0, 0), E_NOTIMPL);
    EXPECT_EQ(ui.UpdateExternalFonts(nullptr, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(ui.HideStandardUI(0), S_OK);
}

// The names of a printer's data values under one key, in creation order, then its sub keys
// each with a trailing backslash.
std::vector<std::string> PrinterDataNames(HANDLE printer, const std::u16string& key)
{
    std::vector<std::string> names;
    DWORD needed = 0, count = 0;
    // The first call has no buffer and only learns the size. A key without values does not give
    // ERROR_MORE_DATA, so this part is skipped and adds no names.
    if (EnumPrinterDataExW(printer, key.c_str(), nullptr, 0, &needed, &count) == ERROR_MORE_DATA) {
        std::vector<BYTE> buffer(needed);
        if (EnumPrinterDataExW(printer, key.c_str(), buffer.data(), needed, &needed, &count) ==
            ERROR_SUCCESS) {
            // The records stand at the front of the buffer and their name pointers lead further
            // into it, so the names are copied out while the buffer still exists.
            const auto* values = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(buffer.data());
            for (DWORD i = 0; i < count; ++i)
                names.push_back(Qvpf::WideToUtf8(values[i].pValueName));
        }
    }
    if (EnumPrinterKeyW(printer, key.c_str(), nullptr, 0, &needed) == ERROR_MORE_DATA) {
        // The size comes in bytes and a character takes two, hence the division.
        std::u16string keys(needed / 2, u'\0');
        if (EnumPrinterKeyW(printer, key.c_str(), keys.data(), needed, &needed) == ERROR_SUCCESS)
            for (const char16_t* sub = keys.c_str(); *sub != 0;) {
                const std::u16string_view name(sub);
                names.push_back(Qvpf::WideToUtf8(std::u16string(name)) + "\\");
                // The names lie one after another, each ended by a zero, with an empty name as the
                // end of the list. "DriverSettings" has 14 characters, so the next name starts 15
                // further on.
                sub += name.size() + 1;
            }
    }
    return names;
}

// A printer of the sample driver that nobody initialised yet: its data holds only the default
// the load stored. The initialisation writes the user interface's values and the settings of
// store kind 7 (the job-accounting pair and the settings' keys), and a second one keeps them.
TEST(IOemUITest, InitialisationOfAFreshPrinterStoresItsPrinterData)
{
    for (ESampleCore core : {ESampleCore::Unidrv, ESampleCore::PostScript}) {
        SCOPED_TRACE(CoreName(core));
        auto driver = OpenSampleUi(core);
        ASSERT_TRUE(driver);
        const HANDLE printer = driver->Printer();
        EXPECT_EQ(PrinterDataNames(printer, u"PrinterDriverData"),
                  std::vector<std::string>{"Default OEM Devmode"});
        EXPECT_EQ(driver->PrinterEvent(PRINTER_EVENT_INITIALIZE), S_OK);
        // The expected order is part of the check: the default stored at the load stays first, the
        // values written by the initialisation follow, and the sub keys come last because
        // PrinterDataNames adds them last.
        const std::vector<std::string> written = {"Default OEM Devmode", "PRNID",
                                                  "UserEntrySubPath",    "LogEnablerFileName",
                                                  "OEMJobAccountMode",   "OEMJobAccountInfo",
                                                  "CustomizedDriver",    "ResourseStringdll",
                                                  "DriverSettings\\",    "NonDev\\",
                                                  "UserInfo\\"};
        EXPECT_EQ(PrinterDataNames(printer, u"PrinterDriverData"), written);

        std::u16string prnId, value;
        // PRNID is in the list above, so this call finds the existing one and does not make
        // another.
        ASSERT_TRUE(Qvpf::GetOrCreatePrnId(printer, &prnId));
        ASSERT_TRUE(Qvpf::GetPrinterDataString(printer, u"", u"UserEntrySubPath", value));
        EXPECT_EQ(value, u"Software\\Halden Morvik\\QV Vantor Color 7\\" + prnId);
        // The expected log name is built step by step: the driver name goes through ROT47, then
        // into UTF-8, then through MD5, and the result is written as hexadecimal text.
        std::string hex;
        ASSERT_TRUE(Qvpf::Md5HexString(
            Qvpf::WideToUtf8(Qvpf::Rot47Wide(Qvpf::GetPrinterDriverName(printer))), hex));
        ASSERT_TRUE(Qvpf::GetPrinterDataString(printer, u"", u"LogEnablerFileName", value));
        EXPECT_EQ(value, Qvpf::Utf8ToWide(hex));
        ASSERT_TRUE(Qvpf::GetPrinterDataString(printer, u"", u"ResourseStringdll", value));
        EXPECT_EQ(value, u"QVVC7Str.dll");
        // Starts at 9 so that the 0 checked below must have been read from the printer's data.
        DWORD kind = 9;
        ASSERT_TRUE(Qvpf::GetPrinterDataDword(printer, u"", u"CustomizedDriver", kind));
        EXPECT_EQ(kind, 0u) << "the sample is the standard edition";

        // A second initialisation (the spooler's after an update) finds its values and the PRNID.
        EXPECT_EQ(driver->PrinterEvent(PRINTER_EVENT_INITIALIZE), S_OK);
        // The whole list is compared again, so a value added or moved by the second run would
        // show.
        EXPECT_EQ(PrinterDataNames(printer, u"PrinterDriverData"), written);
        std::u16string again;
        ASSERT_TRUE(Qvpf::GetOrCreatePrnId(printer, &again));
        EXPECT_EQ(again, prnId);
    }
}

// Deleting a printer through the plug-in takes the user's key and "don't show again" answers
// of a local printer; a network connection's stay, whichever deletion event comes.
TEST(IOemUITest, DeletionCleansUpOnlyALocalPrintersUserState)
{
    // Whether the state is removed depends on the printer's attribute and not on the event: both
    // deletion events clean up for the local printer, and neither does for the network one.
    const struct
    {
        DWORD attributes;
        INT event;
        bool cleaned;
    } cases[] = {
        {PRINTER_ATTRIBUTE_LOCAL, PRINTER_EVENT_DELETE, true},
        {PRINTER_ATTRIBUTE_LOCAL, PRINTER_EVENT_DELETE_CONNECTION, true},
        {PRINTER_ATTRIBUTE_NETWORK, PRINTER_EVENT_DELETE, false},
        {PRINTER_ATTRIBUTE_NETWORK, PRINTER_EVENT_DELETE_CONNECTION, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(QvSample::InstallSamplePrinter(), DWORD{ERROR_SUCCESS});
        // A name of its own for each row keeps the printers apart, so that what one row leaves
        // behind cannot be taken for the state of another.
        const std::u16string name = u"QV Vantor Color 7 #" + Qvpf::Utf8ToWide(std::to_string(i));
        QvEmu::CPrinterSpec spec;
        spec.name = name;
        spec.driverName = std::u16string(QvSample::kDriverName);
        spec.port = u"IP_10.0.0.9";
        spec.attributes = cases[i].attributes;
        ASSERT_EQ(QvEmu::AddPrinter(spec), DWORD{ERROR_SUCCESS});
        std::string why;
        auto driver = QvEmu::CUiDriver::Open(name, why);
        ASSERT_TRUE(driver) << why;
        const HANDLE printer = driver->Printer();
        // Has to come before the user state is written: it stores the PRNID and the path of the
        // user's key, and the answers below are named after that PRNID.
        ASSERT_EQ(driver->PrinterEvent(PRINTER_EVENT_INITIALIZE), S_OK);

        // The user's key (its default value holds the attributes) and both answers.
        ASSERT_TRUE(Qvpf::WritePerPrinterUserDword(printer, u"NonDev", u"v", 1));
        std::u16string key, id;
        ASSERT_TRUE(Qvpf::GetPerPrinterUserKey(printer, key));
        ASSERT_TRUE(Qvpf::GetOrCreatePrnId(printer, &id));
        // The answers lie in one key shared by all printers. This printer's are named by its
        // PRNID, bare and with "IsInitialized" added, so the clean-up has to pick its own and must
        // not remove the key.
        Qvpf::CCurrentUserRegAccess answers(Qvpf::kDontShowAgainKey);
        ASSERT_TRUE(answers.WriteString(id, u"1"));
        ASSERT_TRUE(answers.WriteString(id + u"IsInitialized", u"1"));
        ASSERT_TRUE(answers.WriteString(u"another printer", u"1"));

        // The event succeeds in all four rows, whether or not anything was removed; the registry
        // checks below tell the rows apart.
        EXPECT_EQ(driver->PrinterEvent(cases[i].event), S_OK);
        EXPECT_EQ(Qvpf::CCurrentUserRegAccess(key).KeyExists(), !cases[i].cleaned);
        for (const std::u16string& answer : {id, id + u"IsInitialized"}) {
            std::u16string text;
            EXPECT_EQ(answers.ReadString(answer, text), !cases[i].cleaned);
        }
        std::u16string other;
        EXPECT_TRUE(answers.ReadString(u"another printer", other)) << "another's answer stays";
    }
}

TEST(IOemUITest, PrinterDeletionAndUpgradeEndQuietly)
{
    auto driver = OpenSampleUi(ESampleCore::Unidrv);
    ASSERT_TRUE(driver);
    IPrintOemUI2& ui = *driver->Plugin();
    char16_t missing[] = u"No Such Printer";
    // Initialisation comes last for a reason: it leaves the settings loaded in the plug-in, and
    // the upgrade further down relies on that.
    for (INT event :
         {PRINTER_EVENT_DELETE, PRINTER_EVENT_DELETE_CONNECTION, PRINTER_EVENT_INITIALIZE}) {
        SCOPED_TRACE(event);
        EXPECT_EQ(ui.PrinterEvent(missing, event, 0, 0), S_OK);
        EXPECT_EQ(driver->PrinterEvent(event), S_OK);
    }
    // A printer whose driver has no description: the events end early, without an error.
    const HANDLE bare = QvTest::InstallPrinterOfDriver(u"Bare", u"Bare Driver", {});
    ASSERT_TRUE(bare);
    char16_t bareName[] = u"Bare";
    for (INT event : {PRINTER_EVENT_INITIALIZE, PRINTER_EVENT_DELETE}) {
        SCOPED_TRACE(event);
        // A new object for each event, without a published core helper, so both events have to end
        // well without one.
        Qvpf::CComOwner<Qvpf::IOemUI> fresh(new Qvpf::IOemUI);
        EXPECT_EQ(fresh->PrinterEvent(bareName, event, 0, 0), S_OK);
    }
    ClosePrinter(bare);
    // The settings were loaded by the initialisation: the upgrade saves them and drops the
    // device-font table, and still leaves the rest to the core.
    const Qvpf::CPrinterHandle admin = Qvpf::OpenPrinterWithFullAccess(driver->Printer());
    ASSERT_TRUE(admin);
    // Plants a table for the upgrade to remove; the read after the upgrade must then fail.
    ASSERT_TRUE(Qvpf::SetPrinterDataString(admin.Get(), u"", u"DeviceFontTable", u"x"));
    EXPECT_EQ(driver->UpgradePrinter(), E_NOTIMPL);
    std::u16string value;
    EXPECT_FALSE(Qvpf::GetPrinterDataString(admin.Get(), u"", u"DeviceFontTable", value));
    // Names a printer that does not exist. This and the null record below get the same answer as a
    // real upgrade.
    DRIVER_UPGRADE_INFO_1 upgrade{missing, nullptr};
    EXPECT_EQ(ui.UpgradePrinter(1, reinterpret_cast<PBYTE>(&upgrade)), E_NOTIMPL);
    EXPECT_EQ(ui.UpgradePrinter(1, nullptr), E_NOTIMPL);
}

TEST(IOemUITest, JobAttributes)
{
    // Level 4 with a record is answered and sets the duplex flag; level 4 without a record is left
    // to the core. Level 3 succeeds but changes none of the checked members.
    const struct
    {
        ESampleCore core;
        DWORD level;
        bool info;
        HRESULT result;
        DWORD duplexFlags;
    } cases[] = {
        {ESampleCore::Unidrv, 4, false, E_NOTIMPL, 0},
        {ESampleCore::Unidrv, 4, true, S_OK, DONT_SEND_EXTRA_PAGES_FOR_DUPLEX},
        // The model answers: collation is on, but the sample has no "HardDisk" or "RamDisk" to
        // leave the copies to the driver.
        {ESampleCore::PostScript, 4, true, S_OK, DONT_SEND_EXTRA_PAGES_FOR_DUPLEX},
        {ESampleCore::Unidrv, 3, true, S_OK, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        auto driver = OpenSampleUi(cases[i].core);
        ASSERT_TRUE(driver);
        ATTRIBUTE_INFO_4 info{};
        // Both members start with values that show a change. Where the plug-in fills the record it
        // turns the colour member from 1 to 0, and in every row the copy count has to stay 3.
        info.dwColorOptimization = 1;
        info.dwDrvNumberOfCopies = 3;
        EXPECT_EQ(driver->QueryJobAttributes(cases[i].level, cases[i].info ? &info : nullptr),
                  cases[i].result);
        EXPECT_EQ(info.dwDuplexFlags, cases[i].duplexFlags);
        // The duplex flag marks the rows in which the record was filled, so one expression covers
        // the untouched rows too.
        EXPECT_EQ(info.dwColorOptimization, cases[i].duplexFlags != 0 ? 0u : 1u);
        EXPECT_EQ(info.dwDrvNumberOfCopies, 3u);
    }
}

// An object that answers both helpers, as no core does: the PostScript one is kept.
class CBothHelpers final : public Qvpf::CUnknownImpl<IUnknown>
{
public:
    // Holds plain pointers without counting references, so the caller has to keep both helpers
    // alive for as long as this object is in use.
    CBothHelpers(IUnknown* ps, IUnknown* uni) : m_ps(ps), m_uni(uni) {}
    // A question for the Unidrv helper goes to that object and any other interface to the
    // PostScript one. The pointer handed out belongs to the inner object, so its references are
    // counted there and not here.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (IsEqualIID(riid, IID_IPrintCoreHelperUni))
            return m_uni->QueryInterface(riid, object);
        return m_ps->QueryInterface(riid, object);
    }

private:
    IUnknown* m_ps;
    IUnknown* m_uni;
};

TEST(IOemUITest, PublishKeepsOneHelperThenOneCoreUI)
{
    // Each helper from its own core's sample printer.
    struct CCoreSide
    {
        // The order matters at the end of the test: the core is destroyed before the printer
        // handle it was opened on.
        Qvpf::CPrinterHandle printer;
        std::shared_ptr<QvEmu::CPrintCore> core;
        std::vector<BYTE> devmode;
    } sides[2];
    for (ESampleCore kind : {ESampleCore::Unidrv, ESampleCore::PostScript}) {
        // The comparison serves as the index: Unidrv gives 0 and PostScript 1.
        CCoreSide& side = sides[kind == ESampleCore::PostScript];
        ASSERT_EQ(QvSample::InstallSamplePrinter(QvSample::DefaultSamplesDir(),
                                                 QvSample::DefaultModulesDir(), kind),
                  DWORD{ERROR_SUCCESS});
        std::u16string name(QvSample::PrinterNameOf(kind));
        ASSERT_TRUE(OpenPrinterW(name.data(), side.printer.Out(), nullptr));
        std::string why;
        side.core = QvEmu::CPrintCore::Open(side.printer.Get(), why);
        ASSERT_TRUE(side.core) << why;
        side.devmode = side.core->DefaultDevmode(0);
    }
    auto bound = [](CCoreSide& side) { return reinterpret_cast<DEVMODEW*>(side.devmode.data()); };
    const auto uni =
        sides[0].core->HelperUni(bound(sides[0]), static_cast<DWORD>(sides[0].devmode.size()));
    const auto ps =
        sides[1].core->HelperPS(bound(sides[1]), static_cast<DWORD>(sides[1].devmode.size()));
    const auto coreUI = sides[1].core->HelperUI2();
    ASSERT_TRUE(ps && uni && coreUI);

    Qvpf::CComOwner<Qvpf::IOemUI> ui(new Qvpf::IOemUI);
    Qvpf::CComOwner<IUnknown> both(new CBothHelpers(ps.get(), uni.get()));
    EXPECT_EQ(ui->PublishDriverInterface(nullptr), E_FAIL);
    // Both interfaces are on offer and the PostScript one is kept, so from here on the object, and
    // the kind noted for the whole process, is PostScript.
    EXPECT_EQ(ui->PublishDriverInterface(both.get()), S_OK);
    EXPECT_TRUE(ui->IsPostScript());
    EXPECT_EQ(Qvpf::IsPostScriptCore(), Qvpf::kPostScriptCore);
    EXPECT_FALSE(ui->HoldsCoreUI());
    // Refused even though it is the other kind of helper: the object holds one helper of either
    // kind, not one of each.
    EXPECT_EQ(ui->PublishDriverInterface(uni.get()), E_FAIL) << "a helper is held already";
    // The core's user interface has a place of its own, which is free until this call and takes
    // one object.
    EXPECT_EQ(ui->PublishDriverInterface(coreUI.get()), S_OK);
    EXPECT_TRUE(ui->HoldsCoreUI());
    EXPECT_EQ(ui->PublishDriverInterface(coreUI.get()), E_FAIL) << "a second core UI";
    // The refused calls in between have not changed the helper that was chosen first.
    EXPECT_TRUE(ui->IsPostScript());
}

// Only the answered indexes reach the capability handler; the first one makes it, and an
// initialisation makes the handler for the device when none is held.
TEST(IOemUITest, CapabilityQueriesReachTheHandlerOnlyForAnsweredIndexes)
{
    for (ESampleCore kind : {ESampleCore::Unidrv, ESampleCore::PostScript}) {
        SCOPED_TRACE(CoreName(kind));
        ASSERT_EQ(QvSample::InstallSamplePrinter(QvSample::DefaultSamplesDir(),
                                                 QvSample::DefaultModulesDir(), kind),
                  DWORD{ERROR_SUCCESS});
        std::u16string name(QvSample::PrinterNameOf(kind));
        Qvpf::CPrinterHandle printer;
        ASSERT_TRUE(OpenPrinterW(name.data(), printer.Out(), nullptr));
        std::string why;
        const auto core = QvEmu::CPrintCore::Open(printer.Get(), why);
        ASSERT_TRUE(core) << why;
        std::vector<BYTE> devmode = core->DefaultDevmode(0);
        auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
        const auto size = static_cast<DWORD>(devmode.size());
        const bool postScript = kind == ESampleCore::PostScript;
        const auto ps = core->HelperPS(dm, size);
        const auto uni = core->HelperUni(dm, size);
        // The cast gives both branches the same type; the pointer is borrowed, and ps and uni keep
        // owning the helpers.
        IUnknown* helper = postScript ? static_cast<IUnknown*>(ps.get()) : uni.get();
        ASSERT_NE(helper, nullptr);

        Qvpf::CComOwner<Qvpf::IOemUI> ui(new Qvpf::IOemUI);
        ASSERT_EQ(ui->PublishDriverInterface(helper), S_OK);
        DWORD result = 0;
        // The answered indexes differ by core, so each gets one that its plug-in leaves alone:
        // DC_BINS under PostScript and DC_FIELDS under Unidrv.
        const WORD unanswered = postScript ? WORD{DC_BINS} : WORD{DC_FIELDS};
        EXPECT_EQ(ui->DeviceCapabilities(nullptr, printer.Get(), nullptr, unanswered, nullptr, dm,
                                         nullptr, 0, &result),
                  E_NOTIMPL);
        // A declined index must not make the handler, so there is none yet.
        EXPECT_EQ(ui->CapsHandler(), nullptr);
        EXPECT_EQ(ui->DeviceCapabilities(nullptr, printer.Get(), nullptr, DC_PAPERS, nullptr, dm,
                                         nullptr, 0, nullptr),
                  E_NOTIMPL)
            << "no result to answer into";
        // There is no output buffer, so this asks for the number of papers. The count comes back
        // in result, while the return value is kCapsListSuccess and not S_OK.
        EXPECT_EQ(ui->DeviceCapabilities(nullptr, printer.Get(), nullptr, DC_PAPERS, nullptr, dm,
                                         nullptr, 0, &result),
                  Qvpf::kCapsListSuccess)
            << "the plug-in counts the papers";
        EXPECT_GT(result, 0u);
        ASSERT_NE(ui->CapsHandler(), nullptr);
        // A query makes the ordinary handler; the one for the device is made by the initialisation
        // further down.
        EXPECT_EQ(dynamic_cast<Qvpf::CDevCaps_HandlerForDevice*>(ui->CapsHandler()), nullptr);

        // With the printer's default DEVMODE, the handler for the device models its own
        // settings on it.
        const Qvpf::CPrinterHandle admin = Qvpf::OpenPrinterWithFullAccess(printer.Get());
        ASSERT_TRUE(admin);
        std::vector<BYTE> two(8192);
        DWORD needed = 0;
        ASSERT_TRUE(GetPrinterW(admin.Get(), 2, two.data(), 8192, &needed));
        // Copies the structure alone. Its strings still lie in the buffer it was read into, so
        // that buffer has to last until SetPrinterW has returned.
        auto info = *reinterpret_cast<PRINTER_INFO_2W*>(two.data());
        info.pDevMode = dm;
        ASSERT_TRUE(SetPrinterW(admin.Get(), 2, reinterpret_cast<BYTE*>(&info), 0));
        // Needs a new object: the first one already holds a handler from the queries, and the
        // initialisation makes the device handler only when none is held.
        Qvpf::CComOwner<Qvpf::IOemUI> fresh(new Qvpf::IOemUI);
        ASSERT_EQ(fresh->PublishDriverInterface(helper), S_OK);
        EXPECT_EQ(fresh->PrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0), S_OK);
        const auto* device = dynamic_cast<Qvpf::CDevCaps_HandlerForDevice*>(fresh->CapsHandler());
        ASSERT_NE(device, nullptr);
        // The device handler works on a model of its own, separate from the object's, so its
        // settings can start from the printer's default DEVMODE without touching those of the
        // object.
        EXPECT_TRUE(device->OwnsManager());
        EXPECT_NE(device->Manager(), &fresh->Manager());
    }
}

} // namespace
