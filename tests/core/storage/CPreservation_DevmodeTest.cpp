// Tests of the private DEVMODE part's storage class: layout order and named favorites.
#include "core/storage/CPreservation_Devmode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/storage/PerPrinterUserKey.h"
#include "tests/core/storage/StorageTestSupport.h"
#include "tests/core/util/PrinterFixture.h"

namespace {

using namespace Qvpf;
using Bytes = std::vector<BYTE>;

class CDevmodeProbe : public CPreservation_Devmode
{
public:
    // The feature's offset in the blob; -1 when it is not in the layout.
    int OffsetOf(const char* keyword) const
    {
        const CFeatureOnDevmode* accessor = FindAccessor(keyword);
        return accessor == nullptr ? -1 : accessor->GetOffset();
    }
};

// One-byte features, so that each offset is the feature's place in the layout.
std::string OrderFeature(const char* name, const char* order, bool orderFirst = false)
{
    std::string text = std::string("*Feature: ") + name + "\n{\n";
    if (order != nullptr && orderFirst)
        text += std::string("*DMOrder: ") + order + "\n";
    text += "*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n*DefaultOption: 0\n";
    if (order != nullptr && !orderFirst)
        text += std::string("*DMOrder: ") + order + "\n";
    return text + "}\n";
}

TEST(CPreservationDevmodeTest, LayoutPutsUnorderedFirstThenFollowsOrderTexts)
{
    // Features without an order come first, in description order; then text order: "1" < "10"
    // < "2".
    const std::string text = OrderFeature("A", "2") + OrderFeature("NoOrder1", nullptr) +
                             OrderFeature("B", "10") +
                             OrderFeature("C", "1", true) + // the order as first child
                             OrderFeature("NoOrder2", nullptr) + OrderFeature("E", "1");
    const auto description = QvTest::MakeTextDescription(text);
    CDevmodeProbe object;
    ASSERT_TRUE(
        object.Initialize(description.get(), nullptr, "OEMDM_MUST", nullptr, nullptr, false));
    ASSERT_EQ(object.GetLayoutSize(), 6u);
    const struct
    {
        const char* keyword;
        int offset;
    } expected[] = {{"NoOrder1", 0}, {"NoOrder2", 1}, {"C", 2}, {"E", 3}, {"B", 4}, {"A", 5}};
    for (const auto& e : expected)
        EXPECT_EQ(object.OffsetOf(e.keyword), e.offset) << e.keyword;
}

// Copies LONG, Name STR(8), and the two values that never go into a favorite.
const char kFavoriteDescription[] =
    "*Feature: Copies\n{\n*OEMDataType: OEMDM_MUST\n*DataType: LONG\n*DefaultOption: 1\n}\n"
    "*Feature: Name\n{\n*OEMDataType: OEMDM_MUST\n*DataType: STR(8)\n*DefaultOption: none\n}\n"
    "*Feature: DocPropFileName\n{\n*OEMDataType: OEMDM_MUST\n*DataType: STR(32)\n"
    "*DefaultOption: default.ini\n}\n"
    "*Feature: PrinterPreference\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n"
    "*DefaultOption: 0\n}\n";

class CPreservationDevmodeFavoriteTest : public QvTest::CPrinterTest
{
protected:
    void SetUp() override
    {
        CPrinterTest::SetUp();
        m_description = QvTest::MakeTextDescription(kFavoriteDescription);
    }

    // An object over a zeroed blob (the private part's settings area), named favorite `name`
    // (none for an empty name), loaded in favorite mode.
    std::unique_ptr<CPreservation_Devmode> Open(const std::u16string& name, Bytes& blob)
    {
        auto object = std::make_unique<CPreservation_Devmode>();
        EXPECT_TRUE(object->Initialize(m_description.get(), Printer(), "OEMDM_MUST", nullptr,
                                       nullptr, true));
        EXPECT_TRUE(QvTest::AttachLayoutBlob(*object, blob));
        if (!name.empty())
            object->SetContextValue(u"SettingName", name);
        object->Load(Printer(), StoreMode::Favorite, 5);
        return object;
    }

    static std::string Get(CPreservation& object, const char* keyword)
    {
        return QvTest::GetText(object, keyword);
    }

    bool FavoriteHas(const std::u16string& name, const char16_t* value) const
    {
        std::u16string text;
        return ReadPerPrinterUserString(Printer(), BuildFavoriteSubKey(name), value, text);
    }

    std::shared_ptr<CDeviceDescription_PlugIn_bin> m_description;
};

TEST_F(CPreservationDevmodeFavoriteTest, FavoriteKeepsValuesButNotTheDocumentOnes)
{
    Bytes blob;
    const auto saved = Open(u"Fav1", blob);
    ASSERT_EQ(saved->SetValue({}, "Copies", "5"), S_OK);
    ASSERT_EQ(saved->SetValue({}, "Name", "abc"), S_OK);
    ASSERT_EQ(saved->SetValue({}, "DocPropFileName", "C:\\doc.ini"), S_OK);
    ASSERT_EQ(saved->SetValue({}, "PrinterPreference", "1"), S_OK);
    saved->SaveAll(Printer(), StoreMode::Favorite);

    std::u16string copies;
    ASSERT_TRUE(
        ReadPerPrinterUserString(Printer(), BuildFavoriteSubKey(u"Fav1"), u"Copies", copies));
    EXPECT_EQ(copies, u"5");
    EXPECT_FALSE(FavoriteHas(u"Fav1", u"DocPropFileName"));
    EXPECT_FALSE(FavoriteHas(u"Fav1", u"PrinterPreference"));

    Bytes loadedBlob;
    const auto loaded = Open(u"Fav1", loadedBlob);
    EXPECT_EQ(Get(*loaded, "Copies"), "5");
    EXPECT_EQ(loaded->GetValueState("Copies"), ValueState::Loaded);
    EXPECT_EQ(Get(*loaded, "Name"), "abc");
    // Not loaded from the favorite: the value is what the private part holds.
    loadedBlob[loaded->GetLayoutSize() - 1] = 1;
    EXPECT_EQ(Get(*loaded, "PrinterPreference"), "1");
    EXPECT_EQ(loaded->GetValueState("PrinterPreference"), ValueState::NotLoaded);

    // A favorite that lacks a value gives the default.
    Bytes otherBlob;
    const auto other = Open(u"Fav2", otherBlob);
    EXPECT_EQ(Get(*other, "Copies"), "1");
    EXPECT_EQ(other->GetValueState("Copies"), ValueState::LoadedDefault);
}

TEST_F(CPreservationDevmodeFavoriteTest, ValuesGoNowhereOutsideANamedFavorite)
{
    const struct
    {
        StoreMode mode;
        const char16_t* settingName; // empty: none given
        const char* keyword;
    } cases[] = {
        {StoreMode::PrinterData, u"Fav1", "Copies"},
        {StoreMode::PerUser, u"Fav1", "Copies"},
        {StoreMode::None, u"Fav1", "Copies"},
        {StoreMode::Favorite, u"", "Copies"},
        {StoreMode::Favorite, u"Fav1", "DocPropFileName"},
        {StoreMode::Favorite, u"Fav1", "PrinterPreference"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.mode) << " " << c.keyword);
        Bytes blob;
        const auto object = Open(c.settingName, blob);
        EXPECT_FALSE(object->SaveValue(c.mode, c.keyword, "5"));
        std::string text = "before";
        EXPECT_FALSE(object->LoadValue(c.mode, c.keyword, text));
        EXPECT_EQ(text, "before");
    }
    EXPECT_FALSE(FavoriteHas(u"Fav1", u"Copies"));
}

} // namespace
