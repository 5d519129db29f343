// The pages' window procedure, notifications and their addition to the core's sheet.
#include "ui/sheet/CDspTab.h"

#include <stdexcept>

#include "core/constraints/CCstMessage.h"
#include "core/interfaces/IDataMgr.h"
#include "platform/WinModule.h"
#include "platform/WinOemUI.h"
#include "platform/WinSystem.h"
#include "ui/printer/CSystemUIInfo.h"
#include "ui/sheet/IsolationAware.h"
#include "ui/sheet/SheetSeams.h"
#include "ui/sheet/SheetSettingNames.h"

namespace Qvpf {

namespace {

constexpr DWORD kModuleNameLimit = 260; // 259 characters and the terminator
constexpr const char* kFaxTab = "TAB_T012_Fax";

} // namespace

CDspTab::CDspTab(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, std::string layoutName,
                 bool changeable)
    : CDspBasic(systemUIInfo, dataMgr, std::move(layoutName), changeable)
{}

CDspTab::~CDspTab()
{
    // Neither marker is a real context: INVALID_HANDLE_VALUE means none was tried yet, null that
    // the attempt failed.
    if (m_activationContext != INVALID_HANDLE_VALUE && m_activationContext != nullptr)
        ReleaseActCtx(m_activationContext);
}

// Shared by CreatePage and CDspPropPage::FillPage. The record carries a bare pointer to this
// display, which PageProc takes back out when the window is created, so the display must outlive
// its page.
void CDspTab::DescribePage(PROPSHEETPAGEW& page)
{
    page = {};
    page.dwSize = sizeof(PROPSHEETPAGEW);
    page.dwFlags = PSP_USETITLE;
    std::u16string dlls;
    uint32_t id = 0;
    HMODULE module = nullptr;
    try {
        if (GetDataMgr() != nullptr &&
            GetDataMgr()->GetResource(GetLayoutName(), "Resource", dlls, id))
            module = GetDataMgr()->FindModule(dlls, id, RT_DIALOG, 0);
    } catch (const std::invalid_argument&) {
        // Clears an id that was filled before the throw, so that module and id are missing
        // together.
        id = 0;
    }
    if (module == nullptr) {
        // The sheet still gets the page, empty; the trace names what the layout lacks.
        const std::string line = "CDspTab: no dialog template for page " + GetLayoutName() + "\n";
        OutputDebugStringA(line.c_str());
    }
    page.hInstance = module;
    page.pszTemplate = MAKEINTRESOURCEW(id);
    page.pszTitle = GetTitle().c_str();
    page.pfnDlgProc = &CDspTab::PageProc;
    page.lParam = reinterpret_cast<LPARAM>(this);
}

// Describes the page, attaches an activation context if one can be had, and adds the page through
// the core's callback. The handle that comes back is kept because OnApply reports its result under
// it.
void* CDspTab::CreatePage()
{
    PROPSHEETPAGEW page;
    DescribePage(page);
    // True only on the first call; a later one reuses the context or the remembered failure.
    if (m_activationContext == INVALID_HANDLE_VALUE) {
        WCHAR file[kModuleNameLimit] = {};
        // The zeroed buffer has 260 elements and the call is told 259, so the last stays zero and
        // the path is terminated even when it is cut short.
        if (GetModuleFileNameW(PluginModule(), file, kModuleNameLimit - 1) != 0) {
            ACTCTXW request{};
            request.cbSize = sizeof(request);
            // Without this flag lpResourceName would be ignored; with it the manifest is taken
            // from the plug-in module's own resources.
            request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
            request.lpSource = file;
            request.lpResourceName = MAKEINTRESOURCEW(kPluginManifestResource);
            m_activationContext = CreateActCtxW(&request);
        }
        // A failed context is kept too: no second attempt for this page.
        if (m_activationContext == INVALID_HANDLE_VALUE)
            m_activationContext = nullptr;
    }
    if (m_activationContext != nullptr && m_activationContext != INVALID_HANDLE_VALUE) {
        // The sheet looks at hActCtx only when this flag is set.
        page.dwFlags |= PSP_USEFUSIONCONTEXT;
        page.hActCtx = m_activationContext;
    }
    CSystemUIInfo* info = GetSystemUIInfo();
    void* handle = nullptr;
    if (info != nullptr && info->comPropSheetCallback != nullptr)
        handle = reinterpret_cast<void*>(info->comPropSheetCallback(
            info->comPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page), 0));
    // Stored even when null, which is the case without a callback.
    SetPageHandle(handle);
    std::string start;
    // Only the fax tab can ask to be the start page, and only when the setting reads exactly
    // "True". This has to follow the adding, since the core identifies the start page by the
    // handle obtained there.
    if (GetLayoutName() == kFaxTab && GetDataMgr() != nullptr &&
        GetDataMgr()->GetSetting(kSettingStartFaxSheetPage, start) == S_OK && start == "True" &&
        info != nullptr && info->comPropSheetCallback != nullptr)
        (void)info->comPropSheetCallback(info->comPropSheet, CPSFUNC_SET_HSTARTPAGE,
                                         reinterpret_cast<LPARAM>(handle), 0);
    return handle;
}

