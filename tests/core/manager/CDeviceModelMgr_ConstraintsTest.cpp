// The device model manager over the sample printer with its own constraint handler: dimmed and
// hidden features, the resets after each store kind, snapshots, and the preparation for printing.
#include "core/manager/CDeviceModelMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/constraints/CCstHandler_Override.h"
#include "core/constraints/CFinalSolutionsInfo.h"
#include "tests/core/model/ModelTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace Qvpf;
using Strings = std::vector<std::string>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// The output-bin rule answering what the test says.
class CScriptedOutputBin : public CCstHandler_Override
{
public:
    // Takes its own copy of the solutions, so the test's table of cases can be used again.
    CScriptedOutputBin(ICstHandler* wrapped, Pairs solutions)
        : CCstHandler_Override(wrapped), m_solutions(std::move(solutions))
    {}
    // Ignores the change it is asked about and adds the scripted solutions in order. It answers
    // true even with none to add, so a failed document start in the tests comes from what the
    // manager does with the solutions, not from this answer.
    bool ApplyChange(const std::string&, const std::string&, CFinalSolutionsInfo& finals) override
    {
        for (const auto& [feature, option] : m_solutions)
            finals.SetSolution(feature, option);
        return true;
    }

private:
    Pairs m_solutions;
};

// The real manager, recording its string writes and, when asked, its resets instead of making
// them; with a scripted output-bin rule when one is set.
class CRecordingMgr : public CDeviceModelMgr
{
public:
    using CDeviceModelMgr::Container;

    // Entries read "keyword=option", in call order.
    Strings writes;
    Strings resets;
    Strings customizedResets;
    // While this is set, resets are noted and not carried out, so the settings keep their values
    // and the order of the resets can be compared.
    bool recordResets = false;
    bool customized = false;
    bool scriptOutputBin = false;
    Pairs outputBinSolutions;

    // The write is noted before it is passed on, so one that the manager then refuses is listed
    // too.
    HRESULT SetCurrentOptionString(const std::string& keyword, const std::string& option) override
    {
        writes.push_back(keyword + "=" + option);
        return CDeviceModelMgr::SetCurrentOptionString(keyword, option);
    }
    void ResetToDefault(const char* keyword) override
    {
        if (recordResets)
            resets.emplace_back(keyword);
        else
            CDeviceModelMgr::ResetToDefault(keyword);
    }
    bool IsCustomizedDriver() const override { return customized; }
    // Notes the keyword and changes nothing, whatever recordResets says.
    void ResetIfCustomizedDefault(const std::string& keyword) override
    {
        customizedResets.push_back(keyword);
    }
    std::string Current(const std::string& keyword)
    {
        std::string value;
        // The marker keeps a failed read apart from an option that is really empty.
        return GetCurrentOptionString(keyword, value) == S_OK ? value : "<none>";
    }

protected:
    std::unique_ptr<ICstHandler> CreateOutputBinCheck(ICstHandler& handler) override
    {
        // Read when the manager asks for the check, so a test can switch the script on after
        // Initialize.
        if (!scriptOutputBin)
            return CDeviceModelMgr::CreateOutputBinCheck(handler);
        return std::make_unique<CScriptedOutputBin>(&handler, outputBinSolutions);
    }
};

// The user interface's set-up over the sample printer, printer handle optional.
class CDeviceModelMgr_ConstraintsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(context.Ready());
        Build(manager, true);
    }
    // Managers built here share the fixture's context and with it the same devmode parts, so what
    // one of them stores there is in view of the next. A failed assertion leaves only this helper,
    // not the calling test.
    void Build(CRecordingMgr& target, bool withPrinter)
    {
        target.SetCoreHelperUni(context.HelperUni());
        target.SetDeviceDescription(&context.Description());
        target.SetPublicDevmode(context.Devmode());
        target.SetPrivateDevmode(context.PrivatePart());
        target.SetPrinter(withPrinter ? context.Printer() : nullptr);
        ASSERT_EQ(target.Initialize(kInitModeUserInterface), S_OK);
    }

    // Declared first so that it outlives the manager, which holds pointers taken from it.
    QvTest::CModelContext context{QvSample::ESampleCore::Unidrv};
    CRecordingMgr manager;
};

