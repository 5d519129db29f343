// The query service's collections: font substitution pairs, margins entries on a description
// that has them (the sides turned in landscape, a free entry taken, a paper no size names, none
// free), the device configuration query against the scripted device, and the import of a
// customisation file of the sample committed as its defaults.
#include "ui/query/CDdmQuerySession.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/util/DeviceCodes.h"
#include "core/util/PrinterData.h"
#include "core/util/SpoolerInfo.h"
#include "core/util/TextConvert.h"
#include "tests/ui/options/AdcStandIn.h"
#include "tests/ui/query/QueryTestSupport.h"
#include "ui/fonts/FontSubTable.h"
#include "platform/WinFile.h"
#include "platform/WinGdi.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuFonts.h"
#include "platform/emu/EmuSpooler.h"

namespace {

using namespace Qvpf;
using QvSample::ESampleCore;
using QvTest::Bytes;
using QvTest::CQueryPrinter;

// The bytes are taken with their NULs, which separate the entries. The size must not exceed the
// data, as nothing checks it here.
std::string Text(const std::vector<BYTE>& data, size_t size)
{
    return {data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size)};
}

TEST(DdmQueryCollectionsTest, FontPairsAreMergedIntoTheSessionsList)
{
    CQueryPrinter printer(ESampleCore::Unidrv);
    ASSERT_TRUE(printer.Ok());
    ASSERT_TRUE(printer.OpenAndLoad());
    // This is a copy, so it keeps the size from before the merges for the comparison further down.
    const CDdmQuerySession::FontPairs before = printer.Session()->Fonts();

    // The length is given because the text contains NULs. Each pair takes 7 + 6 = 13 bytes, so two
    // take 26; the NUL that closes the list is the 27th, and the literal's own terminator is the
    // 28th.
    const std::string pairs("Face A\0Sub 1\0Face B\0Sub 2\0\0", 28);
    EXPECT_EQ(printer.Send(3, 3, 0, 28, Bytes(pairs)).result, 1);
    EXPECT_EQ(printer.Session()->Fonts().at("Face A"), "Sub 1");
    // A face already there takes the new substitute; a list without its end keeps what it read.
    const std::string cut("Face A\0Sub 3\0Face C\0Sub 4\0", 26);
    // A refusal does not mean that nothing happened: the missing end gives -10, but the pairs read
    // up to there are already merged and nothing is rolled back.
    EXPECT_EQ(printer.Send(3, 3, 0, 26, Bytes(cut)).result, -10);
    EXPECT_EQ(printer.Session()->Fonts().at("Face A"), "Sub 3");
    EXPECT_EQ(printer.Session()->Fonts().at("Face C"), "Sub 4");
    // The face is complete but its substitute has no NUL within the 9 bytes, so the pair is not
    // taken.
    const std::string half("Face D\0Su", 9);
    EXPECT_EQ(printer.Send(3, 3, 0, 9, Bytes(half)).result, -10);
    EXPECT_FALSE(printer.Session()->Fonts().contains("Face D"));
    // A lone NUL is a valid empty list. It succeeds and removes nothing, since sending pairs
    // merges and does not replace.
    EXPECT_EQ(printer.Send(3, 3, 0, 1, {0}).result, 1);
    // Faces A, B and C are new. The second pair for A changed an entry instead of adding one, and
    // D was dropped.
    EXPECT_EQ(printer.Session()->Fonts().size(), before.size() + 3);

    // The list in face order with its closing NUL, sized as the size query says.
    const QvTest::CQueryReply size = printer.Send(1, 3);
    const QvTest::CQueryReply list = printer.Send(2, 3, 0, size.size);
    ASSERT_EQ(list.result, 1);
    std::string expected;
    for (const auto& [face, substitute] : printer.Session()->Fonts())
        expected += face + '\0' + substitute + '\0';
    expected += '\0';
    EXPECT_EQ(Text(list.Data(), size.size), expected);
    // One byte too few refuses the list instead of returning a shortened one.
    EXPECT_EQ(printer.Send(2, 3, 0, size.size - 1).result, -5);
}

