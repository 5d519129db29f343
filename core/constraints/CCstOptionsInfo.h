// Which options of a feature the constraint rules restrict: an action code and a text per option.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Qvpf {

// One entry per key (an option keyword when a rule array fills it; the text is then the rule's
// message name), in order of arrival.
class CCstOptionsInfo
{
public:
    struct Entry
    {
        std::string key;
        int32_t level = 0;
        std::string text;
    };

    virtual ~CCstOptionsInfo() = default;

    [[nodiscard]] virtual const std::vector<Entry>& GetList() const { return m_entries; }
    // A listed key is replaced (level and text) only by a higher level.
    virtual void Add(const std::string& key, int32_t level, const std::string& text);
    // As CCstFeaturesInfo::Merge, level and text together.
    virtual void Merge(const CCstOptionsInfo& other);

private:
    std::vector<Entry> m_entries;
};

} // namespace Qvpf
