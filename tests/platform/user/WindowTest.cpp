// The window table: chains of parents, texts, instances, owning processes, finding and removal.
#include "platform/WinUser.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/WinModule.h"
#include "platform/WinSync.h"
#include "platform/WinSystem.h"
#include "platform/emu/EmuProcess.h"

namespace {

// A print-folder chain as the shell makes it: top-level frame of shell32, a dialog titled
// "Printing Defaults" under it, and a page under the dialog.
struct CShellChain
{
    // The initialisers run in the order of declaration, and each window needs the handle made
    // before it: shell, then frame, dialog and page. Reordering the members would pass on handles
    // that are not set yet.
    HMODULE shell = GetModuleHandleW(u"shell32.dll");
    HWND frame = QvEmu::AddWindow(
        {nullptr, u"CabinetWClass", u"Printers", shell, u"C:\\Windows\\System32\\shell32.dll"});
    HWND dialog = QvEmu::AddWindow(
        {frame, u"#32770", u"QV Printing Defaults", shell, u"C:\\Windows\\System32\\shell32.dll"});
    HWND page = QvEmu::AddWindow({dialog, u"#32770", u"Layout", shell});
};

std::u16string TextOf(HWND window)
{
    // Room for 259 characters and the terminator; a longer text is cut. The count returned leaves
    // out the terminator, and 0 gives an empty string.
    WCHAR text[260] = {};
    const int n = GetWindowTextW(window, text, 260);
    return std::u16string(text, static_cast<size_t>(n));
}

TEST(WindowTest, ParentsClimbToTheTopLevelWindow)
{
    CShellChain chain;
    ASSERT_NE(chain.page, nullptr);
    EXPECT_EQ(GetParent(chain.page), chain.dialog);
    EXPECT_EQ(GetParent(chain.dialog), chain.frame);
    // GetParent answers null both for a top-level window and for a bad handle. Clearing the error
    // first lets the code tell them apart; the destroyed page in a later test shows the other
    // case.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetParent(chain.frame), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_SUCCESS}); // top-level: no error
    // GA_ROOT climbs all the way, from page over dialog to frame, while GA_PARENT takes a single
    // step.
    EXPECT_EQ(GetAncestor(chain.page, GA_ROOT), chain.frame);
    EXPECT_EQ(GetAncestor(chain.page, GA_PARENT), chain.dialog);
    EXPECT_EQ(GetWindowLongPtrW(chain.frame, GWLP_HINSTANCE),
              reinterpret_cast<LONG_PTR>(chain.shell));
    // The shell's instance names its module file, as the host tells shell-owned windows apart.
    WCHAR file[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(chain.shell, file, MAX_PATH), 0u);
    EXPECT_EQ(std::u16string(file), u"C:\\Windows\\System32\\shell32.dll");
    // The path has 31 characters; the terminator is not counted.
    EXPECT_EQ(GetWindowModuleFileNameW(chain.frame, file, MAX_PATH), 31u);
    // 0 could also be a stored value, so it is the error code that shows the index was refused.
    EXPECT_EQ(GetWindowLongPtrW(chain.frame, 12345), 0);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_INDEX});
    // A parent that is no window makes no row.
    EXPECT_EQ(QvEmu::AddWindow({reinterpret_cast<HWND>(0x4444), u"X", u""}), nullptr);
}

TEST(WindowTest, TextsAreCutToTheBufferAndCanBeSet)
{
    CShellChain chain;
    EXPECT_EQ(TextOf(chain.dialog), u"QV Printing Defaults");
    EXPECT_EQ(GetWindowTextLengthW(chain.dialog), 20);
    // Filled with a letter so that the terminator must come from the call. Five places hold four
    // characters and the null, which cuts the text to "QV P".
    WCHAR small[5] = {u'x', u'x', u'x', u'x', u'x'};
    EXPECT_EQ(GetWindowTextW(chain.dialog, small, 5), 4);
    EXPECT_EQ(std::u16string(small), u"QV P");
    // Characters outside ASCII must come back unchanged.
    ASSERT_TRUE(SetWindowTextW(chain.page, u"\u5370\u5237"));
    EXPECT_EQ(TextOf(chain.page), u"\u5370\u5237");
}

