// The installed-options query against the scripted device on the sample printer: what each entry
// point leaves in the settings, the mapping of the device's answers onto options and trays, and
// the lock check.
#include "ui/options/CADCInfomationControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/util/TrayNumbers.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuSpooler.h"
#include "platform/emu/EmuUser.h"
#include "tests/ui/options/AdcStandIn.h"
#include "tests/ui/options/InstalledOptionsTestData.h"
#include "tools/sample/SamplePrinter.h"

namespace {

using QvpfTest::CAdcStandIn;

// One answer of the scripted device.
struct DeviceValue
{
    const char* name;
    int index;
    // What the library call returns, apart from the value it delivers. The cases use 0 and 8 for
    // answers whose value is taken.
    int result;
    // The value as text, which the library turns into the entry's type; null when the answer
    // carries none, as with the result 3 for InTrayExistSTM.
    const char* text;
};

// Holds the opened sample printer, the loaded library and the data the query reads and writes.
// Tests with a table call SetUp and TearDown themselves around each case, so a case starts with
// fresh settings and an empty call record. Both methods must therefore stand being run again:
// gtest calls SetUp once before the body and TearDown once after it in addition.
class CADCInfomationControlQueryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The SetUp that gtest ran before the test body is still in force when a loop makes its
        // first call; without this the open printer handle would be overwritten and lost.
        if (m_printer != nullptr)
            TearDown();
        // Tests count the message boxes shown, so the count has to start at none for each case.
        QvEmu::ResetBoxes();
        m_data = std::make_unique<QvpfTest::CQueryTestData>();
        ASSERT_EQ(QvSample::InstallSamplePrinter(), ERROR_SUCCESS);
        std::u16string name(QvSample::kPrinterName);
        ASSERT_TRUE(OpenPrinterW(name.data(), &m_printer, nullptr));
        // The library is loaded from the driver folder, where the query looks for the name given
        // under "*DriverADCDLL:". Both then share one module, and the scripts and the call record
        // apply to the query's calls. The copy below narrows each UTF-16 unit to one char, which
        // holds for an ASCII path.
        const std::u16string folder = QvEmu::DriverFolder() + u"\\QVZADC.dll";
        // Constructing the object resets the library's script, device answers and call record, so
        // nothing of the case before is left.
        m_adc.emplace(std::string(folder.begin(), folder.end()));
        ASSERT_NE(m_adc->module, nullptr);
        Data().printer = m_printer;
        // The query takes the library's name and the other DLL names from these keywords; the
        // object ID comes back as the last part of the text sent with QVZADC_SelectDevice.
        Data().description = {{"*DriverADCDLL:", "QVZADC.dll"},
                              {"*AddResoDLL:", "QVZADCRes.dll"},
                              {"*DeviceDLL:", "QVZVantorC7.dll"},
                              {"*SysObjectID:", "1.3.6.1.4.1.32473.2"}};
        // The texts of 30107 and 30108 are those the tests expect in ADCResult after a query that
        // worked and one that failed.
        Data().strings = {{8308, u"1041"}, {30107, u"Query done"}, {30108, u"Query failed"}};
        // The assignment replaces the whole map. The stored address ends in 7 and the one the
        // device answers ends in 9, so a test can tell which of them a query used.
        Settings() = {{"NetworkAddress", "192.0.2.7"},
                      {"CommunityName", "public"},
                      {"pfsst_FeatureSet", "QV"}};
    }
    void TearDown() override
    {
        // Safe to repeat: resetting an empty optional does nothing, and the null handle below
        // skips the close.
        m_adc.reset();
        if (m_printer != nullptr)
            ClosePrinter(m_printer);
        // The null marks the fixture as torn down, for SetUp as well as for a second TearDown.
        m_printer = nullptr;
    }

    std::map<std::string, std::string>& Settings() { return Data().manager.settings; }
    // Gives "(none)" for a key that was not written, so a test can tell it from one written as an
    // empty string.
    std::string Setting(const std::string& name)
    {
        const auto found = Settings().find(name);
        return found != Settings().end() ? found->second : "(none)";
    }
    void Device(const std::vector<DeviceValue>& values)
    {
        for (const DeviceValue& v : values)
            m_adc->Device(v.name, v.index, v.result, v.text);
    }
    // The library calls of one entry point, in order, with their name texts.
    std::vector<std::string> TextsOf(const std::string& entry) const
    {
        // Keeps the order of the calls and any repeats, so a test can check how often an entry ran
        // and which call came first.
        std::vector<std::string> texts;
        for (int i = 0; i < m_adc->Count(); ++i) {
            if (m_adc->EntryOf(i) == entry)
                texts.push_back(m_adc->TextOf(i));
        }
        return texts;
    }
    // The device's address answers, and the option list asked about.
    void AnsweringDevice(std::vector<std::string> installable)
    {
        Device({{"_QVZADC_NetworkAddress", 0, 0, "192.0.2.9"},
                {"_QVZADC_CommunityName", 0, 0, "public"}});
        // Replaces the list. An empty one asks about no installable option, but the address and
        // the trays are still read.
        Data().manager.options["InstallableOptionList"] = std::move(installable);
    }

    // The object is replaced by each SetUp, so a reference or a query built on &Data() must not be
    // used after the next one.
    QvpfTest::CQueryTestData& Data() { return *m_data; }

    std::unique_ptr<QvpfTest::CQueryTestData> m_data;
    // Optional, because the library is loaded during SetUp and must be unloaded again by TearDown,
    // before the fixture itself is destroyed.
    std::optional<CAdcStandIn> m_adc;
    // Null whenever no SetUp is in force; SetUp and TearDown both decide by it.
    HANDLE m_printer = nullptr;
};

