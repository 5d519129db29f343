// The user-interface plug-in's call trace through uiplug.dll, file line by line: the DevMode,
// DeviceCapabilities and document-sheet lines, their switch in bit 28, and the debugger text.
#include "ui/process/UiCallTrace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "ui/shell/IOemUI.h"
#include "tests/ui/UiplugDriver.h"
#include "platform/WinGdi.h"
#include "platform/WinIni.h"
#include "platform/emu/EmuSpooler.h"

namespace {

// The trace and the debug log are separate files with separate switches; several tests check that
// one was written and the other not.
constexpr char16_t kTraceFile[] = u"C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt";
constexpr char16_t kDebugLog[] = u"C:\\DEBUG_LOG\\DEBUG_LOG.txt";

// The sample printer whose driver configuration file switches the log on with these flags
// (configuration-file mode: the log folder is below the Windows drive's root), loaded.
std::unique_ptr<QvEmu::CUiDriver> OpenWithLogFlags(const char16_t* flags)
{
    if (QvSample::InstallSamplePrinter() != ERROR_SUCCESS)
        return nullptr;
    const std::u16string cfg = QvEmu::DriverFolder() + u"\\QVVantorC7.cfg";
    // The flags have to be in the file before the driver is opened, because opening already makes
    // DEVMODE calls and the first of them reads the switch.
    if (!WritePrivateProfileStringW(u"Log", u"Log", flags, cfg.c_str()))
        return nullptr;
    std::string why;
    auto driver = QvEmu::CUiDriver::Open(QvSample::kPrinterName, why);
    // A failure is reported with its reason here, but the null pointer is still returned, so each
    // caller asserts on it before use.
    EXPECT_TRUE(driver) << why;
    return driver;
}

std::vector<std::string> Lines(std::u16string_view file)
{
    const std::string text = QvTest::ReadHostFile(file);
    std::vector<std::string> lines;
    // Empty lines are kept, since each traced call ends with one. A final newline adds no extra
    // line, and a last line without one is still taken: "a\r\n\r\nb" gives "a", "" and "b".
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// One traced call: its entry lines, its exit line, the time line and the empty line after it.
std::vector<std::string> Call(const std::string& name, std::vector<std::string> entry,
                              const std::string& exit)
{
    // A call with one entry line makes five lines: name, entry, exit, time and the empty one. A
    // call without entries makes four.
    std::vector<std::string> lines{"IN <<" + name};
    for (std::string& line : entry)
        lines.push_back("IN <<" + line);
    lines.push_back("OUT>>" + exit);
    lines.push_back("OUT>>" + name + " -> Calling Time is # microseconds.");
    lines.emplace_back();
    return lines;
}

// The durations as '#', once each is seen to carry six decimals.
std::vector<std::string> WithoutDurations(std::vector<std::string> lines)
{
    // The pattern wants exactly six decimals and the end of the line. A duration written in
    // another form is not replaced, so the comparison with '#' fails and shows it.
    const std::regex duration(R"( is [0-9]+\.[0-9]{6} microseconds\.$)");
    for (std::string& line : lines)
        line = std::regex_replace(line, duration, " is # microseconds.");
    return lines;
}

TEST(UiCallTraceTest, TracedCallsLineByLine)
{
    auto driver = OpenWithLogFlags(u"0x10000000");
    ASSERT_TRUE(driver);
    (void)driver->Capability(0, nullptr);
    (void)driver->Capability(36, nullptr);
    (void)driver->Capability(DC_COPIES, nullptr);
    // Only the size and the printer are filled in. The conversion has no DEVMODE to work on and
    // declines, which the trace below records as S_FALSE.
    OEMDMPARAM empty{};
    empty.cbSize = sizeof(empty);
    empty.hPrinter = driver->Printer();
    EXPECT_NE(driver->Plugin()->DevMode(OEMDM_CONVERT, &empty), S_OK);
    (void)driver->Sheet(QvEmu::ESheetKind::Document);

    // The first two calls are not made by this test: opening the driver asks for the size and then
    // the defaults. Codes 0 and 36 lie outside the named capabilities and appear as UNKNOWN.
    // 0X80004001 is E_NOTIMPL, the plug-in's answer to each of the three queries.
    std::vector<std::vector<std::string>> calls = {
        Call("IOemUI::DevMode", {"Mode = OEMDM_SIZE"}, "IOemUI::DevMode RetValue = S_OK"),
        Call("IOemUI::DevMode", {"Mode = OEMDM_DEFAULT"}, "IOemUI::DevMode RetValue = S_OK"),
        Call("IOemUI::DeviceCapabilities", {"Capability = UNKNOWN"},
             "IOemUI::DeviceCapabilities RetValue = 0X80004001"),
        Call("IOemUI::DeviceCapabilities", {"Capability = UNKNOWN"},
             "IOemUI::DeviceCapabilities RetValue = 0X80004001"),
        Call("IOemUI::DeviceCapabilities", {"Capability = DC_COPIES"},
             "IOemUI::DeviceCapabilities RetValue = 0X80004001"),
        Call("IOemUI::DevMode", {"Mode = OEMDM_CONVERT"}, "IOemUI::DevMode RetValue = S_FALSE"),
    };
    // The sheet's four reasons, none with a sheet handler yet.
    for (int reason = 0; reason < 4; ++reason)
        calls.push_back(
            Call("IOemUI::DocumentPropertySheets", {}, "IOemUI::DocumentPropertySheets = S_OK"));
    std::vector<std::string> expected;
    for (const auto& call : calls)
        expected.insert(expected.end(), call.begin(), call.end());
    // The whole file is compared, so an additional call or a changed order fails as well as a
    // wrong line.
    EXPECT_EQ(WithoutDurations(Lines(kTraceFile)), expected);
}

TEST(UiCallTraceTest, NoTraceWithBit28Clear)
{
    // The convert dump goes to the debug log; the trace stays off.
    auto driver = OpenWithLogFlags(u"0x2000001");
    // Bits 25 and 0 are set in 0x2000001. The log is therefore active, and a missing trace file
    // cannot be put down to logging being off altogether.
    ASSERT_TRUE(driver);
    OEMDMPARAM empty{};
    empty.cbSize = sizeof(empty);
    empty.hPrinter = driver->Printer();
    (void)driver->Plugin()->DevMode(OEMDM_CONVERT, &empty);
    (void)driver->Capability(DC_COPIES, nullptr);
    const std::vector<std::string> log = Lines(kDebugLog);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "<IOemUI::DevMode OEMDM_CONVERT> in");
    // Not even an empty trace file may be left behind.
    EXPECT_FALSE(std::filesystem::exists(QvTest::HostPath(kTraceFile)));
}

// Bit 26: a document sheet writes the DEVMODE it was given before and after each of its calls.
TEST(UiCallTraceTest, TheDocumentSheetDumpsItsStateAroundEachCall)
{
    auto driver = OpenWithLogFlags(u"0x4000001");
    ASSERT_TRUE(driver);
    (void)driver->Sheet(QvEmu::ESheetKind::Document);
    // Only the title lines are gathered from the dump. Their strict in, out alternation shows that
    // one call is closed before the next begins.
    std::vector<std::string> titles;
    for (const std::string& line : Lines(kDebugLog))
        if (line.starts_with("<IOemUI::DocumentPropertySheets>"))
            titles.push_back(line);
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.size() % 2, 0u);
    for (size_t i = 0; i < titles.size(); ++i)
        EXPECT_EQ(titles[i], i % 2 == 0 ? "<IOemUI::DocumentPropertySheets> in"
                                        : "<IOemUI::DocumentPropertySheets> out");
    const std::string log = QvTest::ReadHostFile(kDebugLog);
    EXPECT_NE(log.find("<PublicDevmode>"), std::string::npos) << "the dump follows each title";
    // The device sheet dumps nothing.
    std::filesystem::remove(QvTest::HostPath(kDebugLog));
    (void)driver->Sheet(QvEmu::ESheetKind::Device);
    // The shorter text would find the title of either kind of sheet. The log was removed first, so
    // nothing from the document sheet can be found here.
    EXPECT_EQ(QvTest::ReadHostFile(kDebugLog).find("PropertySheets>"), std::string::npos);
}

