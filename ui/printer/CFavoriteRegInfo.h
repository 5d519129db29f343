// The names of a printer's favourites (saved settings) as the per-user registry holds them.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

// Reflects the registry at construction and after each Delete; other changes need a new record.
// Each favourite is a sub key of <per-user root>\<PRNID>\Favorite named by WideToHex4 of its name.
class CFavoriteRegInfo
{
public:
    explicit CFavoriteRegInfo(HANDLE printer);
    virtual ~CFavoriteRegInfo() = default;

    // The name at the index; empty beyond the list.
    [[nodiscard]] virtual std::u16string NameAt(size_t index) const;
    // The first name equal to `name` (case counts): true and its position.
    [[nodiscard]] virtual bool FindIndex(const std::u16string& name, size_t& index) const;
    [[nodiscard]] virtual size_t Count() const { return m_names.size(); }
    // Deletes the favourite's key (one with sub keys of its own stays) and reads the names again.
    // False only when the favourites key does not open for writing.
    virtual bool Delete(const std::u16string& name);

    // <per-user root>\<PRNID>\Favorite; the PRNID is made when the printer has none.
    [[nodiscard]] static std::u16string GetKeyPath(HANDLE printer);

private:
    // The sub keys' names decoded, in enumeration order; empty when the key does not open.
    [[nodiscard]] std::vector<std::u16string> ReadNames() const;

    std::vector<std::u16string> m_names;
    std::u16string m_keyPath;
};

} // namespace Qvpf
