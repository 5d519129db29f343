// The paper-size feature's core-driver variants: the sample printer under both cores, Unidrv's
// areas and margin settings, the PostScript custom page size and form matching.
#include "core/features/CFeature_PaperSize_PS.h"
#include "core/features/CFeature_PaperSize_Uni.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/features/PaperSizeTestSupport.h"

namespace {

using namespace Qvpf;
using QvEmu::EPrintCoreKind;
using QvSample::ESampleCore;
using Names = std::vector<std::string>;
using Values = std::vector<int32_t>;

TEST(PaperSizeVariantsTest, SamplePrinterUnderBothCores)
{
    const struct
    {
        ESampleCore core;
        Names options;
        uint32_t customNumber;
        Values a4Size, a4Area;
    } cases[] = {
        // Master units of 1200; the printable origin 200 and area (9521, 13631).
        {ESampleCore::Unidrv,
         {"Letter", "Legal", "A3", "A4", "A5", "A6", "SpecifySize"},
         256,
         {209994, 296989},
         {4233, 4233 + 288522, 4233 + 201527, 4233}},
        // The PPD's points: "595 842" and the imageable area "12 12 583 830" from the bottom.
        {ESampleCore::PostScript,
         {"Letter", "Legal", "A3", "A4", "A5", "A6", "SpecifySize"},
         32767,
         {209903, 297039},
         {4233, 297039 - 4233, 205669, 297039 - 292806}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.core));
        QvTest::CPaperContext paper(c.core);
        ASSERT_TRUE(paper.Ready());
        EXPECT_EQ(paper.Options(0), c.options);
        Values values;
        ASSERT_EQ(paper.Attribute("A4", "FormID", values), S_OK);
        EXPECT_EQ(values, Values{9});
        ASSERT_EQ(paper.Attribute("A6", "FormID", values), S_OK);
        EXPECT_EQ(values, Values{70});
        ASSERT_EQ(paper.Attribute("SpecifySize", "FormID", values), S_OK);
        EXPECT_EQ(values, Values{static_cast<int32_t>(c.customNumber)});
        ASSERT_EQ(paper.Attribute("A4", "PaperDimension", values), S_OK);
        EXPECT_EQ(values, c.a4Size);
        ASSERT_EQ(paper.Attribute("A4", "ImageableArea", values), S_OK);
        EXPECT_EQ(values, c.a4Area);
        std::string text;
        ASSERT_EQ(paper.Attribute("A4", "FormName", values, &text), S_OK);
        EXPECT_FALSE(text.empty());
    }
}

TEST(PaperSizeVariantsTest, PostScriptCustomSizeGoesToTheCoreInPoints)
{
    QvTest::CPaperContext paper(ESampleCore::PostScript);
    ASSERT_TRUE(paper.Ready());
    // CustomPageWidth and CustomPageLength default to 2100 and 2970 tenths of a millimetre.
    ASSERT_EQ(paper.Set("SpecifySize"), S_OK);
    EXPECT_EQ(paper.Context().CoreOption("PageSize"), "CustomPageSize");
    EXPECT_EQ(paper.Context().CoreOption("%CustomPageSize"), "595 842 0 0 ShortEdge");
    EXPECT_EQ(paper.Text("SelectedFormType"), "Custom");

    // The area inside the PPD's `*HWMargins:` (12 points), left and top taken for all sides.
    Values values;
    ASSERT_EQ(paper.Attribute("SpecifySize", "PaperDimension", values), S_OK);
    EXPECT_EQ(values, (Values{210000, 297000}));
    ASSERT_EQ(paper.Attribute("SpecifySize", "ImageableArea", values), S_OK);
    EXPECT_EQ(values, (Values{4233, 297000 - 4233, 210000 - 4233, 4233}));
}

TEST(PaperSizeVariantsTest, PostScriptMatchesFormsByDisplayNameOnly)
{
    // `*dmPaperSize:` 5 would be Legal: the PostScript core goes by the PPD's name, "A4".
    QvTest::CPaperContext paper(
        EPrintCoreKind::PostScript,
        "*Feature: PaperSize\n{\n*PPDKeywordMap: PageSize\n"
        "*Option: Nine\n{\n*PPDKeywordMap: A4\n*dmPaperSize: 5\n}\n"
        "*Option: Odd\n{\n}\n}\n",
        "*PPD-Adobe: \"4.3\"\n*OpenUI *PageSize/Page Size: PickOne\n*DefaultPageSize: A4\n"
        "*PageSize A4/A4: \"\"\n*PageSize Odd/Odd Size: \"\"\n*CloseUI: *PageSize\n"
        "*PaperDimension A4/A4: \"595 842\"\n*PaperDimension Odd/Odd Size: \"300 400\"\n");
    ASSERT_TRUE(paper.Ready());
    EXPECT_EQ(paper.Options(0), Names{"Nine"});
    Values values;
    ASSERT_EQ(paper.Attribute("Nine", "FormID", values), S_OK);
    EXPECT_EQ(values, Values{9});
    std::string text;
    ASSERT_EQ(paper.Attribute("Nine", "FormName", values, &text, 2052), S_OK);
    EXPECT_EQ(text, "A4");
}

