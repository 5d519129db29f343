// Tests of the user and accounting makers over scripted settings and records, in both line ends.
#include "core/jobcontrol/UserMakers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/jobcontrol/JobInfoBlock.h"
#include "platform/emu/EmuNls.h"
#include "tests/core/jobcontrol/MakerTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::CAccountRecord;
using QvTest::ExpectLines;
namespace At = AccountRecordOffset;

// Builds one expected line in the single-newline form. For example, "DAID" and "ACC1" give @PJL
// SET JOBATTR="@DAID=ACC1" and a newline. PostScript expectations are converted from this form
// with InTerminator, so the tables are written once.
std::string OwnKey(std::string_view key, std::string_view value)
{
    return "@PJL SET JOBATTR=\"@" + std::string(key) + "=" + std::string(value) + "\"\n";
}

// The device's limits of the sample printer's kind.
void SetLimits(QvTest::CJobSettingsMgr& settings)
{
    // Lengths are decimal text, while the byte range and the inhibited characters are hex: 20,7E
    // spans the blank to the tilde. CNAM and JOAU differ in that only JOAU has an inhibited byte.
    settings.SetText("PJLInfo", "CNAM", "*MaxLength:", "32");
    settings.SetText("PJLInfo", "CNAM", "*MinMaxSb:", "20,7E");
    settings.SetText("PJLInfo", "JOAU", "*MaxLength:", "32");
    settings.SetText("PJLInfo", "JOAU", "*MinMaxSb:", "20,7E");
    // 22 is the double quote in hex. It lies inside 20,7E, so the range alone would let it
    // through; the case with the owner An"n depends on this entry.
    settings.SetText("PJLInfo", "JOAU", "*InhibitCharsSb:", "22");
}

