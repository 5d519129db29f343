// Tests of the job-owner text library as the record's fill uses it: which entry point is called
// with what, where the library is loaded from, and which answers count.
#include "core/jobcontrol/DhHelper.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/jobcontrol/JobInfoBlock.h"
#include "core/util/TextConvert.h"
#include "platform/WinModule.h"
#include "platform/emu/EmuNet.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuSock.h"
#include "platform/emu/EmuSystem.h"
#include "platform/emu/EmuMachine.h"
#include "tests/core/jobcontrol/JobSettingsMgr.h"

namespace {

using namespace Qvpf;

// Drives the job-owner fill of JobInfoBlock over emulated user, host and adapter data, and checks
// the record's texts together with the calls the library logged. The fixture sets the names,
// addresses and library name; a test then picks the owner choice through m_settings.options and
// calls FillJobOwner. The fill frees the library again, so a CHeldLibrary must exist before any
// fill whose calls are to be read. ProgramFolder keeps the trailing backslash, so a file name can
// be appended directly. The last test stands apart and cuts double-byte text with TruncateMbcs.
std::u16string ProgramFolder()
{
    WCHAR path[1024] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, 1024);
    std::u16string folder(path, length);
    return folder.substr(0, folder.find_last_of(u'\\') + 1);
}

// The library beside this program, held loaded so that its call record outlives each fill.
class CHeldLibrary
{
public:
    // m_record stays null when the load or the lookup fails, and that is what Loaded() reports;
    // check it before Calls(), which goes through the pointer unchecked. Clearing keeps calls made
    // before this object out of its list.
    CHeldLibrary() : m_module(LoadLibraryW((ProgramFolder() + u"QVDHLib.dll").c_str()))
    {
        if (m_module) {
            m_record = reinterpret_cast<DWORD (*)(char*, DWORD)>(
                reinterpret_cast<void (*)()>(GetProcAddress(m_module.Get(), "DHCallRecord")));
            auto* clear = reinterpret_cast<void (*)()>(
                reinterpret_cast<void (*)()>(GetProcAddress(m_module.Get(), "DHClearCallRecord")));
            if (clear != nullptr)
                clear();
        }
    }
    [[nodiscard]] bool Loaded() const { return m_record != nullptr; }
    // One line per call since the library was taken.
    [[nodiscard]] std::vector<std::string> Calls() const
    {
        std::string text(m_record(nullptr, 0), '\0');
        (void)m_record(text.data(), static_cast<DWORD>(text.size()));
        std::vector<std::string> lines;
        // Going through c_str() stops at the first NUL, so a terminator counted in the buffer's
        // size does not end up in the last line.
        std::istringstream in(text.c_str());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    CModuleOwner m_module;
    DWORD (*m_record)(char*, DWORD) = nullptr;
};

class DhHelperTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QvEmu::SetUserName(u"alice");
        QvEmu::SetComputerName(u"OFFICE7");
        const std::string_view addresses[] = {"127.0.0.1", "192.168.7.20"};
        ASSERT_TRUE(QvEmu::SetHostAddresses("office7", addresses));
        m_settings.descriptionValues["*DHDLL:"] = "QVDHLib.dll";
        // The record reads the settings at fill time, so options that a test sets after this still
        // count.
        m_record.SetModel(&m_settings);
    }

    QvTest::CJobSettingsMgr m_settings;
    JobInfoBlock m_record;
};

TEST_F(DhHelperTest, LoginNameAsksForTheUserAndHostThenTheAddress)
{
    m_settings.options["SpecifyJobOwnerName_Admin"] = "LoginName";
    // The fill frees the library again.
    m_record.FillJobOwner();
    // Checked before a CHeldLibrary is made, since its own hold would keep the module loaded and
    // the handle non-null.
    EXPECT_EQ(GetModuleHandleW(u"QVDHLib.dll"), nullptr);

    const CHeldLibrary library;
    ASSERT_TRUE(library.Loaded());
    m_record.FillJobOwner();
    EXPECT_EQ(m_record.GetText(JobInfoId::kJobOwnerText), "alice@OFFICE7");
    EXPECT_EQ(m_record.GetText(JobInfoId::kHostAddressText), "@HSAD=192.168.7.20");
    const std::vector<std::string> expected = {
        "DHGetMJCLStringOfJobOwnerStringFromUserHostName form=5 encoding=1 size=257->14 result=1",
        "DHGetMJCLStringOfHostAddress size=257->19 result=1",
    };
    EXPECT_EQ(library.Calls(), expected);
}

