// The device-status program launcher: what it needs to start, its command line, and the values
// it leaves under "Printer Bidi", written in order up to the first that fails.
#include "ui/outside/CBidiExe.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/datamgr/CDataMgr.h"
#include "core/storage/PerPrinterUserKey.h"
#include "core/util/FileHelpers.h"
#include "tests/core/model/ModelTestSupport.h"
#include "core/util/CHandleOwner.h"
#include "tools/sample/SamplePrinter.h"
#include "platform/WinFile.h"
#include "platform/WinShell.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuProcess.h"
#include "platform/emu/EmuSpooler.h"

namespace {

using namespace Qvpf;

// Fixed settings and description values.
class CFixedManager : public QvTest::CTestModelMgr
{
public:
    // Settings answered by GetCurrentOptionString. A test takes a setting away by erasing its key,
    // which turns the lookup into E_FAIL.
    std::map<std::string, std::string> options;
    // Description values, keyed exactly as they are asked for, star and colon included, as in
    // "*BidiEXE:".
    std::map<std::string, std::string> values;
    // Borrowed: this class stores the handle and hands it back but does not close it.
    HANDLE printer = nullptr;

    void SetPrinter(HANDLE handle) override { printer = handle; }
    HANDLE GetPrinter() const override { return printer; }
    HRESULT GetCurrentOptionString(const std::string& keyword, std::string& option) override
    {
        // A missing keyword fails and leaves the caller's string untouched. A keyword stored with
        // an empty string is still found and gives S_OK.
        const auto found = options.find(keyword);
        if (found == options.end())
            return E_FAIL;
        option = found->second;
        return S_OK;
    }
    HRESULT GetDescriptionValue(const std::string& keyword, std::string& value) override
    {
        const auto found = values.find(keyword);
        if (found == values.end())
            return E_FAIL;
        value = found->second;
        return S_OK;
    }
};

// Joins an emulated printer to a data manager whose answers come from the two maps of m_manager.
// Tests edit those maps between calls to remove or replace one input at a time, and SetUp fills
// them afresh for each test.
class CBidiExeTest : public ::testing::Test
{
protected:
    // The sample's driver under a printer named with spaces, opened with every right, as at the
    // printer's initialisation: its per-user key needs a PRNID.
    void SetUp() override
    {
        const QvSample::ESampleCore core = QvSample::ESampleCore::Unidrv;
        ASSERT_EQ(QvSample::InstallSamplePrinter(QvSample::DefaultSamplesDir(),
                                                 QvSample::DefaultModulesDir(), core),
                  DWORD{ERROR_SUCCESS});
        QvEmu::CPrinterSpec spec;
        spec.name = u"Front Desk QV 7";
        spec.driverName = QvSample::DriverNameOf(core);
        spec.port = u"IP_10.0.0.7";
        ASSERT_EQ(QvEmu::AddPrinter(spec), DWORD{ERROR_SUCCESS});
        PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
        // OpenPrinterW takes a non-const name, hence data() rather than c_str().
        ASSERT_TRUE(OpenPrinterW(spec.name.data(), m_printer.Out(), &access));
        m_data.SetDeviceModelMgr(&m_manager);
        m_data.SetPrinter(m_printer.Get());
        m_manager.options = {{"NetworkAddress", "10.0.0.7"}, {"CommunityName", "public"}};
        m_manager.values = {{"*BidiEXE:", "QVStatus.exe"},
                            {"*BidiDAT:", "QVStatus.dat"},
                            {"*DeviceDLL:", "QVZVantorC7.dll"}};
    }
    HANDLE Printer() const { return m_printer.Get(); }

