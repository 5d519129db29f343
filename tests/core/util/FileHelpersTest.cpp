// File facts, path tests, dependent files and the temporary folder.
#include "core/util/FileHelpers.h"

#include <gtest/gtest.h>

#include <iterator>

#include "platform/emu/EmuEnv.h"
#include "platform/emu/EmuSpooler.h"
#include "tests/core/util/PrinterFixture.h"
#include "tests/support/TestFiles.h"

using namespace Qvpf;

// These tests pin file facts, path classification, the choice of temporary folder and the search
// for a driver's dependent file. The fact tests write real files through QvTest::WriteHostFile and
// read them back through the helpers, with the directory search as the reference for the lighter
// lookup. The path tests are plain tables that touch no file. The temporary folder test removes
// one variable after another, so its steps build on each other and must keep their order. The last
// test takes its printer from the fixture and redeclares the driver's files between checks.
TEST(FileHelpersTest, FileFactsOfExistingAndMissingFiles)
{
    QvTest::WriteHostFile(u"C:\\Data\\five.bin", "12345");
    EXPECT_EQ(GetFileSizeByName(u"C:\\Data\\five.bin"), 5u);
    // A missing file reads as 0 bytes, the same number an empty file has, so the size alone does
    // not prove that a file exists.
    EXPECT_EQ(GetFileSizeByName(u"C:\\Data\\missing.bin"), 0u);

    WIN32_FIND_DATAW data{};
    // The search ignores letter case but reports the name as it is stored, five.bin and not the
    // FIVE.BIN asked for.
    ASSERT_TRUE(GetFileFindData(u"c:\\data\\FIVE.BIN", data));
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(std::u16string_view(data.cFileName), u"five.bin");

    data.nFileSizeLow = 77;
    EXPECT_FALSE(GetFileFindData(u"C:\\Data\\missing.bin", data));
    EXPECT_EQ(data.nFileSizeLow, 77u); // untouched
}

TEST(FileHelpersTest, FileFactsAreTheFindDataOfEveryPathForm)
{
    QvTest::WriteHostFile(u"C:\\Data\\five.bin", "12345");
    QvTest::WriteHostFile(u"C:\\Data\\Sub\\two.bin", "12");
    // Plain paths, other letter case, patterns, a folder and its own entries, a trailing
    // separator, missing files and folders: the facts are the search's, or both fail.
    const char16_t* paths[] = {
        u"C:\\Data\\five.bin", u"c:\\data\\FIVE.BIN", u"C:/Data/five.bin",
        u"C:\\Data\\f*.bin",   u"C:\\Data\\fiv?.bin", u"C:\\Data\\Sub",
        u"C:\\Data\\Sub\\.",  u"C:\\Data\\Sub\\..", u"C:\\Data\\Sub\\",
        u"C:\\Data\\missing.bin", u"C:\\Nowhere\\five.bin", u"C:\\Data\\five.bin\\x",
        u"",
    };
    for (size_t i = 0; i < std::size(paths); ++i) {
        SCOPED_TRACE(i);
        const char16_t* path = paths[i];
        WIN32_FIND_DATAW found{};
        // The table holds no expected outcome: whatever the search says about a path, success or
        // failure, is what GetFileFacts must say too.
        const bool searched = GetFileFindData(path, found);
        WIN32_FILE_ATTRIBUTE_DATA facts{};
        // 77 is the size of neither file, so a failing call that clears or fills the structure is
        // noticed.
        facts.nFileSizeLow = 77;
        ASSERT_EQ(GetFileFacts(path, facts), searched);
        if (!searched) {
            EXPECT_EQ(facts.nFileSizeLow, 77u); // untouched
            continue;
        }
        EXPECT_EQ(facts.dwFileAttributes, found.dwFileAttributes);
        EXPECT_EQ(facts.ftLastWriteTime.dwLowDateTime, found.ftLastWriteTime.dwLowDateTime);
        EXPECT_EQ(facts.ftLastWriteTime.dwHighDateTime, found.ftLastWriteTime.dwHighDateTime);
        EXPECT_EQ(facts.ftCreationTime.dwLowDateTime, found.ftCreationTime.dwLowDateTime);
        EXPECT_EQ(facts.nFileSizeHigh, found.nFileSizeHigh);
        EXPECT_EQ(facts.nFileSizeLow, found.nFileSizeLow);
        // Only the low half is compared, which is the whole size for these files of 5 and 2 bytes.
        EXPECT_EQ(GetFileSizeByName(path), found.nFileSizeLow);
    }
}

