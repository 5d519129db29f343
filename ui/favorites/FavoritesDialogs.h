// The saved-settings dialogs over the generic dialog: what each overrides of the framework and
// the user data each owns. Their bodies call the dialog's own until the saved settings are built.
#pragma once

#include <memory>

#include "ui/favorites/CDspFavoriteInfo.h"
#include "ui/favorites/CFavoriteDataCache.h"
#include "ui/sheet/CDspDlg.h"

namespace Qvpf {

// The save and load dialogs: their favorites information, for the dialog item of `itemName` and
// the printer, is their user data, released with them.
class CDspFavoriteInfoDlg : public CDspDlg
{
public:
    CDspFavoriteInfoDlg(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, std::string layoutName,
                        bool changeable, const std::string& itemName);
    ~CDspFavoriteInfoDlg() override;
    LRESULT OnOK(CMsgInfo& message) override { return CDspDlg::OnOK(message); }
    virtual void ReleaseFavoriteInfo();

private:
    std::unique_ptr<CDspFavoriteInfo> m_info;
};

class CDlgSaveSetting : public CDspFavoriteInfoDlg
{
public:
    CDlgSaveSetting(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, std::string layoutName,
                    bool changeable)
        : CDspFavoriteInfoDlg(systemUIInfo, dataMgr, std::move(layoutName), changeable,
                              "CMB_D018_SaveSettingName")
    {}
};

class CDlgLoadSetting : public CDspFavoriteInfoDlg
{
public:
    CDlgLoadSetting(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, std::string layoutName,
                    bool changeable)
        : CDspFavoriteInfoDlg(systemUIInfo, dataMgr, std::move(layoutName), changeable,
                              "CMB_D019_LoadSettingName")
    {}
};

// The cache of saved settings, loaded and matched at construction, is its user data.
class CDlgEditSetting : public CDspDlg
{
public:
    CDlgEditSetting(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, std::string layoutName,
                    bool changeable);
    ~CDlgEditSetting() override;
    LRESULT CloseHelpWindows(CMsgInfo& message) override
    {
        return CDspDlg::CloseHelpWindows(message);
    }
    LRESULT OnOK(CMsgInfo& message) override { return CDspDlg::OnOK(message); }

private:
    std::unique_ptr<CFavoriteDataCache> m_cache;
};

class CDlgFavoriteSaveSetting : public CDspDlg
{
public:
    using CDspDlg::CDspDlg;
    LRESULT CloseHelpWindows(CMsgInfo& message) override
    {
        return CDspDlg::CloseHelpWindows(message);
    }
    LRESULT OnOK(CMsgInfo& message) override { return CDspDlg::OnOK(message); }
};

} // namespace Qvpf
