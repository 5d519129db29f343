// The print-time checks and their message context.
#include "ui/docevent/PrintTimeChecks.h"

#include <charconv>

#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/description/CResourceHandler.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "core/layout/CLayoutHandler.h"
#include "core/util/CHandleOwner.h"
#include "core/util/SpoolerInfo.h"
#include "ui/docevent/CDocEvent.h"
#include "ui/messages/FixedTextMessages.h"
#include "ui/messages/UiCstMessages.h"
#include "platform/WinSpool.h"
#include "platform/WinSystem.h"
#include "platform/WinUser.h"

namespace Qvpf {

namespace {

// The leading decimal number of a text, as the C library reads one; 0 without digits.
int32_t LeadingNumber(const std::string& text)
{
    // Skips leading blanks and one plus sign by hand, since from_chars accepts a minus but neither
    // of these. Reading stops at the first non-digit: " +8 digits" gives 8. When from_chars fails,
    // on no digits or on overflow, it leaves value alone and the result is 0.
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    int32_t value = 0;
    const char* begin = text.data() + at;
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    (void)std::from_chars(begin, end, value);
    return value;
}

bool IsAdministrator(CPrintTimeMessageContext& context)
{
    // An option that cannot be read comes back empty and so counts as an ordinary user.
    return context.Option("AccountMode") == "Administrator";
}

} // namespace

HWND GetMessageOwner(bool printHost)
{
    // GetActiveWindow sees only windows of the calling thread, so the foreground window, which may
    // belong to another process, is the fallback. That is why the process check below is needed in
    // the print host.
    HWND owner = GetActiveWindow();
    if (owner == nullptr)
        owner = GetForegroundWindow();
    if (owner == nullptr || !printHost)
        return owner;
    DWORD processId = 0;
    (void)GetWindowThreadProcessId(owner, &processId);
    const CFileHandle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, processId));
    BOOL wow64 = FALSE;
    // If the process cannot be opened or asked, the window is kept as owner; only a confirmed
    // 32-bit process drops it, and the message then has no owner.
    if (process && IsWow64Process(process.Get(), &wow64) && wow64)
        return nullptr;
    return owner;
}

CPrintTimeMessageContext::CPrintTimeMessageContext(CDocEvent& event)
    : m_event(event), m_layout(std::make_unique<CLayoutHandler>())
{
    CDeviceModelMgr& model = event.Model();
    const CDeviceDescription_PlugIn* description = model.GetDeviceDescription();
    (void)m_layout->Initialize(description, &model);
    // Without a device description the handler gets an empty base directory, so the context can
    // still be built.
    m_resources = std::make_unique<CResourceHandler>(
        description != nullptr ? description->GetBaseDirectory() : std::u16string());
    // The data manager is given raw pointers to the two handlers. They are declared before it in
    // the class, so they are destroyed after it; keep that order when adding members.
    m_data.SetDeviceModelMgr(&model);
    m_data.SetLayoutHandler(m_layout.get());
    m_data.SetResourceHandler(m_resources.get());
    (void)m_data.GetDefaultResourceDll("String", m_resourceDll);
    m_owner = GetMessageOwner(event.IsPrintHost());
}

// Defined here because the header only forward-declares the two handler classes, and unique_ptr
// needs their full types to delete them.
CPrintTimeMessageContext::~CPrintTimeMessageContext() = default;

std::string CPrintTimeMessageContext::Option(const std::string& feature)
{
    std::string value;
    // Clears whatever a failed read may have left, so callers can compare the result without a
    // separate error path.
    if (m_data.GetSetting(feature, value) != S_OK)
        value.clear();
    return value;
}

std::u16string CPrintTimeMessageContext::Text(const std::string& feature)
{
    std::u16string value;
    if (m_event.Model().GetCurrentOptionW(feature, value) != S_OK)
        value.clear();
    return value;
}

bool IsBillingPasswordTooShort(CPrintTimeMessageContext& context)
{
    const char* password =
        IsAdministrator(context) ? "BillingIDPassword_Admin" : "BillingIDPassword_User";
    const int32_t minimum = LeadingNumber(context.Option("MinDigitPasscode"));
    // Compared as signed 64-bit numbers, so a negative minimum does not turn into a huge unsigned
    // one. With a minimum of "6" a four-unit password is too short, and so is an empty one; a
    // minimum without digits is 0 and passes everything.
    return static_cast<int64_t>(context.Text(password).size()) < minimum;
}

int32_t RunPrintTimeChecks(CDocEvent& event)
{
    CPrintTimeMessageContext context(event);
    return RunPrintTimeChecks(context);
}

