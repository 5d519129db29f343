// The paper-size feature over the platform's 118 built-in forms and added spooler forms: the size
// list, the option groups with custom forms, the current value, settings and attributes.
#include "core/features/CFeature_PaperSize.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/emu/EmuNls.h"
#include "platform/WinNls.h"
#include "tests/core/features/PaperSizeTestSupport.h"

namespace {

using namespace Qvpf;
using QvEmu::EPrintCoreKind;
using Names = std::vector<std::string>;
using Values = std::vector<int32_t>;

// Master units of 600: 4960 × 7016 are 209973 × 297010 micrometres. Each size names the GPD
// option it maps to; the tests give the display names.
std::string Description(std::string_view extra = {})
{
    return std::string("*MasterUnits: (600, 600)\n*MaxCommonForm: 4\n*MaxLocalForm: 4\n"
                       "*Feature: PaperSize\n{\n*GPDKeywordMap: PaperSize\n"
                       "*Option: Nine\n{\n*GPDKeywordMap: A4\n*dmPaperSize: 9\n"
                       "*PageDimensions: (4960, 7016)\n*PrintableOrigin: (100, 100)\n"
                       "*PrintableArea: (4760, 6816)\n}\n"
                       "*Option: Huge\n{\n*GPDKeywordMap: A3\n*dmPaperSize: 500\n}\n"
                       "*Option: Later\n{\n*GPDKeywordMap: LETTER\n}\n"
                       "*Option: Dup\n{\n*GPDKeywordMap: A5\n}\n"
                       "*Option: Unknown\n{\n*GPDKeywordMap: LEGAL\n*dmPaperSize: 11\n}\n"
                       "*Option: Missing\n{\n*GPDKeywordMap: A6\n}\n"
                       "*Option: SpecifySize\n{\n*GPDKeywordMap: CUSTOMSIZE\n*dmPaperSize: 256\n"
                       "*rcRegisterNameID: \"Custom Size\"\n}\n}\n"
                       "*Feature: CustomPageWidth\n{\n*OEMDataType: TEMPORARY\n*DataType: DWORD\n"
                       "*InputType: Integer\n*MinValue: 900\n*MaxValue: 2970\n"
                       "*DefaultOption: 2100\n}\n"
                       "*Feature: CustomPageLength\n{\n*OEMDataType: TEMPORARY\n*DataType: DWORD\n"
                       "*InputType: Integer\n*MinValue: 1270\n*MaxValue: 4318\n"
                       "*DefaultOption: 2970\n}\n"
                       "*Feature: SelectedFormName\n{\n*OEMDataType: TEMPORARY\n"
                       "*DataType: STR(96)\n*InputType: Text\n*DefaultOption: \"\"\n}\n"
                       "*Feature: SelectedFormType\n{\n*OEMDataType: TEMPORARY\n*DataType: BYTE\n"
                       "*InputType: PickOne\n*DefaultOption: Fixed\n"
                       "*Option: Fixed\n{\n*Value: 0\n}\n*Option: Common\n{\n*Value: 1\n}\n"
                       "*Option: Local\n{\n*Value: 2\n}\n*Option: Custom\n{\n*Value: 3\n}\n}\n"
                       "*Feature: pfsst_DisplayUserSize\n{\n*OEMDataType: TEMPORARY\n"
                       "*DataType: BYTE\n*InputType: PickOne\n*DefaultOption: On\n"
                       "*Option: Off\n{\n*Value: 0\n}\n*Option: On\n{\n*Value: 1\n}\n}\n") +
           std::string(extra);
}

constexpr char kGpd[] =
    "*GPDSpecVersion: \"1.0\"\n*MasterUnits: PAIR(600, 600)\n"
    "*Feature: PaperSize\n{\n*Name: \"Paper Size\"\n*DefaultOption: LETTER\n"
    "*Option: LETTER\n{\n*Name: \"Letter\"\n}\n*Option: LEGAL\n{\n*Name: \"Legal\"\n}\n"
    "*Option: A3\n{\n*Name: \"A3\"\n}\n*Option: A4\n{\n*Name: \"A4\"\n}\n"
    "*Option: A5\n{\n*Name: \"A5\"\n}\n*Option: A6\n{\n*Name: \"A6\"\n}\n"
    "*Option: CUSTOMSIZE\n{\n*Name: \"Custom\"\n}\n}\n";

// The names of the sizes in the languages the size list tries (the user's, 1033, first).
void GiveNames(QvTest::CPaperContext& paper, const std::u16string& dupName = u"A5")
{
    paper.SetNames({
        {"Nine", {{1033, u"Whatever"}}},
        {"Huge", {{1033, u"A4"}}},
        {"Later", {{1033, u"Nope"}, {1057, u"letter"}}},
        {"Dup", {{1033, dupName}}},
        {"Unknown", {{1033, u"unknown"}, {1028, u"unknown"}}},
        {"Missing", {}},
    });
}

const FormEntry* Entry(const CFeature_PaperSize& feature, const std::string& key, LANGID language)
{
    for (const FormEntry& entry : feature.SizeList()) {
        if (entry.key == key && entry.language == language)
            return &entry;
    }
    return nullptr;
}

TEST(PaperSizeTest, SizeListMatchesTheDescriptionToSpoolerForms)
{
    QvTest::CPaperContext paper(EPrintCoreKind::Unidrv, Description(), kGpd);
    ASSERT_TRUE(paper.Ready());
    GiveNames(paper, u"dup form");
    // Position 118, the first after the built-in forms; names compare without case.
    paper.AddSpoolerForm(u"Dup Form", 148000, 210000);

    EXPECT_EQ(paper.Options(kPaperListDescription), (Names{"Nine", "Later", "Dup", "Unknown"}));
    const struct
    {
        const char* key;
        LANGID language;
        uint32_t number;
        std::u16string formName;
        int32_t width, length;
    } cases[] = {
        // `*dmPaperSize:` 9 is position 8 whatever the names; sizes from `*PageDimensions:`.
        {"Nine", 1033, 9, u"Whatever", 209973, 297010},
        // Found by the name of a later language; the spooler form's size without dimensions.
        {"Later", 1033, 1, u"Nope", 215900, 279400},
        {"Later", 1057, 1, u"letter", 215900, 279400},
        {"Dup", 1033, 119, u"dup form", 148000, 210000},
        // "unknown" takes the spooler form's own name, in each language that has it.
        {"Unknown", 1033, 11, u"A5", 148000, 210000},
        {"Unknown", 1028, 11, u"A5", 148000, 210000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.language));
        const FormEntry* entry = Entry(paper.Paper(), c.key, c.language);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->kind, kFormKindDescription);
        EXPECT_EQ(entry->formNumber, c.number);
        EXPECT_EQ(entry->formName, c.formName);
        EXPECT_EQ(entry->width, c.width);
        EXPECT_EQ(entry->length, c.length);
    }
    // A language without a name adds nothing; `*dmPaperSize:` beyond the forms is not offered
    // even though a name matches; a size without names is not offered.
    EXPECT_EQ(Entry(paper.Paper(), "Later", 1028), nullptr);
    EXPECT_EQ(Entry(paper.Paper(), "Huge", 1033), nullptr);
    EXPECT_EQ(Entry(paper.Paper(), "Missing", 1033), nullptr);

    // The custom size in every language, under the name asked with language 0.
    const FormEntry* custom = Entry(paper.Paper(), kSpecifySize, 2052);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->kind, kFormKindCustomSize);
    EXPECT_EQ(custom->formNumber, 256u);
    EXPECT_EQ(custom->formName, u"Custom Size");

    // The attributes answer for the user's language unless a language is asked.
    Values values;
    std::string text;
    ASSERT_EQ(paper.Attribute("Dup", "FormID", values), S_OK);
    EXPECT_EQ(values, Values{119});
    ASSERT_EQ(paper.Attribute("Later", "FormName", values, &text, 1057), S_OK);
    EXPECT_EQ(text, "letter");
    ASSERT_EQ(paper.Attribute("Later", "PaperDimension", values), S_OK);
    EXPECT_EQ(values, (Values{215900, 279400}));
    // Without a printable area the spooler form's area, bottom and top exchanged.
    ASSERT_EQ(paper.Attribute("Later", "ImageableArea", values), S_OK);
    EXPECT_EQ(values, (Values{0, 279400, 215900, 0}));
    ASSERT_EQ(paper.Attribute(kSpecifySize, "FormType", values), S_OK);
    EXPECT_EQ(values, Values{3});
    for (const char* attribute : {"FormID", "FormName", "PaperDimension", "ImageableArea"})
        EXPECT_EQ(paper.Attribute("Huge", attribute, values), E_FAIL) << attribute;
}

