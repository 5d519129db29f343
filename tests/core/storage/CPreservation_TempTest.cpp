// Tests of the in-memory storage class: defaults on first read, changes kept until a reset.
#include "core/storage/CPreservation_Temp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/storage/StorageTestSupport.h"

namespace {

using namespace Qvpf;

// Tests CPreservation_Temp, which keeps values in memory only. The fixture initialises an object
// without a printer and attaches a blob; the tests then check defaults, changes, resets and what
// each store mode reports.
const char kDescription[] =
    "*Feature: SettingName\n{\n*OEMDataType: TEMPORARY\n*DataType: STR(16)\n"
    "*DefaultOption: none\n}\n"
    "*Feature: Copies\n{\n*OEMDataType: TEMPORARY\n*DataType: LONG\n*DefaultOption: 1\n}\n";

class CPreservationTempTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_description = QvTest::MakeTextDescription(kDescription);
        // Must come before the blob is attached, since the blob takes its size from the layout set
        // up here. There is no printer, so the handle is null.
        ASSERT_TRUE(m_object.Initialize(m_description.get(), nullptr, "TEMPORARY", nullptr, nullptr,
                                        false));
        ASSERT_TRUE(QvTest::AttachLayoutBlob(m_object, m_blob));
    }

    std::string Get(const char* keyword) { return QvTest::GetText(m_object, keyword); }

    // Declared before m_object and so destroyed after it, because Initialize receives only the raw
    // pointer.
    std::shared_ptr<CDeviceDescription_PlugIn_bin> m_description;
    CPreservation_Temp m_object;
    std::vector<BYTE> m_blob;
};

TEST_F(CPreservationTempTest, FirstReadGivesTheDefaultAndAChangeStaysUntilReset)
{
    m_object.Load(nullptr, StoreMode::None, 0);
    EXPECT_EQ(Get("Copies"), "1");
    EXPECT_EQ(m_object.GetValueState("Copies"), ValueState::LoadedDefault);

    ASSERT_EQ(m_object.SetValue({}, "Copies", "3"), S_OK);
    m_object.Load(nullptr, StoreMode::None, 0); // the same mode keeps the values
    EXPECT_EQ(Get("Copies"), "3");
    EXPECT_EQ(m_object.GetValueState("Copies"), ValueState::Changed);

    // Kind 8 discards the change even though the mode stays None, so the default is fetched again.
    m_object.Load(nullptr, StoreMode::None, 8);
    EXPECT_EQ(Get("Copies"), "1");
}

TEST_F(CPreservationTempTest, NothingIsStoredOrLoadedFromAnyStore)
{
    // PrinterData reports a save but loads nothing; None is the reverse.
    const struct
    {
        StoreMode mode;
        bool saves; // reports the save as done
        bool loads;
    } cases[] = {
        {StoreMode::PrinterData, true, false}, {StoreMode::PerUser, false, false},
        {StoreMode::Favorite, false, false},   {StoreMode::DocPropIni, false, false},
        {StoreMode::None, false, true},        {StoreMode::Defaults, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Saving 5 comes first, so the 1 that None loads afterwards shows that the 5 was not kept.
        EXPECT_EQ(m_object.SaveValue(c.mode, "Copies", "5"), c.saves);
        std::string text;
        EXPECT_EQ(m_object.LoadValue(c.mode, "Copies", text), c.loads);
        EXPECT_EQ(text, c.loads ? "1" : "");
    }
}

} // namespace
