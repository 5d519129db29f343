// The public DEVMODE model: the eighteen fields read and written, their odd values, attributes.
#include "core/model/CDeviceModel_public.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace Qvpf;

// Three outcomes stay apart: the option text, "<unwritten>" when the call succeeds without
// touching the pointer, and "<failed>" for a status other than S_OK. The odd-value checks below
// rely on telling the first two apart.
std::string Read(CDeviceModel_public& model, const char* feature)
{
    const char* option = "<unwritten>";
    const HRESULT status = model.GetCurrentOption(feature, &option);
    return status == S_OK ? option : "<failed>";
}

void Write(CDeviceModel_public& model, const char* feature, const char* option)
{
    const PRINT_FEATURE_OPTION pair{feature, option};
    // Starts at a value other than the expected 0, so the check below proves that the call stored
    // a result.
    DWORD result = 99;
    EXPECT_EQ(model.SetCurrentOption(&pair, &result), S_OK) << feature;
    EXPECT_EQ(result, 0u);
}

TEST(CDeviceModel_publicTest, EveryRowReadsAndWritesItsField)
{
    // The model is given the address of this structure, so a write through the model can be
    // checked directly in the matching field.
    DEVMODEW devmode{};
    CDeviceModel_public model(&devmode);
    // Seventeen rows, one per numeric or keyword field. The eighteenth field, dmFormName, holds
    // text and is checked separately after the loop.
    const struct
    {
        const char* feature;
        const char* option;
        const void* field;
        uint32_t expected; // the field's value after the write
        size_t width;
    } cases[] = {
        {"DMFields", "3", &devmode.dmFields, 3, 4},
        {"dmPaperSize", "9", &devmode.dmPaperSize, 9, 2},
        {"PaperLength", "2970", &devmode.dmPaperLength, 2970, 2},
        {"PaperWidth", "2100", &devmode.dmPaperWidth, 2100, 2},
        {"InputBin", "15", &devmode.dmDefaultSource, 15, 2},
        {"AppZoomValue", "-50", &devmode.dmScale, 0xFFCE, 2},
        {"Copies", "12abc", &devmode.dmCopies, 12, 2},
        {"ColorMode", "Mono", &devmode.dmColor, 1, 2},
        {"TTOption", "Download", &devmode.dmTTOption, 2, 2},
        {"ICMMethod", "Device", &devmode.dmICMMethod, 4, 4},
        {"ICMIntent", "AbsColorIMetric", &devmode.dmICMIntent, 4, 4},
        {"Orientation", "Landscape", &devmode.dmOrientation, 2, 2},
        {"Duplex", "DuplexShortEdge", &devmode.dmDuplex, 3, 2},
        {"Collate", "Off", &devmode.dmCollate, 0, 2},
        {"PaperType", "258", &devmode.dmMediaType, 258, 4},
        {"PrintQuality", "1200", &devmode.dmPrintQuality, 1200, 2},
        {"YResolution", "300", &devmode.dmYResolution, 300, 2},
    };
    // The Collate row expects 0 after "Off", which a zeroed structure would show without a write.
    // Starting at 1 makes the row prove something.
    devmode.dmCollate = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feature);
        // Numeric text is read up to the first character that is not a digit, so "12abc" stores
        // 12.
        Write(model, c.feature, c.option);
        // Cleared on each pass because a two-byte field fills just the low half. Scale -50
        // therefore compares as 0xFFCE (65536 - 50), without sign extension.
        uint32_t value = 0;
        std::memcpy(&value, c.field, c.width);
        EXPECT_EQ(value, c.expected);
    }
    // Numbers read back as "%d" of the field, enumerated fields as their keyword.
    EXPECT_EQ(Read(model, "Copies"), "12");
    // The same two bytes that compared as 0xFFCE above read back as a signed number.
    EXPECT_EQ(Read(model, "AppZoomValue"), "-50");
    EXPECT_EQ(Read(model, "Duplex"), "DuplexShortEdge");
    EXPECT_EQ(Read(model, "Collate"), "Off");

    Write(model, "dmFormName", "A4 Small");
    EXPECT_EQ(std::u16string(devmode.dmFormName), u"A4 Small");
    EXPECT_EQ(Read(model, "dmFormName"), "A4 Small");
    // The fields table is the model's feature list, in order.
    const char* const* names = nullptr;
    DWORD count = 0;
    ASSERT_EQ(model.GetFeatureNames(&names, &count), S_OK);
    // The seventeen rows of the table above plus dmFormName.
    ASSERT_EQ(count, 18u);
    EXPECT_STREQ(names[0], "DMFields");
    EXPECT_STREQ(names[17], "YResolution");
}

