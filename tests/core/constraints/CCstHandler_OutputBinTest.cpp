// The output-bin rule: a table of states and the tray each requires, and the decorator over a
// test model.
#include "core/constraints/CCstHandler_OutputBin.h"

#include <gtest/gtest.h>

#include "core/constraints/CCstHandler.h"
#include "core/constraints/CFinalSolutionsInfo.h"
#include "tests/core/constraints/CstTestModel.h"

namespace {

using namespace Qvpf;
using EPaper = OutputBinContext::EPaper;

// Checks the choice of output tray at two levels: first the plain computation from a state and a
// context to a tray name, then the decorator that gathers the state from a model and records a
// tray change. The table hands ComputeOutputBin its inputs directly, so combinations of codes can
// be tried without a model. The second test runs GatherState and ApplyChange on one model whose
// settings change between the calls, so its steps depend on their order.
TEST(CCstHandler_OutputBinTest, StatesGiveTheirTrays)
{
    // Starts from a default OutputBinState and lets the row's function change it, so a row names
    // just the members it depends on.
    const auto state = [](auto&& fill) {
        OutputBinState s;
        fill(s);
        return s;
    };
    const auto context = [](auto&& fill) {
        OutputBinContext c;
        fill(c);
        return c;
    };
    // For rows decided by the state alone: the context keeps its defaults.
    const auto none = [](auto&) {};
    // Rows that differ in one member show which rule goes first. With finisher 4 and stacker 1, a
    // plain punch gives TopTray, while coilPunch 1 on top of it gives HCSTopTray. An interposer
    // gives TopTray for finisher 4 but HCSTopTray for finisher 12. Different codes can follow the
    // same family of rules: the DFinisher rows use 4 and 6, the CFinisher rows 3 and 5.
    const struct
    {
        const char* name;
        OutputBinState s;
        // Conditions outside the settings codes that can override a finisher's usual tray:
        // finisher 3 gives TopTray by itself, CenterTrayALT with a mailbox and SideTray with
        // longPaperToSide.
        OutputBinContext c;
        const char* tray;
    } cases[] = {
        {"no finisher", state([](auto& s) { s.stacker = 0; }), context(none), "CenterTray"},
        {"no finisher, inner tray", state([](auto& s) { s.innerOutputTray = 1; }), context(none),
         "CenterTrayLower"},
        {"stacker", state([](auto& s) { s.stacker = 1; }), context(none), "HCSTopTray"},
        {"stacker, offset", state([](auto& s) { s.stacker = s.offsetStacking = 1; }), context(none),
         "HCSTray"},
        {"stacker, binding", state([](auto& s) { s.stacker = s.perfectBinding = 1; }),
         context(none), "PerfectBindingTray"},
        {"method Top, no finisher", state([](auto& s) { s.outputMethod = 14; }), context(none),
         "CenterTray"},
        {"method Top, finisher", state([](auto& s) { s.outputMethod = 14, s.finisher = 3; }),
         context(none), "TopTray"},
        {"method MailBin10", state([](auto& s) { s.outputMethod = 12; }), context(none),
         "MainBin10"},
        {"method FaceDown, inner tray",
         state([](auto& s) { s.outputMethod = 13, s.innerOutputTray = 1; }), context(none),
         "CenterTrayUpper"},
        {"mailbox, AFinisher", state([](auto& s) { s.finisher = 10, s.outputMethod = 2; }),
         context([](auto& c) { c.mailbox = true; }), "FinisherTray"},
        {"mailbox, CFinisher", state([](auto& s) { s.finisher = 3; }),
         context([](auto& c) { c.mailbox = true; }), "CenterTrayALT"},
        {"long paper, GB4", state([](auto& s) { s.finisher = 19; }),
         context([](auto& c) { c.longPaperToSide = true; }), "CenterTrayALT"},
        {"long paper, CFinisher", state([](auto& s) { s.finisher = 3; }),
         context([](auto& c) { c.longPaperToSide = true; }), "SideTray"},
        {"Light, staple", state([](auto& s) { s.finisher = 1, s.staple = 1; }), context(none),
         "FinisherTray"},
        {"BFinisher", state([](auto& s) { s.finisher = 2; }), context(none), "CenterTrayALT"},
        {"BFinisher, offset without catch tray",
         state([](auto& s) { s.finisher = 2, s.offsetStacking = 1; }), context(none),
         "FinisherTray"},
        {"CFinisher", state([](auto& s) { s.finisher = 3; }), context(none), "TopTray"},
        {"CFinisher, centre default", state([](auto& s) { s.finisher = 3; }),
         context([](auto& c) { c.centerTrayDefault = true; }), "CenterTrayALT"},
        {"CFinisher, bi-fold", state([](auto& s) { s.finisher = 3, s.fold = 4; }), context(none),
         "BookletTray"},
        {"CFinisher, tri-fold", state([](auto& s) { s.finisher = 5, s.fold = 3; }), context(none),
         "FoldTray"},
        {"C3Finisher, offset, top-tray offset",
         state([](auto& s) { s.finisher = 16, s.offsetStacking = 1; }),
         context([](auto& c) { c.c3TopTrayOffset = true; }), "TopTray"},
        {"C3Finisher, punch and offset comment",
         state([](auto& s) { s.finisher = 16, s.punch = 1, s.offsetStacking = 1; }),
         context([](auto& c) { c.c3OffsetComment = true, c.c3TopTrayOffset = true; }), "TopTray"},
        {"DFinisher, stacker, coil punch",
         state([](auto& s) { s.finisher = 4, s.stacker = 1, s.punch = 1, s.coilPunch = 1; }),
         context(none), "HCSTopTray"},
        {"DFinisher, stacker, plain punch",
         state([](auto& s) { s.finisher = 4, s.stacker = 1, s.punch = 1; }), context(none),
         "TopTray"},
        {"D2GFinisher, stacker, interposer",
         state([](auto& s) { s.finisher = 12, s.stacker = 1, s.interposerUsed = 1; }),
         context(none), "HCSTopTray"},
        {"DFinisher, stacker, interposer",
         state([](auto& s) { s.finisher = 4, s.stacker = 1, s.interposerUsed = 1; }), context(none),
         "TopTray"},
        {"DFinisher, binding over staple",
         state([](auto& s) { s.finisher = 4, s.perfectBinding = 1, s.staple = 1; }), context(none),
         "PerfectBindingTray"},
        {"DFinisher, staple", state([](auto& s) { s.finisher = 6, s.staple = 2; }), context(none),
         "FinisherTray"},
        {"DFinisher, crease", state([](auto& s) { s.finisher = 4, s.crease = 1; }), context(none),
         "TopTray"},
        {"SBFinisher", state([](auto& s) { s.finisher = 7; }), context(none), "CenterTrayALT"},
        {"SBFinisher, offset and catch tray",
         state([](auto& s) { s.finisher = 7, s.offsetStacking = s.offsetCatchTray = 1; }),
         context(none), "CenterTrayALT"},
        {"GB3Finisher, offset keyword",
         state([](auto& s) { s.finisher = 18, s.offsetStacking = s.offsetCatchTray = 1; }),
         context([](auto& c) { c.saddleOffset = true; }), "FinisherTray"},
        {"AFinisher, side tray off", state([](auto& s) { s.finisher = 10; }),
         context([](auto& c) { c.sideOutputTrayFalse = true; }), "FinisherTray"},
        {"AFinisher, paper not listed", state([](auto& s) { s.finisher = 10; }),
         context([](auto& c) { c.aFinisherPaper = EPaper::NotListed; }), "SideTray"},
        {"AFinisher, paper type to side", state([](auto& s) { s.finisher = 11; }),
         context(
             [](auto& c) { c.aFinisherPaper = EPaper::Listed, c.aFinisherPaperTypeToSide = true; }),
         "SideTray"},
        {"AFinisher, unread paper", state([](auto& s) { s.finisher = 11; }),
         context([](auto& c) { c.aFinisherPaper = EPaper::Unread; }), "FinisherTray"},
        {"unknown finisher", state([](auto& s) { s.finisher = 15, s.staple = 1; }), context(none),
         "CenterTray"},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message. EXPECT_EQ does not end the loop, so one run reports
        // all failing rows.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComputeOutputBin(c.s, c.c), c.tray);
    }
}

TEST(CCstHandler_OutputBinTest, DecoratorReadsTheSettingsAndWritesOnlyAChange)
{
    QvTest::CCstTestModel model;
    // "Odd" is an option of the model that has no finisher code of its own; the last step selects
    // it.
    model.AddFeature("Finisher", {"None", "DFinisher", "Odd"}, "DFinisher");
    model.AddFeature("Stacker", {"False", "True"}, "True");
    // Starts at the tray that finisher 4 with a stacker and no interposer leads to, so the first
    // ApplyChange finds nothing to change.
    model.AddFeature("OutputBin", {"CenterTray", "TopTray", "HCSTopTray"}, "HCSTopTray");
    model.AddFeature("OutputMethod", {"None", "Top"}, "None");
    model.AddFeature("AddFrontCover", {"Off", "On"}, "Off");
    // Interposer has no effect on the tray while AddFrontCover is Off. The later step then needs
    // to change one setting to bring the interposer rule in.
    model.AddFeature("FrontCoverTray", {"Tray1", "Interposer"}, "Interposer");
    CCstHandler handler(nullptr);
    handler.CreateDescriptionAccess(&model);
    // The decorator receives the address of a local handler, so it must not delete it. Being
    // declared last, it is destroyed first, while the handler and the model still exist.
    CCstHandler_OutputBin decorator(&handler, &model);

    // A copy taken while the model has no OffsetStacking feature. Adding that feature further down
    // does not alter this copy, only what later calls gather.
    const OutputBinState state = decorator.GatherState();
    EXPECT_EQ(state.finisher, 4);
    EXPECT_EQ(state.stacker, 1);
    EXPECT_EQ(state.offsetStacking, 1); // unreadable counts as not "None"
    // Must come before ApplyChange, which would otherwise see offset stacking as on and could
    // require another tray.
    model.AddFeature("OffsetStacking", {"None", "On"}, "None");
    // The model was given no page layout feature, so 2 is what GatherState reports without one.
    EXPECT_EQ(state.pageLayout, 2);

    // The tray the settings require is already set: nothing to write.
    CFinalSolutionsInfo same;
    EXPECT_TRUE(decorator.ApplyChange("", "", same));
    EXPECT_TRUE(same.GetList().empty());

    // With the cover on and its tray set to Interposer, the state becomes finisher 4, stacker 1,
    // interposer used. The table gives TopTray for that, which differs from the current
    // HCSTopTray.
    model.Set("AddFrontCover", "On");
    CFinalSolutionsInfo changed;
    EXPECT_TRUE(decorator.ApplyChange("", "", changed));
    EXPECT_TRUE(changed.Contains("OutputBin", "TopTray"));
    // The new tray is the sole entry: the settings that led to it are not recorded as changes.
    EXPECT_EQ(changed.GetList().size(), 1u);

    model.Set("Finisher", "Odd");
    // 15 is also the code in the table's "unknown finisher" row, which ends in CenterTray even
    // with a staple set.
    EXPECT_EQ(decorator.GatherState().finisher, 15);
    EXPECT_EQ(decorator.GetWrappedHandler(), &handler);
}

} // namespace
