// Selectability of options through the data manager.
#include "core/datamgr/OptionStates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/datamgr/CDataMgr.h"
#include "tests/core/features/SettingsTestMgr.h"

namespace {

using namespace Qvpf;
using QvTest::CSettingsMgr;
using Strings = std::vector<std::string>;

// The current option must appear in the feature's own option list. "Two" is listed for Staple,
// "Gone" is not listed for Punch, and "Missing" has neither an option nor a list, which must
// answer false and not fail in another way.
TEST(OptionStatesTest, CurrentOptionIsSelectableOnlyWhenListed)
{
    CSettingsMgr manager;
    manager.options = {{"Staple", "Two"}, {"Punch", "Gone"}};
    manager.optionLists = {{"Staple", {"None", "Two"}}, {"Punch", {"None"}}};
    CDataMgr data;
    data.SetDeviceModelMgr(&manager);
    EXPECT_TRUE(IsCurrentOptionSelectable(data, "Staple"));
    EXPECT_FALSE(IsCurrentOptionSelectable(data, "Punch"));
    EXPECT_FALSE(IsCurrentOptionSelectable(data, "Missing"));
}

} // namespace
