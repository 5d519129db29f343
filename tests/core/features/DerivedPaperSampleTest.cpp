// The features that follow the paper size on the sample printer, under both cores, through the
// real manager: which class the factory builds, and what they answer there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/features/CFeature_CustomSize.h"
#include "core/features/CFeature_MarginsPaperSize.h"
#include "core/features/CFeature_OutputPaperSize.h"
#include "core/features/CFeature_PaperSize_PerfectBinding.h"
#include "core/features/CFeature_PaperSize_SPPaperSize.h"
#include "core/features/CFeature_wmPreviewPaperSize.h"
#include "core/model/CForm.h"
#include "tests/core/features/SpecialFeatureTestSupport.h"

namespace {

using namespace Qvpf;
using QvSample::ESampleCore;
using Names = std::vector<std::string>;

// A null feature gives false, so a keyword for which nothing was built fails the expectation
// instead of crashing. A class derived from Feature passes as well.
template <class Feature>
bool Is(CFeature* feature)
{
    return dynamic_cast<Feature*>(feature) != nullptr;
}

// Gives one option attribute as comparable text. A failed call or null data gives "<failed>", and
// *size is then left as the caller set it.
std::string Attribute(CDeviceModelMgr& manager, const char* feature, const char* option,
                      const char* attribute, DWORD* size = nullptr)
{
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD bytes = 0;
    if (manager.GetOptionAttributeRaw(feature, option, attribute, &type, &data, &bytes, 0) !=
            S_OK ||
        data == nullptr)
        return "<failed>";
    if (size != nullptr)
        *size = bytes;
    // Only a value of exactly 8 bytes is read as two 32-bit numbers, so the copy below can't run
    // past the data. A size value of another length goes to TypedText.
    if (type == kADT_SIZE && bytes == 8) {
        int32_t values[2] = {};
        // Copied and not cast, because a BYTE pointer gives no promise of alignment for int32_t.
        std::memcpy(values, data, sizeof(values));
        return std::to_string(values[0]) + " x " + std::to_string(values[1]);
    }
    return QvTest::TypedText(type, data, bytes);
}

// The parameter is the printer core. Each test builds its own CSpecialMgr from it, so the options
// set in one test are made on that test's own object.
class DerivedPaperSampleTest : public ::testing::TestWithParam<ESampleCore>
{};

TEST_P(DerivedPaperSampleTest, FactoryBuildsTheDerivedPaperSizes)
{
    QvTest::CSpecialMgr sample(GetParam());
    ASSERT_TRUE(sample.Ready());
    EXPECT_TRUE(Is<CFeature_OutputPaperSize>(sample.Feature("OutputPaperSize")));
    EXPECT_TRUE(Is<CFeature_CustomSize>(sample.Feature("CustomPageWidth")));
    EXPECT_TRUE(Is<CFeature_CustomSize>(sample.Feature("CustomPageLength")));
    // Two entries of the numbered series are checked, so that the class is not tied to one
    // keyword. The entry is added to the message because both pass through the same line.
    for (const char* entry : {"MarginsEntry1_PaperSize", "MarginsEntry6_PaperSize"})
        EXPECT_TRUE(Is<CFeature_MarginsPaperSize>(sample.Feature(entry))) << entry;
    EXPECT_TRUE(Is<CFeature_wmPreviewPaperSize>(sample.Feature("wmPreviewPaperSize")));
    EXPECT_TRUE(Is<CFeature_PaperSize_SPPaperSize>(sample.Feature("SPPaperSize")));
    EXPECT_TRUE(Is<CFeature_PaperSize_SPPaperSize2nd>(sample.Feature("SPPaperSize2nd")));
    EXPECT_TRUE(Is<CFeature_PaperSize_PerfectBinding>(sample.Feature("BodyPaperSize")));
    EXPECT_TRUE(
        Is<CFeature_PaperSize_PerfectBinding_CoverPaperSize>(sample.Feature("CoverPaperSize")));
    EXPECT_TRUE(
        Is<CFeature_PaperSize_PerfectBinding_FinishingSize>(sample.Feature("FinishingSize")));
}

TEST_P(DerivedPaperSampleTest, SampleAnswersThroughTheManager)
{
    QvTest::CSpecialMgr sample(GetParam());
    ASSERT_TRUE(sample.Ready());
    CDeviceModelMgr& manager = sample.Manager();

    // The description's limits under both cores (its version is 1.2).
    std::vector<std::string> values;
    ASSERT_EQ(manager.GetFeatureAttribute("CustomPageWidth", "*MaxValue:", values), S_OK);
    EXPECT_EQ(values, Names{"2970"});

    Names output;
    ASSERT_EQ(manager.GetOptionNames("OutputPaperSize", output, 0), S_OK);
    ASSERT_FALSE(output.empty());
    // SameAsPaperSize has to come first in the list. For A4 only its presence is checked, since
    // its place depends on the sizes of the sample.
    EXPECT_EQ(output.front(), "SameAsPaperSize");
    EXPECT_NE(std::find(output.begin(), output.end(), "A4"), output.end());
    EXPECT_EQ(Attribute(manager, "OutputPaperSize", "SameAsPaperSize", "DisplayName"),
              "Same as Paper Size");
    EXPECT_EQ(sample.Current("OutputPaperSize"), "SameAsPaperSize");

    Names preview;
    ASSERT_EQ(manager.GetOptionNames("wmPreviewPaperSize", preview, 0), S_OK);
    // Only the absence of the custom size is checked here. The exact list, with long sizes
    // removed, is tested with scripted sizes in CFeature_wmPreviewPaperSizeTest.cpp.
    EXPECT_EQ(std::find(preview.begin(), preview.end(), "SpecifySize"), preview.end());

    // A margin entry keeps the size's *DdmMap: number and reads the size back.
    EXPECT_EQ(sample.Current("MarginsEntry3_PaperSize"), "NotDefined");
    EXPECT_EQ(sample.Default("MarginsEntry3_PaperSize"), "NotDefined");
    EXPECT_EQ(Attribute(manager, "MarginsEntry3_PaperSize", "NotDefined", "DisplayName"),
              "Not Defined");
    sample.Set("MarginsEntry3_PaperSize", "A4");
    EXPECT_EQ(sample.Current("MarginsEntry3_PaperSize"), "A4");
    // Read straight from the description model, because Current gives the translated name and
    // would not show that the model holds the text "9" for A4.
    const char* stored = nullptr;
    ASSERT_EQ(sample.Context()
                  .Model(kDescriptionModel)
                  .GetCurrentOption("MarginsEntry3_PaperSize", &stored),
              S_OK);
    EXPECT_STREQ(stored, "9");

    // Special pages and perfect binding from the sample's own sizes.
    EXPECT_EQ(Attribute(manager, "SPPaperSize", "SpecifySize", "PaperDimension"),
              "210000 x 297000");
    sample.Set("BodyPaperSize", "A4");
    // The cut method is set before the size is read. The expected finishing size is the A4 body of
    // 210000 x 297000 less 3000 in width and 5000 in length.
    sample.Set("CutMethod", "CutMinThreeEdges");
    EXPECT_EQ(Attribute(manager, "FinishingSize", "SpecifySize", "PaperDimension"),
              "207000 x 292000");
    EXPECT_EQ(Attribute(manager, "CoverPaperSize", "A3", "PaperDimension"), "297000 x 420000");
    DWORD size = 0;
    EXPECT_EQ(Attribute(manager, "FinishingSize", "SpecifySize", "DisplayName", &size),
              "Custom Finishing Size");
    // The size counts bytes of UTF-16 text with its terminator: 21 characters give 2 * 21 + 2 =
    // 44.
    EXPECT_EQ(size, 2 * std::strlen("Custom Finishing Size") + 2);
}

// The output sizes keep each form's size while the forms stay as they were: a form resized
// past the custom-size limits leaves the list, and comes back once inside them again.
TEST_P(DerivedPaperSampleTest, OutputSizesFollowAResizedForm)
{
    QvTest::CSpecialMgr sample(GetParam());
    ASSERT_TRUE(sample.Ready());
    CDeviceModelMgr& manager = sample.Manager();
    CForm& forms = *CForm::GetInstance(&manager);
    FormEntry form;
    form.formName = u"Resized card";
    form.kind = kFormKindLocal;
    // Width, length and area have to change together. The area covers the whole sheet in
    // micrometres, with the length in its second field and the width in its third, so 100000 x
    // 150000 gives {0, 150000, 100000, 0}.
    const auto resize = [&](LONG width, LONG length) {
        form.width = width;
        form.length = length;
        form.area = {0, length, width, 0};
    };
    resize(100000, 150000);
    ASSERT_TRUE(forms.AddForm(form));
    std::vector<FormEntry> listed;
    ASSERT_TRUE(forms.GetForms(listed, kFormListLocal, false));
    const auto added = std::find_if(listed.begin(), listed.end(),
                                    [](const FormEntry& f) { return f.formName == u"Resized card"; });
    ASSERT_NE(added, listed.end());
    // Takes over the stored entry with its key, which the test never fills in itself. The lambda
    // below captures form by reference and looks for that key, and SetForm and DeleteForm are
    // given the same entry.
    form = *added;
    const auto offered = [&] {
        Names output;
        EXPECT_EQ(manager.GetOptionNames("OutputPaperSize", output, 0), S_OK);
        return std::find(output.begin(), output.end(), form.key) != output.end();
    };
    EXPECT_TRUE(offered());
    // Asked again with nothing changed, so that an answer from sizes kept since the first call is
    // checked too.
    EXPECT_TRUE(offered());

    resize(400000, 150000); // wider than the 297 mm limit
    ASSERT_TRUE(forms.SetForm(form));
    EXPECT_FALSE(offered());
    // Within the limits again, but not the size the form began with, so a return to the first size
    // is not what brings it back.
    resize(110000, 160000);
    ASSERT_TRUE(forms.SetForm(form));
    EXPECT_TRUE(offered());
    // Takes the form out again, so the test ends with the list it started from.
    EXPECT_TRUE(forms.DeleteForm(form));
}

INSTANTIATE_TEST_SUITE_P(BothCores, DerivedPaperSampleTest,
                         ::testing::Values(ESampleCore::Unidrv, ESampleCore::PostScript),
                         [](const auto& info) {
                             // The name becomes the last part of each test's name. Every core but
                             // Unidrv is called PostScript here, so a third core in Values needs
                             // its own name: GoogleTest requires unique ones.
                             return info.param == ESampleCore::Unidrv ? "Unidrv" : "PostScript";
                         });

} // namespace
