// Packed pairs from outside and the system mailbox bin.
#include "core/features/SettingAdjustments.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/core/features/SettingsTestMgr.h"

namespace {

using namespace Qvpf;
using QvTest::CSettingsMgr;
using Strings = std::vector<std::string>;

TEST(SettingAdjustmentsTest, NameValuePairsNeverReadPastTheByteCount)
{
    const struct
    {
        std::string_view block;
        Strings writes;
    } cases[] = {
        {{"A\0x\0\0B\0y\0", 10}, {"A=x"}},     // the empty keyword ends the block
        {{"A\0x\0B\0y\0", 8}, {"A=x", "B=y"}}, // the count ends it
        {{"A\0\0B\0y\0", 7}, {"A=", "B=y"}},   // an empty option is an option
        {{"A\0xyz", 5}, {}},                   // option not terminated within the count
        {{"ABC", 3}, {}},                      // keyword not terminated
        {{"A\0", 2}, {}},                      // keyword without option
        {{"A\0x\0B\0yy", 8}, {"A=x"}},         // a truncated second pair is dropped
        {{"", 0}, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Exactly the bytes given, so that a read past them is caught.
        const std::vector<BYTE> block(cases[i].block.begin(), cases[i].block.end());
        CSettingsMgr manager;
        ApplyNameValuePairs(&manager, static_cast<DWORD>(block.size()), block.data());
        EXPECT_EQ(manager.writes, cases[i].writes);
    }
    // A count shorter than the buffer bounds the scan even where the bytes go on.
    const std::string_view longer("A\0xyz\0", 7);
    CSettingsMgr manager;
    ApplyNameValuePairs(&manager, 4, reinterpret_cast<const BYTE*>(longer.data()));
    EXPECT_TRUE(manager.writes.empty());
    ApplyNameValuePairs(&manager, 4, nullptr);
    ApplyNameValuePairs(nullptr, 7, reinterpret_cast<const BYTE*>(longer.data()));
}

TEST(SettingAdjustmentsTest, SystemMailboxBinMovesIntoTheOutputMethod)
{
    const struct
    {
        const char* outputBin;
        const char* method;
        const char* bin;
        bool changed;
    } cases[] = {
        {"TopTray", "Standard", "MailBin2", true},  {"CenterTray", "Standard", "MailBin2", true},
        {"Other", "MailBin1", "MailBin2", true},    {"Other", "Standard", "MailBin2", false},
        {"TopTray", "MailBin2", "MailBin2", false}, {"TopTray", "Standard", "Tray2", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.outputBin) + " " + test.method + " " + test.bin);
        CSettingsMgr manager;
        manager.options = {{"SpecifyMailboxBin", "System"},
                           {"OutputMethod", test.method},
                           {"OutputBin", test.outputBin}};
        EXPECT_EQ(ApplySystemMailboxBin(&manager, test.bin), test.changed);
        const Strings moved{"OutputMethod=MailBin2", "OutputBin=MainBin2"};
        EXPECT_EQ(manager.writes, test.changed ? moved : Strings());
    }
    CSettingsMgr manager;
    manager.options = {{"SpecifyMailboxBin", "User"}, {"OutputBin", "TopTray"}};
    EXPECT_FALSE(ApplySystemMailboxBin(&manager, "MailBin2"));
}

} // namespace
