// The render module's utilities: description keywords and capabilities as tables, host names,
// resource-DLL names by language, the trace log's folder and the text conversions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/util/PrinterData.h"
#include "render/base/RmPdev.h"
#include "render/base/RmUtil.h"
#include "render/base/COemPDEV.h"
#include "render/base/RenderBridge.h"
#include "render/shell/RmModule.h"
#include "tests/render/RendplugHarness.h"
#include "tests/support/TestFiles.h"
#include "platform/WinFile.h"
#include "platform/WinMemory.h"
#include "platform/WinNls.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuResources.h"
#include "platform/emu/EmuSystem.h"

namespace {

using QvTest::CRendplug;
using QvTest::EPluginSource;

// Tests the render module's utility functions, mostly through a hand-filled RmPdev laid over a
// real enabled device. SetUp attaches the module in-process and TearDown detaches it; the devices
// are locals of the test bodies, so they are disabled before the detach. Device() can swap texts
// in the sample description first, which is how keyword values are varied. Command line, interface
// language and code page are emulator settings that a test sets before the calls that read them.
class RmUtilTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The path makes C:\Plugin the module's folder, which is where the language-suffix test
        // saves the DLL it expects to be found by bare name.
        ASSERT_NE(QvTest::AttachInProcess(u"C:\\Plugin\\rendplug.dll"), nullptr);
    }
    void TearDown() override { Qvpf::RmProcessDetach(); }

    // A render PDEV record over an enabled device of the sample printer's description, with
    // the render include's texts replaced.
    struct CDevice
    {
        // Members are destroyed in reverse order, so the device goes before the plug-in that made
        // it. Keep this order.
        std::unique_ptr<CRendplug> plugin;
        std::unique_ptr<QvTest::CTestDevice> device;
        Qvpf::RmPdev record;
        // Runs while both members still exist. The check covers a Device() call that gave up
        // before a device was made.
        ~CDevice()
        {
            if (plugin && device)
                (void)plugin->Disable(*device);
        }
    };
    // Each pair is a text to find and its replacement. ASSERT macros cannot be used in a function
    // that returns a value, so failure comes back as null and each caller has to check it.
    std::unique_ptr<CDevice> Device(const std::vector<std::pair<std::string, std::string>>& changes)
    {
        auto d = std::make_unique<CDevice>();
        d->plugin = std::make_unique<CRendplug>(EPluginSource::InProcess,
                                                changes.empty() ? std::filesystem::path()
                                                                : QvTest::SampleVariant(changes));
        if (!d->plugin->Loaded())
            return nullptr;
        d->device = d->plugin->NewDevice();
        if (!d->device || d->plugin->Enable(*d->device) != S_OK)
            return nullptr;
        // Only the printer and the OEM PDEV are filled in. Both are borrowed from the members
        // above, so the record must not outlive its CDevice.
        d->record.printer = d->plugin->Printer();
        d->record.oemPdev = static_cast<Qvpf::COemPDEVUni*>(CRendplug::OemPdev(*d->device));
        return d;
    }
};

// Cuts each unit down to one char, which is good enough for ASCII text in a failure message but is
// no real conversion.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

std::u16string TakeWide(LPWSTR text)
{
    std::u16string value = text != nullptr ? std::u16string(text) : u"<none>";
    if (text != nullptr)
        GlobalFree(text);
    return value;
}