TEST_F(DhHelperTest, EnterNameTakesTheUsersEnteredName)
{
    // No administrator's choice in the description: the user's applies.
    m_settings.options["SpecifyJobOwnerName_User"] = "EnterName";
    m_settings.options["JobOwnerName_User"] = "Zo\xC3\xAB Smith";
    const CHeldLibrary library;
    ASSERT_TRUE(library.Loaded());
    m_record.FillJobOwner();
    EXPECT_EQ(m_record.GetText(JobInfoId::kJobOwnerText), "Zo%C3%AB%20Smith");
    // The call shows the name as entered, while the text that comes back is percent-encoded: the
    // accented letter's two UTF-8 bytes become %C3%AB and the space %20, so 16 characters and a
    // terminator make 17.
    const std::vector<std::string> expected = {
        "DHGetMJCLStringOfJobOwnerFromInputW form=5 encoding=1 name=Zo\xC3\xAB Smith "
        "size=257->17 result=1",
        "DHGetMJCLStringOfHostAddress size=257->19 result=1",
    };
    EXPECT_EQ(library.Calls(), expected);
}

TEST_F(DhHelperTest, TextsKeepToTheLibrarysOwnForm)
{
    // What would end a quoted value or read as a key is encoded.
    m_settings.options["SpecifyJobOwnerName_Admin"] = "EnterName";
    // The percent sign is encoded too, as %25, so that one in the name cannot be taken for the
    // start of an escape.
    m_settings.options["JobOwnerName_User"] = "a\"b@c=d%\r";
    m_record.FillJobOwner();
    EXPECT_EQ(m_record.GetText(JobInfoId::kJobOwnerText), "a%22b%40c%3Dd%25%0D");

    // The address: IPv4 before IPv6 from the host name; the adapters when the name resolves to
    // loopback only.
    const QvEmu::CEmuAdapter adapters[] = {
        {"lo", 24, 1, true, {"127.0.0.1"}},
        {"down", 6, 2, false, {"10.0.0.9"}},
        {"eth0", 6, 3, true, {"fe80::5", "2001:db8::5", "10.9.8.7"}},
    };
    ASSERT_TRUE(QvEmu::SetAdapters(adapters));
    const struct
    {
        std::vector<std::string_view> byName;
        std::string text;
    } cases[] = {
        {{"2001:db8::7", "192.168.7.20"}, "@HSAD=192.168.7.20"},
        {{"::1", "2001:db8::7"}, "@HSAD=2001:db8::7"},
        {{"127.0.0.1", "::1"}, "@HSAD=10.9.8.7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(QvEmu::SetHostAddresses("office7", c.byName));
        JobInfoBlock record;
        record.SetModel(&m_settings);
        record.FillJobOwner();
        EXPECT_EQ(record.GetText(JobInfoId::kHostAddressText), c.text);
    }
}

TEST_F(DhHelperTest, WithoutAJobOwnerToAskForTheLibraryIsNotLoaded)
{
    const struct
    {
        const char* specify;
        const char* name;
    } cases[] = {
        {"EnterName", nullptr}, // the entered name cannot be read
        {"EnterName", ""},
        {"Prompt", "Bo"}, // a choice the library has no text for
        {nullptr, "Bo"},
    };
    const CHeldLibrary library;
    ASSERT_TRUE(library.Loaded());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.specify != nullptr ? c.specify : "(none)");
        m_settings.options.clear();
        if (c.specify != nullptr)
            m_settings.options["SpecifyJobOwnerName_Admin"] = c.specify;
        if (c.name != nullptr)
            m_settings.options["JobOwnerName_User"] = c.name;
        JobInfoBlock record;
        record.SetModel(&m_settings);
        record.FillJobOwner();
        EXPECT_EQ(record.GetSize(JobInfoId::kJobOwnerText), 0u);
        EXPECT_EQ(record.GetSize(JobInfoId::kHostAddressText), 0u);
    }
    // The library was held through all the fills, so a call made by any of them would show up
    // here.
    EXPECT_TRUE(library.Calls().empty());
}