INT_PTR CALLBACK CDspTab::PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CDspTab* display = nullptr;
    if (message == WM_INITDIALOG) {
        // For a property page lParam is the page record, not the display itself; the display is in
        // the record's own lParam, where DescribePage put it.
        const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        display = page != nullptr ? reinterpret_cast<CDspTab*>(page->lParam) : nullptr;
        if (display == nullptr)
            return 0;
        display->Attach(window);
    } else {
        display = reinterpret_cast<CDspTab*>(GetWindowLongPtrW(window, DWLP_USER));
        if (display == nullptr)
            return 0;
    }
    CMsgInfo record(message, wParam, lParam, window);
    return display->OnMessage(record);
}

LRESULT CDspTab::OnMessage(CMsgInfo& message)
{
    switch (message.message) {
    case WM_NOTIFY:
        // Only the sheet's own notifications are picked out here; other codes, such as a tooltip's
        // text request, go on to the base class.
        if (message.lParam != 0) {
            switch (reinterpret_cast<const NMHDR*>(message.lParam)->code) {
            case PSN_SETACTIVE:
                return OnSetActive(message);
            case PSN_KILLACTIVE:
                return OnKillActive(message);
            case PSN_APPLY:
                return OnApply(message);
            case PSN_RESET:
                return OnReset(message);
            case PSN_QUERYCANCEL:
                return OnQueryCancel(message);
            default:
                break;
            }
        }
        return CDspBasic::OnMessage(message);
    case WM_INITDIALOG:
        return OnInitDialog(message);
    case kWmUpdateRequest:
        return OnUpdatePage(message);
    case kWmShowMessages:
        return ShowPendingMessages(message);
    default:
        return CDspBasic::OnMessage(message);
    }
}

// Creates the controls but does not fill them: InitControls waits for OnSetActive, which the sheet
// triggers whenever the page is shown. The answer 1 lets the system set the default focus.
LRESULT CDspTab::OnInitDialog(CMsgInfo& /*message*/)
{
    InitSheet(true, GetHwnd());
    (void)SetWindowTextW(GetHwnd(), GetTitle().c_str());
    CreateControls();
    return 1;
}

// A dialog procedure's return value mainly says whether the message was handled. The sheet reads
// the actual answer from DWLP_MSGRESULT, so a caller must also return nonzero for the value to
// count.
void CDspTab::SetMessageResult(LONG_PTR value)
{
    (void)SetWindowLongPtrW(GetHwnd(), DWLP_MSGRESULT, value);
}

// Runs at every switch to this page, not just the first. The current display is named before the
// data manager's event, so the event already sees this page as current.
LRESULT CDspTab::OnSetActive(CMsgInfo& message)
{
    if (GetDataMgr() != nullptr)
        (void)GetDataMgr()->SetCurrentOptionString(kSettingCurrentDisplay, GetLayoutName());
    ApplyUnitsDefault();
    if (GetDataMgr() != nullptr)
        (void)GetDataMgr()->OnEvent();
    return InitControls(message);
}

