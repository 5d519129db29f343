// The tray paper items over the sample printer with all nine trays: the feeder swaps and the tray
// composition, the value codes both ways, custom-form codes with forms in the spooler and the
// user's registry, and the widths and lengths that refresh a custom size.
#include "core/ddm/CDdmAdpt_PaperInDevice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/model/CForm.h"
#include "platform/WinSpool.h"
#include "tests/core/ddm/DdmTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::CDdmContext;
using QvTest::PickOneFeature;
using QvTest::PlainFeature;
using Settings = std::vector<std::pair<std::string, std::string>>;

// Declares a feature that takes free text rather than a fixed set of options, so a test can store
// a size keyword, a "*Size:w,l" text or plain junk in it. Without `value` it starts out empty.
std::string TextFeature(const std::string& keyword, const char* value = "")
{
    return PlainFeature(keyword, std::string("*DataType: STR(40)\n*InputType: Text\n"
                                             "*DefaultOption: \"") +
                                     value + "\"");
}

// Trays 4 to 9 beside the sample's three, the feeder (none when `feeders` is empty) and the feed
// direction; the bypass tray knows an envelope that plain trays do not.
std::filesystem::path TraySamples(const std::u16string& folder, const QvTest::OptionList& feeders,
                                  const std::string& extra = {})
{
    // The direction codes depend on this feature: SEF reads as 2 at the default setting and as 1
    // under FB.
    std::string items = PickOneFeature("pfsst_FeedDirection", {"Normal", "FB", "FB_BF_PATH"});
    // An empty list leaves the HCFTray feature out altogether, which is not the same as a feeder
    // feature set to "None": the feeder test at the end of the file tells the two apart.
    if (!feeders.empty())
        items += PickOneFeature("HCFTray", feeders);
    // Six features for each of six trays, 36 in all, with names such as PaperSize_Tray4. Trays 1
    // to 3 are not repeated because the sample already declares them.
    for (const char* tray : {"4", "5", "6", "7", "8", "9"}) {
        for (const char* prefix : {"PaperSize", "PaperDirection", "PaperType", "PaperWidth",
                                   "PaperLength", "PaperColor"})
            items += TextFeature(std::string(prefix) + "_Tray" + tray);
    }
    // The pair is a text to find and the text to put in its place: the Labels option becomes
    // Envelope with the DDM number 40. The first text has to match the sample's spacing and line
    // breaks exactly.
    return QvTest::SamplesWith(folder, items + extra,
                               {{"    *Option: Labels\n    {\n        *Value: 4\n        *DdmMap: "
                                 "4\n        *rcNameID: RESDLL.STR.3174",
                                 "    *Option: Envelope\n    {\n        *Value: 4\n        "
                                 "*DdmMap: 40\n        *rcNameID: RESDLL.STR.3174"}});
}

// The feeder decides at which position trays 7 and 8 appear. The swap cases find tray 7 at
// position 6 with None, 16 with HCF2, 15 with HCF1A3 and 17 with HCF2A3, which also puts tray 8 at
// position 18.
const QvTest::OptionList kAllFeeders = {"None", "HCF2", "HCF1A3", "HCF2A3"};

class CDdmAdpt_PaperInDeviceTest : public testing::Test
{
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the manager
    // and the printer without checking them again.
    void SetUp() override { ASSERT_TRUE(m_context.Ready()); }

    // Selects the options in the order given and resets nothing first. What an earlier row of a
    // table set therefore still holds in the later rows, and the order of the rows matters.
    void Apply(const Settings& settings)
    {
        for (const auto& [feature, option] : settings)
            m_context.Select(feature.c_str(), option.c_str());
    }

