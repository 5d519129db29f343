// Constraint marks and selectability of options through the data manager.
#include "core/datamgr/OptionStates.h"

#include <vector>

#include "core/constraints/CConstraint.h"
#include "core/constraints/CCstOptionsInfo.h"
#include "core/interfaces/IDataMgr.h"

namespace Qvpf {

// Answers yes-or-no questions about options by asking the data manager afresh each time. A failed
// read or check counts as false, and IsCurrentOptionMarked reads the current option before handing
// it to IsOptionMarked.
bool IsOptionMarked(IDataMgr& data, const std::string& feature, const std::string& option)
{
    CCstOptionsInfo options;
    if (!data.CheckArraysEx(feature, options))
        return false;
    for (const CCstOptionsInfo::Entry& entry : options.GetList()) {
        // Key and level must match in the same entry; a matching key with another level does not
        // end the search.
        if (entry.key == option && entry.level == kActionMarked)
            return true;
    }
    return false;
}

bool IsCurrentOptionMarked(IDataMgr& data, const std::string& feature)
{
    std::string option;
    return data.GetSetting(feature, option) == S_OK && IsOptionMarked(data, feature, option);
}

bool IsCurrentOptionSelectable(IDataMgr& data, const std::string& feature)
{
    std::string option;
    std::vector<std::string> options;
    // False therefore means either unlisted or unreadable.
    if (data.GetSetting(feature, option) != S_OK ||
        data.GetOptionNames(feature, options, 0) != S_OK)
        return false;
    for (const std::string& listed : options) {
        if (listed == option)
            return true;
    }
    return false;
}

} // namespace Qvpf