TEST(CDeviceModel_publicTest, OddFieldValuesAndOptions)
{
    DEVMODEW devmode{};
    CDeviceModel_public model(&devmode);

    devmode.dmOrientation = 2;
    EXPECT_EQ(Read(model, "Orientation"), "Landscape");
    devmode.dmOrientation = 5; // no option has it: success without an option
    EXPECT_EQ(Read(model, "Orientation"), "<unwritten>");
    devmode.dmCopies = static_cast<short>(0xFFFF);
    EXPECT_EQ(Read(model, "Copies"), "-1");
    // The low 16 bits of 0x10002 are 2. The same value goes into dmMediaType below, to show that
    // the two 32-bit fields are read at different widths.
    devmode.dmICMMethod = 0x10002;
    EXPECT_EQ(Read(model, "ICMMethod"), "<unwritten>"); // the whole 32 bits count
    devmode.dmMediaType = 0x10002;
    EXPECT_EQ(Read(model, "PaperType"), "2"); // only the low 16 bits
    devmode.dmFields = 0x80000001;
    // The 32 bits are printed as signed: 0x80000001 is 2147483649, less 4294967296 gives
    // -2147483647.
    EXPECT_EQ(Read(model, "DMFields"), "-2147483647");
    EXPECT_EQ(Read(model, "dmFormName"), "<unwritten>"); // empty form name

    devmode.dmCollate = 1;
    Write(model, "Collate", "Sideways"); // unknown option: nothing stored, still S_OK
    EXPECT_EQ(devmode.dmCollate, 1);

    // A form name must fit its 32 units with the terminating zero.
    const PRINT_FEATURE_OPTION tooLong{"dmFormName", "0123456789012345678901234567890123"};
    DWORD result = 99;
    // The text has 34 characters, while the field takes 31 and the terminating zero. The result is
    // set to 0 even though the call fails.
    EXPECT_EQ(model.SetCurrentOption(&tooLong, &result), E_FAIL);
    EXPECT_EQ(result, 0u);

    const PRINT_FEATURE_OPTION unknown{"Staple", "On"};
    EXPECT_EQ(model.SetCurrentOption(&unknown, &result), E_FAIL);
    const char* option = nullptr;
    EXPECT_EQ(model.GetCurrentOption("Staple", &option), E_FAIL);
    // A field beyond the DEVMODE size given is not read.
    EXPECT_EQ(model.GetCurrentOptionEx(&devmode, 100, "ICMMethod", &option), E_FAIL);
    // A DEVMODE given without its size reaches no field.
    EXPECT_EQ(model.GetCurrentOptionEx(&devmode, 0, "Copies", &option), E_FAIL);
    const PRINT_FEATURE_OPTION copies{"Copies", "3"};
    DWORD written = 0;
    EXPECT_EQ(model.SetCurrentOptionEx(&devmode, 0, FALSE, &copies, 1, &written, &result), E_FAIL);

    // A model without a DEVMODE of its own can serve just the Ex calls, which bring one along.
    CDeviceModel_public detached(nullptr);
    EXPECT_EQ(detached.GetCurrentOption("Copies", &option), E_INVALIDARG);
    // The feature is unknown too, which gave E_FAIL above. E_INVALIDARG here shows that the
    // missing DEVMODE is noticed before the feature name is looked up.
    EXPECT_EQ(detached.SetCurrentOption(&unknown, &result), E_INVALIDARG);
    // The DEVMODE given goes first.
    EXPECT_EQ(detached.GetCurrentOptionEx(&devmode, sizeof(devmode), "Copies", &option), S_OK);
    // dmCopies still holds the 0xFFFF stored earlier, so the refused write of "3" with size 0
    // changed nothing.
    EXPECT_STREQ(option, "-1");
}

