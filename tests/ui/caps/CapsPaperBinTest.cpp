// The paper and bin lists: the sample printer under both cores through the real manager, and
// scripted models for the rules the sample does not reach.
#include "ui/caps/CapsPaperBin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/util/TextConvert.h"
#include "tests/core/features/SpecialFeatureTestSupport.h"
#include "core/config/DmeRules.h"
#include "core/util/CHandleOwner.h"
#include "core/util/FileHelpers.h"
#include "tests/core/storage/StorageTestSupport.h"
#include "tests/core/util/PrinterFixture.h"
#include "tests/ui/caps/CapsTestManager.h"

namespace {

using namespace Qvpf;
using QvSample::ESampleCore;

// Checks the paper and bin lists through the outputs an application receives: numbers, sizes and
// fixed-width name slots. A list is first asked for its count with a null output, then buffers of
// the size given by GetItemBytes are filled, and Items and NameAt decode them for comparison with
// tables of expected rows. A list object keeps what it has loaded, so tests that change a setting,
// the DEVMODE or a name build a new object afterwards. The sample printer supplies real papers and
// trays, while scripted models and a printer with its own configuration file reach unreadable
// options, swapped bins, hidden bins and extra forms.
struct PaperRow
{
    uint32_t number;
    int32_t width, length;
    const char* keyword;
    const char* outputName; // the DC_PAPERNAMES entry
};

// Copies the raw bytes instead of casting the pointer, so the buffer's alignment does not matter.
// T must be trivially copyable, and leftover bytes are dropped: 9 bytes read as WORD give 4 items.
template <class T>
std::vector<T> Items(const std::vector<BYTE>& bytes)
{
    std::vector<T> items(bytes.size() / sizeof(T));
    std::memcpy(items.data(), bytes.data(), items.size() * sizeof(T));
    return items;
}

// The slot is counted in UTF-16 units, not bytes: with 64 units, index 2 starts at unit 128, which
// is byte 256. Reading stops at the terminator, so the slot must contain one.
std::string NameAt(const std::vector<BYTE>& bytes, size_t index, size_t slot)
{
    const auto* chars = reinterpret_cast<const char16_t*>(bytes.data()) + index * slot;
    return WideToUtf8(std::u16string(chars, std::char_traits<char16_t>::length(chars)));
}

// The three outputs of the list as DeviceCapabilities hands them over.
void ExpectPaperOutputs(CDevCap_PaperCaps& papers, const std::vector<PaperRow>& expected)
{
    DWORD count = 0;
    ASSERT_TRUE(papers.Compute(kDcPapers, nullptr, count));
    // Must stop here on a mismatch, because the loop below indexes the lists by the expected rows.
    // The assertion leaves just this helper, not the calling test.
    ASSERT_EQ(count, expected.size());
    std::vector<BYTE> numbers(CDevCap_PaperCaps::GetItemBytes(kDcPapers, count));
    std::vector<BYTE> sizes(CDevCap_PaperCaps::GetItemBytes(kDcPaperSize, count));
    std::vector<BYTE> names(CDevCap_PaperCaps::GetItemBytes(kDcPaperNames, count));
    // Each name takes 64 UTF-16 units of two bytes.
    EXPECT_EQ(names.size(), count * 128u);
    ASSERT_TRUE(papers.Compute(kDcPapers, numbers.data(), count));
    ASSERT_TRUE(papers.Compute(kDcPaperSize, sizes.data(), count));
    ASSERT_TRUE(papers.Compute(kDcPaperNames, names.data(), count));
    const std::vector<WORD> numberItems = Items<WORD>(numbers);
    const std::vector<POINT> sizeItems = Items<POINT>(sizes);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].keyword);
        // The loaded list and the three outputs share one order, so a single index serves all of
        // them.
        const CapsPaper& paper = papers.Papers()[i];
        EXPECT_EQ(paper.number, expected[i].number);
        EXPECT_EQ(paper.keyword, expected[i].keyword);
        // The output number is a WORD while the list holds 32 bits, so the expected number is
        // narrowed before comparing.
        EXPECT_EQ(numberItems[i], static_cast<WORD>(expected[i].number));
        EXPECT_EQ(sizeItems[i].x, expected[i].width);
        EXPECT_EQ(sizeItems[i].y, expected[i].length);
        EXPECT_EQ(NameAt(names, i, kPaperNameSlot), expected[i].outputName);
    }
}