// The record's user name is the normal source. Bit 0x20 of the override flags switches to the
// application's login name, even when the record has a name of its own. A name of blanks becomes
// UnknownUser, but an empty one gives no line at all, so the two must stay apart.
TEST(UserMakersTest, LoginUserFromTheRecordOrAnApplication)
{
    const struct
    {
        const char* user; // entry 3
        // Bit 0x20 belongs to the sixth text of the override block, the login name. The two rows
        // with "bob" differ in this bit alone.
        uint16_t overrideFlags;
        const char* login; // JobOwnerInfo's login name
        const char* lines;
    } cases[] = {
        {"alice", 0, "", "@PJL SET JOBATTR=\"@LUNA=alice\"\n"},
        {"   ", 0, "", "@PJL SET JOBATTR=\"@LUNA=UnknownUser\"\n"},
        {"", 0, "", ""},
        {"alice", 0x20, "bob", "@PJL SET JOBATTR=\"@LUNA=bob\"\n"},
        // The flag bit is what counts, not the text.
        {"alice", 0x00, "bob", "@PJL SET JOBATTR=\"@LUNA=alice\"\n"},
        // A negative account flag word does not hold back the login name.
        {"alice", 0x20, "carol", "@PJL SET JOBATTR=\"@LUNA=carol\"\n"},
        // An application's value passes the line guard like any other.
        {"alice", 0x20, "bo\"b", ""},
        {"alice", 0x20, "bo\x1B%-12345X", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        QvTest::CJobSettingsMgr settings;
        JobInfoBlock record;
        // ASSERT rather than EXPECT: a record that could not be filled would make the line
        // comparison below meaningless, so the whole test ends here.
        ASSERT_TRUE(record.SetText(JobInfoId::kUserName, c.user));
        // Position matters: the login name has to be the sixth text. The five before it stay
        // empty, and their flag bits are clear in the rows above.
        ASSERT_TRUE(record.SetEscapeOverrides(
            QvTest::JobOwnerInfo(c.overrideFlags, {"", "", "", "", "", c.login})));
        // The row is picked by its login text: "carol" alone gets an account word with the top bit
        // set. Renaming that login would quietly turn the row into a second copy of the "bob"
        // case.
        CAccountRecord()
            .Flags(std::string_view(c.login) == "carol" ? 0x80000000u : 0)
            .StoreInto(record);
        ExpectLines<CLoginUserMaker>(settings, record, c.lines);
    }
}

// The name must pass both the length limit and the byte range, otherwise UnknownHost takes its
// place. The substitute is not held to the limit: with a maximum of 4, the 7 characters of OFFICE7
// are too many, yet the 11 of UnknownHost are written. A missing limit is different from a failed
// one and drops the line.
TEST(UserMakersTest, ClientNameWithinTheDevicesLimits)
{
    const struct
    {
        const char* host;
        // Text, as the description would hold it. The null case removes the attribute and does not
        // store an empty value.
        const char* maxLength; // null: no "*MaxLength:"
        const char* lines;
    } cases[] = {
        {"OFFICE7", "32", "@PJL SET JOBATTR=\"@CNAM=OFFICE7\"\n"},
        // 16 units with the terminator: a longer name leaves the value empty, which fails.
        {"ABCDEFGHIJKLMNOPQRST", "32", "@PJL SET JOBATTR=\"@CNAM=UnknownHost\"\n"},
        {"ABCDEFGHIJKLMNO", "32", "@PJL SET JOBATTR=\"@CNAM=ABCDEFGHIJKLMNO\"\n"},
        {"OFFICE7", "4", "@PJL SET JOBATTR=\"@CNAM=UnknownHost\"\n"},
        // Outside the allowed single bytes.
        {"B\xD6RO", "32", "@PJL SET JOBATTR=\"@CNAM=UnknownHost\"\n"},
        {"OFFICE7", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        QvTest::CJobSettingsMgr settings;
        // Has to come before the per-case change below, because it writes 32 into the same
        // attribute and would undo both a shorter limit and the erased one.
        SetLimits(settings);
        if (c.maxLength != nullptr)
            settings.SetText("PJLInfo", "CNAM", "*MaxLength:", c.maxLength);
        else
            settings.optionAttributes.erase("PJLInfo/CNAM/*MaxLength:");
        // A new record per case, so no host name is carried over from the row before.
        JobInfoBlock record;
        ASSERT_TRUE(record.SetText(JobInfoId::kHostName, c.host));
        ExpectLines<CClientNameMaker>(settings, record, c.lines);
    }
}

// The account makers in the composer's order of the long list, and the job owner.
std::string AccountLines(QvTest::CJobSettingsMgr& settings, const JobInfoBlock& record,
                         int32_t pdlKind = kPdlPclXl)
{
    // The order of the template arguments is the order of the expected lines: JOEP, DAID, then
    // ACID with ACEP, then JOAU. The comparisons are made on the joined text, so swapping two
    // makers breaks the cases even if each line is right.
    return QvTest::RunMakers<CJobOwnerPasswordMaker, CDomainIdMaker, CAccountIdMaker,
                             CJobOwnerMaker>(settings, record, pdlKind);
}

// The selection decides whose identity is written. UserID_AccountID leaves out the billing pair;
// BillingID writes JOEP and DAID with empty values and makes the owner UnknownUser, although alice
// is logged in. A fax drops ACID and ACEP but keeps the other three. Accounting that is off or
// cannot be read gives no lines.
TEST(UserMakersTest, AccountLinesBySelectionPopupAndJobKind)
{
    // Every field has its own value, and the popup fields differ from the ordinary ones, so a
    // maker that reads the wrong offset shows up in the text. The popup case, for instance, must
    // give POP2 and not ACC1.
    const CAccountRecord filled = CAccountRecord()
                                      .Field(At::kJobOwnerName, u"Ann")
                                      .Field(At::kAccountId, u"ACC1")
                                      .Field(At::kJobOwnerPassword, u"b3duZXI=")
                                      .Field(At::kBillingId, u"BILL7")
                                      .Field(At::kBillingPassword, u"YmlsbA==")
                                      .Field(At::kPopupJobOwnerName, u"Pat")
                                      .Field(At::kPopupAccountId, u"POP2")
                                      .Field(At::kPopupJobOwnerPassword, u"cG9w")
                                      .Field(At::kPopupBillingId, u"PBILL")
                                      .Field(At::kPopupBillingPassword, u"cGI=");
    // The two free mode rows differ in AppSpecifiedColorWhenOutputColorGray alone: Off suppresses
    // the account lines, On brings them back. A login owner called UnknownUser loses its JOAU
    // line, while the billing rows do write that same text as a substitute.
    const struct
    {
        const char* name;
        std::map<std::string, std::string> options;
        // 0x1 selects the entered owner, Ann, and 0x2 the popup fields. With the top bit set the
        // word is negative when read as signed, and the entered owner is used although 0x1 is
        // clear.
        uint32_t flags;
        const char* jobType;
        const char* user;
        // A std::string and not a const char*: the rows join temporaries from OwnKey, and a
        // pointer into them would dangle once the table is built.
        std::string lines;
    } cases[] = {
        {"login owner",
         {{"AccountingSystem", "Standard"}, {"AccountIDSelection", "UserID_AccountID"}},
         0,
         "NormalPrint",
         "alice",
         OwnKey("JOEP", "b3duZXI=") + OwnKey("DAID", "ACC1") + OwnKey("JOAU", "alice")},
        {"billing",
         {{"AccountingSystem", "Standard"}, {"AccountIDSelection", "BillingID"}},
         0,
         "NormalPrint",
         "alice",
         OwnKey("JOEP", "") + OwnKey("DAID", "") + OwnKey("ACID", "BILL7") +
             OwnKey("ACEP", "YmlsbA==") + OwnKey("JOAU", "UnknownUser")},
        {"billing fax",
         {{"AccountingSystem", "Standard"}, {"AccountIDSelection", "BillingID"}},
         0,
         "Fax",
         "alice",
         OwnKey("JOEP", "") + OwnKey("DAID", "") + OwnKey("JOAU", "UnknownUser")},
        {"billing through the outside tool",
         {{"AccountingSystem", "UseTool"}, {"AccountIDSelection", "UseAll"}},
         0,
         "NormalPrint",
         "alice",
         OwnKey("JOEP", "b3duZXI=") + OwnKey("DAID", "ACC1") + OwnKey("JOAU", "alice")},
        {"popup",
         {{"AccountingSystem", "Standard"}, {"AccountIDSelection", "UseAll"}},
         0x2,
         "NormalPrint",
         "alice",
         OwnKey("JOEP", "cG9w") + OwnKey("DAID", "POP2") + OwnKey("ACID", "PBILL") +
             OwnKey("ACEP", "cGI=") + OwnKey("JOAU", "Pat")},
        {"entered owner",
         {{"AccountingSystem", "Standard"}},
         0x1,
         "NormalPrint",
         "alice",
         OwnKey("JOEP", "b3duZXI=") + OwnKey("DAID", "ACC1") + OwnKey("JOAU", "Ann")},
        {"negative flag word: the entered name",
         {{"AccountingSystem", "Standard"}},
         0x80000000u,
         "NormalPrint",
         "alice",
         OwnKey("JOEP", "b3duZXI=") + OwnKey("DAID", "ACC1") + OwnKey("JOAU", "Ann")},
        {"a login owner named UnknownUser",
         {{"AccountingSystem", "Standard"}},
         0,
         "NormalPrint",
         "UnknownUser",
         OwnKey("JOEP", "b3duZXI=") + OwnKey("DAID", "ACC1")},
        {"accounting off",
         {{"AccountingSystem", "None"}, {"AccountIDSelection", "UseAll"}},
         0,
         "NormalPrint",
         "alice",
         ""},
        {"accounting unreadable",
         {{"AccountIDSelection", "UseAll"}},
         0,
         "NormalPrint",
         "alice",
         ""},
        {"free mode",
         {{"AccountingSystem", "Standard"},
          {"AccountIDSelection", "UserID_AccountID"},
          {"UseBlackAndWhiteFreeMode", "On"},
          {"pfsst_DeviceType", "MF"},
          {"OutputColorOnUiSetting", "Gray"},
          {"ApplicationSpecifyDmColor", "On"},
          {"AppSpecifiedColorWhenOutputColorGray", "Off"}},
         0,
         "NormalPrint",
         "alice",
         ""},
        {"free mode broken by the application's colour",
         {{"AccountingSystem", "Standard"},
          {"AccountIDSelection", "UserID_AccountID"},
          {"UseBlackAndWhiteFreeMode", "On"},
          {"pfsst_DeviceType", "MF"},
          {"OutputColorOnUiSetting", "Gray"},
          {"ApplicationSpecifyDmColor", "On"},
          {"AppSpecifiedColorWhenOutputColorGray", "On"}},
         0,
         "NormalPrint",
         "alice",
         OwnKey("JOEP", "b3duZXI=") + OwnKey("DAID", "ACC1") + OwnKey("JOAU", "alice")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QvTest::CJobSettingsMgr settings;
        // The owner line depends on these limits: without JOAU's maximum length no JOAU line is
        // written.
        SetLimits(settings);
        for (const auto& [feature, option] : c.options)
            settings.options[feature] = option;
        JobInfoBlock record;
        ASSERT_TRUE(record.SetText(JobInfoId::kUserName, c.user));
        ASSERT_TRUE(record.SetText(JobInfoId::kJobType, c.jobType));
        // Works on a copy, so the flags of one case cannot leak into the next.
        CAccountRecord(filled).Flags(c.flags).StoreInto(record);
        EXPECT_EQ(AccountLines(settings, record), c.lines);
        // The same settings and record run again for PostScript. The content has to be equal, with
        // just the line ends changed, so a maker that writes a fixed terminator fails here.
        EXPECT_EQ(AccountLines(settings, record, kPdlPostScript),
                  QvTest::InTerminator(c.lines, kPdlPostScript));
    }
}

// Flag 0x1 takes the owner from the record's entered name, which must then meet the JOAU limits. A
// name that fails is replaced by UnknownUser, not cut short.
TEST(UserMakersTest, AnEnteredOwnerOutsideTheRangesIsUnknown)
{
    QvTest::CJobSettingsMgr settings;
    SetLimits(settings);
    settings.options["AccountingSystem"] = "Standard";
    // One name for each rule: the first contains the inhibited quote, and the second has 39
    // characters against a maximum of 32.
    for (const char16_t* owner : {u"An\"n", u"Ann Marie Elisabeth Christina Bergstrom"}) {
        JobInfoBlock record;
        CAccountRecord().Flags(0x1).Field(At::kJobOwnerName, owner).StoreInto(record);
        EXPECT_EQ(QvTest::RunMakers<CJobOwnerMaker>(settings, record),
                  OwnKey("JOAU", "UnknownUser"));
    }
    // Without "*MaxLength:" no owner line at all.
    settings.optionAttributes.erase("PJLInfo/JOAU/*MaxLength:");
    JobInfoBlock record;
    EXPECT_EQ(QvTest::RunMakers<CJobOwnerMaker>(settings, record), "");
}

// Each flag bit replaces one identity and leaves the others to the record, so a job can mix both
// sources. A negative account word switches the five replacements off together, even with their
// bits set.
TEST(UserMakersTest, ApplicationOverridesUnlessTheFlagWordIsNegative)
{
    // The position decides the bit: 0x01 goes with the first text, 0x08 with the fourth, and 0x1F
    // covers the first five. The order differs from that of the output lines, where the password
    // comes first.
    const std::vector<std::string> texts = {"esc-owner",  "esc-pw",   "esc-bill",
                                            "esc-billpw", "esc-acct", ""};
    const struct
    {
        uint16_t flags;
        uint32_t accountWord;
        std::string lines;
    } cases[] = {
        {0x1F, 0,
         OwnKey("JOEP", "esc-pw") + OwnKey("DAID", "esc-acct") + OwnKey("ACID", "esc-bill") +
             OwnKey("ACEP", "esc-billpw") + OwnKey("JOAU", "esc-owner")},
        // Only the billing password: the record's billing ID stays.
        {0x08, 0,
         OwnKey("JOEP", "b3duZXI=") + OwnKey("DAID", "") + OwnKey("ACID", "BILL7") +
             OwnKey("ACEP", "esc-billpw") + OwnKey("JOAU", "alice")},
        // A negative word keeps the record's own identities and its entered owner.
        {0x1F, 0x80000000u,
         OwnKey("JOEP", "b3duZXI=") + OwnKey("DAID", "") + OwnKey("ACID", "BILL7") +
             OwnKey("JOAU", "Ann")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        QvTest::CJobSettingsMgr settings;
        SetLimits(settings);
        settings.options["AccountingSystem"] = "Standard";
        // UseAll is needed for the billing pair. Without a selection the ACID and ACEP lines would
        // be missing, as in the "entered owner" case above.
        settings.options["AccountIDSelection"] = "UseAll";
        JobInfoBlock record;
        ASSERT_TRUE(record.SetText(JobInfoId::kUserName, "alice"));
        ASSERT_TRUE(record.SetEscapeOverrides(QvTest::JobOwnerInfo(c.flags, texts)));
        // The record has neither a billing password nor an account ID. An ACEP line or a filled
        // DAID can therefore come from the application alone, which is why the last row has no
        // ACEP and an empty DAID.
        CAccountRecord()
            .Flags(c.accountWord)
            .Field(At::kJobOwnerName, u"Ann")
            .Field(At::kJobOwnerPassword, u"b3duZXI=")
            .Field(At::kBillingId, u"BILL7")
            .StoreInto(record);
        EXPECT_EQ(AccountLines(settings, record), c.lines);
    }

    // An application's owner with a quote would close the attribute early: its line goes.
    QvTest::CJobSettingsMgr settings;
    settings.options["AccountingSystem"] = "Standard";
    JobInfoBlock record;
    ASSERT_TRUE(record.SetEscapeOverrides(QvTest::JobOwnerInfo(0x01, {"a\"@JOEP=x"})));
    EXPECT_EQ(QvTest::RunMakers<CJobOwnerMaker>(settings, record), "");
}

// The job's own user ID comes first, for secure and sample jobs alike. If it is empty, the
// settings decide: with EnterName a secure job gets no line while a sample job falls back to
// alice, and with LoginName the secure job takes alice too. Other job types write nothing, even
// with an ID.
TEST(UserMakersTest, UserNameOfSecureAndSampleJobs)
{
    const struct
    {
        const char* jobType;
        const char* userId; // entry 18
        const char* user;   // entry 3
        // An empty map means that no feature is known to the manager. The sample job with just a
        // login name then gives no line.
        std::map<std::string, std::string> options;
        const char* lines;
    } cases[] = {
        {"SecurePrint", "u-17", "alice", {}, "@PJL SET USERNAME=\"u-17\"\n"},
        {"SamplePrint", "u-17", "alice", {}, "@PJL SET USERNAME=\"u-17\"\n"},
        {"SecurePrint",
         "",
         "alice",
         {{"pfsst_AccountingType", "Simple"}, {"SpecifySecurePrintUserID", "EnterName"}},
         ""},
        {"SamplePrint",
         "",
         "alice",
         {{"pfsst_AccountingType", "Simple"}, {"SpecifySecurePrintUserID", "EnterName"}},
         "@PJL SET USERNAME=\"alice\"\n"},
        {"SecurePrint",
         "",
         "alice",
         {{"pfsst_AccountingType", "Simple"}, {"SpecifySecurePrintUserID", "LoginName"}},
         "@PJL SET USERNAME=\"alice\"\n"},
        {"SamplePrint", "", "", {{"pfsst_OEM", "Orsolo"}}, "@PJL SET USERNAME=\"UnknownUser\"\n"},
        {"SamplePrint", "", "alice", {}, ""},
        {"NormalPrint", "u-17", "alice", {{"pfsst_AccountingType", "Simple"}}, ""},
    };
    for (const auto& c : cases) {
        // The job type repeats across the rows, so the trace adds the user ID to it.
        SCOPED_TRACE(testing::Message() << c.jobType << " " << c.userId);
        QvTest::CJobSettingsMgr settings;
        for (const auto& [feature, option] : c.options)
            settings.options[feature] = option;
        JobInfoBlock record;
        ASSERT_TRUE(record.SetText(JobInfoId::kJobType, c.jobType));
        ASSERT_TRUE(record.SetText(JobInfoId::kSecurePrintUserId, c.userId));
        ASSERT_TRUE(record.SetText(JobInfoId::kUserName, c.user));
        ExpectLines<CUserNameMaker>(settings, record, c.lines);
    }
}

} // namespace
