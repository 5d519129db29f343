// Application prefixes of document names.
#include "core/features/DocumentNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/features/SettingsTestMgr.h"

namespace {

using namespace Qvpf;
using QvTest::CSettingsMgr;

TEST(DocumentNamesTest, DocumentNameLosesTheFirstMatchingPrefix)
{
    CSettingsMgr manager;
    // Broken has no *Description: below. It adds no prefix but must not end the list, and the
    // other two keep their option order.
    manager.optionLists["ExePrefixInfo"] = {"Word", "Broken", "Excel"};
    manager.attributes = {{"ExePrefixInfo/Word/*Description:", {"Microsoft Word - "}},
                          {"ExePrefixInfo/Excel/*Description:", {"Microsoft "}}};
    std::vector<std::u16string> prefixes;
    GetExePrefixList(&manager, prefixes);
    EXPECT_EQ(prefixes, (std::vector<std::u16string>{u"Microsoft Word - ", u"Microsoft "}));

    // Order matters: "Microsoft Word - Report" loses the first prefix and becomes "Report", while
    // "Microsoft Excel" matches only the second. A prefix later in the name stays.
    const struct
    {
        const char* setting;
        std::u16string name;
        std::u16string result;
    } cases[] = {
        {"On", u"Microsoft Word - Report", u"Report"},
        {"On", u"Microsoft Excel", u"Excel"},
        {"On", u"Report - Microsoft Word - ", u"Report - Microsoft Word - "},
        {"Off", u"Microsoft Word - Report", u"Microsoft Word - Report"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.setting);
        manager.options["RemoveAppNamefromDocName"] = test.setting;
        // The name is changed in place, so each case works on a copy.
        std::u16string name = test.name;
        StripAppNameFromDocName(&manager, name);
        EXPECT_EQ(name, test.result);
    }
}

} // namespace