TEST(DdmQueryCollectionsTest, ALoadListsTheDeviceFontsDefaultsByTheirWholeNames)
{
    // A device font that stands in for Arial; its display name comes as wide text.
    const std::string font = "*DeviceFont: Helv\n{\n    *Name: \"Helv (Device)\"\n"
                             "    *XFMName: \"HELV\"\n    *SubstFont: Helv\n    {\n"
                             "        *rcNameID: RESDLL.STR.50109\n    }\n}\n";
    // Verdana is installed too. The pair stored for it below therefore disappears because the
    // table is reset, not because its font is missing.
    QvEmu::SetInstalledFonts(
        std::vector<QvEmu::CListedFont>{{u"Arial", u"Arial", u"", TRUETYPE_FONTTYPE, 0},
                                        {u"Verdana", u"Verdana", u"", TRUETYPE_FONTTYPE, 0}});
    CQueryPrinter printer(ESampleCore::Unidrv, font);
    ASSERT_TRUE(printer.Ok());
    {
        // The block closes the full-access handle before the session opens, so the reset cannot
        // lean on it.
        const CPrinterHandle own = OpenPrinterWithFullAccess(printer.Printer());
        const std::vector<BYTE> before = BuildFontSubTable({{u"Verdana", u"HELV"}});
        ASSERT_TRUE(SetPrinterDataBinaryVector(own.Get(), u"", u"FontSubTable", before));
        // The table's length is stored beside it as a value of its own, so the two are written
        // together.
        ASSERT_TRUE(SetPrinterDataDword(own.Get(), u"", u"FontSubTableSize",
                                        static_cast<DWORD>(before.size())));
    }

    // The load resets the table to the defaults of the fonts installed: the pair stored before
    // is gone, although the application's handle cannot write printer data.
    ASSERT_TRUE(printer.OpenAndLoad());
    // Arial and its NUL take 6 bytes, the display name and its NUL 14, and the closing NUL one:
    // 21.
    const std::string expected("Arial\0Helv (Device)\0\0", 21);
    const QvTest::CQueryReply size = printer.Send(1, 3);
    EXPECT_EQ(size.result, 1);
    ASSERT_EQ(size.size, expected.size());
    const QvTest::CQueryReply list = printer.Send(2, 3, 0, size.size);
    EXPECT_EQ(list.result, 1);
    EXPECT_EQ(Text(list.Data(), size.size), expected);
    std::vector<BYTE> stored;
    ASSERT_TRUE(GetPrinterDataBinaryVector(printer.Printer(), u"", u"FontSubTable", stored));
    // The stored table keeps the font's XFM name, HELV, while the query shows the display name,
    // Helv (Device). Comparing one with the other would fail.
    EXPECT_EQ(ParseFontSubTable(stored), (FontSubPairs{{u"Arial", u"HELV"}}));
}

// The entries' list (two of the sample's paper entries and the other sizes' one) and the other
// sizes' four sides; the sample has the paper entries themselves.
std::string MarginsDescription()
{
    std::string text =
        "*Feature: MarginsEntryList\n{\n    *OEMDataType: OEMDM\n    *DataType: BYTE\n"
        "    *InputType: PickOne\n    *DefaultOption: MarginsEntry1_PaperSize\n"
        "    *Option: MarginsEntry1_PaperSize\n    {\n        *Value: 0\n    }\n"
        "    *Option: MarginsEntry2_PaperSize\n    {\n        *Value: 1\n    }\n"
        "    *Option: MarginsEntry_OtherSize\n    {\n        *Value: 2\n    }\n}\n";
    // The defaults become left 90, top 100, right 110 and bottom 120. They differ from the first
    // entry's sides, so a load from the wrong entry is seen at once.
    int value = 90;
    for (const char* side : {"_Left", "_Top", "_Right", "_Bottom"}) {
        text += std::string("*Feature: Margins") + side +
                "\n{\n    *OEMDataType: OEMDM\n    *DataType: DWORD\n"
                "    *InputType: Integer\n    *MinValue: 0\n    *MaxValue: 1000\n"
                "    *DefaultOption: " +
                std::to_string(value) + "\n}\n";
        value += 10;
    }
    return text;
}

// The request's layout: four 16-bit values in the order left, top, right, bottom, 8 bytes in all.
std::vector<BYTE> Margins(uint16_t left, uint16_t top, uint16_t right, uint16_t bottom)
{
    std::vector<BYTE> bytes(8);
    const uint16_t values[] = {left, top, right, bottom};
    std::memcpy(bytes.data(), values, 8);
    return bytes;
}