    // A user form of the spooler's database (micrometres), seen by the forms manager.
    void AddCommonForm(const std::u16string& name, LONG width, LONG length)
    {
        // FORM_INFO_1W takes a pointer to writable characters, so the name needs a copy that lives
        // until AddFormW returns.
        std::u16string copy = name;
        // The printable area runs from 0,0 to width,length and so covers the whole sheet.
        FORM_INFO_1W info{FORM_USER, copy.data(), {width, length}, {0, 0, width, length}};
        ASSERT_TRUE(AddFormW(m_context.Context().Printer(), 1, reinterpret_cast<BYTE*>(&info)));
        // The form went straight to the spooler, so the forms manager has to read its lists again
        // before a test looks the form up.
        ASSERT_TRUE(Forms().RefreshAll());
    }
    // Goes through the forms manager itself, so unlike AddCommonForm it needs no refresh
    // afterwards.
    void AddLocalForm(const std::u16string& name, int32_t width, int32_t length)
    {
        FormEntry entry;
        entry.formName = name;
        entry.width = width;
        entry.length = length;
        // The length stands second in this rectangle, while the spooler's rectangle in
        // AddCommonForm has it last.
        entry.area = {0, length, width, 0};
        entry.kind = kFormKindLocal;
        ASSERT_TRUE(Forms().AddForm(entry));
    }
    CForm& Forms() { return *CForm::GetInstance(&m_context.Manager()); }
    // Lists common and local forms together. The tests that use it rely on the common ones coming
    // first.
    std::vector<FormEntry> Listed()
    {
        std::vector<FormEntry> forms;
        // The ASSERT macros of gtest return without a value and cannot be used in a function that
        // returns one, hence EXPECT.
        EXPECT_TRUE(Forms().GetForms(forms, kFormListCommon | kFormListLocal, false));
        return forms;
    }

    // The extra feature claims item 6195, the width at position 5, where tray 6 sits. Its 30000000
    // tenths of a millimetre would be 3000000000 micrometres, more than the 2147483647 an int32_t
    // holds, which the failing write of 275 to item 6150 needs.
    CDdmContext m_context{QvSample::ESampleCore::Unidrv,
                          TraySamples(u"TraySamples", kAllFeeders,
                                      // Tray 6's width comes from elsewhere, at any size.
                                      PlainFeature("WideTray", "*DataType: LONG\n*InputType: "
                                                               "Integer\n*DdmMap: 6195\n"
                                                               "*DefaultOption: 30000000"))};
};

TEST_F(CDdmAdpt_PaperInDeviceTest, ItemsComePositionByPosition)
{
    std::vector<DdmItemId> items;
    m_context.Manager().FindDdmAdapter(6145)->GetItemList(items);
    // 30 positions with six values each. The numbers run from 6145 to 6324 without a gap, though
    // the list is not in numeric order.
    ASSERT_EQ(items.size(), 180u);
    // Each position gives width, length, size, direction, type and colour, in that order. The next
    // position has the same six numbers plus one.
    EXPECT_EQ((std::vector<DdmItemId>(items.begin(), items.begin() + 12)),
              (std::vector<DdmItemId>{6190, 6205, 6145, 6160, 6175, 6295, 6191, 6206, 6146, 6161,
                                      6176, 6296}));
    // Entry 90 starts position 15 (15 * 6), where the second half of the table begins with number
    // blocks of its own: widths at 6265, sizes at 6220, colours at 6310.
    EXPECT_EQ((std::vector<DdmItemId>(items.begin() + 90, items.begin() + 96)),
              (std::vector<DdmItemId>{6265, 6280, 6220, 6235, 6250, 6310}));
    EXPECT_EQ(items.back(), 6324);
    // 6300 is 5 past the first colour item 6295, so it is the colour at position 5, which belongs
    // to tray 6.
    const std::optional<TrayItem> colour = CDdmAdpt_PaperInDevice::Describe(6300);
    ASSERT_TRUE(colour);
    EXPECT_EQ(CDdmAdpt_PaperInDevice::TrayFeature(colour->position, colour->value),
              "PaperColor_Tray6");
    EXPECT_EQ(CDdmAdpt_PaperInDevice::TrayFeature(20, ETrayValue::Size), "PaperSize_Tray9");
    // Position 7 has no tray, and the answer is an empty feature name.
    EXPECT_EQ(CDdmAdpt_PaperInDevice::TrayFeature(7, ETrayValue::Size), "");
    // One past the last item, 6324.
    EXPECT_FALSE(CDdmAdpt_PaperInDevice::Describe(6325));
    // The list starts with an entry to show that the call empties it as well as reporting success.
    std::vector<int32_t> values{1};
    EXPECT_TRUE(m_context.Manager().GetDdmItemValues(6145, values));
    EXPECT_TRUE(values.empty());
}

