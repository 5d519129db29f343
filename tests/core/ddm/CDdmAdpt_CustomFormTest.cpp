// The custom-form size and name items with common forms in the spooler's database and local
// forms in the user's registry, over the sample printer.
#include "core/ddm/CDdmAdpt_CustomForm.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/description/CResourceAccess.h"
#include "core/model/CForm.h"
#include "core/util/MeasurementText.h"
#include "platform/WinNls.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuResources.h"
#include "platform/emu/EmuSpooler.h"
#include "tests/core/ddm/DdmTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::CDdmContext;

// The items are three runs of twenty slots: widths from 5889, lengths from 5909 and names from
// 5929. One slot number means the same form in each run, with common forms first and local ones
// after them.
TEST(CDdmAdpt_CustomFormTest, SizesAndNamesOfCommonThenLocalForms)
{
    CDdmContext context(QvSample::ESampleCore::Unidrv);
    ASSERT_TRUE(context.Ready());
    // No forms: every size reads 0, every name empty.
    EXPECT_EQ(context.Get(5889), 0);
    EXPECT_EQ(context.Get(5928), 0);
    EXPECT_EQ(context.Text(5929), u"");

    // Display names in millimetres, from a String DLL with the paper-size templates.
    QvEmu::CResourceModuleBuilder strings;
    // The display name is put together from these templates, so the DLL must be saved in the
    // driver folder before names are read. `ResetShared` then drops the shared resource access, so
    // that the new strings are found.
    ASSERT_TRUE(strings.AddString(0x0409, kIdsPaperSizeMetric, u"%1 (%2 x %3 mm)"));
    ASSERT_TRUE(strings.AddString(0x0409, kIdsTenths, u"%1.%2"));
    ASSERT_TRUE(strings.Save(QvEmu::DriverFolder() + u"\\QVVC7Str.dll"));
    CResourceAccess::ResetShared();
    // On Windows "0" for `LOCALE_IMEASURE` means the metric system, which the millimetre names
    // expected below depend on.
    ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_IMEASURE, u"0"));
    const struct
    {
        const char16_t* name;
        LONG width, length;
    } common[] = {
        {u"Card", 100000, 150000}, {u"Photo", 127049, 178000}, {u"Banner", 210000, 900000}};
    for (const auto& form : common) {
        std::u16string name = form.name;
        // Form sizes are in thousandths of a millimetre. The name is copied to a `std::u16string`
        // first because the structure takes a pointer to writable text.
        FORM_INFO_1W info{
            FORM_USER, name.data(), {form.width, form.length}, {0, 0, form.width, form.length}};
        ASSERT_TRUE(AddFormW(context.Context().Printer(), 1, reinterpret_cast<BYTE*>(&info)));
    }
    CForm& forms = *CForm::GetInstance(&context.Manager());
    // The common forms went straight to the spooler, past `CForm`, so its lists are refreshed
    // before the local forms are added.
    ASSERT_TRUE(forms.RefreshAll());
    for (const auto& [name, width, length] :
         {std::tuple{u"Mine", 90000, 120000}, {u"Yours", 80000, 80000}}) {
        FormEntry entry;
        entry.formName = name;
        entry.width = width;
        entry.length = length;
        entry.area = {0, length, width, 0};
        entry.kind = kFormKindLocal;
        ASSERT_TRUE(forms.AddForm(entry));
    }
    std::vector<FormEntry> listed;
    ASSERT_TRUE(forms.GetForms(listed, kFormListCommon | kFormListLocal, false));
    // Three common and two local forms must be listed before the items are read, so that a failure
    // here points at the form lists and not at the adapters.
    ASSERT_EQ(listed.size(), 5u);

    // Sizes read in tenths of a millimetre: 100000 gives 1000, and 127049 gives 1270 with the rest
    // dropped. The sixth and the twentieth slot, 5894 and 5908, have no form and read 0.
    const std::vector<std::optional<int32_t>> widths = {
        context.Get(5889), context.Get(5890), context.Get(5891), context.Get(5892),
        context.Get(5893), context.Get(5894), context.Get(5908)};
    EXPECT_EQ(widths, (std::vector<std::optional<int32_t>>{1000, 1270, 2100, 900, 800, 0, 0}));
    // 5912 is the fourth length slot, so it belongs to the first local form, "Mine": 120000 gives
    // 1200.
    const std::vector<std::optional<int32_t>> lengths = {context.Get(5909), context.Get(5912),
                                                         context.Get(5914)};
    EXPECT_EQ(lengths, (std::vector<std::optional<int32_t>>{1500, 1200, 0}));

    EXPECT_EQ(context.Text(5929), u"Card (100 x 150 mm)");
    EXPECT_EQ(context.Text(5932), u"Mine (90 x 120 mm)");
    EXPECT_EQ(context.Text(5948), u"");

    // Read-only: writes succeed and change nothing.
    EXPECT_EQ(context.Set(5889, 5), S_OK);
    EXPECT_EQ(context.Get(5889), 1000);
    EXPECT_EQ(context.SetText(5930, "Renamed"), S_OK);
    EXPECT_EQ(context.Text(5930), u"Photo (127 x 178 mm)");
    EXPECT_FALSE(context.Get(5929));
    std::vector<int32_t> values;
    EXPECT_FALSE(context.Manager().GetDdmItemValues(5889, values));

    // The items list the forms once until they change: a deleted form is gone at the next read.
    FormEntry card;
    card.formName = u"Card";
    card.kind = kFormKindCommon;
    ASSERT_TRUE(forms.DeleteForm(card));
    // The slots close up after the deletion. "Photo" moves from the second slot to the first, so a
    // slot number is no lasting handle for a form.
    EXPECT_EQ(context.Get(5889), 1270);
    EXPECT_EQ(context.Text(5929), u"Photo (127 x 178 mm)");
}

} // namespace
