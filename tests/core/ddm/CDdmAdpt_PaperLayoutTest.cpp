// The DEVMODE-field, pages-per-sheet, output paper and perfect-binding paper adapters over the
// sample printer: each case a (settings, item, value) -> (result, settings after) row.
#include "core/ddm/CDdmAdpt_PaperLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ddm/CDdmAdpt_DevmodeField.h"
#include "core/model/CForm.h"
#include "platform/WinSpool.h"
#include "tests/core/ddm/DdmTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::CDdmContext;

class CDdmAdpt_PaperLayoutTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_context.Ready()); }

    CDeviceModelMgrDdm& Manager() { return m_context.Manager(); }
    // The DEVMODE that the manager uses when a call passes nullptr and 0. Changing a field through
    // this reference shows in the next read, with no further call.
    DEVMODEW& Own() { return *m_context.Context().Devmode(); }

    CDdmContext m_context{QvSample::ESampleCore::Unidrv};
};

TEST_F(CDdmAdpt_PaperLayoutTest, FieldItemsReadAndWriteTheManagersDevmode)
{
    Own().dmPrintQuality = 600;
    Own().dmYResolution = 600;
    // The quality fills the upper 16 bits and the resolution the lower: 600 * 65536 + 600 =
    // 39322200.
    EXPECT_EQ(m_context.Get(14), 600 * 65536 + 600);
    Own().dmYResolution = 300;
    // The packed value writes the quality only.
    ASSERT_EQ(m_context.Set(14, 1200 * 65536 + 600), S_OK);
    // 1200 comes from the upper half. The 600 in the lower half is dropped, so the resolution
    // stays at 300.
    EXPECT_EQ(Own().dmPrintQuality, 1200);
    EXPECT_EQ(Own().dmYResolution, 300);
    // A negative resolution borrows from the upper half.
    Own().dmYResolution = -1;
    // The two are added, not joined bit by bit, so -1 gives 78643199, whose upper half is 1199.
    EXPECT_EQ(m_context.Get(14), 1200 * 65536 - 1);

    Own().dmPrintQuality = -4;
    // This item keeps the sign of the 16-bit field, unlike the paper width below.
    EXPECT_EQ(m_context.Get(20), -4);
    // The field holds 16 bits, so the write keeps only the low ones and still succeeds: 0x12345
    // becomes 0x2345.
    ASSERT_EQ(m_context.Set(21, 0x12345), S_OK);
    EXPECT_EQ(Own().dmYResolution, 0x2345);

    // 40000 does not fit a signed SHORT and is stored as -25536. The item reads the field as
    // unsigned and gives 40000 back.
    Own().dmPaperWidth = static_cast<SHORT>(40000);
    EXPECT_EQ(m_context.Get(10), 40000);
    // Cut to 16 bits as well: the 0x10000 falls away and 2970 remains.
    ASSERT_EQ(m_context.Set(9, 0x10000 + 2970), S_OK);
    EXPECT_EQ(Own().dmPaperLength, 2970);

    ASSERT_EQ(m_context.Set(6, 0x13), S_OK);
    EXPECT_EQ(Own().dmFields, 0x13u);
    EXPECT_EQ(m_context.Get(6), 0x13);

    // Item 19: 31 characters fit dmFormName; 32 fit the item but not the field.
    const std::string fits(31, 'F');
    // The last argument counts the characters without the terminator. dmFormName has 32 places, so
    // 31 characters leave just enough room for it.
    ASSERT_EQ(Manager().SetDdmItemString(nullptr, 0, 19, fits.c_str(), 31), S_OK);
    const WCHAR* name = nullptr;
    ASSERT_EQ(Manager().GetDdmItemStringPtr(nullptr, 0, 19, &name), S_OK);
    EXPECT_EQ(std::u16string(name), std::u16string(31, u'F'));
    const std::string tooLong(32, 'G');
    // A name that does not fit is refused as a whole rather than cut short, and the earlier name
    // stays.
    EXPECT_EQ(Manager().SetDdmItemString(nullptr, 0, 19, tooLong.c_str(), 32), E_FAIL);
    EXPECT_EQ(std::u16string(Own().dmFormName), std::u16string(31, u'F'));
    // Item 19 is text, so both integer calls on it fail.
    EXPECT_FALSE(m_context.Get(19));
    EXPECT_EQ(m_context.Set(19, 1), E_FAIL);

    // Without a DEVMODE of its own the manager has none to give.
    Manager().SetPublicDevmode(nullptr);
    // Has to come last in this test, since from here on calls without a DEVMODE fail for reading
    // and writing alike.
    EXPECT_FALSE(m_context.Get(6));
    EXPECT_EQ(m_context.Set(20, 300), E_FAIL);
}

