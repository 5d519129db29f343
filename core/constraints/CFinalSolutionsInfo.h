// The ordered (feature, option) settings a resolved change writes, with its outcome flags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Qvpf {

class CFinalSolutionsInfo
{
public:
    struct Entry
    {
        std::string feature;
        std::string option;
        int32_t reserved = 0; // always 0
    };

    virtual ~CFinalSolutionsInfo() = default;

    [[nodiscard]] virtual const std::vector<Entry>& GetList() const { return m_entries; }
    [[nodiscard]] virtual bool Contains(const std::string& feature,
                                        const std::string& option) const;
    // Replaces the option of the feature's entry, or appends one.
    virtual void SetSolution(const std::string& feature, const std::string& option);
    // Entries only; the flags stay.
    virtual void Clear() { m_entries.clear(); }
    // The change could not be made as asked.
    virtual void SetWarning(bool flag) { m_warning = flag; }
    [[nodiscard]] virtual bool GetWarning() const { return m_warning; }
    // The change failed on a feature that is an installable option.
    [[nodiscard]] virtual bool GetInstallableWarning() const { return m_installableWarning; }
    virtual void SetInstallableWarning(bool flag) { m_installableWarning = flag; }

    // The change failed, and the solutions hold an alternative paper size to apply instead.
    void SetReplaced(bool flag) { m_replaced = flag; }
    [[nodiscard]] bool IsReplaced() const { return m_replaced; }

private:
    std::vector<Entry> m_entries;
    bool m_warning = false;
    bool m_installableWarning = false;
    bool m_replaced = false;
};

} // namespace Qvpf
