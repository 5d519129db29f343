// The sheet's first-open work on the tests' description: it runs once a sheet, loads from the
// host kind's store, and the opening checks repair the settings that may not stand.
#include "ui/sheet/SheetInit.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/constraints/CCstMessage.h"
#include "ui/process/HostDetection.h"
#include "platform/WinNls.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuUser.h"
#include "tests/ui/sheet/DisplayFixture.h"

namespace {

using namespace Qvpf;
using Settings = std::vector<std::pair<std::string, std::string>>;

// The settings the checks read, as a plain document sheet has them.
void AddSheetSettings(QvTest::CDisplayFixture& fixture)
{
    // Starting values that each test overrides in part. The job is a normal print, the passcode is
    // empty against a minimum of four digits, and eco printing is off.
    const Settings features = {{"JobType", "NormalPrint"},
                               {"pfsst_AccountingType", "None"},
                               {"PDLKind", "RDK"},
                               {"SecurePrintUserID", "user"},
                               {"SecurePrintPasscode", ""},
                               {"MinDigitPasscode", "4"},
                               {"PaperTraySelectionMethod", "Driver"},
                               {"DefaultSource", "FormSource"},
                               {"InputBin", "Tray1"},
                               {"HeaderFooterLimit", "Off"},
                               {"IsEnableChangeHF", "False"},
                               {"DecimalComma", "."},
                               {"FernlowPrint", "Off"}};
    for (const auto& [feature, value] : features)
        fixture.model->AddFeature(feature, {}, value);
    fixture.model->Set("Copies", "1");
}

// The base class opens the fixture f first, because the settings are added to its model. Tests
// that need a second, untouched sheet build their own fixture and must call AddSheetSettings
// themselves.
class SheetInitTest : public QvTest::CDisplayTest
{
protected:
    void SetUp() override
    {
        CDisplayTest::SetUp();
        AddSheetSettings(f);
    }
};

TEST_F(SheetInitTest, RunsOncePerSheetFromTheHostKindsStore)
{
    // The model starts with "." as its decimal separator, so finding "," after the opening shows
    // that it was taken from the locale.
    ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_SDECIMAL, u","));
    f.display->InitSheet(true, f.window);
    EXPECT_EQ(f.model->loads, (std::vector<SettingsStoreKind>{kHostNoSheet}));
    EXPECT_EQ(f.info.window, f.window);
    EXPECT_EQ(f.Setting("DecimalComma"), ",");
    // A second page of the same sheet: nothing.
    f.model->Set("DecimalComma", ".");
    // The setting was put back to "." while the locale still says ",". Had the work run again, the
    // setting would be "," and the model would have a second load.
    f.display->InitSheet(true, f.window);
    EXPECT_EQ(f.model->loads.size(), 1u);
    EXPECT_EQ(f.Setting("DecimalComma"), ".");
    // Without `once` it runs again; a separator of two characters is not taken.
    ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_SDECIMAL, u",,"));
    // The second load proves that the work ran, so the unchanged "." means that ",," was refused
    // and not merely left unread.
    f.display->InitSheet(false, f.window);
    EXPECT_EQ(f.model->loads.size(), 2u);
    EXPECT_EQ(f.Setting("DecimalComma"), ".");
}

