// The string lists of the credentials prompt, the printer extension's loading as a data file of
// the plug-in's folder, and the extension trace with its threshold.
#include "ui/extension/PrinterExtension.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "ui/extension/MultiSz.h"
#include "platform/WinFile.h"
#include "platform/WinModule.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuResources.h"

namespace {

using Qvps::CMultiSzA;
using Qvps::CMultiSzPairA;

std::vector<std::string> Strings(CMultiSzA& list)
{
    std::vector<std::string> out;
    for (int32_t i = 0; list.At(i) != nullptr; ++i)
        out.emplace_back(list.At(i));
    return out;
}

TEST(MultiSzTest, ListsKeepTheirStringsWithinTheirCapacity)
{
    CMultiSzA list;
    EXPECT_FALSE(list.Add(""));
    EXPECT_FALSE(list.Add(nullptr));
    EXPECT_TRUE(list.Add("CodeRange=0x20-0x7e"));
    EXPECT_TRUE(list.AddList("ValidLength=0-32\0NullValid=True\0"));
    EXPECT_EQ(Strings(list),
              (std::vector<std::string>{"CodeRange=0x20-0x7e", "ValidLength=0-32", "NullValid=True"}));
    EXPECT_TRUE(list.Contains("ValidLength=0-32"));
    EXPECT_FALSE(list.Contains("ValidLength=0-3"));
    EXPECT_EQ(list.At(3), nullptr);
    EXPECT_EQ(list.At(-1), nullptr);
    // The cursor starts at the first string.
    EXPECT_STREQ(list.Next(), "ValidLength=0-32");
    EXPECT_STREQ(list.Next(), "NullValid=True");
    EXPECT_EQ(list.Next(), nullptr);

    // A string that leaves no room for the closing NUL is refused, the list unchanged.
    CMultiSzA full;
    const std::string big(CMultiSzA::kCapacity - 2, 'x'); // its NUL and the closing one fit
    EXPECT_TRUE(full.Add(big.c_str()));
    EXPECT_FALSE(full.Add("y"));
    EXPECT_EQ(full.Count(), 1);
    CMultiSzA tooBig;
    const std::string over(CMultiSzA::kCapacity - 1, 'x');
    EXPECT_FALSE(tooBig.Add(over.c_str()));
    EXPECT_EQ(tooBig.Count(), 0);
    EXPECT_FALSE(full.AddList("y\0"));

    // A list whose strings do not fit leaves it empty.
    std::string answer = std::string(3071, 'a') + '\0' + '\0';
    CMultiSzA assigned;
    assigned.Assign(answer.c_str());
    EXPECT_EQ(assigned.Count(), 0);
    answer = std::string(3070, 'a') + '\0' + '\0';
    assigned.Assign(answer.c_str());
    EXPECT_EQ(assigned.Count(), 1);
}

TEST(MultiSzTest, PairsFindTheirValuesByName)
{
    CMultiSzPairA equals('=');
    equals.Assign("UserID=abc\0Password=\0Flag\0");
    EXPECT_EQ(equals.Count(), 6);
    CMultiSzPairA plain;
    plain.Assign("A\0B\0B\0C\0");
    EXPECT_EQ(plain.Count(), 4);
    const struct
    {
        CMultiSzPairA* pairs;
        const char* name;
        const char* value; // null: none
    } cases[] = {
        {&equals, "UserID", "abc"}, {&equals, "User", nullptr}, {&equals, "Password", ""},
        {&equals, "Flag", nullptr}, {&equals, nullptr, nullptr},
        // With separator 0 only a name (an even position) has a value.
        {&plain, "A", "B"},         {&plain, "B", nullptr},     {&plain, "C", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        const char* value = c.pairs->GetValue(c.name);
        if (c.value == nullptr)
            EXPECT_EQ(value, nullptr);
        else
            EXPECT_STREQ(value, c.value);
    }
    EXPECT_TRUE(equals.HasName("Flag"));
    EXPECT_FALSE(equals.HasName("Pass"));
    EXPECT_FALSE(equals.Add("x=y"));
    EXPECT_FALSE(equals.AddList("x=y\0"));
    EXPECT_STREQ(plain.PairAt(1), "B");
    EXPECT_STREQ(plain.At(1), "B");
    EXPECT_STREQ(plain.Next(), "B"); // the second pair's name
    EXPECT_EQ(plain.Next(), nullptr);
    EXPECT_STREQ(equals.PairAt(2), "Flag");
    EXPECT_STREQ(equals.Next(), "Password=");
}

class PrinterExtensionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Qvps::SetExtensionSettings({});
    }
    void TearDown() override
    {
        Qvps::SetExtensionSettings({});
        if (m_names != nullptr)
            (void)FreeLibrary(m_names);
    }

