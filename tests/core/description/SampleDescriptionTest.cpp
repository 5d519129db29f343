// Tests of the sample printer's description: it parses, merges its layers and summarises.
#include "core/description/DescriptionSummary.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/description/CDXDAccess.h"
#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "core/description/CDxdTree.h"
#include "tests/core/description/DescriptionTestSupport.h"

namespace {

using namespace Qvpf;

// Checks the sample printer's description from its files to what a user of it reads. LoadSample
// parses the first file, loads the later ones over it in order, and compiles the merged tree into
// an image that the returned description owns. One test looks up single values through CDXDAccess,
// the other reads the lines of SummarizeDescription.
std::unique_ptr<CDeviceDescription_PlugIn_bin> LoadSample()
{
    const std::vector<std::u16string> files = QvTest::SampleDescriptionFiles();
    CDxdTree tree(files[0]);
    for (size_t i = 1; i < files.size(); ++i)
        tree.Load(files[i]);
    return std::make_unique<CDeviceDescription_PlugIn_bin>(BuildDxdImage(tree));
}

TEST(SampleDescriptionTest, LayersMergeIntoOneDescription)
{
    const auto d = LoadSample();
    // The access object gets a plain pointer while d keeps ownership, so d must outlive it.
    const CDXDAccess access(d.get());
    std::string value;
    ASSERT_TRUE(access.GetValueOf(nullptr, "*RegSubKey:", 0, value));
    EXPECT_EQ(value, "Halden Morvik\\QV Vantor Color 7");
    ASSERT_TRUE(access.GetValueOf(nullptr, "*ModelID:", 0, value));
    EXPECT_EQ(value, "0x7C5");

    // The edition layer replaces the default and adds a size; the define resolved the names.
    DxdNodeRef paper;
    // A null parent searches the top level; passing the node found here limits the later lookups
    // to that feature's block.
    ASSERT_TRUE(access.FindNode(nullptr, "*Feature:", "PaperSize", paper));
    ASSERT_TRUE(access.GetValueOf(&paper, "*DefaultOption:", 0, value));
    EXPECT_EQ(value, "A4");
    std::vector<std::string> sizes;
    ASSERT_TRUE(access.GetValues(&paper, "*Option:", sizes, false));
    // The order counts as well: A6 from the second layer stands after the sizes of the first.
    EXPECT_EQ(sizes,
              (std::vector<std::string>{"Letter", "Legal", "A3", "A4", "A5", "SpecifySize", "A6"}));
    DxdNodeRef a4;
    ASSERT_TRUE(access.FindNode(&paper, "*Option:", "A4", a4));
    // Only the presence of this entry is tested, as the next lookup overwrites the value.
    EXPECT_TRUE(access.GetValueOf(&a4, "*rcRegisterNameID:", 0, value));
    ASSERT_TRUE(access.GetValueOf(&a4, "*rcNameID:", 0, value));
    EXPECT_EQ(value, "RESDLL.StringRes.1004");
    ASSERT_TRUE(access.GetValueOf(&a4, "*PageDimensions:", 0, value));
    EXPECT_EQ(value, "(9921,14031)");

    DxdNodeRef password;
    ASSERT_TRUE(access.FindNode(nullptr, "*Feature:", "SecurePrintPasscode", password));
    ASSERT_TRUE(access.GetValueOf(&password, "*DefaultOption:", 0, value));
    EXPECT_EQ(value, "");
}

TEST(SampleDescriptionTest, SummaryListsFeaturesWithDefaults)
{
    const std::vector<std::string> lines = SummarizeDescription(*LoadSample());
    // Stops the test before the fixed indexes below could read past a short list.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Product: QV Vantor Color 7");
    EXPECT_EQ(lines[1], "Model ID: 0x7C5");
    // Compares whole lines, indentation included, but accepts them at any position, so the order
    // of the features is left open.
    auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("  PaperSize: default A4; options Letter, Legal, A3, A4, A5, SpecifySize, A6"));
    EXPECT_TRUE(has("  Duplex: default None; options None, DuplexLongEdge, DuplexShortEdge"));
    // A feature without options to list ends after its default.
    EXPECT_TRUE(has("  Copies: default 1"));
    EXPECT_TRUE(has("  pfsst_JobTicket: default On; options Off, On"));
}

} // namespace
