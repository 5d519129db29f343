// Every setting of the sample printer survives a save and a load through the settings container.
#include "core/storage/CPrinterDriverSettings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/util/CoreDriverKind.h"
#include "core/util/HexText.h"
#include "platform/WinSpool.h"
#include "tools/sample/SamplePrinter.h"

namespace {

using namespace Qvpf;

// Gives each setting of the sample printer a value other than its default, saves it, and checks
// that a second settings container reads it back. SampleFeatures takes the settings from the
// device description and OtherValue picks the new value for each. The test writes them through one
// CPrinterDriverSettings, then loads another from a copy of the private part and from the
// printer's stores. Settings owned by the core driver must be refused both ways, and temporary
// ones must not survive. The fixture opens the printer and fetches its description before this can
// run.
struct CSampleFeature
{
    std::string keyword;
    std::string storageClass;
    bool coreDriverOwned = false; // mapped onto a Unidrv feature
    std::string newValue;
};

std::string ValueOf(const CDeviceDescription_PlugIn& description, const DxdNodeRef& feature,
                    const char* keyword)
{
    const char* value = nullptr;
    // A failed lookup and a null value both give an empty string, so callers need only test for
    // empty.
    if (FAILED(description.GetValueOf(&feature, &value, nullptr, keyword, 0)) || value == nullptr)
        return {};
    return value;
}

// A value other than the default that the feature's type and options accept.
std::string OtherValue(const CDeviceDescription_PlugIn& description, const DxdNodeRef& feature)
{
    const std::string byDefault = ValueOf(description, feature, "*DefaultOption:");
    if (ValueOf(description, feature, "*InputType:") == "PickOne") {
        std::vector<DxdNodeRef> options;
        EXPECT_EQ(description.FindNodes(&feature, "*Option:", options), S_OK);
        // Searches from the last option back: with options A, B, C and default C it returns B.
        for (auto it = options.rbegin(); it != options.rend(); ++it) {
            const std::string option = description.GetNodeValue(&*it);
            if (option != byDefault)
                return option;
        }
        // No other option exists, so the default is the only value the feature can take.
        return byDefault;
    }
    std::vector<std::string> type;
    EXPECT_TRUE(description.SplitValue(ValueOf(description, feature, "*DataType:").c_str(), type));
    const std::string name = type.empty() ? "DWORD" : type[0];
    // The second part of the type is its length; a type split into "BYTE" and "4" gives a count of
    // 4, and a type without one counts as 1.
    const uint32_t count = type.size() > 1 ? static_cast<uint32_t>(std::stoul(type[1])) : 1;
    if (name == "BOOL")
        return byDefault == "True" ? "False" : "True";
    if (name == "STR" || name == "CHAR")
        return "v" + std::to_string(count);
    if (name == "BYTE" && count > 1) {
        std::vector<std::byte> bytes(count);
        // Bytes count up from 1, so three give 01 02 03 and a shifted or swapped byte would show
        // in the comparison.
        for (uint32_t i = 0; i < count; ++i)
            bytes[i] = std::byte(i + 1);
        return BytesToHex(bytes);
    }
    return "7";
}

std::vector<CSampleFeature> SampleFeatures(const CDeviceDescription_PlugIn& description)
{
    std::vector<DxdNodeRef> nodes;
    EXPECT_EQ(description.FindNodes(nullptr, "*Feature:", nodes), S_OK);
    std::vector<CSampleFeature> features;
    for (const DxdNodeRef& node : nodes) {
        CSampleFeature feature;
        feature.keyword = description.GetNodeValue(&node);
        feature.storageClass = ValueOf(description, node, "*OEMDataType:");
        if (feature.storageClass.empty())
            continue; // not a setting (the resource list)
        DxdNodeRef map{};
        // A temporary setting is not treated as core-owned even when it has a keyword map. Only
        // the lookup's result matters here, not the node it finds.
        feature.coreDriverOwned =
            feature.storageClass != "TEMPORARY" &&
            description.FindNthNode(&node, &map, "*GPDKeywordMap:", 0) == S_OK;
        feature.newValue = OtherValue(description, node);
        features.push_back(feature);
    }
    return features;
}

class CSampleSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QvSample::InstallSamplePrinter(), ERROR_SUCCESS);
        std::u16string name(QvSample::kPrinterName);
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(name.data(), &m_printer, &defaults));
        m_description = CDXDSingleton::GetInstance().Get(m_printer);
        ASSERT_NE(m_description, nullptr);
        // The core kind is process-wide state, so TearDown sets it back for the tests that follow.
        SetIsPostScriptCore(kUnidrvCore);
    }
    void TearDown() override
    {
        SetIsPostScriptCore(kCoreNotKnown);
        ClosePrinter(m_printer);
    }

    HANDLE m_printer = nullptr;
    std::shared_ptr<CDeviceDescription_PlugIn_bin> m_description;
};

TEST_F(CSampleSettingsTest, EveryFeatureRoundTripsThroughThePrivatePartAndTheStores)
{
    const std::vector<CSampleFeature> features = SampleFeatures(*m_description);
    // Without this check a nearly empty list would let both loops pass with little tested.
    ASSERT_GT(features.size(), 20u);
    std::vector<BYTE> part(64 * 1024);
    {
        CPrinterDriverSettings settings(m_description.get(), m_printer, part);
        settings.Load(m_printer, 0);
        for (const CSampleFeature& feature : features) {
            SCOPED_TRACE(feature.keyword);
            // A core-owned setting must be refused with E_FAIL; that refusal is the expected
            // answer.
            EXPECT_EQ(settings.SetValue(nullptr, 0, feature.keyword.c_str(), feature.newValue),
                      feature.coreDriverOwned ? E_FAIL : S_OK);
        }
        // Each kind saves its own rows: printer-wide and per-user (0), document properties and
        // non-DEVMODE settings to printer data (1), pop-up settings per user (4).
        for (const int32_t kind : {0, 1, 4})
            settings.Save(m_printer, kind);
    }

    std::vector<BYTE> copy = part; // the DEVMODE part as another process receives it
    CPrinterDriverSettings settings(m_description.get(), m_printer, copy);
    settings.Load(m_printer, 1);
    for (const CSampleFeature& feature : features) {
        SCOPED_TRACE(feature.keyword);
        std::string text;
        const HRESULT read = settings.GetValue(nullptr, 0, feature.keyword.c_str(), text);
        if (feature.coreDriverOwned) {
            EXPECT_EQ(read, E_FAIL);
            continue;
        }
        ASSERT_EQ(read, S_OK);
        if (feature.storageClass == "TEMPORARY")
            EXPECT_NE(text, feature.newValue); // memory only: back to its default
        else
            EXPECT_EQ(text, feature.newValue);
    }
}

} // namespace