class DdmQueryMarginsTest : public ::testing::TestWithParam<ESampleCore>
{
protected:
    void SetUp() override
    {
        m_printer = std::make_unique<CQueryPrinter>(GetParam(), MarginsDescription());
        ASSERT_TRUE(m_printer->Ok());
        ASSERT_TRUE(m_printer->OpenAndLoad());
        // The first entry holds Letter with left 10, top 20, right 30 and bottom 40; the second
        // is free.
        ASSERT_EQ(Manager().SetCurrentOptionString("MarginsEntry1_PaperSize", "Letter"), S_OK);
        // This option is what makes an entry free. It still exists in the session but is left out
        // of the paper list, and a store may take it.
        ASSERT_EQ(Manager().SetCurrentOptionString("MarginsEntry2_PaperSize", "NotDefined"), S_OK);
        // The value grows by 10 per side, so that no two sides are alike and a mix-up or a wrong
        // turn shows.
        int32_t value = 10;
        for (const char* side : {"_Left", "_Top", "_Right", "_Bottom"}) {
            ASSERT_EQ(Manager().SetCurrentOptionInt(std::string("MarginsEntry1") + side, value),
                      S_OK);
            value += 10;
        }
    }
    CQueryPrinter& P() { return *m_printer; }
    // The reference is taken from the open session, so it is valid only after OpenAndLoad has
    // succeeded.
    IDeviceModelMgr& Manager() { return *P().Session()->Manager(); }
    int32_t Side(const std::string& feature)
    {
        int32_t value = -1;
        EXPECT_EQ(Manager().GetCurrentOptionInt(feature, value), S_OK) << feature;
        return value;
    }
    std::vector<BYTE> Current()
    {
        const QvTest::CQueryReply got = P().Send(2, 11, 0, 8);
        EXPECT_EQ(got.result, 1);
        return got.Data();
    }
    // The paper travels as a decimal text with its NUL, and the size counts that NUL. Of the
    // flags, 1 loads the entry into the current margins, 2 stores them into it and 4 clears it.
    int32_t Entry(uint32_t flags, const std::string& number)
    {
        return P()
            .Send(3, 10, flags, static_cast<uint32_t>(number.size() + 1),
                  Bytes(std::string(number) + '\0'))
            .result;
    }
    // The size query comes first and its answer is used as the buffer size. The result holds one
    // NUL-ended number per used entry and a closing NUL, with "0" for the other sizes.
    std::string Papers()
    {
        const uint32_t size = P().Send(1, 9).size;
        return Text(P().Send(2, 9, 0, size).Data(), size);
    }

    std::unique_ptr<CQueryPrinter> m_printer;
};

TEST_P(DdmQueryMarginsTest, EntriesLoadStoreAndClearByPaperNumber)
{
    const std::string letter = PaperSizeToDdmNumber(Manager(), "Letter");
    const std::string a3 = PaperSizeToDdmNumber(Manager(), "A3");
    ASSERT_NE(letter, "0");
    ASSERT_NE(a3, "0");
    // Three entries are known but only two numbers are listed below, because the free one has no
    // paper to show.
    EXPECT_EQ(P().Session()->MarginsEntries().size(), 3u);
    // The NULs are added as single characters; inside a plain literal they would end the text
    // early.
    EXPECT_EQ(Papers(), letter + '\0' + "0" + '\0' + '\0');

    // Portrait: the sides as they are.
    EXPECT_EQ(Entry(1, letter), 1);
    EXPECT_EQ(Current(), Margins(10, 20, 30, 40));
    EXPECT_EQ(Entry(1, "0"), 1) << "the other sizes' entry";
    EXPECT_EQ(Current(), Margins(90, 100, 110, 120));
    EXPECT_EQ(Entry(1, a3), -10) << "no entry has the paper";

    // A paper no entry has takes the free one, with the current margins.
    ASSERT_EQ(P().Send(3, 11, 0, 8, Margins(1, 2, 3, 4)).result, 1);
    // The unknown number gets a code of its own and uses nothing up: the store for A3 right after
    // it still finds the free entry.
    EXPECT_EQ(Entry(2, "99999"), -21);
    EXPECT_EQ(Entry(2, a3), 1);
    std::string paper;
    // Storing goes through to the model's options, the paper by its name and not by its number.
    ASSERT_EQ(Manager().GetCurrentOptionString("MarginsEntry2_PaperSize", paper), S_OK);
    EXPECT_EQ(paper, "A3");
    EXPECT_EQ(Side("MarginsEntry2_Left"), 1);
    EXPECT_EQ(Side("MarginsEntry2_Bottom"), 4);
    EXPECT_EQ(Papers(), letter + '\0' + a3 + '\0' + "0" + '\0' + '\0');
    // Letter and A3 now hold both paper entries. The other sizes' entry is not given away in their
    // place.
    EXPECT_EQ(Entry(2, PaperSizeToDdmNumber(Manager(), "Legal")), -10) << "none free";

    // The lowest action bit decides: 6 stores, 5 loads.
    ASSERT_EQ(P().Send(3, 11, 0, 8, Margins(5, 6, 7, 8)).result, 1);
    // 6 is 2 + 4: the store is done and the clear is not, so the new top of 6 can be read back.
    // Likewise 5 is 1 + 4 and leaves Letter's entry in place, as the load shows. With no bit set
    // there is no action to choose and the request fails.
    EXPECT_EQ(Entry(6, a3), 1);
    EXPECT_EQ(Side("MarginsEntry2_Top"), 6);
    EXPECT_EQ(Entry(5, letter), 1);
    EXPECT_EQ(Current(), Margins(10, 20, 30, 40));
    EXPECT_EQ(Entry(0, letter), -10);

    // Clearing frees the entry.
    EXPECT_EQ(Entry(4, letter), 1);
    EXPECT_EQ(Papers(), a3 + '\0' + "0" + '\0' + '\0');
    // A second clear finds no entry with that paper any more and is refused.
    EXPECT_EQ(Entry(4, letter), -10);
}