TEST_F(CDeviceModelMgr_ConstraintsTest, SampleRulesDimAndHideFeatures)
{
    // A second manager over the same context, differing only in its missing printer. It shows that
    // the dimming and hiding below come from the printer's rules, not from the features
    // themselves.
    CRecordingMgr withoutPrinter;
    Build(withoutPrinter, false);
    EXPECT_FALSE(withoutPrinter.CreateCstHandler());

    const struct
    {
        const char* feature;
        bool enabled;
        bool hidden;
    } cases[] = {
        {"pfsst_DeviceFontSubstitution", false, true}, // hidden by a forced rule
        {"JobType", true, false},                      // only shown (SHOW)
        {"PaperSize", true, false},
        {"NoSuchFeature", true, false},
    };
    // Each feature is asked of both managers. A feature that no rule knows counts as enabled and
    // visible, as "NoSuchFeature" shows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feature);
        EXPECT_EQ(manager.IsFeatureEnabled(c.feature), c.enabled);
        EXPECT_EQ(manager.IsFeatureHidden(c.feature), c.hidden);
        // Without a printer there is no description to build the rules from.
        EXPECT_TRUE(withoutPrinter.IsFeatureEnabled(c.feature));
        EXPECT_FALSE(withoutPrinter.IsFeatureHidden(c.feature));
    }
    EXPECT_TRUE(manager.CreateCstHandler());
}

// Membership only: order and duplicates do not matter to its callers, unlike the whole-list
// comparisons of resets elsewhere.
bool Contains(const Strings& list, const char* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST_F(CDeviceModelMgr_ConstraintsTest, CustomizedEditionResetsItsDefaultsAfterALoad)
{
    // Keeps the plain resets from being carried out, so the loads below do not alter features
    // while the customized ones are being collected.
    manager.recordResets = true;
    manager.LoadSettings(context.Printer(), 4, false, false);
    EXPECT_TRUE(manager.customizedResets.empty());

    // The first load, with the flag off, asked for no customized reset at all; the same call is
    // repeated now with the flag on.
    manager.customized = true;
    // Any other kind: the temporary features only, not the warning display.
    manager.LoadSettings(context.Printer(), 4, false, false);
    EXPECT_TRUE(Contains(manager.customizedResets, "AccountingSystem"));
    EXPECT_TRUE(Contains(manager.customizedResets, "pfsst_JobTicket"));
    EXPECT_FALSE(Contains(manager.customizedResets, "WarningDisplaying"));
    EXPECT_FALSE(Contains(manager.customizedResets, "PaperSize"));
    EXPECT_FALSE(Contains(manager.customizedResets, "OSType"));

    // Device kinds: every feature of the map, system features included.
    for (const SettingsStoreKind kind : {7, 8}) {
        SCOPED_TRACE(kind);
        // Cleared for each kind, because the list would otherwise still hold the keywords of the
        // load before.
        manager.customizedResets.clear();
        manager.LoadSettings(context.Printer(), kind, false, false);
        for (const char* keyword : {"WarningDisplaying", "PaperSize", "OSType", "AccountingSystem"})
            EXPECT_TRUE(Contains(manager.customizedResets, keyword)) << keyword;
    }
}

TEST_F(CDeviceModelMgr_ConstraintsTest, LoadsResetTheFeaturesOfTheirStoreKind)
{
    // The order counts: the test compares the whole list, so a table row that moves, is doubled or
    // is missing makes it fail.
    const Strings deviceTable = {"AccountingSystem", "Mirren_IF_Version", "JobMon_IF_Version",
                                 "wmLogfont",        "FormFolder",        "RegionalPaperSetting",
                                 "SwitchPaperSize"};
    const Strings specialPaper = {"SPPaperSize", "SPPaperSize2nd", "wmPreviewPaperSize", "Units"};
    const struct
    {
        // The reset flag matters for kind 4, which resets the special paper features with it and
        // nothing without it. Kind 7 gives the same device table either way. Kinds 1 to 3 reset
        // the special paper features even without the flag, and 0 and 5 reset nothing.
        SettingsStoreKind kind;
        bool reset;
        Strings expected;
    } cases[] = {
        {0, false, {}},           {1, false, specialPaper}, {2, false, specialPaper},
        {3, false, specialPaper}, {4, false, {}},           {4, true, specialPaper},
        {5, false, {}},           {7, false, deviceTable},  {7, true, deviceTable},
    };
    manager.recordResets = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " reset " << c.reset);
        // One manager serves all the cases, so the list must start empty for each of them.
        manager.resets.clear();
        manager.LoadSettings(context.Printer(), c.kind, false, c.reset);
        EXPECT_EQ(manager.resets, c.expected);
        EXPECT_EQ(manager.GetLastStoreKind(), c.kind);
    }
    // None of the loads so far passed true as third argument, and so the settings do not count as
    // loaded, however many kinds were read. One load with true changes that.
    EXPECT_FALSE(manager.IsSettingsLoaded());
    manager.LoadSettings(context.Printer(), 4, true, false);
    EXPECT_TRUE(manager.IsSettingsLoaded());
}