TEST_F(SheetInitTest, OpeningChecksRepairWhatMayNotStand)
{
    // Each row lays its input over the values from AddSheetSettings and names the settings to
    // compare afterwards. With a minimum of 4, the passcode "123" drops the job to NormalPrint
    // without a message, while "1234" keeps SecurePrint. A missing user id keeps SecurePrint for
    // the moment and queues a message instead.
    const struct
    {
        const char* name;
        Settings in;
        // Put into the model before the opening. It matters to the tray rows: with an
        // application's tray choice, 3 turns InputBin into Auto, while 1 leaves Tray1.
        SettingsStoreKind lastStore;
        int32_t sheet;
        // Only the settings listed here are compared; a row says nothing about the others.
        Settings out;
        size_t messages; // queued for the page
    } cases[] = {
        {"sample print of one copy",
         {{"JobType", "SamplePrint"}, {"pfsst_AccountingType", "Simple"}},
         10,
         kDocumentSheet,
         {{"JobType", "SamplePrint"}},
         1},
        {"sample print of two copies",
         {{"JobType", "SamplePrint"}, {"pfsst_AccountingType", "Simple"}, {"Copies", "2"}},
         10,
         kDocumentSheet,
         {{"JobType", "SamplePrint"}},
         0},
        {"secure print without its user id",
         {{"JobType", "SecurePrint"}, {"SecurePrintUserID", ""}, {"SecurePrintPasscode", "1234"}},
         10,
         kDocumentSheet,
         {{"JobType", "SecurePrint"}},
         1},
        {"a device sheet checks no job type",
         {{"JobType", "SamplePrint"}, {"pfsst_AccountingType", "Simple"}},
         10,
         kDeviceSheet,
         {{"JobType", "SamplePrint"}},
         0},
        {"passcode shorter than the minimum",
         {{"JobType", "SecurePrint"}, {"SecurePrintPasscode", "123"}},
         10,
         kDocumentSheet,
         {{"JobType", "NormalPrint"}},
         0},
        {"passcode of the minimum",
         {{"JobType", "SecurePrint"}, {"SecurePrintPasscode", "1234"}},
         10,
         kDocumentSheet,
         {{"JobType", "SecurePrint"}},
         0},
        {"application's tray from document properties",
         {{"PaperTraySelectionMethod", "Application"}},
         3,
         kDocumentSheet,
         {{"InputBin", "Auto"}},
         0},
        {"application's tray from the driver's store",
         {{"PaperTraySelectionMethod", "Application"}},
         1,
         kDocumentSheet,
         {{"InputBin", "Tray1"}},
         0},
        {"eco printing to an output size it does not allow",
         {{"FernlowPrint", "On"}, {"OutputPaperSize", "A3"}},
         10,
         kDocumentSheet,
         {{"OutputPaperSize", "SameAsPaperSize"}, {"FernlowPrint", "Off"}},
         0},
        {"eco printing on a paper it cannot take",
         {{"FernlowPrint", "On"}, {"OutputPaperSize", "A4"}, {"PaperSize", "Postcard"}},
         10,
         kDocumentSheet,
         {{"PaperSize", "A4"}, {"FernlowPrint", "On"}},
         0},
        {"eco printing on the document's own paper",
         {{"FernlowPrint", "On"}, {"PaperSize", "Postcard"}},
         10,
         kDocumentSheet,
         {{"PaperSize", "Postcard"}},
         0},
        {"no eco printing",
         {{"OutputPaperSize", "A3"}, {"PaperSize", "Postcard"}},
         10,
         kDocumentSheet,
         {{"OutputPaperSize", "A3"}, {"PaperSize", "Postcard"}},
         0},
        {"limited header and footer without administration",
         {{"HeaderFooterLimit", "On"}},
         10,
         kDeviceSheet,
         {{"IsEnableChangeHF", "True"}},
         0},
        {"limited header and footer under PostScript",
         {{"HeaderFooterLimit", "On"}, {"PDLKind", "PS"}},
         10,
         kDeviceSheet,
         {{"IsEnableChangeHF", "False"}},
         0},
    };
    // A fresh fixture for each row is needed because InitSheet with `once` does its work a single
    // time per sheet, and because settings from one row would leak into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QvTest::CDisplayFixture g;
        ASSERT_TRUE(g.ready);
        ASSERT_NE(g.Open(), nullptr);
        AddSheetSettings(g);
        // The row's values go in after the common ones, which they override, and before InitSheet,
        // which reads them.
        for (const auto& [feature, value] : c.in)
            g.model->Set(feature, value);
        g.model->lastStore = c.lastStore;
        g.info.sheetKind = c.sheet;
        g.display->InitSheet(true, g.window);
        for (const auto& [feature, value] : c.out)
            EXPECT_EQ(g.Setting(feature), value) << feature;
        // This must stop the test on a mismatch, since the code below takes the first message by
        // index.
        ASSERT_EQ(g.display->PendingMessages().size(), c.messages);
        // Up to here the job type still has the value the row expects, such as SamplePrint; the
        // change to NormalPrint comes with Show, not with the opening.
        if (c.messages == 1) {
            // Showing the message makes the normal print.
            (void)g.display->PendingMessages()[0]->Show();
            EXPECT_EQ(g.Setting("JobType"), "NormalPrint");
        }
    }
}

