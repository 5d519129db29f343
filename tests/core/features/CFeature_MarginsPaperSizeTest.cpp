// The margin-entry paper sizes: options, defaults, and the numbers their values are kept as.
#include "core/features/CFeature_MarginsPaperSize.h"

#include <gtest/gtest.h>

#include "core/util/FormNameCrc16.h"
#include "platform/WinNls.h"
#include "platform/emu/EmuNls.h"
#include "tests/core/features/DerivedPaperTestSupport.h"

namespace {

using namespace Qvpf;
using Names = std::vector<std::string>;

// The checksum of the name with its terminator, as the custom-form numbers are made.
uint32_t NameCrc(std::u16string_view name)
{
    // Each unit goes in low byte first, followed by two zero bytes for the terminator: "A" becomes
    // 41 00 00 00. Without the terminator the checksum would be a different one.
    std::vector<std::byte> bytes;
    for (const char16_t unit : name) {
        bytes.push_back(static_cast<std::byte>(unit & 0xFF));
        bytes.push_back(static_cast<std::byte>(unit >> 8));
    }
    bytes.insert(bytes.end(), 2, std::byte{0});
    return FormNameCrc16(bytes);
}

class CFeature_MarginsPaperSizeTest : public QvTest::CDerivedPaperFixture
{
protected:
    CFeature_MarginsPaperSizeTest()
    {
        // The lists are keyed by feature and a number. The first holds the description's sizes and
        // the second the custom forms.
        manager.lists[{"PaperSize", 33}] = {"A4", "Letter", "A5"};
        manager.lists[{"PaperSize", 4}] = {"QVC_Wide", "QVC_Huge", "QVC_Plain"};
        manager.SetPaper("QVC_Wide", 250000, 200000);
        // Sizes are in micrometres. This form is 400 mm wide, beyond the widest custom size, so
        // the option list must drop it.
        manager.SetPaper("QVC_Huge", 400000, 200000);
        manager.SetPaper("QVC_Plain", 120000, 180000);
        manager.displayNames["PaperSize/QVC_Wide"] = u"Wide (250 x 200 mm)";
        manager.displayNames["PaperSize/QVC_Plain"] = u"Plain";
        manager.SetText("PaperSize", "A4", "*DdmMap:", "0x10");
        manager.SetText("PaperSize", "Letter", "*DdmMap:", "1");
    }
};

TEST_F(CFeature_MarginsPaperSizeTest, ListsNotDefinedSizesAndCommonFormsInsideLimits)
{
    auto entry = Make<CFeature_MarginsPaperSize>("MarginsEntry2_PaperSize");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Options(*entry),
              (Names{"NotDefined", "A4", "Letter", "A5", "QVC_Wide", "QVC_Plain"}));
    macros.Set("@CM_MarginsEntry2_PaperSize", {"A5"});
    // The macro narrows the description's sizes to A5 but touches neither "NotDefined" nor the
    // custom forms.
    EXPECT_EQ(Options(*entry), (Names{"NotDefined", "A5", "QVC_Wide", "QVC_Plain"}));
    manager.lists.erase({"PaperSize", 4});
    // A list that cannot be fetched fails the whole request; the groups that could be read are not
    // returned on their own.
    EXPECT_EQ(Options(*entry), Names{"<failed>"});
}

TEST_F(CFeature_MarginsPaperSizeTest, OnlyTheFirstEntryDefaultsToTheRegionalSize)
{
    auto first = Make<CFeature_MarginsPaperSize>("MarginsEntry1_PaperSize");
    auto second = Make<CFeature_MarginsPaperSize>("MarginsEntry2_PaperSize");
    ASSERT_TRUE(first && second);
    // The country code decides the regional size: 1 gives Letter and 33 gives A4. The second entry
    // is read under code 1 as well and stays at "NotDefined".
    ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_ICOUNTRY, u"1"));
    EXPECT_EQ(Default(*first), "Letter");
    EXPECT_EQ(Default(*second), "NotDefined");
    ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_ICOUNTRY, u"33"));
    EXPECT_EQ(Default(*first), "A4");
}

