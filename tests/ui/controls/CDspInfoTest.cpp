// The display-information models: the class a feature's description calls for, display and
// option states from the constraint actions, shown-option arithmetic and the limits read.
#include "ui/controls/CDspInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/constraints/CCstHandler_Override.h"
#include "core/constraints/CCstOptionsInfo.h"
#include "tests/ui/sheet/DisplayFixture.h"

namespace {

using namespace Qvpf;

// The real handler, with the feature's action and its options' actions as a test sets them.
class CScriptedTarget : public CCstHandler_Override
{
public:
    using CCstHandler_Override::CCstHandler_Override;
    int32_t action = 0;
    std::vector<CCstOptionsInfo::Entry> options;

    int32_t GetConstraintAction(const std::string&) override { return action; }
    bool CheckArraysEx(const std::string&, CCstOptionsInfo& info) override
    {
        for (const auto& entry : options)
            info.Add(entry.key, entry.level, entry.text);
        return true;
    }
};

class CDspInfoTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(f.ready); }
    QvTest::CDisplayFixture f;
};

TEST_F(CDspInfoTest, TheDescriptionChoosesTheModel)
{
    const struct
    {
        const char* feature;
        const char* kind;
    } cases[] = {
        {"Duplex", "Select"},    // options only
        {"Combo", "SelectText"}, // options and *MaxLength:
        {"Copies", "Value"},     // *MaxValue:
        {"Name", "Text"},        // *MaxLength: without options
        {"NoSuchFeature", "Plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feature);
        const auto info = CreateDspInfo(&f.data, c.feature, nullptr);
        const char* kind = dynamic_cast<CDspInfo_SelectText*>(info.get()) ? "SelectText"
                           : dynamic_cast<CDspInfo_Select*>(info.get())   ? "Select"
                           : dynamic_cast<CDspInfo_Value*>(info.get())    ? "Value"
                           : dynamic_cast<CDspInfo_Text*>(info.get())     ? "Text"
                                                                          : "Plain";
        EXPECT_STREQ(kind, c.kind);
        // Unbound until its control's first update.
        EXPECT_EQ(info->GetFeatureName(), "");
    }
}

TEST_F(CDspInfoTest, FeatureActionsGiveDisplayStates)
{
    CScriptedTarget target(f.handler.get());
    CDspInfo info(&f.data, &target);
    ASSERT_TRUE(info.SetFeature("Duplex"));
    // In order: each step's action and the state after it; 1 to 6 keep what was there.
    const struct
    {
        int32_t action;
        int32_t state;
        bool changed;
    } steps[] = {{9, 7, true}, {0, 0, true},  {10, 8, true}, {3, 8, false}, {7, 0, true},
                 {8, 6, true}, {6, 6, false}, {11, 9, true}, {1, 9, false}, {0, 0, true}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.action);
        target.action = s.action;
        EXPECT_EQ(info.UpdateState(), s.changed);
        EXPECT_EQ(info.GetState(), s.state);
    }
    // Binding the same feature again changes nothing, the state included.
    target.action = 9;
    EXPECT_TRUE(info.UpdateState());
    EXPECT_FALSE(info.SetFeature("Duplex"));
    EXPECT_EQ(info.GetState(), 7);
}

