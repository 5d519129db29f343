// Files by handle and by name: dispositions, errors, sharing, pointers, find data, folders, names.
#include "platform/WinFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/WinIni.h"
#include "platform/emu/EmuFile.h"
#include "platform/emu/EmuMachine.h"
#include "platform/kernel/internal/Machine.h"
#include "tests/platform/kernel/HostProcess.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Checks the Windows file functions by pairing calls with the result and the last error they must
// give. Many tests are tables of cases run in a loop, where SCOPED_TRACE names the failing row.
// Content is often prepared with QvTest::WriteHostFile and read back with ReadHostFile, while
// Open, ReadAll, Write and FindAll go through the Windows functions. CHandle closes its handle at
// the end of a scope, so the inner blocks decide which handles are still open when the next call
// is judged.
constexpr char16_t kFile[] = u"C:\\Data\\file.txt";

// An open file handle closed at the end of the scope.
class CHandle
{
public:
    // Takes ownership, so the caller must not close the handle as well. INVALID_HANDLE_VALUE is
    // accepted too, which lets a test wrap an open that is expected to fail and ask valid()
    // afterwards.
    explicit CHandle(HANDLE handle) : m_handle(handle) {}
    ~CHandle()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    // A copy would close the same handle a second time.
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    // Only lends the handle; it is closed when this object goes.
    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

// FILE_ATTRIBUTE_NORMAL is added to whatever flags holds, so callers pass just the extras, such as
// FILE_FLAG_DELETE_ON_CLOSE. The raw handle belongs to the caller, who wraps it in CHandle unless
// a refusal is expected.
HANDLE Open(const char16_t* name, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0)
{
    return CreateFileW(name, access, share, nullptr, disposition, flags | FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// Makes one read of at most 256 bytes from the current pointer, not a loop to the end, so it suits
// short contents only. The string is cut to the count read, which makes it empty at the end of the
// file.
std::string ReadAll(HANDLE file)
{
    std::string text(256, '\0');
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr));
    text.resize(read);
    return text;
}

// A short write counts as a failure, because the count must equal the length of the text. The
// count is compared after the call has succeeded, as && evaluates from left to right.
bool Write(HANDLE file, std::string_view text)
{
    DWORD written = 0;
    return WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

// Returns the names in the order the search delivers them, unsorted, so that callers can check the
// order too. A search that finds nothing gives an empty list and leaves the last error for the
// caller.
std::vector<std::u16string> FindAll(const char16_t* pattern)
{
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(pattern, &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileW has already filled data with the first match, so a name is stored before the
    // next one is asked for; testing first would lose it.
    do
        names.emplace_back(data.cFileName);
    while (FindNextFileW(find, &data));
    // Read before FindClose, since a later call may replace the last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(find));
    return names;
}

// Joins the two halves so that times compare as one number: high 0x01D00000 and low 0x12345678
// give 0x01D0000012345678. The cast must come before the shift, because shifting a 32-bit value by
// 32 is undefined.
uint64_t Count(const FILETIME& t)
{
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

} // namespace

// Tries each disposition without a file and with one holding "old". A row fixes whether the open
// succeeds, the last error and what is left on disk.
TEST(FileTest, DispositionsReportWhetherTheFileExisted)
{
    const struct
    {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;
        // Null means that no file may exist after the open; an empty string means a file without
        // bytes.
        const char* content; // afterwards
    } cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        std::error_code ec;
        // Removes what the previous row left. The overload with an error code does not throw if
        // that fails.
        fs::remove(QvTest::HostPath(kFile), ec);
        if (c.exists)
            QvTest::WriteHostFile(kFile, "old");
        // No row expects this value, so a successful open must set the last error itself: to
        // ERROR_SUCCESS, or to ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS meets an
        // existing file.
        SetLastError(12345);
        {
            // The block closes the handle before the content is read back below, but the last
            // error is read while it is still open.
            CHandle file(Open(kFile, GENERIC_READ | GENERIC_WRITE, 0, c.disposition));
            EXPECT_EQ(file.valid(), c.opens);
            EXPECT_EQ(GetLastError(), c.error);
        }
        EXPECT_EQ(fs::exists(QvTest::HostPath(kFile)), c.content != nullptr);
        if (c.content != nullptr) {
            EXPECT_EQ(QvTest::ReadHostFile(kFile), c.content);
        }
    }
}

// A missing last component gives ERROR_FILE_NOT_FOUND, a missing or unusable folder on the way
// ERROR_PATH_NOT_FOUND. The name file.txt\inner is of the second kind, since file.txt is a file
// and can hold nothing.
TEST(FileTest, NamesThatCannotBeOpenedGiveTheWindowsError)
{
    // The last row opens this existing file, so its refusal can only come from the disposition 0.
    QvTest::WriteHostFile(kFile, "x");
    const struct
    {
        const char16_t* name;
        DWORD disposition;
        DWORD error;
    } cases[] = {
        {u"C:\\Data\\missing.txt", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {u"C:\\Nowhere\\missing.txt", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {u"C:\\Nowhere\\new.txt", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {u"C:\\Data\\file.txt\\inner", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {u"C:\\Data\\a?b.txt", CREATE_ALWAYS, ERROR_INVALID_NAME},
        {u"C:\\Data\\a|b.txt", CREATE_ALWAYS, ERROR_INVALID_NAME},
        {u"C:\\Data", OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {u"", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {u"\\\\.\\pipe\\spool", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {kFile, 0, ERROR_INVALID_PARAMETER},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Open(cases[i].name, GENERIC_READ, 0, cases[i].disposition), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), cases[i].error);
    }
    // Asking for attributes must keep the same split between a missing file and a missing folder.
    EXPECT_EQ(GetFileAttributesW(u"C:\\Data\\missing.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW(u"C:\\Nowhere\\missing.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(FileTest, NamesMatchWithoutRegardToCase)
{
    // Both the folder and the file are asked for in another spelling than the stored one, so each
    // component has to match without regard to case.
    QvTest::WriteHostFile(u"C:\\Drivers\\Model.CFG", "content");
    CHandle file(Open(u"c:\\DRIVERS\\model.cfg", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    ASSERT_TRUE(file.valid());
    EXPECT_EQ(ReadAll(file.get()), "content");
    // Matching must go beyond ASCII: a stored ü is asked for as Ü, and a stored Ä as ä.
    QvTest::WriteHostFile(u"C:\\B\u00fcro\\\u00c4nderung.txt", "x");
    EXPECT_NE(GetFileAttributesW(u"C:\\B\u00dcRO\\\u00e4NDERUNG.TXT"), INVALID_FILE_ATTRIBUTES);
}

TEST(FileTest, NamesLoseTrailingDotsAndBlanksAsOnWindows)
{
    // The folder is made as plain Data, which is how the paths below reach it.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Data. ", nullptr));
    {
        CHandle file(Open(u"C:\\Data\\abc.txt.", GENERIC_WRITE, 0, CREATE_NEW));
        ASSERT_TRUE(file.valid());
        EXPECT_TRUE(Write(file.get(), "abc"));
    }
    EXPECT_EQ(QvTest::ReadHostFile(u"C:\\Data\\abc.txt"), "abc");
    {
        // Trimming works on each component, not just the last: "data ." becomes "data", and
        // "ABC.TXT . ." loses its mixed run of blanks and dots.
        CHandle again(
            Open(u"C:\\data .\\ABC.TXT . .", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
        ASSERT_TRUE(again.valid());
        EXPECT_EQ(ReadAll(again.get()), "abc");
    }
    // The listing shows that the stored name itself was trimmed, not merely the name used to look
    // it up.
    EXPECT_EQ(FindAll(u"C:\\Data\\*"), (std::vector<std::u16string>{u".", u"..", u"abc.txt"}));
    EXPECT_TRUE(DeleteFileW(u"C:\\Data\\abc.txt..."));
    EXPECT_EQ(GetFileAttributesW(u"C:\\Data\\abc.txt"), INVALID_FILE_ATTRIBUTES);
}

TEST(FileTest, FifosDevicesAndSocketsAreNoFiles)
{
    // Anyone may put these into the temporary folder under the name of a file another program
    // expects; opening them must neither block nor succeed.
    QvTest::WriteHostFile(u"C:\\Temp\\keep.txt", "x");
    const fs::path fifo = QvTest::HostPath(u"C:\\Temp\\cache.bin");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const fs::path socketPath = QvTest::HostPath(u"C:\\Temp\\cache.sock");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a small fixed array, so the length is checked before the copy. Strictly less
    // leaves room for the terminating zero, which the zeroed address already holds.
    ASSERT_LT(socketPath.native().size(), sizeof(address.sun_path));
    socketPath.native().copy(address.sun_path, socketPath.native().size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);

    // On POSIX systems a plain open of a FIFO for reading alone or writing alone waits for the
    // other end, so the first two rows would hang without special care. The dispositions that
    // create or truncate must be refused just the same.
    const struct
    {
        const char16_t* name;
        DWORD access;
        DWORD disposition;
    } cases[] = {
        {u"C:\\Temp\\cache.bin", GENERIC_READ, OPEN_EXISTING},
        {u"C:\\Temp\\cache.bin", GENERIC_WRITE, OPEN_EXISTING},
        {u"C:\\Temp\\cache.bin", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS},
        {u"C:\\Temp\\cache.bin", GENERIC_WRITE, CREATE_ALWAYS},
        {u"C:\\Temp\\cache.sock", GENERIC_READ, OPEN_EXISTING},
        {u"Z:\\dev\\null", GENERIC_READ, OPEN_EXISTING},
        {u"Z:\\dev\\zero", GENERIC_WRITE, TRUNCATE_EXISTING},
    };
    // In a child with a deadline, so that an open that blocks fails the test instead of hanging.
    EXPECT_TRUE(QvTest::RunInChildren(1, [&](int) {
        ::alarm(20);
        // Stays false after the first failure. The remaining cases are still opened, because the
        // open comes before the flag is tested.
        bool refused = true;
        for (const auto& c : cases) {
            const HANDLE file = Open(c.name, c.access, FILE_SHARE_READ, c.disposition);
            refused =
                refused && file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED;
        }
        // The INI functions read without blocking too.
        refused = refused && GetPrivateProfileIntW(u"S", u"k", 7, u"C:\\Temp\\cache.bin") == 7;
        // The 7 above is the default passed in, so getting it back means that the FIFO supplied no
        // value.
        return refused;
    }));
    // The refused CREATE_ALWAYS and OPEN_ALWAYS must not have put an ordinary file in the FIFO's
    // place.
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    // An ordinary file in the same folder opens, so the refusals come from the kind of file and
    // not from the folder.
    CHandle file(Open(u"C:\\Temp\\keep.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    EXPECT_TRUE(file.valid());
    ::close(listener);
}

TEST(FileTest, ReadWriteAndPointerMoveThroughTheFile)
{
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
    CHandle file(Open(kFile, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS));
    ASSERT_TRUE(file.valid());
    EXPECT_TRUE(Write(file.get(), "hello world"));
    // The write left the pointer at 11. Moving it to 6 skips "hello" and the blank, so the next
    // read takes the 5 bytes that remain.
    EXPECT_EQ(SetFilePointer(file.get(), 6, nullptr, FILE_BEGIN), 6u);
    EXPECT_EQ(ReadAll(file.get()), "world");
    EXPECT_EQ(ReadAll(file.get()), ""); // at the end a read succeeds with nothing

    // With 11 bytes, 5 back from the end is 6 and one step further back is 5. SetEndOfFile then
    // cuts the file at the pointer, leaving "hello".
    EXPECT_EQ(SetFilePointer(file.get(), -5, nullptr, FILE_END), 6u);
    EXPECT_EQ(SetFilePointer(file.get(), -1, nullptr, FILE_CURRENT), 5u);
    EXPECT_TRUE(SetEndOfFile(file.get()));
    // Starts non-zero to show that GetFileSize writes the high part even when it is 0.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(file.get(), &high), 5u);
    EXPECT_EQ(high, 0u);

    // A read at an offset reports the end of the file.
    OVERLAPPED at{};
    // The read starts at the offset given here and not at the file pointer, which stands at 5:
    // from offset 1 of "hello", 3 bytes are "ell".
    at.Offset = 1;
    char buffer[8] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file.get(), buffer, 3, &read, &at));
    EXPECT_EQ(std::string(buffer, read), "ell");
    // Offset 5 equals the file's size. With an OVERLAPPED this read fails, whereas the read at the
    // pointer above succeeded with no bytes.
    at.Offset = 5;
    EXPECT_FALSE(ReadFile(file.get(), buffer, 3, &read, &at));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF));
}

TEST(FileTest, PointerAndSizeUseAHighPartBeyondFourGigabytes)
{
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
    CHandle file(Open(kFile, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS));
    ASSERT_TRUE(file.valid());
    EXPECT_TRUE(Write(file.get(), "abc"));

    // Before the start: refused, and the pointer stays.
    EXPECT_EQ(SetFilePointer(file.get(), -4, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    // A move by 0 from the current position only reports the pointer. It is still 3, although the
    // refused move would have led to -1.
    LARGE_INTEGER pos{};
    EXPECT_TRUE(SetFilePointerEx(file.get(), LARGE_INTEGER{}, &pos, FILE_CURRENT));
    EXPECT_EQ(pos.QuadPart, 3);

    // A sparse file of 4 GiB + 16 bytes.
    LONG high = 1;
    // high is input and output: the target 1 * 2^32 + 16 goes in as two halves, and the new
    // position comes back the same way, its low half as the result.
    EXPECT_EQ(SetFilePointer(file.get(), 16, &high, FILE_BEGIN), 16u);
    EXPECT_EQ(high, 1);
    // Extends the file from 3 bytes to the pointer without writing any data.
    EXPECT_TRUE(SetEndOfFile(file.get()));
    DWORD sizeHigh = 0;
    EXPECT_EQ(GetFileSize(file.get(), &sizeHigh), 16u);
    EXPECT_EQ(sizeHigh, 1u);
    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(file.get(), &size));
    EXPECT_EQ(size.QuadPart, 0x100000010ll);

    // Without a high part the result must fit in 32 bits.
    EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    // The end lies at 2^32 + 16, and the null pointer gives the upper half nowhere to go.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // A low part of 0xFFFFFFFF is a success that the last error tells apart.
    high = 0;
    // The result below equals INVALID_SET_FILE_POINTER, so the error set here must be reset by the
    // call itself for the caller to recognise a success.
    SetLastError(ERROR_INVALID_PARAMETER);
    // With a high part given, the low half counts as unsigned: high 0 and low -1 mean position
    // 0xFFFFFFFF, not one byte before the start.
    EXPECT_EQ(SetFilePointer(file.get(), -1, &high, FILE_BEGIN), 0xFFFFFFFFu);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
}

TEST(FileTest, HandlesDoOnlyWhatTheirAccessAllows)
{
    QvTest::WriteHostFile(kFile, "data");
    {
        CHandle reader(Open(kFile, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
        EXPECT_FALSE(Write(reader.get(), "x"));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_FALSE(SetEndOfFile(reader.get()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        // The value does not matter, since the call must fail on the handle's access.
        const FILETIME t{1, 1};
        EXPECT_FALSE(SetFileTime(reader.get(), nullptr, nullptr, &t));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    {
        CHandle writer(Open(kFile, GENERIC_WRITE, 0, OPEN_EXISTING));
        char c = 0;
        // Starts at 1 so that the check below proves a refused read sets the count to 0.
        DWORD read = 1;
        EXPECT_FALSE(ReadFile(writer.get(), &c, 1, &read, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(read, 0u);
    }
    {
        // Append-only access writes at the end whatever the pointer says.
        CHandle appender(Open(kFile, FILE_APPEND_DATA, 0, OPEN_EXISTING));
        // For an ordinary write handle this would make the next write overwrite "data"; here the
        // bytes still land behind it.
        SetFilePointer(appender.get(), 0, nullptr, FILE_BEGIN);
        EXPECT_TRUE(Write(appender.get(), "+more"));
    }
    // By now the handles of the three blocks are closed. The refused "x" of the reader has left no
    // trace.
    EXPECT_EQ(QvTest::ReadHostFile(kFile), "data+more");

    // A bare handle instead of a CHandle, because the test closes it itself and goes on using the
    // stale value, which a CHandle would close once more.
    HANDLE closed = Open(kFile, GENERIC_READ, 0, OPEN_EXISTING);
    EXPECT_TRUE(CloseHandle(closed));
    DWORD high = 0;
    EXPECT_EQ(GetFileSize(closed, &high), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CloseHandle(closed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(FileTest, ReadOnlyFilesRefuseWritingUntilTheAttributeIsCleared)
{
    QvTest::WriteHostFile(kFile, "keep");
    ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_READONLY));
    // Compared as a whole value, so no further attribute bit may be reported next to read-only.
    EXPECT_EQ(GetFileAttributesW(kFile), FILE_ATTRIBUTE_READONLY);

    // Two of these dispositions would empty the file. The refusal has to come before that, which
    // the content check after the loop confirms.
    for (const DWORD disposition : {OPEN_EXISTING, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
        SCOPED_TRACE(disposition);
        EXPECT_EQ(Open(kFile, GENERIC_WRITE, 0, disposition), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_FALSE(DeleteFileW(kFile));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The temporary CHandle closes its handle at the end of this statement, so it cannot stand in
    // the way of the deletion below.
    EXPECT_TRUE(CHandle(Open(kFile, GENERIC_READ, 0, OPEN_EXISTING)).valid());
    EXPECT_EQ(QvTest::ReadHostFile(kFile), "keep");

    ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_NORMAL));
    // FILE_ATTRIBUTE_NORMAL stands for the absence of other attributes, so it is what comes back
    // once read-only is cleared.
    EXPECT_EQ(GetFileAttributesW(kFile), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFileW(kFile));
}

// An open must agree with the earlier one in both directions: its access with what the first
// handle shares, and its own share mode with the access the first handle already has. Either
// mismatch gives ERROR_SHARING_VIOLATION.
TEST(FileTest, ShareModesConflictAmongOpenHandles)
{
    QvTest::WriteHostFile(kFile, "shared");
    constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE;
    constexpr DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
    const struct
    {
        DWORD firstAccess, firstShare, secondAccess, secondShare;
        bool opens;
    } cases[] = {
        {R, SR, R, SR, true},
        {R, SR, W, SR | SW, false},            // the first does not share writing
        {W, SR, R, SR, false},                 // the second does not allow the first's writing
        {W, SR, R, SR | SW, true},             //
        {R, 0, FILE_READ_ATTRIBUTES, 0, true}, // no data access takes no part in sharing
        {R | W, SR | SW, R | W, SR | SW, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        // Both handles live until the end of the loop body, so they are open together here and
        // closed before the next row starts.
        CHandle first(Open(kFile, c.firstAccess, c.firstShare, OPEN_EXISTING));
        ASSERT_TRUE(first.valid());
        CHandle second(Open(kFile, c.secondAccess, c.secondShare, OPEN_EXISTING));
        EXPECT_EQ(second.valid(), c.opens);
        if (!c.opens) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        }
    }

    {
        // A refused CREATE_ALWAYS leaves the content alone; deleting needs FILE_SHARE_DELETE.
        CHandle reader(Open(kFile, R, SR, OPEN_EXISTING));
        EXPECT_EQ(Open(kFile, W, SR | SW, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(QvTest::ReadHostFile(kFile), "shared");
        EXPECT_FALSE(DeleteFileW(kFile));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        // Renaming follows the rule for deleting: the reader does not share deletion, so the name
        // cannot be taken away from it.
        EXPECT_FALSE(MoveFileExW(kFile, u"C:\\Data\\moved.txt", 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    {
        // The same reader now shares deletion, so the file can go while the handle is open. Its
        // name must be free once the block ends, because the next one uses CREATE_NEW.
        CHandle reader(Open(kFile, R, SR | FILE_SHARE_DELETE, OPEN_EXISTING));
        EXPECT_TRUE(DeleteFileW(kFile));
    }
    {
        // The file lasts as long as this handle: it is there inside the block and gone after it,
        // without a call to DeleteFileW.
        CHandle scratch(Open(kFile, R | W, 0, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE));
        ASSERT_TRUE(scratch.valid());
        EXPECT_TRUE(PathFileExistsW(kFile));
    }
    EXPECT_FALSE(PathFileExistsW(kFile));
}

TEST(FileTest, FindDataAgreesWithAttributesAndHandleTimes)
{
    QvTest::WriteHostFile(u"C:\\Data\\Report.TXT", "twelve bytes");
    {
        // Sets a known time to compare with later. The handle shares nothing, so the block has to
        // close it before the file is opened again below.
        CHandle file(Open(u"C:\\Data\\Report.TXT", GENERIC_WRITE, 0, OPEN_EXISTING));
        const FILETIME written{0x12345678u, 0x01D00000u};
        ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &written));
    }
    WIN32_FIND_DATAW found{};
    // A name without wildcards matches one file, so the first FindNextFileW must already end the
    // search.
    HANDLE find = FindFirstFileW(u"c:\\data\\report.txt", &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // A separate record keeps the failing call away from found, which is compared below.
    WIN32_FIND_DATAW next{};
    EXPECT_FALSE(FindNextFileW(find, &next));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(find));
    EXPECT_EQ(std::u16string(found.cFileName), u"Report.TXT"); // the spelling on disk
    EXPECT_EQ(found.nFileSizeLow, 12u);
    EXPECT_EQ(found.nFileSizeHigh, 0u);
    EXPECT_EQ(Count(found.ftLastWriteTime), 0x01D0000012345678ull);

    // The search, the query by name and the open handle must agree on the size and times of one
    // file.
    WIN32_FILE_ATTRIBUTE_DATA info{};
    ASSERT_TRUE(GetFileAttributesExW(u"C:\\Data\\Report.TXT", GetFileExInfoStandard, &info));
    EXPECT_EQ(info.dwFileAttributes, found.dwFileAttributes);
    EXPECT_EQ(info.nFileSizeLow, found.nFileSizeLow);
    EXPECT_EQ(Count(info.ftLastWriteTime), Count(found.ftLastWriteTime));
    EXPECT_EQ(Count(info.ftCreationTime), Count(found.ftCreationTime));

    CHandle file(Open(u"C:\\Data\\Report.TXT", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    FILETIME created{}, accessed{}, written{};
    ASSERT_TRUE(GetFileTime(file.get(), &created, &accessed, &written));
    EXPECT_EQ(Count(written), Count(found.ftLastWriteTime));
    EXPECT_EQ(Count(created), Count(found.ftCreationTime));
    // Null is accepted for the high part, and 12 bytes do not need it.
    EXPECT_EQ(GetFileSize(file.get(), nullptr), found.nFileSizeLow);
}

TEST(FileTest, FindMatchesWildcardsInNameOrder)
{
    // The names are created out of order and in mixed case, so the order expected below cannot
    // simply be that of creation.
    for (const char16_t* name : {u"C:\\Dir\\b.txt", u"C:\\Dir\\A.txt", u"C:\\Dir\\ab.txt",
                                 u"C:\\Dir\\c.log", u"C:\\Dir\\README"})
        QvTest::WriteHostFile(name, "x");
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Dir\\Sub", nullptr));
    using Names = std::vector<std::u16string>;
    EXPECT_EQ(FindAll(u"C:\\Dir\\*.txt"), (Names{u"A.txt", u"ab.txt", u"b.txt"}));
    // Here ? stands for one character, which leaves out ab.txt, and the extension matches in
    // another case.
    EXPECT_EQ(FindAll(u"C:\\Dir\\?.TXT"), (Names{u"A.txt", u"b.txt"}));
    // The order ignores case. Comparing plain character codes would put README and Sub ahead of
    // ab.txt.
    EXPECT_EQ(FindAll(u"C:\\Dir\\*"),
              (Names{u".", u"..", u"A.txt", u"ab.txt", u"b.txt", u"c.log", u"README", u"Sub"}));
    // As on Windows, *.* also takes names without a dot, such as README and Sub.
    EXPECT_EQ(FindAll(u"C:\\Dir\\*.*"), FindAll(u"C:\\Dir\\*"));
    EXPECT_EQ(FindAll(u"C:\\*"), (Names{u"Dir"})); // a drive's root has no "." or ".."

    WIN32_FIND_DATAW data{};
    // Finding nothing in an existing folder and searching a missing folder give different errors.
    // A pattern that ends in a backslash names nothing to look for and counts as not found.
    EXPECT_EQ(FindFirstFileW(u"C:\\Dir\\*.doc", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileW(u"C:\\Nowhere\\*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(FindFirstFileW(u"C:\\Dir\\", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    HANDLE sub = FindFirstFileW(u"C:\\Dir\\sub", &data);
    ASSERT_NE(sub, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(FindClose(sub));
    // The first close ended the search handle, so the second must be reported as an invalid
    // handle.
    EXPECT_FALSE(FindClose(sub));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(FileTest, MoveAndCopyRespectExistingTargets)
{
    QvTest::WriteHostFile(u"C:\\Data\\a.txt", "first");
    QvTest::WriteHostFile(u"C:\\Data\\b.txt", "second");
    // Without MOVEFILE_REPLACE_EXISTING a move refuses an existing target, as does a copy whose
    // last argument is TRUE, but the two report different errors.
    EXPECT_FALSE(MoveFileExW(u"C:\\Data\\a.txt", u"C:\\Data\\b.txt", 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CopyFileW(u"C:\\Data\\a.txt", u"C:\\Data\\b.txt", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_FALSE(CopyFileW(u"C:\\Data\\none.txt", u"C:\\Data\\c.txt", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(MoveFileExW(u"C:\\Data\\a.txt", u"C:\\Nowhere\\a.txt", 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    // A copy keeps the content and the last-write time.
    {
        // A chosen time instead of the moment of writing, so that equal times after the copy
        // cannot come from two files written close together.
        CHandle file(Open(u"C:\\Data\\a.txt", GENERIC_WRITE, 0, OPEN_EXISTING));
        const FILETIME written{0x11111111u, 0x01D00000u};
        ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &written));
    }
    ASSERT_TRUE(CopyFileW(u"C:\\Data\\a.txt", u"C:\\Data\\b.txt", FALSE));
    EXPECT_EQ(QvTest::ReadHostFile(u"C:\\Data\\b.txt"), "first");
    WIN32_FILE_ATTRIBUTE_DATA a{}, b{};
    ASSERT_TRUE(GetFileAttributesExW(u"C:\\Data\\a.txt", GetFileExInfoStandard, &a));
    ASSERT_TRUE(GetFileAttributesExW(u"C:\\Data\\b.txt", GetFileExInfoStandard, &b));
    EXPECT_EQ(Count(a.ftLastWriteTime), Count(b.ftLastWriteTime));

    // The flag lets the move replace a.txt, and the source name must be gone afterwards.
    ASSERT_TRUE(MoveFileExW(u"C:\\Data\\b.txt", u"C:\\Data\\a.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(PathFileExistsW(u"C:\\Data\\b.txt"));
    // Another letter case of the same name renames the file.
    ASSERT_TRUE(MoveFileExW(u"C:\\Data\\a.txt", u"C:\\Data\\A.TXT", 0));
    // One entry in the new spelling remains. The name already in place is the file itself, so the
    // move is no conflict even without the replace flag.
    EXPECT_EQ(FindAll(u"C:\\Data\\*.txt"), std::vector<std::u16string>{u"A.TXT"});
}

// The file part decides how much of the folder survives. A relative name is appended, a leading
// backslash keeps just the drive, and a name with its own drive or server replaces the folder.
// Surplus steps up stop at the root: from C:\Forms\Old two steps reach C:\, and the third changes
// nothing.
TEST(FileTest, PathsCombineIntoTheirCanonicalForm)
{
    const struct
    {
        const char16_t* dir;
        const char16_t* file;
        const char16_t* joined;
    } cases[] = {
        {u"C:\\Forms", u"Letter.frm", u"C:\\Forms\\Letter.frm"},
        {u"C:\\Forms\\", u"Letter.frm", u"C:\\Forms\\Letter.frm"},
        {u"C:\\Forms\\Old", u"..\\..\\..\\a.frm", u"C:\\a.frm"},
        {u"C:\\Forms", u".\\New\\", u"C:\\Forms\\New\\"},
        {u"C:\\Forms", u"\\Top\\a.frm", u"C:\\Top\\a.frm"},
        {u"C:\\Forms", u"D:\\b.frm", u"D:\\b.frm"},
        {u"C:\\Forms", u"\\\\server\\share\\c.frm", u"\\\\server\\share\\c.frm"},
        {u"C:\\Forms", nullptr, u"C:\\Forms"},
        {nullptr, u"C:\\x\\..\\y", u"C:\\y"},
    };
    for (const auto& c : cases) {
        // Filled beforehand so that a buffer left untouched cannot pass for a result.
        char16_t out[MAX_PATH] = u"junk";
        EXPECT_EQ(PathCombineW(out, c.dir, c.file), out);
        EXPECT_EQ(std::u16string(out), std::u16string(c.joined));
    }
    char16_t out[MAX_PATH] = u"junk";
    EXPECT_EQ(PathCombineW(out, nullptr, nullptr), nullptr);
    EXPECT_EQ(out[0], 0);
    // MAX_PATH characters fill the buffer without a terminator, even before the folder is added.
    // The call must fail and leave an empty string, not a shortened path.
    const std::u16string longName(MAX_PATH, u'n');
    EXPECT_EQ(PathCombineW(out, u"C:\\Forms", longName.c_str()), nullptr);
    EXPECT_EQ(out[0], 0);
}

TEST(FileTest, FoldersAreMadeAndRemovedAsOnWindows)
{
    EXPECT_TRUE(CreateDirectoryW(u"C:\\Top", nullptr));
    EXPECT_FALSE(CreateDirectoryW(u"C:\\Top", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // CreateDirectoryW makes the last component only, while SHCreateDirectoryExW below makes A and
    // B in one call.
    EXPECT_FALSE(CreateDirectoryW(u"C:\\Missing\\Inner", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    // This function returns its error code directly, so GetLastError is not asked.
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"C:\\Top\\A\\B", nullptr), ERROR_SUCCESS);
    // The answer for a folder is the attribute bit and not 1, so comparing it with TRUE would
    // fail.
    EXPECT_EQ(PathIsDirectoryW(u"c:\\top\\a\\b"), static_cast<BOOL>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"C:\\Top\\A\\B", nullptr), ERROR_ALREADY_EXISTS);
    // A relative path is refused here instead of being resolved against the current folder.
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"Top\\C", nullptr), ERROR_BAD_PATHNAME);
    QvTest::WriteHostFile(u"C:\\Top\\file", "x");
    // An existing file gives another error than the existing folder above.
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"C:\\Top\\file", nullptr), ERROR_FILE_EXISTS);
    EXPECT_FALSE(PathIsDirectoryW(u"C:\\Top\\file"));
    EXPECT_TRUE(PathFileExistsW(u"C:\\Top\\file"));

    // A still holds B, so it is refused now and can be removed further down, after B.
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\Top\\A"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    // Each function keeps to its own kind: RemoveDirectoryW refuses a file and DeleteFileW a
    // folder, with different errors.
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\Top\\file"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_FALSE(DeleteFileW(u"C:\\Top\\A"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(RemoveDirectoryW(u"C:\\Top\\A\\B"));
    EXPECT_TRUE(RemoveDirectoryW(u"C:\\Top\\A"));
    EXPECT_FALSE(RemoveDirectoryW(u"C:\\"));
}

TEST(FileTest, FullPathNamesResolveAgainstTheRootOfC)
{
    const struct
    {
        const char16_t* name;
        std::u16string_view full;
        std::u16string_view filePart; // empty: none
    } cases[] = {
        {u"a\\b\\..\\c.txt", u"C:\\a\\c.txt", u"c.txt"},
        {u"D:/x/./y/", u"D:\\x\\y\\", u""},
        {u"\\x", u"C:\\x", u"x"},
        {u"C:\\a\\b. . ", u"C:\\a\\b", u"b"},
        {u"C:\\a. \\b.\\c", u"C:\\a\\b\\c", u"c"},
        {u"C:\\..\\..", u"C:\\", u""},
        {u"\\\\server\\share\\d\\f", u"\\\\server\\share\\d\\f", u"f"},
    };
    // In the first row a\b\..\c.txt is put below C:\, and the .. then takes b away, which leaves
    // C:\a\c.txt. Dots and blanks at the end of a component are dropped in the middle of a path as
    // well.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        WCHAR buffer[MAX_PATH] = {};
        // Starts non-null, so a null afterwards must come from the call, as for D:/x/./y/, which
        // ends in a separator and has no file part.
        LPWSTR filePart = buffer;
        const DWORD length = GetFullPathNameW(cases[i].name, MAX_PATH, buffer, &filePart);
        // Built with the returned length, so this checks the text and the count without terminator
        // together.
        EXPECT_EQ(std::u16string_view(buffer, length), cases[i].full);
        EXPECT_EQ(filePart == nullptr ? std::u16string_view() : std::u16string_view(filePart),
                  cases[i].filePart);
    }
    WCHAR small[4] = {u'?', u'?', u'?', u'?'};
    EXPECT_EQ(GetFullPathNameW(u"abc", 4, small, nullptr), 7u); // "C:\abc" and the NUL
    // A buffer that is too small must stay untouched, without even the beginning of the path.
    EXPECT_EQ(small[0], u'?');
}

TEST(FileTest, TempFolderAndTempNamesFollowWindows)
{
    // The user name becomes part of the temporary folder's path, which makes the expected text
    // fixed.
    QvEmu::SetUserName(u"alice");
    WCHAR folder[MAX_PATH] = {};
    const std::u16string expected = u"C:\\Users\\alice\\AppData\\Local\\Temp\\";
    // The short buffer yields the size needed, terminator included, one more than the length
    // returned on success.
    EXPECT_EQ(GetTempPathW(3, folder), expected.size() + 1);
    ASSERT_EQ(GetTempPathW(MAX_PATH, folder), expected.size());
    EXPECT_EQ(std::u16string(folder), expected);
    // The folder must exist although the test has not made it.
    EXPECT_EQ(PathIsDirectoryW(folder), static_cast<BOOL>(FILE_ATTRIBUTE_DIRECTORY));

    // A given number only forms the name; the path gets its backslash.
    WCHAR name[MAX_PATH] = {};
    // Just the low 16 bits of the number count, so 0x1A2B3 becomes 0xA2B3, and the prefix is cut
    // to its first three characters.
    EXPECT_EQ(GetTempFileNameW(u"C:\\Work", u"DXDfragment", 0x1A2B3, name), 0xA2B3u);
    EXPECT_EQ(std::u16string(name), u"C:\\Work\\DXDA2B3.tmp");
    EXPECT_FALSE(PathFileExistsW(name));

    // Number 0 picks a free number and creates the file.
    const UINT first = GetTempFileNameW(folder, u"DXD", 0, name);
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(PathFileExistsW(name));
    // Saved because the next call writes into the same buffer.
    const std::u16string firstName = name;
    EXPECT_TRUE(firstName.starts_with(expected + u"DXD") && firstName.ends_with(u".tmp"));
    // The first file still exists, so its number is taken and another must be chosen.
    const UINT second = GetTempFileNameW(folder, u"DXD", 0, name);
    EXPECT_NE(second, first);
    EXPECT_NE(std::u16string(name), firstName);

    // Number 0 means creating a file, so a missing folder makes the call fail with 0.
    EXPECT_EQ(GetTempFileNameW(u"C:\\Nowhere", u"DXD", 0, name), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

namespace {

// Faults on demand: writes after the skipped ones fall short or fail as on a full disk, for the
// count asked; then they write again.
TEST(FileTest, WritesFallShortOrFailOnDemand)
{
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
    CHandle file(CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file.valid());
    // As the writes below show, the numbers let one write pass, affect one write and have it take
    // 2 bytes.
    QvEmu::FailFileWrites(QvEmu::EWriteFault::Short, 1, 1, 2);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file.get(), "abcd", 4, &written, nullptr));
    EXPECT_EQ(written, 4u) << "skipped";
    // A short write still returns TRUE; the count alone tells that "gh" is missing.
    EXPECT_TRUE(WriteFile(file.get(), "efgh", 4, &written, nullptr));
    EXPECT_EQ(written, 2u) << "short";
    QvEmu::FailFileWrites(QvEmu::EWriteFault::Fail, 0, 1);
    EXPECT_FALSE(WriteFile(file.get(), "ijkl", 4, &written, nullptr));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_DISK_FULL});
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(WriteFile(file.get(), "mn", 2, &written, nullptr)) << "the fault is spent";
    // No count is given this time, and ClearFileWriteFaults ends the fault before the next write.
    QvEmu::FailFileWrites(QvEmu::EWriteFault::Fail, 0);
    EXPECT_FALSE(WriteFile(file.get(), "op", 2, &written, nullptr));
    QvEmu::ClearFileWriteFaults();
    EXPECT_TRUE(WriteFile(file.get(), "qr", 2, &written, nullptr));
    // The pieces are "abcd", "ef" from the short write, "mn" and "qr". The failed writes added no
    // bytes and left no gap.
    EXPECT_EQ(QvTest::ReadHostFile(kFile), "abcdefmnqr");
}

} // namespace

TEST(FileTest, OpenFileTellsWhetherAFileExistsAndWhere)
{
    QvEmu::UseFreshMachine();
    // A folder that exists already is as good as a new one, so the result is dropped. A real
    // failure shows when the files are created below.
    for (const char16_t* folder : {u"C:\\Program Files\\Hdm", u"C:\\Windows\\System32"})
        (void)SHCreateDirectoryExW(nullptr, folder, nullptr);
    for (const char16_t* name :
         {u"C:\\Program Files\\Hdm\\hdm.exe", u"C:\\Windows\\System32\\QvClient.dll"}) {
        CHandle made(Open(name, GENERIC_WRITE, 0, CREATE_ALWAYS));
        ASSERT_TRUE(made.valid());
    }
    // 3 + 100 + 1 + 40 makes 144 characters, short enough to create the file but too long for the
    // record.
    const std::string longName = "C:\\" + std::string(100, 'd') + "\\" + std::string(40, 'f');
    {
        // Widening character by character is right only because the name is plain ASCII.
        const std::u16string wide(longName.begin(), longName.end());
        ASSERT_TRUE(CreateDirectoryW(wide.substr(0, 103).c_str(), nullptr));
        CHandle made(Open(wide.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS));
        ASSERT_TRUE(made.valid());
    }
    const struct
    {
        std::string name;
        UINT style;
        // With OF_EXIST a success is not a handle left open, so the test closes nothing.
        HFILE result;
        DWORD error;
        const char* path; // the record's full path
    } cases[] = {
        {"C:\\Program Files\\Hdm\\hdm.exe", OF_EXIST, 1, 0, "C:\\Program Files\\Hdm\\hdm.exe"},
        {"c:\\program files\\hdm\\HDM.EXE", OF_EXIST, 1, 0,
         "c:\\program files\\hdm\\HDM.EXE"}, // the path as it was asked
        // A bare name is found in the system folder.
        {"QvClient.dll", OF_EXIST, 1, 0, "C:\\Windows\\System32\\QvClient.dll"},
        {"C:\\Program Files\\Hdm\\none.exe", OF_EXIST, HFILE_ERROR, ERROR_FILE_NOT_FOUND, ""},
        {"C:\\Program Files\\Hdm", OF_EXIST, HFILE_ERROR, ERROR_ACCESS_DENIED, ""},
        {"C:\\Program Files\\Hdm\\hdm.exe", 0, HFILE_ERROR, ERROR_INVALID_PARAMETER, ""},
        // The record holds no path of more than 127 bytes.
        {longName, OF_EXIST, HFILE_ERROR, ERROR_FILENAME_EXCED_RANGE, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OFSTRUCT record{};
        // Cleared so that an error left by an earlier row cannot satisfy the check below.
        SetLastError(0);
        EXPECT_EQ(OpenFile(c.name.c_str(), &record, c.style), c.result);
        // The size is filled in on failure as well, and an error appears both in the record and as
        // the last error.
        EXPECT_EQ(record.cBytes, sizeof(OFSTRUCT));
        EXPECT_EQ(record.nErrCode, c.error);
        if (c.error != 0) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        EXPECT_EQ(std::string(record.szPathName), c.path);
    }
}
