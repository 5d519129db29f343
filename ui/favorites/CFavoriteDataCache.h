// The edit-setting dialog's copy of the saved settings (name, identifier, comment) and the one
// the current settings match. The store of saved settings is not read yet: the cache loads none
// and nothing is selected.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Qvpf {

class IDataMgr;

class CFavoriteDataCache
{
public:
    struct Entry
    {
        std::u16string name;
        std::string identifier;
        std::u16string comment;
    };

    explicit CFavoriteDataCache(IDataMgr* data) : m_data(data) {}
    virtual ~CFavoriteDataCache() = default;

    // Reads the saved settings: none yet; true.
    virtual bool Load();
    // The entry the current settings match: none without entries.
    virtual void FindCurrentSelection();

    [[nodiscard]] const std::vector<Entry>& Entries() const { return m_entries; }
    [[nodiscard]] std::optional<size_t> Selection() const { return m_selection; }

private:
    IDataMgr* m_data;
    std::vector<Entry> m_entries;
    std::optional<size_t> m_selection;
};

} // namespace Qvpf