// *RM* values compare exactly: another case or a trailing blank is not recognised.
TEST_F(RmUtilTest, DeviceKeywordsDecodeOnlyTheirExactValues)
{
    const struct
    {
        const char* color;
        int result;
        uint8_t kind;
    } cases[] = {
        {"COLOR", 0, 2},  {"BW", 0, 1},          {"COLORONLY", 0, 18},
        {"Color", 1, 99}, {"\"COLOR \"", 1, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color);
        // The quotes in the last row keep the trailing blank as part of the value, which is what
        // makes it differ from COLOR.
        auto d = Device({{"*RMColorDevice: COLOR", std::string("*RMColorDevice: ") + c.color}});
        ASSERT_TRUE(d);
        // 99 is not a kind in the table, so finding it again after a failure shows that the output
        // was left untouched.
        uint8_t kind = 99;
        // These functions return 0 for success and 1 for failure, the reverse of the bridge calls,
        // where 1 is success.
        EXPECT_EQ(Qvpf::GetColorDeviceKind(&d->record, &kind), c.result);
        EXPECT_EQ(kind, c.kind);
    }
    auto d = Device({});
    ASSERT_TRUE(d);
    uint8_t mode = 99;
    EXPECT_EQ(Qvpf::GetRmDeviceMode(&d->record, &mode), 0);
    EXPECT_EQ(mode, 0);
    int32_t stream = -1;
    EXPECT_EQ(Qvpf::GetFontStreamSetting(&d->record, &stream), 0);
    EXPECT_EQ(stream, 2);
    LPWSTR name = nullptr;
    EXPECT_EQ(Qvpf::GetImageLibraryDllName(&d->record, Qvpf::kImageLibrary, &name), 0);
    EXPECT_EQ(TakeWide(name), u"QVOsk.dll");
    // Reset before each call: the old pointer was freed by TakeWide, and the last call must be
    // seen to leave null behind.
    name = nullptr;
    EXPECT_EQ(Qvpf::GetImageLibraryDllName(&d->record, Qvpf::kImageLibraryInterface, &name), 0);
    EXPECT_EQ(TakeWide(name), u"QVOskIF.dll");
    name = nullptr;
    EXPECT_EQ(Qvpf::GetImageLibraryDllName(&d->record, 2, &name), 1);
    EXPECT_EQ(name, nullptr);
    // A record without an OEM PDEV is refused in the same way as a null record.
    Qvpf::RmPdev none;
    EXPECT_EQ(Qvpf::GetColorDeviceKind(&none, &mode), 1);
    EXPECT_EQ(Qvpf::GetColorDeviceKind(nullptr, &mode), 1);
}