TEST(WindowTest, FindsChildrenByClassAndTextInOrder)
{
    CShellChain chain;
    const HWND tree = QvEmu::AddWindow({chain.page, u"SysTreeView32", u""});
    const HWND tree2 = QvEmu::AddWindow({chain.page, u"SysTreeView32", u"second"});
    // Class names compare without regard to case, and a null starting child begins the search at
    // the first one.
    EXPECT_EQ(FindWindowExW(chain.page, nullptr, u"systreeview32", nullptr), tree);
    // The search goes on after the child given, which is how a caller walks through several
    // children of one class.
    EXPECT_EQ(FindWindowExW(chain.page, tree, u"SysTreeView32", nullptr), tree2);
    // A null class matches any class, so the text alone decides.
    EXPECT_EQ(FindWindowExW(chain.page, nullptr, nullptr, u"second"), tree2);
    EXPECT_EQ(FindWindowW(u"CabinetWClass", u"Printers"), chain.frame);
    // The search looks at direct children only. The trees sit under the page, one level below the
    // dialog, and are not found.
    EXPECT_EQ(FindWindowExW(chain.dialog, nullptr, u"SysTreeView32", nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_FILE_NOT_FOUND});
}

TEST(WindowTest, DestroyingAWindowRemovesItsChildrenAndTheForeground)
{
    CShellChain chain;
    QvEmu::SetForegroundWindow(chain.dialog);
    EXPECT_EQ(GetForegroundWindow(), chain.dialog);
    // Destruction goes downwards: the page goes with the dialog and the frame above stays. The
    // foreground becomes empty rather than passing to the frame.
    ASSERT_TRUE(DestroyWindow(chain.dialog));
    EXPECT_TRUE(IsWindow(chain.frame));
    EXPECT_FALSE(IsWindow(chain.dialog));
    EXPECT_FALSE(IsWindow(chain.page));
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    // A stale handle gives null like a top-level window does, but this time with an error.
    EXPECT_EQ(GetParent(chain.page), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_WINDOW_HANDLE});
    EXPECT_FALSE(DestroyWindow(chain.dialog));
}

TEST(WindowTest, AWindowOfAThirtyTwoBitProcessIsToldApart)
{
    // The second field marks a 32-bit process: false here, true for the next one.
    const DWORD host = QvEmu::AddProcess({u"splwow64.exe", false});
    const DWORD app = QvEmu::AddProcess({u"oldapp.exe", true});
    const HWND own = QvEmu::AddWindow({nullptr, u"Own", u""});
    // The last two values are the owning process and thread. Where they are left out, as for the
    // window above, the window belongs to the calling process and thread.
    const HWND foreign = QvEmu::AddWindow({nullptr, u"App", u"", nullptr, u"", app, 77});
    DWORD process = 0;
    EXPECT_EQ(GetWindowThreadProcessId(own, &process), GetCurrentThreadId());
    EXPECT_EQ(process, GetCurrentProcessId());
    EXPECT_EQ(GetWindowThreadProcessId(foreign, &process), 77u);
    EXPECT_EQ(process, app);

    const struct
    {
        DWORD id;
        BOOL wow64;
    } cases[] = {{GetCurrentProcessId(), FALSE}, {host, FALSE}, {app, TRUE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const HANDLE handle = OpenProcess(PROCESS_ALL_ACCESS, FALSE, c.id);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(GetProcessId(handle), c.id);
        // 2 is neither TRUE nor FALSE, so a call that wrote nothing could not pass the comparison.
        BOOL wow64 = 2;
        ASSERT_TRUE(IsWow64Process(handle, &wow64));
        EXPECT_EQ(wow64, c.wow64);
        EXPECT_TRUE(CloseHandle(handle));
    }
    // OpenProcess reports failure with null, not with INVALID_HANDLE_VALUE.
    EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, FALSE, 0x7FFFFFF0u), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
    BOOL wow64 = FALSE;
    EXPECT_FALSE(IsWow64Process(reinterpret_cast<HANDLE>(0x1234), &wow64));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
}

} // namespace