constexpr std::string_view kCoreGpd = "*GPDSpecVersion: \"1.0\"\r\n"
                                      "*Feature: Core\r\n{\r\n    *DefaultOption: X\r\n"
                                      "    *Option: X\r\n    {\r\n    }\r\n}\r\n";

// Two rows of the device reset table kept in printer data.
constexpr std::string_view kPrinterDataDescription = R"(*RegSubKey: "MgrResetTest"
*Feature: AccountingSystem
{
    *OEMDataType: PRINTERDATA
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: Off
    *Option: Off
    {
        *Value: 1
    }
    *Option: On
    {
        *Value: 2
    }
}
*Feature: Mirren_IF_Version
{
    *OEMDataType: PRINTERDATA
    *DataType: BYTE
    *InputType: PickOne
    *DefaultOption: V1
    *Option: V1
    {
        *Value: 1
    }
    *Option: V2
    {
        *Value: 2
    }
}
)";

TEST(CDeviceModelMgr_DeviceLoadTest, ResetsTableFeaturesTheirStorageClassHoldsNoValueFor)
{
    // Two contexts with separate jobs: this one supplies the small description and the devmode
    // parts, the sample one below supplies the printer whose data is written and read.
    QvTest::CModelContext context(QvEmu::EPrintCoreKind::Unidrv, kPrinterDataDescription, kCoreGpd);
    ASSERT_TRUE(context.Ready());
    // The sample printer's data holds what the storage classes save.
    QvTest::CModelContext printer(QvSample::ESampleCore::Unidrv);
    ASSERT_TRUE(printer.Ready());
    CRecordingMgr manager;
    manager.SetPrinter(printer.Printer());
    manager.SetCoreHelperUni(context.HelperUni());
    manager.SetDeviceDescription(&context.Description());
    manager.SetPublicDevmode(context.Devmode());
    manager.SetPrivateDevmode(context.PrivatePart());
    ASSERT_EQ(manager.Initialize(kInitModeUserInterface), S_OK);
    // Resets must not be carried out here: a real one would change the values whose storage is
    // under test.
    manager.recordResets = true;

    // Nothing stored yet: every row resets.
    manager.LoadSettings(printer.Printer(), 8, false, false);
    // Seven is the length of the whole device table, although this description defines just two of
    // its features: a row without a feature is still asked to reset.
    EXPECT_EQ(manager.resets.size(), 7u);

    // A value of its own in its storage class keeps "AccountingSystem"; the interface versions
    // reset whatever their class holds.
    for (const char* keyword : {"AccountingSystem", "Mirren_IF_Version"}) {
        // Each gets the option that is not its default ("Off" and "V1"), so the stored value
        // differs from what a reset would give.
        const PRINT_FEATURE_OPTION pair{
            keyword, std::string_view(keyword) == "AccountingSystem" ? "On" : "V2"};
        DWORD result = 0;
        // Set straight in the description's model, past the manager's own SetCurrentOptionString,
        // so only the save that follows carries the values into the printer data.
        ASSERT_EQ(manager.Container().GetModel(kDescriptionModel)->SetCurrentOption(&pair, &result),
                  S_OK);
    }
    ASSERT_TRUE(manager.SaveSettings(printer.Printer(), 8));
    manager.resets.clear();
    manager.LoadSettings(printer.Printer(), 8, false, false);
    EXPECT_FALSE(Contains(manager.resets, "AccountingSystem"));
    EXPECT_TRUE(Contains(manager.resets, "Mirren_IF_Version"));
    EXPECT_TRUE(Contains(manager.resets, "JobMon_IF_Version"));
    // One fewer than the seven before: "AccountingSystem" dropped out and no other row did.
    EXPECT_EQ(manager.resets.size(), 6u);
}

