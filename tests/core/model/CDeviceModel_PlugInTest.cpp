// The description model: attributes, display names in the UI language, typed globals, bitmaps,
// fixed geometry and values in the settings storage.
#include "core/model/CDeviceModel_PlugIn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "core/description/CDDAttribute.h"
#include "core/storage/StorageTypes.h"
#include "platform/emu/EmuNls.h"
#include "tests/core/model/ModelTestSupport.h"
#include "tests/core/storage/StorageTestSupport.h"

namespace {

using namespace Qvpf;
using QvSample::ESampleCore;

// Gathers the outputs of one attribute call. The data pointer is borrowed and nothing here frees
// it, so an answer must be used while its model still exists.
struct CAnswer
{
    HRESULT status = E_UNEXPECTED;
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;

    // Decodes by the reported type and size, so the text has a meaning once status is S_OK.
    std::string Text() const { return QvTest::TypedText(type, data, size); }
};

CAnswer FeatureAttribute(CDeviceModel& model, const char* feature, const char* attribute)
{
    CAnswer answer;
    answer.status = model.GetFeatureAttributeByName(feature, attribute, &answer.type, &answer.data,
                                                    &answer.size);
    return answer;
}

CAnswer OptionAttribute(CDeviceModel& model, const char* feature, const char* option,
                        const char* attribute)
{
    CAnswer answer;
    answer.status = model.GetOptionAttributeByName(feature, option, attribute, &answer.type,
                                                   &answer.data, &answer.size);
    return answer;
}

// Reads a global value, one that stands outside any feature. The keyword's form matters: a plain
// name such as ColorDevice gives typed data, while "*ColorDevice:" gives the text as written.
CAnswer DescriptionValue(CDeviceModel& model, const char* keyword)
{
    CAnswer answer;
    answer.status = model.GetDescriptionValue(keyword, &answer.type, &answer.data, &answer.size);
    return answer;
}

TEST(CDeviceModel_PlugInTest, SampleAttributesAndValuesUnderEitherCore)
{
    // The description does not depend on the core driver, so one table of expectations has to hold
    // with a Unidrv and with a PostScript core beside it.
    for (const ESampleCore core : {ESampleCore::Unidrv, ESampleCore::PostScript}) {
        SCOPED_TRACE(static_cast<int>(core));
        QvTest::CModelContext context(core);
        ASSERT_TRUE(context.Ready());
        CDeviceModel& model = context.Model(kDescriptionModel);

        // Names such as DisplayName are answered by the model's own rules, while names with a star
        // and a colon, such as "*GPDKeywordMap:", look up that keyword in the description.
        const struct
        {
            const char* feature;
            const char* option; // null: a feature attribute
            const char* attribute;
            DWORD type;
            const char* text;
        } cases[] = {
            {"PaperSize", nullptr, "DisplayName", kADT_UNICODE, "Paper Size"},
            {"Duplex", nullptr, "DisplayName", kADT_UNICODE, "2-Sided Printing"},
            {"Duplex", nullptr, "DefaultOption", kADT_ASCII, "None"},
            {"Duplex", nullptr, "*GPDKeywordMap:", kADT_ASCII, "Duplex"},
            {"Duplex", "DuplexLongEdge", "DisplayName", kADT_UNICODE, "Long Edge"},
            {"Duplex", "DuplexLongEdge", "*GPDKeywordMap:", kADT_ASCII, "VERTICAL"},
            {"Copies", nullptr, "*MaxValue:", kADT_ASCII, "999"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.feature) + " " + c.attribute);
            const CAnswer answer = c.option == nullptr
                                       ? FeatureAttribute(model, c.feature, c.attribute)
                                       : OptionAttribute(model, c.feature, c.option, c.attribute);
            ASSERT_EQ(answer.status, S_OK);
            EXPECT_EQ(answer.type, c.type);
            EXPECT_EQ(answer.Text(), c.text);
        }
        // The two failures differ: an unknown feature gives E_FAIL, while an unknown option of an
        // existing feature gives E_INVALIDARG.
        EXPECT_EQ(FeatureAttribute(model, "NoSuchFeature", "DisplayName").status, E_FAIL);
        EXPECT_EQ(OptionAttribute(model, "Duplex", "Sideways", "*Value:").status, E_INVALIDARG);

        const CAnswer color = DescriptionValue(model, "ColorDevice");
        ASSERT_EQ(color.status, S_OK);
        EXPECT_EQ(color.type, DWORD{kADT_BOOL});
        EXPECT_EQ(color.data[0], 1);
        const CAnswer product = DescriptionValue(model, "Product");
        ASSERT_EQ(product.status, S_OK);
        EXPECT_EQ(product.type, DWORD{kADT_BINARY});
        // Binary data carries no promise of a terminating zero, so the string is built from
        // pointer and size.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(product.data), product.size),
                  "QV Vantor Color 7");

