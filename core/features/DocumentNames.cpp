// Application prefixes of document names.
#include "core/features/DocumentNames.h"

#include "core/features/internal/SpecialFeatureHelpers.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

// Reads the application prefixes from the device model and cuts one of them off the front of a
// document name. The list is read afresh for each name to be stripped, and prefixes are added to
// whatever the caller's vector already holds. An option without a readable description is passed
// over.
void GetExePrefixList(IDeviceModelMgr* manager, std::vector<std::u16string>& prefixes)
{
    std::vector<std::string> options;
    if (manager == nullptr || manager->GetOptionNames("ExePrefixInfo", options, 0) != S_OK)
        return;
    for (const std::string& option : options) {
        std::vector<std::string> values;
        if (manager->GetOptionAttribute("ExePrefixInfo", option, "*Description:", values) == S_OK &&
            !values.empty())
            prefixes.push_back(Utf8ToWide(values.front()));
    }
}

void StripAppNameFromDocName(IDeviceModelMgr* manager, std::u16string& documentName)
{
    if (!SpecialFeature::OptionIs(manager, "RemoveAppNamefromDocName", "On"))
        return;
    std::vector<std::u16string> prefixes;
    GetExePrefixList(manager, prefixes);
    for (const std::u16string& prefix : prefixes) {
        // List order decides: with "App - " before "App - Pro - ", the name "App - Pro - x"
        // becomes "Pro - x".
        if (documentName.starts_with(prefix)) {
            documentName.erase(0, prefix.size());
            return;
        }
    }
}

} // namespace Qvpf