TEST(CDeviceModel_publicTest, SetCurrentOptionExWritesTheFirstPairOnly)
{
    DEVMODEW devmode{};
    CDeviceModel_public model(nullptr);
    const PRINT_FEATURE_OPTION pairs[] = {{"Copies", "3"}, {"Duplex", "DuplexLongEdge"}};
    DWORD written = 0;
    DWORD result = 99;
    // With TRUE as the third argument the call fails and stores nothing, although the same pairs
    // are accepted with FALSE below.
    EXPECT_EQ(
        model.SetCurrentOptionEx(&devmode, sizeof(devmode), TRUE, pairs, 2, &written, &result),
        E_FAIL);
    EXPECT_EQ(devmode.dmCopies, 0);
    ASSERT_EQ(
        model.SetCurrentOptionEx(&devmode, sizeof(devmode), FALSE, pairs, 2, &written, &result),
        S_OK);
    EXPECT_EQ(devmode.dmCopies, 3);
    EXPECT_EQ(devmode.dmDuplex, 0);
    // Two pairs were passed, but the count covers the one that was stored. Duplex keeps its 0.
    EXPECT_EQ(written, 1u);
    EXPECT_EQ(result, 0u);
}

TEST(CDeviceModel_publicTest, AttributesOfTheTable)
{
    // Attributes come from the feature table, so the queries work on a model that has no DEVMODE.
    CDeviceModel_public model(nullptr);
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(
        model.GetFeatureAttributeByName("OpenGroupType", "OpenGroupType", &type, &data, &size),
        E_INVALIDARG);
    ASSERT_EQ(model.GetFeatureAttributeByName("Duplex", "OpenGroupType", &type, &data, &size),
              S_OK);
    EXPECT_EQ(type, DWORD{kADT_ASCII});
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(data[0], 0);
    ASSERT_EQ(model.GetFeatureAttributeByName("PaperLength", "DefaultOption", &type, &data, &size),
              S_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(data), "210");
    // The size is in bytes and includes the terminating zero: three digits plus one.
    EXPECT_EQ(size, 4u);
    // A known feature with an attribute name it does not answer gives E_FAIL, whereas a name that
    // is no feature gave E_INVALIDARG above.
    EXPECT_EQ(model.GetFeatureAttributeByName("Duplex", "Featuretype", &type, &data, &size),
              E_FAIL);

    ASSERT_EQ(model.GetFeatureAttributeByName("Duplex", "DisplayName", &type, &data, &size), S_OK);
    EXPECT_EQ(type, DWORD{kADT_UNICODE});
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data)), u"Duplex");
    // Six letters and the terminating zero, two bytes each.
    EXPECT_EQ(size, 14u);
    const BYTE* again = nullptr;
    ASSERT_EQ(model.GetFeatureAttributeByName("Duplex", "DisplayName", &type, &again, &size), S_OK);
    EXPECT_EQ(again, data); // one block per name

    ASSERT_EQ(model.GetOptionAttributeByName("Duplex", "DuplexLongEdge", "DisplayName", &type,
                                             &data, &size),
              S_OK);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data)), u"DuplexLongEdge");
    // Option attributes report an unknown feature, option or attribute alike as E_INVALIDARG,
    // unlike the feature query, which answers E_FAIL for the attribute.
    const struct
    {
        const char* feature;
        const char* option;
        const char* attribute;
    } refused[] = {
        {"Duplex", "Sideways", "DisplayName"},
        {"Copies", "1", "DisplayName"}, // no options
        {"Duplex", "None", "DefaultOption"},
        {"Staple", "On", "DisplayName"},
    };
    for (const auto& r : refused)
        EXPECT_EQ(
            model.GetOptionAttributeByName(r.feature, r.option, r.attribute, &type, &data, &size),
            E_INVALIDARG)
            << r.feature << " " << r.option;
    EXPECT_EQ(model.GetDescriptionValue("ColorDevice", &type, &data, &size), E_FAIL);

    const char* const* names = nullptr;
    // Nonzero beforehand, to show that the failing call clears the count.
    DWORD count = 7;
    EXPECT_EQ(model.GetOptionNames("Copies", &names, &count), E_FAIL);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(model.GetOptionNames("TTOption", &names, &count), S_OK);
    ASSERT_EQ(count, 4u);
    EXPECT_STREQ(names[1], "SubDev");
}

} // namespace
