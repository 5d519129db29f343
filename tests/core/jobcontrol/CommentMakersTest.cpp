// Tests of the date, time and document-name comments: the clock's local time month first, and
// the document name through the limits and character checks in CP1252, CP932 and UTF-8.
#include "core/jobcontrol/CommentMakers.h"

#include <gtest/gtest.h>

#include <string>

#include "core/jobcontrol/JobInfoBlock.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuTime.h"
#include "tests/core/jobcontrol/FixedClock.h"
#include "tests/core/jobcontrol/MakerTestSupport.h"

namespace {

using namespace Qvpf;

std::string Dname(std::string_view bytes)
{
    return "@PJL COMMENT DNAME=" + std::string(bytes) + "\n";
}

TEST(CommentMakersTest, DateMonthFirstAndTwentyFourHourTime)
{
    // Shown an hour ahead.
    QvTest::SetFixedClock(-60);
    JobInfoBlock record;
    QvTest::CJobSettingsMgr settings;
    EXPECT_EQ(QvTest::RunMakers<CDateTimeCommentMaker>(settings, record),
              "@PJL COMMENT DATE=03/07/2025\n@PJL COMMENT TIME=15:05:09\n");
    EXPECT_EQ(QvTest::RunMakers<CDateTimeCommentMaker>(settings, record, kPdlRdk), "");
    EXPECT_EQ(QvTest::RunMakers<CDateTimeCommentMaker>(settings, record, kPdlPostScript), "");
    ASSERT_TRUE(record.SetText(JobInfoId::kJobType, "Form"));
    EXPECT_EQ(QvTest::RunMakers<CDateTimeCommentMaker>(settings, record), "");
    QvEmu::SetTimeZoneBias(std::nullopt);
}

// The sample printer's character lists of the "ACNA" value.
void SetAcnaLists(QvTest::CJobSettingsMgr& settings)
{
    settings.SetText("PJLInfo", "ACNA", "*MinMaxSb:", "20,7E,A1,FF");
    settings.SetText("PJLInfo", "ACNA", "*MinMaxDb:", "81,40,9F,FC,E0,40,FC,FC");
    settings.SetText("PJLInfo", "ACNA", "*MinMaxUnicode:", "00,20,FF,FD");
    settings.SetText("PJLInfo", "ACNA", "*InhibitCharsSb:", "22");
}

struct NameCase
{
    std::u16string name;
    std::string expected; // the comment's bytes; empty: no line
};

// With `utf8` the header and the record are UTF-8; `utf8Record` makes only the record UTF-8.
void ExpectNames(UINT codePage, bool utf8, bool lists, std::span<const NameCase> cases,
                 bool utf8Record = false)
{
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(codePage));
    QvTest::CJobSettingsMgr settings;
    if (lists)
        SetAcnaLists(settings);
    if (utf8)
        settings.options["pfsst_PJLUTF8"] = "On";
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << codePage << (utf8 ? " utf-8 " : " ") << i);
        JobInfoBlock record;
        record.SetUtf8(utf8 || utf8Record);
        if (!cases[i].name.empty()) {
            ASSERT_TRUE(record.SetNarrow(JobInfoId::kDocumentName, cases[i].name));
        }
        EXPECT_EQ(QvTest::RunMakers<CDocumentNameCommentMaker>(settings, record),
                  cases[i].expected.empty() ? "" : Dname(cases[i].expected));
    }
}

TEST(CommentMakersTest, DocumentNameInCodePage1252)
{
    const NameCase withLists[] = {
        {u"R\u00E9sum\u00E9.docx", "R\xE9sum\xE9.docx"},
        {std::u16string(260, u'n'), std::string(260, 'n')},
        {u"", ""},
        {u"   ", ""},
        // The inhibited double quote, and a character outside the ranges.
        {u"say \"hi\"", ""},
        {u"tab\there", ""},
        // The limits check takes best fit and hands the fitted name on.
        {u"\u0100bc", "Abc"},
        {u"\u5831", ""},
    };
    // A UTF-8 record keeps what the code page cannot hold (an ANSI record holds "?" by then).
    ExpectNames(1252, false, true, withLists, true);
    // Without lists the checks pass a line end or a UEL; the line guard still keeps them out.
    const NameCase withoutLists[] = {
        {u"plain", "plain"}, {u"two\nlines", ""},           {u"\x1B%-12345X@PJL", ""},
        {u"del\x7F", ""},    {u"say \"hi\"", "say \"hi\""},
    };
    ExpectNames(1252, false, false, withoutLists);
}

