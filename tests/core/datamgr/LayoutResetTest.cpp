// Layout resets through the data manager.
#include "core/datamgr/LayoutReset.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/datamgr/CDataMgr.h"
#include "core/interfaces/ILayoutHandler.h"
#include "tests/core/features/SettingsTestMgr.h"

namespace {

using namespace Qvpf;
using QvTest::CSettingsMgr;
using Strings = std::vector<std::string>;

// A layout of named nodes with their children and features.
class CTreeLayout : public ILayoutHandler
{
public:
    // A node without children still needs an entry with an empty list, as "Leaf" has below. A name
    // with no entry counts as unknown and makes EnumLayout throw.
    std::map<std::string, std::list<std::string>> children;
    std::map<std::string, Strings> features;
    // Raised at the start of each EnumLayout call, so it also counts calls that end in an
    // exception.
    int enumCalls = 0;

    bool Initialize(const CDeviceDescription_PlugIn*, IDeviceModelMgr*) override { return true; }
    bool EnumResourceDlls(std::list<std::string>&) override { return false; }
    bool GetDefaultResourceDll(const std::string&, std::u16string&) override { return false; }
    bool EnumTopLevels(const std::string&, std::list<std::string>&) override { return false; }
    bool EnumTabs(const std::string&, std::list<std::string>&) override { return false; }
    bool EnumLayoutAll(const std::string&, std::list<std::string>&, bool) override { return false; }
    // Appends the children in their listed order, which fixes the order of the walk and so the
    // order of the writes the test compares.
    bool EnumLayout(const std::string& name, std::list<std::string>& names, bool) override
    {
        ++enumCalls;
        const auto found = children.find(name);
        if (found == children.end())
            throw std::invalid_argument("CLayoutHandler::GetInterpreter()");
        names.insert(names.end(), found->second.begin(), found->second.end());
        return true;
    }
    bool GetResource(const std::string&, const std::string&, std::u16string&, uint32_t&) override
    {
        return false;
    }
    bool GetFeature(const std::string&, std::string&) override { return false; }
    // A node without features is no error, unlike a node without children: "Back" has no entry and
    // simply adds nothing.
    bool GetFeatures(const std::string& name, Strings& found) override
    {
        const auto entry = features.find(name);
        if (entry != features.end())
            found.insert(found.end(), entry->second.begin(), entry->second.end());
        return true;
    }
    int32_t GetLayoutTypeID(const std::string&) override { return 0; }
    std::string GetLayoutAttrID(const std::string&, const std::string&) override { return {}; }
    int32_t GetLayoutLevel(const std::string&) override { return 0; }
};

// The walk from "Tab" goes to "Group", "Leaf", "Loop" and "Back". Each feature found is set to its
// DefaultOption attribute, and the cycles must not make the walk endless or repeat a write.
TEST(LayoutResetTest, LayoutResetWalksChildrenDepthFirstOnceEach)
{
    CTreeLayout layout;
    layout.children = {{"Tab", {"Group", "Loop"}},
                       {"Group", {"Leaf"}},
                       {"Leaf", {}},
                       // A node under itself, twice, and a cycle through another node.
                       {"Loop", {"Loop", "Loop", "Back"}},
                       {"Back", {"Loop", "Tab"}}};
    layout.features = {{"Tab", {"OnTab"}},
                       {"Group", {"Duplex", "NoDefault"}},
                       {"Leaf", {"Staple"}},
                       {"Loop", {"Punch"}}};
    CSettingsMgr manager;
    // "NoDefault" is left out on purpose, to show that a feature without a default is skipped
    // while the reset still succeeds. "Duplex" has two values, of which only the first is used.
    manager.attributes = {{"OnTab/DefaultOption", {"T"}},
                          {"Duplex/DefaultOption", {"None", "ignored"}},
                          {"Staple/DefaultOption", {"Off"}},
                          {"Punch/DefaultOption", {"2Holes"}}};
    CDataMgr data;
    data.SetDeviceModelMgr(&manager);
    data.SetLayoutHandler(&layout);

    EXPECT_TRUE(ResetNodeFeaturesToDefault(data, "Tab"));
    // "OnTab" is absent: the features of the starting node itself are not reset, even though
    // "Back" leads to it again. "Staple" comes before "Punch" because the walk finishes "Group"
    // before it enters "Loop".
    EXPECT_EQ(manager.writes, (Strings{"Duplex=None", "Staple=Off", "Punch=2Holes"}));
    // The tree has five nodes, so a walk that enumerates each at most once cannot exceed five
    // calls.
    EXPECT_LE(layout.enumCalls, 5);

    // An unknown node raises the layout handler's error.
    EXPECT_THROW((void)ResetNodeFeaturesToDefault(data, "Nowhere"), std::invalid_argument);
}

} // namespace
