// The GPD and PPD readers of the core driver: the sample files and refused files.
#include "platform/printcore/internal/GpdReader.h"
#include "platform/printcore/internal/PpdReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "tests/support/TestFiles.h"

namespace {

using QvPlatform::CCoreDescription;
using QvPlatform::CoreIncludeReader;

// Feeds GPD and PPD texts to ReadGpd and ReadPpd and checks either the CCoreDescription they build
// or the error text they leave. The sample tests load a real file through Sample, then look up
// features and options by name with OptionOf and Constrained, which turn names into the indexes
// the description uses. The refusal tests write small broken texts inline, often by adding one
// fault to a well-formed piece, so the message can be traced to that fault. Includes go through a
// CoreIncludeReader callback, so these tests serve them from memory; an empty callback means
// includes are not allowed.
std::string Sample(const char* name)
{
    // Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives
    // an empty text, which the reader refuses, so the ASSERT after the read reports it.
    std::ifstream in(QvTest::SourceDir() / "samples" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns a reference into d, so the description must outlive it. A missing feature or option
// makes value() throw, which fails the test instead of reading a wrong index.
const QvPlatform::CCoreOption& OptionOf(const CCoreDescription& d, const char* feature,
                                        const char* option)
{
    const size_t f = d.FindFeature(feature).value();
    return d.features[f].options[d.FindOption(f, option).value()];
}

// Tells whether a constraint joins exactly these two options, whichever comes first. Members are
// pairs of feature index and option index; constraints with more than two members are passed over,
// and unknown names throw as in OptionOf.
bool Constrained(const CCoreDescription& d, std::pair<const char*, const char*> a,
                 std::pair<const char*, const char*> b)
{
    const size_t fa = d.FindFeature(a.first).value();
    const size_t fb = d.FindFeature(b.first).value();
    const std::pair ma{fa, d.FindOption(fa, a.second).value()};
    const std::pair mb{fb, d.FindOption(fb, b.second).value()};
    for (const auto& constraint : d.constraints)
        if (constraint.members.size() == 2 &&
            ((constraint.members[0] == ma && constraint.members[1] == mb) ||
             (constraint.members[0] == mb && constraint.members[1] == ma)))
            return true;
    return false;
}

TEST(PrintCoreReaderTest, ReadsTheSampleGpd)
{
    std::string error;
    const auto d = QvPlatform::ReadGpd(Sample("QVVantorC7.gpd"), "QVVantorC7.gpd", {}, error);
    ASSERT_TRUE(d) << error;

    // Copied into plain strings so that the whole list, order included, is compared at once.
    std::vector<std::string> names(d->featureNames.begin(), d->featureNames.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Orientation", "PaperSize", "InputBin", "Duplex",
                                               "ColorMode", "Resolution", "MediaType", "Collate",
                                               "OutputBin", "%MetafileSpooling"}));
    const auto& paper = d->features[d->FindFeature("PaperSize").value()];
    EXPECT_EQ(paper.defaultOption, "A4");
    EXPECT_EQ(paper.displayName, u"Paper Size");
    // 9921 x 14031 master units of 1/1200 inch; origin 200, area 9521 x 13631.
    const auto& a4 = OptionOf(*d, "PaperSize", "A4");
    ASSERT_TRUE(a4.paperSize && a4.imageableArea);
    // Sizes are in thousandths of a millimetre, and one master unit is 25400 / 1200 of them. 9921
    // units give 209994.5 and 14031 give 296989.5; both are cut, not rounded up.
    EXPECT_EQ(a4.paperSize->cx, 209994);
    EXPECT_EQ(a4.paperSize->cy, 296989);
    EXPECT_EQ(a4.imageableArea->left, 4233);
    // Vertical positions grow downwards from the upper edge, so top holds the larger number.
    // Origin and extent are converted and cut separately: 200 units give 4233 and 13631 give
    // 288522, a sum of 292755, while converting 13831 in one step would give 292756.
    EXPECT_EQ(a4.imageableArea->top, 4233 + 288522);   // lower edge
    EXPECT_EQ(a4.imageableArea->right, 4233 + 201527); // right edge
    EXPECT_EQ(a4.imageableArea->bottom, 4233);         // upper edge
    ASSERT_TRUE(d->customSizeParams);
    EXPECT_EQ((*d->customSizeParams)[CUSTOMPARAM_WIDTH].lMinVal, 90000);

    // Option-level *Constraints: and *InvalidCombination: alike.
    EXPECT_TRUE(Constrained(*d, {"Duplex", "VERTICAL"}, {"MediaType", "TRANSPARENCY"}));
    EXPECT_TRUE(Constrained(*d, {"PaperSize", "A6"}, {"Duplex", "HORIZONTAL"}));
    EXPECT_TRUE(Constrained(*d, {"InputBin", "UPPER"}, {"MediaType", "TRANSPARENCY"}));
    // The counterpart to the line above: it catches a reader that applies a constraint to the
    // whole feature and not to the one option.
    EXPECT_FALSE(Constrained(*d, {"InputBin", "MANUAL"}, {"MediaType", "TRANSPARENCY"}));
    EXPECT_EQ(d->fontSubstitutions.size(), 2u);
}

TEST(PrintCoreReaderTest, ReadsTheSamplePpd)
{
    std::string error;
    const auto d = QvPlatform::ReadPpd(Sample("QVVantorC7.ppd"), "QVVantorC7.ppd", {}, error);
    ASSERT_TRUE(d) << error;

    const auto& disk = d->features[d->FindFeature("HardDisk").value()];
    EXPECT_EQ(disk.openGroup, "InstallableOptions");
    EXPECT_EQ(disk.uiType, "Boolean");
    EXPECT_EQ(disk.displayName, u"Hard Disk");
    EXPECT_EQ(disk.defaultOption, "False");
    // A feature outside any group has an empty group name, so a group must not carry over to
    // features that follow or precede it.
    EXPECT_EQ(d->features[d->FindFeature("PageSize").value()].openGroup, "");
    // These names begin with %, which sets them apart from features named by a PPD keyword.
    for (const char* synthetic :
         {"%CustomPageSize", "%MetafileSpooling", "%PageOrientation", "%PagePerSheet", "%PSMemory"})
        EXPECT_TRUE(d->FindFeature(synthetic)) << synthetic;
    EXPECT_EQ(d->features[d->FindFeature("%PSMemory").value()].defaultText, "8192");

    // A4: 595 x 842 points, area 12 12 583 830 from the lower left corner.
    const auto& a4 = OptionOf(*d, "PageSize", "A4");
    ASSERT_TRUE(a4.paperSize && a4.imageableArea);
    // One point is 25400 / 72 thousandths of a millimetre, and here the result is rounded to the
    // nearest: 595 points give 209902.8, so 209903. The GPD reader cuts instead, so the two A4
    // sizes differ slightly.
    EXPECT_EQ(a4.paperSize->cx, 209903);
    EXPECT_EQ(a4.paperSize->cy, 297039);
    EXPECT_EQ(a4.imageableArea->left, 4233);
    // PPD measures from the lower left corner, so the vertical edges are turned over. The lower
    // edge is 842 - 12 = 830 points from the top, or 292806; the upper edge is 842 - 830 = 12
    // points, or 4233.
    EXPECT_EQ(a4.imageableArea->top, 292806); // lower edge: 842 - 12 points from the top
    EXPECT_EQ(a4.imageableArea->right, 205669);
    EXPECT_EQ(a4.imageableArea->bottom, 4233);
    EXPECT_EQ(OptionOf(*d, "PageSize", "CustomPageSize").displayName, u"Custom Page Size");
    ASSERT_TRUE(d->customSizeParams && d->hwMargins);
    // 431800 thousandths of a millimetre are 17 inches, or 1224 points.
    EXPECT_EQ((*d->customSizeParams)[CUSTOMPARAM_HEIGHT].lMaxVal, 431800);
    EXPECT_EQ((*d->customSizeParams)[CUSTOMPARAM_ORIENTATION].lMaxVal, 3);
    EXPECT_EQ(d->hwMargins->left, 4233);
    EXPECT_EQ(d->baseAttributes.at("LanguageLevel"), "3");

    // "*Duplex *PageSize A6" stands for every duplex option but None.
    EXPECT_TRUE(Constrained(*d, {"Duplex", "DuplexTumble"}, {"PageSize", "A6"}));
    EXPECT_TRUE(Constrained(*d, {"Duplex", "DuplexNoTumble"}, {"PageSize", "A6"}));
    EXPECT_FALSE(Constrained(*d, {"Duplex", "None"}, {"PageSize", "A6"}));
}

TEST(PrintCoreReaderTest, RefusesMalformedGpd)
{
    // A complete feature in six lines. Cases that append to it are valid up to the added text, so
    // only that text can be at fault.
    const std::string feature = "*Feature: F\n{\n*Option: A\n{\n}\n}\n";
    // The messages are fragments searched for in the error, which leaves the wording around them
    // free. The largest case is one byte over the limit, and the empty text shows that a file
    // without features is an error too.
    const struct
    {
        std::string text;
        const char* message;
    } cases[] = {
        {"*Feature: F\n{\n*Option: A\n{\n}\n", "not closed"},
        {feature + "}\n", "without a block"},
        {"*Option: A\n", "outside a *Feature:"},
        {"*Feature: F\n{\n*Name: \"F\"\n}\n", "has no *Option:"},
        {feature + feature, "declared twice"},
        {"{\n", "'{' without an entry"},
        {"*Feature: F\n{\n*Name: \"open\n}\n", "unterminated"},
        {"just text\n", "outside an entry"},
        {feature + "*InvalidCombination: LIST(F.A, G.B)\n", "unknown feature G"},
        {feature + "*InvalidCombination: LIST(F.A, F.Z)\n", "unknown option F.Z"},
        {feature + "*Include: \"more.gpi\"\n", "includes are not allowed"},
        {"", "no *Feature:"},
        {std::string(QvPlatform::kMaxCoreFileBytes + 1, ' '), "larger than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::string error;
        EXPECT_FALSE(QvPlatform::ReadGpd(c.text, "bad.gpd", {}, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }

    // Nesting deeper than the bound.
    std::string deep = "*Feature: F\n{\n*Option: A\n{\n";
    // Two blocks are already open, so the loop goes past the bound. None is closed, yet the
    // message must be about depth: the bound is checked while lines are read, before the missing
    // braces are noticed at the end.
    for (int i = 0; i < QvPlatform::kMaxCoreNesting; ++i)
        deep += "*Block: x\n{\n";
    std::string error;
    EXPECT_FALSE(QvPlatform::ReadGpd(deep, "deep.gpd", {}, error));
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
}

TEST(PrintCoreReaderTest, IncludesAreBoundedPlainNamesBesideTheFile)
{
    // The transparent comparator lets find take the string_view the reader passes without building
    // a string.
    std::map<std::string, std::string, std::less<>> files = {
        {"options.gpi", "*Option: B\n{\n}\n"},
        {"loop.gpi", "*Include: \"loop.gpi\"\n"},
    };
    const CoreIncludeReader reader = [&](std::string_view name,
                                         std::string& error) -> std::optional<std::string> {
        const auto found = files.find(name);
        if (found == files.end()) {
            error = "cannot read " + std::string(name);
            return std::nullopt;
        }
        return found->second;
    };
    std::string error;
    // The include stands inside the block of F, so its text counts as if written there and option
    // B joins A in the same feature.
    const auto d = QvPlatform::ReadGpd("*Feature: F\n{\n*Option: A\n{\n}\n*Include: "
                                       "\"options.gpi\"\n}\n",
                                       "main.gpd", reader, error);
    ASSERT_TRUE(d) << error;
    EXPECT_EQ(d->features[0].options.size(), 2u);

    // Covers a file that includes itself, a name with a parent folder, an absolute path and a name
    // the callback does not know. The self-include must end in an error and not in endless
    // reading.
    for (const char* text : {"*Include: \"loop.gpi\"\n", "*Include: \"..\\secret.gpi\"\n",
                             "*Include: \"/etc/passwd\"\n", "*Include: \"missing.gpi\"\n"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(QvPlatform::ReadGpd(text, "main.gpd", reader, error));
        // The header line is added because ReadPpd refuses a text that does not start with it.
        EXPECT_FALSE(QvPlatform::ReadPpd(std::string("*PPD-Adobe: \"4.3\"\n") + text, "main.ppd",
                                         reader, error));
    }
}

TEST(PrintCoreReaderTest, GpdMessagesNameTheFileAndLineOfTheFault)
{
    const CoreIncludeReader reader = [](std::string_view name,
                                        std::string&) -> std::optional<std::string> {
        // The fault is on the second line of this file, so its number differs from the line of the
        // *Include: in the main file.
        if (name == "late.gpi")
            return std::string("*Name: \"x\"\n*Option: Z\n");
        if (name == "fine.gpi")
            return std::string("*Name: \"x\"\n");
        return std::nullopt;
    };
    const std::string feature = "*Feature: F\n{\n*Option: A\n{\n}\n}\n";
    const struct
    {
        std::string text;
        const char* message;
    } cases[] = {
        // Found while the lines are read, and while the entries are interpreted, in either file.
        {feature + "}\n", "main.gpd line 7: '}' without a block"},
        {feature + "*Include: \"late.gpi\"\n", "late.gpi line 2: *Option: outside a *Feature:"},
        {feature + "*Include: \"fine.gpi\"\n*Option: Y\n",
         "main.gpd line 8: *Option: outside a *Feature:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::string error;
        EXPECT_FALSE(QvPlatform::ReadGpd(c.text, "main.gpd", reader, error));
        EXPECT_EQ(error, c.message);
    }
}

TEST(PrintCoreReaderTest, RefusesMalformedPpd)
{
    // The head is needed by every later case, since without it the reader stops at the missing
    // first line. The ui text is a complete feature F with option A, used where the fault lies
    // after it or in repeating it.
    const std::string head = "*PPD-Adobe: \"4.3\"\n";
    const std::string ui = "*OpenUI *F/F: PickOne\n*F A/A: \"\"\n*CloseUI: *F\n";
    const struct
    {
        std::string text;
        const char* message;
    } cases[] = {
        {"*FormatVersion: \"4.3\"\n", "does not start with *PPD-Adobe:"},
        {head + "*F A/A: \"never closed\n", "unterminated quoted value"},
        {head + "*OpenUI *F/F: PickOne\n*F A/A: \"\"\n*CloseUI: *G\n", "does not match"},
        {head + "*OpenUI *F/F: PickOne\n*OpenUI *G/G: PickOne\n", "inside another"},
        {head + "*OpenUI *F/F: PickOne\n*F A/A: \"\"\n", "is not closed"},
        {head + "*OpenGroup: G\n" + ui, "is not closed"},
        {head + "*OpenUI *F/F: PickMost\n", "unknown *OpenUI: type"},
        {head + "*OpenUI *F/F: PickOne\n*CloseUI: *F\n", "has no option"},
        {head + ui + ui, "declared twice"},
        {head + ui + "*UIConstraints: *F A *G B\n", "unknown feature G"},
        {head + ui + "*UIConstraints: *F Z *F A\n", "unknown option F.Z"},
        {head + ui + "*UIConstraints: *F A\n", "two features"},
        {head + "*OpenUI *PageSize: PickOne\n*PageSize A4: \"\"\n*CloseUI: *PageSize\n"
                "*CustomPageSize True: \"\"\n",
         "without *ParamCustomPageSize"},
        {head + "*PaperDimension A4: \"595\"\n", "expects an option and its numbers"},
        {head + "stray text\n", "does not start with '*'"},
        {head + "*NoColon\n", "without ':'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::string error;
        EXPECT_FALSE(QvPlatform::ReadPpd(c.text, "bad.ppd", {}, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }

    std::string deep = head;
    // Opens one group more than the bound allows, with distinct names so that a repeated name
    // cannot be the reason for refusal. As in the GPD test, depth must be reported rather than the
    // unclosed groups.
    for (int i = 0; i <= QvPlatform::kMaxCoreNesting; ++i)
        deep += "*OpenGroup: G" + std::to_string(i) + "\n";
    std::string error;
    EXPECT_FALSE(QvPlatform::ReadPpd(deep, "deep.ppd", {}, error));
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
}

} // namespace