TEST_F(CDdmAdpt_PaperLayoutTest, FieldItemsTouchOnlyWhatBothSizesCover)
{
    // The storage is always a full DEVMODEW. The cases only claim smaller sizes, so a stray write
    // would land in memory that the test can compare.
    std::vector<BYTE> buffer(sizeof(DEVMODEW));
    auto* devmode = reinterpret_cast<DEVMODEW*>(buffer.data());
    // The first byte after dmFormName: 32 characters of two bytes each.
    const auto formEnd = static_cast<DWORD>(offsetof(DEVMODEW, dmFormName) + 64);
    const struct
    {
        // The size the caller claims. A field counts as present only if it ends within both this
        // and dmSize. dmFields takes bytes 72 to 75, so 76 reaches it and 75 does not; a buffer of
        // 70 covers dmSize but stops short of dmFields.
        DWORD bufferSize;
        WORD dmSize;
        DdmItemId item;
        bool reached;
    } cases[] = {
        {sizeof(DEVMODEW), sizeof(DEVMODEW), 19, true},
        {formEnd, formEnd, 19, true},
        {formEnd - 1, sizeof(DEVMODEW), 19, false}, // the buffer ends inside the field
        {sizeof(DEVMODEW), formEnd - 2, 19, false}, // so does dmSize
        {sizeof(DEVMODEW), 76, 6, true},
        {sizeof(DEVMODEW), 75, 6, false},
        {70, sizeof(DEVMODEW), 6, false},
        {30, sizeof(DEVMODEW), 6, false}, // not even dmSize is in the buffer
        {0, sizeof(DEVMODEW), 10, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.bufferSize) + "/" + std::to_string(test.dmSize) + " " +
                     std::to_string(test.item));
        // Refilled for each case, so that nothing written by the case before can pass for a result
        // of this one.
        std::memset(buffer.data(), 0x5A, buffer.size());
        devmode->dmSize = test.dmSize;
        // Taken after dmSize is set, so any later difference comes from the adapter.
        const std::vector<BYTE> before = buffer;
        const std::string text = "Form";
        // The form name goes through the string calls and the other items through the integer
        // calls, with the same claimed size.
        const HRESULT set =
            test.item == 19
                ? Manager().SetDdmItemString(devmode, test.bufferSize, 19, text.c_str(), 4)
                : Manager().SetDdmItemInt(devmode, test.bufferSize, test.item, 77);
        int32_t value = 0;
        const WCHAR* name = nullptr;
        const HRESULT get =
            test.item == 19 ? Manager().GetDdmItemStringPtr(devmode, test.bufferSize, 19, &name)
                            : Manager().GetDdmItemInt(devmode, test.bufferSize, test.item, &value);
        EXPECT_EQ(set, test.reached ? S_OK : E_FAIL);
        EXPECT_EQ(get, test.reached ? S_OK : E_FAIL);
        // `name` is only followed where the read was expected to succeed; otherwise it may still
        // be null. In an unreached case the buffer has to match the copy byte for byte.
        if (test.reached)
            EXPECT_EQ(test.item == 19 ? name[0] : value, test.item == 19 ? u'F' : 77);
        else
            EXPECT_EQ(buffer, before);
    }
}

