// Tests of the output and finishing-option makers: settings to lines, with the job kinds and
// languages each runs for.
#include "core/jobcontrol/OutputMakers.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "core/jobcontrol/JobInfoBlock.h"
#include "tests/core/jobcontrol/MakerTestSupport.h"

namespace {

using namespace Qvpf;

// Checks the exact command lines that the output and finishing makers write for given options,
// page language and job type. Own and Set build the expected text, while Lines puts the options
// into a fresh settings manager and job record and returns what the maker named as its template
// argument wrote. Results are compared whole, so a missing, extra or reordered line fails a check.
// An empty expected text means that the maker must stay silent.
std::string Own(std::string_view key, std::string_view value)
{
    return "@PJL SET JOBATTR=\"@" + std::string(key) + "=" + std::string(value) + "\"\n";
}
// Unlike Own, this has neither quotes nor the inner @: Set("COPIES", "3") gives @PJL SET COPIES=3.
// Both helpers end in a bare line feed, so they cannot build the lines expected for PostScript,
// which end in CR LF.
std::string Set(std::string_view key, std::string_view value)
{
    return "@PJL SET " + std::string(key) + "=" + std::string(value) + "\n";
}

using Options = std::initializer_list<std::pair<const char*, const char*>>;

// Maker cannot be deduced from the arguments, so each call has to name it. The defaults stand for
// the common case, a PCL XL job without a job type.
template <class Maker>
std::string Lines(Options options, int32_t pdlKind = kPdlPclXl, const char* jobType = nullptr)
{
    QvTest::CJobSettingsMgr settings;
    // Features that are not listed stay out of the map, which lets a test tell a missing setting
    // from one with an unexpected value.
    for (const auto& [feature, option] : options)
        settings.options[feature] = option;
    JobInfoBlock record;
    // A null job type leaves the entry out of the record altogether. The check inside is an EXPECT
    // because the ASSERT macros return without a value and do not compile in a function that
    // returns a string.
    if (jobType != nullptr) {
        EXPECT_TRUE(record.SetText(JobInfoId::kJobType, jobType));
    }
    return QvTest::RunMakers<Maker>(settings, record, pdlKind);
}

// The bin decides whether the page order counts: BackToFront gives INVERSE for SIDETRAY but NORMAL
// for OUTBIN107. A missing PageOrder gives NORMAL as well.
TEST(OutputMakersTest, OutputBinAndPageOrder)
{
    EXPECT_EQ(Lines<COutputBinMaker>({{"PJLOutputBin", "SIDETRAY"}, {"PageOrder", "BackToFront"}}),
              Set("OUTBIN", "SIDETRAY") + Own("PODR", "INVERSE"));
    EXPECT_EQ(Lines<COutputBinMaker>({{"PJLOutputBin", "SIDETRAY"}}),
              Set("OUTBIN", "SIDETRAY") + Own("PODR", "NORMAL"));
    EXPECT_EQ(Lines<COutputBinMaker>({{"PJLOutputBin", "OUTBIN107"}, {"PageOrder", "BackToFront"}}),
              Set("OUTBIN", "OUTBIN107") + Own("PODR", "NORMAL"));
    // A bin the maker does not accept drops both lines; the page order is not written alone.
    EXPECT_EQ(Lines<COutputBinMaker>({{"PJLOutputBin", "OUTBIN11"}}), "");
    EXPECT_EQ(Lines<COutputBinMaker>({{"PJLOutputBin", "MAINTRAY"}}, kPdlRdk),
              Set("OUTBIN", "MAINTRAY") + Own("PODR", "NORMAL"));
    EXPECT_EQ(Lines<COutputBinMaker>({{"PJLOutputBin", "MAINTRAY"}}, kPdlPostScript), "");
    EXPECT_EQ(Lines<COutputBinMaker>({{"PJLOutputBin", "MAINTRAY"}}, kPdlPclXl, "Fax"), "");
}

// The two lines share out the copy count. For 3 copies, collation off gives COPIES 3 and QTY 1,
// and collation by the device gives COPIES 1 and QTY 3. With DeviceCollate False both are 1.
// Nothing is written when PJLCollate is missing, or when it is On and DeviceCollate is missing.
TEST(OutputMakersTest, CopiesAndCollation)
{
    const struct
    {
        // An initializer_list does not own its elements. The pairs live as long as the table
        // because the braces initialise this member directly; assigning a braced list to it later
        // would leave it dangling.
        Options options;
        const char* jobType;
        std::string expected;
    } cases[] = {
        {{{"Copies", "3"}, {"PJLCollate", "Off"}}, nullptr, Set("COPIES", "3") + Set("QTY", "1")},
        {{{"Copies", "3"}, {"PJLCollate", "On"}, {"DeviceCollate", "True"}},
         nullptr,
         Set("COPIES", "1") + Set("QTY", "3")},
        {{{"Copies", "3"}, {"PJLCollate", "On"}, {"DeviceCollate", "False"}},
         nullptr,
         Set("COPIES", "1") + Set("QTY", "1")},
        {{{"Copies", "3"}, {"PJLCollate", "On"}}, nullptr, ""},
        {{{"Copies", "3"}}, nullptr, ""},
        // Fax jobs keep their copies; form jobs do not.
        {{{"Copies", "2"}, {"PJLCollate", "Off"}}, "Fax", Set("COPIES", "2") + Set("QTY", "1")},
        {{{"Copies", "2"}, {"PJLCollate", "Off"}}, "Form", ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Rows have no names, so the trace adds the row's index to a failure message.
        SCOPED_TRACE(i);
        EXPECT_EQ(Lines<CCopiesMaker>(cases[i].options, kPdlPclXl, cases[i].jobType),
                  cases[i].expected);
    }
}

// GuaranteePrint On and ImageQuality HighResolution both force OFF over a GradationCorrection of
// On. HighResolution writes OFF even with no GradationCorrection set, whereas an imager type alone
// writes nothing.
TEST(OutputMakersTest, GradationForKelosImagersOnly)
{
    const struct
    {
        Options options;
        std::string expected;
    } cases[] = {
        {{{"pfsst_ImagerType", "Kelos"}, {"GradationCorrection", "On"}}, Own("GREN", "ON")},
        {{{"pfsst_ImagerType", "KelosV2"}, {"GradationCorrection", "Maybe"}}, Own("GREN", "OFF")},
        // An unreadable imager type still gets the line.
        {{{"GradationCorrection", "On"}}, Own("GREN", "ON")},
        {{{"pfsst_ImagerType", "ZUVO"}, {"GradationCorrection", "On"}}, ""},
        {{{"GuaranteePrint", "On"}, {"GradationCorrection", "On"}}, Own("GREN", "OFF")},
        {{{"ImageQuality", "HighResolution"}, {"GradationCorrection", "On"}}, Own("GREN", "OFF")},
        {{{"ImageQuality", "HighResolution"}}, Own("GREN", "OFF")},
        {{{"pfsst_ImagerType", "Kelos"}}, ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Lines<CGradationMaker>(cases[i].options), cases[i].expected);
    }
    EXPECT_EQ(Lines<CGradationMaker>({{"GradationCorrection", "On"}}, kPdlPclXl, "Form"), "");
    // Fax jobs keep this line, although the output bin maker above writes nothing for them.
    EXPECT_EQ(Lines<CGradationMaker>({{"GradationCorrection", "On"}}, kPdlPclXl, "Fax"),
              Own("GREN", "ON"));
}

TEST(OutputMakersTest, EcoModeOnRdkOnly)
{
    EXPECT_EQ(Lines<CEcoModeMaker>({{"FernlowPrint", "On"}}, kPdlRdk), Own("EMOD", "ON"));
    EXPECT_EQ(Lines<CEcoModeMaker>({{"FernlowPrint", "Off"}}, kPdlRdk), Own("EMOD", "OFF"));
    // A value that is neither On nor Off gives no line; it is not taken as OFF.
    EXPECT_EQ(Lines<CEcoModeMaker>({{"FernlowPrint", "Auto"}}, kPdlRdk), "");
    EXPECT_EQ(Lines<CEcoModeMaker>({{"FernlowPrint", "On"}}, kPdlPclXl), "");
    EXPECT_EQ(Lines<CEcoModeMaker>({{"FernlowPrint", "On"}}, kPdlRdk, "Form"), "");
}

// Perfect binding takes its direction from BindingPosition, other jobs from BindPosition. An
// unknown BindPosition such as X matters only while FitToOrientation is On: then no line is
// written, but with Off the line still says OFF.
TEST(OutputMakersTest, MixedSizeDirection)
{
    const struct
    {
        Options options;
        std::string expected;
    } cases[] = {
        {{{"EnablePerfectBinding", "True"}, {"BindingPosition", "TopBind"}},
         Own("MSDA", "ROTSEFLAND")},
        {{{"EnablePerfectBinding", "True"}, {"BindingPosition", "RightBind"}},
         Own("MSDA", "ROTLEFPORT")},
        // Perfect binding reads no mixed-size fit settings.
        {{{"EnablePerfectBinding", "True"},
          {"FitToOrientation", "On"},
          {"EnableMixSizePrint", "True"},
          {"BindPosition", "Pattern1"}},
         ""},
        {{{"FitToOrientation", "On"}, {"EnableMixSizePrint", "True"}, {"BindPosition", "Pattern2"}},
         Own("MSDA", "ROTLEFPORT")},
        {{{"FitToOrientation", "Off"}, {"EnableMixSizePrint", "True"}, {"BindPosition", "X"}},
         Own("MSDA", "OFF")},
        {{{"FitToOrientation", "On"}, {"EnableMixSizePrint", "True"}, {"BindPosition", "X"}}, ""},
        {{{"FitToOrientation", "On"}, {"EnableMixSizePrint", "False"}}, ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        QvTest::CJobSettingsMgr settings;
        // The pattern goes in before the row's own options, so a row could replace it. Lines
        // cannot be used here, as it sets nothing beyond the options it is given.
        settings.options["pfsst_MixSizeSettingPattern"] = "Second";
        for (const auto& [feature, option] : cases[i].options)
            settings.options[feature] = option;
        JobInfoBlock record;
        QvTest::ExpectLines<CMixedSizeDirectionMaker>(settings, record, cases[i].expected);
    }
    // These are the options of the row that gives OFF, with only the pattern changed to First, so
    // the pattern alone accounts for the missing line.
    EXPECT_EQ(Lines<CMixedSizeDirectionMaker>({{"pfsst_MixSizeSettingPattern", "First"},
                                               {"FitToOrientation", "Off"},
                                               {"EnableMixSizePrint", "True"},
                                               {"BindPosition", "X"}}),
              "");
}

TEST(OutputMakersTest, DeliveryFaceWithCoilPunchLimits)
{
    // The macros reach the maker without being passed to it. What is set here stays in force for
    // the later checks until it is replaced, so the order of the checks matters.
    QvTest::CScriptedMacros macros;
    const char* kTypeMacro = "@CM_PaperType_LimitationWhen_CoilPunch_And_OutputOptionIsAuto";
    const char* kSizeMacro = "@CM_PaperSize_LimitationWhen_CoilPunch_And_OutputOptionIsAuto";
    auto face = [](Options options, int32_t pdlKind = kPdlPclXl) {
        return Lines<CFaceMaker>(options, pdlKind);
    };
    EXPECT_EQ(face({{"OutputOption", "FaceDownReverse"}}), Own("FACE", "DOWN_REVERSE"));
    EXPECT_EQ(face({{"OutputOption", "Sideways"}}), "");
    // Auto without coil punching writes OFF, while an unknown output option such as Sideways
    // writes no line.
    EXPECT_EQ(face({{"OutputOption", "Auto"}}), Own("FACE", "OFF"));
    // Coil punching with undefined macros: limited, face up.
    EXPECT_EQ(face({{"OutputOption", "Auto"}, {"PunchHoleInMenu", "CoilPunch"}}),
              Own("FACE", "UP"));

    // The macros list the limited paper types and sizes.
    macros.Set(kTypeMacro, {"Thick"});
    macros.Set(kSizeMacro, {"A3"});
    // Each pair of settings differs, Plain against Thick and A4 against A3, and only the second of
    // each is on a limit list. The resulting face therefore shows which setting the maker read.
    const Options coil = {{"OutputOption", "Auto"}, {"PunchHoleInMenu", "CoilPunchTab"},
                          {"PaperType", "Plain"},   {"PaperSize", "A4"},
                          {"InputBin", "Bypass"},   {"BypassPaperType", "Thick"},
                          {"OutputPaperSize", "A3"}};
    // The bypass tray's paper type on PCL XL and RDK, the paper type on PostScript.
    EXPECT_EQ(face(coil), Own("FACE", "UP"));
    // Plain and A4 are read here and neither is limited, hence OFF. The text is written out
    // because Own would end it without the carriage return.
    EXPECT_EQ(face(coil, kPdlPostScript), "@PJL SET JOBATTR=\"@FACE=OFF\"\r\n");
    // RDK takes the output size unless it is the paper's own.
    macros.Set(kTypeMacro, {});
    // An empty list limits nothing, unlike an undefined macro, which limits. With no paper type
    // limited, only the size can give UP: RDK reads A3 from OutputPaperSize.
    EXPECT_EQ(face(coil, kPdlRdk), Own("FACE", "UP"));
    // PCL XL reads the paper's own A4 from the same options, which is not on the list.
    EXPECT_EQ(face(coil, kPdlPclXl), Own("FACE", "OFF"));
    // FitToNewPage makes PCL XL read the output size too, so A3 now limits the job.
    EXPECT_EQ(Lines<CFaceMaker>({{"OutputOption", "Auto"},
                                 {"PunchHoleInMenu", "CoilPunch"},
                                 {"PaperSize", "A4"},
                                 {"FitToNewPage", "On"},
                                 {"OutputPaperSize", "A3"}}),
              Own("FACE", "UP"));
    // The switches limit whatever the macros say.
    EXPECT_EQ(face({{"OutputOption", "Auto"},
                    {"PunchHoleInMenu", "CoilPunch"},
                    {"SP_CNST_PaperSize_LimitationWhen_CoilPunch_And_OutputOptionIsAuto", "True"}}),
              Own("FACE", "UP"));
    EXPECT_EQ(Lines<CFaceMaker>({{"OutputOption", "FaceUp"}}, kPdlPclXl, "Fax"), "");
}

TEST(OutputMakersTest, InterposerTabAndSharpness)
{
    EXPECT_EQ(Lines<CInterposerTabMaker>({{"InterposerPaperType", "Others"}}), Own("TABD", "OFF"));
    EXPECT_EQ(Lines<CInterposerTabMaker>({{"InterposerPaperType", "TabStock"}}, kPdlRdk),
              Own("TABD", "LEFT"));
    // A paper type without a tab setting writes nothing, while Others writes an explicit OFF.
    EXPECT_EQ(Lines<CInterposerTabMaker>({{"InterposerPaperType", "Plain"}}), "");
    EXPECT_EQ(Lines<CInterposerTabMaker>({{"InterposerPaperType", "Others"}}, kPdlPostScript), "");
    // The levels count from 1, so None is written as 1 and not left out.
    const std::pair<const char*, const char*> levels[] = {
        {"None", "1"}, {"Low", "2"}, {"Medium", "3"}, {"High", "4"}};
    for (const auto& [option, level] : levels)
        EXPECT_EQ(Lines<CSharpnessLevelMaker>({{"Sharpness", option}}), Own("IDFT", level));
    EXPECT_EQ(Lines<CSharpnessLevelMaker>({{"Sharpness", "Highest"}}), "");
    EXPECT_EQ(Lines<CSharpnessLevelMaker>({{"Sharpness", "Low"}}, kPdlPclXl, "Form"), "");
}

} // namespace