TEST_F(CFeature_MarginsPaperSizeTest, StoresNumbersAndReadsThemBackAsOptions)
{
    auto entry = Make<CFeature_MarginsPaperSize>("MarginsEntry2_PaperSize");
    ASSERT_NE(entry, nullptr);
    // The display name is cut just before its size bracket, which leaves the blank: "Wide (250 x
    // 200 mm)" is numbered as "Wide ". A checksum below 20000 is raised by 20000, so 5 would
    // become 20005, and a higher one is kept. This leaves the numbers below 20000 to the *DdmMap:
    // values.
    const uint32_t wide = NameCrc(u"Wide ") < 20000 ? NameCrc(u"Wide ") + 20000 : NameCrc(u"Wide ");
    const uint32_t plain =
        NameCrc(u"Plain") < 20000 ? NameCrc(u"Plain") + 20000 : NameCrc(u"Plain");
    // A5 shows a loss in the round trip: without a *DdmMap: it is stored as 0, the number of
    // "NotDefined", and so reads back as that.
    const struct
    {
        const char* option;
        std::string stored;
        const char* readBack;
    } cases[] = {
        {"NotDefined", "0", "NotDefined"},
        {"A4", "16", "A4"}, // *DdmMap: 0x10
        {"Letter", "1", "Letter"},
        {"A5", "0", "NotDefined"}, // no *DdmMap:
        {"QVC_Wide", std::to_string(wide), "QVC_Wide"},
        // A name without a size in brackets is numbered whole.
        {"QVC_Plain", std::to_string(plain), "QVC_Plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        Store(*entry, c.option);
        EXPECT_EQ(Stored("MarginsEntry2_PaperSize"), c.stored);
        EXPECT_EQ(Current(*entry), c.readBack);
    }

    // A number no option has reads as not defined; so does a form outside the limits.
    DWORD result = 0;
    // The qualified call goes straight to the base class, past the conversion from option name to
    // number, so the text "12" is stored as it stands.
    ASSERT_EQ(entry->CFeature_PlugIn::StoreCurrentOption("12", &result), S_OK);
    EXPECT_EQ(Current(*entry), "NotDefined");
    ASSERT_EQ(entry->CFeature_PlugIn::StoreCurrentOption("20001", &result), S_OK);
    EXPECT_EQ(Current(*entry), "NotDefined");

    // The DEVMODE form stores the number too.
    const PRINT_FEATURE_OPTION pair{"MarginsEntry2_PaperSize", "A4"};
    DWORD written = 0;
    ASSERT_EQ(entry->SetCurrentOptionEx(nullptr, 0, FALSE, &pair, 1, &written, &result), S_OK);
    EXPECT_EQ(Stored("MarginsEntry2_PaperSize"), "16");
}

TEST_F(CFeature_MarginsPaperSizeTest, CustomFormNumbersLieFrom20000)
{
    auto entry = Make<CFeature_MarginsPaperSize>("MarginsEntry2_PaperSize");
    ASSERT_NE(entry, nullptr);
    manager.displayNames["PaperSize/QVC_Odd"] = u"(x) Odd (10 x 10 mm)";
    manager.displayNames["PaperSize/QVC_Bracket"] = u"(10 x 10 mm)";
    // The cut is made at the last opening bracket: "(x) Odd (10 x 10 mm)" keeps its first pair and
    // becomes "(x) Odd ".
    const uint32_t odd = NameCrc(u"(x) Odd ");
    EXPECT_EQ(entry->GetCustomFormNumber("QVC_Odd"), odd < 20000 ? odd + 20000 : odd);
    EXPECT_GE(entry->GetCustomFormNumber("QVC_Wide"), 20000);
    // A name that begins with its bracket, or none at all, gives no number.
    EXPECT_EQ(entry->GetCustomFormNumber("QVC_Bracket"), 0);
    // Nothing gave this form a display name. The 0 it yields is also the number of "NotDefined",
    // so it can never pass for a custom form, whose numbers start at 20000.
    EXPECT_EQ(entry->GetCustomFormNumber("QVC_Unknown"), 0);
}

} // namespace