// In this process: the switch is read when the first DEVMODE handler is made.
TEST(UiCallTraceTest, NothingIsTracedBeforeTheFirstDevmodeHandler)
{
    auto driver = OpenWithLogFlags(u"0x10000000");
    ASSERT_TRUE(driver);
    // Opening the driver has already traced its own calls; the file is removed so that what
    // follows comes from the object made below.
    std::filesystem::remove(QvTest::HostPath(kTraceFile));
    Qvpf::CComOwner<Qvpf::IOemUI> ui(new Qvpf::IOemUI);
    const HANDLE printer = driver->Printer();
    DWORD answer = 0;
    // The query still gives its usual answer. Only the line in the trace is missing, as no handler
    // has read the switch.
    EXPECT_EQ(ui->DeviceCapabilities(nullptr, printer, nullptr, DC_COPIES, nullptr, nullptr,
                                     nullptr, 0, &answer),
              E_NOTIMPL);
    EXPECT_FALSE(std::filesystem::exists(QvTest::HostPath(kTraceFile)));
    OEMDMPARAM size{};
    size.cbSize = sizeof(size);
    size.hPrinter = printer;
    // This call makes the handler and is itself traced in full, entry line included.
    EXPECT_EQ(ui->DevMode(OEMDM_SIZE, &size), S_OK);
    EXPECT_EQ(ui->DeviceCapabilities(nullptr, printer, nullptr, DC_COPIES, nullptr, nullptr,
                                     nullptr, 0, &answer),
              E_NOTIMPL);
    // One capability call is expected although two were made: the first is not written later, once
    // tracing is on.
    std::vector<std::string> expected =
        Call("IOemUI::DevMode", {"Mode = OEMDM_SIZE"}, "IOemUI::DevMode RetValue = S_OK");
    const auto capability = Call("IOemUI::DeviceCapabilities", {"Capability = DC_COPIES"},
                                 "IOemUI::DeviceCapabilities RetValue = 0X80004001");
    expected.insert(expected.end(), capability.begin(), capability.end());
    EXPECT_EQ(WithoutDurations(Lines(kTraceFile)), expected);
}

