// SIDs, the process token's user and the owners of files.
#include "platform/WinSecurity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/WinFile.h"
#include "platform/WinMemory.h"
#include "platform/WinSystem.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"
#include "tests/support/TestFiles.h"

namespace {

// Returns a copy of the SID's bytes, so results can be compared after the token and its buffer are
// gone.
std::vector<BYTE> TokenUserSid()
{
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD needed = 0;
    EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, buffer.data(), needed, &needed));
    CloseHandle(token);
    // The pointer leads into the buffer itself, which therefore has to live until the bytes are
    // copied.
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    const auto* bytes = static_cast<const BYTE*>(sid);
    return {bytes, bytes + GetLengthSid(sid)};
}

// The owner of the file at the Windows path, opened on the link itself when it is one.
std::vector<BYTE> OwnerOf(const std::u16string& path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    // The owner is not a separate allocation but points into the descriptor. Its bytes are copied
    // before LocalFree releases the descriptor, and the owner pointer is never freed itself.
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_EQ(GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                              nullptr, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(file);
    const auto* bytes = static_cast<const BYTE*>(owner);
    std::vector<BYTE> sid(bytes, bytes + GetLengthSid(owner));
    LocalFree(descriptor);
    return sid;
}

void Create(const std::u16string& path)
{
    // The result is ignored because the directory may exist from an earlier call.
    CreateDirectoryW(u"C:\\Temp", nullptr);
    // CREATE_NEW fails on an existing file, so the file is certain to be made by the current user
    // and not merely opened.
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    // ASSERT macros return from the function and need it to be void. The helpers above return
    // values and so use EXPECT.
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
}

TEST(SecurityTest, AdministratorsSidHasItsWellKnownForm)
{
    BYTE sid[SECURITY_MAX_SID_SIZE] = {};
    DWORD size = sizeof(sid);
    ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size));
    // Revision 1, two sub-authorities, then the authority 5 in six bytes with the highest first.
    // The sub-authorities are little-endian: 32, and 20 02 for 0x220, which is 544.
    const BYTE expected[] = {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 0x02, 0, 0}; // S-1-5-32-544
    ASSERT_EQ(size, sizeof(expected));
    EXPECT_EQ(std::vector<BYTE>(sid, sid + size), std::vector<BYTE>(expected, expected + size));
    EXPECT_TRUE(IsWellKnownSid(sid, WinBuiltinAdministratorsSid));
    EXPECT_FALSE(IsWellKnownSid(sid, WinLocalSystemSid));
}

TEST(SecurityTest, UsersHaveDistinctStableSids)
{
    QvEmu::SetUserName(u"alice");
    const std::vector<BYTE> alice = TokenUserSid();
    QvEmu::SetUserName(u"bob");
    const std::vector<BYTE> bob = TokenUserSid();
    EXPECT_NE(alice, bob);
    QvEmu::SetUserName(u"alice");
    // Going back to the first name gives the same SID, so it follows from the name and not from
    // the order of the changes.
    EXPECT_EQ(TokenUserSid(), alice);
    // Eight bytes of header and five sub-authorities of four bytes each make 28.
    ASSERT_EQ(alice.size(), 28u); // S-1-5-21-a-b-c-rid
    // The cast is needed because the function takes a non-const pointer.
    EXPECT_FALSE(IsWellKnownSid(const_cast<BYTE*>(alice.data()), WinBuiltinAdministratorsSid));
}

TEST(SecurityTest, CreatorOwnsNewFilesAndRenamesKeepTheOwner)
{
    // Without this the new files would belong to the Administrators group and not to the user, as
    // the next test shows.
    QvEmu::SetAdministrator(false);
    QvEmu::SetUserName(u"alice");
    const std::vector<BYTE> alice = TokenUserSid();
    Create(u"C:\\Temp\\a.bin");
    EXPECT_EQ(OwnerOf(u"C:\\Temp\\a.bin"), alice);

    QvEmu::SetUserName(u"bob");
    // The move is made by the second user, yet the file keeps the owner it was created with.
    ASSERT_TRUE(MoveFileExW(u"C:\\Temp\\a.bin", u"C:\\Temp\\b.bin", 0));
    EXPECT_EQ(OwnerOf(u"C:\\Temp\\b.bin"), alice);
    // A copy is a new file, so it belongs to the user who makes it. TokenUserSid now answers for
    // bob.
    ASSERT_TRUE(CopyFileW(u"C:\\Temp\\b.bin", u"C:\\Temp\\c.bin", TRUE));
    EXPECT_EQ(OwnerOf(u"C:\\Temp\\c.bin"), TokenUserSid());

    // Overwriting keeps the file and so its owner.
    const HANDLE again =
        CreateFileW(u"C:\\Temp\\b.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
    EXPECT_EQ(OwnerOf(u"C:\\Temp\\b.bin"), alice);
}

TEST(SecurityTest, AdministratorsOwnWhatElevatedProcessesAndTheHostPutThere)
{
    QvEmu::SetAdministrator(true);
    Create(u"C:\\Temp\\admin.bin");
    // The vector is a temporary, but it lives until the end of the full expression, so its data
    // stays valid during the call.
    EXPECT_TRUE(
        IsWellKnownSid(OwnerOf(u"C:\\Temp\\admin.bin").data(), WinBuiltinAdministratorsSid));
    // Written through the host's file system and not through CreateFileW. Such a file also counts
    // as owned by Administrators.
    QvTest::WriteHostFile(u"C:\\Temp\\host.bin", "x");
    EXPECT_TRUE(IsWellKnownSid(OwnerOf(u"C:\\Temp\\host.bin").data(), WinBuiltinAdministratorsSid));
}

TEST(SecurityTest, LinkOpenedAsItselfReportsAReparsePointAndReadsNothing)
{
    QvTest::WriteHostFile(u"C:\\Temp\\target.bin", "data");
    // The link is made on the host, so both Windows paths are translated to host paths first.
    std::filesystem::create_symlink(QvTest::HostPath(u"C:\\Temp\\target.bin"),
                                    QvTest::HostPath(u"C:\\Temp\\link.bin"));
    const HANDLE link = CreateFileW(u"C:\\Temp\\link.bin", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    ASSERT_NE(link, INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE(GetFileInformationByHandle(link, &info));
    // The attributes must be those of the link, which the target does not share. This is how a
    // caller can recognise a link before using it.
    EXPECT_NE(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    char buffer[8] = {};
    DWORD read = 0;
    // The handle stands for the link itself, so the target's four bytes cannot be reached through
    // it.
    EXPECT_FALSE(ReadFile(link, buffer, sizeof(buffer), &read, nullptr));
    CloseHandle(link);

    // Without the flag the link is followed, as Windows follows a symbolic link.
    const HANDLE followed = CreateFileW(u"C:\\Temp\\link.bin", GENERIC_READ, FILE_SHARE_READ,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(followed, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(GetFileInformationByHandle(followed, &info));
    EXPECT_EQ(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    // Four bytes is the size of the target's text, so this handle reached the target.
    EXPECT_EQ(info.nFileSizeLow, 4u);
    // A symbolic link is not a hard link, so the target's count stays at one.
    EXPECT_EQ(info.nNumberOfLinks, 1u);
    CloseHandle(followed);
}

} // namespace
