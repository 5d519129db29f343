// What the user interface asks of its process: tokens and integrity, UI languages, the
// device-data mutex, debugger text and the shell's program starts.
#include "platform/WinSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/WinFile.h"
#include "platform/WinModule.h"
#include "platform/WinNls.h"
#include "platform/WinSecurity.h"
#include "platform/WinShell.h"
#include "platform/WinSync.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuPrintUi.h"
#include "platform/emu/EmuProcess.h"
#include "platform/emu/EmuSystem.h"

namespace {

// The integrity level as the host reads it: the thread's token first, else the process's, the
// label's size asked first; 0 when any step fails.
DWORD ReadIntegrityLevel()
{
    HANDLE token = nullptr;
    // The thread token is expected to be absent. ERROR_NO_TOKEN is the one answer that leads on to
    // the process token; success or another error gives 0.
    if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) ||
        GetLastError() != ERROR_NO_TOKEN)
        return 0;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return 0;
    DWORD size = 0;
    DWORD level = 0;
    // The sizing call has to fail with ERROR_INSUFFICIENT_BUFFER and store the needed size. Any
    // other outcome skips the block and leaves the level at 0.
    if (!GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size) &&
        GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        // The label structure and the SID it points to both lie in this buffer, so the level is
        // copied out before the buffer goes away.
        std::vector<BYTE> buffer(size);
        if (GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), size, &size)) {
            const auto* label = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer.data());
            const auto* sid = static_cast<const SID*>(label->Label.Sid);
            // The last authority byte 16 marks a mandatory label, a SID of the form S-1-16-level.
            EXPECT_EQ(sid->IdentifierAuthority.Value[5], 16);
            // The level is the last sub-authority, found through the count: medium is S-1-16-8192,
            // which has just one.
            level = sid->SubAuthority[sid->SubAuthorityCount - 1];
        }
    }
    EXPECT_TRUE(CloseHandle(token));
    return level;
}

// The level is fixed when a token is opened. A later change shows only in tokens opened after it.
TEST(ProcessTest, TokensCarryTheIntegrityLevelOfTheirOpening)
{
    EXPECT_EQ(ReadIntegrityLevel(), DWORD{SECURITY_MANDATORY_MEDIUM_RID});
    QvEmu::SetIntegrityLevel(SECURITY_MANDATORY_LOW_RID);
    EXPECT_EQ(ReadIntegrityLevel(), DWORD{SECURITY_MANDATORY_LOW_RID});
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    // Raised while the token is still open. The query below must go on answering low.
    QvEmu::SetIntegrityLevel(SECURITY_MANDATORY_HIGH_RID);
    // Larger than the label and its SID need, so one call is enough and the sizing step is left
    // out.
    BYTE buffer[64] = {};
    DWORD size = 0;
    ASSERT_TRUE(GetTokenInformation(token, TokenIntegrityLevel, buffer, sizeof(buffer), &size));
    const auto* label = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer);
    EXPECT_EQ(static_cast<const SID*>(label->Label.Sid)->SubAuthority[0],
              DWORD{SECURITY_MANDATORY_LOW_RID});
    EXPECT_EQ(label->Label.Attributes, DWORD{SE_GROUP_INTEGRITY});
    EXPECT_TRUE(CloseHandle(token));
    // A handle that names no thread gives ERROR_INVALID_HANDLE. This must differ from
    // ERROR_NO_TOKEN, which ReadIntegrityLevel takes as leave to go on to the process token.
    EXPECT_FALSE(OpenThreadToken(reinterpret_cast<HANDLE>(0x99), TOKEN_QUERY, TRUE, &token));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
}