TEST_F(CDdmAdpt_PaperInDeviceTest, FeederSwapsAndTrayComposition)
{
    // Trays 7 and 8 get different sizes, A3 (8) and Letter (1), so a value read shows which tray
    // answered. Trays 3 and 5 can share A4, because the cases tell them apart by position.
    Apply({{"PaperSize_Tray7", "A3"},
           {"PaperSize_Tray8", "Letter"},
           {"PaperWidth_Tray7", "297000"},
           {"PaperSize_Tray3", "A4"},
           {"PaperSize_Tray5", "A4"},
           {"PaperWidth_Tray3", "210000"},
           {"PaperWidth_Tray5", "210000"}});
    // A size item less 6145, or less 6220 plus 15 in the second half, gives the position: 6221 is
    // position 16. With HCF2 tray 7 moves there, so 6221 reads 8 and its old place 6151 reads 0.
    // Under 4TrayHC tray 3 (6147) reads 273 and tray 5 (6149) reads 9; under 4Tray tray 3 reads 9
    // and tray 6 (6150) reads 273.
    const struct
    {
        Settings settings;
        DdmItemId item;
        int32_t value;
    } cases[] = {
        {{{"HCFTray", "None"}}, 6151, 8},
        {{{"HCFTray", "None"}}, 6221, 0},
        {{{"HCFTray", "HCF2"}}, 6151, 0},
        {{{"HCFTray", "HCF2"}}, 6221, 8},
        {{{"HCFTray", "HCF2"}}, 6266, 2970}, // widths swap too
        {{{"HCFTray", "HCF1A3"}}, 6220, 8},
        {{{"HCFTray", "HCF2A3"}}, 6222, 8},
        {{{"HCFTray", "HCF2A3"}}, 6223, 1},
        {{{"HCFTray", "HCF2A3"}}, 6155, 0},
        // Trays 3 and 4 only with the high-capacity module, 5 and 6 only without.
        {{{"HCFTray", "None"}, {"TrayComposition", "4TrayHC"}}, 6147, 273},
        {{{"TrayComposition", "4TrayHC"}}, 6149, 9},
        {{{"TrayComposition", "4TrayHC"}}, 6192, 0},
        {{{"TrayComposition", "4TrayHC"}}, 6194, 2100},
        {{{"TrayComposition", "4Tray"}}, 6147, 9},
        {{{"TrayComposition", "4Tray"}}, 6150, 273},
        {{{"TrayComposition", "4Tray"}}, 6194, 0},
        {{{"TrayComposition", "4Tray"}}, 6192, 2100},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::to_string(i) + ": item " + std::to_string(cases[i].item));
        Apply(cases[i].settings);
        // A failed read gives an empty optional, which equals no number, so an expected 0 is a
        // real answer.
        EXPECT_EQ(m_context.Get(cases[i].item), cases[i].value);
    }
}

TEST_F(CDdmAdpt_PaperInDeviceTest, ValueCodesRead)
{
    // 273 stands for an undefined size and 275 for a custom one. Widths and lengths are stored in
    // micrometres and read in tenths of a millimetre, cut towards zero: "215900" gives 2159 and
    // "-150" gives -1. Text that is no number gives 0. The feed direction stays as set until the
    // type row puts it back to Normal.
    const struct
    {
        Settings settings;
        DdmItemId item;
        std::optional<int32_t> value;
    } cases[] = {
        {{{"PaperSize_Tray1", "A4"}}, 6145, 9},
        {{{"PaperSize_Tray1", "*Size:100000,148000"}}, 6145, 275},
        {{{"PaperSize_Tray1", "*Undefined"}}, 6145, 273},
        {{{"PaperSize_Tray1", "Junk"}}, 6145, 273},
        {{{"PaperSize_Tray8", "Junk"}}, 6155, 273}, // a feeder that serves two trays
        {{{"PaperSize_Tray9", "Junk"}}, 6225, 0},
        {{{"PaperDirection_Tray1", "SEF"}}, 6160, 2},
        {{{"PaperDirection_Tray1", "LEF"}}, 6160, 1},
        {{{"PaperDirection_Tray1", "Other"}}, 6160, 0},
        {{{"pfsst_FeedDirection", "FB"}, {"PaperDirection_Tray1", "SEF"}}, 6160, 1},
        {{{"pfsst_FeedDirection", "FB_BF_PATH"}, {"PaperDirection_Tray1", "LEF"}}, 6160, 2},
        {{{"pfsst_FeedDirection", "Normal"}, {"PaperType_Tray1", "Thick"}}, 6175, 2},
        {{{"PaperType_Tray1", ""}}, 6175, 28},
        {{{"PaperType_Tray1", "Envelope"}}, 6175, 28}, // a bypass type only
        {{{"PaperColor_Tray1", "Yellow"}}, 6295, 2},
        {{{"PaperColor_Tray1", "Mauve"}}, 6295, 0},
        {{{"PaperWidth_Tray9", "215900"}}, 6270, 2159},
        {{{"PaperLength_Tray9", "-150"}}, 6285, -1},
        {{{"PaperLength_Tray9", "x"}}, 6285, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::to_string(i) + ": item " + std::to_string(cases[i].item));
        Apply(cases[i].settings);
        EXPECT_EQ(m_context.Get(cases[i].item), cases[i].value);
    }
}