    // A module whose string 2 is the name, as the name module.
    void UseName(std::u16string_view name, int32_t threshold = 0)
    {
        QvEmu::CResourceModuleBuilder builder;
        ASSERT_TRUE(builder.AddString(0x0409, 2, name));
        ASSERT_TRUE(builder.Save(u"C:\\Names\\names.dll"));
        m_names = LoadLibraryExW(u"C:\\Names\\names.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(m_names, nullptr);
        Qvps::ExtensionSettings settings;
        settings.nameModule = m_names;
        settings.traceThreshold = threshold;
        settings.traceLogName = u"QvExtTrace";
        Qvps::SetExtensionSettings(settings);
    }
    // The stand-in extension beside the plug-in (here: the test program).
    static std::u16string PlaceExtension(const char16_t* name)
    {
        WCHAR program[MAX_PATH] = {};
        const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
        std::u16string folder(program, length);
        folder.erase(folder.find_last_of(u'\\') + 1);
        const std::u16string from =
            QvEmu::WindowsPathOf(std::string(QVPF_OUTSIDE_DIR) + "/driver/QVExt.fpl");
        const std::u16string to = folder + name + u".fpl";
        EXPECT_TRUE(CopyFileW(from.c_str(), to.c_str(), FALSE));
        return to;
    }
    static std::string TraceLog()
    {
        WCHAR folder[MAX_PATH] = {};
        const DWORD length = GetTempPathW(MAX_PATH, folder);
        return QvTest::ReadHostFile(std::u16string(folder, length) + u"QvExtTrace.log");
    }

    HMODULE m_names = nullptr;
};

TEST_F(PrinterExtensionTest, TheExtensionServesItsStringsFromThePluginsFolder)
{
    const std::u16string path = PlaceExtension(u"QvTestExt");
    UseName(u"QvTestExt");
    EXPECT_EQ(Qvps::BuildPrinterExtensionPath(u"QvTestExt"), path);
    // Loaded as a data file: its strings, never its code, so its entry point is not there.
    EXPECT_FALSE(Qvps::LoadPrinterExtension());
    // Kept for its strings (the emulation's data-file loads of the stand-in carry none).
    EXPECT_NE(Qvps::PrinterExtensionModule(), nullptr);
    // Without the entry point the next call loads it again.
    EXPECT_FALSE(Qvps::LoadPrinterExtension());
    EXPECT_NE(Qvps::PrinterExtensionModule(), nullptr);
    (void)DeleteFileW(path.c_str());
}

TEST_F(PrinterExtensionTest, ANameWithAFolderPartLoadsNothing)
{
    (void)PlaceExtension(u"QvTestExt");
    for (const char16_t* name : {u"..\\QvTestExt", u"C:\\Jobs\\QvTestExt", u"sub/QvTestExt",
                                 u"..QvTestExt"}) {
        SCOPED_TRACE(std::string(name, name + std::u16string_view(name).size()));
        UseName(name);
        EXPECT_EQ(Qvps::BuildPrinterExtensionPath(name), u"");
        EXPECT_FALSE(Qvps::LoadPrinterExtension());
        EXPECT_EQ(Qvps::PrinterExtensionModule(), nullptr);
        (void)FreeLibrary(m_names);
        m_names = nullptr;
    }
    // Without a name module string: nothing either.
    Qvps::SetExtensionSettings({});
    EXPECT_FALSE(Qvps::LoadPrinterExtension());
}

TEST_F(PrinterExtensionTest, TheTraceWritesFromItsThresholdOn)
{
    // Threshold 0: nothing, even for a failed load.
    UseName(u"QvMissingExt");
    EXPECT_FALSE(Qvps::LoadPrinterExtension());
    EXPECT_EQ(Qvps::ExtensionTrace(Qvps::ExtensionTraceLevel::Assert, nullptr, 0, nullptr, "x"), 0);
    EXPECT_EQ(TraceLog(), "");
    (void)FreeLibrary(m_names);

    UseName(u"QvMissingExt", 3);
    EXPECT_EQ(Qvps::ExtensionTrace(Qvps::ExtensionTraceLevel::Notice, nullptr, 0, nullptr, "low"),
              0);
    EXPECT_EQ(Qvps::ExtensionTrace(Qvps::ExtensionTraceLevel::Warn, "C:\\src\\Prompt.cpp", 12,
                                   "RunDialog", "value %d\n", 7),
              0);
    EXPECT_EQ(Qvps::ExtensionTrace(Qvps::ExtensionTraceLevel::Warn, nullptr, 0, "", nullptr), -1);
    EXPECT_FALSE(Qvps::LoadPrinterExtension());
    const std::string log = TraceLog();
    const size_t first = log.find("\r\n");
    ASSERT_NE(first, std::string::npos);
    // "yyyy/mm/dd hh:mm:ss " then the line.
    ASSERT_GT(first, 20u);
    EXPECT_EQ(log[4], '/');
    EXPECT_EQ(log.substr(20, first - 20), "QVPS[WARN]: Prompt.cpp(12): RunDialog: value 7");
    const std::string second = log.substr(first + 2 + 20);
    EXPECT_EQ(second.substr(0, 12), "QVPS[ERROR]:");
    EXPECT_NE(second.find("Cannot load the Printer DLL [name = "), std::string::npos);
    EXPECT_NE(second.find("QvMissingExt.fpl, err = 126]."), std::string::npos);
    EXPECT_EQ(log.find("low"), std::string::npos);
}

TEST_F(PrinterExtensionTest, TheTraceFollowsNoLinkInTheTemporaryFolder)
{
    UseName(u"QvMissingExt", 1);
    WCHAR folder[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, folder);
    const std::u16string log = std::u16string(folder, length) + u"QvExtTrace.log";
    QvTest::WriteHostFile(u"C:\\Victim\\keep.txt", "keep");
    std::filesystem::create_symlink(QvTest::HostPath(u"C:\\Victim\\keep.txt"),
                                    QvTest::HostPath(log));
    EXPECT_EQ(Qvps::ExtensionTrace(Qvps::ExtensionTraceLevel::Info, nullptr, 0, nullptr, "x"), 0);
    EXPECT_EQ(QvTest::ReadHostFile(u"C:\\Victim\\keep.txt"), "keep");
}

} // namespace
