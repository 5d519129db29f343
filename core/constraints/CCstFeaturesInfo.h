// Which features the constraint rules restrict, and how (an action code per feature).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Qvpf {

// Levels are action codes (0 NORMAL to 10 HIDE); one entry per feature, in order of arrival.
class CCstFeaturesInfo
{
public:
    struct Entry
    {
        std::string feature;
        int32_t level = 0;
    };

    virtual ~CCstFeaturesInfo() = default;

    [[nodiscard]] virtual const std::vector<Entry>& GetList() const { return m_entries; }
    // A listed feature keeps the larger level.
    virtual void Add(const std::string& feature, int32_t level);
    // The incoming level replaces a listed one, except that a level of 6 and above (how a feature
    // is shown) is not replaced by one below 6; new features go to the end in the other's order.
    virtual void Merge(const CCstFeaturesInfo& other);
    virtual void Clear() { m_entries.clear(); }

private:
    std::vector<Entry> m_entries;
};

} // namespace Qvpf
