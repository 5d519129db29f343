// The job type, delayed-print time, mailbox number and network address adapters over fixture
// descriptions: reads and writes as (settings, item, value) -> (result, settings after).
#include "core/ddm/CDdmAdpt_Job.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/core/ddm/DdmTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::CDdmContext;
using QvTest::PickOneFeature;
using QvTest::PlainFeature;

// The length goes into the STR type of the feature and the value between quotes, so a value with a
// quote in it would break the description.
std::string TextFeature(const char* keyword, int chars, const char* value = "")
{
    return PlainFeature(keyword, "*DataType: STR(" + std::to_string(chars) +
                                     ")\n*InputType: Text\n*DefaultOption: \"" + value + "\"");
}

// HoldPrint is a job type that neither item has a value for. Fax is optional because the list of
// kinds must follow what the device offers.
std::string JobDescription(bool fax)
{
    QvTest::OptionList jobs = {"NormalPrint",  "SecurePrint", "SamplePrint", "SaveToMailBox",
                               "DelayedPrint", "Form",        "HoldPrint"};
    if (fax)
        jobs.emplace_back("Fax");
    return PickOneFeature("PDLKind", {"PCL"}) + PickOneFeature("JobType", jobs) +
           TextFeature("DelayedPrintTime", 16, "0") + TextFeature("MailboxNumber", 8) +
           TextFeature("NetworkAddress", 64);
}

