// The Unidrv stand-in's render side with the probe plug-in: loading, jobs, aborts, resets,
// unloading, the DEVMODE it composes, escapes, and what the spooler does with the job's bytes.
#include "platform/printcore/internal/UnidrvRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/WinGdi.h"
#include "platform/WinOemUni.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuRender.h"
#include "platform/emu/EmuSpooler.h"
#include "tests/platform/printcore/RenderTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

using QvTest::CallsNamed;
using QvTest::PluginCallNames;
using QvTest::ProbeJobLines;

// Runs a complete one-page document with a single line on it and returns the job number. The
// checks are EXPECT because ASSERT needs a function that returns nothing, so a failed call is
// reported and the remaining calls still run.
int PrintOnePage(HDC dc, const char16_t* name = u"doc")
{
    DOCINFOW info{sizeof(DOCINFOW), name, nullptr, nullptr, 0};
    const int job = StartDocW(dc, &info);
    EXPECT_GT(job, 0);
    EXPECT_GT(StartPage(dc), 0);
    MoveToEx(dc, 10, 10, nullptr);
    LineTo(dc, 50, 10);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    return job;
}

// Names of the calls between the first of `from` and the next `to`, both kept.
std::vector<std::string> Between(const std::vector<std::string>& names, const std::string& from,
                                 const std::string& to)
{
    // The search for `to` starts at the match of `from`, so an earlier `to` is ignored. With no
    // `from` in the list, both iterators are the end and the result is empty; with no `to`, the
    // result runs through the last name.
    auto first = std::find(names.begin(), names.end(), from);
    auto last = std::find(first, names.end(), to);
    return {first, last == names.end() ? last : last + 1};
}

// The printer is installed before each test body, so a test can create a DC straight away. Tests
// that call for a fresh machine lose this printer and have to install their own.
class UnidrvRenderTest : public testing::Test
{
protected:
    void SetUp() override { QvTest::InstallProbePrinter(); }
};

} // namespace

TEST_F(UnidrvRenderTest, LoadsThePluginAsTheCoreDoesAndUnloadsItWithNothingLeft)
{
    HDC dc = QvTest::CreateProbeDc();
    ASSERT_NE(dc, nullptr);
    // The order matters beyond this comparison, because the checks below pick calls by index: 5 is
    // the first GetInfo, 9 the first DevMode, 10 EnableDriver, 12 the first GetPDEVAdjustment and
    // 15 DriverDMS. A call added to or removed from the sequence shifts them.
    const std::vector<std::string> loading = {"LoadLibrary",
                                              "DllGetClassObject",
                                              "CreateInstance",
                                              "IClassFactory::Release",
                                              "PublishDriverInterface",
                                              "GetInfo",
                                              "GetInfo",
                                              "GetInfo",
                                              "PublishDriverInterface",
                                              "DevMode",
                                              "EnableDriver",
                                              "DevMode",
                                              "GetPDEVAdjustment",
                                              "GetPDEVAdjustment",
                                              "EnablePDEV",
                                              "DriverDMS"};
    EXPECT_EQ(PluginCallNames(), loading);
    const auto calls = QvEmu::PluginCalls();
    EXPECT_NE(calls[0].arguments.find("qvprobe.dll"), std::string::npos);
    // The first GUID is the class asked for, the second is IID_IClassFactory. The plug-in object
    // itself comes from the factory in the next call, which is why the factory is released right
    // after CreateInstance.
    EXPECT_EQ(calls[1].arguments, "{6D6ABF26-9F38-11D1-882A-00C04FB961EC} "
                                  "{00000001-0000-0000-C000-000000000046}");
    EXPECT_EQ(calls[2].arguments, "{4E4A7747-BC76-4AED-ACC8-C76AF22AAD43}");
    EXPECT_EQ(calls[5].result, "S_OK 0x51505242"); // the probe's signature
    EXPECT_EQ(calls[9].result, "S_OK 24");         // OEMDM_SIZE
    EXPECT_EQ(calls[10].result, "S_OK functions=25");
    // The device calls are the first device's; GetPDEVAdjustment comes before EnablePDEV.
    for (size_t i = 12; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].device, calls[12].device);
    EXPECT_EQ(calls.back().result, "S_OK 0x3A5EF");
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300); // the probe's resolution
    EXPECT_EQ(GetDeviceCaps(dc, NUMFONTS), 2);

    // Emptying the record here leaves only the teardown calls for the next comparison.
    QvEmu::ClearRenderRecord();
    ASSERT_TRUE(DeleteDC(dc));
    // Teardown runs from the inside out: the device is disabled before the driver, the object is
    // released after both, and only then is the DLL asked whether it may go.
    EXPECT_EQ(PluginCallNames(), (std::vector<std::string>{"DisablePDEV", "DisableDriver",
                                                           "Release", "DllCanUnloadNow"}));
    // The last call is DllCanUnloadNow, where S_OK means no object of the DLL is still in use. A
    // leaked reference on the plug-in object would show up here.
    EXPECT_EQ(QvEmu::PluginCalls().back().result, "S_OK");
    const QvEmu::CEngineObjects left = QvEmu::EngineObjects();
    EXPECT_EQ(left.surfaces, 0u);
    EXPECT_EQ(left.palettes, 0u);
    EXPECT_EQ(left.paths, 0u);
    EXPECT_EQ(left.clips, 0u);
    EXPECT_EQ(left.realizedBrushes, 0u);
    EXPECT_EQ(left.fonts, 0u);
    // Compares the running totals as well as the number of palettes still alive, so every palette
    // made has to be matched by a deletion.
    EXPECT_EQ(left.palettesMade, left.palettesDeleted);
}

