// The user interface's selection of the public-DEVMODE rules: what runs when a sheet's result is
// set, and how a paper an application wrote into the public DEVMODE becomes a "PaperSize" option.
#pragma once

#include <cstdint>
#include <string>

#include "core/devmode/CModifyDevmode.h"

namespace Qvpf {

class CDeviceModelMgr;

// The public paper the plug-in's DevMode merged last: its dmPaperSize and whether that DEVMODE
// had DM_PAPERSIZE set (non-zero).
struct PublicPaperPair
{
    int16_t paperId = 0;
    uint32_t flag = 0;
};

// Built on the stack over the data manager's device model manager (not owned; may be null, and
// then every rule fails). Which rules run follows IsPostScriptCore. Every operation answers true
// when each of its steps did; a failed step never stops the later ones.
class CModifyDevmodeUi : public CModifyDevmode
{
public:
    // The paper pair is the manager's own.
    explicit CModifyDevmodeUi(CDeviceModelMgr* manager);
    CModifyDevmodeUi(IDeviceModelMgr* manager, PublicPaperPair paper)
        : CModifyDevmode(manager, nullptr), m_manager(manager), m_paper(paper)
    {}

    // When a sheet's result is set, before the settings are saved.
    bool ApplyPublicDevmodeUi();
    // When an application's document-properties sheet starts, after its settings were loaded.
    bool SyncPaperSettingsFromDevmode();

    // "PaperSize" read and written back, then (with "ChangePaperInfoHandling" "On") "DMFields"
    // given the paper length and width bits. The Unidrv step.
    bool ReapplyPaperSizeWithFields();
    // "PaperSize" read and written back.
    bool ReapplyPaperSize();
    // Under "SpecifySize" the paper's length and width become the custom page's. Always true.
    bool SyncCustomPageSize();
    // The first "PaperSize" option (selector 23 list order) whose "FormID" is `formId` and whose
    // "PaperDimension" (hundredths of the "PaperWidth"/"PaperLength" units) is the current width
    // and length.
    bool FindPaperSizeByFormId(int16_t formId, std::string& option);

private:
    IDeviceModelMgr* m_manager;
    PublicPaperPair m_paper;
};

} // namespace Qvpf