int32_t RunPrintTimeChecks(CPrintTimeMessageContext& context)
{
    // Stops at the first failed check, so the user sees at most one message per run. The
    // accounting checks come last because they are the ones left out by an early return of 1.
    CDocEvent& event = context.Event();
    const std::string jobType = event.JobInfo().GetText(JobInfoId::kJobType);
    if (jobType == "SaveToMailBox") {
        // The value "0" itself: "00" is a box number.
        if (context.Text("MailboxNumber") == u"0") {
            (void)context.Show<CCstMessage_108>();
            return -1;
        }
        if (context.Option("RetrieveDocType") == "Manual" &&
            context.Text("RetrieveDocName").empty()) {
            (void)context.Show<CCstMessage_109>();
            return -1;
        }
    }
    // An empty form name stops the job only when the job type is fixed; otherwise the form job
    // goes on to the checks below.
    if (jobType == "Form" && event.JobTypeFixed() && context.Text("FormName").empty()) {
        (void)context.Show<CCstMessage_110>();
        return -1;
    }
    // An unreadable setting is empty, not "Standard", and so passes without any accounting check.
    if (context.Option("AccountingSystem") != "Standard")
        return 1;
    const bool administrator = IsAdministrator(context);
    // With the popup the accounting dialog has asked for all of it.
    if (context.Option(administrator ? "AccountPopup_Admin" : "AccountPopup_User") != "Off")
        return 1;
    const std::string ownerSwitch =
        context.Option(administrator ? "SpecifyJobOwnerName_Admin" : "SpecifyJobOwnerName_User");
    // Anything but "EnterName", an unreadable switch included, takes the login name. With
    // "EnterName" an administrator's job reads "JobOwnerName_Admin".
    const char* ownerSetting = ownerSwitch != "EnterName" ? "JobOwnerName_LoginName"
                               : administrator            ? "JobOwnerName_Admin"
                                                          : "JobOwnerName_User";
    const bool noOwner = context.Text(ownerSetting).empty();
    const std::string selection = context.Option("AccountIDSelection");
    const std::string accountingId = context.Option("SelectAccountingID");
    // A missing owner is refused only if nothing else excuses it: selection "BillingID", or
    // accounting id "AccountID" or "None", lets the job pass to the password check.
    if (noOwner && selection != "BillingID" && accountingId != "AccountID" &&
        accountingId != "None") {
        (void)context.Show<CCstMessage_75>();
        return -1;
    }
    // Without a billing ID the password length does not matter. The message gets its minimum from
    // the same LeadingNumber call as the check, so both use the same limit.
    if (selection != "UserID_AccountID" &&
        !context.Text(administrator ? "BillingID_Admin" : "BillingID_User").empty() &&
        IsBillingPasswordTooShort(context)) {
        (void)CCstMessage_55(&context.Data(), context.ResourceDll(), context.Owner())
            .ShowEx(administrator ? "BillingIDPassword_Admin" : "BillingIDPassword_User",
                    LeadingNumber(context.Option("MinDigitPasscode")));
        return -1;
    }
    return 1;
}

bool IsFormJobOnSharedPrinter(CDocEvent& event)
{
    if (event.JobInfo().GetText(JobInfoId::kJobType) != "Form" ||
        event.HandOverMode() != CDocEvent::kHandOverDeferred)
        return false;
    // The first call has no buffer and is expected to fail, only reporting the size needed. That
    // size also covers the strings behind the structure; a value below the structure's own size
    // means the query itself failed.
    DWORD needed = 0;
    (void)GetPrinterW(event.Printer(), 5, nullptr, 0, &needed);
    if (needed < sizeof(PRINTER_INFO_5W))
        return false;
    std::vector<BYTE> buffer(needed, 0);
    if (!GetPrinterW(event.Printer(), 5, buffer.data(), needed, &needed))
        return false;
    const DWORD attributes = reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data())->Attributes;
    constexpr DWORD kSharedNetwork = PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK;
    // Both bits must be set: a printer that is only shared, or only a network one, does not count.
    return (attributes & kSharedNetwork) == kSharedNetwork;
}

bool ConfirmFormJob(CDocEvent& event)
{
    if (!IsFormJobOnSharedPrinter(event))
        return true;
    CPrintTimeMessageContext context(event);
    std::string pdl;
    // An unreadable page description language refuses the document, as it cannot be told whether
    // the form job is allowed.
    if (context.Data().GetSetting("PDLKind", pdl) != S_OK)
        return false;
    if (pdl == "PCL") {
        (void)context.Show<CCstMessage_104>();
        return false;
    }
    // Only Cancel stops the job; any other button goes on.
    if (context.Show<CCstMessage_44>() == IDCANCEL)
        return false;
    const uint32_t disable = 1;
    // A result of 0 or less stops the document, since the renderer has then not accepted the order
    // to keep no form file.
    return event.SendEscape(kRdkEscDisableFormFile, sizeof(disable), &disable, 0, nullptr) > 0;
}

void ShowPrintHostRefusal(CDocEvent& event)
{
    CPrintTimeMessageContext context(event);
    (void)context.Show<CCstMessage_111>();
}

} // namespace Qvpf
