// The accounting portal: its keywords, the two published printer-data values and reading them back.
#include "core/storage/CDevicePortal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/PrinterData.h"
#include "core/util/TextConvert.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuSpooler.h"
#include "tests/core/util/PrinterFixture.h"

namespace {

using namespace Qvpf;

using CDevicePortalTest = QvTest::CPrinterTest;

using Entries = std::vector<std::u16string>;

// Every setting an administrator can give, with the passwords in their scrambled form.
void FillAll(CDevicePortal& portal)
{
    // Three of the five flag settings take the value that a clear bit reads back as;
    // AccountPopup_Admin and HideAccountID_Admin set theirs, so a commit of these rows must
    // publish 0x2 + 0x10 = 18.
    const struct
    {
        const char16_t* keyword;
        const char16_t* text;
    } settings[] = {
        {u"AccountMode", u"User"},
        {u"SpecifyJobOwnerName_Admin", u"LoginName"},
        {u"AccountPopup_Admin", u"On"},
        {u"DisplayPreviousAccountSettings_Admin", u"False"},
        {u"HideJobOwnerName_Admin", u"False"},
        {u"HideAccountID_Admin", u"True"},
        {u"JobOwnerName_Admin", u"alice"},
        {u"AccountID_Admin", u"4711"},
        {u"JobOwnerNamePassword_Admin", u"c2VjcmV0"},
        {u"BillingID_Admin", u"dept=7"},
        {u"BillingIDPassword_Admin", u"YmlsbA=="},
    };
    // An ASSERT in a void helper leaves the helper alone: a refused keyword fails the test, but
    // the caller still goes on to its Commit.
    for (const auto& setting : settings)
        ASSERT_TRUE(portal.SetValue(setting.keyword, setting.text)) << WideToUtf8(setting.keyword);
}

// Asks for the type by passing no buffer, so the call may report failure for want of room and its
// result is dropped. REG_NONE, the starting value, equals neither type the test expects.
DWORD ValueType(HANDLE printer, const char16_t* name)
{
    DWORD type = REG_NONE;
    DWORD needed = 0;
    (void)GetPrinterDataExW(printer, u"PrinterDriverData", name, &type, nullptr, 0, &needed);
    return type;
}

// EXPECT is used because gtest's ASSERT macros need a void function. After a failed read the
// caller still gets a list to compare, and the test has already failed.
Entries PublishedInfo(HANDLE printer)
{
    Entries entries;
    EXPECT_TRUE(GetPrinterDataMultiString(printer, u"", u"OEMJobAccountInfo", entries));
    return entries;
}

std::u16string Held(const CDevicePortal& portal, const std::u16string& keyword)
{
    std::u16string text = u"<none>";
    (void)portal.GetValue(keyword, text);
    return text;
}

// The lookup compares the keyword whole: a different case or one trailing blank already makes it a
// stranger.
TEST(CDevicePortalKeywordTest, PortalKeywordsAreExactlyTheTableKeywords)
{
    const struct
    {
        const char16_t* keyword;
        bool portal;
    } cases[] = {
        {u"AccountMode", true},
        {u"SpecifyJobOwnerName_Admin", true},
        {u"HideAccountID_Admin", true},
        {u"JobOwnerName_Admin", true},
        {u"JobOwnerNamePassword_Admin", true}, // kept, though never published
        {u"BillingIDPassword_Admin", true},
        {u"accountmode", false},
        {u"AccountMode ", false},
        {u"UserId", false}, // a published key is no setting
        {u"PaperSize", false},
        {u"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.keyword));
        EXPECT_EQ(CDevicePortal::IsPortalKeyword(c.keyword), c.portal);
    }
}

// Needs no printer: a portal holds its settings in memory until Commit. An unknown keyword is
// refused on the way in and stays unreadable, and setting a keyword twice keeps the later text.
TEST(CDevicePortalKeywordTest, KeepsOnlyPortalKeywords)
{
    CDevicePortal portal;
    std::u16string text = u"untouched";
    EXPECT_FALSE(portal.GetValue(u"AccountMode", text)); // not held yet
    EXPECT_EQ(text, u"untouched");

    EXPECT_FALSE(portal.SetValue(u"PaperSize", u"A4"));
    EXPECT_FALSE(portal.GetValue(u"PaperSize", text));

    EXPECT_TRUE(portal.SetValue(u"AccountMode", u"User"));
    EXPECT_TRUE(portal.SetValue(u"AccountMode", u"Administrator"));
    EXPECT_TRUE(portal.GetValue(u"AccountMode", text));
    EXPECT_EQ(text, u"Administrator");
}

// The entry list is compared whole and in order, so a password entry anywhere in it would fail the
// test. The '=' inside "dept=7" goes out as it is, which works because loading splits at the first
// '='.
TEST_F(CDevicePortalTest, CommitPublishesFlagsAndEntriesButNoPasswords)
{
    CDevicePortal portal;
    FillAll(portal);
    ASSERT_TRUE(portal.Commit(Printer()));

    // Starts at a value other than the expected 1, so the check below cannot pass on the starting
    // value.
    DWORD mode = 0;
    ASSERT_TRUE(GetPrinterDataDword(Printer(), u"", u"OEMJobAccountMode", mode));
    EXPECT_EQ(mode, 1u);
    EXPECT_EQ(ValueType(Printer(), u"OEMJobAccountMode"), DWORD{REG_DWORD});
    EXPECT_EQ(ValueType(Printer(), u"OEMJobAccountInfo"), DWORD{REG_MULTI_SZ});
    // AccountPopup (0x2) and HideAccountID (0x10) hold their set values.
    EXPECT_EQ(PublishedInfo(Printer()),
              (Entries{u"Flags=18", u"UserId=alice", u"AccountId=4711", u"ChargeUserId=dept=7"}));
}

// All rows commit to the same printer, so each Commit must also replace what the row before it
// published. The "Flags" entry is written even when no setting is held; the other entries appear
// just for held settings.
TEST_F(CDevicePortalTest, CommitPublishesOnlyWhatIsHeld)
{
    const struct
    {
        std::u16string accountMode; // empty: not held
        std::u16string ownerName;   // empty: not held
        // 1 needs the exact text "User". "Administrator", "user" and a mode that is not held all
        // give 0, which is why the last two rows differ in one letter's case and in this number.
        DWORD mode;
        Entries info;
    } cases[] = {
        {u"", u"", 0, {u"Flags=0"}},
        {u"Administrator", u"", 0, {u"Flags=0"}},
        {u"user", u"bob", 0, {u"Flags=0", u"UserId=bob"}},
        {u"User", u"bob", 1, {u"Flags=0", u"UserId=bob"}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // A new portal for each row, as settings from an earlier row would otherwise still be
        // held.
        CDevicePortal portal;
        if (!cases[i].accountMode.empty()) {
            ASSERT_TRUE(portal.SetValue(u"AccountMode", cases[i].accountMode));
        }
        if (!cases[i].ownerName.empty()) {
            ASSERT_TRUE(portal.SetValue(u"JobOwnerName_Admin", cases[i].ownerName));
        }
        ASSERT_TRUE(portal.Commit(Printer()));
        // 7 is no expected mode, so a value left unwritten cannot pass for a 0.
        DWORD mode = 7;
        ASSERT_TRUE(GetPrinterDataDword(Printer(), u"", u"OEMJobAccountMode", mode));
        EXPECT_EQ(mode, cases[i].mode);
        EXPECT_EQ(PublishedInfo(Printer()), cases[i].info);
    }
}

// Commit must report the refused write to its caller. The handle is opened after the rights are
// dropped and asks for use access, which does not allow changes to printer data.
TEST_F(CDevicePortalTest, CommitFailsWithoutRightsToPrinterData)
{
    CDevicePortal portal;
    FillAll(portal);
    QvEmu::SetAdministrator(false);
    HANDLE user = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &user, &defaults));
    EXPECT_FALSE(portal.Commit(user));
    ClosePrinter(user);
    Entries entries;
    // Read through the fixture's own handle, so the missing value comes from the failed Commit and
    // not from the weaker handle.
    EXPECT_FALSE(GetPrinterDataMultiString(Printer(), u"", u"OEMJobAccountInfo", entries));
}

// The entries stand in another order than Commit writes them, so each must be found by its key. An
// entry without '=' and one with an unknown key are passed over and do not fail the load.
TEST_F(CDevicePortalTest, LoadValuesReadsModeFlagsAndEntries)
{
    ASSERT_TRUE(SetPrinterDataDword(Printer(), u"", u"OEMJobAccountMode", 2));
    ASSERT_TRUE(
        SetPrinterDataMultiString(Printer(), u"", u"OEMJobAccountInfo",
                                  {u"Flags=18", u"AccountId=a=b=c", u"UserId=u", u"ChargeUserId=",
                                   u"NoEquals", u"Unknown=1", u"AccountID_Admin=direct"}));
    CDevicePortal portal;
    EXPECT_TRUE(portal.LoadValues(Printer()));

    EXPECT_EQ(Held(portal, u"AccountMode"), u"Administrator"); // any mode but 1
    // Also shows that the setting's own keyword is no published key: "AccountID_Admin=direct"
    // comes later in the list and does not replace this text.
    EXPECT_EQ(Held(portal, u"AccountID_Admin"), u"a=b=c");     // split at the first '='
    EXPECT_EQ(Held(portal, u"JobOwnerName_Admin"), u"u");
    EXPECT_EQ(Held(portal, u"BillingID_Admin"), u"");
    // Flags=18 has bits 0x2 and 0x10 set. The clear bits give their settings a text as well, so
    // all five flag settings are held after the load.
    EXPECT_EQ(Held(portal, u"SpecifyJobOwnerName_Admin"), u"LoginName");
    EXPECT_EQ(Held(portal, u"AccountPopup_Admin"), u"On");
    EXPECT_EQ(Held(portal, u"DisplayPreviousAccountSettings_Admin"), u"False");
    EXPECT_EQ(Held(portal, u"HideJobOwnerName_Admin"), u"False");
    EXPECT_EQ(Held(portal, u"HideAccountID_Admin"), u"True");

    ASSERT_TRUE(SetPrinterDataDword(Printer(), u"", u"OEMJobAccountMode", 1));
    // Loads into the same portal again: a mode read from the printer replaces the one already
    // held.
    EXPECT_TRUE(portal.LoadValues(Printer()));
    EXPECT_EQ(Held(portal, u"AccountMode"), u"User");
}

TEST_F(CDevicePortalTest, LoadValuesNeverTakesPasswordsFromPrinterData)
{
    // Entries an older driver published for every user to read.
    ASSERT_TRUE(SetPrinterDataMultiString(Printer(), u"", u"OEMJobAccountInfo",
                                          {u"Flags=0", u"Password=old", u"ChargePassword=old"}));
    CDevicePortal portal;
    // Set before the load to show that loading neither overwrites nor clears a password already
    // held.
    ASSERT_TRUE(portal.SetValue(u"BillingIDPassword_Admin", u"kept"));
    EXPECT_TRUE(portal.LoadValues(Printer()));
    EXPECT_EQ(Held(portal, u"JobOwnerNamePassword_Admin"), u"<none>");
    EXPECT_EQ(Held(portal, u"BillingIDPassword_Admin"), u"kept");
}

TEST_F(CDevicePortalTest, FlagsKeepTheirValuesWithoutAReadableFlagsEntry)
{
    const Entries cases[] = {
        {},                         // no value at all
        {u"UserId=u"},              // no "Flags" entry
        {u"Flags=x1", u"UserId=u"}, // a number that does not read
        {u"Flags", u"UserId=u"},    // no '='
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // An empty row stands for a missing value. The result of the delete is dropped, since on
        // the first row there may be nothing to delete.
        if (cases[i].empty()) {
            (void)DeletePrinterDataValue(Printer(), u"", u"OEMJobAccountInfo");
        } else {
            ASSERT_TRUE(SetPrinterDataMultiString(Printer(), u"", u"OEMJobAccountInfo", cases[i]));
        }
        CDevicePortal portal;
        ASSERT_TRUE(portal.SetValue(u"AccountPopup_Admin", u"On"));
        ASSERT_TRUE(portal.SetValue(u"AccountMode", u"User"));
        EXPECT_TRUE(portal.LoadValues(Printer()));
        EXPECT_EQ(Held(portal, u"AccountPopup_Admin"), u"On");
        // An unreadable "Flags" entry must not count as 0: that would turn AccountPopup_Admin off
        // and give this setting a "False" it never had.
        EXPECT_EQ(Held(portal, u"HideAccountID_Admin"), u"<none>");
        EXPECT_EQ(Held(portal, u"AccountMode"), u"User"); // no "OEMJobAccountMode" either
    }
}

TEST_F(CDevicePortalTest, CommittedValuesLoadBackIntoANewPortal)
{
    CDevicePortal written;
    FillAll(written);
    ASSERT_TRUE(written.Commit(Printer()));

    CDevicePortal read;
    EXPECT_TRUE(read.LoadValues(Printer()));
    for (const AccountFlagRow& row : AccountFlagTable) {
        const std::u16string keyword(row.keyword);
        EXPECT_EQ(Held(read, keyword), Held(written, keyword));
    }
    for (const AccountInfoKeyRow& row : AccountInfoKeyTable) {
        const std::u16string keyword(row.keyword);
        // Rows marked as not published, the passwords, are lost on the way through printer data.
        EXPECT_EQ(Held(read, keyword), row.published ? Held(written, keyword) : u"<none>");
    }
    // Checked by itself because the mode travels as its own number, not in the entry list.
    EXPECT_EQ(Held(read, u"AccountMode"), u"User");
}

} // namespace
