// The sample printer installs on a fresh machine with its description, configuration and strings.
#include "tools/sample/SamplePrinter.h"

#include <gtest/gtest.h>

#include "core/util/FileHelpers.h"
#include "platform/WinModule.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuNls.h"

namespace {

std::u16string LoadText(HMODULE module, UINT id)
{
    WCHAR buffer[256] = {};
    const int length = LoadStringW(module, id, buffer, 256);
    return std::u16string(buffer, length > 0 ? length : 0);
}

} // namespace

TEST(SamplePrinterTest, InstallsOnceWithEveryDriverFile)
{
    ASSERT_EQ(QvSample::InstallSamplePrinter(), ERROR_SUCCESS);
    ASSERT_EQ(QvSample::InstallSamplePrinter(), ERROR_SUCCESS); // already there: nothing to do

    std::u16string name(QvSample::kPrinterName);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    for (const char16_t* extension : {u".dxd", u".dxdt", u".cfg"}) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(extension[1]));
        EXPECT_FALSE(Qvpf::FindDependentFile(printer, extension).empty());
    }
    ClosePrinter(printer);
}

TEST(SamplePrinterTest, StringModuleAnswersInTheUiLanguageWithEnglishTablesAsFallback)
{
    ASSERT_EQ(QvSample::InstallSamplePrinter(), ERROR_SUCCESS);
    HMODULE strings = LoadLibraryExW(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QVVC7Str.dll",
                                     nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(LoadText(strings, 1000), u"Paper Size");

    ASSERT_TRUE(QvEmu::SetUiLanguage(0x0407));
    EXPECT_EQ(LoadText(strings, 1000), u"Papierformat");
    // Languages fall back per table of 16 strings, as on Windows: 2100 has no German table.
    EXPECT_EQ(LoadText(strings, 2100), u"SNMP Community Name");
    EXPECT_EQ(LoadText(strings, 1001), u"");
    FreeLibrary(strings);
}
