// The tree of layout nodes on a page: one item per node of type 30 that has a feature the model
// offers or children of its own, named by its feature or its "Name"; a tree without one is hidden.
#include "ui/controls/CTreeView.h"

#include <gtest/gtest.h>

#include "tests/ui/controls/ControlsFixture.h"

namespace {

using namespace Qvpf;

class CTreeViewTest : public QvTest::CControlsTest
{};

// A tree whose binding changes on every update, as the derived trees' do.
class CChangingTree : public CTreeView
{
public:
    using CTreeView::CTreeView;
    uint32_t GetChangeFlags() override { return kChangeRebound; }
};

TEST_F(CTreeViewTest, NodesOfTheLayoutBecomeItemsNamedByFeatureOrName)
{
    auto* tree = Put<CChangingTree>("TRE_Options", 3);
    ASSERT_NE(tree, nullptr);
    const HWND window = Item(1021);
    EXPECT_TRUE(IsWindowVisible(window));
    // The missing feature's node goes with the node below it; the node without feature and
    // children goes; the static text is no node.
    const std::u16string built = u"+ Paper\n"
                                 u"    Paper type\n"
                                 u"  Staple\n";
    EXPECT_EQ(QvEmu::ReadTree(window), built);
    ASSERT_EQ(tree->GetChildren().size(), 2u);
    const HTREEITEM first = tree->GetChildren()[0]->GetItemHandle();
    EXPECT_NE(first, nullptr);

    // Rebuilt on a change: the same items, made anew, none left behind.
    Update();
    EXPECT_EQ(QvEmu::ReadTree(window), built);
    EXPECT_EQ(QvEmu::TreeItems(window).size(), 3u);
}

TEST_F(CTreeViewTest, TreeWithoutNodesToShowIsHidden)
{
    // Its only node has neither feature nor children.
    EXPECT_EQ(Put<CTreeView>("TRE_Bare", 3), nullptr);
    EXPECT_FALSE(IsWindowVisible(Item(1022)));
    EXPECT_FALSE(IsWindowEnabled(Item(1022)));
}

} // namespace
