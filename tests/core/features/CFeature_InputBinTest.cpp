// The paper source under the PostScript core: reconciliation with the core's InputSlot, the
// forbidding macro, the DEVMODE forms; and the Unidrv core, where InputSlot is left alone.
#include "core/features/CFeature_InputBin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/model/CDeviceModel.h"
#include "core/storage/CPrinterDriverSettings.h"
#include "tests/core/features/SpecialFeatureTestSupport.h"

namespace {

using namespace Qvpf;
using QvEmu::EPrintCoreKind;
using QvTest::CSpecialMgr;

// Bins kept in the private part, mapped option by option (TrayA and TrayB share Tray1; Manual
// has no map), and the macro that forbids TrayA.
std::string BinDescription(const char* mapKeyword, bool withMacro, bool withSlotFeature)
{
    std::string text = "*Feature: InputBin\r\n{\r\n    *OEMDataType: OEMDM_MUST\r\n"
                       "    *DataType: BYTE\r\n    *DMOrder: 1\r\n    *InputType: PickOne\r\n"
                       "    *DefaultOption: Auto\r\n";
    const std::pair<const char*, const char*> options[] = {
        {"Auto", "AutoSelect"}, {"Tray2", "Tray2"}, {"TrayB", "Tray1"},
        {"TrayA", "Tray1"},     {"HCF", "Tray3"},   {"Manual", nullptr},
    };
    int value = 1;
    for (const auto& [option, core] : options) {
        text += std::string("    *Option: ") + option +
                "\r\n    {\r\n        *Value: " + std::to_string(value++) + "\r\n";
        if (core != nullptr)
            text += std::string("        ") + mapKeyword + " " + core + "\r\n";
        text += "    }\r\n";
    }
    text += "}\r\n";
    if (withMacro)
        text += "*ConstraintMacro: CM_InputBin_CannotSelectWhen_HCFTray\r\n{\r\n"
                "    *Return: LIST(TrayA)\r\n}\r\n";
    if (withSlotFeature)
        text += "*Feature: InputSlot\r\n{\r\n    *OEMDataType: TEMPORARY\r\n    *DataType: BYTE\r\n"
                "    *InputType: PickOne\r\n    *DefaultOption: Tray1\r\n"
                "    *Option: Tray1\r\n    {\r\n        *Value: 1\r\n    }\r\n"
                "    *Option: Tray2\r\n    {\r\n        *Value: 2\r\n    }\r\n}\r\n";
    return text;
}

constexpr char kPpd[] = "*PPD-Adobe: \"4.3\"\n*OpenUI *InputSlot/Paper Source: PickOne\n"
                        "*DefaultInputSlot: AutoSelect\n*InputSlot AutoSelect/Auto: \"\"\n"
                        "*InputSlot Tray1/Tray 1: \"\"\n*InputSlot Tray2/Tray 2: \"\"\n"
                        "*InputSlot Tray3/Tray 3: \"\"\n*InputSlot ManualFeed/Manual: \"\"\n"
                        "*CloseUI: *InputSlot\n";

constexpr char kGpd[] =
    "*GPDSpecVersion: \"1.0\"\r\n*Feature: ColorMode\r\n{\r\n"
    "    *DefaultOption: COLOR\r\n    *Option: COLOR\r\n    {\r\n    }\r\n}\r\n";

// The bin as the description model holds it, without the feature's reconciliation.
std::string StoredBin(CSpecialMgr& mgr, const DEVMODEW* devmode = nullptr, DWORD size = 0)
{
    CDeviceModel& model = mgr.DescriptionModel();
    const char* option = nullptr;
    const HRESULT status = devmode == nullptr
                               ? model.GetCurrentOption("InputBin", &option)
                               : model.GetCurrentOptionEx(devmode, size, "InputBin", &option);
    return status == S_OK && option != nullptr ? option : "<failed>";
}

void SetSlot(CSpecialMgr& mgr, const char* slot)
{
    const PRINT_FEATURE_OPTION pair{"InputSlot", slot};
    ASSERT_EQ(mgr.Context().Helper()->SetOptions(nullptr, 0, TRUE, &pair, 1, nullptr, nullptr),
              S_OK);
}

TEST(CFeature_InputBinTest, ReadTakesTheFirstAllowedBinOfTheCurrentSlot)
{
    for (const bool withMacro : {true, false}) {
        SCOPED_TRACE(withMacro);
        CSpecialMgr mgr(EPrintCoreKind::PostScript,
                        BinDescription("*PPDKeywordMap:", withMacro, false), kPpd);
        ASSERT_TRUE(mgr.Ready());
        ASSERT_NE(dynamic_cast<CFeature_InputBin*>(mgr.Feature("InputBin")), nullptr);
        mgr.Set("InputBin", "Tray2");
        EXPECT_EQ(mgr.Context().CoreOption("InputSlot"), "Tray2");

        // Tray1 is chosen in the core driver: TrayA comes first in byte order unless forbidden.
        SetSlot(mgr, "Tray1");
        const char* expected = withMacro ? "TrayB" : "TrayA";
        EXPECT_EQ(mgr.Current("InputBin"), expected);
        EXPECT_EQ(StoredBin(mgr), expected);
        EXPECT_EQ(mgr.Context().CoreOption("InputSlot"), "Tray1");
    }
}

TEST(CFeature_InputBinTest, SlotWithoutABinFollowsTheStoredBin)
{
    CSpecialMgr mgr(EPrintCoreKind::PostScript, BinDescription("*PPDKeywordMap:", true, false),
                    kPpd);
    ASSERT_TRUE(mgr.Ready());
    mgr.Set("InputBin", "HCF");
    SetSlot(mgr, "ManualFeed"); // no bin maps to it
    EXPECT_EQ(mgr.Current("InputBin"), "HCF");
    EXPECT_EQ(mgr.Context().CoreOption("InputSlot"), "Tray3");

    // An unmapped bin is stored and leaves InputSlot where it is.
    mgr.Set("InputBin", "Manual");
    EXPECT_EQ(mgr.Context().CoreOption("InputSlot"), "Tray3");
    EXPECT_EQ(mgr.Current("InputBin"), "Manual");
}

TEST(CFeature_InputBinTest, DevmodeReadReconcilesThatDevmode)
{
    CSpecialMgr mgr(EPrintCoreKind::PostScript, BinDescription("*PPDKeywordMap:", true, false),
                    kPpd);
    ASSERT_TRUE(mgr.Ready());
    mgr.Set("InputBin", "Tray2");
    // A copy of the manager's DEVMODE with its private part signed, as the DEVMODE handler signs
    // it.
    const auto* original = reinterpret_cast<const BYTE*>(mgr.Context().Devmode());
    std::vector<BYTE> copy(original, original + mgr.Context().DevmodeSize());
    const uint32_t signature = kPrivatePartSignature;
    std::memcpy(&copy[copy.size() - QvTest::kTestPrivateSize + kPrivatePartSignatureOffset],
                &signature, sizeof(signature));
    auto* devmode = reinterpret_cast<DEVMODEW*>(copy.data());
    const DWORD size = static_cast<DWORD>(copy.size());
    ASSERT_EQ(mgr.Manager().SetOneOptionEx(devmode, size, "InputSlot", "Tray1"), S_OK);

    const char* option = nullptr;
    ASSERT_EQ(mgr.Feature("InputBin")->GetCurrentOptionEx(devmode, size, &option), S_OK);
    EXPECT_STREQ(option, "TrayB");
    EXPECT_EQ(StoredBin(mgr, devmode, size), "TrayB");
    // The manager's own DEVMODE is untouched.
    EXPECT_EQ(StoredBin(mgr), "Tray2");
    EXPECT_EQ(mgr.Context().CoreOption("InputSlot"), "Tray2");

    // A DEVMODE write pushes the bin's slot into the same DEVMODE.
    const PRINT_FEATURE_OPTION pair{"InputBin", "HCF"};
    DWORD written = 0;
    DWORD result = 0;
    ASSERT_EQ(mgr.Feature("InputBin")
                  ->SetCurrentOptionEx(devmode, size, FALSE, &pair, 1, &written, &result),
              S_OK);
    const char* slot = nullptr;
    ASSERT_EQ(mgr.Manager().GetCurrentOptionEx(devmode, size, "InputSlot", &slot), S_OK);
    EXPECT_STREQ(slot, "Tray3");
}

TEST(CFeature_InputBinTest, UnidrvCoreLeavesInputSlotAlone)
{
    CSpecialMgr mgr(EPrintCoreKind::Unidrv, BinDescription("*GPDKeywordMap:", true, true), kGpd);
    ASSERT_TRUE(mgr.Ready());
    mgr.Set("InputBin", "Tray2");
    EXPECT_EQ(mgr.Current("InputSlot"), "Tray1");
    EXPECT_EQ(mgr.Current("InputBin"), "Tray2");
    mgr.Set("InputSlot", "Tray2");
    mgr.Set("InputBin", "TrayA");
    EXPECT_EQ(mgr.Current("InputBin"), "TrayA");
    EXPECT_EQ(mgr.Current("InputSlot"), "Tray2");
}

} // namespace