TEST_F(UnidrvRenderTest, AJobGoesFromStartDocToEndDocIntoTheJobFile)
{
    HDC dc = QvTest::CreateProbeDc();
    ASSERT_NE(dc, nullptr);
    // Drops the calls made while loading, so the names below belong to the job alone.
    QvEmu::ClearRenderRecord();
    const int job = PrintOnePage(dc, u"Report");
    const auto names = PluginCallNames();
    // Both ends are kept by the helper, so a two-element result means that no other plug-in call
    // comes between the start of the document and the start of its page.
    EXPECT_EQ(Between(names, "DrvStartDoc", "DrvStartPage"),
              (std::vector<std::string>{"DrvStartDoc", "DrvStartPage"}));
    EXPECT_EQ(CallsNamed("DrvStartDoc")[0].arguments, "doc=\"Report\" job=" + std::to_string(job));
    EXPECT_EQ(names.back(), "DrvEndDoc");
    EXPECT_EQ(CallsNamed("DrvEndDoc")[0].arguments, "flags=0x0");
    EXPECT_EQ(CallsNamed("DrvSendPage").size(), 1u);
    // The probe wrote through WritePrinter and through the core's DrvWriteSpoolBuf.
    const auto lines = ProbeJobLines();
    // The fixed positions checked below need this many lines; the count is a minimum because the
    // drawing on the page adds lines of its own.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "StartDoc job=" + std::to_string(job) + " doc=Report");
    EXPECT_EQ(lines[1], "StartPage");
    EXPECT_EQ(lines.back(), "EndDoc flags=0");
    const auto writes = QvEmu::PrinterWrites();
    // Each line of the job file must come from exactly one write, which lets the loop pair them by
    // index.
    ASSERT_EQ(writes.size(), lines.size());
    for (size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].jobId, static_cast<DWORD>(job));
        // The extra byte is the line ending, which the split lines no longer carry: "StartPage"
        // has 9 characters and is written as 10 bytes.
        EXPECT_EQ(writes[i].requested, lines[i].size() + 1);
        EXPECT_EQ(writes[i].written, writes[i].requested);
    }
    DeleteDC(dc);
}