// Custom forms of both kinds: one common form exactly at the maximum width and length, one a
// micrometre too wide, a user form named like a description size, and one local form.
class PaperSizeFormsTest : public ::testing::Test
{
protected:
    void Build(std::string_view extra = {})
    {
        m_paper = std::make_unique<QvTest::CPaperContext>(EPrintCoreKind::Unidrv,
                                                          Description(extra), kGpd);
        ASSERT_TRUE(m_paper->Ready());
        GiveNames(*m_paper);
        m_paper->AddSpoolerForm(u"Fits", 297000, 431800);     // QVC_119
        m_paper->AddSpoolerForm(u"TooWide", 297001, 200000);  // QVC_120
        m_paper->AddSpoolerForm(u"Whatever", 100000, 100000); // a size's form name
        m_paper->UseForms();
        FormEntry local;
        local.kind = kFormKindLocal;
        local.formName = u"Mine";
        local.width = 100000;
        local.length = 150000;
        ASSERT_TRUE(m_paper->Forms().AddForm(local)); // QVL_1
    }

    std::unique_ptr<QvTest::CPaperContext> m_paper;
};

TEST_F(PaperSizeFormsTest, SelectorBitsChooseTheGroups)
{
    Build();
    const Names all{"Nine", "Later", "Dup", "Unknown", "QVC_119", "QVL_1", "SpecifySize"};
    const struct
    {
        DWORD selector;
        Names options;
    } cases[] = {
        {0, all},
        {31, all},
        {1, {"Nine", "Later", "Dup", "Unknown"}},
        {2, {"SpecifySize"}},
        {4, {"QVC_119"}},
        {8, {"QVL_1"}},
        {12, {"QVC_119", "QVL_1"}},
        // Without the device-mode emulation there are no other spooler forms.
        {16, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        EXPECT_EQ(m_paper->Options(c.selector), c.options);
    }
    // The common forms only while the user sizes are shown.
    ASSERT_EQ(m_paper->Manager().SetCurrentOptionString("pfsst_DisplayUserSize", "Off"), S_OK);
    EXPECT_EQ(m_paper->Options(12), Names{"QVL_1"});

    // Custom forms answer their own attributes.
    Values values;
    std::string text;
    ASSERT_EQ(m_paper->Attribute("QVL_1", "FormID", values), S_OK);
    EXPECT_EQ(values, Values{256});
    ASSERT_EQ(m_paper->Attribute("QVC_119", "FormType", values), S_OK);
    EXPECT_EQ(values, Values{1});
    ASSERT_EQ(m_paper->Attribute("QVC_119", "PaperDimension", values), S_OK);
    EXPECT_EQ(values, (Values{297000, 431800}));
    // The description gives no custom printable values: a missing maximum does not narrow the
    // area to nothing.
    ASSERT_EQ(m_paper->Attribute("QVL_1", "ImageableArea", values), S_OK);
    EXPECT_EQ(values, (Values{0, 150000, 100000, 0}));
    ASSERT_EQ(m_paper->Attribute("QVL_1", "FormName", values, &text), S_OK);
    EXPECT_EQ(text, "Mine");
    EXPECT_TRUE(m_paper->Manager().IsCustomPaperSize(u"Whatever", nullptr));
    EXPECT_FALSE(m_paper->Manager().IsCustomPaperSize(u"Mine", nullptr));
}

TEST_F(PaperSizeFormsTest, MacrosFilterTheDescriptionSizes)
{
    Build("*ConstraintMacro: CM_PaperSize\n{\n*Return: LIST(Nine, Later, Unknown)\n}\n"
          "*Feature: DisplayOversizedPaper\n{\n*OEMDataType: TEMPORARY\n*DataType: BYTE\n"
          "*InputType: PickOne\n*DefaultOption: On\n"
          "*Option: Off\n{\n*Value: 0\n}\n*Option: On\n{\n*Value: 1\n}\n}\n");
    EXPECT_EQ(m_paper->Options(1), (Names{"Nine", "Later", "Unknown"}));
    // Bit 5 leaves the "@CM_PaperSize" filter out.
    EXPECT_EQ(m_paper->Options(33), (Names{"Nine", "Later", "Dup", "Unknown"}));
    // Oversized paper hidden without a macro saying which: no description sizes at all, the
    // custom forms and the custom size stay.
    ASSERT_EQ(m_paper->Manager().SetCurrentOptionString("DisplayOversizedPaper", "Off"), S_OK);
    EXPECT_EQ(m_paper->Options(31), (Names{"QVC_119", "QVL_1", "SpecifySize"}));
}

TEST_F(PaperSizeFormsTest, OversizedPaperMacroRemovesItsSizes)
{
    Build("*ConstraintMacro: CM_PaperSize_Fixed_CannotOutput\n{\n*Return: LIST(Later, Dup)\n}\n"
          "*Feature: DisplayOversizedPaper\n{\n*OEMDataType: TEMPORARY\n*DataType: BYTE\n"
          "*InputType: PickOne\n*DefaultOption: Off\n"
          "*Option: Off\n{\n*Value: 0\n}\n*Option: On\n{\n*Value: 1\n}\n}\n");
    EXPECT_EQ(m_paper->Options(1), (Names{"Nine", "Unknown"}));
}

TEST_F(PaperSizeFormsTest, SettingRecordsTheFormAndWritesEachKind)
{
    Build();
    QvTest::CPaperContext& paper = *m_paper;
    DEVMODEW& devmode = *paper.Context().Devmode();
    const struct
    {
        const char* option;
        const char* formName;
        const char* formType;
        int16_t paperSize; // 0: the DEVMODE is not written
        int16_t width, length;
    } cases[] = {
        {"Nine", "Whatever", "Fixed", 0, 0, 0},
        {"QVL_1", "Mine", "Local", 256, 1000, 1500},
        {"QVC_119", "Fits", "Common", 119, 0, 0},
        // CustomPageWidth and CustomPageLength, tenths of a millimetre.
        {"SpecifySize", "Custom Size", "Custom", 256, 2100, 2970},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        devmode.dmFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME;
        ASSERT_EQ(paper.Set(c.option), S_OK);
        EXPECT_EQ(paper.Text("SelectedFormName"), c.formName);
        EXPECT_EQ(paper.Text("SelectedFormType"), c.formType);
        EXPECT_EQ(paper.Current(), c.option);
        if (c.paperSize == 0) {
            EXPECT_EQ(paper.Context().CoreOption("PaperSize"), "A4");
            continue;
        }
        EXPECT_EQ(devmode.dmPaperSize, c.paperSize);
        if (c.paperSize == 256) {
            EXPECT_EQ(devmode.dmPaperWidth, c.width);
            EXPECT_EQ(devmode.dmPaperLength, c.length);
            EXPECT_EQ(devmode.dmFields & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH),
                      static_cast<DWORD>(DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH));
            EXPECT_EQ(devmode.dmFields & DM_FORMNAME, 0u);
        } else {
            EXPECT_EQ(devmode.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME), 0u);
        }
    }
    DWORD result = 0;
    EXPECT_EQ(paper.Manager().SetCurrentOption("PaperSize", "QVL_9", &result), E_FAIL);
    EXPECT_EQ(paper.Manager().SetCurrentOption("PaperSize", "Huge", &result), E_FAIL);
}