TEST_F(CDeviceModelMgr_ConstraintsTest, NamedFavoriteCarriesTheCoreDriverSettings)
{
    manager.LoadSettings(context.Printer(), 4, true, false);
    Strings resolutions;
    ASSERT_EQ(manager.GetOptionNames("Resolution", resolutions, 0), S_OK);
    // The test needs a second resolution to tell a restored value from one that never changed.
    ASSERT_GE(resolutions.size(), 2u);
    const std::string first = manager.Current("Resolution");
    // Picks an option that surely differs from the current one: the second if the first is
    // current, otherwise the first.
    const std::string other = first == resolutions[0] ? resolutions[1] : resolutions[0];

    // Store kind 5 depends on this name, for saving as well as for loading, so it is set before
    // the save.
    ASSERT_EQ(manager.SetCurrentOptionString("SettingName", "Proofs"), S_OK);
    ASSERT_EQ(manager.SetCurrentOptionString("Resolution", other), S_OK);
    EXPECT_TRUE(manager.SaveSettings(context.Printer(), 5));
    EXPECT_EQ(manager.GetLastStoreKind(), 4); // saving leaves it
    // Back to the starting value after the save. The favorite then holds the other resolution, and
    // a load that really reads it has a visible effect.
    ASSERT_EQ(manager.SetCurrentOptionString("Resolution", first), S_OK);

    // Without a name the favorite is not read back.
    ASSERT_EQ(manager.SetCurrentOptionString("SettingName", ""), S_OK);
    // Nothing is reported as an error; the resolution simply stays as it was.
    manager.LoadSettings(context.Printer(), 5, false, false);
    EXPECT_EQ(manager.Current("Resolution"), first);

    ASSERT_EQ(manager.SetCurrentOptionString("SettingName", "Proofs"), S_OK);
    manager.LoadSettings(context.Printer(), 5, false, false);
    EXPECT_EQ(manager.Current("Resolution"), other);
    EXPECT_EQ(manager.GetLastStoreKind(), 5);
}

