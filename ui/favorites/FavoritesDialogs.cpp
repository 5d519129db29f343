// The saved-settings dialogs' user data.
#include "ui/favorites/FavoritesDialogs.h"

#include <stdexcept>

#include "core/interfaces/IDataMgr.h"

namespace Qvpf {

// Looks up the resource number of the named item and the printer through the data manager, then
// hands both to the dialog as its user data. Without a data manager both stay zero and the
// information is still created.
CDspFavoriteInfoDlg::CDspFavoriteInfoDlg(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr,
                                         std::string layoutName, bool changeable,
                                         const std::string& itemName)
    : CDspDlg(systemUIInfo, dataMgr, std::move(layoutName), changeable)
{
    uint32_t id = 0;
    HANDLE printer = nullptr;
    if (dataMgr != nullptr) {
        std::u16string dlls;
        try {
            // A lookup that returns false and one that throws end alike, with item 0, so the
            // dialog is still built.
            if (!dataMgr->GetResource(itemName, "Resource", dlls, id))
                id = 0;
        } catch (const std::invalid_argument&) {
            id = 0;
        }
        printer = dataMgr->GetPrinter();
    }
    m_info = std::make_unique<CDspFavoriteInfo>(dataMgr, id, printer);
    SetUserData(m_info.get());
}

CDspFavoriteInfoDlg::~CDspFavoriteInfoDlg()
{
    // Called from a destructor, this runs this class's version even if a derived dialog overrides
    // it.
    ReleaseFavoriteInfo();
}

void CDspFavoriteInfoDlg::ReleaseFavoriteInfo()
{
    // The dialog's pointer is cleared before the object goes, so it never refers to freed memory.
    // A second call does no harm.
    SetUserData(nullptr);
    m_info.reset();
}

CDlgEditSetting::CDlgEditSetting(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr,
                                 std::string layoutName, bool changeable)
    : CDspDlg(systemUIInfo, dataMgr, std::move(layoutName), changeable),
      m_cache(std::make_unique<CFavoriteDataCache>(dataMgr))
{
    (void)m_cache->Load();
    // Selection follows loading because it refers to the loaded entries.
    m_cache->FindCurrentSelection();
    SetUserData(m_cache.get());
}

CDlgEditSetting::~CDlgEditSetting()
{
    // The cache is a member, destroyed after this body but before the base class, whose destructor
    // must not find the old pointer.
    SetUserData(nullptr);
}

} // namespace Qvpf