// Runs the same explicit query with three results of QVZADC_SelectDevice. With 0 everything is
// applied; with 8 the address and GetTrayInfomation are written as for 0, but no option and no
// capability flag; with 5 the address is emptied and GetTrayInfomation is "Off".
TEST_F(CADCInfomationControlQueryTest, TheExplicitQueryReportsItsOutcomeInTheSettings)
{
    const struct
    {
        // The scripted result of QVZADC_SelectDevice, on which the other columns depend.
        int select;
        const char* result;
        const char* capsChanged;
        const char* bidi;
        const char* address;
    } cases[] = {
        {0, "Query done", "On", "On", "192.0.2.9"},
        // 8 is success, but only an exact 0 applies options and rebuilds the capabilities.
        {8, "Query failed", "(none)", "On", "192.0.2.9"},
        {5, "Query failed", "(none)", "Off", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.select);
        SetUp();
        AnsweringDevice({"HardDisk"});
        Device({{"HardDisk", 0, 0, "1"}});
        // The script goes before the device's answers, so it decides this entry while the values
        // still come from the device.
        m_adc->Script("QVZADC_SelectDevice", c.select);
        Qvpf::CADCInfomationControl query(nullptr, &Data(), 0, true);
        // Not empty at the start, so the case with 5 shows that the query clears it.
        std::string out = "unset";
        query.QueryAndReport(out);
        EXPECT_EQ(Setting("ADCResult"), c.result);
        for (const char* caps :
             {"CapsOtherChanged", "CapsPapersChanged", "CapsInputBinsChanged", "CapsExtentChanged"})
            EXPECT_EQ(Setting(caps), c.capsChanged) << caps;
        EXPECT_EQ(Setting("GetTrayInfomation"), c.bidi);
        EXPECT_EQ(Setting("NetworkAddress"), c.address);
        EXPECT_EQ(out, c.address);
        // The device answers "1" for HardDisk in all three cases; whether it becomes a setting
        // depends on the select result alone.
        EXPECT_EQ(Setting("HardDisk"), c.select == 0 ? "True" : "(none)");
        // The session sends the language from the string DLL and the printer's names.
        const std::vector<std::string> selects = TextsOf("QVZADC_SelectDevice");
        // An ASSERT, because the element is read right after it.
        ASSERT_EQ(selects.size(), 1u);
        EXPECT_EQ(selects[0],
                  "C:\\Jobs\\QVVantorC7.prn|Halden Morvik QV Vantor Color 7|1.3.6.1.4.1.32473.2")
            << "the sample printer's port and driver";
        // The language is the first attribute the session sets.
        EXPECT_EQ(TextsOf("QVZADC_SetAttribute").front(), "_QVZADC_LangId");
        // The session is closed once in each case, also after a select that failed.
        EXPECT_EQ(TextsOf("QVZADC_CloseDevice").size(), 1u);
        TearDown();
    }
}