TEST_F(SheetInitTest, OpeningEventsWriteTheirSolutionsOrMakeTheSheetReadOnly)
{
    // Both events' solutions are written.
    f.display->InitSheet(true, f.window);
    // No setting was changed by this test beforehand, so these values and the unchanged right to
    // edit are the result of an opening without conflict.
    EXPECT_EQ(f.Setting("Locked"), "B");
    EXPECT_EQ(f.Setting("Tray"), "Big");
    EXPECT_EQ(f.info.mayChange, 1);

    // The tray is locked small by the customisation, and a small tray touches a printer
    // property: the document conflicts with the printer. The sheet becomes read-only, tells the
    // user, and the later checks do not run.
    QvTest::CDisplayFixture g;
    ASSERT_TRUE(g.ready);
    ASSERT_NE(g.Open(), nullptr);
    AddSheetSettings(g);
    // The customisation and the tray's attributes must be in place before InitSheet, which acts on
    // them while it opens the sheet.
    g.model->customized = true;
    g.model->At("Tray").attributes["*CustomizeFlag:"] = {"NotChange"};
    g.model->At("Tray").attributes["DefaultOption"] = {"Small"};
    g.model->Set("JobType", "SecurePrint");
    // One digit is below the minimum of 4, which in the table above turns the job into
    // NormalPrint. The job type staying SecurePrint at the end is therefore the sign that the
    // passcode check was never reached.
    g.model->Set("SecurePrintPasscode", "1");
    // Clears boxes shown earlier, so that the count of one below belongs to this opening alone.
    QvEmu::ResetBoxes();
    g.display->InitSheet(true, g.window);
    EXPECT_EQ(g.Setting("Tray"), "Small");
    EXPECT_EQ(g.info.mayChange, 0);
    EXPECT_EQ(QvEmu::ShownBoxes().size(), 1u);
    EXPECT_EQ(g.Setting("JobType"), "SecurePrint");
}

// The record of an application's document properties.
class CApplicationInfo : public Qvpf::CSystemUIInfo
{
public:
    // The host kind is set in a derived class and decides which store the opening loads from.
    CApplicationInfo() { m_hostKind = Qvpf::kHostApplicationDocument; }
};

TEST_F(SheetInitTest, AnApplicationsConflictingValueGoesBackToThePrintersOwn)
{
    CApplicationInfo info;
    info.mayChange = 1;
    // A second display over the fixture's own data: it has its own record, but its changes show in
    // f.model and f.Setting. The fixture's display is not opened here, so the load recorded below
    // comes from this one.
    QvTest::CTestDialogDisplay display(&info, &f.data, "DLG_Test", true);
    // The application's postcard breaks a rule (never two-sided): it goes back to the printer's
    // own paper. Two-sided alone breaks none and stays.
    f.model->Set("PaperSize", "Postcard");
    f.model->Set("Duplex", "LongEdge");
    QvEmu::ResetBoxes();
    display.InitSheet(true, f.window);
    // The first test expects kHostNoSheet at this point; the different record alone leads to this
    // store.
    EXPECT_EQ(f.model->loads, (std::vector<SettingsStoreKind>{kHostApplicationDocument}));
    EXPECT_EQ(f.Setting("PaperSize"), "A4");
    EXPECT_EQ(f.Setting("Duplex"), "LongEdge");
}

TEST_F(SheetInitTest, TheDeviceIsAskedOnlyWhenTheFeatureSetsSwitchIsOn)
{
    f.model->AddFeature("pfsst_FeatureSet", {}, "QV");
    f.model->AddFeature("IsIEProtectedProcess", {}, "False");
    f.model->AddFeature("GetTrayInfomation", {}, "On");
    // This stays Off and GetTrayInfomation stays On for all rows, so the differences between rows
    // come from the feature set and the protected process only.
    f.model->AddFeature("BiDirectionalCommunication", {}, "Off");
    const struct
    {
        const char* featureSet;
        const char* protectedProcess;
        // QV and IBG are enabled, MN and XX are not. The last row repeats QV with a protected
        // process, which is enough to refuse it.
        bool enabled;
    } cases[] = {{"QV", "False", true},
                 {"IBG", "False", true},
                 {"MN", "False", false},
                 {"XX", "False", false},
                 {"QV", "True", false}};
    // All rows share one model, so both varying settings are written each time. The answer has to
    // follow the current settings: QV gives true in the first row and false in the last.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.featureSet) + " " + c.protectedProcess);
        f.model->Set("pfsst_FeatureSet", c.featureSet);
        f.model->Set("IsIEProtectedProcess", c.protectedProcess);
        EXPECT_EQ(IsBidiCommunicationEnabled(f.data), c.enabled);
    }
}

} // namespace
