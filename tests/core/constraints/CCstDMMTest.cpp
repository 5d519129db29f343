// The constraint facade: pending values in front of the model's, committed reads, features.
#include "core/constraints/CCstDMM.h"

#include <gtest/gtest.h>

#include "tests/core/constraints/CstTestModel.h"

namespace {

using namespace Qvpf;

// Duplex is None in the model and LongEdge as a pending value, so the two layers differ and each
// read shows which one answered it.
TEST(CCstDMMTest, PendingValuesComeBeforeTheModelsButNotForCommittedReads)
{
    QvTest::CCstTestModel model;
    model.AddFeature("Duplex", {"None", "LongEdge"}, "None");
    CCstDMM facade(&model);

    ASSERT_EQ(facade.SetPendingOption("Duplex", "LongEdge"), S_OK);
    std::string current;
    std::string committed;
    std::u16string wide;
    EXPECT_EQ(facade.GetCurrentOption("Duplex", current), S_OK);
    EXPECT_EQ(facade.GetModelOption("Duplex", committed), S_OK);
    EXPECT_EQ(facade.GetCurrentOptionW("Duplex", wide), S_OK);
    EXPECT_EQ(current, "LongEdge");
    EXPECT_EQ(committed, "None");
    EXPECT_EQ(wide, u"LongEdge");

    // A pending value is served even for a feature the model lacks.
    ASSERT_EQ(facade.SetPendingOptionInt("Copies", -5), S_OK);
    EXPECT_EQ(facade.GetCurrentOption("Copies", current), S_OK);
    EXPECT_EQ(current, "-5");
    // Copies exists just as a pending value, so a committed read finds nothing even though the
    // current read succeeded.
    EXPECT_NE(facade.GetModelOption("Copies", committed), S_OK);

    facade.ErasePendingOption("Duplex");
    EXPECT_EQ(facade.GetCurrentOption("Duplex", current), S_OK);
    // Erasing the pending entry brings back the model's None, which the pending LongEdge had
    // covered but not changed.
    EXPECT_EQ(current, "None");

    // Rebinding drops what is pending.
    facade.SetDeviceModelMgr(&model);
    // Copies is still pending up to the rebind, since just Duplex was erased, so an empty map here
    // comes from the rebind itself.
    EXPECT_TRUE(facade.GetPendingOptions().empty());
}

TEST(CCstDMMTest, HasFeatureComparesExactlyAndAlwaysKnowsPageOrder)
{
    QvTest::CCstTestModel model;
    model.AddFeature("Duplex", {"None"}, "None");
    const CCstDMM facade(&model);
    EXPECT_TRUE(facade.HasFeature("Duplex"));
    EXPECT_FALSE(facade.HasFeature("duplex"));
    // PageOrder was never added to this model; the facade answers for it by itself.
    EXPECT_TRUE(facade.HasFeature("PageOrder"));
    EXPECT_FALSE(CCstDMM(nullptr).HasFeature("Duplex"));
}

} // namespace