TEST_F(UnidrvRenderTest, AbortDocDiscardsTheJobAndToldThePlugin)
{
    HDC dc = QvTest::CreateProbeDc();
    ASSERT_NE(dc, nullptr);
    DOCINFOW info{sizeof(DOCINFOW), u"aborted", nullptr, nullptr, 0};
    const int job = StartDocW(dc, &info);
    ASSERT_GT(job, 0);
    ASSERT_GT(StartPage(dc), 0);
    Rectangle(dc, 10, 10, 100, 100);
    // Cleared with the page still open and already drawn on, so whatever is recorded next is
    // caused by the abort.
    QvEmu::ClearRenderRecord();
    EXPECT_GT(AbortDoc(dc), 0);
    // The open page is dropped, not finished: there is no DrvSendPage before DrvEndDoc.
    EXPECT_EQ(PluginCallNames(), (std::vector<std::string>{"DrvEndDoc"}));
    EXPECT_EQ(CallsNamed("DrvEndDoc")[0].arguments, "flags=0x1"); // ED_ABORTDOC
    EXPECT_FALSE(std::filesystem::exists(QvTest::HostPath(QvTest::kProbeJob)));
    HANDLE printer = nullptr;
    std::u16string name(QvTest::kProbePrinter);
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    DWORD needed = 0;
    EXPECT_FALSE(GetJobW(printer, static_cast<DWORD>(job), 1, nullptr, 0, &needed));
    ClosePrinter(printer);
    // A DC deleted inside a document aborts it the same way.
    ASSERT_GT(StartDocW(dc, &info), 0);
    // This document has no page started, so the abort on deletion is covered outside a page, while
    // the one above was inside.
    QvEmu::ClearRenderRecord();
    DeleteDC(dc);
    EXPECT_EQ(CallsNamed("DrvEndDoc").at(0).arguments, "flags=0x1");
}

TEST_F(UnidrvRenderTest, ADevmodeChangeBetweenPagesMakesANewDeviceAndHandsTheJobOver)
{
    HDC dc = QvTest::CreateProbeDc();
    ASSERT_NE(dc, nullptr);
    DOCINFOW info{sizeof(DOCINFOW), u"reset", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    // A reset is refused while a page is open, and the DC has to stay usable afterwards, since
    // EndPage is expected to succeed on it.
    EXPECT_EQ(ResetDCW(dc, nullptr), nullptr); // not inside a page
    ASSERT_GT(EndPage(dc), 0);
    // Taken before the reset, because the DC reports the new device's sizes afterwards.
    const int portraitWidth = GetDeviceCaps(dc, PHYSICALWIDTH);

    DEVMODEW landscape{};
    landscape.dmSize = sizeof(DEVMODEW);
    landscape.dmSpecVersion = DM_SPECVERSION;
    // Only the orientation is flagged, so the zeros in the other members are not taken as
    // settings.
    landscape.dmFields = DM_ORIENTATION;
    landscape.dmOrientation = DMORIENT_LANDSCAPE;
    QvEmu::ClearRenderRecord();
    ASSERT_EQ(ResetDCW(dc, &landscape), dc);
    const auto calls = QvEmu::PluginCalls();
    std::vector<std::string> names = PluginCallNames();
    // The new device is fully enabled before ResetPDEV, and the old one is disabled last.
    // ResetPDEV carries state from the old device to the new, so both have to exist while it runs.
    EXPECT_EQ(Between(names, "GetPDEVAdjustment", "DisablePDEV"),
              (std::vector<std::string>{"GetPDEVAdjustment", "GetPDEVAdjustment", "EnablePDEV",
                                        "DriverDMS", "ResetPDEV", "DisablePDEV"}));
    const auto reset = CallsNamed("ResetPDEV").at(0);
    const auto disabled = CallsNamed("DisablePDEV").at(0);
    EXPECT_NE(reset.device, disabled.device); // the old device goes
    // Turning the sheet swaps its sides, so the former width is now the height.
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), portraitWidth);

    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    // The document began on the old device but must be ended on the new one, the device ResetPDEV
    // was recorded on.
    EXPECT_EQ(CallsNamed("DrvEndDoc").at(0).device, reset.device);
    const auto lines = ProbeJobLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ResetPDEV orientation=2"), lines.end());
    // One page was sent before the reset and one after it. Finding both in the same file shows
    // that the job went on and was not started again.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "SendPage"), 2);
    DeleteDC(dc);
}

