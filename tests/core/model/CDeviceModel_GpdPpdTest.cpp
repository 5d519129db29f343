// The core-driver model over the sample printer's GPD and PPD: lists, values, attributes, '%'
// display names, user features, favorites and core failures.
#include "core/model/CDeviceModel_GpdPpd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/storage/PerPrinterUserKey.h"
#include "tests/core/model/ModelTestSupport.h"

namespace {

using namespace Qvpf;
using QvEmu::EPrintCoreMethod;
using QvSample::ESampleCore;

// Copies the list into strings so that tests compare text and not pointers. The length comes from
// count, not from a terminating null entry.
std::vector<std::string> Names(const char* const* names, DWORD count)
{
    return std::vector<std::string>(names, names + count);
}

// The cast is unchecked and relies on index 1 holding a core-driver model. It gives access to
// GetUserFeatureNames, which the test calls on the derived type.
CDeviceModel_GpdPpd& CoreModel(QvTest::CModelContext& context)
{
    return static_cast<CDeviceModel_GpdPpd&>(context.Model(kCoreDriverModel));
}

TEST(CDeviceModel_GpdPpdTest, UnidrvModelReadsAndWritesTheGpdSelections)
{
    QvTest::CModelContext context(ESampleCore::Unidrv);
    ASSERT_TRUE(context.Ready());
    CDeviceModel& model = context.Model(kCoreDriverModel);

    const char* const* names = nullptr;
    DWORD count = 0;
    ASSERT_EQ(model.GetOptionNames("ColorMode", &names, &count), S_OK);
    // Vector equality also fixes the order of the list, not just its contents.
    EXPECT_EQ(Names(names, count), (std::vector<std::string>{"COLOR", "MONO", "AUTO", "GRAY"}));

    // Each value is written through the model and read back through it, so both directions use the
    // GPD's own keywords.
    const struct
    {
        const char* feature;
        const char* option;
    } cases[] = {{"ColorMode", "MONO"}, {"PaperSize", "A3"}, {"Duplex", "VERTICAL"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feature);
        const PRINT_FEATURE_OPTION pair{c.feature, c.option};
        // 99 is a marker: if the call succeeded without filling the result, the comparison below
        // would fail.
        DWORD result = 99;
        ASSERT_EQ(model.SetCurrentOption(&pair, &result), S_OK);
        EXPECT_EQ(result, DWORD{SETOPTIONS_RESULT_NO_CONFLICT});
        const char* option = nullptr;
        ASSERT_EQ(model.GetCurrentOption(c.feature, &option), S_OK);
        EXPECT_STREQ(option, c.option);
    }
    // One pair, conflicts resolved, no DEVMODE of the caller's.
    const auto calls = context.Core().Calls();
    ASSERT_FALSE(calls.empty());
    const QvEmu::CPrintCoreCall* set = nullptr;
    // The loop runs to the end and keeps the last match, so the checks look at the SetOptions call
    // made for Duplex, the third case.
    for (const auto& call : calls)
        if (call.method == EPrintCoreMethod::SetOptions)
            set = &call;
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->resolveConflicts);
    EXPECT_FALSE(set->withDevmode);

    // The GPD flavour has no attributes.
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    // ColorMode and MONO do exist in the GPD, so these failures come from the kind of model and
    // not from an unknown name.
    EXPECT_EQ(model.GetFeatureAttributeByName("ColorMode", "DisplayName", &type, &data, &size),
              E_FAIL);
    EXPECT_EQ(model.GetDescriptionValue("ModelName", &type, &data, &size), E_FAIL);
    EXPECT_EQ(
        model.GetOptionAttributeByName("ColorMode", "MONO", "DisplayName", &type, &data, &size),
        E_FAIL);
}

