// Layout resets through the data manager.
#include "core/datamgr/LayoutReset.h"

#include <list>
#include <set>
#include <vector>

#include "core/interfaces/IDataMgr.h"

namespace Qvpf {

namespace {

// Walks the layout below a node depth first and sets each feature it finds to the first value of
// its "DefaultOption" attribute. All levels of the recursion share one visited set, so a layout
// that loops still ends. Failed calls are skipped, not reported.
void ResetChildren(IDataMgr& data, const std::string& node, int32_t depth,
                   std::set<std::string>& visited)
{
    if (depth >= kMaxResetDepth)
        return;
    std::list<std::string> children;
    (void)data.EnumLayout(node, children, false);
    for (const std::string& child : children) {
        // A layout that holds a node under itself (or twice) is walked once.
        if (!visited.insert(child).second)
            continue;
        std::vector<std::string> features;
        (void)data.GetFeatures(child, features);
        for (const std::string& feature : features) {
            std::vector<std::string> values;
            if (data.GetFeatureAttribute(feature, "DefaultOption", values) == S_OK &&
                !values.empty())
                (void)data.SetCurrentOptionString(feature, values.front());
        }
        ResetChildren(data, child, depth + 1, visited);
    }
}

} // namespace

bool ResetNodeFeaturesToDefault(IDataMgr& data, const std::string& node)
{
    // Seeding the set with the start node keeps a loop back to it from resetting the node's own
    // features.
    std::set<std::string> visited{node};
    ResetChildren(data, node, 0, visited);
    return true;
}

} // namespace Qvpf