TEST_F(UnidrvRenderTest, AnApplicationsDevmodeIsMergedAndAForeignPrivatePartConverted)
{
    // A DEVMODE carrying the core's block and a private part of another size.
    HDC first = QvTest::CreateProbeDc();
    ASSERT_NE(first, nullptr);
    DeleteDC(first);
    HANDLE printer = nullptr;
    std::u16string name(QvTest::kProbePrinter);
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    std::string error;
    const auto core = QvEmu::CPrintCore::Open(printer, error);
    ClosePrinter(printer);
    ASSERT_TRUE(core) << error;
    // The probe's own private size is 24, as the loading test shows. That size is merged directly,
    // 40 bytes are converted first and then merged, and with no private part neither call is made.
    const struct
    {
        WORD privateSize;
        std::vector<std::string> modes;
    } cases[] = {
        {24, {"OEMDM_MERGE"}},
        {40, {"OEMDM_CONVERT", "OEMDM_MERGE"}},
        {0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.privateSize);
        std::vector<BYTE> devmode = core->DefaultDevmode(c.privateSize);
        // Points into the vector, which therefore has to outlive the creation of the DC.
        auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
        dm->dmFields |= DM_COPIES;
        dm->dmCopies = 3;
        QvEmu::ClearRenderRecord();
        HDC dc = QvTest::CreateProbeDc(dm);
        ASSERT_NE(dc, nullptr);
        std::vector<std::string> modes;
        // DevMode is called for other purposes as well, so only calls whose arguments begin with
        // one of the two modes count. The text is cut at the first space to leave the bare mode
        // name.
        for (const auto& call : CallsNamed("DevMode"))
            if (call.arguments.rfind("OEMDM_CONVERT", 0) == 0 ||
                call.arguments.rfind("OEMDM_MERGE", 0) == 0)
                modes.push_back(call.arguments.substr(0, call.arguments.find(' ')));
        EXPECT_EQ(modes, c.modes);
        DeleteDC(dc);
    }
    // Sizes beyond the public part are refused.
    DEVMODEW bad{};
    // A DEVMODEW is 220 bytes, so this size claims far more memory than the pointer has behind it.
    bad.dmSize = 4000;
    EXPECT_EQ(QvTest::CreateProbeDc(&bad), nullptr);
}

