// The sample printer installs on a fresh machine with its description, configuration and strings.
#include "tools/sample/SamplePrinter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/description/CDXDSingleton.h"
#include "core/util/FileHelpers.h"
#include "core/util/PrinterData.h"
#include "platform/WinFile.h"
#include "platform/WinModule.h"
#include "platform/WinReg.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuPrintCore.h"
#include "tests/support/TestFiles.h"
#include "tools/outside/CredentialsPrompt.h"

namespace {

// Returns an empty string when the module has no such string, so a missing string and an empty one
// look the same to the caller. Text beyond 255 characters would be cut by the buffer.
std::u16string LoadText(HMODULE module, UINT id)
{
    WCHAR buffer[256] = {};
    const int length = LoadStringW(module, id, buffer, 256);
    return std::u16string(buffer, length > 0 ? length : 0);
}

} // namespace

TEST(SamplePrinterTest, InstallsOnceWithEveryDriverFile)
{
    // Tests here that need the printer install it themselves, so each can run alone or in any
    // order.
    ASSERT_EQ(QvSample::InstallSamplePrinter(), ERROR_SUCCESS);
    ASSERT_EQ(QvSample::InstallSamplePrinter(), ERROR_SUCCESS); // already there: nothing to do

    // OpenPrinterW takes a pointer to writable characters, hence the copy of the constant name.
    std::u16string name(QvSample::kPrinterName);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    for (const char16_t* extension : {u".dxd", u".dxdt", u".cfg", u".fpl"}) {
        // A char16_t does not print as a letter, so the trace shows its number: 99 for .cfg, 102
        // for .fpl, and 100 for both .dxd and .dxdt.
        SCOPED_TRACE(testing::Message() << static_cast<int>(extension[1]));
        // Not fatal, so the loop ends normally and the handle is closed below.
        EXPECT_FALSE(Qvpf::FindDependentFile(printer, extension).empty());
    }
    ClosePrinter(printer);
}

TEST(SamplePrinterTest, OutsideLibrariesAreWhereTheDriverLooksForThem)
{
    ASSERT_EQ(QvSample::InstallSamplePrinter(), ERROR_SUCCESS);
    // The driver's own: beside its other files.
    for (const char16_t* file : {u"QVZADC.dll", u"QVDFax.dll", u"QVExt.fpl"}) {
        // The third letter tells the files apart: 90 for QVZADC.dll, 68 for QVDFax.dll and 69 for
        // QVExt.fpl.
        SCOPED_TRACE(testing::Message() << static_cast<int>(file[2]));
        const std::u16string path =
            u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\" + std::u16string(file);
        EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
    }
    // The description names the two the user interface loads from the driver's folder.
    {
        std::u16string name(QvSample::kPrinterName);
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
        const auto description = Qvpf::CDXDSingleton::GetInstance().Get(printer);
        // The handle is closed before the first fatal check on the description, which is used from
        // here on without it.
        ClosePrinter(printer);
        ASSERT_NE(description, nullptr);
        for (const auto& [keyword, file] :
             {std::pair{"*DriverADCDLL:", "QVZADC.dll"}, std::pair{"*DFaxDLL:", "QVDFax.dll"}}) {
            SCOPED_TRACE(keyword);
            std::vector<Qvpf::DxdNodeRef> nodes;
            ASSERT_EQ(description->FindNodes(nullptr, keyword, nodes), S_OK);
            // Exactly one entry may name the library; a duplicate keyword in the description fails
            // here.
            ASSERT_EQ(nodes.size(), 1u);
            const char* value = description->GetNodeValue(&nodes[0]);
            ASSERT_NE(value, nullptr);
            EXPECT_STREQ(value, file);
        }
    }
    // The system's: the browser frame library by its name, the monitor client through the
    // suite's key, the prompt through COM.
    const HMODULE ieframe = LoadLibraryExW(u"ieframe.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(ieframe, nullptr);
    // Finding the export shows that the module loaded is one the driver can use, not just a file
    // of that name.
    EXPECT_NE(GetProcAddress(ieframe, "IEIsProtectedModeProcess"), nullptr);
    EXPECT_TRUE(FreeLibrary(ieframe));
    WCHAR client[128] = {};
    // The registry call counts in bytes: 128 characters make 256. The buffer starts zeroed, so a
    // shorter value stored without its terminator still ends properly.
    DWORD size = sizeof(client);
    HKEY key = nullptr;
    // KEY_WOW64_32KEY selects the 32-bit view of the registry; without it a 64-bit process would
    // look in the other view.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::u16string(QvSample::kDocMonKey).c_str(), 0,
                            KEY_READ | KEY_WOW64_32KEY, &key),
              ERROR_SUCCESS);
    ASSERT_EQ(
        RegQueryValueExW(key, u"HdmApi", nullptr, nullptr, reinterpret_cast<BYTE*>(client), &size),
        ERROR_SUCCESS);
    RegCloseKey(key);
    // Loads whatever the registry value names, so the value and the file it points to are checked
    // together.
    const HMODULE docMon = LoadLibraryW(client);
    ASSERT_NE(docMon, nullptr);
    EXPECT_NE(GetProcAddress(docMon, "HdmSetHdmDataEx"), nullptr);
    EXPECT_TRUE(FreeLibrary(docMon));
    // COM must be initialised on this thread before CoCreateInstance. S_FALSE would mean that it
    // already was, and fails the test.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    IUnknown* prompt = nullptr;
    EXPECT_EQ(CoCreateInstance(kCredentialsPromptClass, nullptr, CLSCTX_INPROC_SERVER,
                               kCredentialsPromptInterface, reinterpret_cast<void**>(&prompt)),
              S_OK);
    ASSERT_NE(prompt, nullptr);
    // The object has to be released while COM is still initialised, so this comes before
    // CoUninitialize.
    prompt->Release();
    CoUninitialize();
}