TEST_F(CDdmAdpt_PaperLayoutTest, PagesPerSheetOrder)
{
    // The code read depends on both features: Converse_Horz is 2 with 2Up but 5 with 4Up, and None
    // gives 0 whatever the order. A write sets the order alone, so 1 written under 4Up stores
    // Regular_Horz. Codes outside 0 to 6 fail and leave the order as it was.
    const struct
    {
        const char* pages;
        const char* order;
        int32_t read;
        int32_t write;
        HRESULT status;
        const char* orderAfter;
    } cases[] = {
        {"4Up", "Converse_Vert", 6, 6, S_OK, "Converse_Vert"},
        {"4Up", "Converse_Vert", 6, 1, S_OK, "Regular_Horz"},
        {"4Up", "Regular_Vert", 4, 5, S_OK, "Converse_Horz"},
        {"4Up", "Converse_Horz", 5, 4, S_OK, "Regular_Vert"},
        {"16Up", "Regular_Horz", 3, 2, S_OK, "Converse_Horz"},
        {"2Up", "Converse_Horz", 2, 3, S_OK, "Regular_Horz"},
        {"2Up", "Regular_Vert", 1, 0, S_OK, "Regular_Horz"},
        {"None", "Converse_Vert", 0, 7, E_FAIL, "Converse_Vert"},
        {"None", "Regular_Vert", 0, -1, E_FAIL, "Regular_Vert"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.pages) + " " + test.order + " <- " +
                     std::to_string(test.write));
        m_context.Select("MultipleUp", test.pages);
        m_context.Select("ImageOrder", test.order);
        // Read before the write, which changes the image order that the code is made from.
        EXPECT_EQ(m_context.Get(264), test.read);
        EXPECT_EQ(m_context.Set(264, test.write), test.status);
        EXPECT_EQ(m_context.Option("ImageOrder"), test.orderAfter);
        // The pages per sheet never change through this item.
        EXPECT_EQ(m_context.Option("MultipleUp"), test.pages);
    }
    // The last row left MultipleUp at None, and still all seven codes are offered: the list does
    // not depend on the current setting.
    EXPECT_EQ(m_context.Values(264), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(CDdmAdpt_PaperLayoutTest, OutputPaperSizeFollowsFitToNewPageAndPdlKind)
{
    // 267 means the same size as the paper and 256 a size without a number. Under PCL the output
    // size counts only while fitting is on, so A3 reads 267 with Off and 8 with On.
    const struct
    {
        const char* pdlKind;
        const char* fit;
        const char* output;
        int32_t read;
    } reads[] = {
        {"PCL", "Off", "A3", 267},
        {"PCL", "On", "A3", 8},
        {"PCL", "On", "SameAsPaperSize", 267},
        // Under RDK the output size's number is read even while fitting is off.
        {"RDK", "Off", "A3", 8},
        {"RDK", "Off", "SameAsPaperSize", 267},
        {"PCL", "On", "A6", 256},
    };
    for (const auto& test : reads) {
        SCOPED_TRACE(std::string(test.pdlKind) + " " + test.fit + " " + test.output);
        m_context.Select("PDLKind", test.pdlKind);
        m_context.Select("FitToNewPage", test.fit);
        m_context.Select("OutputPaperSize", test.output);
        EXPECT_EQ(m_context.Get(262), test.read);
    }

    // Writing 267 depends on the PDL kind: PCL turns fitting off and leaves the output size alone,
    // while RDK keeps fitting on and selects SameAsPaperSize. Any other number looks for a size,
    // so 9 gives A4.
    const struct
    {
        const char* pdlKind;
        int32_t write;
        HRESULT status;
        const char* fitAfter;
        const char* outputAfter;
    } writes[] = {
        {"PCL", 267, S_OK, "Off", "A3"},
        {"RDK", 267, S_OK, "On", "SameAsPaperSize"},
        {"PCL", 9, S_OK, "On", "A4"},
        // A number no size carries changes nothing.
        {"PCL", 4242, S_OK, "On", "A3"},
    };
    for (const auto& test : writes) {
        SCOPED_TRACE(std::string(test.pdlKind) + " <- " + std::to_string(test.write));
        m_context.Select("PDLKind", test.pdlKind);
        // Each row starts from fitting on and A3, so its outcome does not depend on the row
        // before.
        m_context.Select("FitToNewPage", "On");
        m_context.Select("OutputPaperSize", "A3");
        EXPECT_EQ(m_context.Set(262, test.write), test.status);
        EXPECT_EQ(m_context.Option("FitToNewPage"), test.fitAfter);
        EXPECT_EQ(m_context.Option("OutputPaperSize"), test.outputAfter);
    }

    // The long sizes turn fitting on and ask for their own option, which this device lacks.
    m_context.Select("FitToNewPage", "Off");
    // The result is kept and compared below with that of asking for LONG_A directly, so the test
    // does not fix which code a missing option gives.
    const HRESULT longSize = m_context.Set(262, 311);
    EXPECT_EQ(m_context.Option("FitToNewPage"), "On");
    EXPECT_EQ(longSize, Manager().SetOneOptionEx(nullptr, 0, "OutputPaperSize", "LONG_A"));

    // 267, then the numbered sizes of the output list (A6 has no number).
    EXPECT_EQ(m_context.Values(262), (std::vector<int32_t>{267, 1, 5, 8, 9, 11}));
}

TEST_F(CDdmAdpt_PaperLayoutTest, PerfectBindingSizesAsPaperNumbers)
{
    m_context.Select("BodyPaperSize", "A4");
    m_context.Select("CoverPaperSize", "A3");
    // Item 29277 is the body size, 29299 the cover size and 29280 the finishing size, each with a
    // feature of its own.
    EXPECT_EQ(m_context.Get(29277), 9);
    EXPECT_EQ(m_context.Get(29299), 8);
    ASSERT_EQ(m_context.Set(29277, 8), S_OK);
    EXPECT_EQ(m_context.Option("BodyPaperSize"), "A3");
    // An unknown number counts as success but selects nothing, as with the output paper size.
    EXPECT_EQ(m_context.Set(29277, 4242), S_OK);
    EXPECT_EQ(m_context.Option("BodyPaperSize"), "A3");
    ASSERT_EQ(m_context.Set(29280, 1), S_OK);
    EXPECT_EQ(m_context.Option("FinishingSize"), "Letter");
    // The same numbers as for the output paper size, but without the leading 267: these sizes have
    // no "same as paper" choice.
    EXPECT_EQ(m_context.Values(29280), (std::vector<int32_t>{1, 5, 8, 9, 11}));
}

TEST_F(CDdmAdpt_PaperLayoutTest, KeptPaperNumbersFollowTheSettingsAndTheForms)
{
    // A common form's number is its place among the common forms, kept between reads.
    const HANDLE printer = m_context.Context().Printer();
    CForm& forms = *CForm::GetInstance(&Manager());
    // Taken by value, because FORM_INFO_1W needs a pointer to writable characters.
    for (std::u16string name : {u"First", u"Card"}) {
        // Both forms have the same dimensions, so the key has to tell them apart; the size cannot.
        FORM_INFO_1W info{FORM_USER, name.data(), {100000, 150000}, {0, 0, 100000, 150000}};
        ASSERT_TRUE(AddFormW(printer, 1, reinterpret_cast<BYTE*>(&info)));
    }
    // One refresh after both additions is enough for the forms manager to list them.
    ASSERT_TRUE(forms.RefreshAll());
    std::vector<FormEntry> listed;
    ASSERT_TRUE(forms.GetForms(listed, kFormListCommon, false));
    ASSERT_EQ(listed.size(), 2u);
    // The second form is used because its number shows the counting: index 1 gives 20001. A first
    // form could not tell a position from a fixed number.
    m_context.Select("BodyPaperSize", listed[1].key.c_str());
    ASSERT_EQ(m_context.Get(29277), 20001);
    EXPECT_EQ(m_context.Get(29277), 20001) << "kept";

    // Hidden user sizes are no common sizes: the number of a size without one.
    m_context.Select("pfsst_DisplayUserSize", "Off");
    // The setting changes between two reads of the same option, so a list kept from the read
    // before would wrongly give 20001.
    EXPECT_EQ(m_context.Get(29277), 256);
    m_context.Select("pfsst_DisplayUserSize", "On");
    // The key stayed in BodyPaperSize all along, so showing the user sizes again is enough to
    // bring the number back.
    EXPECT_EQ(m_context.Get(29277), 20001);

    // The form gone, its key names no size.
    std::u16string card = u"Card";
    // Card is the form selected above. First remains, and its number must not be given for the
    // missing key.
    ASSERT_TRUE(DeleteFormW(printer, card.data()));
    ASSERT_TRUE(forms.RefreshAll());
    EXPECT_EQ(m_context.Get(29277), 256);
}

} // namespace

