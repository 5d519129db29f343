// Tests of the document-name and sequence-number makers under three encodings.
#include "core/jobcontrol/DocumentNameMakers.h"

#include <gtest/gtest.h>

#include <string>

#include "core/jobcontrol/JobInfoBlock.h"
#include "platform/emu/EmuNls.h"
#include "tests/core/jobcontrol/MakerTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::ExpectLines;

// Checks which document name reaches the ACNA job attribute, in what form, and when the line is
// left out. SetLimits writes the length and byte ranges for a name under one feature, DocumentName
// narrows a wide name into a fresh record and runs the maker, and Acna builds the line to compare
// with. Settings persist within a test, so a later check depends on the options set above it. A
// name from the application's escape data skips those limits, and the sequence number is tested by
// itself.
void SetLimits(QvTest::CJobSettingsMgr& settings, const char* feature = "PJLInfo")
{
    settings.SetText(feature, "ACNA", "*MaxLength:", "64");
    settings.SetText(feature, "ACNA", "*MinMaxSb:", "20,7E,A1,FF");
    settings.SetText(feature, "ACNA", "*MinMaxDb:", "81,40,9F,FC,E0,40,FC,FC");
    settings.options["pfsst_FeatureSet"] = "QV";
}

std::string Acna(std::string_view value)
{
    return "@PJL SET JOBATTR=\"@ACNA=" + std::string(value) + "\"\n";
}

std::string DocumentName(QvTest::CJobSettingsMgr& settings, std::u16string_view document, bool utf8)
{
    JobInfoBlock record;
    record.SetUtf8(utf8);
    // ASSERT_TRUE would not compile in a function that returns a value, so a failed narrowing is
    // reported and the maker still runs.
    EXPECT_TRUE(record.SetNarrow(JobInfoId::kDocumentName, document));
    return QvTest::RunMakers<CDocumentNameMaker>(settings, record);
}

TEST(DocumentNameMakersTest, DocumentNameInCodePage1252)
{
    QvTest::CJobSettingsMgr settings;
    SetLimits(settings);
    EXPECT_EQ(DocumentName(settings, u"R\u00E9sum\u00E9.docx", false), Acna("R\xE9sum\xE9.docx"));
    const std::u16string seventy(70, u'n');
    // A multifunction device cuts; a printer of its own limits leaves the name out.
    EXPECT_EQ(DocumentName(settings, seventy, false), Acna(std::string(64, 'n')));
    settings.options["pfsst_DeviceType"] = "Printer";
    EXPECT_EQ(DocumentName(settings, seventy, false), "");
    // The option moves the lookup to the MFPJLInfo_Ponly feature, which has no limits yet, so
    // there is still no line. Once SetLimits fills that feature, the 70 characters are cut to 64.
    settings.options["pfsst_PJLDocNameSameAsMF_Ponly"] = "True";
    EXPECT_EQ(DocumentName(settings, seventy, false), "");
    SetLimits(settings, "MFPJLInfo_Ponly");
    EXPECT_EQ(DocumentName(settings, seventy, false), Acna(std::string(64, 'n')));

    QvTest::CJobSettingsMgr plain;
    SetLimits(plain);
    // Line feed, carriage return and A0 lie outside the byte ranges 20-7E and A1-FF. Blanks lie
    // inside them, yet a name of nothing else is refused like an empty one.
    for (const char16_t* refused : {u"two\nlines", u"cr\rhere", u"", u"   ", u"nb\u00A0sp"})
        EXPECT_EQ(DocumentName(plain, refused, false), "")
            << testing::PrintToString(std::u16string(refused));
    plain.optionAttributes.erase("PJLInfo/ACNA/*MaxLength:");
    EXPECT_EQ(DocumentName(plain, u"Report", false), "");
}

