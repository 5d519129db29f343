// The machine's environment: defaults, size protocols, changes, expansion and shell folders.
#include "platform/WinEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/emu/EmuEnv.h"
#include "platform/emu/EmuMachine.h"
#include "platform/kernel/internal/Machine.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// The variable's value, or "<undefined>".
std::u16string Variable(const char16_t* name)
{
    WCHAR buffer[512] = {};
    const DWORD length = GetEnvironmentVariableW(name, buffer, 512);
    // A length of 0 is not enough to tell: a variable with an empty value also returns 0, but with
    // ERROR_SUCCESS as the last error.
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)
        return u"<undefined>";
    // The value must have at most 511 characters, because for a longer one the call returns the
    // size it needs and not the count it copied.
    return std::u16string(buffer, length);
}

// The expanded text must fit in 512 characters with its NUL, as this form of the call fails on a
// short buffer.
std::u16string Expanded(const char16_t* text)
{
    WCHAR buffer[512] = {};
    EXPECT_TRUE(ExpandEnvironmentStringsForUserW(nullptr, text, buffer, 512));
    return buffer;
}

// The path starts as "?" so that an expected empty result means the call itself cleared the
// buffer. A call that left it alone would return "?".
std::u16string FolderPath(int csidl, HRESULT expected = S_OK)
{
    WCHAR path[MAX_PATH] = {u'?'};
    EXPECT_EQ(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path), expected);
    return path;
}

} // namespace

