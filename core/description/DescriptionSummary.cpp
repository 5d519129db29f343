// A short text summary of a device description.
#include "core/description/DescriptionSummary.h"

#include "core/description/CDXDAccess.h"

namespace Qvpf {

// Builds the summary in one pass through a temporary CDXDAccess: identity entries first, then the
// feature count, then a line for each feature. Missing entries shorten the text rather than fail
// the call, so even a description with none of them yields the count line.
std::vector<std::string> SummarizeDescription(const CDeviceDescription_PlugIn& description)
{
    const CDXDAccess access(&description);
    std::vector<std::string> lines;
    const char* const identity[][2] = {
        {"*Product:", "Product"},
        {"*ModelID:", "Model ID"},
        {"*RegSubKey:", "Registry key"},
        {"*DXDSpecVersion:", "Description version"},
    };
    for (const auto& [keyword, label] : identity) {
        std::string value;
        if (access.GetValueOf(nullptr, keyword, 0, value))
            lines.push_back(std::string(label) + ": " + value);
    }

    std::vector<DxdNodeRef> features;
    description.FindNodes(nullptr, "*Feature:", features);
    lines.push_back("Features: " + std::to_string(features.size()));
    for (const DxdNodeRef& feature : features) {
        std::vector<std::string> options;
        (void)access.GetValues(&feature, "*Option:", options, false);
        std::string fallback;
        // The first option stands in only when no default entry is found. A feature "Duplex" with
        // options "None" and "Long" and no default entry gives "  Duplex: default None; options
        // None, Long"; with no options either, the default reads "(none)".
        if (!access.GetValueOf(&feature, "*DefaultOption:", 0, fallback) && !options.empty())
            fallback = options.front();
        std::string line = "  " + std::string(description.GetNodeValue(&feature)) + ": default " +
                           (fallback.empty() ? "(none)" : fallback);
        if (!options.empty()) {
            line += "; options ";
            for (size_t i = 0; i < options.size(); ++i)
                line += (i ? ", " : "") + options[i];
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace Qvpf
