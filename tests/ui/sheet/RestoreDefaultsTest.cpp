// The "Default" and "DefaultAll" commands on a small sheet: which features go back to their
// defaults, which keep their values, and in which order the constraints run.
#include "ui/sheet/RestoreDefaults.h"
#include "ui/sheet/SpecialPagesSeams.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/emu/EmuWindows.h"
#include "tests/ui/controls/GenericControlsFixture.h"
#include "tests/ui/sheet/DisplayFixture.h"

namespace {

using namespace Qvpf;
using Values = std::map<std::string, std::string>;

// A feature of two options or more, the first option its default unless `noDefault`.
std::string DefaultsFeature(const std::string& name, const std::vector<std::string>& options,
                            const std::string& extra = "*OEMDataType: DATA", bool noDefault = false)
{
    // The options list must not be empty when a default is wanted, as its first entry is used. An
    // extra of several lines has to bring the indentation of its later lines along, because only
    // the first gets it here; Finisher and Opener below do so.
    std::string text = "*Feature: " + name + "\n{\n";
    if (!noDefault)
        text += "    *DefaultOption: " + options.front() + "\n";
    text += "    " + extra + "\n";
    for (const std::string& option : options)
        text += "    *Option: " + option + "\n    {\n    }\n";
    return text + "}\n";
}

// Gives a block indented for the inside of a tab or dialog. All controls share item 1001, since
// these tests never look at the windows and only need the link from control to feature.
std::string Control(const std::string& kind, const std::string& name, const std::string& feature)
{
    return "    *" + kind + ": " + name + "\n    {\n        *Feature: " + feature +
           "\n        *Resource: RESDLL.Lay.1001\n    }\n";
}

// DefaultsDescription gives each of these the default D and a second option X, apart from
// IsEnableChangeHF, which has its own False and True because it also decides whether HFFont may be
// reset. The loops over this list skip it for that reason.
const char* const kNeverReset[] = {
    "DecimalComma",         "IsEnableChangeHF",  "IsIEProtectedProcess", "CapsPapersChanged",
    "CapsInputBinsChanged", "CapsExtentChanged", "CapsOtherChanged",     "CapsbilitiesNotDefault"};

// TAB_Paper shows its own features, a menu's and (through the hierarchy) DLG_More's.
std::string DefaultsDescription()
{
    // The features differ in just the attribute that decides about a reset: whether there is a
    // default, the OEMDataType, PRINTER_PROPERTY and InvocationFeature. Changing one of these
    // lines changes the expected values in the tests below.
    std::string d = "*RegSubKey: DefaultsTest\n*Feature: RESDLL\n{\n    *Option: Lay\n    {\n"
                    "        *Name: \"DisplayTest.dll\"\n    }\n}\n";
    d += DefaultsFeature("PDLKind", {"PCL", "RDK"}, "*OEMDataType: NODATA", true);
    d += DefaultsFeature("IsEnableChangeHF", {"False", "True"});
    d += DefaultsFeature("SpecifySecurePrintUserID", {"Off", "EnterName"}, "*OEMDataType: NODATA");
    d += DefaultsFeature("Duplex", {"None", "LongEdge"});
    // Has options but no default, so there is no value to go back to and it keeps On under both
    // commands.
    d += DefaultsFeature("Staple", {"Off", "On"}, "*OEMDataType: DATA", true);
    d += DefaultsFeature("MenuPick", {"First", "Second"});
    d += DefaultsFeature("BelowPick", {"Near", "Far"});
    d += DefaultsFeature("Finisher", {"No", "Yes"},
                         "*Featuretype: PRINTER_PROPERTY\n"
                         "    *OEMDataType: DATA");
    // Has a default but is marked NODATA, and that alone keeps it out of the reset.
    d += DefaultsFeature("Preview", {"Off", "On"}, "*OEMDataType: NODATA");
    d += DefaultsFeature("HFFont", {"Arial", "Courier"});
    d += DefaultsFeature("Outside", {"Here", "There"});
    // The one feature marked EXTERNAL. The plain page command resets it, while the special pages,
    // function 1646 and paper and output variants and DefaultAll leave it.
    d += DefaultsFeature("Coupled", {"Plain", "Linked"}, "*OEMDataType: EXTERNAL");
    d += DefaultsFeature("PrintPositionBitmap", {"Shown", "Hidden"});
    // Off its default in the DefaultAll test and expected to stay there, because of
    // InvocationFeature.
    d += DefaultsFeature("Opener", {"Closed", "Open"},
                         "*InvocationFeature: True\n"
                         "    *OEMDataType: DATA");
    // The chain a reset sets off: each default moves the next feature off its own.
    d += DefaultsFeature("ChainA", {"A1", "A2"});
    d += DefaultsFeature("ChainB", {"B1", "B2"});
    d += DefaultsFeature("ChainC", {"C1", "C2"});
    // DefaultAll's first three and what their constraints move.
    d += DefaultsFeature("PaperTraySelectionMethod", {"Driver", "Printer"});
    d += DefaultsFeature("MetafileSpool", {"On", "Off"});
    d += DefaultsFeature("DisplayOversizedPaper", {"Off", "On"});
    d += DefaultsFeature("Later", {"L1", "L2"});
    // Has no default of its own, so only the DocProp.OPEN constraint can move it to Opened. That
    // makes it the sign that DefaultAll ran the opening constraints.
    d += DefaultsFeature("OpenFollower", {"Shut", "Opened"}, "*OEMDataType: DATA", true);
    for (const char* never : kNeverReset)
        if (std::string(never) != "IsEnableChangeHF")
            d += DefaultsFeature(never, {"D", "X"});
    d += "*Feature: Title\n{\n    *DefaultOption: Report\n    *OEMDataType: DATA\n"
         "    *DataType: STR(20)\n}\n";
    d += "*Feature: SpecialPagesSummary\n{\n    *OEMDataType: DATA\n    *DataType: BYTE(8283)\n}\n";
    // A string without a default, which DefaultAll empties, unlike Staple, whose options leave it
    // no empty value to take.
    d += "*Feature: Note\n{\n    *OEMDataType: DATA\n    *DataType: STR(20)\n}\n";
    // NODATA, yet expected to return to 0000 under DefaultAll and the paper and output variant;
    // the other page commands leave it alone.
    d += "*Feature: SecurePrintPasscode\n{\n    *DefaultOption: 0000\n    *OEMDataType: NODATA\n"
         "    *DataType: STR(8)\n}\n";
    // A default can push another feature off its own: ChainA.A1 sets ChainB to B2, and ChainB.B1
    // sets ChainC to C2. In the same way DisplayOversizedPaper.Off sets Later to L2, which shows
    // whether Later is reset before or after it.
    d += R"(*ConstraintsArray: Chain
{
    *Constraint: LIST(ChainA.A1, SILENTCHANGE, ChainB.B2)
    *Constraint: LIST(ChainB.B1, SILENTCHANGE, ChainC.C2)
    *Constraint: LIST(DisplayOversizedPaper.Off, SILENTCHANGE, Later.L2)
    *Constraint: LIST(DocProp.OPEN, SILENTCHANGE, OpenFollower.Opened)
}
*Tab: TAB_Paper
{
    *Resource: RESDLL.Lay.400
)";
    // The chain is listed backwards, C before B before A. Taken in this order, a pass has already
    // gone by B when resetting A moves it, so a second pass is needed; listed forwards, one pass
    // would do. Outside is missing here because no control may show it.
    for (const char* feature : {"ChainC", "ChainB", "ChainA", "Duplex", "Staple", "Finisher",
                                "Preview", "HFFont", "Coupled", "PrintPositionBitmap", "Title"})
        d += Control("CheckBox", std::string("CHK_") + feature, feature);
    d += "    *Menu: MN_Paper\n    {\n        *MenuItem: MI_Pick\n        {\n"
         "            *Feature: MenuPick\n        }\n    }\n}\n";
    d += "*Dialog: DLG_More\n{\n    *Resource: RESDLL.Lay.402\n" +
         Control("CheckBox", "CHK_Below", "BelowPick") + "}\n";
    // Places DLG_More below TAB_Paper. BelowPick belongs to the page only through this link, which
    // is what the RDK cases test.
    d += "*LayoutHierarchy: DOCPROP\n{\n    *Tab: TAB_Paper\n    {\n        *Dialog: DLG_More\n"
         "    }\n}\n";
    return d;
}

class RestoreDefaultsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(f.ready); }

    // Every feature of `values` set, the command run, and the values read back.
    Values Run(const Values& changes, CUICommand& command)
    {
        // Written to the model directly and not through f.data, in the order of the feature names,
        // as the map is sorted.
        for (const auto& [feature, option] : changes)
            f.model->Set(feature, option);
        EXPECT_EQ(command.Execute(), 1);
        // Only the features named in the changes are read back, so an expected map that is
        // compared whole needs exactly the same keys.
        Values read;
        for (const auto& [feature, option] : changes)
            read[feature] = f.Setting(feature);
        return read;
    }

    QvTest::CDisplayFixture f{DefaultsDescription()};
    // The commands take the address of this string, so it is a member and lives as long as the
    // test.
    const std::string m_page = "TAB_Paper";
};