TEST_F(CDeviceModelMgr_ConstraintsTest, RestoreSetsBackOnlyWhatChanged)
{
    manager.LoadSettings(context.Printer(), 4, true, false);
    // Taken after the load and before the changes, so it holds the values that the restore must
    // bring back.
    const std::unique_ptr<SettingsSnapshot> snapshot = manager.SnapshotSettings();
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->at("PaperSize"), manager.Current("PaperSize"));
    // System features are not in the keyword list, so not in the snapshot.
    EXPECT_EQ(snapshot->count("OSType"), 0u);

    const std::string copies = manager.Current("Copies");
    const std::string orientation = manager.Current("Orientation");
    // Chooses a value other than the current one: "3" turns into "4", and anything else into "3".
    // Setting the same value again would leave the restore nothing to do.
    ASSERT_EQ(manager.SetCurrentOptionString("Copies", copies == "3" ? "4" : "3"), S_OK);
    ASSERT_EQ(manager.SetCurrentOptionString("Orientation",
                                             orientation == "Landscape" ? "Portrait" : "Landscape"),
              S_OK);
    // Drops the test's own two writes, so the list shows only those of the restore.
    manager.writes.clear();
    manager.RestoreSettings(*snapshot);
    // Two writes for a snapshot that also holds "PaperSize" and more: unchanged features are not
    // written again. The comparison fixes the order as well, with "Copies" first.
    EXPECT_EQ(manager.writes, (Strings{"Copies=" + copies, "Orientation=" + orientation}));
    EXPECT_EQ(manager.Current("Copies"), copies);
    EXPECT_EQ(manager.Current("Orientation"), orientation);
}

TEST_F(CDeviceModelMgr_ConstraintsTest, DocumentStartAppliesOneOutputBinSolutionAtMost)
{
    Strings bins;
    ASSERT_EQ(manager.GetOptionNames("OutputBin", bins, 0), S_OK);
    // The cases use the second and third bins, so fewer than three would read past the list.
    ASSERT_GE(bins.size(), 3u);
    const struct
    {
        // No solution is fine, and a single one is applied. With two the start fails and neither
        // is applied: the bin and "Staple" both keep their values.
        Pairs solutions;
        bool result;
        std::string outputBin; // after the call; empty: unchanged
    } cases[] = {
        {{}, true, ""},
        {{{"OutputBin", bins[1]}}, true, bins[1]},
        {{{"OutputBin", bins[2]}, {"Staple", "TopLeft"}}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.solutions.size());
        // A new manager for each case, so neither the script nor the recorded writes carry over.
        CRecordingMgr target;
        Build(target, true);
        target.LoadSettings(context.Printer(), 4, false, false);
        // Taken after the load, because LoadAndResolve loads the same kind again; a difference
        // afterwards then comes from the solutions.
        const std::string before = target.Current("OutputBin");
        const std::string staple = target.Current("Staple");
        // The print-start rule sets the job ticket on; off beforehand shows whether it ran.
        ASSERT_EQ(target.SetCurrentOptionString("pfsst_JobTicket", "Off"), S_OK);
        target.scriptOutputBin = true;
        target.outputBinSolutions = c.solutions;
        target.writes.clear();

        EXPECT_EQ(target.LoadAndResolve(), c.result);
        EXPECT_EQ(target.GetLastStoreKind(), 4);
        EXPECT_EQ(target.Current("OutputBin"), c.outputBin.empty() ? before : c.outputBin);
        EXPECT_EQ(target.Current("Staple"), staple);
        // "Off" after a failure shows that the start stopped before the print-start rule, so a
        // refused document is not half prepared.
        EXPECT_EQ(target.Current("pfsst_JobTicket"), c.result ? "On" : "Off");
    }
}

TEST_F(CDeviceModelMgr_ConstraintsTest, DocumentStartWithoutPrinterFails)
{
    CRecordingMgr target;
    Build(target, false);
    CFinalSolutionsInfo finals;
    // Asked directly first, then through LoadAndResolve, to show that the missing printer fails
    // both the preparation itself and the whole start.
    EXPECT_FALSE(target.PrepareForPrinting(finals));
    EXPECT_FALSE(target.LoadAndResolve());
    // The kind is 4 although the start failed and this test made no load of its own.
    EXPECT_EQ(target.GetLastStoreKind(), 4);
}