TEST(CDeviceModel_GpdPpdTest, PostScriptModelWritesThroughTheCoreResolvingConflicts)
{
    QvTest::CModelContext context(ESampleCore::PostScript);
    ASSERT_TRUE(context.Ready());
    CDeviceModel& model = context.Model(kCoreDriverModel);
    // The order of the cases matters. Duplex must already be DuplexNoTumble when A6 is chosen,
    // otherwise there is no conflict to resolve and the third result would differ.
    const struct
    {
        const char* feature;
        const char* option;
        DWORD result;
    } cases[] = {
        {"ColorModel", "Gray", SETOPTIONS_RESULT_NO_CONFLICT},
        {"Duplex", "DuplexNoTumble", SETOPTIONS_RESULT_NO_CONFLICT},
        // The PPD forbids two-sided A6: the core gives way on Duplex.
        {"PageSize", "A6", SETOPTIONS_RESULT_CONFLICT_RESOLVED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feature);
        const PRINT_FEATURE_OPTION pair{c.feature, c.option};
        DWORD result = 99;
        ASSERT_EQ(model.SetCurrentOption(&pair, &result), S_OK);
        EXPECT_EQ(result, c.result);
        const char* option = nullptr;
        ASSERT_EQ(model.GetCurrentOption(c.feature, &option), S_OK);
        EXPECT_STREQ(option, c.option);
    }
    // The new PageSize wins and the older Duplex choice is taken back: DuplexNoTumble was set by
    // the second case, and the core now holds None.
    EXPECT_EQ(context.CoreOption("Duplex"), "None");

    // In the DEVMODE given, not the bound one.
    std::vector<BYTE> other(context.DevmodeSize());
    // The copy takes the full DevmodeSize bytes, so whatever follows the public DEVMODEW fields
    // goes along. It starts with the same selections as the bound DEVMODE, including MediaType
    // Plain.
    std::memcpy(other.data(), context.Devmode(), other.size());
    auto* devmode = reinterpret_cast<DEVMODEW*>(other.data());
    const PRINT_FEATURE_OPTION thick{"MediaType", "Thick"};
    DWORD written = 0;
    DWORD result = 0;
    // One pair is passed, so written must come back as 1. The read that follows names the same
    // buffer, because a plain GetCurrentOption would answer from the bound DEVMODE.
    ASSERT_EQ(model.SetCurrentOptionEx(devmode, static_cast<DWORD>(other.size()), FALSE, &thick, 1,
                                       &written, &result),
              S_OK);
    EXPECT_EQ(written, 1u);
    const char* option = nullptr;
    ASSERT_EQ(
        model.GetCurrentOptionEx(devmode, static_cast<DWORD>(other.size()), "MediaType", &option),
        S_OK);
    EXPECT_STREQ(option, "Thick");
    // The two buffers now differ, Thick in the copy and Plain in the bound one, so the write did
    // not leak into the context.
    EXPECT_EQ(context.CoreOption("MediaType"), "Plain");
}