TEST_F(CDdmAdpt_PaperInDeviceTest, ValueCodesWritten)
{
    // Writing is not the plain reverse of reading. Size 0 and a form code without a form return
    // S_OK and change nothing. Code 275 builds the size text from the tray's width and length,
    // shorter side first, so 297000 by 210000 becomes "*Size:210000,297000". An unknown direction
    // is stored as "*Undefined", whereas an unknown size, type or colour fails. A width of
    // 30000000 fails because 100 times that overflows 32 bits; -21474836 still fits.
    const struct
    {
        Settings settings;
        DdmItemId item;
        int32_t value;
        HRESULT status;
        // Names the feature to look at after the write, which need not belong to the item: the row
        // for position 7 checks that tray 1 is untouched.
        const char* feature;
        const char* after;
    } cases[] = {
        {{}, 6145, 9, S_OK, "PaperSize_Tray1", "A4"},
        {{}, 6145, 273, S_OK, "PaperSize_Tray1", "*Undefined"},
        {{{"PaperSize_Tray1", "A3"}}, 6145, 0, S_OK, "PaperSize_Tray1", "A3"},
        {{}, 6145, 4242, E_FAIL, "PaperSize_Tray1", "A3"},
        {{}, 6145, 264, S_OK, "PaperSize_Tray1", "A3"}, // no custom form at all
        {{{"PaperWidth_Tray2", "210000"}, {"PaperLength_Tray2", "297000"}},
         6146,
         275,
         S_OK,
         "PaperSize_Tray2",
         "*Size:210000,297000"},
        {{{"PaperWidth_Tray2", "297000"}, {"PaperLength_Tray2", "210000"}},
         6146,
         275,
         S_OK,
         "PaperSize_Tray2",
         "*Size:210000,297000"},
        // The other tray's width does not fit 32 bits in micrometres.
        {{{"TrayComposition", "4TrayHC"}}, 6150, 275, E_FAIL, "PaperSize_Tray6", ""},
        {{}, 6160, 2, S_OK, "PaperDirection_Tray1", "SEF"},
        {{}, 6160, 7, S_OK, "PaperDirection_Tray1", "*Undefined"},
        {{{"pfsst_FeedDirection", "FB"}}, 6160, 1, S_OK, "PaperDirection_Tray1", "SEF"},
        {{{"pfsst_FeedDirection", "Normal"}}, 6175, 3, S_OK, "PaperType_Tray1", "Transparency"},
        {{}, 6175, 28, S_OK, "PaperType_Tray1", "*Undefined"},
        {{}, 6175, 40, S_OK, "PaperType_Tray1", "Envelope"},
        {{}, 6175, 99, E_FAIL, "PaperType_Tray1", "Envelope"},
        {{}, 6295, 5, S_OK, "PaperColor_Tray1", "Recycled"},
        {{}, 6295, 9, E_FAIL, "PaperColor_Tray1", "Recycled"},
        {{}, 6190, 2970, S_OK, "PaperWidth_Tray1", "297000"},
        {{}, 6190, 30000000, E_FAIL, "PaperWidth_Tray1", "297000"},
        {{}, 6205, -21474836, S_OK, "PaperLength_Tray1", "-2147483600"},
        // Positions without trays take any value and keep nothing.
        {{}, 6152, 9, S_OK, "PaperSize_Tray1", "A3"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::to_string(i) + ": item " + std::to_string(cases[i].item) + " <- " +
                     std::to_string(cases[i].value));
        Apply(cases[i].settings);
        EXPECT_EQ(m_context.Set(cases[i].item, cases[i].value), cases[i].status);
        // Checked after failed writes too, which must leave the old option in place.
        EXPECT_EQ(m_context.Option(cases[i].feature), cases[i].after);
    }
}

