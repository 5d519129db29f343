// The named on/off questions over the current settings.
#include "core/features/SettingSwitches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/features/SettingsTestMgr.h"

namespace {

using namespace Qvpf;
using QvTest::CSettingsMgr;

// Asks each switch question first with nothing set and then with the option that should turn it
// on. A missing keyword or an empty watermark name counts as no, and so does a null manager for
// the PJL question. One manager serves throughout.
TEST(SettingSwitchesTest, NamedSettingTests)
{
    CSettingsMgr manager;
    EXPECT_FALSE(HasWatermark(&manager));
    manager.options["wmName"] = "";
    EXPECT_FALSE(HasWatermark(&manager));
    manager.options["wmName"] = "Draft";
    EXPECT_TRUE(HasWatermark(&manager));

    EXPECT_FALSE(HasHeaderFooterPrint(&manager));
    manager.options["HFTimeToPrint"] = "On";
    EXPECT_TRUE(HasHeaderFooterPrint(&manager));

    EXPECT_FALSE(IsPjlUtf8On(nullptr));
    manager.options["pfsst_PJLUTF8"] = "On";
    EXPECT_TRUE(IsPjlUtf8On(&manager));
    manager.options["WarningDisplaying"] = "Hide";
    EXPECT_FALSE(IsWarningDisplayOn(&manager));
}

} // namespace