// Three ways in which no usable library name reaches the query: no string DLL, no keyword, and a
// name that leaves the driver folder. The query then fails before any library call, yet still
// writes its failure and replaces the stored address with an empty one.
TEST_F(CADCInfomationControlQueryTest, WithoutTheLibraryNamedTheQueryOnlyEmptiesTheAddress)
{
    const struct
    {
        const char* what;
        bool stringDll;
        const char* library;
    } cases[] = {
        {"no string DLL", false, "QVZADC.dll"},
        {"no keyword", true, nullptr},
        {"a name that is a path elsewhere", true, "..\\..\\QVZADC.dll"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Data().stringDll = c.stringDll;
        if (c.library == nullptr)
            Data().description.erase("*DriverADCDLL:");
        else
            Data().description["*DriverADCDLL:"] = c.library;
        Qvpf::CADCInfomationControl query(nullptr, &Data(), 0, false);
        std::string out;
        query.QueryAndReport(out);
        // The library is loaded by the fixture, so a call from the query would show up in its
        // record.
        EXPECT_EQ(m_adc->Count(), 0) << "the library is never called";
        // The key is written empty, not removed; Setting would give "(none)" for a removed one.
        EXPECT_EQ(Setting("NetworkAddress"), "");
        EXPECT_EQ(Setting("ADCResult"), "Query failed");
        EXPECT_EQ(Setting("CapsOtherChanged"), "(none)");
        TearDown();
    }
}

// The quick mode gives back the stored address without asking the device for its own, but still
// applies the installable options. It does not set the capability flag that the explicit query
// sets.
TEST_F(CADCInfomationControlQueryTest, TheSheetStartKeepsTheStoredAddressAndAppliesTheOptions)
{
    AnsweringDevice({"HardDisk"});
    // An answer of "0" is applied as "False", unlike a value the device lacks, which leaves
    // HardDisk unwritten.
    Device({{"HardDisk", 0, 0, "0"}});
    Qvpf::CADCInfomationControl query(nullptr, &Data(), 0, true);
    std::string out;
    EXPECT_EQ(query.Run(Qvpf::kAdcModeQuick, out), 0);
    EXPECT_EQ(out, "192.0.2.7");
    EXPECT_EQ(Setting("NetworkAddress"), "192.0.2.7");
    // Has to stand before the second Run, whose address read adds to the same call record.
    EXPECT_TRUE(TextsOf("QVZADC_GetValueString").empty()) << "the device's address is not read";
    EXPECT_EQ(Setting("HardDisk"), "False");
    EXPECT_EQ(Setting("CapsOtherChanged"), "(none)");
    // The address-only mode applies nothing.
    out.clear();
    // The same query object can run again in another mode. This time the address comes from the
    // device, hence the 9 at its end.
    EXPECT_EQ(query.Run(Qvpf::kAdcModeAddressOnly, out), 0);
    EXPECT_EQ(out, "192.0.2.9");
}

// Tries an address and a community that are not the stored ones. After the failing select the
// stored address is back; after the good one the setting holds the address the device answered,
// not the one that was passed in.
TEST_F(CADCInfomationControlQueryTest, QueryDeviceLeavesTheSettingsAsTheyWereUnlessTheDeviceAnswers)
{
    for (const int select : {5, 0}) {
        SCOPED_TRACE(select);
        SetUp();
        AnsweringDevice({});
        m_adc->Script("QVZADC_SelectDevice", select);
        Qvpf::CADCInfomationControl query(nullptr, &Data(), 0, true);
        EXPECT_EQ(query.QueryDevice("198.51.100.4", "private"), select);
        EXPECT_EQ(Setting("NetworkAddress"), select == 0 ? "192.0.2.9" : "192.0.2.7");
        // The device's community is not read, as the list of string reads below shows, so this is
        // the stored value, and the "private" given for the attempt leaves no trace.
        EXPECT_EQ(Setting("CommunityName"), "public");
        EXPECT_EQ(Setting("CapsExtentChanged"), select == 0 ? "On" : "(none)");
        // The session tried the given address with the given community.
        const std::vector<std::string> attributes = TextsOf("QVZADC_SetAttribute");
        EXPECT_NE(std::find(attributes.begin(), attributes.end(), "_QVZADC_EWSTryAddress"),
                  attributes.end());
        // One address read after the good select and none after the failed one: the vector is
        // built with one or zero copies of the name.
        EXPECT_EQ(TextsOf("QVZADC_GetValueString"),
                  std::vector<std::string>(select == 0 ? 1 : 0, "_QVZADC_NetworkAddress"));
        TearDown();
    }
}

// Finisher is locked to its default None. Type 2 would move it, so the query stops with 1 and one
// message box, and writes neither Finisher nor Stacker; type 1 means None, agrees with the lock,
// and lets both be written.
TEST_F(CADCInfomationControlQueryTest, ALockedOptionStopsEveryWriteAndShowsItsMessageOnce)
{
    for (const char* type : {"2", "1"}) {
        SCOPED_TRACE(type);
        SetUp();
        AnsweringDevice({"Finisher", "Stacker"});
        // Stacker has no lock of its own. It is there to show that one locked option holds back
        // the others too, so the lock check must come before the first write.
        Device({{"FinisherType", 0, 0, type}, {"OutTrayHCS", 0, 0, "1"}});
        Data().manager.featureAttributes[{"Finisher", "*CustomizeFlag:"}] = "NotChange";
        Data().manager.featureAttributes[{"Finisher", "DefaultOption"}] = "None";
        Qvpf::CADCInfomationControl query(nullptr, &Data(), 0, false);
        std::string out;
        const bool moves = std::string(type) == "2"; // BFinisher, off the lock's None
        EXPECT_EQ(query.Run(Qvpf::kAdcModeExplicit, out), moves ? 1 : 0);
        // SetUp clears the shown boxes, so the count belongs to this case alone.
        EXPECT_EQ(QvEmu::ShownBoxes().size(), moves ? 1u : 0u);
        EXPECT_EQ(Setting("Finisher"), moves ? "(none)" : "None");
        EXPECT_EQ(Setting("Stacker"), moves ? "(none)" : "True");
        // No tray count was given to the device, so no tray is written in either case.
        EXPECT_EQ(Setting("PaperSize_Tray1"), "(none)");
        TearDown();
    }
}

// The settings an explicit query writes for one device.
struct MappingCase
{
    // Names the case in a failure message.
    const char* what;
    // The options the query asks about. Some settings are written without being listed, such as
    // DualColorPrint in the case with an empty list.
    std::vector<std::string> installable;
    // The answers given on top of the address and community; any other value answers 2.
    std::vector<DeviceValue> device;
    std::map<std::string, std::string> expected; // "(none)": not written
};

// One explicit query per case, comparing just the settings the case names. A value the device
// lacks has two outcomes: some options stay unwritten, as RamDisk does, while others get a fixed
// value, as TwosidedTrimmer gets "False" and HCFTray "None".
TEST_F(CADCInfomationControlQueryTest, TheDevicesAnswersBecomeTheInstallableOptions)
{
    // Some rows need working out. MonopolyMailboxBin 5 is binary 101, bits for mailboxes 1 and 3,
    // so these two become "False" and 2 and 10 "True". The offset of the right top tray is found
    // in steps: of the two output trays the one at index 1 has that name, and OutputOffsetStacking
    // is 1 at the same index. For the number limits, a password length of 99 is written and 100 is
    // not, an address volume of 9999 is and 12345 is not, and a diffusion value of -1 becomes "0"
    // while -10 writes nothing.
    const MappingCase cases[] = {
        {"hard disk",
         {"HardDisk", "RamDisk"},
         {{"HardDisk", 0, 8, "1"}},
         {{"HardDisk", "True"}, {"HardDisk_ADC", "True"}, {"RamDisk", "(none)"}}},
        {"numbers compared",
         {"EnvelopeTraySetting", "SpeedModeSetting", "PhonebookExpansion", "UseSpecialPaper"},
         {{"EnvelopeTraySetting", 0, 0, "2"},
          {"SpeedModeSetting", 0, 0, "4"},
          {"FAXMaxSpeedDial", 0, 0, "999"}},
         {{"EnvelopeTraySetting", "False"},
          {"SpeedModeSetting", "True"},
          {"PhonebookExpansion", "True"},
          {"UseSpecialPaper", "(none)"}}},
        {"pinless stapler",
         {"Finisher"},
         {{"FinisherType", 0, 0, "13"}, {"FinisherPinlessStapler", 0, 0, "1"}},
         {{"Finisher", "GB4Finisher"}}},
        {"punch 2 and 4 holes",
         {"HolePunchingSettings"},
         {{"FinisherPunchHole2", 0, 0, "1"}, {"FinisherPunchHole4", 0, 0, "1"}},
         {{"HolePunchingSettings", "2_4_Holes"}}},
        {"mailboxes 1 and 3 kept",
         {"PermissionMailbox1", "PermissionMailbox2", "PermissionMailbox3", "PermissionMailbox10"},
         {{"MonopolyMailboxBin", 0, 0, "5"}},
         {{"PermissionMailbox1", "False"},
          {"PermissionMailbox2", "True"},
          {"PermissionMailbox3", "False"},
          {"PermissionMailbox10", "True"}}},
        {"mailbox unit with a finisher",
         {"MailboxTray"},
         {{"OutTrayMailBox", 0, 0, "1"}, {"Finisher", 0, 0, "1"}},
         {{"MailboxTray", "10bin"}}},
        {"written whatever the device answers",
         {"OffsetCatchTray", "C3FinTopTray_Offset", "TwosidedTrimmer", "HCFTray"},
         {{"OffsetCatch", 0, 0, "1"}},
         {{"OffsetCatchTray", "False"},
          {"C3FinTopTray_Offset", "False"},
          {"TwosidedTrimmer", "False"},
          {"HCFTray", "None"}}},
        {"right top tray offset",
         {"C3FinTopTray_Offset"},
         {{"FinisherType", 0, 0, "9"},
          {"NumberOfOutputTray", 0, 0, "2"},
          {"OutputTrayName", 0, 0, "Center Tray"},
          {"OutputTrayName", 1, 0, "Right-Top Tray"},
          {"OutputOffsetStacking", 1, 0, "1"}},
         {{"C3FinTopTray_Offset", "True"}}},
        {"booklet number under the feature's maximum",
         {"MaxBookletNumber"},
         {{"FinisherBookletImpression", 0, 0, "30"}},
         {{"MaxBookletNumber", "MaxBookletNum_20"}}},
        {"regional paper and accounting",
         {"RegionalPaperSetting", "SelectAccountingID", "UseBlackAndWhiteFreeMode"},
         {{"PaperSizeGroupSetting", 0, 0, "3"},
          {"UserPromptSetting", 0, 0, "7"},
          {"MonochromeFreemodeSetting", 0, 0, "3"}},
         {{"RegionalPaperSetting", "Legal13"},
          {"SelectAccountingID", "Both"},
          {"UseBlackAndWhiteFreeMode", "(none)"}}},
        {"dual colour and screening",
         {},
         {{"PrintLimitedColorSetting", 0, 0, "258"},
          {"DiffusionValueOfInitialLightK", 0, 0, "-1"},
          {"DiffusionValueOfInitialDarkM", 0, 0, "42"}},
         {{"DualColorPrint", "On"},
          {"Config_DiffusionValue_BlackLow", "0"},
          {"Config_DiffusionValue_MagentaHigh", "42"},
          {"Config_DiffusionValue_CyanMid", "(none)"}}},
        {"ROM version below the second limit",
         {"ROMVersion"},
         {{"PrinterRomVersionMajor", 0, 0, "1"},
          {"PrinterRomVersionMinor", 0, 0, "5"},
          {"PrinterRomVersionRevision", 0, 0, "0"}},
         {{"ROMVersion", "V2"}}},
        {"ROM version past every limit",
         {"ROMVersion"},
         {{"PrinterRomVersionMajor", 0, 0, "3"},
          {"PrinterRomVersionMinor", 0, 0, "0"},
          {"PrinterRomVersionRevision", 0, 0, "0"}},
         {{"ROMVersion", "V3"}}},
        // Numbers that do not fit their room leave their key out.
        {"numbers without room",
         {"MinDigitPasscode"},
         {{"MinPasswordLength", 0, 0, "100"},
          {"AddressDataMaxVolume", 0, 0, "12345"},
          {"DiffusionValueOfInitialNormalC", 0, 0, "-10"}},
         {{"MinDigitPasscode", "(none)"},
          {"PhonebookAddressMax", "(none)"},
          {"Config_DiffusionValue_CyanMid", "(none)"}}},
        {"numbers with room",
         {"MinDigitPasscode"},
         {{"MinPasswordLength", 0, 0, "99"}, {"AddressDataMaxVolume", 0, 0, "9999"}},
         {{"MinDigitPasscode", "99"}, {"PhonebookAddressMax", "9999"}}},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh start matters most for the "(none)" expectations, which a setting left by an
        // earlier case would break.
        SetUp();
        AnsweringDevice(c.installable);
        Device(c.device);
        // The features below are the same for all cases; a case uses them when its installable
        // list names them.
        Data().manager.options["MailboxTray"] = {"None", "4bin", "10bin"};
        // The device answers 30 in the booklet case; this maximum brings it down to
        // MaxBookletNum_20.
        Data().manager.featureAttributes[{"MaxBookletNumber", "*MaxValue:"}] = "20";
        Data().manager.options["ROMVersion"] = {"V1", "V2", "V3"};
        // V1 and V2 carry a limit and V3 has none. Version 1.5.0 is past 1.2.0 but below 2.0.0 and
        // gives V2; 3.0.0 is past both limits and gives V3, the last option.
        Data().manager.text[{"ROMVersion", "V1", "*Quillon_ROMLimit:"}] = "1.2.0";
        Data().manager.text[{"ROMVersion", "V2", "*Quillon_ROMLimit:"}] = "2.0.0";
        Qvpf::CADCInfomationControl query(nullptr, &Data(), 0, false);
        std::string out;
        // A value that is left out does not make the query fail: the cases with numbers that do
        // not fit answer 0 as well.
        EXPECT_EQ(query.Run(Qvpf::kAdcModeExplicit, out), 0);
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(Setting(name), value) << name;
        TearDown();
    }
}

// The device's answers about its trays are turned into one of the offered TrayComposition values,
// in a way that depends on the pattern setting. For PatternB the feeder and the interposer come
// off the count: 5 - 1 - 1 = 3, which gives 2TrayCabinet. When no offered value results, as with a
// count of 8, the feature's default remains.
TEST_F(CADCInfomationControlQueryTest, TheTrayCompositionFollowsItsPattern)
{
    const struct
    {
        const char* what;
        // Stored as pfsst_ADCInputTrayPattern, from which the query picks the rules to use.
        const char* pattern;
        std::vector<DeviceValue> device;
        // Options that are in the list but must not be chosen. With 3Tray hidden, the first row
        // moves on to 4Tray.
        std::vector<std::string> hidden;
        const char* expected;
    } cases[] = {
        {"A: a hidden 3Tray", "PatternA", {{"InTrayEx2", 0, 0, "1"}}, {"3Tray"}, "4Tray"},
        {"A: two-tray module answering 3",
         "PatternA",
         {{"InTrayEx1", 0, 0, "1"}, {"InTrayExistSTM", 0, 3, nullptr}},
         {},
         "2Tray"},
        {"A: nothing told", "PatternA", {{"NumberOfInputTray", 0, 0, "3"}}, {}, "1Tray"},
        {"B: interposer and one feeder leave 3",
         "PatternB",
         {{"QVZADC_GetNumberOfInputTrayInfoEx", 0, 0, "5"},
          {"InTrayExistHCF", 0, 0, "1"},
          {"FinisherInterposer", 0, 0, "1"},
          {"InTrayExistSTM", 0, 0, "0"}},
         {},
         "2TrayCabinet"},
        {"B: a value not offered",
         "PatternB",
         {{"QVZADC_GetNumberOfInputTrayInfo", 0, 0, "8"}},
         {},
         "1Tray"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        AnsweringDevice({"TrayComposition"});
        Device(c.device);
        Settings()["pfsst_ADCInputTrayPattern"] = c.pattern;
        Data().manager.options["TrayComposition"] = {"1Tray", "2Tray",   "2TrayCabinet", "3Tray",
                                                     "4Tray", "4TrayHC", "5Tray"};
        // The fallback for the rows that expect 1Tray.
        Data().manager.featureAttributes[{"TrayComposition", "DefaultOption"}] = "1Tray";
        Data().hidden["TrayComposition"] = c.hidden;
        Qvpf::CADCInfomationControl query(nullptr, &Data(), 0, false);
        std::string out;
        // Answers 0 although counts are given without any tray record behind them; failed tray
        // reads do not fail the query.
        EXPECT_EQ(query.Run(Qvpf::kAdcModeExplicit, out), 0);
        EXPECT_EQ(Setting("TrayComposition"), c.expected);
        TearDown();
    }
}

// Follows six tray records through the whole mapping: size by dimensions, direction, type and
// colour by name, and the names of custom papers. Five of them are written, under the numbers
// MapTrayNumber gives.
TEST_F(CADCInfomationControlQueryTest, TraysAreWrittenWithTheirPaperUnderTheirNumbers)
{
    AnsweringDevice({});
    Data().manager.options["PaperSize"] = {"SpecifySize", "A4", "Letter"};
    // The first tray answers 210500 by 296500, which is 500 off in both directions and still
    // counts as A4.
    Data().manager.values[{"PaperSize", "A4", "PaperDimension"}] = {"210000", "297000"};
    Data().manager.values[{"PaperSize", "Letter", "PaperDimension"}] = {"215900", "279400"};
    // The third tray has the exact dimensions of Letter, so the hiding alone keeps it from
    // matching.
    Data().hidden["PaperSize"] = {"Letter"};
    Data().manager.options["PaperType"] = {"Plain", "Custom_Paper01"};
    Data().manager.text[{"PaperType", "Plain", "*QuillonName:"}] = "Plain";
    // Compared without regard to case: "custompaper1" and "customPaper(...)" both lead to
    // Custom_Paper01.
    Data().manager.text[{"PaperType", "Custom_Paper01", "*QuillonName:"}] = "customPaper";
    // The list does not limit the colours: "blue" and "other" are expected as "Blue" and "Other",
    // and the unknown "xxxxx" becomes "Auto".
    Data().manager.options["PaperColor"] = {"White", "Custom01"};
    // Set in advance, since the installable list is empty and the query will not work out a
    // composition itself. It decides which indexes are read and how the trays are numbered.
    Settings()["TrayComposition"] = "4TrayHC";
    // Four trays and two high-capacity feeders; the composition skips index 4.
    Device({{"QVZADC_GetNumberOfInputTrayInfoEx", 0, 0, "6"},
            {"QVZADC_GetInputTrayInfoEx", 0, 0, "210500 296500 Plain white 0"},
            {"QVZADC_GetInputTrayInfoEx", 1, 0, "2970 2100 custompaper1 blue 0"},
            // Shift-JIS: the device's character set 17.
            {"QVZADC_GetInputTrayInfoEx", 2, 0,
             "215900 279400 customPaper(\x96\xbc\x91\x4f) custom1(Sky) 0"},
            {"QVZADC_GetInputTrayInfoEx", 3, 0, "100000 100500 nothing xxxxx 0"},
            {"QVZADC_GetInputTrayInfoEx", 4, 0, "1 1 never read 0"},
            {"QVZADC_GetInputTrayInfoEx", 5, 0, "0 297000 Plain other 0"},
            {"QVZADC_GetCharSet", 0, 0, "17"}});
    Qvpf::CADCInfomationControl query(nullptr, &Data(), 0, false);
    std::string out;
    ASSERT_EQ(query.Run(Qvpf::kAdcModeExplicit, out), 0);
    const struct
    {
        // Built from the record's index plus one, so the record at index 5 is looked up as 6.
        uint32_t number;
        // An unmatched size is written with the smaller side first: 2970 by 2100 gives
        // "*Size:2100,2970". A side of 0 gives "*Undefined".
        const char* size;
        // LEF where the length is clearly the greater side, SEF where the width is. The 100000 by
        // 100500 tray, longer by just 500, is expected as SEF.
        const char* direction;
        const char* type;
        const char* colour;
        // The width as the device gave it, not that of the matched size: 210500 for the tray that
        // counts as A4, whose own width is 210000.
        const char* width;
    } trays[] = {
        {Qvpf::MapTrayNumber("4TrayHC", 1), "A4", "LEF", "Plain", "White", "210500"},
        {Qvpf::MapTrayNumber("4TrayHC", 2), "*Size:2100,2970", "SEF", "Custom_Paper01", "Blue",
         "2970"},
        // Letter is hidden: unmatched.
        {Qvpf::MapTrayNumber("4TrayHC", 3), "*Size:215900,279400", "LEF", "Custom_Paper01",
         "Custom01", "215900"},
        {Qvpf::MapTrayNumber("4TrayHC", 4), "*Size:100000,100500", "SEF", "*Undefined", "Auto",
         "100000"},
        {Qvpf::MapTrayNumber("4TrayHC", 6), "*Undefined", "LEF", "Plain", "Other", "0"},
    };
    for (const auto& t : trays) {
        SCOPED_TRACE(t.number);
        const std::string n = std::to_string(t.number);
        EXPECT_EQ(Setting("PaperSize_Tray" + n), t.size);
        EXPECT_EQ(Setting("PaperDirection_Tray" + n), t.direction);
        EXPECT_EQ(Setting("PaperType_Tray" + n), t.type);
        EXPECT_EQ(Setting("PaperColor_Tray" + n), t.colour);
        EXPECT_EQ(Setting("PaperWidth_Tray" + n), t.width);
    }
    // The text in the brackets becomes the custom name, converted from the device's character set:
    // the Shift-JIS bytes 96 BC and 91 4F are these two characters.
    EXPECT_EQ(Setting("Custom_Paper01_CustomName"), "\u540d\u524d");
    EXPECT_EQ(Setting("Custom01_CustomName"), "Sky");
    EXPECT_EQ(Setting("Custom02_CustomName"), "") << "cleared first";
    for (int i = 0; i < m_adc->Count(); ++i) {
        // Argument 1 of this entry is the tray index. The record is searched because the device
        // would have answered index 4 without an error.
        if (m_adc->EntryOf(i) == "QVZADC_GetInputTrayInfoEx") {
            EXPECT_NE(m_adc->ArgOf(i, 1), 4) << "index 4 is read only for 5Tray";
        }
    }
}

// The first half gives the device the plain count alone, so the Ex count fails and the query falls
// back to the plain entries. The second half gives an Ex count of 2 but one record.
TEST_F(CADCInfomationControlQueryTest, WithoutTheExCountThePlainTrayFormsAreRead)
{
    AnsweringDevice({});
    Settings()["TrayComposition"] = "1Tray";
    // The plain record has no medium, so the text ends after the colour.
    Device({{"QVZADC_GetNumberOfInputTrayInfo", 0, 0, "1"},
            {"QVZADC_GetInputTrayInfo", 0, 0, "2970 2100 x y"}});
    Qvpf::CADCInfomationControl query(nullptr, &Data(), 0, false);
    std::string out;
    ASSERT_EQ(query.Run(Qvpf::kAdcModeExplicit, out), 0);
    EXPECT_EQ(Setting("PaperLength_Tray1"), "2100");
    // Once the Ex count has failed, the Ex record is not tried for any tray.
    EXPECT_EQ(TextsOf("QVZADC_GetInputTrayInfoEx").size(), 0u);
    // A failing tray read writes no tray at all.
    SetUp();
    // The second SetUp replaced the data and reset the library, so the trays of the first half are
    // gone from both.
    AnsweringDevice({});
    Device({{"QVZADC_GetNumberOfInputTrayInfoEx", 0, 0, "2"},
            {"QVZADC_GetInputTrayInfoEx", 0, 0, "2970 2100 x y 0"}});
    // A new query is needed, because the first one was built on the data object that SetUp
    // replaced.
    Qvpf::CADCInfomationControl again(nullptr, &Data(), 0, false);
    ASSERT_EQ(again.Run(Qvpf::kAdcModeExplicit, out), 0);
    // Tray 0 was read without an error, but the failed read at index 1 holds it back as well,
    // while the query still answers 0.
    EXPECT_EQ(Setting("PaperSize_Tray1"), "(none)");
}

// The pairs in finals stand for settings that follow from the options; the explicit query writes
// them and the quick one does not.
TEST_F(CADCInfomationControlQueryTest, TheExplicitQueryWritesTheSheetOpenConsequences)
{
    AnsweringDevice({});
    Data().finals = {{"Staple", "None"}, {"Punch", "Off"}};
    Qvpf::CADCInfomationControl query(nullptr, &Data(), 0, false);
    std::string out;
    ASSERT_EQ(query.Run(Qvpf::kAdcModeExplicit, out), 0);
    EXPECT_EQ(Setting("Staple"), "None");
    EXPECT_EQ(Setting("Punch"), "Off");
    // A value that differs from the one already written, so the check after the quick run can tell
    // a skipped write from a repeated one.
    Data().finals = {{"Staple", "Corner"}};
    ASSERT_EQ(query.Run(Qvpf::kAdcModeQuick, out), 0);
    EXPECT_EQ(Setting("Staple"), "None") << "only the explicit query";
}

} // namespace