TEST(UiCallTraceTest, NamesAndDebuggerText)
{
    // The names run from 1 to 35; the rows just outside, 0 and 36, have none and give a null
    // pointer.
    const struct
    {
        DWORD code;
        const char* name;
    } capabilities[] = {
        {0, nullptr}, {1, "DC_FIELDS"}, {22, "DC_COLLATE"}, {35, "DC_MEDIATYPES"}, {36, nullptr}};
    for (const auto& c : capabilities) {
        SCOPED_TRACE(c.code);
        const char* name = Qvpf::CapabilityName(c.code);
        // A std::string must not be built from a null pointer, so both sides replace it by a text
        // before they are compared.
        EXPECT_EQ(name == nullptr ? std::string("(none)") : name,
                  c.name == nullptr ? std::string("(none)") : c.name);
    }
    EXPECT_EQ(Qvpf::DevModeTraceText(7), "Mode = UNKNOWN, default branch.");
    EXPECT_TRUE(Qvpf::DebugPrint("%s %d", "pages", 3));
    // The limit is 260 characters of finished text: 300 are cut and reported as false, while
    // exactly 260 still fit.
    EXPECT_FALSE(Qvpf::DebugPrint("%s", std::string(300, 'x').c_str())) << "cut at 260";
    EXPECT_TRUE(Qvpf::DebugPrint("%s", std::string(260, 'x').c_str()));
    EXPECT_FALSE(Qvpf::DebugPrint(nullptr));
}

} // namespace