TEST(DocumentNameMakersTest, DocumentNameInCodePage932AndUtf8)
{
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(932));
    QvTest::CJobSettingsMgr settings;
    SetLimits(settings);
    EXPECT_EQ(DocumentName(settings, u"\u5831\u544A\u66F8", false),
              Acna("\x95\xF1\x8D\x90\x8F\x91"));
    // 33 ideographs in 64 bytes: 32 whole characters.
    const std::u16string longName(33, u'\u5831');
    std::string cut;
    for (int i = 0; i < 32; ++i)
        cut += "\x95\xF1";
    EXPECT_EQ(DocumentName(settings, longName, false), Acna(cut));

    // UTF-8 counts units and leaves a long name to the value check, which cuts it.
    settings.options["pfsst_PJLUTF8"] = "On";
    settings.options["pfsst_DeviceType"] = "Printer";
    // 64 characters of three bytes each make 192 bytes, so the limit of 64 is not a byte count
    // here. The Printer setting, which drops a long name in a code page, does not drop this one.
    std::string utf8Cut;
    for (int i = 0; i < 64; ++i)
        utf8Cut += "\xE5\xA0\xB1";
    EXPECT_EQ(DocumentName(settings, std::u16string(70, u'\u5831'), true), Acna(utf8Cut));
    EXPECT_EQ(DocumentName(settings, u"", true), "");
}

TEST(DocumentNameMakersTest, AnApplicationsNameGoesAsItCame)
{
    QvTest::CJobSettingsMgr settings; // no limits at all
    JobInfoBlock record;
    ASSERT_TRUE(record.SetText(JobInfoId::kJobType, "Fax"));
    ASSERT_TRUE(record.SetText(JobInfoId::kDocumentName, "from the job"));
    ASSERT_TRUE(record.SetEscapeOverrides(
        QvTest::JobOwnerInfo(0x40, {}, std::string(100, 'x') + "\xE9\xFC!")));
    ExpectLines<CDocumentNameMaker>(settings, record, Acna(std::string(100, 'x') + "\xE9\xFC!"));
    // It still passes the line guard.
    JobInfoBlock quoted;
    ASSERT_TRUE(quoted.SetEscapeOverrides(QvTest::JobOwnerInfo(0x40, {}, "a\"b")));
    EXPECT_EQ(QvTest::RunMakers<CDocumentNameMaker>(settings, quoted), "");
    // Without its flag bit the job's own name is checked as usual.
    JobInfoBlock unflagged;
    SetLimits(settings);
    ASSERT_TRUE(unflagged.SetText(JobInfoId::kDocumentName, "from the job"));
    // 0x3F has all the lower bits set but not 0x40, so "escape" is ignored. The limits set above
    // are needed because the job's own name gets no line without them.
    ASSERT_TRUE(unflagged.SetEscapeOverrides(QvTest::JobOwnerInfo(0x3F, {}, "escape")));
    EXPECT_EQ(QvTest::RunMakers<CDocumentNameMaker>(settings, unflagged), Acna("from the job"));
}

TEST(DocumentNameMakersTest, SequenceNumberAsItReads)
{
    // The value goes out as text, so "On" passes as well as a number. Fax and form jobs and a
    // missing option give no line.
    const struct
    {
        const char* number;
        const char* jobType;
        const char* lines;
    } cases[] = {
        {"3", "NormalPrint", "@PJL SET JOBATTR=\"@MDOC=3\"\n"},
        {"On", "SecurePrint", "@PJL SET JOBATTR=\"@MDOC=On\"\n"},
        {"3", "Fax", ""},
        {"3", "Form", ""},
        {nullptr, "NormalPrint", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jobType);
        QvTest::CJobSettingsMgr settings;
        if (c.number != nullptr)
            settings.options["NumberInSequence"] = c.number;
        JobInfoBlock record;
        ASSERT_TRUE(record.SetText(JobInfoId::kJobType, c.jobType));
        ExpectLines<CSequenceNumberMaker>(settings, record, c.lines);
    }
}

} // namespace