// The cores need separate tables because their sizes differ by a few tenths of a millimetre: A3 is
// 2969 by 4200 under Unidrv and 2970 by 4201 under PostScript. PostScript also lists SpecifySize
// twice, once as an option with number 32767 and once as the added entry 256, which takes the size
// of Letter.
TEST(CapsPaperBinTest, SamplePapersUnderBothCores)
{
    const struct
    {
        ESampleCore core;
        std::vector<PaperRow> papers;
    } cases[] = {
        // Unidrv names the display names; SpecifySize is one of the description's options.
        {ESampleCore::Unidrv,
         {{1, 2159, 2794, "Letter", "Letter"},
          {5, 2159, 3556, "Legal", "Legal"},
          {8, 2969, 4200, "A3", "A3"},
          {9, 2099, 2969, "A4", "A4"},
          {11, 1479, 2099, "A5", "A5"},
          {70, 1049, 1479, "A6", "A6"},
          {256, 2100, 2970, "SpecifySize", "Custom Size"}}},
        // PostScript names the form names and ends with the custom size of the default paper.
        {ESampleCore::PostScript,
         {{1, 2159, 2794, "Letter", "Letter"},
          {5, 2159, 3556, "Legal", "Legal"},
          {8, 2970, 4201, "A3", "A3"},
          {9, 2099, 2970, "A4", "A4"},
          {11, 1481, 2099, "A5", "A5"},
          {70, 1047, 1481, "A6", "A6"},
          {32767, 2100, 2970, "SpecifySize", "Custom Page Size"},
          {256, 2159, 2794, "SpecifySize", "Custom Size"}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.core == ESampleCore::Unidrv ? "Unidrv" : "PostScript");
        QvTest::CSpecialMgr sample(test.core);
        ASSERT_TRUE(sample.Ready());
        // Held by the base class, so one helper checks both variants.
        std::unique_ptr<CDevCap_PaperCaps> papers;
        if (test.core == ESampleCore::Unidrv)
            papers = std::make_unique<CDevCap_PaperCaps_Uni>(sample.Manager(),
                                                             sample.Context().Printer());
        else
            papers = std::make_unique<CDevCap_PaperCaps_PS>(sample.Manager(),
                                                            sample.Context().Printer());
        ExpectPaperOutputs(*papers, test.papers);
    }
}

TEST(CapsPaperBinTest, SampleBinsAreItsTraysByTheirBinNumbers)
{
    QvTest::CSpecialMgr sample(ESampleCore::Unidrv);
    ASSERT_TRUE(sample.Ready());
    CDevCap_InputBinCaps bins(sample.Manager());
    DWORD count = 0;
    ASSERT_TRUE(bins.Compute(kDcBins, nullptr, count));
    std::vector<BYTE> numbers(CDevCap_InputBinCaps::GetItemBytes(kDcBins, count));
    std::vector<BYTE> names(CDevCap_InputBinCaps::GetItemBytes(kDcBinNames, count));
    ASSERT_TRUE(bins.Compute(kDcBins, numbers.data(), count));
    ASSERT_TRUE(bins.Compute(kDcBinNames, names.data(), count));
    std::vector<std::pair<WORD, std::string>> listed;
    // Numbers and names come from separate queries and are paired by index, so this also checks
    // that both outputs use the same order.
    for (size_t i = 0; i < count; ++i)
        listed.emplace_back(Items<WORD>(numbers)[i], NameAt(names, i, kBinNameSlot));
    // No tray selection by form and no DEVMODE emulation in the sample: the trays as described.
    EXPECT_EQ(
        listed,
        (std::vector<std::pair<WORD, std::string>>{
            {7, "Auto Select"}, {1, "Tray 1"}, {2, "Tray 2"}, {3, "Tray 3"}, {4, "Bypass Tray"}}));
}

TEST(CapsPaperBinTest, UnidrvDevmodeFormJoinsTheList)
{
    QvTest::CSpecialMgr sample(ESampleCore::Unidrv);
    ASSERT_TRUE(sample.Ready());
    const HANDLE printer = sample.Context().Printer();
    const std::vector<CapsSystemForm> forms = ReadSystemForms(printer);
    ASSERT_GT(forms.size(), 70u);
    // The entry added for a DEVMODE form carries the keyword of the paper option chosen at the
    // moment, so that option is read before the loop.
    const std::string current = sample.Current("PaperSize");

    // The last system form is still one of them; 256 is the application's own size.
    const struct
    {
        short devmodeForm;
        bool added;
    } cases[] = {{static_cast<short>(forms.size()), true},
                 {static_cast<short>(forms.size() + 1), false},
                 {256, false},
                 {9, false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.devmodeForm);
        // Set before the list object is built and loaded, since the list takes the form number
        // from this DEVMODE. The sample is shared by all rows, so each row overwrites the number
        // of the one before.
        sample.Context().Devmode()->dmPaperSize = test.devmodeForm;
        CDevCap_PaperCaps_Uni papers(sample.Manager(), printer);
        ASSERT_TRUE(papers.LoadPapers());
        ASSERT_EQ(papers.Papers().size(), test.added ? 8u : 7u);
        // HasDevmodeForm judges the number alone: above 118 and not 256. The row one past the last
        // form shows that it can hold although no such form exists and nothing is added.
        EXPECT_EQ(papers.HasDevmodeForm(true), test.devmodeForm > 118 && test.devmodeForm != 256);
        EXPECT_FALSE(papers.HasDevmodeForm(false));
        if (!test.added)
            continue;
        // Form numbers count from 1, so the number forms.size() belongs to the last element. Its
        // size is in thousandths of a millimetre and is divided by 100 to get the tenths that the
        // list holds.
        const CapsSystemForm& form = forms.back();
        EXPECT_EQ(papers.Papers().back(),
                  (CapsPaper{static_cast<uint32_t>(forms.size()), form.size.cx / 100,
                             form.size.cy / 100, 0, current, form.name, form.name}));
    }
}

TEST(CapsPaperBinTest, OnePaperObjectBuildsItsListOnceForThreeIndexes)
{
    QvTest::CCapsTestManager model;
    model.AddPaper("A4", 9, 210000, 297000, u"A4");
    CDevCap_PaperCaps_Uni papers(model, nullptr);
    // One name slot of 128 bytes is the largest of the three items, so a single buffer serves
    // every index.
    std::vector<BYTE> buffer(128);
    DWORD count = 0;
    // The size index comes last on purpose: each query overwrites the buffer, and the checks after
    // the loop read its first 8 bytes as a POINT.
    for (const WORD index : {kDcPapers, kDcPaperNames, kDcPaperSize}) {
        ASSERT_TRUE(papers.Compute(index, buffer.data(), count));
        EXPECT_EQ(count, 1u);
    }
    EXPECT_EQ(model.optionListReads, 1);
    // DC_PAPERSIZE of A4 at 210000 x 297000 micrometres.
    EXPECT_EQ(Items<POINT>({buffer.begin(), buffer.begin() + 8}).front().x, 2100);
    EXPECT_EQ(Items<POINT>({buffer.begin(), buffer.begin() + 8}).front().y, 2970);
    // An index that belongs to the bins is refused even though the paper list is loaded.
    EXPECT_FALSE(papers.Compute(kDcBins, buffer.data(), count));
}

TEST(CapsPaperBinTest, PaperOptionsThatCannotBeReadAreLeftOut)
{
    QvTest::CCapsTestManager model;
    model.AddPaper("Plain", 9, 210000, 297000, u"Plain");
    model.AddPaper("NullType", 10, 100, 100, u"NullType");
    // NullType and KeptType differ in how reading FormType goes wrong: the first drops the paper,
    // the second keeps it with form type 0.
    model.raw[{"PaperSize", "NullType", "FormType"}].nulls = true;
    model.AddPaper("KeptType", 11, 100, 100, u"KeptType");
    model.raw[{"PaperSize", "KeptType", "FormType"}].untouched = true;
    model.AddPaper("Typed", 12, 100, 100, u"Typed");
    // The four bytes are a little-endian 2, which is expected back as the form type.
    model.raw[{"PaperSize", "Typed", "FormType"}] = {kADT_INT, {2, 0, 0, 0}};
    model.AddPaper("ShortSize", 13, 100, 100, u"ShortSize");
    // Four bytes are too few for a width and a length, so the paper is dropped rather than listed
    // with half a size.
    model.raw[{"PaperSize", "ShortSize", "PaperDimension"}].bytes.resize(4);
    model.AddPaper("NoId", 14, 100, 100, u"NoId");
    model.text.erase({"PaperSize", "NoId", "FormID"});
    model.AddPaper("BadId", 15, 100, 100, u"BadId");
    // The text contains digits but is no number, so it is treated like the missing id above and
    // the paper is left out.
    model.text[{"PaperSize", "BadId", "FormID"}] = "x15";

    CDevCap_PaperCaps_Uni papers(model, nullptr);
    // Loading succeeds although four of the seven papers are dropped: a bad option costs its own
    // entry, not the list.
    ASSERT_TRUE(papers.LoadPapers());
    std::vector<std::pair<std::string, uint32_t>> listed;
    for (const CapsPaper& paper : papers.Papers())
        listed.emplace_back(paper.keyword, paper.formType);
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, uint32_t>>{
                          {"Plain", 0}, {"KeptType", 0}, {"Typed", 2}}));
}

