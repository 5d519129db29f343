// Tests of the special-pages ticket maker: when it asks for a ticket, and where the ticket goes
// in the job-control text.
#include "core/jobcontrol/CMPIFMaker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/jobcontrol/CJclComposer.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "tests/core/jobcontrol/FixedClock.h"
#include "tests/core/jobcontrol/MpifSettingsMgr.h"
#include "tests/support/SpecialPagesSummaryWriter.h"

namespace {

using namespace Qvpf;

class CMPIFMakerTest : public testing::Test
{
protected:
    void SetUp() override { m_settings.AddTicketOptions(); }

    QvTest::CMpifSettingsMgr m_settings;
    JobInfoBlock m_record;
};

TEST_F(CMPIFMakerTest, OnlyUpperCaseOnAsksForATicket)
{
    for (const char* option : {"ON", "On", "on", "OFF", ""}) {
        m_settings.options["pfsst_MPIF_SpecialPages"] = option;
        EXPECT_EQ(CMPIFMaker(&m_settings, &m_record).IsEnabled(), std::string(option) == "ON")
            << option;
    }
    m_settings.options.erase("pfsst_MPIF_SpecialPages");
    EXPECT_FALSE(CMPIFMaker(&m_settings, &m_record).IsEnabled());
    EXPECT_FALSE(CMPIFMaker(nullptr, &m_record).IsEnabled());
}

TEST_F(CMPIFMakerTest, TheTicketComesFirstThenTheHeader)
{
    m_settings.options["pfsst_MPIF_SpecialPages"] = "ON";
    m_settings.options["PDLKind"] = "PCL";
    // The setting is stored at its full size; the records end early.
    m_settings.summary =
        QvTest::CSpecialPagesSummaryWriter().Insert(0, 2, 5, {2, 1, 1, 0, 0, 0, 0}).Bytes(8283);
    ASSERT_TRUE(m_record.SetText(JobInfoId::kUserName, ""));
    QvTest::SetFixedClock(); // for the header's comments
    std::string text;
    ASSERT_TRUE(CMPIFMaker(&m_settings, &m_record).MakeJclHeader(text));
    const size_t ticketEnd = text.size();
    EXPECT_EQ(text.rfind("<?xml ", 0), 0u);
    EXPECT_EQ(text.substr(ticketEnd - 9), "\r\n</mpif>");
    EXPECT_NE(text.find(">5</insert-after-page-number>"), std::string::npos);
    int32_t sheets = 0;
    ASSERT_TRUE(CJclComposer(&m_settings, &m_record, sheets).MakeJclHeader(text));
    EXPECT_EQ(text.substr(ticketEnd, 9), "\x1B%-12345X");
    // The trailer has no ticket.
    std::string trailer;
    ASSERT_TRUE(CMPIFMaker(&m_settings, &m_record).MakeJclTrailer(trailer));
    EXPECT_EQ(trailer, "");
}

TEST_F(CMPIFMakerTest, TheSizeQueryMayAnswerTooSmallButNotTooLarge)
{
    // The manager answers the size query as a buffer that is too small.
    m_settings.sizeAnswer = E_OUTOFMEMORY;
    m_settings.summary =
        QvTest::CSpecialPagesSummaryWriter().Insert(0, 2, 5, {2, 1, 1, 0, 0, 0, 0}).Bytes(8283);
    std::string text;
    ASSERT_TRUE(CMPIFMaker(&m_settings, &m_record).MakeJclHeader(text));
    EXPECT_EQ(text.rfind("<?xml ", 0), 0u);
    // A stored value far larger than any list is not read.
    m_settings.summary.resize(64 * 1024 + 1);
    text.clear();
    ASSERT_TRUE(CMPIFMaker(&m_settings, &m_record).MakeJclHeader(text));
    EXPECT_EQ(text, "");
}

TEST_F(CMPIFMakerTest, NoPagesOrNoSettingLeaveTheTextAlone)
{
    for (const std::vector<BYTE>& summary :
         {std::vector<BYTE>{0, 0, 0, 0, 0, 0, 0, 0}, std::vector<BYTE>{}}) {
        SCOPED_TRACE(summary.size());
        m_settings.summary = summary;
        std::string text = "before";
        ASSERT_TRUE(CMPIFMaker(&m_settings, &m_record).MakeJclHeader(text));
        EXPECT_EQ(text, "before");
    }
}

} // namespace
