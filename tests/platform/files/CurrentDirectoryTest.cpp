// The process's current folder: set only to an existing folder, answered back as Windows forms it,
// and the base of every relative name the file functions take.
#include "platform/WinFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string CurrentDirectory()
{
    WCHAR buffer[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, buffer);
    return std::u16string(buffer, length < MAX_PATH ? length : 0);
}

TEST(CurrentDirectoryTest, SetFolderIsAnsweredAndRefusalsKeepTheOldOne)
{
    EXPECT_EQ(CurrentDirectory(), u"C:\\");
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Work", nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Work\\Sub", nullptr));
    const HANDLE file = CreateFileW(u"C:\\Work\\note.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);

    // Kept as written, in its full form; the trailing separator goes below a root; a relative
    // name is taken from the old folder.
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:/work/"));
    EXPECT_EQ(CurrentDirectory(), u"C:\\work");
    ASSERT_TRUE(SetCurrentDirectoryW(u"Sub"));
    EXPECT_EQ(CurrentDirectory(), u"C:\\work\\Sub");

    const struct
    {
        const char16_t* path;
        DWORD error;
    } refused[] = {
        {u"C:\\Missing", ERROR_FILE_NOT_FOUND},
        {u"C:\\Work\\note.txt", ERROR_DIRECTORY},
        {u"", ERROR_INVALID_NAME},
        {nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.error);
        SetLastError(0);
        EXPECT_FALSE(SetCurrentDirectoryW(r.path));
        EXPECT_EQ(GetLastError(), r.error);
        EXPECT_EQ(CurrentDirectory(), u"C:\\work\\Sub");
    }

    // The size asked for counts the terminator; a short buffer is left alone.
    WCHAR small[4] = {u'?', u'?', u'?', u'?'};
    EXPECT_EQ(GetCurrentDirectoryW(4, small), 12u);
    EXPECT_EQ(small[0], u'?');
}

TEST(CurrentDirectoryTest, RelativeNamesLieBelowTheCurrentFolder)
{
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Jobs", nullptr));
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Jobs"));

    WCHAR full[MAX_PATH] = {};
    ASSERT_GT(GetFullPathNameW(u"..\\x\\y.txt", MAX_PATH, full, nullptr), 0u);
    EXPECT_EQ(std::u16string(full), u"C:\\x\\y.txt");
    ASSERT_GT(GetFullPathNameW(u"\\root.txt", MAX_PATH, full, nullptr), 0u);
    EXPECT_EQ(std::u16string(full), u"C:\\root.txt");

    // Made by a relative name, found by the full one.
    const HANDLE file = CreateFileW(u"made.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_NE(GetFileAttributesW(u"C:\\Jobs\\made.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(u"C:\\made.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(PathIsDirectoryW(u"."));
}

} // namespace