TEST_F(RmUtilTest, CapabilitiesAreFixedOrTheKeywordsExactTrue)
{
    // One replaced line brings in four keywords. KTA and HEISEI have the exact value True and
    // count as supported; the other two miss it by case ("true") or by a trailing blank ("True ")
    // and do not.
    auto d = Device({{"*CapSupport_PCL_NEWSECTION_COMMAND: False",
                      "*CapSupport_PCL_NEWSECTION_COMMAND: true\n*CapSupport_KTA: True\n"
                      "*CapSupport_HEISEI_FONT: True\n*CapSupport_RYOBI_FONT: \"True \""}});
    ASSERT_TRUE(d);
    const struct
    {
        uint32_t code;
        int supported;
    } cases[] = {
        {Qvpf::kCapBookletOrderFaceUp, 1},
        {Qvpf::kCapKta, 1},
        {Qvpf::kCapHeiseiFont, 1},
        {Qvpf::kCapRyobiFont, 0},
        {Qvpf::kCapPclNewSection, 0},
        {0xFFFF0024, 0},
        {Qvpf::kCapNeverSupported, 0},
        {0x00010000, 1},
        {0x00040000, 1},
        {0x00000001, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        EXPECT_EQ(Qvpf::GetCapabilitySupport(&d->record, c.code), c.supported);
    }
    // The same code is supported in the table above, so the 0 is due to the empty record alone.
    // Even the capabilities that need no keyword from this test depend on an OEM PDEV.
    Qvpf::RmPdev none;
    EXPECT_EQ(Qvpf::GetCapabilitySupport(&none, 0x00010000), 0) << "no OEM PDEV";
}

TEST_F(RmUtilTest, BridgeReadsAndPathsAreBoundedByTheirBuffers)
{
    auto d = Device({});
    ASSERT_TRUE(d);
    char small[5] = {};
    EXPECT_EQ(Qvpf::GetDescriptionKeywordA(d->record.oemPdev, "*RMColorDevice:", 5, small), 0)
        << "COLOR and its NUL need 6 bytes";
    char fits[6] = {};
    EXPECT_EQ(Qvpf::GetDescriptionKeywordA(d->record.oemPdev, "*RMColorDevice:", 6, fits), 1);
    EXPECT_STREQ(fits, "COLOR");
    EXPECT_EQ(Qvpf::GetDescriptionKeywordA(d->record.oemPdev, "*NoSuchKey:", 6, fits), 0);
    char value[64] = {};
    EXPECT_EQ(Qvpf::GetOptionAttributeA(d->record.oemPdev, "Copies", "*MaxValue:", 64, value), 1);
    EXPECT_STREQ(value, "999");
    int32_t low = 0, high = 0;
    EXPECT_EQ(Qvpf::GetFeatureMinMax(d->record.oemPdev->GetDeviceModelMgr(), "Copies", &low, &high),
              1);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 999);
    // OutputColor is a choice of named options without a numeric range, so the call fails where
    // Copies succeeds.
    EXPECT_EQ(
        Qvpf::GetFeatureMinMax(d->record.oemPdev->GetDeviceModelMgr(), "OutputColor", &low, &high),
        0);

    LPWSTR key = nullptr;
    EXPECT_EQ(Qvpf::BuildDriverKeyPath(&d->record, &key), 0);
    EXPECT_EQ(TakeWide(key), u"Software\\Halden Morvik\\QV Vantor Color 7\\");
    // key still holds the address that TakeWide freed, so the null found afterwards shows that the
    // failing call clears its output.
    Qvpf::RmPdev noPrinter = {};
    EXPECT_EQ(Qvpf::BuildDriverKeyPath(&noPrinter, &key), 1);
    EXPECT_EQ(key, nullptr);
    // The shared form folder (the core's, below the public documents), with a backslash.
    const std::u16string forms = TakeWide(Qvpf::GetFormFolderPath(&d->record));
    EXPECT_TRUE(forms.starts_with(u"C:\\Users\\Public\\Documents\\")) << Narrow(forms);
    EXPECT_TRUE(forms.ends_with(u"\\"));

    WCHAR name[Qvpf::kResourceDllNameChars] = {};
    EXPECT_EQ(Qvpf::GetResourceStringDllName(d->record.oemPdev, name), 1);
    EXPECT_EQ(std::u16string(name), u"QVVC7Str.dll");
    // Reads the name back from the printer's stored data. The value name has to stay spelt exactly
    // as it is here, since the entry is found under it.
    std::u16string stored;
    EXPECT_TRUE(
        Qvpf::GetPrinterDataString(d->plugin->Printer(), u"", u"ResourseStringdll", stored));
    EXPECT_EQ(stored, u"QVVC7Str.dll") << "kept for the next device";
}