TEST(EnvironmentTest, DefaultsDescribeTheMachineNotTheHost)
{
    // The user name goes in first because the profile paths below are built from it.
    QvEmu::SetUserName(u"alice");
    // The names are in mixed case on purpose, as lookup ignores case. The last two rows must stay
    // undefined: HOME is commonly set on a Unix host and must not show through.
    const struct
    {
        const char16_t* name;
        std::u16string_view value;
    } cases[] = {
        {u"SystemDrive", u"C:"},
        {u"systemroot", u"C:\\Windows"},
        {u"WINDIR", u"C:\\Windows"},
        {u"USERNAME", u"alice"},
        {u"USERPROFILE", u"C:\\Users\\alice"},
        {u"APPDATA", u"C:\\Users\\alice\\AppData\\Roaming"},
        {u"LOCALAPPDATA", u"C:\\Users\\alice\\AppData\\Local"},
        {u"TEMP", u"C:\\Users\\alice\\AppData\\Local\\Temp"},
        {u"TMP", u"C:\\Users\\alice\\AppData\\Local\\Temp"},
        {u"PUBLIC", u"C:\\Users\\Public"},
        {u"ProgramData", u"C:\\ProgramData"},
        {u"ALLUSERSPROFILE", u"C:\\ProgramData"},
        {u"ProgramFiles", u"C:\\Program Files"},
        {u"OS", u"Windows_NT"},
        {u"HOME", u"<undefined>"},
        {u"PATH_OF_THE_HOST", u"<undefined>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QvPlatform::Utf16ToUtf8(c.name));
        EXPECT_EQ(Variable(c.name), c.value);
    }
    // The name has no fixed value here, so only its form is checked. 15 characters is the limit of
    // a NetBIOS computer name.
    const std::u16string computer = Variable(u"COMPUTERNAME");
    EXPECT_FALSE(computer.empty());
    EXPECT_LE(computer.size(), 15u);

    // The temporary folder exists from the first use on.
    EXPECT_TRUE(fs::is_directory(QvTest::HostPath(u"C:\\Users\\alice\\AppData\\Local\\Temp")));

    // A new user name takes effect at once, in the variables and in the shell folders alike,
    // without a fresh machine.
    QvEmu::SetUserName(u"bob");
    EXPECT_EQ(Variable(u"USERPROFILE"), u"C:\\Users\\bob");
    EXPECT_EQ(FolderPath(CSIDL_LOCAL_APPDATA), u"C:\\Users\\bob\\AppData\\Local");
}

TEST(EnvironmentTest, GetVariableFollowsTheSizeProtocol)
{
    ASSERT_TRUE(SetEnvironmentVariableW(u"QV", u"12345"));
    WCHAR buffer[8] = {u'?', u'?', u'?', u'?', u'?', u'?', u'?', u'?'};
    // "12345" needs 6 characters with its NUL. A call without enough room returns that 6, while a
    // successful one returns 5, the length without the NUL.
    EXPECT_EQ(GetEnvironmentVariableW(u"QV", nullptr, 0), 6u);
    EXPECT_EQ(GetEnvironmentVariableW(u"QV", buffer, 5), 6u); // no room for the NUL
    EXPECT_EQ(buffer[0], u'?');
    // Exactly 6 characters is enough, and the lowercase name finds the variable set as "QV".
    EXPECT_EQ(GetEnvironmentVariableW(u"qv", buffer, 6), 5u);
    EXPECT_EQ(std::u16string(buffer), u"12345");

    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetEnvironmentVariableW(u"NOT_THERE", buffer, 8), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));

    // An empty value is there: 0 with no error.
    ASSERT_TRUE(SetEnvironmentVariableW(u"EMPTY", u""));
    // The last error is preset to the one a missing variable gives, so the call has to reset it
    // itself. The Variable helper depends on this to tell empty from undefined.
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    EXPECT_EQ(GetEnvironmentVariableW(u"EMPTY", buffer, 8), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST(EnvironmentTest, ChangesOverrideAndRemoveDefaultsUntilTheMachineChanges)
{
    // Names ignore case on writing too: "Tmp" replaces the default TMP and does not add a second
    // variable.
    ASSERT_TRUE(SetEnvironmentVariableW(u"Tmp", u"D:\\Scratch"));
    EXPECT_EQ(Variable(u"TMP"), u"D:\\Scratch");
    // A null value removes the variable, and the default must not come back in its place.
    ASSERT_TRUE(SetEnvironmentVariableW(u"TEMP", nullptr));
    EXPECT_EQ(Variable(u"TEMP"), u"<undefined>");
    // This sets the variable from the emulator's side, and GetEnvironmentVariableW sees the
    // change. Here std::nullopt removes, as null does above.
    QvEmu::SetEnvironment(u"DRIVER_HOME", u"C:\\Drivers");
    EXPECT_EQ(Variable(u"driver_home"), u"C:\\Drivers");
    QvEmu::SetEnvironment(u"DRIVER_HOME", std::nullopt);
    EXPECT_EQ(Variable(u"DRIVER_HOME"), u"<undefined>");

    // "=" separates name from value in an environment block, so it cannot be part of a name. An
    // empty name is refused as well.
    EXPECT_FALSE(SetEnvironmentVariableW(u"A=B", u"x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SetEnvironmentVariableW(u"", u"x"));

    // A fresh machine drops both changes: TEMP, removed above, and TMP, replaced above, are equal
    // again because they share one default.
    QvEmu::UseFreshMachine();
    EXPECT_EQ(Variable(u"TEMP"), Variable(u"TMP"));
    EXPECT_NE(Variable(u"TMP"), u"D:\\Scratch");
}

TEST(EnvironmentTest, ExpansionReplacesDefinedNamesOnly)
{
    QvEmu::SetEnvironment(u"A", u"1");
    QvEmu::SetEnvironment(u"B", u"2");
    // Only a defined name between two percent signs is replaced. In "%A%%B%" the second sign
    // closes A and the third opens B, giving "12", so a double sign is no escape and "%%" alone
    // stays as it is. An unclosed "%A" and an undefined name are also copied unchanged, signs
    // included.
    const struct
    {
        const char16_t* text;
        std::u16string_view expanded;
    } cases[] = {
        {u"%windir%\\", u"C:\\Windows\\"},
        {u"%SYSTEMROOT%\\System32", u"C:\\Windows\\System32"},
        {u"%UNDEFINED%\\", u"%UNDEFINED%\\"},
        {u"%A%%B%", u"12"},
        {u"x%A", u"x%A"},
        {u"100% sure", u"100% sure"},
        {u"%%", u"%%"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QvPlatform::Utf16ToUtf8(c.text));
        EXPECT_EQ(Expanded(c.text), c.expanded);
    }
}

TEST(EnvironmentTest, ExpansionSizeProtocols)
{
    QvEmu::SetEnvironment(u"A", u"abc");
    // "abc\x" is 5 characters: 6 with the NUL.
    WCHAR buffer[8] = {u'?', u'?', u'?', u'?', u'?', u'?', u'?', u'?'};
    // Unlike GetEnvironmentVariableW, this call counts the NUL on success too. It returns 6 in all
    // three cases, so a caller has to compare the result with its buffer size to know whether the
    // text was written.
    EXPECT_EQ(ExpandEnvironmentStringsW(u"%A%\\x", nullptr, 0), 6u);
    EXPECT_EQ(ExpandEnvironmentStringsW(u"%A%\\x", buffer, 5), 6u);
    EXPECT_EQ(buffer[0], u'?');
    EXPECT_EQ(ExpandEnvironmentStringsW(u"%A%\\x", buffer, 6), 6u);
    EXPECT_EQ(std::u16string(buffer), u"abc\\x");

    // This form returns only success or failure, so a short buffer is an error here and the size
    // needed is not returned.
    EXPECT_FALSE(ExpandEnvironmentStringsForUserW(nullptr, u"%A%\\x", buffer, 5));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_TRUE(ExpandEnvironmentStringsForUserW(nullptr, u"%A%\\x", buffer, 6));
    EXPECT_EQ(std::u16string(buffer), u"abc\\x");
}

TEST(EnvironmentTest, ShellFoldersExistAndCanBeMadeAgain)
{
    QvEmu::SetUserName(u"alice");
    const struct
    {
        int csidl;
        std::u16string_view path;
    } cases[] = {
        {CSIDL_PERSONAL, u"C:\\Users\\alice\\Documents"},
        {CSIDL_APPDATA, u"C:\\Users\\alice\\AppData\\Roaming"},
        {CSIDL_LOCAL_APPDATA, u"C:\\Users\\alice\\AppData\\Local"},
        {CSIDL_COMMON_APPDATA, u"C:\\ProgramData"},
        {CSIDL_WINDOWS, u"C:\\Windows"},
        {CSIDL_SYSTEM, u"C:\\Windows\\System32"},
        {CSIDL_PROGRAM_FILES, u"C:\\Program Files"},
        {CSIDL_PROFILE, u"C:\\Users\\alice"},
        {CSIDL_COMMON_DOCUMENTS, u"C:\\Users\\Public\\Documents"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csidl);
        EXPECT_EQ(FolderPath(c.csidl), c.path);
        // The folders are asked for without CSIDL_FLAG_CREATE, yet each must exist on the host
        // once its path has been returned.
        EXPECT_TRUE(fs::is_directory(QvTest::HostPath(c.path)));
    }

    // A folder removed from the machine is reported missing until asked to be created.
    fs::remove_all(QvTest::HostPath(u"C:\\Users\\Public\\Documents"));
    EXPECT_EQ(FolderPath(CSIDL_COMMON_DOCUMENTS, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)), u"");
    // CSIDL_FLAG_DONT_VERIFY returns the path without looking for the folder. This has to come
    // before the CSIDL_FLAG_CREATE call, while the folder is still missing, or it would not differ
    // from a plain query.
    EXPECT_EQ(FolderPath(CSIDL_COMMON_DOCUMENTS | CSIDL_FLAG_DONT_VERIFY),
              u"C:\\Users\\Public\\Documents");
    EXPECT_EQ(FolderPath(CSIDL_COMMON_DOCUMENTS | CSIDL_FLAG_CREATE),
              u"C:\\Users\\Public\\Documents");
    EXPECT_TRUE(fs::is_directory(QvTest::HostPath(u"C:\\Users\\Public\\Documents")));

    // An unknown folder number fails and leaves an empty path. The next call has a valid number
    // but no buffer for the path, and gives the same error.
    EXPECT_EQ(FolderPath(0x00FE, E_INVALIDARG), u"");
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_WINDOWS, nullptr, 0, nullptr), E_INVALIDARG);
}
