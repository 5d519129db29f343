// The dialogs with classes of their own, over the generic dialog: what each overrides of the
// framework. Their bodies call the dialog's own until their dialogs are built, except the open
// flags (the "IsOpen..." settings the constraint rules read) and the tool-tip answers.
#pragma once

#include "ui/sheet/CDspDlg.h"

namespace Qvpf {

class CForm;

// A dialog whose "IsOpen..." setting is "True" from its initialisation and "False" once the
// dialog object goes, cancelled or not.
class CDspOpenFlagDlg : public CDspDlg
{
public:
    CDspOpenFlagDlg(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, std::string layoutName,
                    bool changeable, const char* openSetting);
    ~CDspOpenFlagDlg() override;
    LRESULT OnInitDialog(CMsgInfo& message) override;

private:
    const char* m_openSetting;
};

// The flag's setting as a type, so that each dialog states it once.
template <const char* Setting>
class CDspFlaggedDlg : public CDspOpenFlagDlg
{
public:
    CDspFlaggedDlg(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, std::string layoutName,
                   bool changeable)
        : CDspOpenFlagDlg(systemUIInfo, dataMgr, std::move(layoutName), changeable, Setting)
    {}
};

inline constexpr char kIsOpenAdvancedTraySelection[] = "IsOpenAdvancedTraySelection";
inline constexpr char kIsOpenSeparatorsCoversDialog[] = "IsOpenSeparatorsCoversDialog";
inline constexpr char kIsOpenTransparencySeparatorsDialog[] = "IsOpenTransparencySeparatorsDialog";
inline constexpr char kIsOpenFoldingDialog[] = "IsOpenFoldingDialog";
inline constexpr char kIsOpenTrimmerSquareFoldDialog[] = "IsOpenTrimmerSquareFoldDialog";
inline constexpr char kIsOpenPosterBookletDialog[] = "IsOpenPosterBookletDialog";
inline constexpr char kIsOpenBookletCreationDialog[] = "IsOpenBookletCreationDialog";
inline constexpr char kIsOpenWatermarkDialog[] = "IsOpenWatermarkDialog";

class CDlgAdvancedTraySelection : public CDspFlaggedDlg<kIsOpenAdvancedTraySelection>
{
public:
    using CDspFlaggedDlg::CDspFlaggedDlg;
};

class CDlgSeparatorsCovers : public CDspFlaggedDlg<kIsOpenSeparatorsCoversDialog>
{
public:
    using CDspFlaggedDlg::CDspFlaggedDlg;
    LRESULT OnOK(CMsgInfo& message) override { return CDspDlg::OnOK(message); }
};

class CDlgTransparencySeparators : public CDspFlaggedDlg<kIsOpenTransparencySeparatorsDialog>
{
public:
    using CDspFlaggedDlg::CDspFlaggedDlg;
    // Always for the RDK printers, else as the setting says.
    bool IsToolTipEnabled() override;
};

class CDlgFolding : public CDspFlaggedDlg<kIsOpenFoldingDialog>
{
public:
    using CDspFlaggedDlg::CDspFlaggedDlg;
};

class CDlgTrimmerSquareFold : public CDspFlaggedDlg<kIsOpenTrimmerSquareFoldDialog>
{
public:
    using CDspFlaggedDlg::CDspFlaggedDlg;
    LRESULT OnOK(CMsgInfo& message) override { return CDspDlg::OnOK(message); }
};

class CDlgPosterBooklet : public CDspFlaggedDlg<kIsOpenPosterBookletDialog>
{
public:
    using CDspFlaggedDlg::CDspFlaggedDlg;
    bool IsToolTipEnabled() override { return true; }
};

class CDlgBookletCreation : public CDspFlaggedDlg<kIsOpenBookletCreationDialog>
{
public:
    using CDspFlaggedDlg::CDspFlaggedDlg;
};

// "wmOldName" keeps the watermark's name as it was, and "IsOpenWatermarkDialog" is "True", from
// the dialog's construction.
class CDlgEditWatermark : public CDspDlg
{
public:
    CDlgEditWatermark(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, std::string layoutName,
                      bool changeable);
    LRESULT OnInitDialog(CMsgInfo& message) override { return CDspDlg::OnInitDialog(message); }
    LRESULT OnOK(CMsgInfo& message) override { return CDspDlg::OnOK(message); }
};

class CDlgAbout : public CDspDlg
{
public:
    using CDspDlg::CDspDlg;
    LRESULT InitControls(CMsgInfo& message) override { return CDspDlg::InitControls(message); }
};

// OnInitDialog and OnOK of their own.
class CDspInitOkDlg : public CDspDlg
{
public:
    using CDspDlg::CDspDlg;
    LRESULT OnInitDialog(CMsgInfo& message) override { return CDspDlg::OnInitDialog(message); }
    LRESULT OnOK(CMsgInfo& message) override { return CDspDlg::OnOK(message); }
};

class CDlgEnterUserDetails : public CDspInitOkDlg
{
public:
    using CDspInitOkDlg::CDspInitOkDlg;
};

// The custom forms' dialog over the process's custom-forms manager of the printer's model.
class CDlgCustomForm : public CDspInitOkDlg
{
public:
    CDlgCustomForm(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, std::string layoutName,
                   bool changeable);
    [[nodiscard]] CForm* Forms() const { return m_forms; }

private:
    CForm* m_forms = nullptr;
};

class CDlgSpecifyPaperSize : public CDspDlg
{
public:
    using CDspDlg::CDspDlg;
    LRESULT OnOK(CMsgInfo& message) override { return CDspDlg::OnOK(message); }
};

class CDlgBiDirectionalSetup : public CDspDlg
{
public:
    using CDspDlg::CDspDlg;
    LRESULT OnOK(CMsgInfo& message) override { return CDspDlg::OnOK(message); }
};

class CDlgMixedSizeSettings : public CDspInitOkDlg
{
public:
    using CDspInitOkDlg::CDspInitOkDlg;
    LRESULT OnCancel(CMsgInfo& message) override { return CDspDlg::OnCancel(message); }
};

class CDlgAccounting : public CDspDlg
{
public:
    using CDspDlg::CDspDlg;
    LRESULT OnUpdateRequest(CMsgInfo& message) override
    {
        return CDspDlg::OnUpdateRequest(message);
    }
    LRESULT OnOK(CMsgInfo& message) override { return CDspDlg::OnOK(message); }
};

class CDlgSecurePrint : public CDspInitOkDlg
{
public:
    using CDspInitOkDlg::CDspInitOkDlg;
    ~CDlgSecurePrint() override = default;
};

class CDlgSamplePrint : public CDspDlg
{
public:
    using CDspDlg::CDspDlg;
    ~CDlgSamplePrint() override = default;
    LRESULT OnInitDialog(CMsgInfo& message) override { return CDspDlg::OnInitDialog(message); }
};

class CDlgNavi : public CDspInitOkDlg
{
public:
    using CDspInitOkDlg::CDspInitOkDlg;
    ~CDlgNavi() override = default;
    bool IsToolTipEnabled() override { return true; }
    LRESULT OnCancel(CMsgInfo& message) override { return CDspDlg::OnCancel(message); }
};

} // namespace Qvpf