// Items 334 and 336 are two views of the one JobType option. Form reads as kind 0 with the flag at
// 1, so a write to either item can change what the other one reads.
TEST(CDdmAdpt_JobTest, JobTypeAsJobKindAndFormFlag)
{
    CDdmContext context(JobDescription(true));
    ASSERT_TRUE(context.Ready());
    const struct
    {
        const char* job;
        // An empty expectation means the read fails: HoldPrint must not pass for kind 0.
        std::optional<int32_t> kind, form;
    } reads[] = {
        {"NormalPrint", 0, 0},  {"SecurePrint", 1, 0},
        {"SamplePrint", 2, 0},  {"SaveToMailBox", 3, 0},
        {"DelayedPrint", 4, 0}, {"Fax", 5, 0},
        {"Form", 0, 1},         {"HoldPrint", std::nullopt, std::nullopt},
    };
    for (const auto& test : reads) {
        SCOPED_TRACE(test.job);
        context.Select("JobType", test.job);
        EXPECT_EQ(context.Get(334), test.kind);
        EXPECT_EQ(context.Get(336), test.form);
    }

    // Writing a kind replaces the form job, so Form with kind 0 becomes NormalPrint. Writing flag
    // 1 replaces the kind, so SecurePrint becomes Form. Kinds outside 0 to 5 and flags outside 0
    // and 1 fail and leave the option alone.
    const struct
    {
        const char* before;
        DdmItemId item;
        int32_t value;
        HRESULT status;
        const char* after;
    } writes[] = {
        {"Form", 334, 0, S_OK, "NormalPrint"},
        {"NormalPrint", 334, 3, S_OK, "SaveToMailBox"},
        {"NormalPrint", 334, 5, S_OK, "Fax"},
        {"SecurePrint", 334, 6, E_FAIL, "SecurePrint"},
        {"SecurePrint", 334, -1, E_FAIL, "SecurePrint"},
        {"SecurePrint", 336, 1, S_OK, "Form"},
        // Not a form job: whatever the kind, it stays.
        {"Form", 336, 0, S_OK, "Form"},
        {"SamplePrint", 336, 0, S_OK, "SamplePrint"},
        {"SamplePrint", 336, 2, E_FAIL, "SamplePrint"},
    };
    for (const auto& test : writes) {
        SCOPED_TRACE(std::string(test.before) + " " + std::to_string(test.item) + " <- " +
                     std::to_string(test.value));
        // Each row selects its own starting option, so the rows do not depend on their order.
        context.Select("JobType", test.before);
        EXPECT_EQ(context.Set(test.item, test.value), test.status);
        EXPECT_EQ(context.Option("JobType"), test.after);
    }
    // HoldPrint adds nothing to the list, and Form adds no second 0.
    EXPECT_EQ(context.Values(334), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(context.Values(336), (std::vector<int32_t>{0, 1}));
}

TEST(CDdmAdpt_JobTest, WithoutFaxTheKindsEndAtDelayed)
{
    CDdmContext context(JobDescription(false));
    ASSERT_TRUE(context.Ready());
    EXPECT_EQ(context.Values(334), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    // The device refuses the fax kind; the item reports success all the same.
    context.Select("JobType", "SecurePrint");
    // Kind 5 is a known value, unlike 6, which fails in the test above. What is missing here is
    // the option to select, and that leaves the setting as it was.
    EXPECT_EQ(context.Set(334, 5), S_OK);
    EXPECT_EQ(context.Option("JobType"), "SecurePrint");
}

// One number holds both parts, the hour in bits 8 to 15 and the minute in bits 0 to 7. A write
// replaces one byte and keeps the other: 1830 is 7 * 256 + 38, and setting hour 20 gives 20 * 256
// + 38 = 5158.
TEST(CDdmAdpt_JobTest, DelayedTimeIsHourAndMinuteBytes)
{
    CDdmContext context(JobDescription(false));
    ASSERT_TRUE(context.Ready());
    const struct
    {
        // Decimal and 0x text are both read, and text that is no number counts as 0. The result is
        // written back in decimal.
        const char* stored;
        int32_t hour, minute;
        DdmItemId item;
        // The value is masked to its low byte first: 0x1FF as minute gives 7 * 256 + 255 = 2047,
        // and 0x102 as hour gives 2 * 256 + 38 = 550.
        int32_t value;
        const char* after;
    } cases[] = {
        {"1830", 7, 38, 451, 20, "5158"},      // 0x726
        {"0x726", 7, 38, 452, 0x1FF, "2047"},  // low byte only
        {"0x10726", 7, 38, 452, 5, "1797"},    // the bits above 15 go
        {"0x10726", 7, 38, 451, 0x102, "550"}, // 0x226
        {"junk", 0, 0, 451, 23, "5888"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.stored);
        context.Select("DelayedPrintTime", test.stored);
        EXPECT_EQ(context.Get(451), test.hour);
        EXPECT_EQ(context.Get(452), test.minute);
        EXPECT_EQ(context.Set(test.item, test.value), S_OK);
        EXPECT_EQ(context.Option("DelayedPrintTime"), test.after);
    }

    CDdmContext without(PickOneFeature("PDLKind", {"PCL"}));
    ASSERT_TRUE(without.Ready());
    // With no feature to hold the time, the read gives no value and the write fails.
    EXPECT_FALSE(without.Get(451));
    EXPECT_EQ(without.Set(452, 1), E_FAIL);
}

TEST(CDdmAdpt_JobTest, MailboxNumberAndAddressTexts)
{
    CDdmContext context(JobDescription(false));
    ASSERT_TRUE(context.Ready());
    CDeviceModelMgrDdm& manager = context.Manager();

    // Five characters with the terminator.
    DdmValueType type = DdmValueType::Integer;
    // The size comes from the item and not from the feature, which is declared STR(8). The type is
    // preset to Integer so that the change to String shows.
    EXPECT_EQ(manager.GetDdmItemSize(435, &type), 5u);
    EXPECT_EQ(type, DdmValueType::String);
    // The number is kept as text, so its leading zeros survive the round trip.
    ASSERT_EQ(context.SetText(435, "0042"), S_OK);
    EXPECT_EQ(context.Option("MailboxNumber"), "0042");
    EXPECT_EQ(context.Text(435), u"0042");
    EXPECT_EQ(context.SetText(435, "123456"), E_FAIL);
    // Six characters would fit the feature but not the item, and the refused write leaves the old
    // number in place.
    EXPECT_EQ(context.Option("MailboxNumber"), "0042");
    EXPECT_EQ(context.Set(435, 1), E_FAIL);

    // The two items share one stored address, and the one that does not match its form reads as an
    // empty text, not as a failure. A host name goes to item 8209, and the address with colons to
    // item 8213.
    const struct
    {
        const char* stored;
        const char16_t* ipv4;
        const char16_t* ipv6;
    } reads[] = {
        {"192.0.2.7", u"192.0.2.7", u""},
        {"printer.example", u"printer.example", u""},
        {"fe80::1", u"", u"fe80::1"},
        {"", u"", u""},
    };
    for (const auto& test : reads) {
        SCOPED_TRACE(test.stored);
        context.Select("NetworkAddress", test.stored);
        EXPECT_EQ(context.Text(8209), test.ipv4);
        EXPECT_EQ(context.Text(8213), test.ipv6);
    }
    // Either item writes the one address; an empty text keeps it.
    ASSERT_EQ(context.SetText(8209, "2001:db8::5"), S_OK);
    // Item 8209 takes an IPv6 address too: the item chosen for writing does not restrict the form
    // of the address.
    EXPECT_EQ(context.Option("NetworkAddress"), "2001:db8::5");
    for (const DdmItemId item : {8209, 8213}) {
        // An empty text has to be accepted without clearing the address, since one of the two
        // items reads as empty whenever an address is stored. Writing both values back would
        // otherwise erase it.
        EXPECT_EQ(context.SetText(item, ""), S_OK);
        EXPECT_EQ(context.Option("NetworkAddress"), "2001:db8::5");
    }
    EXPECT_EQ(manager.GetDdmItemSize(8213, nullptr), 42u);
}

} // namespace
