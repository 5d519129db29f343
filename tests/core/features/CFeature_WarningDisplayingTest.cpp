// The warning display setting in the shell's per-user "don't show again" key: fresh account,
// writes with and without the printer's per-user key, and the registry deciding the reads.
#include "core/features/CFeature_WarningDisplaying.h"

#include <gtest/gtest.h>

#include <string>

#include "core/storage/CCurrentUserRegAccess.h"
#include "core/storage/PerPrinterUserKey.h"
#include "core/util/PrinterData.h"
#include "platform/WinUser.h"
#include "tests/core/features/SpecialFeatureTestSupport.h"

namespace {

using namespace Qvpf;
using QvSample::ESampleCore;
using QvTest::CSpecialMgr;

// The shell key's two values of the printer: "<none>" for a missing one.
struct ShellValues
{
    std::u16string identity;
    std::u16string initialized;
};

ShellValues ReadShell(const std::u16string& id)
{
    CCurrentUserRegAccess shell(QVPF_DONT_SHOW_AGAIN_KEY);
    ShellValues values{u"<none>", u"<none>"};
    (void)shell.ReadString(id, values.identity);
    (void)shell.ReadString(id + u"IsInitialized", values.initialized);
    return values;
}

TEST(CFeature_WarningDisplayingTest, RegistryProtocolPerPrinter)
{
    CSpecialMgr mgr(ESampleCore::Unidrv);
    ASSERT_TRUE(mgr.Ready());
    ASSERT_NE(dynamic_cast<CFeature_WarningDisplaying*>(mgr.Feature("WarningDisplaying")), nullptr);
    const HANDLE printer = mgr.Context().Printer();
    std::u16string id;
    ASSERT_TRUE(GetOrCreatePrnId(printer, &id));
    std::u16string userKey;
    ASSERT_TRUE(GetPerPrinterUserKey(printer, userKey));

    // A fresh account: the description decides.
    EXPECT_EQ(mgr.Current("WarningDisplaying"), "Show");
    EXPECT_EQ(ReadShell(id).initialized, u"<none>");

    // Without the printer's per-user key only the settings change, and the read still follows
    // the description.
    ASSERT_FALSE(CCurrentUserRegAccess(userKey).KeyExists());
    mgr.Set("WarningDisplaying", "NotShow");
    EXPECT_EQ(ReadShell(id).identity, u"<none>");
    EXPECT_EQ(ReadShell(id).initialized, u"<none>");
    EXPECT_EQ(mgr.Stored("WarningDisplaying"), "NotShow");
    EXPECT_EQ(mgr.Current("WarningDisplaying"), "Show");

    ASSERT_TRUE(EnsurePerPrinterUserKey(printer, userKey));
    mgr.Set("WarningDisplaying", "NotShow");
    EXPECT_EQ(ReadShell(id).identity, u"no");
    EXPECT_EQ(ReadShell(id).initialized, u"On");
    EXPECT_EQ(mgr.Current("WarningDisplaying"), "NotShow");

    mgr.Set("WarningDisplaying", "Show");
    EXPECT_EQ(ReadShell(id).identity, u"<none>");
    EXPECT_EQ(ReadShell(id).initialized, u"On");
    EXPECT_EQ(mgr.Current("WarningDisplaying"), "Show");

    // The message box's check box writes the identity value itself; the next read follows it and
    // brings the settings along.
    ASSERT_TRUE(CCurrentUserRegAccess(QVPF_DONT_SHOW_AGAIN_KEY).WriteString(id, u"NO"));
    EXPECT_EQ(mgr.Current("WarningDisplaying"), "NotShow");
    EXPECT_EQ(mgr.Stored("WarningDisplaying"), "NotShow");
    CSpecialMgr other(ESampleCore::Unidrv);
    ASSERT_TRUE(other.Ready());
    EXPECT_EQ(other.Current("WarningDisplaying"), "NotShow");

    // The DEVMODE forms do the same.
    const PRINT_FEATURE_OPTION pair{"WarningDisplaying", "Show"};
    DWORD written = 0;
    DWORD result = 0;
    ASSERT_EQ(mgr.Feature("WarningDisplaying")
                  ->SetCurrentOptionEx(mgr.Context().Devmode(), mgr.Context().DevmodeSize(), TRUE,
                                       &pair, 1, &written, &result),
              S_OK);
    EXPECT_EQ(ReadShell(id).identity, u"<none>");
    const char* option = nullptr;
    ASSERT_EQ(mgr.Feature("WarningDisplaying")->GetCurrentOptionEx(nullptr, 0, &option), S_OK);
    EXPECT_STREQ(option, "Show");
}

TEST(CFeature_WarningDisplayingTest, WithoutAPrinterIdentityEveryOperationFails)
{
    const std::string description =
        "*Feature: WarningDisplaying\r\n{\r\n    *OEMDataType: TEMPORARY\r\n"
        "    *DataType: BYTE\r\n    *InputType: PickOne\r\n    *DefaultOption: Show\r\n"
        "    *Option: Show\r\n    {\r\n        *Value: 1\r\n    }\r\n"
        "    *Option: NotShow\r\n    {\r\n        *Value: 2\r\n    }\r\n}\r\n";
    CSpecialMgr mgr(QvEmu::EPrintCoreKind::Unidrv, description,
                    "*GPDSpecVersion: \"1.0\"\r\n*Feature: ColorMode\r\n{\r\n"
                    "    *DefaultOption: COLOR\r\n    *Option: COLOR\r\n    {\r\n    }\r\n}\r\n");
    ASSERT_TRUE(mgr.Ready());
    CFeature* feature = mgr.Feature("WarningDisplaying");
    const char* option = nullptr;
    EXPECT_EQ(feature->GetCurrentOption(&option), E_FAIL);
    DWORD result = 0;
    EXPECT_EQ(feature->SetCurrentOption("NotShow", &result), E_FAIL);
}

} // namespace
