// The output paper size: its option groups, default, form checksum, one-shot inheritance and
// the local forms of the rendering side.
#include "core/features/CFeature_OutputPaperSize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "core/util/FormNameCrc16.h"
#include "platform/WinNls.h"
#include "platform/emu/EmuNls.h"
#include "tests/core/features/DerivedPaperTestSupport.h"

namespace {

using namespace Qvpf;
using Names = std::vector<std::string>;

class CFeature_OutputPaperSizeTest : public QvTest::CDerivedPaperFixture
{
protected:
    CFeature_OutputPaperSizeTest()
    {
        manager.lists[{"PaperSize", 33}] = {"A4", "A3", "Letter", "A5"};
        // QVL_NoSize is given no paper size below and must be left out of the options, as must
        // QVL_Big, whose 300000 lies over the 297000 limit.
        manager.lists[{"PaperSize", 12}] = {"QVC_Wide", "QVL_Card", "QVL_Big", "QVL_NoSize"};
        manager.SetPaper("QVC_Wide", 297000, 200000); // exactly the widest custom size
        manager.SetPaper("QVL_Card", 100000, 150000);
        manager.SetPaper("QVL_Big", 300000, 200000);
        manager.SetPaper("A4", 210000, 297000);
        manager.SetWide("PaperSize", "A4", "FormName", u"A4");
        manager.SetWide("PaperSize", "QVL_Card", "FormName", u"Card");
        manager.SetInts("PaperSize", "QVL_Card", "FormType", kADT_INT, {2});
        manager.SetInts("PaperSize", "A4", "FormType", kADT_INT, {0});
        manager.featureAttributes["OutputPaperSize/*FactoryDefault:"] = {"Letter"};
    }

    // Unlike the margin numbers, this checksum covers the name without a terminator and is written
    // as a signed 16-bit number: 0x8001 becomes "-32767". The tests compare it as text, so the
    // sign matters.
    static std::string Crc(std::u16string_view name)
    {
        std::vector<std::byte> bytes;
        for (const char16_t unit : name) {
            bytes.push_back(static_cast<std::byte>(unit & 0xFF));
            bytes.push_back(static_cast<std::byte>(unit >> 8));
        }
        return std::to_string(static_cast<int16_t>(FormNameCrc16(bytes)));
    }
    // Looks through the manager's log of writes, whose entries have the form "feature=option",
    // wherever in the log the entry stands.
    bool Wrote(const std::string& write) const
    {
        return std::find(manager.writes.begin(), manager.writes.end(), write) !=
               manager.writes.end();
    }
};

TEST_F(CFeature_OutputPaperSizeTest, ListsSameAsPaperSizeThenOutputSizesThenFormsInsideLimits)
{
    auto output = Make<CFeature_OutputPaperSize>("OutputPaperSize");
    ASSERT_NE(output, nullptr);
    // Without the fixed-size macro every description size can be output.
    EXPECT_EQ(Options(*output),
              (Names{"SameAsPaperSize", "A4", "A3", "Letter", "A5", "QVC_Wide", "QVL_Card"}));

    // This macro names the description sizes that cannot be output, so A3 goes; the macro set
    // further down works the other way round and names what may stay.
    macros.Set("@CM_PaperSize_Fixed_CannotOutput", {"A3"});
    EXPECT_EQ(Options(*output),
              (Names{"SameAsPaperSize", "A4", "Letter", "A5", "QVC_Wide", "QVL_Card"}));

    // The feature's own filter narrows the first groups, "SameAsPaperSize" included, but not
    // the custom forms.
    macros.Set("@CM_OutputPaperSize", {"A4", "QVL_Card"});
    // QVC_Wide stays although the filter does not name it, while "SameAsPaperSize" goes because
    // the filter leaves it out.
    EXPECT_EQ(Options(*output), (Names{"A4", "QVC_Wide", "QVL_Card"}));

    manager.featureAttributes.erase("CustomPageWidth/*MinValue:");
    // Without the lower width limit no form can be checked, and the whole list fails instead of
    // offering forms unchecked.
    EXPECT_EQ(Options(*output), Names{"<failed>"});
    manager.lists.erase({"PaperSize", 33});
    EXPECT_EQ(Options(*output), Names{"<failed>"});
}

TEST_F(CFeature_OutputPaperSizeTest, DefaultsToSameAsPaperSizeOnlyWhenItsMacroListsIt)
{
    auto output = Make<CFeature_OutputPaperSize>("OutputPaperSize");
    ASSERT_NE(output, nullptr);
    ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_ICOUNTRY, u"1"));
    EXPECT_EQ(Default(*output), "Letter");
    ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_ICOUNTRY, u"49"));
    EXPECT_EQ(Default(*output), "A4");
    // A filter that exists but does not name "SameAsPaperSize" leaves the regional size as the
    // default, just as having no filter does.
    macros.Set("@CM_OutputPaperSize", {"A4"});
    EXPECT_EQ(Default(*output), "A4");

    macros.Set("@CM_OutputPaperSize", {"A4", "SameAsPaperSize"});
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(output->GetAttributeValue("DefaultOption", &type, &data, &size), S_OK);
    EXPECT_EQ(type, static_cast<DWORD>(kADT_ASCII));
    // The 15 characters and the terminator: the size of this default counts the terminator.
    EXPECT_EQ(size, 16u);
    EXPECT_STREQ(reinterpret_cast<const char*>(data), "SameAsPaperSize");
}