TEST(CDeviceModel_GpdPpdTest, PostScriptModelAnswersTypedAttributesOfThePpd)
{
    QvTest::CModelContext context(ESampleCore::PostScript);
    ASSERT_TRUE(context.Ready());
    CDeviceModel& model = context.Model(kCoreDriverModel);

    // One table drives three different calls. Display names come back as UTF-16 and keywords as
    // ASCII, so each row also states the type it expects.
    const struct
    {
        const char* feature;
        const char* option; // null: a feature attribute; "" a base attribute
        const char* attribute;
        DWORD type;
        std::string text;
    } cases[] = {
        {"ColorModel", nullptr, "DisplayName", kADT_UNICODE, "Color"},
        {"ColorModel", nullptr, "DefaultOption", kADT_ASCII, "CMYK"},
        {"HardDisk", nullptr, "OpenGroupType", kADT_ASCII, "InstallableOptions"},
        {"ColorModel", "Gray", "DisplayName", kADT_UNICODE, "Black and White"},
        {"", "", "LanguageLevel", kADT_ASCII, "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute);
        DWORD type = 0;
        const BYTE* data = nullptr;
        DWORD size = 0;
        HRESULT status = E_FAIL;
        // The null test has to come first, since the next branch dereferences c.option. An empty
        // string selects the global values, which belong to no feature.
        if (c.option == nullptr)
            status = model.GetFeatureAttributeByName(c.feature, c.attribute, &type, &data, &size);
        else if (*c.option == 0)
            status = model.GetDescriptionValue(c.attribute, &type, &data, &size);
        else
            status = model.GetOptionAttributeByName(c.feature, c.option, c.attribute, &type, &data,
                                                    &size);
        ASSERT_EQ(status, S_OK);
        EXPECT_EQ(type, c.type);
        // TypedText takes the type into account, so UTF-16 and ASCII answers can be compared with
        // the same narrow string.
        EXPECT_EQ(QvTest::TypedText(type, data, size), c.text);
    }

    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    // Failing HRESULTs are negative. The test accepts any of them and does not tie the model to
    // one code for an unknown feature.
    EXPECT_LT(model.GetFeatureAttributeByName("NoSuchFeature", "DisplayName", &type, &data, &size),
              0);
}

TEST(CDeviceModel_GpdPpdTest, PercentFeaturesAreNamedByTheirKeywordOnceEach)
{
    QvTest::CModelContext context(ESampleCore::PostScript);
    ASSERT_TRUE(context.Ready());
    CDeviceModel& model = context.Model(kCoreDriverModel);
    const char* const* names = nullptr;
    DWORD count = 0;
    ASSERT_EQ(model.GetFeatureNames(&names, &count), S_OK);
    // Takes the first listed name that starts with '%'. It is held as a string of its own, so the
    // later calls do not depend on the list staying in place.
    std::string percent;
    for (const std::string& name : Names(names, count))
        if (name[0] == '%' && percent.empty())
            percent = name;
    ASSERT_FALSE(percent.empty()) << "the PostScript core lists no feature of its own";

    DWORD type = 0;
    const BYTE* first = nullptr;
    DWORD size = 0;
    ASSERT_EQ(model.GetFeatureAttributeByName(percent.c_str(), "DisplayName", &type, &first, &size),
              S_OK);
    EXPECT_EQ(type, DWORD{kADT_UNICODE});
    EXPECT_EQ(QvTest::TypedText(type, first, size), percent);
    // The size is in bytes and includes the UTF-16 terminator: a name of 9 characters gives (9 +
    // 1) * 2 = 20.
    EXPECT_EQ(size, (percent.size() + 1) * 2);
    // Asking again answers the same block: the blocks do not grow with every call.
    const BYTE* second = nullptr;
    ASSERT_EQ(
        model.GetFeatureAttributeByName(percent.c_str(), "DisplayName", &type, &second, &size),
        S_OK);
    // This compares addresses, not text. Equal text in a new block would fail here.
    EXPECT_EQ(second, first);

    // An option under such a feature gets its own keyword as display name, not the keyword of the
    // feature.
    ASSERT_EQ(model.GetOptionAttributeByName(percent.c_str(), "SomeOption", "DisplayName", &type,
                                             &first, &size),
              S_OK);
    EXPECT_EQ(QvTest::TypedText(type, first, size), "SomeOption");
}

TEST(CDeviceModel_GpdPpdTest, UserFeaturesLeaveOutPublicNamesAndInstallableOptions)
{
    // The same two lists are used for both cores, although the cores name some features
    // differently. A name that a core does not have counts zero as well, so the first list can
    // hold names of either flavour.
    for (const ESampleCore core : {ESampleCore::Unidrv, ESampleCore::PostScript}) {
        SCOPED_TRACE(static_cast<int>(core));
        QvTest::CModelContext context(core);
        ASSERT_TRUE(context.Ready());
        std::vector<std::string> user;
        ASSERT_TRUE(CoreModel(context).GetUserFeatureNames(user));
        for (const char* left : {"Duplex", "Collate", "InputBin", "Orientation", "ColorMode",
                                 "HardDisk", "OptionalTrays"})
            EXPECT_EQ(std::count(user.begin(), user.end(), left), 0) << left;
        // A count of exactly 1 checks two things: the feature is not filtered out, and it is not
        // listed twice.
        for (const char* kept : {"Resolution", "MediaType"})
            EXPECT_EQ(std::count(user.begin(), user.end(), kept), 1) << kept;
    }
}

TEST(CDeviceModel_GpdPpdTest, CoreFailuresPassThroughAndAFaultBecomesEFail)
{
    QvTest::CModelContext context(ESampleCore::Unidrv);
    ASSERT_TRUE(context.Ready());
    CDeviceModel& model = context.Model(kCoreDriverModel);
    const char* option = "kept";

    // The last argument limits the forced failure to one call, which is why the same method works
    // again further down. The access violation code is turned into E_FAIL before it reaches the
    // caller.
    context.Core().FailCalls(EPrintCoreMethod::GetOption, PRINTCORE_E_ACCESS_VIOLATION, 1);
    EXPECT_EQ(model.GetCurrentOption("ColorMode", &option), E_FAIL);
    context.Core().FailCalls(EPrintCoreMethod::SetOptions, PRINTCORE_E_ACCESS_VIOLATION, 1);
    const PRINT_FEATURE_OPTION pair{"ColorMode", "MONO"};
    DWORD result = 0;
    EXPECT_EQ(model.SetCurrentOption(&pair, &result), E_FAIL);
    // Other failures are the core's own answer; the model stays usable.
    context.Core().FailCalls(EPrintCoreMethod::EnumOptions, E_OUTOFMEMORY, 1);
    const char* const* names = nullptr;
    DWORD count = 0;
    EXPECT_EQ(model.GetOptionNames("ColorMode", &names, &count), E_OUTOFMEMORY);
    // COLOR is still selected, so the failed attempt to set MONO left no trace in the DEVMODE.
    EXPECT_EQ(model.GetCurrentOption("ColorMode", &option), S_OK);
    EXPECT_STREQ(option, "COLOR");
    // E_INVALIDARG is how an unknown feature is answered when a helper is present. It stays
    // distinct from the E_FAIL that stands for a fault or a missing helper.
    EXPECT_EQ(model.GetCurrentOption("NoSuchFeature", &option), E_INVALIDARG);

    // Not a DEVMODE operation of the core model, not a stored value.
    EXPECT_EQ(
        model.SetCurrentOptionInDevmode(context.Devmode(), context.DevmodeSize(), &pair, &result),
        S_OK);
    // The call above returned S_OK yet changed nothing: MONO was passed and COLOR remains. Callers
    // must not read that success as a stored value.
    EXPECT_EQ(context.CoreOption("ColorMode"), "COLOR");
    EXPECT_EQ(model.GetStoredValueState(0, "ColorMode"), kValueNotStored);
}

TEST(CDeviceModel_GpdPpdTest, WithoutAHelperEveryOperationFails)
{
    // Building a model with a null helper is allowed. The missing helper shows up later, as E_FAIL
    // from each operation tried below.
    CDeviceModel_Gpd gpd(nullptr);
    CDeviceModel_Ppd ppd(nullptr);
    // The casts give both list elements the same pointer type, which the braced list needs before
    // the loop can deduce it.
    for (CDeviceModel* model :
         {static_cast<CDeviceModel*>(&gpd), static_cast<CDeviceModel*>(&ppd)}) {
        const char* const* names = nullptr;
        DWORD count = 0;
        const char* option = nullptr;
        const PRINT_FEATURE_OPTION pair{"ColorMode", "MONO"};
        DWORD result = 0;
        const WCHAR* font = nullptr;
        EXPECT_EQ(model->GetFeatureNames(&names, &count), E_FAIL);
        EXPECT_EQ(model->GetOptionNames("ColorMode", &names, &count), E_FAIL);
        EXPECT_EQ(model->GetCurrentOption("ColorMode", &option), E_FAIL);
        EXPECT_EQ(model->SetCurrentOption(&pair, &result), E_FAIL);
        EXPECT_EQ(model->GetFontSubstitution(u"Arial", &font), E_FAIL);
    }
}

// Follows one selection through a whole round: set, save under a name, change, load, and check
// what the core holds.
TEST(CDeviceModel_GpdPpdTest, FavoritesKeepTheModelsFeaturesUnderThePerUserKey)
{
    QvTest::CModelContext context(ESampleCore::Unidrv);
    ASSERT_TRUE(context.Ready());
    CDeviceModel& model = context.Model(kCoreDriverModel);
    // MediaType is used because it counts as a user feature. ColorMode would not be saved by this
    // model, as a check below shows.
    const PRINT_FEATURE_OPTION pair{"MediaType", "THICK"};
    DWORD result = 0;
    ASSERT_EQ(model.SetCurrentOption(&pair, &result), S_OK);

    // An empty favorite name stores nothing, so the read under the sub-key built from that name
    // has to fail.
    model.SaveToFavorite(context.Printer(), u"");
    std::u16string value;
    EXPECT_FALSE(
        ReadPerPrinterUserString(context.Printer(), BuildFavoriteSubKey(u""), u"MediaType", value));

    model.SaveToFavorite(context.Printer(), u"Thick");
    // The favorite's name selects the sub-key, the feature is the value name and the option
    // keyword is the data, here MediaType with THICK.
    ASSERT_TRUE(ReadPerPrinterUserString(context.Printer(), BuildFavoriteSubKey(u"Thick"),
                                         u"MediaType", value));
    EXPECT_EQ(value, u"THICK");
    // Public names stay with the public model.
    EXPECT_FALSE(ReadPerPrinterUserString(context.Printer(), BuildFavoriteSubKey(u"Thick"),
                                          u"ColorMode", value));

    // Moves the selection away from THICK first. Without this step the final check would pass even
    // if loading did nothing.
    const PRINT_FEATURE_OPTION plain{"MediaType", "PLAIN"};
    ASSERT_EQ(model.SetCurrentOption(&plain, &result), S_OK);
    model.LoadFromFavorite(context.Printer(), u"Thick");
    EXPECT_EQ(context.CoreOption("MediaType"), "THICK");

    // The public model keeps its eighteen fields next to them.
    CDeviceModel& publicModel = context.Model(kPublicModel);
    // The public model saves under the same favorite name. Its value names, such as Copies, differ
    // from those of the core model, so both sets share one sub-key.
    context.Devmode()->dmCopies = 7;
    publicModel.SaveToFavorite(context.Printer(), u"Thick");
    ASSERT_TRUE(ReadPerPrinterUserString(context.Printer(), BuildFavoriteSubKey(u"Thick"),
                                         u"Copies", value));
    EXPECT_EQ(value, u"7");
    // Copies goes 7, saved as text "7", then 1, then back to 7 on load, so the last check proves
    // that the number was parsed and written to the DEVMODE.
    context.Devmode()->dmCopies = 1;
    publicModel.LoadFromFavorite(context.Printer(), u"Thick");
    EXPECT_EQ(context.Devmode()->dmCopies, 7);
}

} // namespace