TEST_P(DdmQueryMarginsTest, InLandscapeTheSidesTurn)
{
    // The orientation is set in the session's own DEVMODE copy, the one the margins requests are
    // answered from.
    std::span<BYTE> copy = P().Session()->DevmodeCopy();
    ASSERT_EQ(Manager().SetOneOptionEx(reinterpret_cast<DEVMODEW*>(copy.data()),
                                       static_cast<DWORD>(copy.size()), "Orientation", "Landscape"),
              S_OK);
    const std::string letter = PaperSizeToDdmNumber(Manager(), "Letter");
    // Left 10, top 20, right 30, bottom 40 on the entry; seen turned.
    EXPECT_EQ(Entry(1, letter), 1);
    // Each side moves on by one: the entry's bottom of 40 is seen as left, its left of 10 as top,
    // its top of 20 as right and its right of 30 as bottom.
    EXPECT_EQ(Current(), Margins(40, 10, 20, 30));
    ASSERT_EQ(P().Send(3, 11, 0, 8, Margins(1, 2, 3, 4)).result, 1);
    EXPECT_EQ(Entry(2, letter), 1);
    // Storing turns the other way, so 1, 2, 3, 4 land on bottom, left, top and right. Loading them
    // again must give the values as sent, which fails if only one direction is changed.
    EXPECT_EQ(Side("MarginsEntry1_Bottom"), 1) << "the value sent as left";
    EXPECT_EQ(Side("MarginsEntry1_Left"), 2);
    EXPECT_EQ(Side("MarginsEntry1_Top"), 3);
    EXPECT_EQ(Side("MarginsEntry1_Right"), 4);
    EXPECT_EQ(Entry(1, letter), 1);
    EXPECT_EQ(Current(), Margins(1, 2, 3, 4));
}

INSTANTIATE_TEST_SUITE_P(BothCores, DdmQueryMarginsTest,
                         ::testing::Values(ESampleCore::Unidrv, ESampleCore::PostScript),
                         [](const auto& info) {
                             return info.param == ESampleCore::PostScript ? "PostScript" : "Unidrv";
                         });