TEST(ProcessTest, PreferredUiLanguagesAreLookedUpByNameAndSizedFirst)
{
    using Proc = BOOL(WINAPI*)(DWORD, ULONG*, PWSTR, ULONG*);
    // The address is cast by way of void (*)(), a neutral function type, because the type
    // GetProcAddress returns does not match the real signature.
    const auto get = reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(u"Kernel32.dll"), "GetUserPreferredUILanguages")));
    ASSERT_NE(get, nullptr);
    ASSERT_TRUE(QvEmu::SetUiLanguage(0x0411));
    const struct
    {
        DWORD flags;
        // The length is given by hand so that both closing NULs count, the one after the name and
        // the one after the list: ja-JP has 5 characters and needs 7, 0411 has 4 and needs 6.
        std::u16string_view list;
    } cases[] = {
        {MUI_LANGUAGE_NAME, std::u16string_view(u"ja-JP\0", 7)},
        {MUI_LANGUAGE_ID, std::u16string_view(u"0411\0", 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        ULONG count = 0, size = 0;
        ASSERT_TRUE(get(c.flags, &count, nullptr, &size));
        EXPECT_EQ(size, c.list.size());
        // Filled with x so that a unit the call fails to write, such as the second NUL, shows up
        // in the comparison.
        std::u16string list(size, u'x');
        // Held in its own variable, because the call may write to it and the last call still needs
        // the full size.
        ULONG shortSize = size - 1;
        EXPECT_FALSE(get(c.flags, &count, list.data(), &shortSize));
        EXPECT_EQ(GetLastError(), DWORD{ERROR_INSUFFICIENT_BUFFER});
        ASSERT_TRUE(get(c.flags, &count, list.data(), &size));
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(list, c.list);
    }
}

TEST(ProcessTest, ANamedMutexMadeTwiceReportsThatItExists)
{
    // On success the last error is still meaningful: zero says that this call created the object.
    const HANDLE first = CreateMutexA(nullptr, TRUE, "Local\\Mutex for UniDrv DDM IF");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_SUCCESS});
    // "Local\" and the bare name are one object; the wide form sees the ANSI one.
    const HANDLE second = CreateMutexW(nullptr, TRUE, u"Mutex for UniDrv DDM IF");
    ASSERT_NE(second, nullptr);
    // An existing name is no failure. The handle is valid, and only the last error shows that the
    // mutex was there before.
    EXPECT_EQ(GetLastError(), DWORD{183});
    EXPECT_TRUE(CloseHandle(second));
    // The name is released with its last handle, so both have to be closed before the next
    // creation can count as the first.
    EXPECT_TRUE(CloseHandle(first));
    const HANDLE again = CreateMutexA(nullptr, TRUE, "Local\\Mutex for UniDrv DDM IF");
    EXPECT_EQ(GetLastError(), DWORD{ERROR_SUCCESS});
    EXPECT_TRUE(CloseHandle(again));
}

TEST(ProcessTest, WideDebuggerTextJoinsTheRecordAsUtf8)
{
    // The record collects text across calls, so it is emptied before the comparison of the whole.
    QvEmu::ClearDebuggerOutput();
    OutputDebugStringW(u"UI Process attach.\n");
    OutputDebugStringA("a");
    OutputDebugStringW(u"\u5370");
    OutputDebugStringW(nullptr);
    // The pieces are joined in call order with nothing between them. U+5370 becomes the three
    // bytes E5 8D B0, and the null pointer adds nothing.
    EXPECT_EQ(QvEmu::DebuggerOutput(), "UI Process attach.\na\xE5\x8D\xB0");
}