TEST(CapsPaperBinTest, NamesLongerThanTheirSlotAreCutAtAWholeCharacter)
{
    // Slot of 64: 63 characters fit; a pair straddling the cut goes whole.
    const std::u16string plain(70, u'a');
    // The pair takes units 62 and 63. Cutting at 63 units would keep its first half alone, so the
    // name must end after 62.
    const std::u16string straddling = std::u16string(62, u'a') + u"\xD83D\xDE00" + u"b";
    const std::u16string fitting(63, u'c');
    QvTest::CCapsTestManager model;
    model.AddPaper("Plain", 1, 100, 100, plain);
    model.AddPaper("Straddling", 2, 100, 100, straddling);
    model.AddPaper("Fitting", 3, 100, 100, fitting);
    CDevCap_PaperCaps_Uni papers(model, nullptr);
    // Filled with 0xEE so that a terminator has to come from the query itself: a zeroed buffer
    // would hide a missing one.
    std::vector<BYTE> names(3 * 128, 0xEE);
    DWORD count = 0;
    ASSERT_TRUE(papers.Compute(kDcPaperNames, names.data(), count));
    ASSERT_EQ(count, 3u);
    const auto* slots = reinterpret_cast<const char16_t*>(names.data());
    // Reads up to the terminator, so a name running over its 64 units would come out too long and
    // fail here.
    EXPECT_EQ(std::u16string(slots), plain.substr(0, 63));
    EXPECT_EQ(std::u16string(slots + 64), straddling.substr(0, 62));
    EXPECT_EQ(std::u16string(slots + 128), fitting);
}