namespace {

using QvTest::PickOneFeature;

// The sample printer under PostScript, with booklet fitting.
std::filesystem::path PostScriptSamples()
{
    // An option such as "A4=9" carries its paper number after the equals sign; B4 has none, for
    // the fallback case. The replacement puts a PS option before PCL and makes it the default, and
    // its first text must match the sample exactly.
    return QvTest::SamplesWith(
        u"PostScriptSamples",
        PickOneFeature("BookletFitToNewPage", {"Off", "On"}) +
            PickOneFeature("BookletOutputPaperSize", {"A4=9", "Letter=1", "Big=77", "B4"}),
        {{"    *DefaultOption: PCL\n    *Option: PCL",
          "    *DefaultOption: PS\n    *Option: PS\n    {\n        *Value: 3\n    }\n"
          "    *Option: PCL"}});
}

TEST(CDdmAdpt_OutputPaperSize_PSTest, BookletFittingFirstThenPlainFitting)
{
    CDdmContext context(QvSample::ESampleCore::Unidrv, PostScriptSamples());
    ASSERT_TRUE(context.Ready());
    // Makes sure that the PostScript adapter answers for item 262. Otherwise the rows below would
    // test the plain one.
    ASSERT_EQ(context.ServedBy(262), "CDdmAdpt_OutputPaperSize_PS");
    // The booklet size wins if booklet fitting is on and the size has a number: Big gives 77
    // although plain fitting is off. B4 has none, so the second row falls through to plain fitting
    // and gives 8 for A3. With both fittings off the answer is 267.
    const struct
    {
        const char* booklet;
        const char* bookletSize;
        const char* fit;
        const char* output;
        int32_t read;
    } reads[] = {
        {"On", "Big", "Off", "A3", 77},
        {"On", "B4", "On", "A3", 8}, // no booklet number: the fitted size's paper number
        {"Off", "Big", "On", "A3", 8},
        {"Off", "Big", "On", "A6", 256},
        {"Off", "Big", "Off", "A3", 267},
    };
    for (const auto& test : reads) {
        SCOPED_TRACE(std::string(test.booklet) + test.bookletSize + test.fit + test.output);
        context.Select("BookletFitToNewPage", test.booklet);
        context.Select("BookletOutputPaperSize", test.bookletSize);
        context.Select("FitToNewPage", test.fit);
        context.Select("OutputPaperSize", test.output);
        EXPECT_EQ(context.Get(262), test.read);
    }

    // A write goes to the fitting in use: with booklet on, 77 selects Big and leaves the output
    // size at A3; with booklet off, 9 sets the output size to A4. An unknown number changes none
    // of the four options.
    const struct
    {
        const char* booklet;
        int32_t write;
        const char* bookletAfter;
        const char* bookletSizeAfter;
        const char* fitAfter;
        const char* outputAfter;
    } writes[] = {
        // Only the fitting in use goes off.
        {"On", 267, "Off", "A4", "On", "A3"},   {"Off", 267, "Off", "A4", "Off", "A3"},
        {"On", 77, "On", "Big", "On", "A3"},    {"Off", 9, "Off", "A4", "On", "A4"},
        {"Off", 4242, "Off", "A4", "On", "A3"},
    };
    // SameAsPaperSize carries the paper size's number: A3 keeps it off the numbers written.
    context.Select("PaperSize", "A3");
    // All options but the paper size are set again for each row, since the writes change them.
    for (const auto& test : writes) {
        SCOPED_TRACE(std::string(test.booklet) + " <- " + std::to_string(test.write));
        context.Select("BookletFitToNewPage", test.booklet);
        context.Select("BookletOutputPaperSize", "A4");
        context.Select("FitToNewPage", "On");
        context.Select("OutputPaperSize", "A3");
        (void)context.Set(262, test.write);
        // All four options are compared, so a write that reached the wrong fitting would show even
        // if the right one was correct.
        EXPECT_EQ(context.Option("BookletFitToNewPage"), test.bookletAfter);
        EXPECT_EQ(context.Option("BookletOutputPaperSize"), test.bookletSizeAfter);
        EXPECT_EQ(context.Option("FitToNewPage"), test.fitAfter);
        EXPECT_EQ(context.Option("OutputPaperSize"), test.outputAfter);
    }
    // The numbered output sizes, without 267.
    EXPECT_EQ(context.Values(262), (std::vector<int32_t>{1, 5, 8, 9, 11}));
}

TEST(CDdmAdpt_PageComposeTypeTest, LayoutWithTheBookletSwitch)
{
    // The context is built anew for each kind, because PDLKind is declared with that single
    // option.
    for (const char* pdlKind : {"PCL", "PS", "RDK"}) {
        SCOPED_TRACE(pdlKind);
        CDdmContext context(PickOneFeature("PDLKind", {pdlKind}) +
                            PickOneFeature("PageLayout", {"None", "Booklet", "Poster", "Other"}) +
                            PickOneFeature("BookletLayout", {"Off", "On"}));
        ASSERT_TRUE(context.Ready());
        const bool ps = std::string_view(pdlKind) == "PS";
        // The first element spells out std::pair so that the type of the list can be deduced; the
        // plain braces after it take the same type. "Other" shows that a layout without a code
        // reads as 0, like None.
        for (const auto& [layout, code] :
             {std::pair{"Booklet", 2}, {"Poster", 1}, {"None", 0}, {"Other", 0}}) {
            context.Select("PageLayout", layout);
            EXPECT_EQ(context.Get(321), code) << layout;
        }
        // Code 2 sets two features at once: the layout and the booklet switch.
        ASSERT_EQ(context.Set(321, 2), S_OK);
        EXPECT_EQ(context.Option("PageLayout"), "Booklet");
        EXPECT_EQ(context.Option("BookletLayout"), "On");
        // Under PS a poster is refused and both features keep their booklet values. The other
        // kinds accept it and turn the booklet switch off again.
        EXPECT_EQ(context.Set(321, 1), ps ? E_FAIL : S_OK);
        EXPECT_EQ(context.Option("PageLayout"), ps ? "Booklet" : "Poster");
        EXPECT_EQ(context.Option("BookletLayout"), ps ? "On" : "Off");
        // An unknown code succeeds and falls back to None, under PS as well.
        ASSERT_EQ(context.Set(321, 9), S_OK);
        EXPECT_EQ(context.Option("PageLayout"), "None");
        // Only RDK offers the poster code 1. PCL leaves it out of the list, though the write above
        // accepted it.
        EXPECT_EQ(context.Values(321), std::string_view(pdlKind) == "RDK"
                                           ? (std::vector<int32_t>{0, 2, 1})
                                           : (std::vector<int32_t>{0, 2}));
    }
}

TEST(CDdmAdpt_MixPageOrientationTest, LandscapeCodeByModelFamily)
{
    const struct
    {
        const char* modelId;
        // The code for landscape depends on the model: 0 for 0x815, 2 for 0x705 and also for an
        // empty id. The list of values follows suit, but with an empty id it is empty even though
        // reads and writes still work.
        int32_t landscape;
        std::vector<int32_t> values;
    } cases[] = {{"0x815", 0, {0, 1}}, {"0x705", 2, {2, 1}}, {"", 2, {}}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.modelId);
        CDdmContext context(PickOneFeature("PDLKind", {"PCL"}) +
                                PickOneFeature("MixPageOrientation", {"Portrait", "Landscape"}),
                            test.modelId);
        ASSERT_TRUE(context.Ready());
        context.Select("MixPageOrientation", "Landscape");
        EXPECT_EQ(context.Get(328), test.landscape);
        // 2 means landscape only where the model uses that code. For 0x815 it is an unknown value
        // and selects Portrait.
        ASSERT_EQ(context.Set(328, 2), S_OK);
        EXPECT_EQ(context.Option("MixPageOrientation"),
                  test.landscape == 2 ? "Landscape" : "Portrait");
        // The expected code is 2 if the write above gave Landscape and 1 if it gave Portrait.
        EXPECT_EQ(context.Get(328), 1 + (test.landscape == 2 ? 1 : 0));
        // Writes the model's own landscape code, which has to select Landscape for every model,
        // also from the Portrait that the 0x815 row is now at.
        ASSERT_EQ(context.Set(328, test.landscape), S_OK);
        EXPECT_EQ(context.Option("MixPageOrientation"), "Landscape");
        EXPECT_EQ(context.Values(328), test.values);
    }
}

} // namespace
