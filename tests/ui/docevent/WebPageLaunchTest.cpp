// The web page opened at the start of a document: the form encoding, the addresses it opens, the
// user name by the account record's flags, and the cases that open nothing.
#include "ui/docevent/WebPageLaunch.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/jobcontrol/JobInfoBlock.h"
#include "tests/ui/docevent/DocEventTestSupport.h"
#include "ui/docevent/CDocEventPCLRDK.h"
#include "platform/WinShell.h"
#include "platform/emu/EmuProcess.h"

namespace {

using namespace Qvpf;
using Settings = std::vector<std::pair<std::string, std::string>>;
using CEvent = QvTest::CScriptedEvent<CDocEventPCLRDK>;

// A space becomes a plus sign, and the other non-alphanumeric characters become a percent sign
// with two upper-case hex digits: & is 0x26 and gives %26. The byte 0xE3 checks that a char which
// may be negative still yields two digits.
TEST(WebPageLaunchTest, FormEncodingKeepsOnlyDigitsAndLetters)
{
    const struct
    {
        // A std::string, because the last row holds a NUL: built with its length of 2 it keeps the
        // slash behind the NUL, which a plain literal would lose.
        std::string text;
        std::string encoded;
    } cases[] = {
        {"a b&c", "a+b%26c"},
        {"-_.", "%2D%5F%2E"},
        {"\xE3", "%E3"},
        {"Az09", "Az09"},
        {std::string("\0/", 2), "%00%2F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlFormEncode(c.text), c.encoded) << c.text;
}

TEST(WebPageLaunchTest, OnlyHttpAddressesWithAHostAreOpened)
{
    const struct
    {
        const char* address;
        bool opens;
    } cases[] = {
        {"http://portal.example.com/print", true},
        {"HTTPS://portal.example.com:8443/a/b", true},
        {"http://10.0.0.7", true},
        {"https://[fe80::1]:443/", true},
        {"http://user@portal.example.com/", true},
        {"C:\\Windows\\System32\\calc.exe", false},
        {"\\\\server\\share\\run.bat", false},
        {"file:///C:/Windows/notepad.exe", false},
        {"javascript:alert(1)", false},
        {"http://", false},
        {"http:///path", false},
        {"http://:80/", false},
        {"https://host:port/", false},
        {"http://exa mple.com/", false},
        {"http://example.com/\" --arg", false},
        {"http://example.com/\n", false},
        {"http://exa\"mple.com/", false},
        {"ftp://example.com/", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWebPageAddress(c.address), c.opens) << c.address;
}

// Holds the printer that the events are started on. The events are locals of the tests, so they
// are gone before TearDown releases the core helper, and the driver goes last, with the fixture.
class WebPageLaunchEventTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_driver = QvTest::OpenDocEventPrinter(QvSample::ESampleCore::Unidrv, true);
        // A fatal failure in SetUp keeps the test body from running, so the tests use m_driver
        // without checking it.
        ASSERT_TRUE(m_driver);
    }
    void TearDown() override { QvTest::ReleaseEventCoreHelper(); }

    // Brings an event as far as StartDoc but not StartDocPost, the state in which OpenSpecifiedUrl
    // can still open a page. The settings go into the live model in their order, so a later pair
    // for the same feature replaces an earlier one.
    std::unique_ptr<CEvent> Started(const Settings& settings)
    {
        auto event = std::make_unique<CEvent>(m_driver->Printer());
        event->renderer.devmode = QvTest::DevmodeWith(*m_driver, {});
        std::vector<BYTE> app = event->renderer.devmode;
        EXPECT_EQ(event->CreateDc(app), 1);
        EXPECT_EQ(event->StartDoc(), 1);
        for (const auto& [feature, option] : settings) {
            HRESULT set = event->Model().SetCurrentOptionString(feature, option);
            // An option the narrow setter does not take, such as free text, is tried as a wide
            // string. The characters are widened one by one, which is right for ASCII values.
            if (set != S_OK)
                set = event->Model().SetCurrentOptionW(
                    feature, std::u16string(option.begin(), option.end()));
            // EXPECT rather than ASSERT, since gtest's fatal assertions need a function that
            // returns void.
            EXPECT_EQ(set, S_OK) << feature << " " << option;
        }
        return event;
    }

    std::unique_ptr<QvEmu::CUiDriver> m_driver;
};

const Settings kOpening = {{"AccountingSystem", "Standard"},
                           {"AccountIDSelection", "UseAll"},
                           {"SpecifyURL", "http://portal.example.com/who"}};

// The offset is in bytes and each UTF-16 unit takes two, so "entered" fills 14 bytes. No NUL is
// written: the record must be zeroed beforehand, and the name must fit behind the offset.
void PutName(std::array<BYTE, kAccountRecordSize>& record, size_t offset,
             const std::u16string& name)
{
    std::memcpy(record.data() + offset, name.data(), name.size() * 2);
}

// Both names are filled in whenever there is a record, so the flags alone decide. Bit 0x2 takes
// the popup name even with 0x1 set, 0x1 or 0x80000000 takes the entered name, and without these
// bits the job's own user name is used.
TEST_F(WebPageLaunchEventTest, UserNameComesFromTheAccountRecordByItsFlags)
{
    const struct
    {
        const char* label;
        bool record;
        uint32_t flags;
        std::u16string address;
    } cases[] = {
        {"no record", false, 0, u"http://portal.example.com/who?qvid=job+user"},
        {"popup", true, 0x2 | 0x1, u"http://portal.example.com/who?qvid=popup%2Ename"},
        {"entered", true, 0x1, u"http://portal.example.com/who?qvid=entered"},
        {"captured", true, 0x80000000u, u"http://portal.example.com/who?qvid=entered"},
        {"no flag", true, 0, u"http://portal.example.com/who?qvid=job+user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto event = Started(kOpening);
        JobInfoBlock& info = event->JobInfo();
        ASSERT_TRUE(info.SetNarrow(JobInfoId::kUserName, u"job user"));
        if (c.record) {
            std::array<BYTE, kAccountRecordSize> record{};
            std::memcpy(record.data(), &c.flags, 4);
            PutName(record, AccountRecordOffset::kJobOwnerName, u"entered");
            PutName(record, AccountRecordOffset::kPopupJobOwnerName, u"popup.name");
            ASSERT_TRUE(info.SetBytes(JobInfoId::kAccountRecord, record));
        }
        EXPECT_TRUE(OpenSpecifiedUrl(*event));
        const std::vector<QvEmu::CShellExecution> runs = QvEmu::ShellExecutions();
        // back() on an empty vector is undefined, so this must stop the test first. The last entry
        // is the one of the current case, as the earlier cases' runs stay in the list.
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs.back().verb, u"open");
        EXPECT_EQ(runs.back().file, c.address);
        EXPECT_EQ(runs.back().parameters, u"");
        EXPECT_EQ(runs.back().show, SW_SHOW);
    }
}

TEST_F(WebPageLaunchEventTest, NoPageOpensForAnUnknownUserBillingIdsOrAnUnsafeAddress)
{
    const struct
    {
        const char* label;
        Settings settings;
        std::u16string user;
    } cases[] = {
        {"unknown user", kOpening, u"UnknownUser"},
        {"empty user", kOpening, u""},
        {"billing id", {{"AccountIDSelection", "BillingID"}}, u"alice"},
        {"a program", {{"SpecifyURL", "C:\\Windows\\notepad.exe"}}, u"alice"},
        {"a file address", {{"SpecifyURL", "file:///C:/x.hta"}}, u"alice"},
        {"script", {{"SpecifyURL", "javascript:alert(1)"}}, u"alice"},
        {"no host", {{"SpecifyURL", "http://"}}, u"alice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Settings settings = kOpening;
        // The row's pairs come after the base settings and so override them, for example the http
        // address by the notepad path. The rows about addresses and billing use a known user, so
        // the name cannot be what stops them.
        settings.insert(settings.end(), c.settings.begin(), c.settings.end());
        auto event = Started(settings);
        ASSERT_TRUE(event->JobInfo().SetNarrow(JobInfoId::kUserName, c.user));
        EXPECT_FALSE(OpenSpecifiedUrl(*event));
    }
    EXPECT_TRUE(QvEmu::ShellExecutions().empty());
}

TEST_F(WebPageLaunchEventTest, StartOfDocumentOpensThePageOnlyWhenTurnedOn)
{
    for (const char* launch : {"On", "Off"}) {
        SCOPED_TRACE(launch);
        Settings settings = kOpening;
        settings.emplace_back("LaunchWebBrowser", launch);
        auto event = std::make_unique<CEvent>(m_driver->Printer());
        // The settings travel in the devmode here, not through Started, so they are in place
        // before CreateDc and StartDocPost finds LaunchWebBrowser as a print job would bring it.
        event->renderer.devmode = QvTest::DevmodeWith(*m_driver, settings);
        std::vector<BYTE> app = event->renderer.devmode;
        ASSERT_EQ(event->CreateDc(app), 1);
        ASSERT_EQ(event->StartDoc(), 1);
        // Counted just before StartDocPost, so the difference is that call's own doing.
        // StartDocPost answers 1 whether or not a page opens.
        const size_t before = QvEmu::ShellExecutions().size();
        EXPECT_EQ(event->StartDocPost(12), 1);
        EXPECT_EQ(QvEmu::ShellExecutions().size(), before + (std::string(launch) == "On" ? 1 : 0));
        // Once the job has started, no second page.
        EXPECT_FALSE(OpenSpecifiedUrl(*event));
    }
}

} // namespace