// Master units of 25400: description lengths are micrometres.
constexpr char kUnidrvDescription[] =
    "*MasterUnits: (25400, 25400)\n"
    "*Feature: PaperSize\n{\n*GPDKeywordMap: PaperSize\n"
    "*Option: Plain\n{\n*GPDKeywordMap: A4\n*dmPaperSize: 9\n"
    "*PageDimensions: (210000, 297000)\n*PrintableOrigin: (5000, 4000)\n"
    "*PrintableArea: (200000, 289000)\n}\n"
    "*Option: Other\n{\n*GPDKeywordMap: A5\n*dmPaperSize: 11\n}\n"
    "*Option: SpecifySize\n{\n*GPDKeywordMap: CUSTOMSIZE\n*dmPaperSize: 256\n"
    "*CustPrintableOriginX: 5000\n*CustPrintableOriginY: 5000\n*MaxPrintableWidth: 80000\n"
    "*MaxPrintableHeight: 1000000\n}\n}\n"
    "*Feature: CustomPageWidth\n{\n*OEMDataType: TEMPORARY\n*DataType: DWORD\n"
    "*InputType: Integer\n*MinValue: 500\n*MaxValue: 3000\n*DefaultOption: 1000\n}\n"
    "*Feature: CustomPageLength\n{\n*OEMDataType: TEMPORARY\n*DataType: DWORD\n"
    "*InputType: Integer\n*MinValue: 500\n*MaxValue: 5000\n*DefaultOption: 1500\n}\n"
    "*Feature: Margins\n{\n*OEMDataType: TEMPORARY\n*DataType: BYTE\n*InputType: PickOne\n"
    "*DefaultOption: Default\n*Option: Default\n{\n*Value: 0\n}\n*Option: None\n{\n*Value: "
    "1\n}\n}\n"
    "*Feature: SpecifyMargins\n{\n*OEMDataType: TEMPORARY\n*DataType: BYTE\n*InputType: PickOne\n"
    "*DefaultOption: Off\n*Option: Off\n{\n*Value: 0\n}\n*Option: On\n{\n*Value: 1\n}\n}\n"
    "*Feature: SpecifyMarginsPaperSize\n{\n*OEMDataType: TEMPORARY\n*DataType: BYTE\n"
    "*InputType: PickOne\n*DefaultOption: On\n"
    "*Option: Off\n{\n*Value: 0\n}\n*Option: On\n{\n*Value: 1\n}\n}\n"
    // Entries 1, 2 and 4: the search ends at the missing entry 3.
    "*Feature: MarginsEntry1_PaperSize\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(16)\n"
    "*InputType: Text\n*DefaultOption: Other\n}\n"
    "*Feature: MarginsEntry2_PaperSize\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(16)\n"
    "*InputType: Text\n*DefaultOption: Other\n}\n"
    "*Feature: MarginsEntry4_PaperSize\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(16)\n"
    "*InputType: Text\n*DefaultOption: Plain\n}\n"
    "*Feature: Margins_Left\n{\n*OEMDataType: TEMPORARY\n*DataType: DWORD\n*InputType: Integer\n"
    "*DefaultOption: 10\n}\n"
    "*Feature: Margins_Right\n{\n*OEMDataType: TEMPORARY\n*DataType: DWORD\n*InputType: Integer\n"
    "*DefaultOption: 20\n}\n"
    "*Feature: Margins_Top\n{\n*OEMDataType: TEMPORARY\n*DataType: DWORD\n*InputType: Integer\n"
    "*DefaultOption: 30\n}\n"
    "*Feature: Margins_Bottom\n{\n*OEMDataType: TEMPORARY\n*DataType: DWORD\n"
    "*InputType: Integer\n*DefaultOption: 40\n}\n"
    "*Feature: MarginsEntry1_Left\n{\n*OEMDataType: TEMPORARY\n*DataType: DWORD\n"
    "*InputType: Integer\n*DefaultOption: 1\n}\n"
    "*Feature: MarginsEntry1_Top\n{\n*OEMDataType: TEMPORARY\n*DataType: DWORD\n"
    "*InputType: Integer\n*DefaultOption: 3\n}\n";