TEST(CapsPaperBinTest, PostScriptCustomSizeIsNeededOnlyByTheFirstLoad)
{
    QvTest::CCapsTestManager model;
    model.AddPaper("A4", 9, 210000, 297000, u"A4");
    CDevCap_PaperCaps_PS papers(model, nullptr);
    // No "SpecifySize" display name: the first load fails but keeps the list.
    model.featureAttributes[{"PaperSize", "DefaultOption"}] = "A4";
    // The custom entry cannot be built without its display name, so this load reports failure
    // after A4 has already been stored. The next load finds a list and returns true without the
    // custom entry, and Compute then works with that one paper.
    EXPECT_FALSE(papers.LoadPapers());
    EXPECT_EQ(papers.Papers().size(), 1u);
    EXPECT_TRUE(papers.LoadPapers());
    DWORD count = 0;
    EXPECT_TRUE(papers.Compute(kDcPapers, nullptr, count));
    EXPECT_EQ(count, 1u);

    model.names[{"PaperSize", "SpecifySize", 0}] = u"Custom";
    // A new object is needed, because the first one keeps its list and would not pick up the name
    // added now.
    CDevCap_PaperCaps_PS withCustom(model, nullptr);
    ASSERT_TRUE(withCustom.LoadPapers());
    ASSERT_EQ(withCustom.Papers().size(), 2u);
    // The custom entry takes its size from the default option: A4 at 210000 by 297000 micrometres
    // gives 2100 by 2970.
    EXPECT_EQ(withCustom.Papers().back(),
              (CapsPaper{256, 2100, 2970, 0, "SpecifySize", u"Custom", u"Custom"}));
}