TEST_F(RmUtilTest, HostProgramTestsTakeTheFileNameOfTheFirstArgument)
{
    const struct
    {
        // The rows cover quoted paths with blanks, a trailing argument, a missing folder and a
        // missing extension.
        std::u16string_view line;
        int splwow64;
        int listed;
        std::u16string_view name;
    } cases[] = {
        {u"C:\\Windows\\splwow64.exe", 1, 0, u"splwow64.exe"},
        {u"\"C:\\Windows\\SplWow64.EXE\" 1234", 1, 0, u"SplWow64.EXE"},
        {u"splwow64", 1, 0, u"splwow64"},
        {u"C:\\Windows\\splwow64.exe2", 0, 0, u"splwow64.exe2"},
        {u"C:\\Windows\\splwow6.exe", 0, 0, u"splwow6.exe"},
        {u"\"C:\\Program Files\\Office\\PowerPnt.exe\"", 0, 1, u"PowerPnt.exe"},
        {u"acrord32", 0, 1, u"acrord32"},
        {u"C:\\Tools\\rendhost", 0, 0, u"rendhost"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
        QvEmu::SetCommandLine(c.line);
        // Case is ignored and the extension is optional, so SplWow64.EXE and splwow64 both match.
        // The rest must match in full: splwow64.exe2 and splwow6.exe do not.
        EXPECT_EQ(Qvpf::IsSplwow64Host(), c.splwow64);
        EXPECT_EQ(Qvpf::IsListedHostApplication(), c.listed);
        // The name comes back in its original case and without quotes, folder or arguments.
        EXPECT_EQ(TakeWide(Qvpf::GetHostExecutableName()), c.name);
    }
    // The command line belongs to the emulated process and not to the fixture, so it is cleared
    // for the tests that follow.
    QvEmu::SetCommandLine({});
}

// The language suffix goes before the extension when that file exists: in the plug-in's folder
// for a bare name, in its own folder otherwise; the name kept is the candidate, not its path.
TEST_F(RmUtilTest, ResourceDllNamesTakeTheLanguageSuffixWhenThatFileExists)
{
    QvEmu::CResourceModuleBuilder strings;
    // 0x0411 is 1041 in decimal, the form the file suffix uses.
    ASSERT_TRUE(strings.AddString(0x0411, 1, u"strings"));
    ASSERT_TRUE(strings.Save(u"C:\\Plugin\\QVStrRes_1041.dll"));
    ASSERT_TRUE(strings.Save(u"C:\\Other\\QVStrRes_1041.dll"));
    const struct
    {
        // Only _1041 files exist, in two folders. Languages 1033 and 1042, the folder without a
        // file and the names without a localized twin must all leave the name as it was.
        LANGID language;
        std::u16string_view name;
        std::u16string_view result;
    } cases[] = {
        {1041, u"QVStrRes.dll", u"QVStrRes_1041.dll"},
        {1041, u"C:\\Other\\QVStrRes.dll", u"C:\\Other\\QVStrRes_1041.dll"},
        {1041, u"C:\\None\\QVStrRes.dll", u"C:\\None\\QVStrRes.dll"},
        {1041, u"QVMissing.dll", u"QVMissing.dll"},
        {1041, u"QVS.dll", u"QVS.dll"},
        {1033, u"QVStrRes.dll", u"QVStrRes.dll"},
        {1042, u"QVStrRes.dll", u"QVStrRes.dll"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        ASSERT_TRUE(QvEmu::SetUiLanguage(c.language));
        WCHAR name[260] = {};
        // copy() adds no terminator; the zeroed array supplies it. The name is edited in place, so
        // the buffer also needs room for the five characters of a suffix such as _1041.
        c.name.copy(name, c.name.size());
        Qvpf::LocalizeResourceDllName(name);
        EXPECT_EQ(std::u16string(name), c.result);
    }
}

// Folders at the drive root can be made by any user: a link or a file in their place is
// refused, never followed.
TEST_F(RmUtilTest, DebugLogFolderIsMadeAndRefusedWhenAnythingButAPlainFolder)
{
    WCHAR path[260] = {};
    ASSERT_EQ(Qvpf::PrepareDebugLogFolder(path), 1);
    EXPECT_EQ(std::u16string(path), u"C:\\DEBUG_LOG\\WIN2000");
    EXPECT_NE(GetFileAttributesW(path) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(Qvpf::PrepareDebugLogFolder(path), 1) << "made before";

    namespace fs = std::filesystem;
    // Links cannot be set up through the emulated path, so the rest of the test works on the host
    // folder behind the drive.
    const fs::path root = *QvEmu::HostPathOf(u"C:\\");
    fs::remove_all(root / "DEBUG_LOG");
    fs::create_directories(root / "Elsewhere");
    fs::create_directory_symlink(root / "Elsewhere", root / "DEBUG_LOG");
    EXPECT_EQ(Qvpf::PrepareDebugLogFolder(path), 0);
    // A refusal is not enough: nothing may have been created through the link either.
    EXPECT_FALSE(fs::exists(root / "Elsewhere" / "WIN2000"));
    fs::remove(root / "DEBUG_LOG");
    // The upper folder is now a plain one, so the next two refusals come from what stands in place
    // of WIN2000: first a file, then a link.
    fs::create_directories(root / "DEBUG_LOG");
    std::ofstream(root / "DEBUG_LOG" / "WIN2000") << "a file";
    EXPECT_EQ(Qvpf::PrepareDebugLogFolder(path), 0);
    fs::remove(root / "DEBUG_LOG" / "WIN2000");
    fs::create_directory_symlink(root / "Elsewhere", root / "DEBUG_LOG" / "WIN2000");
    EXPECT_EQ(Qvpf::PrepareDebugLogFolder(path), 0);
}

TEST_F(RmUtilTest, ConversionsMeasureAndAllocate)
{
    // In code page 1252 the é is the single byte E9, so the four characters of the sample word
    // make four bytes.
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(1252));
    char buffer[8] = {};
    const struct
    {
        const char16_t* text;
        int32_t size;
        bool buffer;
        // Measuring with size 0 and no buffer counts the terminator and gives 5, while converting
        // the same text returns 4 without it. Too small a size, a negative one, or a size without
        // a buffer gives 0.
        int32_t result;
        const char* out;
    } cases[] = {
        {u"Caf\u00E9", 0, false, 5, nullptr}, {u"Caf\u00E9", 8, true, 4, "Caf\xE9"},
        {u"Caf\u00E9", 3, true, 0, ""},       {u"abc", -1, true, 0, nullptr},
        {u"abc", 4, false, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(Qvpf::WideToAnsiMeasured(0, c.text, c.buffer ? buffer : nullptr, c.size),
                  c.result);
        if (c.out != nullptr) {
            // The buffer is shared by all rows. Before the size 3 row it still holds the converted
            // word, so the empty string proves that a failed conversion clears it.
            EXPECT_STREQ(buffer, c.out);
        }
    }
    LPSTR narrow = nullptr;
    int32_t length = 0;
    ASSERT_EQ(Qvpf::WideToAnsiAlloc(u"Caf\u00E9", &narrow, &length), 1);
    EXPECT_STREQ(narrow, "Caf\xE9");
    // The terminator is counted differently by each function: WideToAnsiAlloc leaves it out (4),
    // AnsiToWideAlloc includes it (5), and AnsiToWideAllocCount leaves it out again (2 for "ab").
    EXPECT_EQ(length, 4);
    GlobalFree(narrow);
    LPWSTR wide = nullptr;
    int32_t count = 0;
    ASSERT_EQ(Qvpf::AnsiToWideAlloc("Caf\xE9", &wide, &count), 1);
    EXPECT_EQ(count, 5) << "with the terminator";
    EXPECT_EQ(TakeWide(wide), u"Caf\u00E9");
    EXPECT_EQ(TakeWide(Qvpf::AnsiToWideAllocCount("ab", &count)), u"ab");
    EXPECT_EQ(count, 2);
    LPSTR measured = Qvpf::WideToAnsiAllocMeasured(u"xyz");
    EXPECT_STREQ(measured, "xyz");
    GlobalFree(measured);
    // Both 0 and the unusable 12345 fall back to the ANSI code page set at the top of the test;
    // 932 is usable and is returned as given.
    EXPECT_EQ(Qvpf::SelectCodePage(0), 1252u);
    EXPECT_EQ(Qvpf::SelectCodePage(932), 932u);
    EXPECT_EQ(Qvpf::SelectCodePage(12345), 1252u);
    EXPECT_NE(Qvpf::IsWindowsXpOrLater(), 0);
}

} // namespace