        // Values of features the core driver does not hold live in the settings storage: the
        // private part, the per-user store.
        const struct
        {
            const char* feature;
            const char* option;
        } values[] = {{"JobType", "SamplePrint"}, {"Copies", "12"}, {"JobOwnerName", "Ada"}};
        for (const auto& v : values) {
            SCOPED_TRACE(v.feature);
            const PRINT_FEATURE_OPTION pair{v.feature, v.option};
            DWORD result = 99;
            ASSERT_EQ(model.SetCurrentOption(&pair, &result), S_OK);
            EXPECT_EQ(result, 0u);
            const char* option = nullptr;
            ASSERT_EQ(model.GetCurrentOption(v.feature, &option), S_OK);
            EXPECT_STREQ(option, v.option);
        }
        // The write above moved JobType to Changed in storage index 0. Index 9 holds no such value
        // and gives kValueNotStored, not an error status.
        EXPECT_EQ(model.GetStoredValueState(0, "JobType"),
                  static_cast<int32_t>(ValueState::Changed));
        EXPECT_EQ(model.GetStoredValueState(9, "JobType"), kValueNotStored);
        const char* option = nullptr;
        EXPECT_EQ(model.GetCurrentOption("NoSuchFeature", &option), E_FAIL);
    }
}

TEST(CDeviceModel_PlugInTest, DisplayNamesFollowTheUiLanguage)
{
    // 0x0407 is German, 1031 in decimal. The language is set before the model is built and before
    // the first name is asked for.
    ASSERT_TRUE(QvEmu::SetUiLanguage(0x0407));
    QvTest::CModelContext context(ESampleCore::Unidrv);
    ASSERT_TRUE(context.Ready());
    CDeviceModel& model = context.Model(kDescriptionModel);
    EXPECT_EQ(FeatureAttribute(model, "PaperSize", "DisplayName").Text(), "Papierformat");
    EXPECT_EQ(OptionAttribute(model, "Duplex", "DuplexLongEdge", "DisplayName").Text(),
              "Lange Kante");
    // The key joins feature, option, attribute and language with a "*%*" separator. A null option
    // leaves an empty part, hence the two separators in a row after Duplex. The language part,
    // _1031 here, keeps names of different languages apart in the cache.
    EXPECT_EQ(CDeviceModel_PlugIn::MakeCacheKey("Duplex", nullptr, "DisplayName", 0),
              "*%*Duplex*%**%*DisplayName*%*_1031*%*");
}

// Builds models straight from description text, without a printer context, so a test can state
// exactly which keywords are present.
class CDeviceModel_PlugInTextTest : public testing::Test
{
protected:
    // The model gets a raw pointer, so the fixture keeps the description too. A second call
    // replaces the model, after which a reference returned earlier must no longer be used.
    CDeviceModel_PlugIn& Make(std::string_view text)
    {
        m_description = QvTest::MakeTextDescription(text);
        m_model =
            std::make_unique<CDeviceModel_PlugIn>(m_description.get(), SettingsBlob{}, nullptr);
        return *m_model;
    }

private:
    // Declared before the model so that it is destroyed after it; the model was built on a raw
    // pointer to this object.
    std::shared_ptr<CDeviceDescription_PlugIn_bin> m_description;
    std::unique_ptr<CDeviceModel_PlugIn> m_model;
};