TEST_F(CDspInfoTest, OptionActionsGiveOptionStates)
{
    CScriptedTarget target(f.handler.get());
    // Locked is locked to B by the customisation: hiding B leaves its state.
    f.model->At("Locked").attributes["*CustomizeFlag:"] = {"NotChange"};
    f.model->At("Locked").attributes["DefaultOption"] = {"B"};
    f.model->AddFeature("WarningDisplaying", {"Show", "NotShow"}, "NotShow");
    const struct
    {
        int32_t action;
        int32_t quiet;  // WarningDisplaying NotShow
        int32_t warned; // Show
    } cases[] = {{1, 1, 1}, {2, 1, 2}, {3, 1, 3},  {4, 3, 3}, {5, 4, 4}, {6, 5, 5},
                 {7, 0, 0}, {9, 7, 7}, {10, 8, 8}, {8, 4, 4}, {11, 4, 4}};
    for (const char* warnings : {"NotShow", "Show"}) {
        f.model->Set("WarningDisplaying", warnings);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(warnings) + " " + std::to_string(c.action));
            CDspInfo_Select info(&f.data, &target);
            ASSERT_TRUE(info.SetFeature("Locked"));
            ASSERT_EQ(info.GetOptionCount(), 2u);
            // Every option starts at 4, so "left as it was" shows.
            target.options = {{"A", 5, ""}};
            (void)info.UpdateOptions();
            target.options = {{"A", c.action, ""}, {"B", c.action, ""}};
            (void)info.UpdateOptions();
            EXPECT_EQ(info.GetOptionState(0), warnings[0] == 'S' ? c.warned : c.quiet);
            // An option no rule lists is normal; B keeps 0 under HIDE as the locked default.
            target.options = {{"A", c.action, ""}};
            (void)info.UpdateOptions();
            EXPECT_EQ(info.GetOptionState(1), 0);
        }
    }
    CDspInfo_Select info(&f.data, &target);
    ASSERT_TRUE(info.SetFeature("Locked"));
    target.options = {{"A", 10, ""}, {"B", 10, ""}};
    EXPECT_TRUE(info.UpdateOptions());
    EXPECT_EQ(info.GetOptionState(0), 8);
    EXPECT_EQ(info.GetOptionState(1), 0);
}

TEST_F(CDspInfoTest, ShownOptionsCountPastHiddenOnes)
{
    const auto list = [&](std::vector<int32_t> states, uint32_t current) {
        auto info = std::make_unique<CDspInfo_Select>(&f.data, nullptr);
        for (size_t i = 0; i < states.size(); ++i)
            info->AddOption("O" + std::to_string(i), u"", states[i]);
        info->SetCurrentIndex(current);
        return info;
    };
    EXPECT_EQ(list({0, 8, 0}, 0)->IndexFromShown(1), 2u);
    EXPECT_EQ(list({0, 8, 0}, 0)->IndexFromShown(5), 0u);
    EXPECT_EQ(list({0, 8, 0}, 0)->CountShown(2), 1u);
    EXPECT_EQ(list({7, 0, 5}, 2)->NextSelectable(), 1u);
    EXPECT_EQ(list({7, 8, 5}, 1)->NextSelectable(), 1u);
    EXPECT_EQ(list({3, 4}, 1)->NextSelectable(), 0u);
}

TEST_F(CDspInfoTest, LimitsAndValuesComeFromTheFeature)
{
    CDspInfo_Value value(&f.data, nullptr);
    ASSERT_TRUE(value.SetFeature("Copies"));
    EXPECT_EQ(value.GetMaxValue(), 9999);
    EXPECT_EQ(value.GetMinValue(), -99999);
    EXPECT_EQ(value.GetMaxLength(), 6);

    CDspInfo_Text text(&f.data, nullptr);
    ASSERT_TRUE(text.SetFeature("Name"));
    EXPECT_EQ(text.GetMaxLength(), 20);
    EXPECT_EQ(text.GetMinLength(), 2);

    // A typed value that is no option's text leaves the index at the option count.
    f.model->names["Combo.One"] = u"One";
    CDspInfo_SelectText typed(&f.data, nullptr);
    ASSERT_TRUE(typed.SetFeature("Combo"));
    EXPECT_EQ(typed.GetMaxLength(), 8);
    f.model->Set("Combo", "Other");
    EXPECT_TRUE(typed.LoadValue());
    EXPECT_EQ(typed.GetCurrentIndex(), 1u);
    f.model->Set("Combo", "One");
    EXPECT_TRUE(typed.LoadValue());
    EXPECT_EQ(typed.GetCurrentIndex(), 0u);
    EXPECT_FALSE(typed.LoadValue());
}

} // namespace