constexpr char kGpd[] = "*GPDSpecVersion: \"1.0\"\n*MasterUnits: PAIR(1200, 1200)\n"
                        "*Feature: PaperSize\n{\n*Name: \"Paper Size\"\n*DefaultOption: A4\n"
                        "*Option: A4\n{\n*Name: \"A4\"\n}\n*Option: A5\n{\n*Name: \"A5\"\n}\n"
                        "*Option: CUSTOMSIZE\n{\n*Name: \"Custom\"\n}\n}\n";

TEST(PaperSizeVariantsTest, UnidrvAreasAndMarginSettings)
{
    QvTest::CPaperContext paper(EPrintCoreKind::Unidrv, kUnidrvDescription, kGpd);
    ASSERT_TRUE(paper.Ready());
    QvTest::CPaperMgr& manager = paper.Manager();
    const auto set = [&](const char* feature, const char* option) {
        ASSERT_EQ(manager.SetCurrentOptionString(feature, option), S_OK) << feature;
    };
    const struct
    {
        const char* margins;
        const char* specify;
        const char* entry1; // MarginsEntry1_PaperSize
        Values area;
    } cases[] = {
        // (x, y + h, x + w, y) of the printable origin and area.
        {"Default", "Off", "Other", {5000, 293000, 205000, 4000}},
        {"None", "Off", "Other", {0, 297000, 210000, 0}},
        // Specified margins win over no margins. Entry 4 names the paper but is never reached:
        // the Margins_ features apply (10, 20, 30, 40 tenths of a millimetre).
        {"None", "On", "Other", {1000, 297000 - 4000, 210000 - 2000, 3000}},
        // Entry 1 names the paper: its left 1 and top 3, right and bottom unreadable (0).
        {"Default", "On", "Plain", {100, 297000, 210000, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.margins) + " " + c.specify + " " + c.entry1);
        set("Margins", c.margins);
        set("SpecifyMargins", c.specify);
        set("MarginsEntry1_PaperSize", c.entry1);
        Values values;
        ASSERT_EQ(paper.Attribute("Plain", "ImageableArea", values), S_OK);
        EXPECT_EQ(values, c.area);
    }
}

TEST(PaperSizeVariantsTest, UnidrvCustomSizeArea)
{
    QvTest::CPaperContext paper(EPrintCoreKind::Unidrv, kUnidrvDescription, kGpd);
    ASSERT_TRUE(paper.Ready());
    // 100000 − 2 × 5000 is more than the maximum 80000: the origin becomes 10000.
    Values values;
    ASSERT_EQ(paper.Attribute("SpecifySize", "PaperDimension", values), S_OK);
    EXPECT_EQ(values, (Values{100000, 150000}));
    ASSERT_EQ(paper.Attribute("SpecifySize", "ImageableArea", values), S_OK);
    EXPECT_EQ(values, (Values{10000, 145000, 90000, 5000}));

    // Custom forms take the same rule; origins beyond half the paper leave an empty span
    // instead of a reversed one.
    const struct
    {
        int32_t width, length;
        PaperArea area;
    } forms[] = {
        {100000, 150000, {10000, 145000, 90000, 5000}},
        {8000, 150000, {4000, 145000, 4000, 5000}},
        {8000, 6000, {4000, 3000, 4000, 3000}},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.width);
        FormEntry entry;
        entry.kind = kFormKindLocal;
        entry.width = f.width;
        entry.length = f.length;
        EXPECT_TRUE(paper.Paper().ComputeCustomFormArea(entry));
        EXPECT_EQ(entry.area, f.area);
    }
}

TEST(PaperSizeVariantsTest, UnidrvPaperNumber256ReadsAsTheCustomSize)
{
    QvTest::CPaperContext paper(EPrintCoreKind::Unidrv, kUnidrvDescription, kGpd);
    ASSERT_TRUE(paper.Ready());
    DEVMODEW& devmode = *paper.Context().Devmode();
    // No DM_PAPERSIZE: no entry matches, and the core driver's answer (A4) is taken, unless the
    // paper number is 256. Store kind 0 asks the core driver at once.
    devmode.dmFields &= ~static_cast<DWORD>(DM_PAPERSIZE);
    for (const int32_t storeKind : {4, 0}) {
        SCOPED_TRACE(storeKind);
        paper.Manager().SetLastStoreKind(storeKind);
        devmode.dmPaperSize = 256;
        EXPECT_EQ(paper.Current(), "SpecifySize");
        devmode.dmPaperSize = 11;
        EXPECT_EQ(paper.Current(), "Plain");
    }
}

} // namespace