TEST_F(CDeviceModelMgr_ConstraintsTest, DocumentStartTakesTheTrayTheOutputBinRuleNames)
{
    // With the real rule: whatever tray it names is the one set, and a second start changes
    // nothing more.
    manager.LoadSettings(context.Printer(), 4, false, false);
    ASSERT_TRUE(manager.LoadAndResolve());
    const std::string tray = manager.Current("OutputBin");
    // Cleared between the two starts, so only the second one's writes are counted.
    manager.writes.clear();
    ASSERT_TRUE(manager.LoadAndResolve());
    EXPECT_EQ(manager.Current("OutputBin"), tray);
    // Only writes to the output bin are ruled out; the second start may still write other
    // features.
    EXPECT_EQ(std::count_if(manager.writes.begin(), manager.writes.end(),
                            [](const std::string& w) { return w.starts_with("OutputBin="); }),
              0);
}

} // namespace

namespace {

// The perfect-binding tab added to a copy of the sample: the finished size placed on the tab
// itself, body and cover paper in a group; an A5 cover is marked by a rule.
constexpr std::string_view kPerfectBindingFeatures = R"(
*Feature: FinishingSize
{
    *OEMDataType: OEMDM_MUST
    *DataType: BYTE
    *DMOrder: 90
    *InputType: PickOne
    *DefaultOption: A4
    *Option: A3
    {
        *Value: 1
    }
    *Option: A4
    {
        *Value: 2
    }
    *Option: A5
    {
        *Value: 3
    }
    *Option: Letter
    {
        *Value: 4
    }
    *Option: Tabloid
    {
        *Value: 5
    }
}
*Feature: BodyPaperSize
{
    *OEMDataType: OEMDM_MUST
    *DataType: BYTE
    *DMOrder: 91
    *InputType: PickOne
    *DefaultOption: A4
    *Option: A3
    {
        *Value: 1
    }
    *Option: A4
    {
        *Value: 2
    }
    *Option: A5
    {
        *Value: 3
    }
    *Option: Letter
    {
        *Value: 4
    }
    *Option: Tabloid
    {
        *Value: 5
    }
}
*Feature: CoverPaperSize
{
    *OEMDataType: OEMDM_MUST
    *DataType: BYTE
    *DMOrder: 92
    *InputType: PickOne
    *DefaultOption: A3
    *Option: A3
    {
        *Value: 1
    }
    *Option: A4
    {
        *Value: 2
    }
    *Option: A5
    {
        *Value: 3
    }
    *Option: Letter
    {
        *Value: 4
    }
    *Option: Tabloid
    {
        *Value: 5
    }
}
*ConstraintsArray: PerfectBindingCoverMarked
{
    *Constraint: LIST(CoverPaperSize.A5, MARKED, NONE)
}
*Tab: TAB_T018_PerfectBinding
{
    *Title: RESDLL.LayoutRes.100
    *ComboBox: FinishingSizeCombo
    {
        *Feature: FinishingSize
    }
    *StaticTextWithGroup: PerfectBindingPaperGroup
    {
        *Title: RESDLL.STR.1009
        *ComboBox: BodyPaperSizeCombo
        {
            *Feature: BodyPaperSize
        }
        *ComboBox: CoverPaperSizeCombo
        {
            *Feature: CoverPaperSize
        }
    }
}
)";

