// The conflict records: max-wins adds, the merge rule of shown levels, explanations and finals.
#include <gtest/gtest.h>

#include "core/constraints/CCstFeaturesInfo.h"
#include "core/constraints/CCstOptionsInfo.h"
#include "core/constraints/CFinalSolutionsInfo.h"
#include "core/constraints/CWhyCstInfo.h"

namespace {

using namespace Qvpf;

// Each case starts from two fresh records holding the same single key, so the merge has one entry
// to settle and its size must stay 1. The outcome is not a plain maximum: 9 against 2 stays 9, yet
// 9 against 6 drops to 6 and 5 against 3 drops to 3.
TEST(ConflictRecordsTest, MergeKeepsShownLevelsAgainstResolutionLevels)
{
    const struct
    {
        // The order matters to the rule: listed is the level already in the record that Merge is
        // called on, incoming the level in its argument.
        int32_t listed, incoming, merged;
    } cases[] = {
        {9, 2, 9}, // a resolution level never hides how a feature is shown
        {6, 5, 6}, {9, 6, 6}, {2, 9, 9}, {5, 3, 3}, {0, 10, 10},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        CCstFeaturesInfo features;
        CCstFeaturesInfo incomingFeatures;
        features.Add("F", cases[i].listed);
        incomingFeatures.Add("F", cases[i].incoming);
        features.Merge(incomingFeatures);
        ASSERT_EQ(features.GetList().size(), 1u);
        EXPECT_EQ(features.GetList()[0].level, cases[i].merged);

        // Options merge the same way, level and text together.
        CCstOptionsInfo options;
        CCstOptionsInfo incomingOptions;
        options.Add("A4", cases[i].listed, "listed");
        incomingOptions.Add("A4", cases[i].incoming, "incoming");
        options.Merge(incomingOptions);
        ASSERT_EQ(options.GetList().size(), 1u);
        EXPECT_EQ(options.GetList()[0].level, cases[i].merged);
        // The text shows which side won. For 6 against 5 the listed text must survive, for 9
        // against 6 the incoming one, so a merge that took only the level would fail here.
        EXPECT_EQ(options.GetList()[0].text,
                  cases[i].merged == cases[i].incoming ? "incoming" : "listed");
    }
}

// Add and Merge treat a repeated key differently, and both keep the place of the first entry.
// After the merge the order is F, G, H, E: F is settled where it stands, H and E go to the end in
// the other record's order.
TEST(ConflictRecordsTest, AddKeepsTheHigherLevelAndMergeAppendsNewEntriesInOrder)
{
    CCstFeaturesInfo features;
    features.Add("F", 9);
    features.Add("F", 7);
    features.Add("G", 1);
    CCstFeaturesInfo other;
    other.Add("H", 3);
    // F sits between two new keys, so appending must skip it without losing E behind it. Its level
    // 2 does not replace the listed 9.
    other.Add("F", 2);
    other.Add("E", 4);
    features.Merge(other);
    ASSERT_EQ(features.GetList().size(), 4u);
    EXPECT_EQ(features.GetList()[0].feature, "F");
    EXPECT_EQ(features.GetList()[0].level, 9);
    EXPECT_EQ(features.GetList()[2].feature, "H");
    EXPECT_EQ(features.GetList()[3].feature, "E");

    // An equal level keeps the first text; a higher one replaces level and text.
    CCstOptionsInfo options;
    options.Add("A4", 6, "first");
    options.Add("A4", 6, "second");
    EXPECT_EQ(options.GetList()[0].text, "first");
    options.Add("A4", 9, "third");
    EXPECT_EQ(options.GetList()[0].level, 9);
    EXPECT_EQ(options.GetList()[0].text, "third");
    EXPECT_EQ(options.GetList().size(), 1u);
}

// Conflicts are unique by feature and the first one stays, even when a later one has a higher
// action. Solutions are kept as they come, duplicates included, so two equal calls give two
// entries.
TEST(ConflictRecordsTest, ExplanationListsAFeatureOnceAndClearsWhole)
{
    CWhyCstInfo why;
    why.AddChangedFeature("Duplex", "LongEdge", 2);
    why.AddChangedFeature("Duplex", "None", 9);
    why.AddSolution("Duplex", "None", 2);
    why.AddSolution("Duplex", "None", 2);
    why.AddMacroSwitch("PaperSize", "A4", 2);
    why.SetMaxAction(9);
    why.SetMessageName("M");
    ASSERT_EQ(why.GetConflicts().size(), 1u);
    EXPECT_EQ(why.GetConflicts()[0].second, "LongEdge");
    EXPECT_EQ(why.GetConflicts()[0].action, 2);
    EXPECT_EQ(why.GetSolutions().size(), 2u);

    why.Clear();
    EXPECT_TRUE(why.GetConflicts().empty());
    EXPECT_TRUE(why.GetSolutions().empty());
    EXPECT_TRUE(why.GetMacroSwitches().empty());
    EXPECT_EQ(why.GetMaxAction(), 0);
    EXPECT_EQ(why.GetMessageName(), "");
    // Adding the same feature once more proves that Clear also forgets which features were listed.
    // If it did not, this entry would be dropped as a repeat.
    why.AddChangedFeature("Duplex", "None", 1);
    ASSERT_EQ(why.GetConflicts().size(), 1u);
    EXPECT_EQ(why.GetConflicts()[0].second, "None");
}

TEST(ConflictRecordsTest, FinalSolutionsReplaceByFeatureAndClearKeepsTheFlags)
{
    CFinalSolutionsInfo finals;
    finals.SetSolution("Duplex", "LongEdge");
    finals.SetSolution("PaperSize", "A4");
    // The second Duplex replaces the option in place, so Duplex keeps index 0 ahead of PaperSize
    // and the size stays 2.
    finals.SetSolution("Duplex", "None");
    ASSERT_EQ(finals.GetList().size(), 2u);
    EXPECT_EQ(finals.GetList()[0].option, "None");
    EXPECT_TRUE(finals.Contains("PaperSize", "A4"));
    EXPECT_FALSE(finals.Contains("PaperSize", "None"));

    finals.SetWarning(true);
    finals.SetInstallableWarning(true);
    finals.SetReplaced(true);
    // Only the list is emptied. The three flags outlive it, so a caller that reuses the object
    // still finds them as they were set.
    finals.Clear();
    EXPECT_TRUE(finals.GetList().empty());
    EXPECT_TRUE(finals.GetWarning());
    EXPECT_TRUE(finals.GetInstallableWarning());
    EXPECT_TRUE(finals.IsReplaced());
}

} // namespace
