// Paper settings as short display texts: custom sizes in the default units with the tenths cut
// off, annotations dropped unless two shown sizes would read alike, feed directions turned on a
// face-down path, user names for custom types and colours.
#include "ui/papernames/PaperDisplayNames.h"

#include <gtest/gtest.h>

#include "tests/ui/papernames/PaperNamesData.h"

namespace {

using namespace Qvpf;
using QvTest::CPaperNamesData;

// Put into the text before a call and used as the expected text of failing rows. One comparison
// then shows both that the call answered false and that it left the text alone.
constexpr std::u16string_view kUntouched = u"<untouched>";

// The functions under test read everything through the data manager, so a test sets up its case by
// filling the tables of this object, which is new for each test. Tables changed inside a loop stay
// changed for the next row.
class PaperDisplayNamesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A delimiter string holds the opening mark followed by the closing one.
        data.strings = {{kIdsFeedLongEdge, u"Long edge"},
                        {kIdsFeedShortEdge, u"Short edge"},
                        {kIdsSizeDelimiters, u"()"},
                        {kIdsTypeDelimiters, u"()"}};
        data.featureAttributes["Units.DefaultOption"] = {"mm"};
    }
    CPaperNamesData data;
};

TEST_F(PaperDisplayNamesTest, SizesAreWrittenOutOrNamedByTheirShortName)
{
    // The name "unknown" counts as no name at all, as the row "Odd" shows by expecting false.
    data.sizeBases = {{"A4", u"A4 (210x297mm)"},
                      {"B5", u"B5 (182x257mm)"},
                      {"B5J", u"B5 (JIS)"},
                      {"Odd", u"unknown"},
                      {"Leading", u"(Env) C5"}};
    // Written-out sizes are in thousandths of a millimetre: 210000 gives 210 mm, and 210000 /
    // 25400 = 8.267 gives 8.2 inches, cut and not rounded. A part without digits counts as 0, but
    // a missing comma fails the call. 99999999999 is held at 2147483647, which divided by 25400
    // gives 84546.6.
    const struct
    {
        const char* value;
        const char* units; // nullptr: the attribute cannot be read
        // Short names that must not be used, each between bars. The bars make the match exact:
        // "|B|" does not keep B5 from being shortened.
        std::u16string_view ambiguous;
        std::u16string_view text; // kUntouched: false
    } cases[] = {
        {"*Size:210000,297000", "mm", u"", u"210x297mm"},
        {"*Size:210000,297000", "Inches", u"", u"8.2x11.6\""},
        {"*Size:215900,279400", "Inches", u"", u"8.5x11.0\""},
        {"*Size: -5000,x", "mm", u"", u"-5x0mm"},
        {"*Size:1000", "mm", u"", kUntouched},
        {"*Size:,5000", "mm", u"", u"0x5mm"},
        {"*Size:210000,297000", nullptr, u"", kUntouched},
        {"*Size:99999999999,1", "Inches", u"", u"84546.6x0.0\""},
        {"A4", "mm", u"", u"A4"},
        {"B5", "mm", u"|B5|", u"B5 (182x257mm)"},
        {"B5", "mm", u"|B|", u"B5"},
        {"Leading", "mm", u"", u" C5"},
        {"Odd", "mm", u"", kUntouched},
        {"Missing", "mm", u"", kUntouched},
        {"", "mm", u"", kUntouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The setting is stored under the tray's own feature, while the table of base names
        // answers only for "PaperSize". The option's name must therefore be looked up under the
        // general feature.
        data.settings["PaperSize_Tray3"] = c.value;
        // A row without units has to remove the entry, or the units of the row before would still
        // be found.
        if (c.units != nullptr)
            data.featureAttributes["Units.DefaultOption"] = {c.units};
        else
            data.featureAttributes.erase("Units.DefaultOption");
        std::u16string text(kUntouched);
        EXPECT_EQ(GetPaperSizeDisplayName("PaperSize_Tray3", text, data, c.ambiguous),
                  c.text != kUntouched);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(PaperDisplayNamesTest, SizesThatReadAlikeShortenedAreListedUnlessHidden)
{
    // Both B5 names shorten to "B5" and both C5 names to "C5", so each short name is listed once.
    // Letter has a rival only in the hidden LetterX, and A4 has none.
    data.options["PaperSize"] = {"A4", "B5", "B5J", "C5", "C5Env", "Letter", "LetterX", "Odd"};
    data.names = {{"PaperSize.A4", u"A4 (210x297mm)"},  {"PaperSize.B5", u"B5 (182x257mm)"},
                  {"PaperSize.B5J", u"B5 (JIS)"},       {"PaperSize.C5", u"C5"},
                  {"PaperSize.C5Env", u"C5 (Env)"},     {"PaperSize.Letter", u"Letter"},
                  {"PaperSize.LetterX", u"Letter (X)"}, {"PaperSize.Odd", u"unknown"}};
    data.hidden["PaperSize"] = {"LetterX"};
    // Old content is there to show that collecting replaces the list and does not append to it.
    std::u16string list = u"|stale|";
    CollectAmbiguousPaperSizeNames(list, data);
    EXPECT_EQ(list, u"|B5||C5|");

    // The hidden size counts once it is shown, and each of a pair then shows its full name.
    data.hidden["PaperSize"] = {};
    CollectAmbiguousPaperSizeNames(list, data);
    EXPECT_EQ(list, u"|B5||C5||Letter|");
    // The displayed name comes from the base names and the list from the option names, so B5J
    // needs an entry in both tables.
    data.sizeBases = {{"B5J", u"B5 (JIS)"}};
    data.settings["PaperSize"] = "B5J";
    std::u16string text;
    ASSERT_TRUE(GetPaperSizeDisplayName("PaperSize", text, data, list));
    EXPECT_EQ(text, u"B5 (JIS)");
}

TEST_F(PaperDisplayNamesTest, FeedDirectionsTurnOnAFaceDownPath)
{
    // The paths "FB" and "FB_BF_PATH" swap long and short edge; "FF" and a missing switch leave
    // the direction as set. An unknown or empty direction fails with or without a path.
    const struct
    {
        const char* value;
        const char* path; // nullptr: no switch
        std::u16string_view text;
    } cases[] = {
        {"LEF", nullptr, u"Long edge"},
        {"SEF", nullptr, u"Short edge"},
        {"SEF", "FB_BF_PATH", u"Long edge"},
        {"LEF", "FB", u"Short edge"},
        {"SEF", "FF", u"Short edge"},
        {"Other", nullptr, kUntouched},
        {"", "FB", kUntouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + "/" + (c.path != nullptr ? c.path : "-"));
        data.settings["PaperDirection_Tray1"] = c.value;
        if (c.path != nullptr)
            data.settings["pfsst_FeedDirection"] = c.path;
        else
            data.settings.erase("pfsst_FeedDirection");
        std::u16string text(kUntouched);
        EXPECT_EQ(GetFeedDirectionDisplayName("PaperDirection_Tray1", text, data),
                  c.text != kUntouched);
        EXPECT_EQ(text, c.text);
    }
    // A direction whose text cannot be loaded shows nothing.
    data.strings.erase(kIdsFeedLongEdge);
    // The last row left the path "FB" behind. It would turn LEF into the short edge, whose text
    // can still be loaded, and the call would succeed.
    data.settings.erase("pfsst_FeedDirection");
    data.settings["PaperDirection_Tray1"] = "LEF";
    std::u16string text(kUntouched);
    EXPECT_FALSE(GetFeedDirectionDisplayName("PaperDirection_Tray1", text, data));
    EXPECT_EQ(text, kUntouched);
}

TEST_F(PaperDisplayNamesTest, TypesLoseOnlyWeightAnnotationsAndCustomOnesShowTheUsersName)
{
    // Three spellings of a weight appear here: gsm, g/m2 and g with the single square-metre
    // character. "(Back)" is no weight and has to stay.
    data.names = {{"PaperType.Plain", u"Plain (64-105 gsm)"},
                  {"PaperType.Heavy", u"Heavy (106-163 g/\u33A1)"},
                  {"PaperType.Recycled", u"Recycled (Back)"},
                  {"PaperType.Custom3", u"Custom Type 3 (64-80 g/m2)"},
                  {"PaperType.Odd", u"unknown"},
                  {"PaperColor.Blue", u"Blue (64-105 gsm)"},
                  {"PaperColor.Custom1", u"Custom Colour 1"}};
    // An empty user name does not count: Custom1 falls back to the driver's display name, while
    // Custom3 shows "Letterhead" in place of its own.
    data.wideSettings = {{"Custom3_CustomName", u"Letterhead"}, {"Custom1_CustomName", u""}};
    // Colours keep their annotation even when it is a weight, as the row "Blue" shows against
    // "Plain".
    const struct
    {
        bool type;
        const char* value;
        std::u16string_view text;
    } cases[] = {
        {true, "Plain", u"Plain"},
        {true, "Heavy", u"Heavy"},
        {true, "Recycled", u"Recycled (Back)"},
        {true, "Custom3", u"Letterhead"},
        {true, "Odd", kUntouched},
        {true, "", kUntouched},
        {false, "Blue", u"Blue (64-105 gsm)"},
        {false, "Custom1", u"Custom Colour 1"},
        {false, "Green", kUntouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        data.settings["Paper_Tray2"] = c.value;
        std::u16string text(kUntouched);
        const bool produced = c.type ? GetPaperTypeDisplayName("Paper_Tray2", text, data)
                                     : GetPaperColorDisplayName("Paper_Tray2", text, data);
        EXPECT_EQ(produced, c.text != kUntouched);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(PaperDisplayNamesTest, TheLastAnnotationGoesWithOneBlankBeforeIt)
{
    // Id 7 is a complete pair, id 8 has only an opening mark, and id 9, used in the last row, is
    // not in the table. With either of the last two the text must stay as it is.
    data.strings[7] = u"[]";
    data.strings[8] = u"(";
    // Only the last pair goes, together with a single blank before it: "A [x]  [y]" has two blanks
    // there and keeps one. Blanks after the pair stay, so "[x] B" becomes " B". Marks in the wrong
    // order or without a closing one change nothing.
    const struct
    {
        const char* what;
        UINT id;
        EDelimitedPart mode;
        std::u16string_view text;
        std::u16string_view result;
    } cases[] = {
        {"tail kept", 7, EDelimitedPart::Always, u"A [x] tail", u"A tail"},
        {"last pair", 7, EDelimitedPart::Always, u"A [x]  [y]", u"A [x] "},
        {"leading", 7, EDelimitedPart::Always, u"[x] B", u" B"},
        {"reversed", 7, EDelimitedPart::Always, u"A ]x[", u"A ]x["},
        {"no close", 7, EDelimitedPart::Always, u"A [x", u"A [x"},
        {"weights only", 7, EDelimitedPart::WeightsOnly, u"A [Back]", u"A [Back]"},
        {"a weight", 7, EDelimitedPart::WeightsOnly, u"A [80 g/m2]", u"A"},
        {"one mark only", 8, EDelimitedPart::Always, u"A (x)", u"A (x)"},
        {"no string", 9, EDelimitedPart::Always, u"A (x)", u"A (x)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string text(c.text);
        RemoveDelimitedPart(text, c.id, data, c.mode);
        EXPECT_EQ(text, c.result);
    }
}

} // namespace
