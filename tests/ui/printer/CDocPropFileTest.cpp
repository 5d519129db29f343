// Document-property temporary files: made and recorded with their window, and cleaned up on the
// machine's settable clock by window and age.
#include "ui/printer/CDocPropFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/util/CHandleOwner.h"
#include "core/util/FileHelpers.h"
#include "platform/WinFile.h"
#include "platform/WinReg.h"
#include "platform/WinSpool.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuMachine.h"
#include "tools/sample/SamplePrinter.h"

namespace {

// File times count in units of 100 nanoseconds, so a day is 864,000,000,000 of them.
constexpr uint64_t kDay = 24ull * 3600 * 10'000'000;
constexpr uint64_t kNow = 134'000'000'000'000'000ull; // a day in 2025

// Provides a sample printer with an open handle, a window class for owners and a fixed clock. A
// test makes a file for a window, changes the file's time or the window's state, runs the cleanup,
// and then looks at both the file and its registry record.
class DocPropFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QvSample::InstallSamplePrinter(), DWORD{ERROR_SUCCESS});
        std::u16string name(QvSample::PrinterNameOf(QvSample::ESampleCore::Unidrv));
        ASSERT_TRUE(OpenPrinterW(name.data(), m_printer.Out(), nullptr));
        WNDCLASSEXW cls{};
        cls.cbSize = sizeof(cls);
        cls.lpfnWndProc = DefWindowProcW;
        cls.lpszClassName = u"DocPropOwner";
        ASSERT_NE(RegisterClassExW(&cls), 0);
        // With the clock fixed, a file's age depends only on the write time a test gives it.
        QvEmu::SetClock(kNow);
    }
    void TearDown() override { QvEmu::SetClock(0); }

    // Without a parent the window is a top-level one; with a parent it is a child of it.
    HWND MakeWindow(HWND parent = nullptr)
    {
        return CreateWindowExW(0, u"DocPropOwner", u"", parent != nullptr ? WS_CHILD : 0, 0, 0, 10,
                               10, parent, nullptr, nullptr, nullptr);
    }
    // The 16 bytes of a file's record; empty when there is none.
    std::u16string Record(const std::u16string& path, Qvpf::CDocPropFile& files)
    {
        BYTE bytes[16] = {};
        DWORD size = sizeof(bytes);
        DWORD type = 0;
        Qvpf::CRegKeyOwner key;
        // The value is named after the file's full path. A missing key, a missing value, another
        // type or more than 16 bytes all end in the empty answer.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, files.KeyPath().c_str(), 0, KEY_READ, key.Out()) !=
                ERROR_SUCCESS ||
            RegQueryValueExW(key.Get(), path.c_str(), nullptr, &type, bytes, &size) !=
                ERROR_SUCCESS ||
            type != REG_BINARY)
            return {};
        return std::u16string(reinterpret_cast<const char16_t*>(bytes), size / 2);
    }
    // Sets the last write time alone, leaving creation and access times as they are. The file must
    // exist already.
    void SetWritten(const std::u16string& path, uint64_t time)
    {
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        const FILETIME written{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
        EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
        // The file was opened without any sharing, so it has to be closed before the cleanup can
        // delete it.
        CloseHandle(file);
    }
    static bool Exists(const std::u16string& path)
    {
        WIN32_FIND_DATAW found{};
        return Qvpf::GetFileFindData(path, found);
    }

    Qvpf::CPrinterHandle m_printer;
};

TEST_F(DocPropFileTest, AFileIsRecordedWithItsTopLevelWindow)
{
    Qvpf::CDocPropFile files(m_printer.Get());
    EXPECT_EQ(files.KeyPath().substr(0, 9), u"Software\\");
    EXPECT_EQ(files.KeyPath().substr(files.KeyPath().size() - 9), u"\\TempFile");
    const HWND top = MakeWindow();
    // The file is requested for the child, but the record is expected to name its top-level
    // parent.
    const HWND child = MakeWindow(top);
    ASSERT_NE(child, nullptr);
    const std::u16string path = files.CreateTempFile(child);
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(Exists(path));
    EXPECT_NE(path.find(u"\\qv"), std::u16string::npos);
    const std::u16string record = Record(path, files);
    ASSERT_EQ(record.size(), 8u);
    uint64_t window = 0;
    // The first four 16-bit units hold the window's handle with the lowest unit first. Going from
    // unit 3 down to 0 puts it together: units 0x4411, 0, 0, 0 give 0x4411.
    for (int i = 3; i >= 0; --i)
        window = window << 16 | record[i];
    EXPECT_EQ(window, reinterpret_cast<uintptr_t>(top));
}

