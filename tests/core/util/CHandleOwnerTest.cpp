// Tests of the one handle owner: ownership passing, closing once, and the last error kept.
#include "core/util/CHandleOwner.h"

#include <gtest/gtest.h>

#include <utility>

#include "tests/support/TestFiles.h"

namespace {

using namespace Qvpf;

constexpr char16_t kFile[] = u"C:\\owner\\probe.txt";

HANDLE OpenProbe()
{
    return CreateFileW(kFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool IsOpen(HANDLE file)
{
    LARGE_INTEGER size{};
    return GetFileSizeEx(file, &size) != FALSE;
}

TEST(CHandleOwnerTest, ClosesOnceAndPassesOwnershipOn)
{
    QvTest::WriteHostFile(kFile, "probe");
    const HANDLE first = OpenProbe();
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    {
        CFileHandle owner(first);
        CFileHandle moved(std::move(owner));
        EXPECT_FALSE(owner);
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved.Get(), first);
        EXPECT_TRUE(IsOpen(first));
    }
    EXPECT_FALSE(IsOpen(first));

    // Out and a move assignment close what is held first; Release gives it up unclosed.
    CFileHandle owner(OpenProbe());
    const HANDLE second = owner.Get();
    *owner.Out() = OpenProbe();
    EXPECT_FALSE(IsOpen(second));
    const HANDLE third = owner.Get();
    owner = CFileHandle(OpenProbe());
    EXPECT_FALSE(IsOpen(third));
    const HANDLE fourth = owner.Release();
    EXPECT_FALSE(owner);
    EXPECT_TRUE(IsOpen(fourth));
    EXPECT_TRUE(CloseHandle(fourth));
}

TEST(CHandleOwnerTest, FailedOpensLeaveTheOwnerEmpty)
{
    // CreateFileW fails with INVALID_HANDLE_VALUE, the other calls with null.
    const CFileHandle missing(OpenProbe());
    EXPECT_FALSE(missing);
    EXPECT_FALSE(CFindHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(CRegKeyOwner());
    EXPECT_FALSE(CLocalMemory<>());
}

TEST(CHandleOwnerTest, ClosingKeepsTheLastError)
{
    // A handle closed behind the owner's back makes its own close fail and set an error.
    QvTest::WriteHostFile(kFile, "probe");
    const HANDLE stale = OpenProbe();
    ASSERT_TRUE(CloseHandle(stale));
    SetLastError(ERROR_ACCESS_DENIED);
    {
        const CFileHandle owner(stale);
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    CRegKeyOwner key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\OwnerProbe", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.Out(), nullptr),
              ERROR_SUCCESS);
    CLocalMemory<> memory(LocalAlloc(LMEM_FIXED, 16));
    ASSERT_TRUE(memory);
    SetLastError(ERROR_MORE_DATA);
    key.Reset();
    memory.Reset();
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
}

} // namespace