TEST(CommentMakersTest, DocumentNameInCodePage932)
{
    std::string cut; // 130 double-byte characters in 260 bytes
    for (int i = 0; i < 130; ++i)
        cut += "\x95\xF1";
    const NameCase cases[] = {
        {u"\u5831\u544A\u66F8", "\x95\xF1\x8D\x90\x8F\x91"},
        // Two ideographic spaces are blanks only.
        {u"\u3000\u3000", ""},
        {u"\u3000x", "\x81\x40x"},
        // Half-width katakana lie in the single-byte ranges.
        {u"\uFF71", "\xB1"},
    };
    ExpectNames(932, false, true, cases);
    // A UTF-8 record holds 260 units, which may take more bytes in the code page: one single-byte
    // character then 130 ideographs is cut to 260 bytes, and the last ideograph, which would be
    // split there, is dropped whole.
    const NameCase cuts[] = {
        {u"a" + std::u16string(130, u'\u5831'), "a" + cut.substr(0, 258)},
        {std::u16string(130, u'\u5831'), cut},
        {std::u16string(200, u'\u5831'), cut},
    };
    ExpectNames(932, false, true, cuts, true);
}

TEST(CommentMakersTest, DocumentNameInUtf8)
{
    const NameCase cases[] = {
        {u"\u5831\u544A\u66F8", "\xE5\xA0\xB1\xE5\x91\x8A\xE6\x9B\xB8"},
        {u"R\u00E9sum\u00E9", "R\xC3\xA9sum\xC3\xA9"},
        // 260 UTF-16 units.
        {std::u16string(260, u'\u5831'),
         [] {
             std::string s;
             for (int i = 0; i < 260; ++i)
                 s += "\xE5\xA0\xB1";
             return s;
         }()},
        {u"\u3000 \u3000", ""},
        // Outside the UTF-16 ranges, and the inhibited quote.
        {u"\uFFFE", ""},
        {u"a\"b", ""},
        {u"two\nlines", ""},
    };
    ExpectNames(1252, true, true, cases);
    ExpectNames(932, true, false, std::span(cases).first(2));
}

TEST(CommentMakersTest, ANameTooLongForTheBufferWritesNothing)
{
    // 261 UTF-16 units from a UTF-8 record, 261 bytes from an ANSI one.
    ExpectNames(1252, true, true, std::vector<NameCase>{{std::u16string(261, u'x'), ""}});
    ExpectNames(1252, false, true, std::vector<NameCase>{{std::u16string(261, u'x'), ""}});
    ExpectNames(1252, false, true,
                std::vector<NameCase>{{std::u16string(260, u'x'), std::string(260, 'x')}});
}

TEST(CommentMakersTest, DocumentNameOnlyForPclXlAndNotForForms)
{
    QvTest::CJobSettingsMgr settings;
    JobInfoBlock record;
    ASSERT_TRUE(record.SetText(JobInfoId::kDocumentName, "Report"));
    EXPECT_EQ(QvTest::RunMakers<CDocumentNameCommentMaker>(settings, record), Dname("Report"));
    EXPECT_EQ(QvTest::RunMakers<CDocumentNameCommentMaker>(settings, record, kPdlRdk), "");
    ASSERT_TRUE(record.SetText(JobInfoId::kJobType, "Form"));
    EXPECT_EQ(QvTest::RunMakers<CDocumentNameCommentMaker>(settings, record), "");
    ASSERT_TRUE(record.SetText(JobInfoId::kJobType, "Fax"));
    EXPECT_EQ(QvTest::RunMakers<CDocumentNameCommentMaker>(settings, record), Dname("Report"));
}

} // namespace
