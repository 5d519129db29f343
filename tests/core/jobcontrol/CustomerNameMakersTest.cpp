// Tests of the customer flag and name makers: their gate, the cut to the limit in bytes or UTF-16
// units, and the line guard on what users typed.
#include "core/jobcontrol/CustomerNameMakers.h"

#include <gtest/gtest.h>

#include <string>

#include "core/util/TextConvert.h"
#include "platform/emu/EmuNls.h"
#include "tests/core/jobcontrol/MakerTestSupport.h"

namespace {

using namespace Qvpf;

class CustomerNameMakersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_settings.options = {{"pfsst_RE4520", "On"}, {"OMRUName", "Sato"}, {"TAVIName", "Ito"}};
        m_settings.featureAttributes["OMRUName/*MaxLength:"] = {"8"};
        m_settings.featureAttributes["TAVIName/*MaxLength:"] = {"4"};
    }
    std::string Lines()
    {
        return QvTest::RunMakers<CMscfMaker, CSfnaMaker, CSsnaMaker>(m_settings, m_record, kPdlRdk);
    }

    QvTest::CJobSettingsMgr m_settings;
    JobInfoBlock m_record;
};

TEST_F(CustomerNameMakersTest, TheSwitchAndTheMainNameGateAllThree)
{
    EXPECT_EQ(Lines(), "@PJL SET JOBATTR=\"@MSCF=ON\"\n"
                       "@PJL SET JOBATTR=\"@SFNA=Ito\"\n"
                       "@PJL SET JOBATTR=\"@SSNA=Sato\"\n");
    m_settings.options["TAVIName"] = "";
    EXPECT_EQ(Lines(), "@PJL SET JOBATTR=\"@MSCF=ON\"\n@PJL SET JOBATTR=\"@SSNA=Sato\"\n");
    m_settings.featureAttributes.erase("OMRUName/*MaxLength:");
    EXPECT_EQ(Lines(), "@PJL SET JOBATTR=\"@MSCF=ON\"\n");
    for (const auto& [feature, option] : std::initializer_list<std::pair<const char*, const char*>>{
             {"OMRUName", ""}, {"pfsst_RE4520", "Off"}}) {
        SCOPED_TRACE(feature);
        SetUp();
        m_settings.options[feature] = option;
        EXPECT_EQ(Lines(), "");
    }
    SetUp();
    ASSERT_TRUE(m_record.SetText(JobInfoId::kJobType, "Form"));
    EXPECT_EQ(Lines(), "");
}

TEST_F(CustomerNameMakersTest, AnsiNamesAreCutToTheirBytesWithoutSplittingACharacter)
{
    // "\x82\xA0" is one double-byte character of the Japanese ANSI code page.
    const struct
    {
        std::string name;
        const char* limit;
        std::string sent;
    } cases[] = {
        {"Takahash", "8", "Takahash"},     // exactly the limit: whole
        {"Takahashi", "8", "Takahash"},    // one byte more: cut
        {"Tanaka\x82\xA0", "7", "Tanaka"}, // the pair would pass the limit: dropped whole
        {"Tanaka\x82\xA0", "8", "Tanaka\x82\xA0"},
    };
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(932));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_settings.options["OMRUName"] = AnsiToUtf8(c.name);
        m_settings.featureAttributes["OMRUName/*MaxLength:"] = {c.limit};
        EXPECT_EQ(QvTest::RunMaker<CSsnaMaker>(m_settings, m_record, kPdlRdk),
                  "@PJL SET JOBATTR=\"@SSNA=" + c.sent + "\"\n");
    }
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(0));
}

TEST_F(CustomerNameMakersTest, Utf8NamesCountUtf16Units)
{
    m_settings.options["pfsst_PJLUTF8"] = "On";
    // Four units in eight UTF-8 bytes: the limit of 3 keeps three characters.
    m_settings.options["TAVIName"] = "\xE4\xBC\x8A\xE8\x97\xA4"
                                     "ab";
    m_settings.featureAttributes["TAVIName/*MaxLength:"] = {"3"};
    EXPECT_EQ(QvTest::RunMaker<CSfnaMaker>(m_settings, m_record, kPdlRdk),
              "@PJL SET JOBATTR=\"@SFNA=\xE4\xBC\x8A\xE8\x97\xA4"
              "a\"\n");
    // A surrogate pair is never split: the limit of 1 leaves nothing of it.
    m_settings.options["TAVIName"] = "\xF0\x9F\x98\x80x";
    m_settings.featureAttributes["TAVIName/*MaxLength:"] = {"2"};
    EXPECT_EQ(QvTest::RunMaker<CSfnaMaker>(m_settings, m_record, kPdlRdk),
              "@PJL SET JOBATTR=\"@SFNA=\xF0\x9F\x98\x80\"\n");
}

TEST_F(CustomerNameMakersTest, ANameWithAQuoteOrAControlByteIsLeftOut)
{
    for (const char* name : {"Sa\"to", "Sa\nto", "Sa\x1B%-12345X"}) {
        SCOPED_TRACE(name);
        m_settings.options["OMRUName"] = name;
        m_settings.options["TAVIName"] = name;
        m_settings.featureAttributes["OMRUName/*MaxLength:"] = {"32"};
        m_settings.featureAttributes["TAVIName/*MaxLength:"] = {"32"};
        EXPECT_EQ(Lines(), "@PJL SET JOBATTR=\"@MSCF=ON\"\n");
    }
}

} // namespace