TEST_F(UnidrvRenderTest, AnUnusableDriverGivesNoDcAndSaysWhy)
{
    namespace fs = std::filesystem;
    // Three ways to have no plug-in: the ini file is absent, it names no DLL, or it names a DLL
    // that does not exist. All have to end in the same error.
    const struct
    {
        const char16_t* ini;
        const char* text;
        DWORD error;
    } cases[] = {
        {u"Missing.ini", nullptr, ERROR_MOD_NOT_FOUND},
        {u"Empty.ini", "[OEMFiles]\r\n", ERROR_MOD_NOT_FOUND},
        {u"Other.ini", "[OEMFiles]\r\nOEMDriverFile1=nosuch.dll\r\n", ERROR_MOD_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.text != nullptr ? c.text : "no file"));
        // Discards the printer from SetUp and the previous case, so that the printer installed
        // next is the only one and refers to this case's ini file.
        QvEmu::UseFreshMachine();
        QvTest::InstallProbePrinter({}, c.ini);
        if (c.text != nullptr)
            QvTest::WriteHostFile(
                std::u16string(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\") + c.ini, c.text);
        // Cleared first, so the error read below can only come from the failed creation.
        SetLastError(0);
        EXPECT_EQ(QvTest::CreateProbeDc(), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A PostScript printer: only the Unidrv render side is emulated.
    QvEmu::UseFreshMachine();
    QvEmu::CDriverSpec ps;
    ps.name = u"PS";
    ps.filesToCopy = {QvTest::SourceDir() / "samples" / "QVVantorC7.ppd"};
    ps.driverPath = u"pscript5.dll";
    ps.dataFile = u"QVVantorC7.ppd";
    ps.dependentFiles = {u"QVVantorC7.ppd"};
    ASSERT_EQ(QvEmu::InstallDriver(ps), static_cast<DWORD>(ERROR_SUCCESS));
    QvEmu::CPrinterSpec spec;
    spec.name = u"PS";
    spec.driverName = u"PS";
    spec.port = u"C:\\ps.prn";
    ASSERT_EQ(QvEmu::AddPrinter(spec), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(CreateDCW(nullptr, u"PS", nullptr, nullptr), nullptr);
    // The printer itself was installed successfully, so the refusal must be about the kind of
    // driver and differs from the missing-module error above.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST_F(UnidrvRenderTest, ExtEscapeReachesThePluginsDrvEscape)
{
    HDC dc = QvTest::CreateProbeDc();
    ASSERT_NE(dc, nullptr);
    const DWORD echo = 0x5150, unknown = 0x7777;
    // For QUERYESCSUPPORT the input is the number of the escape being asked about, passed as a
    // 4-byte value.
    EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 4, reinterpret_cast<LPCSTR>(&echo), 0, nullptr), 1);
    EXPECT_EQ(ExtEscape(dc, QUERYESCSUPPORT, 4, reinterpret_cast<LPCSTR>(&unknown), 0, nullptr), 0);
    char out[8] = {};
    // Returns the number of bytes echoed. Five bytes go into a zeroed buffer of eight, so out[5]
    // is still zero and ends the string for the comparison below.
    EXPECT_EQ(ExtEscape(dc, static_cast<int>(echo), 5, "hello", sizeof(out), out), 5);
    EXPECT_STREQ(out, "hello");
    // Two queries and one echo: the query for the unknown escape also went to the plug-in, so the
    // 0 was its own answer.
    EXPECT_EQ(CallsNamed("DrvEscape").size(), 3u);
    // Buffers that do not match their sizes never reach the plug-in.
    QvEmu::ClearRenderRecord();
    // Claims five input bytes but passes no buffer.
    EXPECT_EQ(ExtEscape(dc, static_cast<int>(echo), 5, nullptr, 0, nullptr), 0);
    EXPECT_TRUE(CallsNamed("DrvEscape").empty());
    // A memory DC has no printer driver behind it, so even the escape the probe supports is
    // answered with 0.
    HDC memory = CreateCompatibleDC(nullptr);
    EXPECT_EQ(ExtEscape(memory, QUERYESCSUPPORT, 4, reinterpret_cast<LPCSTR>(&echo), 0, nullptr),
              0);
    DeleteDC(memory);
    DeleteDC(dc);
}

TEST_F(UnidrvRenderTest, SpoolBufferWritesReportShortAndFailedWrites)
{
    HDC dc = QvTest::CreateProbeDc();
    ASSERT_NE(dc, nullptr);
    DOCINFOW info{sizeof(DOCINFOW), u"faults", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    // The next write is short, the one after the next line fails; later ones go through.
    QvEmu::ClearPrinterWrites();
    QvEmu::FailPrinterWrites(QvEmu::EWriteFault::Short, 0, 1, 4);
    Rectangle(dc, 10, 10, 20, 20);
    // The number of writes so far is also the index of the next one, which is the write made to
    // fail.
    const size_t before = QvEmu::PrinterWrites().size();
    QvEmu::FailPrinterWrites(QvEmu::EWriteFault::Fail, 0, 1, 0, ERROR_DISK_FULL);
    Rectangle(dc, 30, 30, 40, 40);
    Rectangle(dc, 50, 50, 60, 60);
    const auto writes = QvEmu::PrinterWrites();
    // Exactly two more writes for two rectangles: the failed one is not tried again.
    ASSERT_EQ(writes.size(), before + 2);
    // A short write still reports success; only the written count, 4, tells it from a full one.
    EXPECT_TRUE(writes[0].result);
    EXPECT_EQ(writes[0].written, 4u);
    EXPECT_LT(writes[0].written, writes[0].requested);
    EXPECT_FALSE(writes[before].result);
    EXPECT_EQ(writes[before].error, static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(writes[before].written, 0u);
    EXPECT_TRUE(writes.back().result);
    EXPECT_EQ(writes.back().written, writes.back().requested);
    EndPage(dc);
    EndDoc(dc);
    // The job holds the short write's four bytes, nothing of the failed line, then the last.
    const auto lines = ProbeJobLines();
    // StartDoc, StartPage, one joined drawing line, SendPage and EndDoc.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "StartPage");
    // The short write left "Stro" without a line ending, so the next line to succeed continues
    // right behind it.
    EXPECT_EQ(lines[2].rfind("StroStrokeAndFillPath", 0), 0u);
    // Device coordinates reach the plug-in in sixteenths of a pixel: 50 * 16 = 800, the third
    // rectangle's corner. The failed second one would have shown 480.
    EXPECT_NE(lines[2].find("first=(800,800)"), std::string::npos);
    EXPECT_EQ(lines[3], "SendPage");
    DeleteDC(dc);
}

TEST_F(UnidrvRenderTest, AJobIsRecordedInTheDataTypeGdiSpoolsIt)
{
    const struct
    {
        const char16_t* asked;
        bool rawOnly;
        const char16_t* recorded; // null: StartDoc fails
    } cases[] = {
        {nullptr, false, u"RAW"},
        {u"emf", false, u"NT EMF 1.008"},
        {u"EMF", false, u"NT EMF 1.008"},
        // A printer without EMF spooling gets the job rendered at once.
        {u"emf", true, u"RAW"},
        {u"NT EMF 1.006", false, u"NT EMF 1.006"},
        {u"bogus", false, nullptr},
    };
    std::u16string name(QvTest::kProbePrinter);
    // Changing the printer's attributes through SetPrinter needs more than the default access.
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &access));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        DWORD needed = 0;
        // The first call only asks for the size; the second fills a buffer of that size.
        GetPrinterW(printer, 2, nullptr, 0, &needed);
        std::vector<BYTE> info(needed);
        ASSERT_TRUE(GetPrinterW(printer, 2, info.data(), needed, &needed));
        auto* record = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
        // The bit is set or cleared explicitly in each case, because the change stays on the
        // printer: the case after the raw-only one needs it off again.
        record->Attributes = c.rawOnly ? record->Attributes | PRINTER_ATTRIBUTE_RAW_ONLY
                                       : record->Attributes & ~PRINTER_ATTRIBUTE_RAW_ONLY;
        ASSERT_TRUE(SetPrinterW(printer, 2, info.data(), 0));

        HDC dc = QvTest::CreateProbeDc();
        ASSERT_NE(dc, nullptr);
        DOCINFOW doc{sizeof(DOCINFOW), u"typed", nullptr, c.asked, 0};
        const int job = StartDocW(dc, &doc);
        if (c.recorded == nullptr) {
            EXPECT_EQ(job, SP_ERROR);
        } else {
            ASSERT_GT(job, 0);
            // The job is read before EndDoc, while it is certain to be still in the queue.
            GetJobW(printer, static_cast<DWORD>(job), 1, nullptr, 0, &needed);
            std::vector<BYTE> jobInfo(needed);
            ASSERT_TRUE(
                GetJobW(printer, static_cast<DWORD>(job), 1, jobInfo.data(), needed, &needed));
            EXPECT_EQ(std::u16string(reinterpret_cast<JOB_INFO_1W*>(jobInfo.data())->pDatatype),
                      c.recorded);
            EXPECT_GT(EndDoc(dc), 0);
        }
        DeleteDC(dc);
    }
    ClosePrinter(printer);
}
