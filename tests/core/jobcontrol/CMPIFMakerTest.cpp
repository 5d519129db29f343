// Tests of the special-pages ticket maker: when it asks for a ticket, what it hands the ticket
// builder, and where the ticket goes in the job-control text.
#include "core/jobcontrol/CMPIFMaker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/jobcontrol/CJclComposer.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuTime.h"
#include "tests/core/jobcontrol/JobSettingsMgr.h"

namespace {

using namespace Qvpf;

// The scripted settings with the special-pages setting as bytes.
class CSpecialPagesMgr : public QvTest::CJobSettingsMgr
{
public:
    std::vector<BYTE> summary;
    bool readFails = false;

    HRESULT GetCurrentOptionBytes(const std::string& keyword, BYTE* buffer, DWORD* size) override
    {
        if (keyword != "SpecialPagesSummary" || size == nullptr)
            return E_FAIL;
        if (buffer == nullptr) {
            *size = static_cast<DWORD>(summary.size());
            return S_OK;
        }
        if (readFails || *size < summary.size())
            return E_FAIL;
        std::copy(summary.begin(), summary.end(), buffer);
        return S_OK;
    }
};

// The builder the tests put in: it records what it was given and answers with a ticket when the
// summary's first byte asks for pages.
struct BuilderCall
{
    IDeviceModelMgr* model = nullptr;
    std::vector<BYTE> bytes;
};
std::vector<BuilderCall>& Calls()
{
    static std::vector<BuilderCall> calls;
    return calls;
}
bool TestBuilder(MpifTicketHolder& holder, std::string& ticket, size_t size, const BYTE* bytes)
{
    Calls().push_back({holder.model, std::vector<BYTE>(bytes, bytes + size)});
    if (size == 0 || bytes[0] == 0)
        return false;
    holder.builder = std::make_shared<int>(1);
    ticket = "<MPIF pages=\"" + std::to_string(bytes[0]) + "\"/>\n";
    return true;
}

class CMPIFMakerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Calls().clear();
        SetMpifTicketBuilder(&TestBuilder);
    }
    void TearDown() override { SetMpifTicketBuilder(nullptr); }

    CSpecialPagesMgr m_settings;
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
    m_settings.options = {{"pfsst_MPIF_SpecialPages", "ON"}, {"PDLKind", "PCL"}};
    m_settings.summary = {3, 0, 1, 0, 0, 0, 0, 9};
    ASSERT_TRUE(m_record.SetText(JobInfoId::kUserName, ""));
    // 7 March 2025 14:05:09 for the header's comments.
    QvEmu::SetClock(static_cast<uint64_t>(1741356309ll * 10000000 + 116444736000000000ll));
    QvEmu::SetTimeZoneBias(0);
    std::string text;
    ASSERT_TRUE(CMPIFMaker(&m_settings, &m_record).MakeJclHeader(text));
    int32_t sheets = 0;
    ASSERT_TRUE(CJclComposer(&m_settings, &m_record, sheets).MakeJclHeader(text));
    EXPECT_EQ(text, "<MPIF pages=\"3\"/>\n\x1B%-12345X@PJL COMMENT DATE=03/07/2025\n"
                    "@PJL COMMENT TIME=14:05:09\n@PJL JOB MODE=PRINTER\n"
                    "@PJL SET RENDERMODE=GRAYSCALE\n@PJL SET JOBATTR=\"@NLPP=1\"\n"
                    "@PJL SET JOBATTR=\"@FOLD=OFF\"\n@PJL ENTER LANGUAGE=PCLXL\n");
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].model, &m_settings);
    EXPECT_EQ(Calls()[0].bytes, m_settings.summary);
    // The trailer has no ticket.
    std::string trailer;
    ASSERT_TRUE(CMPIFMaker(&m_settings, &m_record).MakeJclTrailer(trailer));
    EXPECT_EQ(trailer, "");
}

TEST_F(CMPIFMakerTest, NoPagesNoSettingOrNoBuilderLeaveTheTextAlone)
{
    const struct
    {
        std::vector<BYTE> summary;
        bool readFails;
        size_t calls;
    } cases[] = {
        {{0, 0, 0, 0}, false, 1}, // a summary that yields no pages
        {{}, false, 0},           // nothing stored
        {{5, 1}, true, 0},        // unreadable bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calls);
        Calls().clear();
        m_settings.summary = c.summary;
        m_settings.readFails = c.readFails;
        std::string text = "before";
        ASSERT_TRUE(CMPIFMaker(&m_settings, &m_record).MakeJclHeader(text));
        EXPECT_EQ(text, "before");
        EXPECT_EQ(Calls().size(), c.calls);
    }
    // Until a builder is put in, no ticket results.
    SetMpifTicketBuilder(nullptr);
    m_settings.summary = {3};
    m_settings.readFails = false;
    std::string text;
    ASSERT_TRUE(CMPIFMaker(&m_settings, &m_record).MakeJclHeader(text));
    EXPECT_EQ(text, "");
}

} // namespace