LRESULT CDspTab::OnUpdatePage(CMsgInfo& message)
{
    const HWND sheet = GetParent(GetHwnd());
    // The update request is posted, so the user may have moved to another page before it arrives.
    // Only the page on show may name itself the current display.
    if (reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)) == GetHwnd() &&
        GetDataMgr() != nullptr)
        (void)GetDataMgr()->SetCurrentOptionString(kSettingCurrentDisplay, GetLayoutName());
    (void)SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(GetHwnd()), 0);
    return CDspBasic::OnMessage(message);
}

// TRUE as message result together with a nonzero return keeps the user on this page. After a
// passed check the 0 lets the sheet move on, once the controls have been told to leave.
LRESULT CDspTab::OnKillActive(CMsgInfo& message)
{
    if (!Validate(reinterpret_cast<intptr_t>(&message))) {
        SetMessageResult(TRUE);
        return 1;
    }
    ApplyUnitsDefault();
    (void)NotifyControlsLeave(reinterpret_cast<intptr_t>(&message));
    return 0;
}

// Refuses in two ways: while marking interaction is enabled on any sheet but the device sheet,
// nothing is validated and the page stays as it is; otherwise a failed Validate refuses. Only a
// passed check reports CPSUI_OK to the core.
LRESULT CDspTab::OnApply(CMsgInfo& message)
{
    CSystemUIInfo* info = GetSystemUIInfo();
    if (info != nullptr && info->sheetKind != kDeviceSheet &&
        SheetSeams::IsMarkingInteractionEnabled(info->printer)) {
        SetMessageResult(PSNRET_INVALID_NOCHANGEPAGE);
        return 1;
    }
    // Set ahead of the check, but it takes effect only with the nonzero return below. On success
    // the procedure answers 0 and this value is not used.
    SetMessageResult(PSNRET_INVALID);
    if (!Validate(reinterpret_cast<intptr_t>(&message)))
        return 2;
    if (info != nullptr && info->comPropSheetCallback != nullptr)
        (void)info->comPropSheetCallback(info->comPropSheet, CPSFUNC_SET_RESULT,
                                         reinterpret_cast<LPARAM>(GetPageHandle()), CPSUI_OK);
    return 0;
}

// Answering 0 allows the cancel; the controls leave without a check.
LRESULT CDspTab::OnQueryCancel(CMsgInfo& message)
{
    (void)NotifyControlsLeave(reinterpret_cast<intptr_t>(&message));
    return 0;
}

LRESULT CDspTab::ShowPendingMessages(CMsgInfo& message)
{
    // All queued messages are shown before the queue is cleared, and the job type settings are
    // checked only after that.
    for (const auto& pending : PendingMessages())
        (void)pending->Show();
    ClearPendingMessages();
    // When the check answers false, a refresh is posted so that the page is evaluated again.
    if (GetDataMgr() != nullptr && GetSystemUIInfo() != nullptr &&
        !SheetSeams::ValidateJobTypeSettings(*GetDataMgr(), *GetSystemUIInfo(), GetHwnd()))
        RequestDialogUpdate(message);
    return 1;
}

// Unlike a tab, a child page neither names itself the current display nor marks its sheet as
// changed; it only refreshes.
LRESULT CDspPropPage::OnUpdatePage(CMsgInfo& message)
{
    return CDspBasic::OnMessage(message);
}

// The hosting sheet learns the outcome from the message result alone: PSNRET_INVALID with a
// nonzero return refuses, 0 accepts.
LRESULT CDspPropPage::OnApply(CMsgInfo& message)
{
    if (!Validate(reinterpret_cast<intptr_t>(&message))) {
        SetMessageResult(PSNRET_INVALID);
        return 2;
    }
    return 0;
}

bool CDspPropPage::FillPage(PROPSHEETPAGEW& page)
{
    DescribePage(page);
    return true;
}

} // namespace Qvpf