TEST(SamplePrinterTest, StringModuleAnswersInTheUiLanguageWithEnglishTablesAsFallback)
{
    ASSERT_EQ(QvSample::InstallSamplePrinter(), ERROR_SUCCESS);
    // Loaded as a data file: only its resources are used and none of its code runs.
    HMODULE strings = LoadLibraryExW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QVVC7Str.dll",
                                     nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(LoadText(strings, 1000), u"Paper Size");

    // The module stays loaded across the change, so the language has to be chosen at each string
    // lookup and not when the module is loaded.
    ASSERT_TRUE(QvEmu::SetUiLanguage(0x0407));
    EXPECT_EQ(LoadText(strings, 1000), u"Papierformat");
    // Languages fall back per table of 16 strings, as on Windows: 2100 has no German table.
    EXPECT_EQ(LoadText(strings, 2100), u"SNMP Community Name");
    // Tables start at multiples of 16, so 1001 shares the table 992-1007 with 1000. That table
    // exists in German, so there is no fallback and the string missing from it is empty. 2100 lies
    // in 2096-2111, which comes from English as a whole.
    EXPECT_EQ(LoadText(strings, 1001), u"");
    FreeLibrary(strings);
}

TEST(SamplePrinterTest, ChangedSampleFilesUpdateTheDriverAndKeepThePrinter)
{
    namespace fs = std::filesystem;
    // The test appends to a sample file, so it works on a copy and leaves the samples the other
    // tests install from unchanged.
    const fs::path samples = QvTest::HostPath(u"C:\\SampleCopy\\samples");
    fs::copy(QvSample::DefaultSamplesDir(), samples, fs::copy_options::recursive);
    ASSERT_EQ(QvSample::InstallSamplePrinter(samples), ERROR_SUCCESS);
    std::u16string name(QvSample::kPrinterName);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &defaults));
    std::u16string before;
    ASSERT_TRUE(Qvpf::GetOrCreatePrnId(printer, &before));
    // Taken before the update and read after it, so the changed text must arrive at the same
    // installed path.
    const std::u16string config = Qvpf::FindDependentFile(printer, u".cfg");
    ClosePrinter(printer);

    // The unnamed stream is destroyed at the end of this statement, which writes and closes the
    // file before the next install reads it.
    std::ofstream(samples / "QVVantorC7.cfg", std::ios::app) << "; changed\r\n";
    ASSERT_EQ(QvSample::InstallSamplePrinter(samples), ERROR_SUCCESS);
    EXPECT_NE(QvTest::ReadHostFile(config).find("; changed"), std::string::npos);
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &defaults));
    std::u16string after;
    ASSERT_TRUE(Qvpf::GetOrCreatePrnId(printer, &after));
    // The same id after the update shows that the printer was kept and not deleted and made anew.
    EXPECT_EQ(after, before);
    ClosePrinter(printer);
}