TEST_F(CDeviceModel_PlugInTextTest, DisplayNamesNeverFail)
{
    CDeviceModel_PlugIn& model = Make("*Feature: Resolution\n{\n*InputType: Integer\n"
                                      "*Option: 300\n{\n}\n}\n"
                                      "*Feature: Tray\n{\n*Option: Upper\n{\n}\n}\n"
                                      "*Feature: Named\n{\n*Name: \"Named feature\"\n}\n");
    // Resolution has no *Name, so the fallback text is used. Its size is (7 + 1) * 2 = 16 bytes,
    // with the UTF-16 terminator included.
    const CAnswer unknown = FeatureAttribute(model, "Resolution", "DisplayName");
    ASSERT_EQ(unknown.status, S_OK);
    EXPECT_EQ(unknown.Text(), "unknown");
    EXPECT_EQ(unknown.size, 16u);
    // For a feature with *InputType Integer the option keyword is itself readable, so "300" serves
    // as the name, in (3 + 1) * 2 = 8 bytes. Tray has no such input type, so its option falls back
    // to "unknown".
    const CAnswer integer = OptionAttribute(model, "Resolution", "300", "DisplayName");
    ASSERT_EQ(integer.status, S_OK);
    EXPECT_EQ(integer.Text(), "300");
    EXPECT_EQ(integer.size, 8u);
    EXPECT_EQ(OptionAttribute(model, "Tray", "Upper", "DisplayName").Text(), "unknown");
    EXPECT_EQ(OptionAttribute(model, "Tray", "Upper", "*rcRegisterNameID:").Text(), "unknown");
    // A *Name in the description is used as the display name, without its quotes.
    EXPECT_EQ(FeatureAttribute(model, "Named", "DisplayName").Text(), "Named feature");
}