// Everything off its default on the tab and around it.
const Values kAllChanged = {{"Duplex", "LongEdge"},
                            {"Staple", "On"},
                            {"MenuPick", "Second"},
                            {"BelowPick", "Far"},
                            {"Finisher", "Yes"},
                            {"Preview", "On"},
                            {"HFFont", "Courier"},
                            {"Outside", "There"},
                            {"Coupled", "Linked"},
                            {"Title", "Draft"},
                            {"PrintPositionBitmap", "Hidden"}};

// Takes its first map by value and returns the altered copy, so the shared constants stay as they
// are. On a feature both maps have, the second wins: With(kAllChanged, {{"Finisher", "No"}})
// differs from kAllChanged in Finisher alone.
Values With(Values values, const Values& changes)
{
    for (const auto& [feature, option] : changes)
        values[feature] = option;
    return values;
}

TEST_F(RestoreDefaultsTest, PageDefaultResetsWhatThePageShows)
{
    // What stays changed: no default (Staple), no data (Preview), not on the page (Outside).
    const Values kept = {{"Staple", "On"}, {"Preview", "On"}, {"Outside", "There"}};
    // Finisher is listed with its changed value Yes: the page shows it, but as a printer property
    // it is not reset from a document sheet.
    const Values pageReset = {{"Duplex", "None"},
                              {"MenuPick", "First"},
                              {"BelowPick", "Near"},
                              {"HFFont", "Arial"},
                              {"Coupled", "Plain"},
                              {"Title", "Report"},
                              {"PrintPositionBitmap", "Shown"},
                              {"Finisher", "Yes"}};
    // Each case names only what differs from the two maps above. A locked header keeps HFFont at
    // Courier, RDK keeps BelowPick at Far because DLG_More is not followed, and on the printer
    // sheet Finisher is the only feature that moves.
    const struct
    {
        const char* name;
        Values settings;
        int32_t sheet;
        Values expected;
    } cases[] = {
        {"document sheet",
         {{"PDLKind", "PCL"}, {"IsEnableChangeHF", "False"}},
         kDocumentSheet,
         With(kept, pageReset)},
        {"header and footer locked",
         {{"PDLKind", "PCL"}, {"IsEnableChangeHF", "True"}},
         kDocumentSheet,
         With(With(kept, pageReset), {{"HFFont", "Courier"}})},
        {"RDK: the tab's own children only",
         {{"PDLKind", "RDK"}, {"IsEnableChangeHF", "False"}},
         kDocumentSheet,
         With(With(kept, pageReset), {{"BelowPick", "Far"}})},
        {"printer sheet: printer properties only",
         {{"PDLKind", "PCL"}, {"IsEnableChangeHF", "False"}},
         kDeviceSheet,
         With(kAllChanged, {{"Finisher", "No"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The model keeps its values from one case to the next, so every case states both
        // settings, even those equal to the case before.
        for (const auto& [feature, option] : c.settings)
            f.model->Set(feature, option);
        CUICmd_Default command(&f.data, c.sheet, &m_page);
        // The maps are compared whole, so a feature that is reset when it should keep its value
        // fails the test as well.
        EXPECT_EQ(Run(kAllChanged, command), With(kAllChanged, c.expected));
    }
}

TEST_F(RestoreDefaultsTest, SecondPassRunsAndAThirdNever)
{
    f.model->Set("PDLKind", "PCL");
    // Starting from A2, B1 and C1, the first pass finds C and B at their defaults and resets A to
    // A1, whose constraint moves B to B2. The second pass resets B to B1, and that moves C to C2.
    // A third pass would bring C back to C1, so the C2 expected below proves that there is none.
    CUICmd_Default command(&f.data, kDocumentSheet, &m_page);
    // A1 moves B off its default (the second pass puts it back), B1 moves C off (no third pass).
    EXPECT_EQ(Run({{"ChainA", "A2"}, {"ChainB", "B1"}, {"ChainC", "C1"}}, command),
              (Values{{"ChainA", "A1"}, {"ChainB", "B1"}, {"ChainC", "C2"}}));
}

TEST_F(RestoreDefaultsTest, VariantsLeaveOutOrAddTheirFeatures)
{
    f.model->Set("PDLKind", "PCL");
    // All five are off their defaults. SpecifySecurePrintUserID is set for the commands to see but
    // is not compared afterwards.
    const Values changes = {{"Coupled", "Linked"},
                            {"PrintPositionBitmap", "Hidden"},
                            {"SecurePrintPasscode", "1234"},
                            {"SpecifySecurePrintUserID", "EnterName"},
                            {"Duplex", "LongEdge"}};
    using Make = std::function<std::unique_ptr<CUICommand>(IDataMgr*, const std::string*)>;
    // The variants differ from the plain command in a feature or two: print position leaves
    // PrintPositionBitmap, function 1646 leaves Coupled, and paper and output leaves Coupled but
    // adds SecurePrintPasscode.
    const struct
    {
        const char* name;
        Make make;
        Values expected;
    } cases[] = {
        {"page",
         [](IDataMgr* d, const std::string* t) {
             return std::make_unique<CUICmd_Default>(d, kDocumentSheet, t);
         },
         {{"Coupled", "Plain"}, {"PrintPositionBitmap", "Shown"}, {"SecurePrintPasscode", "1234"}}},
        {"print position",
         [](IDataMgr* d, const std::string* t) {
             return std::make_unique<CUICmd_Default_PrintPosition>(d, kDocumentSheet, t);
         },
         {{"Coupled", "Plain"},
          {"PrintPositionBitmap", "Hidden"},
          {"SecurePrintPasscode", "1234"}}},
        {"function 1646",
         [](IDataMgr* d, const std::string* t) {
             return std::make_unique<CUICmd_Default_FuncID1646>(d, kDocumentSheet, t);
         },
         {{"Coupled", "Linked"},
          {"PrintPositionBitmap", "Shown"},
          {"SecurePrintPasscode", "1234"}}},
        {"paper and output",
         [](IDataMgr* d, const std::string* t) {
             return std::make_unique<CUICmd_Default_PaperOutput>(d, kDocumentSheet, t);
         },
         {{"Coupled", "Linked"},
          {"PrintPositionBitmap", "Shown"},
          {"SecurePrintPasscode", "0000"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto command = c.make(&f.data, &m_page);
        const Values read = Run(changes, *command);
        // Compares only the features a case names, unlike the tests that compare whole maps.
        for (const auto& [feature, option] : c.expected)
            EXPECT_EQ(read.at(feature), option) << feature;
        // Duplex is an ordinary feature of the page and returns to its default under every
        // variant, which shows that the command did run its reset.
        EXPECT_EQ(read.at("Duplex"), "None");
    }
}

TEST_F(RestoreDefaultsTest, TabNamesBelowUnderRdkOnlyForT014)
{
    f.model->Set("PDLKind", "RDK");
    // The plain command leaves BelowPick at Far under RDK, as the table above expects; this one
    // still follows the hierarchy down to DLG_More.
    CUICmd_Default_T014 command(&f.data, kDocumentSheet, &m_page);
    EXPECT_EQ(Run({{"BelowPick", "Far"}}, command).at("BelowPick"), "Near");
}

TEST_F(RestoreDefaultsTest, SpecialPagesDefaultKeepsOutsideValuesOfATabButNotTheHeaderLock)
{
    f.model->Set("PDLKind", "PCL");
    // With the lock on, the plain command keeps HFFont at Courier. Here Arial is expected, so this
    // variant ignores the lock.
    f.model->Set("IsEnableChangeHF", "True");
    CUICmd_Default_SP command(&f.data, kDocumentSheet, &m_page);
    EXPECT_EQ(Run({{"Coupled", "Linked"}, {"HFFont", "Courier"}, {"Duplex", "LongEdge"}}, command),
              (Values{{"Coupled", "Linked"}, {"HFFont", "Arial"}, {"Duplex", "None"}}));
}

TEST_F(RestoreDefaultsTest, DefaultAllResetsTheSheet)
{
    // Later starts at its default L1, so any other value at the end comes from the constraint on
    // DisplayOversizedPaper and not from this set-up.
    Values changes = With(kAllChanged, {{"Note", "scribble"},
                                        {"Opener", "Open"},
                                        {"Later", "L1"},
                                        {"MetafileSpool", "Off"},
                                        {"DisplayOversizedPaper", "On"},
                                        {"SpecifySecurePrintUserID", "EnterName"},
                                        {"SecurePrintPasscode", "1234"},
                                        {"OpenFollower", "Shut"}});
    // These go in at X and appear in no map of resets, so each must still read X at the end.
    for (const char* never : kNeverReset)
        if (std::string(never) != "IsEnableChangeHF")
            changes[never] = "X";
    // Later shows the order on a document sheet: DisplayOversizedPaper goes from On to Off and its
    // constraint sets L2, then Later's own reset brings L1 back. Staple, Finisher, Preview, Opener
    // and SpecifySecurePrintUserID are absent because they keep their changed values.
    const Values reset = {{"Duplex", "None"},
                          {"MenuPick", "First"},
                          {"BelowPick", "Near"},
                          {"Outside", "Here"},
                          {"Title", "Report"},
                          {"Coupled", "Linked"},
                          {"PrintPositionBitmap", "Shown"},
                          {"HFFont", "Arial"},
                          {"Note", ""},
                          {"Later", "L1"},
                          {"MetafileSpool", "On"},
                          {"DisplayOversizedPaper", "Off"},
                          {"SecurePrintPasscode", "0000"}};
    const struct
    {
        const char* name;
        std::string hfLock;
        int32_t sheet;
        Values expected;
    } cases[] = {
        {"document sheet", "False", kDocumentSheet,
         With(With(changes, reset), {{"OpenFollower", "Opened"}})},
        {"header and footer locked", "True", kDocumentSheet,
         With(With(changes, reset), {{"OpenFollower", "Opened"}, {"HFFont", "Courier"}})},
        // The first three are reset on either sheet, before the others: Later keeps what their
        // constraints gave it, as it is no printer property.
        {"printer sheet", "False", kDeviceSheet,
         With(changes, {{"Finisher", "No"},
                        {"MetafileSpool", "On"},
                        {"DisplayOversizedPaper", "Off"},
                        {"Later", "L2"},
                        {"SecurePrintPasscode", "0000"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set apart from the changes, as it varies by case and Run would otherwise overwrite it
        // with one value for all.
        f.model->Set("IsEnableChangeHF", c.hfLock);
        CUICmd_DefaultAll command(&f.data, c.sheet);
        EXPECT_EQ(Run(changes, command), c.expected);
        // The lock is itself among the features never reset. The case with True shows this, since
        // its default is False.
        EXPECT_EQ(f.Setting("IsEnableChangeHF"), c.hfLock);
    }
}

// A job's special pages that say what was done to them.
class CDefaultsSpecialPages final : public ISpecialPagesList
{
public:
    void LoadFromSettings(IDataMgr& /*data*/) override { ++loads; }
    // Answers whether there was anything to delete, and the command's further steps depend on that
    // answer.
    bool DeleteAll() override
    {
        const bool held = pages != 0;
        pages = 0;
        return held;
    }
    void SetUpdateState(int value) override { state = value; }
    // The bytes are a fixed filler; the tests count only how often they are asked for.
    std::vector<unsigned char> SerializeSpecialPages() const override
    {
        ++serialized;
        return {1, 2, 3};
    }

    int pages = 0;
    int loads = 0;
    int state = 0;
    // Mutable because the method that counts here is const.
    mutable int serialized = 0;
};

// At namespace scope, so the lambda registered below can return a reference to it without
// capturing anything, and the object outlives the registration.
CDefaultsSpecialPages g_defaultsSpecialPages;

TEST_F(RestoreDefaultsTest, SpecialPagesAreEmptiedAndRewrittenOnlyWhenTheyHeldSome)
{
    // The number that selects a list is ignored: whichever one the command asks for, it gets this
    // object.
    RegisterSpecialPagesLists([](int) -> ISpecialPagesList& { return g_defaultsSpecialPages; });
    for (const int pages : {3, 0}) {
        SCOPED_TRACE(pages);
        // A fresh object clears the counters of the round before; the number of pages is set after
        // that, or it would be lost.
        g_defaultsSpecialPages = CDefaultsSpecialPages();
        g_defaultsSpecialPages.pages = pages;
        EXPECT_EQ(CUICmd_DefaultAll(&f.data, kDocumentSheet).Execute(), 1);
        EXPECT_EQ(g_defaultsSpecialPages.pages, 0);
        // The settings are loaded in both rounds, since the command can only learn from the loaded
        // list whether it holds pages.
        EXPECT_EQ(g_defaultsSpecialPages.loads, 1);
        // With 3 pages the emptied list is written back once and its state becomes 6. With none,
        // nothing is serialised and the state keeps its initial 0.
        EXPECT_EQ(g_defaultsSpecialPages.serialized, pages != 0 ? 1 : 0);
        EXPECT_EQ(g_defaultsSpecialPages.state, pages != 0 ? 6 : 0);
    }
    // The registration is global, so it is taken back for the tests that run later.
    RegisterSpecialPagesLists(nullptr);
}

class DefaultsButtonTest : public QvTest::CGenericControlsTest
{};

TEST_F(DefaultsButtonTest, TheDefaultsButtonResetsItsDialog)
{
    // Marks Duplex as a feature with data, which the reset requires, as the NODATA feature Preview
    // shows above. The key is spelled with its star and colon.
    f.model->At("Duplex").attributes["*OEMDataType:"] = {"DATA"};
    ASSERT_NE(f.Open(), nullptr);
    // Moved off its default only after the dialog is open, so None at the end has to come from the
    // button.
    ASSERT_EQ(f.data.SetCurrentOptionString("Duplex", "LongEdge"), S_OK);
    // Clicks the middle of item 2002, the defaults button, as a user would. The messages are
    // pumped afterwards so that whatever the click has posted is handled before the setting is
    // read.
    ASSERT_TRUE(QvEmu::ClickAt(CentreOf(GetDlgItem(f.window, 2002))));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(f.Setting("Duplex"), "None");
}

} // namespace
