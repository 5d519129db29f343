// Read-only file mappings and their views, the current folder, and the debugger output.
#include "platform/WinFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/WinSystem.h"
#include "platform/emu/EmuSystem.h"
#include "tests/support/TestFiles.h"

namespace {

// Takes read-only mappings through their whole life, from file handle to mapping to view, and
// checks which steps are refused and with which error. The helper supplies the file handle,
// read-only unless another access is given. The last test covers the lengths GetCurrentDirectoryW
// returns and the text collected from the debugger output.
HANDLE OpenRead(const char16_t* name, DWORD access = GENERIC_READ)
{
    return CreateFileW(name, access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

TEST(FileMappingTest, AViewOutlivesItsHandlesUntilUnmapped)
{
    QvTest::WriteHostFile(u"C:\\Map\\data.bin", "mapped bytes");
    HANDLE file = OpenRead(u"C:\\Map\\data.bin");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    // The file handle goes before the view is made and the mapping handle before it is read, so
    // the comparison below relies on the view alone.
    CloseHandle(file);
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    CloseHandle(mapping);
    EXPECT_EQ(std::memcmp(view, "mapped bytes", 12), 0);
    EXPECT_TRUE(UnmapViewOfFile(view));
    // Failing the second time shows that the first call really removed the view.
    EXPECT_FALSE(UnmapViewOfFile(view));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_ADDRESS});
}

TEST(FileMappingTest, RefusedMappingsAndViews)
{
    QvTest::WriteHostFile(u"C:\\Map\\empty.bin", "");
    QvTest::WriteHostFile(u"C:\\Map\\small.bin", "abc");
    HANDLE empty = OpenRead(u"C:\\Map\\empty.bin");
    EXPECT_EQ(CreateFileMappingW(empty, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_FILE_INVALID});
    CloseHandle(empty);
    HANDLE small = OpenRead(u"C:\\Map\\small.bin");
    EXPECT_EQ(CreateFileMappingW(small, nullptr, 0x04 /* PAGE_READWRITE */, 0, 0, nullptr),
              nullptr);
    EXPECT_EQ(CreateFileMappingW(small, nullptr, PAGE_READONLY, 0, 10, nullptr), nullptr)
        << "a read-only mapping cannot grow its file";
    HANDLE mapping = CreateFileMappingW(small, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    // The file has 3 bytes, so a view of 4 would end one byte beyond it.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 4), nullptr) << "past the end";
    EXPECT_EQ(MapViewOfFile(mapping, 0x0002 /* FILE_MAP_WRITE */, 0, 0, 0), nullptr);
    EXPECT_EQ(MapViewOfFile(nullptr, FILE_MAP_READ, 0, 0, 0), nullptr);
    CloseHandle(mapping);
    CloseHandle(small);
    HANDLE writeOnly = OpenRead(u"C:\\Map\\small.bin", GENERIC_WRITE);
    EXPECT_EQ(CreateFileMappingW(writeOnly, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
    CloseHandle(writeOnly);
}

TEST(FileMappingTest, CurrentFolderAndDebuggerOutput)
{
    WCHAR folder[8] = {};
    EXPECT_EQ(GetCurrentDirectoryW(2, folder), 4u) << "the size needed";
    EXPECT_EQ(GetCurrentDirectoryW(8, folder), 3u);
    EXPECT_EQ(std::u16string(folder), u"C:\\");
    QvEmu::ClearDebuggerOutput();
    OutputDebugStringA("first\n");
    // A null string adds nothing to the output and does not disturb the strings around it.
    OutputDebugStringA(nullptr);
    OutputDebugStringA("second\n");
    EXPECT_EQ(QvEmu::DebuggerOutput(), "first\nsecond\n");
}

} // namespace