TEST_F(DocPropFileTest, CleanupDeletesOnlyStaleFilesOlderThanAboutFiveDays)
{
    enum class EWindow
    {
        Live,
        Gone,
        Reused, // the handle lives on with another instance
    };
    // A file goes only when its window is stale and it is old enough. Four days are too few and
    // five are enough, while a live window keeps its file even at five days. A write time after
    // the clock must not be taken for a great age.
    const struct
    {
        const char* name;
        EWindow window;
        uint64_t age; // before the clock; 0 with `future` a time after it
        bool future;
        bool kept;
    } cases[] = {
        {"live window, 5 days", EWindow::Live, 5 * kDay, false, true},
        {"gone window, 4 days", EWindow::Gone, 4 * kDay, false, true},
        {"gone window, 5 days", EWindow::Gone, 5 * kDay, false, false},
        {"reused window, 4 days", EWindow::Reused, 4 * kDay, false, true},
        {"reused window, 5 days", EWindow::Reused, 5 * kDay, false, false},
        {"gone window, written in the future", EWindow::Gone, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Qvpf::CDocPropFile files(m_printer.Get());
        const HWND window = MakeWindow();
        const std::u16string path = files.CreateTempFile(window);
        ASSERT_FALSE(path.empty());
        // The future time lies 2000 * 2^32 units ahead, nearly ten days, so a difference taken
        // without its sign would be well past the limit.
        SetWritten(path, c.future ? kNow + 2000 * (1ull << 32) : kNow - c.age);
        // The window is changed only after the file was made, because the record has to describe
        // it as it was while alive. The window was created with a null instance, so 0x5000 makes
        // the same handle look like another's.
        if (c.window == EWindow::Gone)
            ASSERT_TRUE(DestroyWindow(window));
        else if (c.window == EWindow::Reused)
            (void)SetWindowLongPtrW(window, GWLP_HINSTANCE, 0x5000);
        files.Cleanup();
        EXPECT_EQ(Exists(path), c.kept);
        // File and record share one fate in all these rows.
        EXPECT_EQ(!Record(path, files).empty(), c.kept);
        if (c.window != EWindow::Gone)
            DestroyWindow(window);
    }
}

TEST_F(DocPropFileTest, RecordsOfFilesGoneOrUndeletableAreDropped)
{
    Qvpf::CDocPropFile files(m_printer.Get());
    const HWND window = MakeWindow();
    const std::u16string removed = files.CreateTempFile(window);
    const std::u16string locked = files.CreateTempFile(window);
    ASSERT_FALSE(removed.empty());
    ASSERT_FALSE(locked.empty());
    ASSERT_TRUE(DeleteFileW(removed.c_str()));
    // Six days is past the limit, so only the open handle below stands in the way of deleting this
    // file.
    SetWritten(locked, kNow - 6 * kDay);
    // Held open without sharing deletion, the file cannot be deleted.
    const HANDLE open = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(DestroyWindow(window));
    files.Cleanup();
    EXPECT_TRUE(Record(removed, files).empty());
    EXPECT_TRUE(Exists(locked));
    EXPECT_TRUE(Record(locked, files).empty()) << "the record goes with the failed deletion";
    CloseHandle(open);
    // Without the key there is nothing to do.
    Qvpf::CDocPropFile other(m_printer.Get());
    // This must succeed, so the cleanup has left the key in place although both records are gone.
    ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, other.KeyPath().c_str()), LSTATUS{ERROR_SUCCESS});
    // Nothing is checked afterwards; the call only has to return normally with its key missing.
    other.Cleanup();
}

} // namespace