TEST_F(CDdmAdpt_PaperInDeviceTest, WidthsAndLengthsRefreshACustomSize)
{
    // Sizes, widths and lengths start out in agreement, so a change in the size text can only come
    // from the writes that follow.
    Apply({{"PaperSize_Tray1", "*Size:210000,297000"},
           {"PaperWidth_Tray1", "210000"},
           {"PaperLength_Tray1", "297000"},
           {"PaperSize_Tray9", "*Size:100000,100000"},
           {"PaperWidth_Tray9", "100000"},
           {"PaperLength_Tray9", "100000"}});
    // 1000 tenths of a millimetre are 100000 micrometres. The size text takes the new width and
    // keeps the length of 297000.
    ASSERT_EQ(m_context.Set(6190, 1000), S_OK);
    EXPECT_EQ(m_context.Option("PaperSize_Tray1"), "*Size:100000,297000");
    ASSERT_EQ(m_context.Set(6205, 1480), S_OK);
    EXPECT_EQ(m_context.Option("PaperSize_Tray1"), "*Size:100000,148000");
    // Tray 9 lies in the second half of the table.
    ASSERT_EQ(m_context.Set(6270, 2100), S_OK);
    EXPECT_EQ(m_context.Option("PaperWidth_Tray9"), "210000");
    // The new width of 210000 exceeds the length of 100000, so the two change places in the text:
    // the shorter side comes first.
    EXPECT_EQ(m_context.Option("PaperSize_Tray9"), "*Size:100000,210000");
    // A size that is no custom size stays.
    m_context.Select("PaperSize_Tray1", "A4");
    // The width itself is written, but A4 is a named size and is not turned into a custom one.
    ASSERT_EQ(m_context.Set(6190, 2970), S_OK);
    EXPECT_EQ(m_context.Option("PaperSize_Tray1"), "A4");
}

TEST_F(CDdmAdpt_PaperInDeviceTest, CustomFormsByPositionAndBySize)
{
    AddCommonForm(u"Card", 100000, 150000);
    // Wider than long on purpose: the size match further down has to turn it.
    AddCommonForm(u"Photo", 296300, 209800);
    AddLocalForm(u"Mine", 90000, 130000);
    const std::vector<FormEntry> forms = Listed();
    // The rows below use forms[0] to forms[2] directly, so the count and the kinds have to hold
    // before going on.
    ASSERT_EQ(forms.size(), 3u);
    ASSERT_EQ(forms[0].kind, kFormKindCommon);
    ASSERT_EQ(forms[2].kind, kFormKindLocal);

    // A common form's code is its position; a local form reads as a custom size. (The forms lie
    // within the sample's custom-size limits, so the output sizes list them.)
    const struct
    {
        // Refers into `forms`, which must stay alive and unchanged while the table is in use.
        const std::string& option;
        int32_t code;
    } reads[] = {{forms[0].key, 262}, {forms[1].key, 263}, {forms[2].key, 275}};
    for (const auto& test : reads) {
        SCOPED_TRACE(test.option);
        m_context.Select("PaperSize_Tray1", test.option.c_str());
        EXPECT_EQ(m_context.Get(6145), test.code);
    }
    // Writing and reading differ for a local form: code 264 selects the third form, yet that form
    // reads back as 275.
    ASSERT_EQ(m_context.Set(6145, 264), S_OK);
    EXPECT_EQ(m_context.Option("PaperSize_Tray1"), forms[2].key);
    ASSERT_EQ(m_context.Set(6145, 262), S_OK);
    EXPECT_EQ(m_context.Option("PaperSize_Tray1"), forms[0].key);
    ASSERT_EQ(m_context.Set(6145, 287), S_OK) << "no sixth form: nothing to select";
    EXPECT_EQ(m_context.Option("PaperSize_Tray1"), forms[0].key);

    // A custom size takes the first form within a millimetre, either way round.
    const struct
    {
        // Micrometres as option text, while the match works in tenths of a millimetre. 89100 by
        // 129500 gives 891 by 1295, which is 9 and 5 off the 900 by 1300 of the local form and so
        // within 10.
        const char* width;
        const char* length;
        std::string after;
    } sizes[] = {
        {"209000", "297000", forms[1].key}, // 2090 x 2970 against 2963 x 2098, turned
        {"89100", "129500", forms[2].key},
        {"88900", "130000", "*Size:88900,130000"}, // 889 is 11 off 900
    };
    for (const auto& test : sizes) {
        SCOPED_TRACE(std::string(test.width) + " x " + test.length);
        Apply({{"PaperWidth_Tray2", test.width}, {"PaperLength_Tray2", test.length}});
        // Code 275 carries no size of its own; it makes the adapter look at the width and length
        // just stored for tray 2.
        ASSERT_EQ(m_context.Set(6146, 275), S_OK);
        EXPECT_EQ(m_context.Option("PaperSize_Tray2"), test.after);
    }
}

