// The dialogs' window procedure, OK and Cancel, and the modal runs of dialogs and child sheets.
#include "ui/sheet/CDspDlg.h"

#include <stdexcept>

#include "core/interfaces/IDataMgr.h"
#include "platform/WinModule.h"
#include "ui/printer/CSystemUIInfo.h"
#include "ui/sheet/CDspCreator.h"
#include "ui/sheet/CDspTab.h"
#include "ui/sheet/IsolationAware.h"
#include "ui/sheet/SheetSettingNames.h"

namespace Qvpf {

namespace {

// The node's template: its module (null when not found) and id (0).
HMODULE TemplateOf(IDataMgr* data, const std::string& name, uint32_t& id)
{
    id = 0;
    std::u16string dlls;
    try {
        // The resource entry yields the module names and the template id together; FindModule then
        // picks the module holding that dialog template.
        if (data != nullptr && data->GetResource(name, "Resource", dlls, id))
            return data->FindModule(dlls, id, RT_DIALOG, 0);
    } catch (const std::invalid_argument&) {
        // The id may already be filled when FindModule throws, so it is cleared to match the null
        // module.
        id = 0;
    }
    return nullptr;
}

} // namespace

CDspDlg::~CDspDlg() = default;

// Open passes the display as the creation parameter, which arrives as lParam of WM_INITDIALOG.
// Messages sent before that, such as WM_SETFONT, find an empty DWLP_USER slot and answer 0, which
// leaves them to the system's default handling.
INT_PTR CALLBACK CDspDlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CDspDlg* display = nullptr;
    if (message == WM_INITDIALOG) {
        display = reinterpret_cast<CDspDlg*>(lParam);
        if (display == nullptr)
            return 0;
        // Must come before the dispatch below: the handlers use GetHwnd(), and later messages look
        // the display up through the window.
        display->Attach(window);
    } else {
        display = reinterpret_cast<CDspDlg*>(GetWindowLongPtrW(window, DWLP_USER));
        if (display == nullptr)
            return 0;
    }
    CMsgInfo record(message, wParam, lParam, window);
    return display->OnMessage(record);
}

LRESULT CDspDlg::OnMessage(CMsgInfo& message)
{
    if (message.message == WM_INITDIALOG)
        return OnInitDialog(message);
    return CDspBasic::OnMessage(message);
}

// The display is named as the current one before the units and controls are set up, and the data
// manager's event runs between creating the controls and initialising them. The result goes back
// to the system, where nonzero lets it set the default focus.
LRESULT CDspDlg::OnInitDialog(CMsgInfo& message)
{
    IDataMgr* data = GetDataMgr();
    if (data != nullptr)
        (void)data->SetCurrentOptionString(kSettingCurrentDisplay, GetLayoutName());
    ApplyUnitsDefault();
    (void)SetWindowTextW(GetHwnd(), GetTitle().c_str());
    CreateControls();
    if (data != nullptr)
        (void)data->OnEvent();
    return InitControls(message);
}

LRESULT CDspDlg::OnCommand(CMsgInfo& message)
{
    // The low word is the control id. Enter and Esc reach a dialog as IDOK and IDCANCEL too, so
    // the keys take the same path as the buttons.
    switch (LOWORD(message.wParam)) {
    case IDOK:
        return OnOK(message);
    case IDCANCEL:
        return OnCancel(message);
    default:
        return CDspBasic::OnCommand(message);
    }
}

LRESULT CDspDlg::OnOK(CMsgInfo& message)
{
    // A failed check leaves the dialog open with its controls as they are.
    if (Validate(reinterpret_cast<intptr_t>(&message)))
        (void)EndDialog(GetHwnd(), IDOK);
    return 0;
}

// Cancel skips Validate, so unacceptable input cannot hold the dialog open. The controls are told
// to leave before the dialog ends.
LRESULT CDspDlg::OnCancel(CMsgInfo& message)
{
    (void)NotifyControlsLeave(reinterpret_cast<intptr_t>(&message));
    (void)EndDialog(GetHwnd(), IDCANCEL);
    return 0;
}

INT_PTR CDspDlg::Open()
{
    uint32_t id = 0;
    const HMODULE module = TemplateOf(GetDataMgr(), GetLayoutName(), id);
    // The call returns only after the dialog has ended, so passing `this` is sound as long as the
    // caller keeps the display until then.
    return IsolationAwareDialogBoxParamW(module, MAKEINTRESOURCEW(id), GetOwnerWindow(),
                                         &CDspDlg::DialogProc, reinterpret_cast<LPARAM>(this));
}

CDspPropSheet::~CDspPropSheet()
{
    // The pages go while the sheet is still a complete CDspPropSheet; left to the member
    // destructor, they would go after this body.
    m_childPages.clear();
}

// On a refusal or an unknown name the list is emptied, so callers never work with a partly filled
// one.
std::list<std::string> CDspPropSheet::NodesBelow()
{
    std::list<std::string> names;
    try {
        if (GetDataMgr() == nullptr || !GetDataMgr()->EnumLayoutAll(GetLayoutName(), names, false))
            names.clear();
    } catch (const std::invalid_argument&) {
        names.clear();
    }
    return names;
}

// Pages are appended to those already there, so this is meant to run once per sheet. It also
// resets the start page, so SetStartPage has to come after it.
void CDspPropSheet::LoadChildPages()
{
    m_startPage = 0;
    const bool mayChange = GetSystemUIInfo() != nullptr && GetSystemUIInfo()->mayChange != 0;
    for (const std::string& name : NodesBelow()) {
        std::unique_ptr<CDspPropPage> page =
            CDspCreator::CreateChildTab(GetSystemUIInfo(), GetDataMgr(), mayChange, name);
        // Nodes that are not pages give null and are left out, so there can be fewer pages than
        // nodes.
        if (page != nullptr)
            m_childPages.push_back(std::move(page));
    }
}

// With nodes A, B and C below the sheet, "A" gives 0, "C" gives 2 and an unknown name gives 3.
void CDspPropSheet::SetStartPage(const std::string& pageName)
{
    unsigned int index = 0;
    for (const std::string& name : NodesBelow()) {
        if (name == pageName)
            break;
        ++index;
    }
    m_startPage = index;
}

INT_PTR CDspPropSheet::Open()
{
    // Sized once up front: the header points into this array, which has to stay in place until the
    // sheet closes.
    std::vector<PROPSHEETPAGEW> pages(m_childPages.size());
    for (size_t i = 0; i < m_childPages.size(); ++i)
        (void)m_childPages[i]->FillPage(pages[i]);
    uint32_t id = 0;
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    // PSH_PROPSHEETPAGE makes the sheet read the descriptions in ppsp instead of page handles;
    // PSH_NOAPPLYNOW removes the Apply button.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.hwndParent = GetOwnerWindow();
    header.hInstance = TemplateOf(GetDataMgr(), GetLayoutName(), id);
    header.pszCaption = GetTitle().c_str();
    header.nPages = static_cast<UINT>(pages.size());
    header.nStartPage = m_startPage;
    header.ppsp = pages.data();
    return IsolationAwarePropertySheetW(&header) == 0 ? IDCANCEL : IDOK;
}

} // namespace Qvpf