TEST(DdmQueryCollectionsTest, TheDeviceQueryAnswersByTheDevicesResult)
{
    CQueryPrinter printer(ESampleCore::Unidrv);
    ASSERT_TRUE(printer.Ok());
    ASSERT_TRUE(printer.OpenAndLoad());
    const std::u16string library = QvEmu::DriverFolder() + u"\\QVZADC.dll";
    const QvpfTest::CAdcStandIn adc(std::string(library.begin(), library.end()));
    ASSERT_NE(adc.module, nullptr);
    adc.Device("_QVZADC_NetworkAddress", 0, 0, "192.0.2.9");
    adc.Device("_QVZADC_CommunityName", 0, 0, "public");

    // The address at offset 0, the community at offset 512.
    std::vector<BYTE> data(1024, 0);
    // Both texts are copied without their NULs; the zeros that fill the buffer end them.
    std::memcpy(data.data(), "198.51.100.4", 12);
    std::memcpy(data.data() + 512, "private", 7);
    // The device's own result is translated for the caller: 3 gives -29, 1 gives -27, 8 gives -34,
    // and 0 is success. 9 ends in -10, the same code as a malformed request, so that code alone
    // does not say whether the device was asked.
    const struct
    {
        int select;
        int32_t result;
    } cases[] = {{3, -29}, {1, -27}, {8, -34}, {9, -10}, {0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.select);
        adc.Script("QVZADC_SelectDevice", c.select);
        EXPECT_EQ(printer.Send(3, 12, 0, static_cast<uint32_t>(data.size()), data).result,
                  c.result);
    }

    // A text whose NUL is not inside its field asks the device nothing.
    const int calls = adc.Count();
    // The address is an empty text and passes. The community field starts at 512 and has only 600
    // - 512 = 88 bytes here, none of them a NUL.
    std::vector<BYTE> unended(600, 'x');
    unended[0] = 0;
    EXPECT_EQ(printer.Send(3, 12, 0, static_cast<uint32_t>(unended.size()), unended).result, -10);
    // The community text ends at 600, but the address has no NUL in its 512 bytes. The NUL at 600
    // lies in the next field and must not be accepted as its end.
    std::vector<BYTE> longAddress(1024, 'x');
    longAddress[600] = 0;
    longAddress[1023] = 0;
    EXPECT_EQ(
        printer.Send(3, 12, 0, static_cast<uint32_t>(longAddress.size()), longAddress).result,
        -10);
    // The malformed requests are refused before the library is called, so its call count has not
    // moved.
    EXPECT_EQ(adc.Count(), calls);
}

TEST(DdmQueryCollectionsTest, ImportCommitsTheCustomisedDefaultsAsThePrintersDefaults)
{
    CQueryPrinter printer(ESampleCore::Unidrv);
    ASSERT_TRUE(printer.Ok());
    ASSERT_TRUE(printer.OpenAndLoad());
    const std::u16string path = u"C:\\Users\\Public\\Documents\\sample-custom.dxd";
    QvTest::WriteUserFile(path, "*PDCTID: 0123abcd-0123-4567-89ab-ABCDEF012345\r\n"
                                "*Feature: Collate\r\n{\r\n*CustomizedDefault: Off\r\n}\r\n");
    // The path is sent as UTF-16 with its terminator, two bytes a unit; c_str() guarantees the
    // terminator that the copy reads.
    std::vector<BYTE> data((path.size() + 1) * 2);
    std::memcpy(data.data(), path.c_str(), data.size());
    const QvTest::CQueryReply imported =
        printer.Send(3, 15, 0, static_cast<uint32_t>(data.size()), data);
    ASSERT_EQ(imported.result, 1);
    EXPECT_EQ(printer.Session()->Mode(), CDdmQuerySession::kModeUser) << "the mode returns";

    std::vector<BYTE> customized;
    EXPECT_TRUE(GetPrinterDataBinaryVector(printer.Printer(), u"", u"CustomizeInfo", customized));
    EXPECT_FALSE(customized.empty());
    // Level 8 holds the printer's global defaults, not those of the current user, so this shows
    // that the import reached the printer itself.
    PrinterInfoBuffer info{{}, printer.Printer(), 8};
    ASSERT_TRUE(LoadPrinterInfo(info));
    const DEVMODEW* stored = info.As<PRINTER_INFO_8W>()->pDevMode;
    ASSERT_NE(stored, nullptr);
    const char* collate = nullptr;
    // The length covers the public part and the driver's private data behind it, as both belong to
    // the stored DEVMODE.
    ASSERT_EQ(printer.Session()->Manager()->GetCurrentOptionEx(
                  stored, uint32_t{stored->dmSize} + stored->dmDriverExtra, "Collate", &collate),
              S_OK);
    // Off is the value the imported file names for Collate; it is read from the printer's stored
    // DEVMODE, not from the session's copy.
    EXPECT_STREQ(collate, "Off");

    // A file that is not there answers the importer's own code.
    const std::u16string missing = u"C:\\Users\\Public\\Documents\\none.dxd";
    std::vector<BYTE> none((missing.size() + 1) * 2);
    std::memcpy(none.data(), missing.c_str(), none.size());
    EXPECT_EQ(printer.Send(3, 15, 0, static_cast<uint32_t>(none.size()), none).result, -36);
}

} // namespace