TEST_F(CDdmAdpt_PaperInDeviceTest, KeptOutputSizesFollowTheSettingsAndTheForms)
{
    // The trays share one list of output sizes between reads; a read after a change that moves
    // the list must not answer from the old one.
    AddCommonForm(u"Card", 100000, 150000);
    // Copies the key, since the list returned by Listed() is gone at the end of this line.
    const std::string card = Listed().at(0).key;
    m_context.Select("PaperSize_Tray1", card.c_str());
    ASSERT_EQ(m_context.Get(6145), 262);
    EXPECT_EQ(m_context.Get(6145), 262) << "from the kept list";

    // Common forms leave the output sizes while the user's sizes are hidden.
    m_context.Select("pfsst_DisplayUserSize", "Off");
    // The option still holds the form's key, but the key is no longer among the output sizes and
    // reads as undefined. Nothing selects it again before the read below gives 262.
    EXPECT_EQ(m_context.Get(6145), 273);
    m_context.Select("pfsst_DisplayUserSize", "On");
    EXPECT_EQ(m_context.Get(6145), 262);

    std::u16string name = u"Card";
    ASSERT_TRUE(DeleteFormW(m_context.Context().Printer(), name.data()));
    // Without this the forms manager would not have been told of the deletion.
    ASSERT_TRUE(Forms().RefreshAll());
    EXPECT_EQ(m_context.Get(6145), 273);
}

TEST(CDdmAdpt_PaperInDeviceFeederTest, UndefinedSizesWhereTheFeederLeavesATray)
{
    const struct
    {
        const char16_t* folder;
        // With no list the device has no feeder feature. Junk in a tray reads as 273 only if some
        // feeder option could serve that tray: HCF1A3 covers tray 7, and the full list covers tray
        // 8 as well.
        QvTest::OptionList feeders;
        std::vector<std::optional<int32_t>> tray6, tray7, tray8;
    } cases[] = {
        {u"NoFeeder", {}, {273}, {0}, {0}},
        {u"OneFeeder", {"None", "HCF1A3"}, {273}, {273}, {0}},
        {u"TwoTrayFeeder", kAllFeeders, {273}, {273}, {273}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.feeders.size()));
        CDdmContext context(QvSample::ESampleCore::Unidrv, TraySamples(test.folder, test.feeders));
        ASSERT_TRUE(context.Ready());
        // Puts tray 6 in use, so that position 5 answers for it in all three rows.
        context.Select("TrayComposition", "4TrayHC");
        for (const char* tray : {"PaperSize_Tray6", "PaperSize_Tray7", "PaperSize_Tray8"})
            context.Select(tray, "Junk");
        EXPECT_EQ(std::vector{context.Get(6150)}, test.tray6);
        EXPECT_EQ(std::vector{context.Get(6151)}, test.tray7);
        EXPECT_EQ(std::vector{context.Get(6155)}, test.tray8);
    }

    // The sample itself has trays 1 to 3: a missing tray feature reads the caller's size and
    // fails every other read.
    CDdmContext sample(QvSample::ESampleCore::Unidrv);
    ASSERT_TRUE(sample.Ready());
    int32_t value = 42;
    // Item 6148 is the size at position 3, tray 4, which the sample lacks. The call goes to the
    // manager directly because Get() offers no way to pass in a starting value.
    EXPECT_EQ(sample.Manager().GetDdmItemInt(nullptr, 0, 6148, &value), S_OK);
    EXPECT_EQ(value, 42);
    // Direction and width at the same position 3: 6160 + 3 and 6190 + 3.
    EXPECT_FALSE(sample.Get(6163));
    EXPECT_FALSE(sample.Get(6193));
}

} // namespace