TEST_F(PaperSizeFormsTest, CurrentValueFollowsTheDevmodeUntilSetHere)
{
    Build();
    QvTest::CPaperContext& paper = *m_paper;
    DEVMODEW& devmode = *paper.Context().Devmode();
    const auto setDevmode = [&](int16_t paperSize, int16_t width, int16_t length) {
        devmode.dmFields |= DM_PAPERSIZE;
        devmode.dmPaperSize = paperSize;
        devmode.dmPaperWidth = width;
        devmode.dmPaperLength = length;
    };
    // Store kind 4 and nothing set through the feature: the DEVMODE wins over the selected form
    // and over the core driver (which reads LETTER).
    ASSERT_EQ(paper.Manager().SetCurrentOptionW("SelectedFormName", u"Whatever"), S_OK);
    setDevmode(11, 1480, 2100);
    EXPECT_EQ(paper.Current(), "Dup");
    // Paper number 256 reads as the local form of that size, else as the custom size.
    setDevmode(256, 1000, 1500);
    EXPECT_EQ(paper.Current(), "QVL_1");
    setDevmode(256, 1234, 1500);
    EXPECT_EQ(paper.Current(), "SpecifySize");
    // Once set here, the selected form decides.
    ASSERT_EQ(paper.Set("Nine"), S_OK);
    setDevmode(11, 1480, 2100);
    EXPECT_EQ(paper.Current(), "Nine");
    // A DEVMODE given by the caller is always read.
    const char* option = nullptr;
    ASSERT_EQ(paper.Paper().GetCurrentOptionEx(&devmode, paper.Context().DevmodeSize(), &option),
              S_OK);
    EXPECT_STREQ(option, "Dup");
}

TEST(PaperSizeTest, DefaultOptionFollowsTheUsersCountry)
{
    QvTest::CPaperContext paper(EPrintCoreKind::Unidrv, Description(), kGpd);
    ASSERT_TRUE(paper.Ready());
    const struct
    {
        const char16_t* country;
        const char* option;
    } cases[] = {{u"1", "Letter"}, {u"49", "A4"}, {u"52", "Letter"}, {u"593", "A4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_ICOUNTRY, c.country));
        DWORD type = 0;
        const BYTE* data = nullptr;
        DWORD size = 0;
        ASSERT_EQ(paper.Paper().GetAttributeValue("DefaultOption", &type, &data, &size), S_OK);
        EXPECT_EQ(type, static_cast<DWORD>(kADT_ASCII));
        EXPECT_STREQ(reinterpret_cast<const char*>(data), c.option);
        EXPECT_EQ(size, std::string(c.option).size() + 1);
    }
}

} // namespace