TEST(ProcessTest, ShellStartsAreRecordedAndAnswered)
{
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Drivers", nullptr));
    // The file has to exist, since a start of a missing one is answered with SE_ERR_FNF, as the
    // third row shows. Its content does not matter and it stays empty.
    const HANDLE made = CreateFileW(u"C:\\Drivers\\status.exe", GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(made));
    // One scripted answer is used up by the first start. The last row starts the same program
    // again and gets the normal result.
    QvEmu::ScriptShellResults({SE_ERR_ACCESSDENIED});
    const struct
    {
        const char16_t* verb;
        const char16_t* file;
        const char16_t* parameters;
        // ShellExecuteW reports success by a value above 32 and errors by smaller ones, so 42 is a
        // success.
        INT_PTR result;
    } cases[] = {
        {nullptr, u"C:\\Drivers\\status.exe", u"\"QV Vantor\" -u", SE_ERR_ACCESSDENIED},
        {u"open", u"http://192.0.2.7/", u"", 42},
        {nullptr, u"C:\\Drivers\\missing.exe", nullptr, SE_ERR_FNF},
        {nullptr, u"C:\\Drivers\\status.exe", nullptr, 42},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reinterpret_cast<INT_PTR>(
                      ShellExecuteW(nullptr, c.verb, c.file, c.parameters, nullptr, SW_SHOW)),
                  c.result);
    const std::vector<QvEmu::CShellExecution> calls = QvEmu::ShellExecutions();
    // Failed starts are recorded too, so the record has one entry for each row, in the order of
    // the calls.
    ASSERT_EQ(calls.size(), std::size(cases));
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        // A null verb or null parameters are recorded as empty text, so the record alone does not
        // tell null from empty.
        EXPECT_EQ(calls[i].verb, cases[i].verb != nullptr ? cases[i].verb : u"");
        EXPECT_EQ(calls[i].file, cases[i].file);
        EXPECT_EQ(calls[i].parameters, cases[i].parameters != nullptr ? cases[i].parameters : u"");
        EXPECT_EQ(calls[i].show, SW_SHOW);
        EXPECT_EQ(calls[i].result, cases[i].result);
    }
}

} // namespace

namespace {

// The caption as the host finds it: the preferred language's module on 6.x, the fallback one
// named by a language number, the plain module on 5.x.
std::u16string StringOf(const char16_t* path, UINT id)
{
    const HMODULE module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // This text keeps a missing module apart from a missing string, which comes back empty.
    if (module == nullptr)
        return u"(no module)";
    WCHAR text[260] = {};
    // LoadStringW returns the length without the NUL, or 0 when the module has no such string. The
    // last row of the table relies on that zero.
    const int n = LoadStringW(module, id, text, 260);
    EXPECT_TRUE(FreeLibrary(module));
    return std::u16string(text, static_cast<size_t>(n));
}

TEST(ProcessTest, PrintUiStringModulesLieWhereEachSystemLooks)
{
    ASSERT_TRUE(QvEmu::SetUiLanguage(0x0411));
    // One call puts the strings in three places: the language folder, the numbered fallback folder
    // and the plain module. The caption format is read from the first, the plain caption from the
    // other two.
    ASSERT_TRUE(QvEmu::InstallPrintUiStrings(0x0411, u"\u5370\u5237\u8a2d\u5b9a",
                                             u"%s \u5370\u5237\u8a2d\u5b9a"));
    const struct
    {
        const char16_t* path;
        UINT id;
        std::u16string_view text;
    } cases[] = {
        {u"C:\\Windows\\System32\\ja-JP\\printui.dll.mui", QvEmu::kPrintUiCaptionFormatId,
         u"%s \u5370\u5237\u8a2d\u5b9a"},
        {u"C:\\Windows\\MUI\\Fallback\\0411\\printui.dll.mui", QvEmu::kPrintUiCaptionId,
         u"\u5370\u5237\u8a2d\u5b9a"},
        {u"C:\\Windows\\System32\\printui.dll", QvEmu::kPrintUiCaptionId,
         u"\u5370\u5237\u8a2d\u5b9a"},
        {u"C:\\Windows\\System32\\printui.dll", QvEmu::kPrintUiCaptionFormatId, u""},
    };
    // Traced by index and not by path, because two rows share the path of the plain module and
    // differ only in the string they ask for.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(StringOf(cases[i].path, cases[i].id), cases[i].text);
    }
}

} // namespace
