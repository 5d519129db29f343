// The saved settings' cache, empty until the store is read.
#include "ui/favorites/CFavoriteDataCache.h"

namespace Qvpf {

bool CFavoriteDataCache::Load()
{
    (void)m_data;
    m_entries.clear();
    return true;
}

void CFavoriteDataCache::FindCurrentSelection()
{
    m_selection.reset();
}

} // namespace Qvpf