// The bins of a printer whose configuration file swaps trays 1 and 7 for applications.
class CapsBinTest : public QvTest::CPrinterTest
{
protected:
    // Sets up a printer whose driver lists a configuration file that turns AUTO into bin 1 and
    // TRAY1 into bin 7, the reverse of the numbers the model gives them.
    void SetUp() override
    {
        CPrinterTest::SetUp();
        // The file is written first and then named among the driver's files, which is where a
        // lookup by the .cfg extension finds it.
        WriteDriverFile(u"QVBins.cfg", "[DME,1]\r\nbin.AUTO=1\r\nbin.TRAY1=7\r\nformdb.mode=1\r\n");
        RedeclareDriver({u"QVBins.cfg"});
        model.printer = Printer();
        // Starting values only: the tests overwrite them to switch the form source entry and the
        // bin swap on or off.
        model.settings = {{"DevmodeEmulation", "On"}, {"PaperTraySelectionMethod", "Printer"}};
        model.names[{"DefaultSource", "FormSource", 0}] = u"Select by form";
        // Tray2 has its number in hexadecimal to show that this form is read too. NoName has a
        // number but no name, and it is missing from every expected list.
        for (const auto& [option, map] :
             std::vector<std::pair<std::string, std::string>>{{"Auto", "7"},
                                                              {"Tray1", "1"},
                                                              {"Tray2", "0x2"},
                                                              {"Tray3", "3"},
                                                              {"NoName", "4"}}) {
            model.options["InputBin"].push_back(option);
            model.text[{"InputBin", option, "*DdmMap:"}] = map;
            if (option != "NoName")
                model.names[{"InputBin", option, 0}] = Utf8ToWide(option);
        }
    }

    // Uses EXPECT where a void helper would use ASSERT, because googletest's fatal assertions
    // cannot be used in a function that returns a value.
    std::vector<std::pair<uint16_t, std::string>> Listed(CDevCap_InputBinCaps& bins)
    {
        DWORD count = 0;
        EXPECT_TRUE(bins.Compute(kDcBins, nullptr, count));
        std::vector<BYTE> numbers(CDevCap_InputBinCaps::GetItemBytes(kDcBins, count));
        std::vector<BYTE> names(CDevCap_InputBinCaps::GetItemBytes(kDcBinNames, count));
        EXPECT_TRUE(bins.Compute(kDcBins, numbers.data(), count));
        EXPECT_TRUE(bins.Compute(kDcBinNames, names.data(), count));
        std::vector<std::pair<uint16_t, std::string>> listed;
        const std::vector<WORD> items = Items<WORD>(numbers);
        for (size_t i = 0; i < count; ++i)
            listed.emplace_back(items[i], NameAt(names, i, kBinNameSlot));
        return listed;
    }

    // Googletest builds a new fixture for each test, so changes to the model last for one test
    // only.
    QvTest::CCapsTestManager model;
};

TEST_F(CapsBinTest, FormSourceFirstThenPairsAfterTheOtherBins)
{
    // With emulation on, Auto (7) and Tray1 (1) are held back and listed after Tray2 and Tray3
    // under each other's number: the pair {1, 7} gives Tray1 as 7, then {7, 1} gives Auto as 1.
    // With emulation off, all four keep their own numbers and option order. The form source entry,
    // number 15, comes first and appears only with the method "Printer".
    const struct
    {
        const char* method;
        const char* emulation;
        std::vector<std::pair<uint16_t, std::string>> bins;
    } cases[] = {
        // Bins 1 and 7 leave the first pass and come back swapped, in the rules' order ({1, 7}
        // then {7, 1}).
        {"Printer",
         "On",
         {{15, "Select by form"}, {2, "Tray2"}, {3, "Tray3"}, {7, "Tray1"}, {1, "Auto"}}},
        {"Application", "On", {{2, "Tray2"}, {3, "Tray3"}, {7, "Tray1"}, {1, "Auto"}}},
        {"Application", "Off", {{7, "Auto"}, {1, "Tray1"}, {2, "Tray2"}, {3, "Tray3"}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.method) + " " + test.emulation);
        // Both settings are written for every row, since the model is shared and would otherwise
        // keep the values of the row before.
        model.settings["PaperTraySelectionMethod"] = test.method;
        model.settings["DevmodeEmulation"] = test.emulation;
        CDevCap_InputBinCaps bins(model);
        EXPECT_EQ(Listed(bins), test.bins);
    }
}