    // Declares the sample's driver again with a help file among its dependent files.
    void AddHelpFile()
    {
        // The first call passes no buffer and serves only to learn the size, so its result is
        // ignored; the second call must succeed.
        DWORD needed = 0;
        (void)GetPrinterDriverW(Printer(), nullptr, 3, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        ASSERT_TRUE(GetPrinterDriverW(Printer(), nullptr, 3, buffer.data(), needed, &needed));
        // The strings of this structure lie inside buffer, so buffer has to live until the names
        // have been copied into spec.
        const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
        // Keeps what follows the last backslash. Without a backslash rfind gives npos, and npos +
        // 1 wraps to 0, so the whole text is kept; a null path gives an empty name.
        auto nameOf = [](const char16_t* path) {
            const std::u16string text = path != nullptr ? path : u"";
            return text.substr(text.rfind(u'\\') + 1);
        };
        QvEmu::CDriverSpec spec;
        spec.name = info->pName;
        spec.driverPath = nameOf(info->pDriverPath);
        spec.dataFile = nameOf(info->pDataFile);
        spec.configFile = nameOf(info->pConfigFile);
        spec.datatype = u"RAW";
        // The dependent files are strings laid end to end, closed by an empty one. Each step skips
        // a string and its terminator: from "a.dll" the pointer moves on by 5 + 1 characters.
        for (const char16_t* file = info->pDependentFiles; file != nullptr && *file != 0;
             file += std::u16string(file).size() + 1)
            spec.dependentFiles.push_back(nameOf(file));
        spec.dependentFiles.push_back(u"QVVantorC7Help.chm");
        const std::u16string help = QvEmu::DriverFolder() + u"\\QVVantorC7Help.chm";
        const HANDLE file = CreateFileW(help.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null.
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        (void)CloseHandle(file);
        ASSERT_EQ(QvEmu::InstallDriver(spec), static_cast<DWORD>(ERROR_SUCCESS));
    }

    // The values now under "Printer Bidi", by name.
    std::map<std::u16string, std::u16string> Written()
    {
        std::map<std::u16string, std::u16string> written;
        // A name that cannot be read is left out of the map, so comparing the whole map also
        // proves which values are absent. A new value that WriteSettings writes must be added
        // here, or the tests will not notice it.
        for (const char16_t* name : {u"DeviceAddress", u"SNMPCNString", u"DataFileName",
                                     u"QuillonFileName", u"HelpFileID"}) {
            if (std::u16string value; ReadPerPrinterUserString(Printer(), kBidiSubKey, name, value))
                written[name] = value;
        }
        // The interval is a DWORD while the map holds strings: 10 becomes "10" and any other
        // number "other", which no expected map contains.
        if (DWORD interval = 0;
            ReadPerPrinterUserDword(Printer(), kBidiSubKey, u"PollingInterval", interval))
            written[u"PollingInterval"] = interval == 10 ? u"10" : u"other";
        return written;
    }

    // Members are destroyed in reverse order, so the handle and m_manager both outlive m_data,
    // which was given them in SetUp.
    Qvpf::CPrinterHandle m_printer;
    CFixedManager m_manager;
    CDataMgr m_data;
};

TEST_F(CBidiExeTest, ProgramBesideTheDescriptionGetsThePrinterNameInQuotes)
{
    CBidiExe bidi;
    ASSERT_TRUE(bidi.Initialize(m_data));
    EXPECT_EQ(bidi.ProgramPath(), QvEmu::DriverFolder() + u"\\QVStatus.exe");
    EXPECT_EQ(bidi.PrinterName(), u"Front Desk QV 7");
    // The quotes keep a name with spaces together as one argument.
    EXPECT_EQ(bidi.Parameters(false), u"\"Front Desk QV 7\"");
    EXPECT_FALSE(bidi.Launch(true)) << "no program there yet";
    const HANDLE program = CreateFileW(bidi.ProgramPath().c_str(), GENERIC_WRITE, 0, nullptr,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(program, INVALID_HANDLE_VALUE);
    (void)CloseHandle(program);
    EXPECT_TRUE(bidi.Launch(true));
    // ShellExecute reports failure with a value of 32 or less, so a scripted 2 makes this launch
    // fail although the program file now exists.
    QvEmu::ScriptShellResults({2});
    EXPECT_FALSE(bidi.Launch(false));
    const std::vector<QvEmu::CShellExecution> runs = QvEmu::ShellExecutions();
    // The launch that failed for want of a program is recorded too, at index 0, so the successful
    // one is runs[1] and the scripted failure runs[2].
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].verb, u"");
    EXPECT_EQ(runs[1].file, bidi.ProgramPath());
    // Launch(true) adds " -u" after the quoted name; Launch(false) passes the name alone.
    EXPECT_EQ(runs[1].parameters, u"\"Front Desk QV 7\" -u");
    EXPECT_EQ(runs[1].directory, u"");
    EXPECT_EQ(runs[1].show, SW_SHOW);
    EXPECT_EQ(runs[2].parameters, u"\"Front Desk QV 7\"");

    // Without the keyword, or with a folder in it, nothing can be started.
    for (const char* program : {"", "..\\QVStatus.exe", "C:\\Tools\\QVStatus.exe"}) {
        // An empty value is found yet refused, a different case from the erased keyword below,
        // where the lookup itself fails.
        m_manager.values["*BidiEXE:"] = program;
        EXPECT_FALSE(CBidiExe().Initialize(m_data)) << program;
    }
    m_manager.values.erase("*BidiEXE:");
    EXPECT_FALSE(CBidiExe().Initialize(m_data));
    CDataMgr noPrinter;
    noPrinter.SetDeviceModelMgr(&m_manager);
    EXPECT_FALSE(CBidiExe().Initialize(noPrinter));
}

TEST_F(CBidiExeTest, WriteSettingsStopsAtItsFirstFailure)
{
    std::map<std::u16string, std::u16string> all = {{u"DeviceAddress", u"10.0.0.7"},
                                                     {u"SNMPCNString", u"public"},
                                                     {u"DataFileName", u"QVStatus.dat"},
                                                     {u"QuillonFileName", u"QVZVantorC7.dll"},
                                                     {u"PollingInterval", u"10"}};
    // Without the device library's name: everything before its value.
    m_manager.values.erase("*DeviceDLL:");
    // The write fails at QuillonFileName. The three values before it stay written, with no
    // rollback, and PollingInterval after it is never reached.
    EXPECT_FALSE(CBidiExe::WriteSettings(Printer(), kBidiSubKey, m_data));
    std::map<std::u16string, std::u16string> expected = all;
    expected.erase(u"QuillonFileName");
    expected.erase(u"PollingInterval");
    EXPECT_EQ(Written(), expected);

    // With it, everything, the help file being the driver's first.
    m_manager.values["*DeviceDLL:"] = "QVZVantorC7.dll";
    AddHelpFile();
    EXPECT_TRUE(CBidiExe::WriteSettings(Printer(), kBidiSubKey, m_data));
    // The expected name comes from the same driver lookup instead of being fixed, so it holds even
    // if the driver lists another .chm earlier. The folder is cut off and ",11250" added, as in
    // "QVVantorC7Help.chm,11250".
    const std::u16string help = FindDependentFile(Printer(), u".chm");
    all[u"HelpFileID"] = help.substr(help.rfind(u'\\') + 1) + u",11250";
    EXPECT_EQ(Written(), all);
}

TEST_F(CBidiExeTest, APrinterWithoutACommunityNameGetsOnlyItsAddress)
{
    // The address is written before the community name is needed, so it alone remains. The file
    // names are still available from m_manager, and their absence shows that writing stopped
    // rather than skipped one value.
    m_manager.options.erase("CommunityName");
    EXPECT_FALSE(CBidiExe::WriteSettings(Printer(), kBidiSubKey, m_data));
    EXPECT_EQ(Written(),
              (std::map<std::u16string, std::u16string>{{u"DeviceAddress", u"10.0.0.7"}}));
}

} // namespace