TEST(FileHelpersTest, PlainFilePathIsNeitherEmptyNorAPipe)
{
    const struct
    {
        std::u16string_view path;
        bool plain;
    } cases[] = {
        {u"", false},
        {u"\\\\.\\pipe\\spoolss", false},
        {u"\\\\.\\PIPE\\x", false},
        {u"\\\\.\\pipe", true}, // the prefix needs its last backslash
        {u"C:\\out\\job.prn", true},
        {u"\\\\server\\share\\f", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        // The pipe prefix matches in any letter case. Two leading backslashes alone do not make a
        // pipe, so the share path stays plain.
        EXPECT_EQ(IsPlainFilePath(c.path), c.plain);
    }
}

TEST(FileHelpersTest, ExtensionIsTheTextFromTheLastDot)
{
    const struct
    {
        std::u16string_view path, extension;
        bool has;
    } cases[] = {
        {u"C:\\drv\\model.DXD", u".dxd", true},   {u"C:\\drv\\model.dxd", u".DXD", true},
        {u"C:\\drv\\model.dxdb", u".dxd", false}, {u"C:\\drv\\model.tar.cfg", u".cfg", true},
        {u"C:\\drv.cfg\\model", u".cfg", false}, // the only dot is in a folder name
        {u"C:\\drv\\model", u".cfg", false},      {u"C:\\drv\\model.", u".", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()));
        // The whole ending is compared without regard to case: model.dxdb ends in .dxdb, which is
        // not .dxd, and model.tar.cfg counts as .cfg only.
        EXPECT_EQ(HasFileExtension(c.path, c.extension), c.has);
    }
}

TEST(FileHelpersTest, TempFolderIsTheFirstDefinedVariable)
{
    QvEmu::SetEnvironment(u"TMP", u"C:\\Tmp1");
    QvEmu::SetEnvironment(u"TEMP", u"C:\\Temp2");
    std::u16string path;
    ASSERT_TRUE(GetTempFolderPath(path));
    // TMP wins while both are defined, and a closing backslash is added to the value.
    EXPECT_EQ(path, u"C:\\Tmp1\\");

    QvEmu::SetEnvironment(u"TMP", std::nullopt);
    ASSERT_TRUE(GetTempFolderPath(path));
    EXPECT_EQ(path, u"C:\\Temp2\\");

    QvEmu::SetEnvironment(u"TEMP", std::nullopt);
    ASSERT_TRUE(GetTempFolderPath(path));
    // With TMP and TEMP gone the folder comes from windir, as its removal below shows.
    EXPECT_EQ(path, u"C:\\Windows\\");

    QvEmu::SetEnvironment(u"windir", std::nullopt);
    // The marker text shows that a failing call leaves the caller's string alone.
    path = u"kept";
    EXPECT_FALSE(GetTempFolderPath(path));
    EXPECT_EQ(path, u"kept");
}

using FindDependentFileTest = QvTest::CPrinterTest;

TEST_F(FindDependentFileTest, GivesTheFirstDependentFileWithTheExtension)
{
    // The result is a full path in the driver folder and keeps the letter case in which the file
    // was declared.
    EXPECT_EQ(FindDependentFile(Printer(), u".cfg"), QvEmu::DriverFolder() + u"\\QVOffice.cfg");
    EXPECT_EQ(FindDependentFile(Printer(), u".DXD"), QvEmu::DriverFolder() + u"\\QVOFFICE.DXD");
    EXPECT_EQ(FindDependentFile(Printer(), u".dxdb"), u"");

    // The order of the declaration decides: a.dxds does not match, first.cfg does, and second.cfg
    // is not reached.
    RedeclareDriver({u"a.dxds", u"first.cfg", u"second.cfg"});
    EXPECT_EQ(FindDependentFile(Printer(), u".cfg"), QvEmu::DriverFolder() + u"\\first.cfg");

    // A driver without dependent files and a null printer both give an empty path, so callers test
    // for emptiness.
    RedeclareDriver({});
    EXPECT_EQ(FindDependentFile(Printer(), u".cfg"), u"");
    EXPECT_EQ(FindDependentFile(nullptr, u".cfg"), u"");
}
