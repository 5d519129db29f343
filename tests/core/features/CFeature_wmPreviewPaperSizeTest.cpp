// The watermark preview's paper size: no long sizes and no free custom size.
#include "core/features/CFeature_wmPreviewPaperSize.h"

#include <gtest/gtest.h>

#include "tests/core/features/DerivedPaperTestSupport.h"

namespace {

using namespace Qvpf;
using Names = std::vector<std::string>;

using CFeature_wmPreviewPaperSizeTest = QvTest::CDerivedPaperFixture;

// SpecifySize is in the scripted list so that its absence from the answer shows the feature's own
// filtering.
TEST_F(CFeature_wmPreviewPaperSizeTest, LeavesOutLongSizesAndTheCustomSize)
{
    auto preview = Make<CFeature_wmPreviewPaperSize>("wmPreviewPaperSize");
    ASSERT_NE(preview, nullptr);
    manager.lists[{"PaperSize", 15}] = {"A4", "Banner", "SpecifySize", "QVC_Card", "QVL_Long"};
    EXPECT_EQ(Options(*preview), (Names{"A4", "Banner", "QVC_Card", "QVL_Long"}));
    // The macro is set after a first read, so the second read also shows that the options are
    // worked out again: Banner and QVL_Long drop out of the four names.
    macros.Set("@CM_PaperSize_LONGX", {"Banner", "QVL_Long"});
    EXPECT_EQ(Options(*preview), (Names{"A4", "QVC_Card"}));

    // Scripted as DisplayNameBase but asked for as DisplayName, so the text must come from the
    // base name of PaperSize.
    manager.SetWide("PaperSize", "A4", "DisplayNameBase", u"A4 sheet");
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(preview->GetOptionAttribute("A4", "DisplayName", &type, &data, &size, 0), S_OK);
    EXPECT_EQ(QvTest::TypedText(type, data, size), "A4 sheet");

    // Without a list from PaperSize, GetOptions must fail and not repeat its last answer.
    manager.lists.clear();
    EXPECT_EQ(Options(*preview), Names{"<failed>"});
}

} // namespace
