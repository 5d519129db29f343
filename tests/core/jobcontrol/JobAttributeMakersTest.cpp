// Tests of the domain, preview, line weight, booklet direction and code-set makers.
#include "core/jobcontrol/JobAttributeMakers.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/jobcontrol/MakerTestSupport.h"
#include "platform/emu/EmuNls.h"

namespace {

using namespace Qvpf;
namespace At = AccountRecordOffset;

// GoogleTest builds a new fixture for each test, so settings and record start out empty every
// time. Within a test they persist, and later checks build on what earlier ones left.
class JobAttributeMakersTest : public testing::Test
{
protected:
    // Runs one maker and returns its text. The language matters to the expected line ends:
    // PostScript lines end in \r\n, those of the other languages tested here in \n.
    template <class Maker>
    std::string Lines(int32_t pdlKind = kPdlPclXl)
    {
        return QvTest::RunMaker<Maker>(m_settings, m_record, pdlKind);
    }

    // Most steps replace the whole options map, so that no option of the step before leaks in;
    // single assignments change one option on purpose.
    QvTest::CJobSettingsMgr m_settings;
    JobInfoBlock m_record;
};

TEST_F(JobAttributeMakersTest, DomainIdWhileAccountingIsOn)
{
    // Both IDs are stored, but the popup flag is not set, so the first one is sent: SALES, not
    // TYPED. Once the flag is set further down, the choice turns round.
    QvTest::CAccountRecord()
        .Field(At::kDomainId, u"SALES")
        .Field(At::kPopupDomainId, u"TYPED")
        .StoreInto(m_record);
    m_settings.options = {{"AccountingSystem", "Standard"}, {"AccountIDSelection", "UseAll"}};
    EXPECT_EQ(Lines<CJoadMaker>(), "@PJL SET JOBATTR=\"@JOAD=SALES\"\n");
    m_settings.options["AccountIDSelection"] = "BillingID";
    // A selection without a domain ID still sends the line, with an empty value. That differs from
    // accounting being off, where there is no line at all.
    EXPECT_EQ(Lines<CJoadMaker>(kPdlPostScript), "@PJL SET JOBATTR=\"@JOAD=\"\r\n");
    m_settings.options["AccountIDSelection"] = "UserID_AccountID";
    QvTest::CAccountRecord()
        .Flags(kAccountFlagPopup)
        .Field(At::kDomainId, u"SALES")
        .Field(At::kPopupDomainId, u"TYPED")
        .StoreInto(m_record);
    EXPECT_EQ(Lines<CJoadMaker>(), "@PJL SET JOBATTR=\"@JOAD=TYPED\"\n");
    // The empty string stands for an option that is missing, so it is erased again after the
    // assignment.
    for (const char* system : {"None", ""}) {
        SCOPED_TRACE(system);
        m_settings.options["AccountingSystem"] = system;
        if (*system == '\0')
            m_settings.options.erase("AccountingSystem");
        EXPECT_EQ(Lines<CJoadMaker>(), "");
    }
    // The monochrome free mode sends no account lines.
    m_settings.options = {
        {"AccountingSystem", "Standard"},   {"AccountIDSelection", "UserID_AccountID"},
        {"UseBlackAndWhiteFreeMode", "On"}, {"pfsst_DeviceType", "MF"},
        {"OutputColorOnUiSetting", "Gray"}, {"ApplicationSpecifyDmColor", "Off"}};
    // Accounting is still on and the record still holds its IDs, so the silence comes from the
    // free mode.
    EXPECT_EQ(Lines<CJoadMaker>(), "");
}

TEST_F(JobAttributeMakersTest, DomainIdsAreReadWithinTheirField)
{
    m_settings.options = {{"AccountingSystem", "Standard"}, {"AccountIDSelection", "UseAll"}};
    // No record: an empty value.
    EXPECT_EQ(Lines<CJoadMaker>(), "@PJL SET JOBATTR=\"@JOAD=\"\n");
    // A field without its terminator stops at its 65th unit, not in the next field.
    QvTest::CAccountRecord()
        .Field(At::kDomainId, std::u16string(65, u'D'))
        .Field(At::kDomainId + 130, u"NEXT")
        .StoreInto(m_record);
    // 65 units of 2 bytes fill the 130 bytes of the field, so the text NEXT follows directly; a
    // read without a bound would run on into it.
    EXPECT_EQ(Lines<CJoadMaker>(), "@PJL SET JOBATTR=\"@JOAD=" + std::string(65, 'D') + "\"\n");
    // A quote the user typed would end the value: the line goes.
    QvTest::CAccountRecord().Field(At::kDomainId, u"SA\"LES").StoreInto(m_record);
    // The whole line is dropped here, not sent with an empty or shortened value.
    EXPECT_EQ(Lines<CJoadMaker>(), "");
}

// The weight changes its sign on the way: 2 is sent as -2 and -1 as 1. A weight it does not know,
// such as 5, leaves the value empty, while an unknown preview such as Later drops its line.
TEST_F(JobAttributeMakersTest, PreviewAndLineWeight)
{
    const struct
    {
        const char* preview;
        const char* weight;
        std::string lines;
    } cases[] = {
        {"Device", "2", "@PJL SET JOBATTR=\"@TPIC=DEVICE\"\n@PJL SET JOBATTR=\"@LWAD=-2\"\n"},
        {"Off", "Zero", "@PJL SET JOBATTR=\"@TPIC=OFF\"\n@PJL SET JOBATTR=\"@LWAD=0\"\n"},
        {"On", "-1", "@PJL SET JOBATTR=\"@TPIC=ON\"\n@PJL SET JOBATTR=\"@LWAD=1\"\n"},
        {"Later", "5", "@PJL SET JOBATTR=\"@LWAD=\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight);
        m_settings.options = {{"DeviceSidePreview", c.preview}, {"LineWeightAdjustment", c.weight}};
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's argument.
        EXPECT_EQ((QvTest::RunMakers<CTpicMaker, CLwadMaker>(m_settings, m_record)), c.lines);
    }
    ASSERT_TRUE(m_record.SetText(JobInfoId::kJobType, "Fax"));
    // The options of the last case would still give the @LWAD line, so the job type alone silences
    // it.
    EXPECT_EQ((QvTest::RunMakers<CTpicMaker, CLwadMaker>(m_settings, m_record)), "");
    ASSERT_TRUE(m_record.SetText(JobInfoId::kJobType, "Form"));
    // Later would send no preview line for an ordinary job either; On makes sure that the job type
    // Form is what holds it back.
    m_settings.options["DeviceSidePreview"] = "On";
    EXPECT_EQ((QvTest::RunMakers<CTpicMaker, CLwadMaker>(m_settings, m_record)), "");
    ASSERT_TRUE(m_record.SetText(JobInfoId::kJobType, "SamplePrint"));
    m_settings.options.clear();
    EXPECT_EQ((QvTest::RunMakers<CTpicMaker, CLwadMaker>(m_settings, m_record)), "");
}

// Direction, edge and division are decided one by one: an orientation that is not known drops the
// @DIND line and keeps the other two. Any layout but a booklet is shown here by Normal, which
// sends all three as OFF.
TEST_F(JobAttributeMakersTest, BookletDirectionEdgeAndDivision)
{
    m_settings.options = {{"PageLayout", "Normal"}};
    QvTest::ExpectLines<CDindMaker>(m_settings, m_record,
                                    "@PJL SET JOBATTR=\"@DIND=OFF\"\n"
                                    "@PJL SET JOBATTR=\"@DIBB=OFF\"\n"
                                    "@PJL SET JOBATTR=\"@DIBK=OFF\"\n");
    m_settings.options = {{"PageLayout", "Booklet"},
                          {"Orientation", "Landscape"},
                          {"NupOrientation", "Auto"},
                          {"BindEdge", "RightBottom"},
                          {"Divide", "CustomSubsets"}};
    EXPECT_EQ(Lines<CDindMaker>(kPdlPclXl), "@PJL SET JOBATTR=\"@DIND=AUTO\"\n"
                                            "@PJL SET JOBATTR=\"@DIBB=RIGHT\"\n"
                                            "@PJL SET JOBATTR=\"@DIBK=MANUALDIVIDE\"\n");
    // PostScript reads the page orientation itself, which is never "Auto".
    EXPECT_EQ(Lines<CDindMaker>(kPdlPostScript), "@PJL SET JOBATTR=\"@DIND=LANDSCAPE\"\r\n"
                                                 "@PJL SET JOBATTR=\"@DIBB=RIGHT\"\r\n"
                                                 "@PJL SET JOBATTR=\"@DIBK=MANUALDIVIDE\"\r\n");
    // Orientation is missing as well, so PostScript too has no direction to send, though it does
    // not look at Sideways.
    m_settings.options = {{"PageLayout", "Booklet"},
                          {"NupOrientation", "Sideways"},
                          {"BindEdge", "LeftTop"},
                          {"Divide", "NoSubsets"}};
    EXPECT_EQ(Lines<CDindMaker>(kPdlRdk), "@PJL SET JOBATTR=\"@DIBB=LEFT\"\n"
                                          "@PJL SET JOBATTR=\"@DIBK=NONEDIVIDE\"\n");
    EXPECT_EQ(Lines<CDindMaker>(kPdlPostScript), "@PJL SET JOBATTR=\"@DIBB=LEFT\"\r\n"
                                                 "@PJL SET JOBATTR=\"@DIBK=NONEDIVIDE\"\r\n");
    ASSERT_TRUE(m_record.SetText(JobInfoId::kJobType, "Form"));
    // The booklet options are still set, so it is the job type that suppresses the lines.
    EXPECT_EQ(Lines<CDindMaker>(), "");
    ASSERT_TRUE(m_record.SetText(JobInfoId::kJobType, "Fax"));
    m_settings.options.erase("PageLayout");
    EXPECT_EQ(Lines<CDindMaker>(), "");
}

// A numeric page of the feature set goes before the ANSI page: 50222 wins over 1252. Latin is no
// number, so the ANSI page is used again, and 1253 has no name to send, so there is no line.
TEST_F(JobAttributeMakersTest, CodeSetOfTheFeatureSetOrTheAnsiCodePage)
{
    const struct
    {
        UINT ansi;
        const char* featureSetPage; // null: no feature set
        std::string line;
    } cases[] = {
        {1252, nullptr, "@PJL SET STRINGCODESET=CP1252\n"},
        {932, nullptr, "@PJL SET STRINGCODESET=CP932\n"},
        {1253, nullptr, ""},
        {1252, "50222", "@PJL SET STRINGCODESET=JISX02011976\n"},
        {1252, "28595", "@PJL SET STRINGCODESET=ISO88595\n"},
        {1252, "Latin", "@PJL SET STRINGCODESET=CP1252\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(QvEmu::SetAnsiCodePage(c.ansi));
        // Also removes pfsst_PJLUTF8, which the end of the previous round switched on and which
        // would override this case.
        m_settings.options.clear();
        if (c.featureSetPage != nullptr) {
            m_settings.options["pfsst_FeatureSet"] = "Set1";
            m_settings.SetText("pfsst_FeatureSet", "Set1", "*CodePage:", c.featureSetPage);
        }
        EXPECT_EQ(Lines<CStringCodeSetMaker>(), c.line);
        // UTF-8 wins over both sources, even for 1253, which gives no line by itself.
        m_settings.options["pfsst_PJLUTF8"] = "On";
        EXPECT_EQ(Lines<CStringCodeSetMaker>(kPdlPostScript), "@PJL SET STRINGCODESET=UTF8\r\n");
    }
    // The code page does not belong to the fixture and would outlast this test, so it is set back
    // to 0.
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(0));
}

} // namespace