TEST(SamplePrinterTest, InstallsUnderEitherCoreWithItsCoreDescription)
{
    const struct
    {
        QvSample::ESampleCore core;
        QvEmu::EPrintCoreKind kind;
        // The two core descriptions name the paper feature differently, though A4 is the default
        // under both.
        const char* paperFeature;
    } cases[] = {
        {QvSample::ESampleCore::Unidrv, QvEmu::EPrintCoreKind::Unidrv, "PaperSize"},
        {QvSample::ESampleCore::PostScript, QvEmu::EPrintCoreKind::PostScript, "PageSize"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paperFeature);
        // The two folders are the defaults; they are spelled out only because the core comes after
        // them in the argument list.
        ASSERT_EQ(QvSample::InstallSamplePrinter(QvSample::DefaultSamplesDir(),
                                                 QvSample::DefaultModulesDir(), c.core),
                  ERROR_SUCCESS);
        std::u16string name(QvSample::PrinterNameOf(c.core));
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
        // The plug-in description is found as before; the core's file is one more driver file.
        EXPECT_FALSE(Qvpf::FindDependentFile(printer, u".dxd").empty());
        std::string error;
        const auto core = QvEmu::CPrintCore::Open(printer, error);
        // Closed ahead of the fatal check, so a core that fails to open does not leave the handle
        // behind.
        ClosePrinter(printer);
        ASSERT_TRUE(core) << error;
        EXPECT_EQ(core->Kind(), c.kind);
        std::vector<BYTE> devmode = core->DefaultDevmode(0);
        // The helper is given a pointer into devmode, which is declared first and so outlives it.
        // Do not resize the vector while the helper is in use.
        auto helper = core->Helper(reinterpret_cast<DEVMODEW*>(devmode.data()),
                                   static_cast<DWORD>(devmode.size()));
        PCSTR option = nullptr;
        ASSERT_EQ(helper->GetOption(nullptr, 0, c.paperFeature, &option), S_OK);
        EXPECT_STREQ(option, "A4");
    }
}

// The sample's include files may reopen a feature to add attributes, but only one of them defines
// it (its data type in the DEVMODE): a second definition would silently replace the first one's
// storage, options and default.
TEST(SamplePrinterTest, EveryFeatureIsDefinedInOneFileOnly)
{
    // Maps each feature to the file in which its data type was first seen.
    std::map<std::string, std::string> definedIn;
    for (const auto& entry : std::filesystem::directory_iterator(QvSample::DefaultSamplesDir())) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".dxd" && extension != ".dxdi")
            continue;
        std::ifstream in(entry.path());
        std::string feature;
        for (std::string line; std::getline(in, line);) {
            // A match at position 0 means the line starts with the keyword. The keyword with its
            // space is 10 characters long, so "*Feature: PaperSize" gives "PaperSize".
            if (line.rfind("*Feature: ", 0) == 0)
                feature = line.substr(10);
            else if (line.find("*OEMDataType:") != std::string::npos && !feature.empty()) {
                // emplace leaves an existing entry alone and returns it, so on a duplicate the
                // message can name both the first file and this one.
                const auto [at, added] = definedIn.emplace(feature, entry.path().filename());
                EXPECT_TRUE(added) << feature << " is defined in " << at->second << " and in "
                                   << entry.path().filename();
                // Only the first data type after a feature line counts; later ones are ignored
                // until the next feature line.
                feature.clear();
            }
        }
    }
    // Without this the test would pass on an empty folder or if the keywords were no longer
    // recognised.
    EXPECT_FALSE(definedIn.empty());
}