TEST_F(DhHelperTest, OnlyABareFileNameBesideThePlugInIsLoaded)
{
    m_settings.options["SpecifyJobOwnerName_Admin"] = "LoginName";
    const std::string beside = WideToUtf8(ProgramFolder() + u"QVDHLib.dll");
    const std::string names[] = {
        beside, // a full path, even to the library itself
        "..\\tests\\QVDHLib.dll",
        ".\\QVDHLib.dll",
        "sub/QVDHLib.dll",
        "C:QVDHLib.dll",
        "..",
        "",
        "Missing.dll",
    };
    // The full path names a file that is there and already loaded, so a false from Load() shows
    // that the name itself is refused. "Missing.dll" has the right form and fails for want of a
    // file.
    const CHeldLibrary library;
    ASSERT_TRUE(library.Loaded());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        m_settings.descriptionValues["*DHDLL:"] = name;
        DhHelper helper(&m_settings);
        EXPECT_FALSE(helper.Load());
        JobInfoBlock record;
        record.SetModel(&m_settings);
        record.FillJobOwner();
        EXPECT_EQ(record.GetSize(JobInfoId::kJobOwnerText), 0u);
    }
    EXPECT_TRUE(library.Calls().empty());
}

TEST_F(DhHelperTest, AnswersThatDoNotFitOrEndOutsideTheBufferCountForNothing)
{
    m_settings.options["SpecifyJobOwnerName_Admin"] = "LoginName";
    // 250 + "@OFFICE7" and the terminator need 259 bytes of the 257.
    QvEmu::SetUserName(std::u16string(250, u'u'));
    {
        const CHeldLibrary library;
        ASSERT_TRUE(library.Loaded());
        m_record.FillJobOwner();
        EXPECT_EQ(m_record.GetSize(JobInfoId::kJobOwnerText), 0u);
        EXPECT_EQ(m_record.GetText(JobInfoId::kHostAddressText), "@HSAD=192.168.7.20");
        ASSERT_FALSE(library.Calls().empty());
        EXPECT_EQ(library.Calls().front(), "DHGetMJCLStringOfJobOwnerStringFromUserHostName "
                                           "form=5 encoding=1 size=257->259 result=0");
    }
    // A library that claims success with texts it never terminated.
    m_settings.descriptionValues["*DHDLL:"] = "QVDHBad.dll";
    // m_record already holds an address from the fill above, so a new record is needed to show
    // that this library's texts were dropped.
    JobInfoBlock record;
    record.SetModel(&m_settings);
    record.FillJobOwner();
    EXPECT_EQ(record.GetSize(JobInfoId::kJobOwnerText), 0u);
    EXPECT_EQ(record.GetSize(JobInfoId::kHostAddressText), 0u);
}

TEST(TruncateMbcsTest, NeverSplitsADoubleByteCharacter)
{
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(932));
    // The limit counts bytes: at 3 the first character takes 2 and the second would end at 4, so 2
    // bytes are kept. The literals are split before "ab" because a and b are hex digits and would
    // otherwise be read as part of the \xA2 escape.
    const struct
    {
        size_t limit;
        std::string text, expected;
    } cases[] = {
        {5,
         "\x82\xA0\x82\xA2"
         "ab",
         "\x82\xA0\x82\xA2"
         "a"},
        {3,
         "\x82\xA0\x82\xA2"
         "ab",
         "\x82\xA0"},
        {1, "\x82\xA0", ""},
        {4, "abcdef", "abcd"},
        {9, "abc", "abc"},
        {2, "a\x82", "a\x82"}, // a lead byte without its trail byte counts one
        {0, "abc", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        std::string text = c.text;
        TruncateMbcs(c.limit, text);
        EXPECT_EQ(text, c.expected);
    }
}

} // namespace