TEST_F(CFeature_OutputPaperSizeTest, StoredChecksumFollowsTheFormNameAndCatchesARenamedForm)
{
    auto output = Make<CFeature_OutputPaperSize>("OutputPaperSize");
    ASSERT_NE(output, nullptr);

    // "SameAsPaperSize" has the form name of one backslash: the bytes 0x5C 0x00.
    Store(*output, "SameAsPaperSize");
    EXPECT_EQ(manager.options["SelectedOutputFormCRC"], Crc(u"\\"));
    Store(*output, "A4");
    EXPECT_EQ(Stored("OutputPaperSize"), "A4");
    EXPECT_EQ(manager.options["SelectedOutputFormCRC"], Crc(u"A4"));
    // Storing writes through the manager too, so the log is emptied to leave only what the read
    // itself writes.
    manager.writes.clear();
    EXPECT_EQ(Current(*output), "A4");
    EXPECT_TRUE(manager.writes.empty());

    // The form got another name behind the stored value: back to the factory default.
    manager.SetWide("PaperSize", "A4", "FormName", u"A4 Office");
    (void)Current(*output);
    // What the read returns is ignored; the point is that it writes the factory default, set to
    // Letter in the fixture, and not the regional size.
    EXPECT_TRUE(Wrote("OutputPaperSize=Letter"));

    // No checksum stored: nothing is checked.
    manager.writes.clear();
    // The name still differs from the one A4 was stored under, so only the checksum of 0 keeps the
    // read from resetting the value.
    manager.options["SelectedOutputFormCRC"] = "0";
    EXPECT_EQ(Current(*output), "A4");
    EXPECT_TRUE(manager.writes.empty());
}

TEST_F(CFeature_OutputPaperSizeTest, LocalFormReadsAsTheCustomSizeWhenRendering)
{
    auto output = Make<CFeature_OutputPaperSize>("OutputPaperSize");
    ASSERT_NE(output, nullptr);
    // The custom size gets other dimensions than the form, so the results below show which of the
    // two was used.
    manager.SetPaper("SpecifySize", 150000, 200000);

    Store(*output, "QVL_Card");
    EXPECT_EQ(manager.options["SelectedLocalFormWidth"], "100000");
    EXPECT_EQ(manager.options["SelectedLocalFormLength"], "150000");
    // A description size keeps the stored local size.
    Store(*output, "A4");
    // The size saved for the last local form is not cleared here, so it may belong to a form that
    // is no longer selected.
    EXPECT_EQ(manager.options["SelectedLocalFormWidth"], "100000");
    // The local form is selected again because the rendering checks below need it as the stored
    // option.
    Store(*output, "QVL_Card");

    EXPECT_EQ(Current(*output), "QVL_Card");
    EXPECT_EQ(Dimension(*output, "SpecifySize"), "150000 x 200000");

    manager.initMode = kInitModeRender;
    // The stored option is the same as before; only the mode differs. When rendering, the form
    // reads as the custom size, whose dimensions are then the ones saved at the time of storing,
    // 100000 x 150000, and not the manager's 150000 x 200000.
    EXPECT_EQ(Current(*output), "SpecifySize");
    EXPECT_EQ(Dimension(*output, "SpecifySize"), "100000 x 150000");
}

TEST_F(CFeature_OutputPaperSizeTest, InheritsAnotherFeatureValueOnce)
{
    auto output = Make<CFeature_OutputPaperSize>("OutputPaperSize");
    ASSERT_NE(output, nullptr);
    manager.featureAttributes["OutputPaperSize/*InheritFrom:"] = {"BookletOutputPaperSize"};

    // "INITIAL" marks a source with nothing to pass on, so the read leaves both features alone.
    manager.options["BookletOutputPaperSize"] = "INITIAL";
    (void)Current(*output);
    EXPECT_TRUE(manager.writes.empty());

    manager.options["BookletOutputPaperSize"] = "A5";
    (void)Current(*output);
    // The order counts in this comparison: the value is taken over first, and the source is then
    // set back to "INITIAL". That reset makes the inheritance happen once; without it each read
    // would overwrite a later choice with A5.
    EXPECT_EQ(manager.writes, (Names{"OutputPaperSize=A5", "BookletOutputPaperSize=INITIAL"}));
    manager.writes.clear();
    (void)Current(*output);
    EXPECT_TRUE(manager.writes.empty());
}

TEST_F(CFeature_OutputPaperSizeTest, AttributesComeFromPaperSize)
{
    auto output = Make<CFeature_OutputPaperSize>("OutputPaperSize");
    ASSERT_NE(output, nullptr);
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(output->GetOptionAttribute("SameAsPaperSize", "FormName", &type, &data, &size, 0),
              S_OK);
    EXPECT_EQ(QvTest::TypedText(type, data, size), "\\");
    // One 16-bit unit is two bytes, so the terminator is not counted, unlike in the size of the
    // default option.
    EXPECT_EQ(size, 2u);

    // Other attributes of "SameAsPaperSize" are those of the current paper size.
    EXPECT_EQ(Dimension(*output, "SameAsPaperSize"), "<failed>");
    manager.options["PaperSize"] = "A4";
    EXPECT_EQ(Dimension(*output, "SameAsPaperSize"), "210000 x 297000");

    // Display names are the description's, also under DEVMODE emulation.
    manager.SetWide("PaperSize", "A4", "DisplayName", u"A4 (form)");
    manager.SetWide("PaperSize", "A4", "DisplayNameBase", u"A4");
    // The two names differ so that the result tells them apart: asking for "DisplayName" yields
    // the text of "DisplayNameBase".
    ASSERT_EQ(output->GetOptionAttribute("A4", "DisplayName", &type, &data, &size, 0), S_OK);
    EXPECT_EQ(QvTest::TypedText(type, data, size), "A4");
}

} // namespace
