// The special pages' paper sizes: each cover's custom size from its own pair of features.
#include "core/features/CFeature_PaperSize_SPPaperSize.h"

#include <gtest/gtest.h>

#include "tests/core/features/DerivedPaperTestSupport.h"

namespace {

using namespace Qvpf;
using Names = std::vector<std::string>;

using CFeature_PaperSize_SPPaperSizeTest = QvTest::CDerivedPaperFixture;

TEST_F(CFeature_PaperSize_SPPaperSizeTest, EachCoverReadsItsOwnCustomSize)
{
    auto front = Make<CFeature_PaperSize_SPPaperSize>("SPPaperSize");
    auto back = Make<CFeature_PaperSize_SPPaperSize2nd>("SPPaperSize2nd");
    ASSERT_TRUE(front && back);
    manager.options = {{"SPCustomPageWidth", "1000"},
                       {"SPCustomPageLength", "1500"},
                       {"SPCustomPageWidth2nd", "2100"},
                       {"SPCustomPageLength2nd", "2970"}};
    EXPECT_EQ(Dimension(*front, "SpecifySize"), "100000 x 150000");
    EXPECT_EQ(Dimension(*back, "SpecifySize"), "210000 x 297000");
    // Unreadable sizes count as 0.
    manager.options.clear();
    EXPECT_EQ(Dimension(*front, "SpecifySize"), "0 x 0");

    // The options and every other attribute are the feature's own.
    EXPECT_EQ(Options(*front), (Names{"A4", "SpecifySize"}));
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(front->GetOptionAttribute("A4", "DisplayName", &type, &data, &size, 0), S_OK);
    EXPECT_EQ(QvTest::TypedText(type, data, size), "Cover A4");
    EXPECT_EQ(Current(*back), "A4");
}

} // namespace