TEST_F(CapsBinTest, EmulationPairsAreTheFlaggedBinMappings)
{
    const CDmeRulesOwner rules = LoadDmeRules(FindDependentFile(Printer(), u".cfg").c_str(), 1);
    ASSERT_NE(rules, nullptr);
    DWORD count = 0;
    EmulationBinPair* pairs = nullptr;
    ASSERT_EQ(GetEmulationBinPairs(rules.get(), 3, &count, &pairs), kDmeOk);
    // The pairs are allocated for the caller, who must free them. Taking ownership before the next
    // assertion means a failing one does not leak them.
    const CGlobalMemory<EmulationBinPair> owner(pairs);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(pairs[0].first, 1u);
    EXPECT_EQ(pairs[0].second, 7u);
    EXPECT_EQ(pairs[1].first, 7u);
    EXPECT_EQ(pairs[1].second, 1u);
    // Missing rules and a missing count pointer are both answered with kDmeMissing instead of
    // being dereferenced.
    EXPECT_EQ(GetEmulationBinPairs(nullptr, 3, &count, &pairs), kDmeMissing);
    EXPECT_EQ(GetEmulationBinPairs(rules.get(), 3, nullptr, &pairs), kDmeMissing);
}

} // namespace

namespace {

// The constraint ties the two features together: while Duplex is None, Tray3 of InputBin is
// hidden. Auto and Tray1 are not described here at all, yet they stay in the list.
constexpr std::string_view kHidingDescription =
    "*RegSubKey: CapsTest\r\n"
    "*Feature: Duplex\r\n{\r\n    *DefaultOption: None\r\n"
    "    *Option: None\r\n    {\r\n    }\r\n    *Option: Long\r\n    {\r\n    }\r\n}\r\n"
    "*Feature: InputBin\r\n{\r\n    *DefaultOption: Tray2\r\n"
    "    *Option: Tray2\r\n    {\r\n        *DdmMap: 2\r\n    }\r\n"
    "    *Option: Tray3\r\n    {\r\n        *DdmMap: 3\r\n    }\r\n}\r\n"
    "*ConstraintsArray: SimplexHidesTray3\r\n{\r\n"
    "    *Constraint: LIST(Duplex.None, NORMAL, NONE)\r\n"
    "    *Constraint: LIST(InputBin.Tray3, HIDE, NONE)\r\n}\r\n";

TEST_F(CapsBinTest, BinHiddenByAConstraintIsLeftOut)
{
    const auto description = QvTest::MakeTextDescription(kHidingDescription);
    ASSERT_NE(description, nullptr);
    // The model gets a plain pointer while the test keeps ownership, so the description has to
    // live until the last list is built.
    model.description = description.get();
    // Leaves the form source entry out, so the expected lists hold trays alone.
    model.settings["PaperTraySelectionMethod"] = "Application";
    const struct
    {
        const char* duplex;
        std::vector<std::pair<uint16_t, std::string>> bins;
    } cases[] = {
        {"None", {{2, "Tray2"}, {7, "Tray1"}, {1, "Auto"}}},
        {"Long", {{2, "Tray2"}, {3, "Tray3"}, {7, "Tray1"}, {1, "Auto"}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.duplex);
        // Changing just this setting makes Tray3 come and go. Emulation stays on, so Tray1 and
        // Auto are still swapped at the end in both rows.
        model.settings["Duplex"] = test.duplex;
        CDevCap_InputBinCaps bins(model);
        EXPECT_EQ(Listed(bins), test.bins);
    }
}

} // namespace

namespace {

// Uses the base printer as it is, without the configuration file and scripted bins of the bin
// fixture.
class CapsPaperPrinterTest : public QvTest::CPrinterTest
{};

TEST_F(CapsPaperPrinterTest, PostScriptPaperOfAnotherSystemFormGetsASecondEntry)
{
    const std::vector<CapsSystemForm> forms = ReadSystemForms(Printer());
    // Form number 9 is element 8, so the list must be long enough before it is indexed below.
    ASSERT_GT(forms.size(), 9u);
    QvTest::CCapsTestManager model;
    model.featureAttributes[{"PaperSize", "DefaultOption"}] = "Own";
    model.names[{"PaperSize", "SpecifySize", 0}] = u"Custom";
    // Form 9 stands in for a paper of the description's own number.
    model.AddPaper("Own", 300, 210000, 297000, u"Own");
    // The paper's own number is 300 but it asks for system form 9, so it is listed under 300 and
    // then again under 9.
    model.text[{"PaperSize", "Own", "*dmPaperSize:"}] = "9";
    model.AddPaper("Same", 5, 100000, 100000, u"Same");
    // The requested number equals the paper's own, so no second entry follows.
    model.text[{"PaperSize", "Same", "*dmPaperSize:"}] = "5";
    model.AddPaper("Typed", 301, 100000, 100000, u"Typed");
    // A form type of 2 rules out the second entry, although this paper asks for form 9 just as
    // "Own" does.
    model.raw[{"PaperSize", "Typed", "FormType"}] = {kADT_INT, {2, 0, 0, 0}};
    model.text[{"PaperSize", "Typed", "*dmPaperSize:"}] = "9";
    model.AddPaper("PastForms", 302, 100000, 100000, u"PastForms");
    // One past the last system form: there is no form to take a name and size from, so the paper
    // is listed once.
    model.text[{"PaperSize", "PastForms", "*dmPaperSize:"}] = std::to_string(forms.size() + 1);

    CDevCap_PaperCaps_PS papers(model, Printer());
    ASSERT_TRUE(papers.LoadPapers());
    std::vector<std::pair<std::string, uint32_t>> listed;
    for (const CapsPaper& paper : papers.Papers())
        listed.emplace_back(paper.keyword, paper.number);
    // The second entry comes directly after its paper, not at the end of the list. The custom size
    // still closes the list.
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, uint32_t>>{{"Own", 300},
                                                                     {"Own", 9},
                                                                     {"Same", 5},
                                                                     {"Typed", 301},
                                                                     {"PastForms", 302},
                                                                     {"SpecifySize", 256}}));
    const CapsPaper& emulated = papers.Papers()[1];
    // The second entry is a mix: form name and size come from the system form, while the display
    // name stays that of the paper, so a user sees "Own" twice.
    EXPECT_EQ(emulated.formName, forms[8].name);
    EXPECT_EQ(emulated.displayName, u"Own");
    EXPECT_EQ(emulated.width, forms[8].size.cx / 100);
    EXPECT_EQ(emulated.length, forms[8].size.cy / 100);
}

