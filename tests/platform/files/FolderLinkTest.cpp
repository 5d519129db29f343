// Tests of opening a link to a folder as the link itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/WinFile.h"
#include "tests/support/TestFiles.h"

namespace {

// The attributes come from an open handle rather than the path, so the flags passed here decide
// whether the link or its target is described.
DWORD AttributesOfHandle(DWORD flags)
{
    const HANDLE folder =
        CreateFileW(u"C:\\Temp\\link", FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, flags, nullptr);
    EXPECT_NE(folder, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION info{};
    EXPECT_TRUE(GetFileInformationByHandle(folder, &info));
    CloseHandle(folder);
    return info.dwFileAttributes;
}

TEST(FolderLinkTest, LinkToAFolderOpensAsAReparsePointOnlyWhenAsked)
{
    ASSERT_TRUE(std::filesystem::create_directories(QvTest::HostPath(u"C:\\Temp\\target")));
    std::filesystem::create_directory_symlink(QvTest::HostPath(u"C:\\Temp\\target"),
                                              QvTest::HostPath(u"C:\\Temp\\link"));
    // Windows gives a handle to a folder only with FILE_FLAG_BACKUP_SEMANTICS, so both opens pass
    // it and differ only in FILE_FLAG_OPEN_REPARSE_POINT.
    const DWORD link =
        AttributesOfHandle(FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
    EXPECT_NE(link & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    const DWORD followed = AttributesOfHandle(FILE_FLAG_BACKUP_SEMANTICS);
    EXPECT_EQ(followed & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    // A zeroed result would also pass the check above; the directory bit shows that the target's
    // attributes were really read.
    EXPECT_NE(followed & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

} // namespace