TEST_F(CDeviceModel_PlugInTextTest, TypedGlobalsFollowTheirText)
{
    // The comparison depends on case: "False" and "FALSE" give 0, while "false" and "No" do not
    // match and give 1.
    const struct
    {
        const char* text;
        BYTE color;
    } cases[] = {{"False", 0}, {"FALSE", 0}, {"false", 1}, {"No", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CDeviceModel_PlugIn& model =
            Make(std::string("*ColorDevice: ") + c.text + "\n*Product: \"ABC\"\n");
        const CAnswer color = DescriptionValue(model, "ColorDevice");
        ASSERT_EQ(color.status, S_OK);
        EXPECT_EQ(color.size, 1u);
        EXPECT_EQ(color.data[0], c.color);
        const CAnswer product = DescriptionValue(model, "Product");
        ASSERT_EQ(product.status, S_OK);
        // The quotes are dropped and no terminator is counted, so "ABC" is exactly 3 bytes.
        EXPECT_EQ(product.size, 3u);
        EXPECT_EQ(std::memcmp(product.data, "ABC", 3), 0);
        EXPECT_EQ(DescriptionValue(model, "*ColorDevice:").Text(), c.text);
    }
}

TEST_F(CDeviceModel_PlugInTextTest, BitmapsGeometryAndDefaults)
{
    // Pictures acts as a lookup table: its option Staple carries the DLL name that the bitmap
    // references of the other features point to.
    CDeviceModel_PlugIn& model =
        Make("*Feature: Pictures\n{\n*Option: Staple\n{\n*Name: \"QVPic.dll\"\n}\n}\n"
             "*Feature: Staple\n{\n*Bitmap: Pictures.Staple.120\n*Bitmap2: Pictures.Staple\n"
             "*Option: Off\n{\n*Icon: Pictures.Staple.7\n}\n*Option: On\n{\n}\n}\n"
             "*Feature: PageSize\n{\n*Option: A4\n{\n*Bitmap: Pictures.Staple.1\n}\n"
             "*Option: CustomPageSize\n{\n}\n}\n");
    // Pictures.Staple.120 is split at its dots: feature Pictures, option Staple, resource 120. The
    // *Name found there, QVPic.dll, is joined to the number with an equals sign.
    EXPECT_EQ(FeatureAttribute(model, "Staple", "*Bitmap:").Text(), "QVPic.dll=120");
    EXPECT_EQ(FeatureAttribute(model, "Staple", "*Bitmap2:").status, E_FAIL); // one dot only
    EXPECT_EQ(OptionAttribute(model, "Staple", "Off", "*Icon:").Text(), "QVPic.dll=7");
    // PageSize options give their bitmaps as written, and fixed geometry.
    EXPECT_EQ(OptionAttribute(model, "PageSize", "A4", "*Bitmap:").Text(), "Pictures.Staple.1");
    // The text gives A4 no width at all, so the number has to come from the model itself.
    const CAnswer width = OptionAttribute(model, "PageSize", "A4", "MaxMediaWidth");
    ASSERT_EQ(width.status, S_OK);
    EXPECT_EQ(width.type, DWORD{kADT_DWORD});
    DWORD value = 0;
    // The bytes are copied out because the answer is a plain byte pointer, which promises no
    // alignment for a DWORD.
    std::memcpy(&value, width.data, 4);
    EXPECT_EQ(value, 840000u);
    const CAnswer area = OptionAttribute(model, "PageSize", "CustomPageSize", "ImageableArea");
    ASSERT_EQ(area.status, S_OK);
    EXPECT_EQ(area.type, DWORD{kADT_RECT});
    int32_t rect[4] = {};
    std::memcpy(rect, area.data, sizeof(rect));
    // The rectangle is four 32-bit values. The third and fourth are checked: 210000 and 297000.
    EXPECT_EQ(rect[2], 210000);
    EXPECT_EQ(rect[3], 297000);
    // No *DefaultOption: the first option.
    EXPECT_EQ(FeatureAttribute(model, "Staple", "DefaultOption").Text(), "Off");

    // The reader variants fill a caller's CDDAttribute. An empty attribute name and one that the
    // feature lacks are refused with the same code.
    CDDAttribute reader;
    EXPECT_EQ(model.GetOptionAttributeReader("Staple", "Off", "*Icon:", &reader), S_OK);
    EXPECT_EQ(model.GetFeatureAttributeReader("Staple", "", &reader), E_INVALIDARG);
    EXPECT_EQ(model.GetFeatureAttributeReader("Staple", "*Missing:", &reader), E_INVALIDARG);
}

TEST_F(CDeviceModel_PlugInTextTest, SetCurrentOptionExStoresOnlyTheFirstPair)
{
    CDeviceModel_PlugIn& model =
        Make("*Feature: Watermark\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(16)\n"
             "*DefaultOption: none\n}\n"
             "*Feature: Stamp\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(16)\n"
             "*DefaultOption: none\n}\n");
    // Two valid pairs are offered, so a Stamp value left at its default shows that the second was
    // skipped, not rejected.
    const PRINT_FEATURE_OPTION pairs[] = {{"Watermark", "Draft"}, {"Stamp", "Paid"}};
    DWORD written = 0;
    DWORD result = 99;
    // With TRUE the call is refused before any pair is stored, which the unchanged default "none"
    // confirms.
    EXPECT_EQ(model.SetCurrentOptionEx(nullptr, 0, TRUE, pairs, 2, &written, &result), E_FAIL);
    const char* option = nullptr;
    ASSERT_EQ(model.GetCurrentOption("Watermark", &option), S_OK);
    EXPECT_STREQ(option, "none");
    ASSERT_EQ(model.SetCurrentOptionEx(nullptr, 0, FALSE, pairs, 2, &written, &result), S_OK);
    // The count of 1 is how a caller learns that one of the two pairs was stored, since the status
    // is S_OK either way.
    EXPECT_EQ(written, 1u);
    EXPECT_EQ(result, 0u);
    ASSERT_EQ(model.GetCurrentOption("Watermark", &option), S_OK);
    EXPECT_STREQ(option, "Draft");
    ASSERT_EQ(model.GetCurrentOption("Stamp", &option), S_OK);
    EXPECT_STREQ(option, "none");
}

TEST(CDeviceModel_PlugInErrorTest, ANullDescriptionIsRefused)
{
    // A try block is used in place of EXPECT_THROW because the message is checked too. FAIL ends
    // the test if the constructor returns normally.
    try {
        CDeviceModel_PlugIn model(nullptr, {}, nullptr);
        FAIL() << "built without a description";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "CDeviceModel_PlugIn");
    }
}

// A description whose settings layout cannot be recorded is refused with its storage's error.
TEST(CDeviceModel_PlugInErrorTest, ALayoutTheRecordsCannotHoldIsRefused)
{
    // The description itself is built without trouble. The error arises when the model lays out
    // its settings and meets a string of 70000.
    const auto description = QvTest::MakeTextDescription(
        "*Feature: Title\n{\n*OEMDataType: OEMDM\n*DataType: STR(70000)\n*DefaultOption: x\n}\n");
    try {
        CDeviceModel_PlugIn model(description.get(), {}, nullptr);
        FAIL() << "laid out";
    } catch (const std::invalid_argument& error) {
        // rfind with start position 0 matches at the very beginning or not at all, so this is a
        // prefix test. The message has to name the feature at fault, and the wording after it is
        // left open.
        EXPECT_EQ(std::string(error.what()).rfind("feature Title: ", 0), 0u) << error.what();
    }
}

} // namespace