// Works on a copy, so the shared samples stay as they are. Overwriting existing files puts the
// unedited text back on a repeated run, which keeps the tab from being added twice.
std::filesystem::path PerfectBindingSamples()
{
    // The last part of the path is there only to be cut off: parent_path gives the folder itself.
    const std::filesystem::path samples = QvTest::HostPath(u"C:\\PerfectBindingSamples\\x");
    const std::filesystem::path folder = samples.parent_path();
    std::filesystem::copy(QvSample::DefaultSamplesDir(), folder,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    // Reads and writes in binary so that line ends survive unchanged. The input is closed before
    // the same file is opened again and emptied for writing.
    const auto rewrite = [&](const char* file, auto&& edit) {
        std::ifstream in(folder / file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        edit(text);
        std::ofstream(folder / file, std::ios::binary | std::ios::trunc) << text;
    };
    rewrite("QVVantorC7_Layout.dxdi", [](std::string& text) {
        // The match is byte for byte, with plain "\n" line ends. The tab goes in right behind the
        // opening brace, as the first entry of the hierarchy.
        const std::string anchor = "*LayoutHierarchy: DOCPROP\n{\n";
        const size_t at = text.find(anchor);
        if (at != std::string::npos)
            text.insert(at + anchor.size(), "    *Tab: TAB_T018_PerfectBinding\n");
        // The features, the marking rule and the tab's own definition go at the end of the file;
        // the entry inserted above refers to the tab by name.
        text += kPerfectBindingFeatures;
    });
    return folder;
}

TEST(CDeviceModelMgr_PerfectBindingTest, InconsistentSizesResetTheWholeTabBeforePrinting)
{
    // The edited copy is made once, and both cases read it.
    const std::filesystem::path samples = PerfectBindingSamples();
    const struct
    {
        const char* cover;
        bool reset;
    } cases[] = {
        {"A4", false}, // selectable and unmarked
        {"A5", true},  // marked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cover);
        // Built anew for each case, so the devmode changes of the first case do not reach the
        // second.
        QvTest::CModelContext context(QvSample::ESampleCore::Unidrv, samples);
        ASSERT_TRUE(context.Ready());
        CRecordingMgr manager;
        manager.SetCoreHelperUni(context.HelperUni());
        manager.SetDeviceDescription(&context.Description());
        manager.SetPublicDevmode(context.Devmode());
        manager.SetPrivateDevmode(context.PrivatePart());
        manager.SetPrinter(context.Printer());
        // Set up for rendering, unlike the fixture tests above, which use the user interface mode.
        ASSERT_EQ(manager.Initialize(kInitModeRender), S_OK);
        manager.LoadSettings(context.Printer(), 4, false, false);
        // Finished size and body paper are both A5, and the two cases differ in the cover alone.
        // "pfsst_JobTicket" is switched off so that its later "On" must come from the print-start
        // rule.
        for (const auto& [feature, option] : Pairs{{"EnablePerfectBinding", "True"},
                                                   {"FinishingSize", "A5"},
                                                   {"BodyPaperSize", "A5"},
                                                   {"CoverPaperSize", c.cover},
                                                   {"pfsst_JobTicket", "Off"}})
            ASSERT_EQ(manager.SetCurrentOptionString(feature, option), S_OK) << feature;

        // The document-start load would read the switch back from the document properties.
        CFinalSolutionsInfo finals;
        // The first call collects solutions in finals, the second applies them to the features, so
        // the checks below need both, in this order.
        ASSERT_TRUE(manager.PrepareForPrinting(finals));
        ASSERT_TRUE(manager.ApplySolutions(finals));
        // Every size of the tab, the one placed on the tab itself too, takes its default (which
        // the sizes work out by country).
        for (const auto& [feature, set] :
             Pairs{{"FinishingSize", "A5"}, {"BodyPaperSize", "A5"}, {"CoverPaperSize", c.cover}}) {
            Strings defaults;
            ASSERT_EQ(manager.GetFeatureAttribute(feature, "DefaultOption", defaults), S_OK);
            ASSERT_FALSE(defaults.empty());
            // If a default were equal to the value set, a reset could not be told from no reset,
            // so the test stops here instead of passing for nothing.
            ASSERT_NE(defaults.front(), set);
            // With cover A4 the three sizes stay as set. With A5 one marked cover sends all three
            // back to their defaults, although the finished and body sizes were not marked
            // themselves.
            EXPECT_EQ(manager.Current(feature), c.reset ? defaults.front() : set) << feature;
        }
        // The print-start rule still runs after the reset.
        EXPECT_EQ(manager.Current("pfsst_JobTicket"), "On");
    }
}

} // namespace