TEST(CapsPaperBinLanguageTest, NamesOfAnotherLanguage)
{
    QvTest::CCapsTestManager model;
    model.AddPaper("A4", 9, 210000, 297000, u"A4");
    model.AddPaper("A5", 11, 148000, 210000, u"A5");
    // A5 gets no name in this language on purpose, to show what happens to a missing one.
    model.names[{"PaperSize", "A4", 1041}] = u"A4 (ja)";
    CDevCap_PaperCaps_Uni papers(model, nullptr);
    ASSERT_TRUE(papers.LoadPapers());
    // Replaces the display names in the loaded list, so it has to follow LoadPapers. A missing
    // name leaves an empty string, not the earlier name.
    papers.LoadNamesOfLanguage(1041);
    EXPECT_EQ(papers.Papers()[0].displayName, u"A4 (ja)");
    EXPECT_EQ(papers.Papers()[1].displayName, u"");

    // A bin without a name in the language keeps its own.
    model.options["InputBin"] = {"Tray1", "Tray2"};
    for (const char* option : {"Tray1", "Tray2"}) {
        // One side is made a std::string so that the text is compared. Two plain char pointers
        // would compare addresses.
        model.text[{"InputBin", option, "*DdmMap:"}] = option == std::string("Tray1") ? "1" : "2";
        model.names[{"InputBin", option, 0}] = Utf8ToWide(option);
    }
    model.names[{"InputBin", "Tray2", 1041}] = u"Tray2 (ja)";
    model.settings["PaperTraySelectionMethod"] = "Printer";
    model.names[{"DefaultSource", "FormSource", 0}] = u"By form";
    model.names[{"DefaultSource", "FormSource", 1041}] = u"By form (ja)";
    CDevCap_InputBinCaps bins(model);
    ASSERT_TRUE(bins.LoadBins(0));
    // Works on the bins already loaded and, unlike the papers, keeps the old name where the
    // language has none: Tray1 stays. The form source entry is translated as well.
    bins.LoadNamesOfLanguage(1041);
    std::vector<std::u16string> names;
    for (const CapsBin& bin : bins.Bins())
        names.push_back(bin.name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"By form (ja)", u"Tray1", u"Tray2 (ja)"}));
}

} // namespace
