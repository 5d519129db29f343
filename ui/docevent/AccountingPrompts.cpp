// The accounting, secure-print and fax prompts at the start of a document.
#include "ui/docevent/AccountingPrompts.h"

#include <cstring>
#include <vector>

#include "core/constraints/CCstHandler.h"
#include "core/datamgr/CDataMgr.h"
#include "core/jobcontrol/FaxMakers.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "core/util/CHandleOwner.h"
#include "core/util/FileHelpers.h"
#include "core/util/HexText.h"
#include "core/util/Scrambler.h"
#include "core/util/TextConvert.h"
#include "ui/docevent/CDocEvent.h"
#include "ui/docevent/CredentialsPrompt.h"
#include "ui/docevent/DocEventSeams.h"
#include "ui/docevent/PrintTimeChecks.h"
#include "ui/fax/CDFaxHandlerProxy.h"
#include "ui/messages/FixedTextMessages.h"
#include "ui/printer/CSystemUIInfo.h"
#include "ui/process/HostDetection.h"
#include "ui/settings/SecurePrintRules.h"
#include "ui/settings/UiQueries.h"
#include "ui/sheet/CDspCreator.h"
#include "ui/sheet/CDspDlg.h"
#include "platform/WinCom.h"
#include "platform/WinDocEvent.h"
#include "platform/WinFile.h"
#include "platform/WinNls.h"
#include "platform/WinUser.h"

namespace Qvpf {

namespace {

// Settles what a starting document still needs from the user. PrepareAccounting drives the rest in
// a fixed order: fax destinations, then the secure-print values, then the account data, which is
// asked for only when the first two steps succeeded. Results travel through the document event's
// job information, where a step may rewrite an entry that a later one reads, and through the
// settings behind the message context. Text for the fax entry is split into lines and checked line
// by line before it is stored.
constexpr size_t kScrambleArea = 128;
constexpr SettingsStoreKind kStoreJobAttributes = 4;
constexpr uint32_t kFaxMonitorField1 = 23;
constexpr uint32_t kFaxMonitorField2 = 24;

// The lines of a text: ended by a line feed, a carriage return before it dropped; a last line
// without one counts too.
std::vector<std::string_view> LinesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        // Without a line feed `end` is npos, so substr takes the whole rest and the loop stops
        // after adding it. "a\r\nb" gives "a" and "b"; "a\n" gives only "a", with no empty line
        // after it.
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// A line as the fax maker will read it out of entry 22.
bool IsStoredFaxLine(std::string_view line, UINT codePage)
{
    // For any other code page the line is checked as it stands. For UTF-8 it is still ANSI text
    // here, so it is converted first and the converted form is checked.
    if (codePage != CP_UTF8)
        return IsFaxAttributeLine(line, codePage);
    // The conversion ends at a NUL: what follows it would be stored unchecked.
    if (line.find('\0') != std::string_view::npos)
        return false;
    const std::string utf8 = AnsiToUtf8(std::string(line));
    // An empty conversion result fails the line without asking IsFaxAttributeLine.
    return !utf8.empty() && IsFaxAttributeLine(utf8, CP_UTF8);
}

} // namespace

// All or nothing: one line that fails rejects the whole text, where KeepFaxAttributeLines would
// drop just that line. The result holds the original bytes, not the UTF-8 form made for the check.
std::optional<std::string> FaxAttributeText(std::string_view text, UINT codePage)
{
    std::string out;
    for (const std::string_view line : LinesOf(text)) {
        if (!IsStoredFaxLine(line, codePage))
            return std::nullopt;
        out.append(line).append("\n");
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

std::string KeepFaxAttributeLines(std::string_view text, UINT codePage)
{
    std::string out;
    for (const std::string_view line : LinesOf(text))
        if (IsStoredFaxLine(line, codePage))
            out.append(line).append("\n");
    return out;
}

bool TakeFaxDestinationsFromFile(CDocEvent& event)
{
    std::u16string path;
    if (event.Model().GetCurrentOptionW("FileNameOneTime", path) != S_OK || path.empty() ||
        !IsPlainFilePath(path))
        return false;
    // An application's DEVMODE names the file: it is read and deleted only when it is a plain
    // file of the user (or of the administrators, who own what an elevated user makes), never
    // through a link.
    CFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING,
                                 FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT,
                                 nullptr));
    // The check works on the open handle, so it judges the very file that is read below, not
    // whatever the path may name later.
    if (!file || !IsTrustedPlainFile(file.Get()))
        return false;
    LARGE_INTEGER size{};
    // The size is bounded before the buffer is allocated, which also keeps the casts to size_t and
    // DWORD below from losing anything.
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 1 ||
        size.QuadPart > kMaxFaxOneTimeFile)
        return false;
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    // A short read counts as a failure, so a partial list of destinations is not stored.
    if (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
        read != bytes.size())
        return false;
    // The handle was opened without FILE_SHARE_DELETE, so DeleteFileW below could not succeed
    // while it is open.
    file.Reset();
    const std::optional<std::string> lines =
        FaxAttributeText(bytes, FaxLineCodePage(&event.Model()));
    // Deleting comes only after the lines are stored, so a failure up to here leaves the file in
    // place. A failed delete does not change the answer.
    if (!lines || !event.JobInfo().SetText(JobInfoId::kFaxLines, *lines))
        return false;
    (void)DeleteFileW(path.c_str());
    return true;
}

bool AskFaxDestinations(CPrintTimeMessageContext& context, bool& cancelled)
{
    CDocEvent& event = context.Event();
    CPrintingUIInfo info(event.Printer());
    const bool coverSheet =
        CDocEvent::IsDeviceKeyTrue(event.Model(), "CapSupport_ENABLE_FAX_COVER_SHEET");
    CDFaxHandlerProxy proxy(info, context.Data());
    FaxStartResult answer;
    // StartDocFaxEx3 is preferred whenever the library has it; it alone is also told whether a
    // form job needs the accounting popup. Without it, cover-sheet support decides between the two
    // older calls.
    if (proxy.HasStartDocFaxEx3())
        answer = proxy.StartDocFaxEx3(context.Owner(), event.FaxCoverSheet(), coverSheet,
                                      IsAccountingPopupRequired(event.Model(), "Form"));
    else if (coverSheet)
        answer = proxy.StartDocFaxEx(context.Owner(), event.FaxCoverSheet());
    else
        answer = proxy.StartDocFax(context.Owner());
    // The flag is only set here, not cleared, so the caller must pass it in as false. It is what
    // tells a cancelled prompt from a failed one, as both return false.
    if (answer.cancelled)
        cancelled = true;
    if (answer.answer != 1)
        return false;
    std::string_view rest = answer.text;
    if (CDocEvent::IsDeviceKeyTrue(event.Model(), "CapSupport_DOCMON")) {
        for (const uint32_t id : {kFaxMonitorField1, kFaxMonitorField2}) {
            // For "A\nB\nC" the loop stores "A" in entry 23 and "B" in entry 24 and leaves "C" for
            // the filter below. When the text runs out early, the remaining entry is set to an
            // empty text.
            const size_t end = rest.find('\n');
            (void)event.JobInfo().SetText(id, rest.substr(0, end));
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        }
    }
    (void)event.JobInfo().SetText(JobInfoId::kFaxLines,
                                  KeepFaxAttributeLines(rest, FaxLineCodePage(&event.Model())));
    return true;
}

bool IsSecureUserIdRequired(IDataMgr& data, const std::string& jobType)
{
    // With either of these settings a sample print needs no user ID; a secure print needs one in
    // both branches.
    if (SettingEquals(data, "pfsst_AccountingType", "Simple") ||
        SettingEquals(data, "pfsst_OEM", "Orsolo"))
        return jobType == "SecurePrint";
    return jobType == "SecurePrint" || jobType == "SamplePrint";
}

bool CheckSecurePrintValues(CPrintTimeMessageContext& context)
{
    CDocEvent& event = context.Event();
    IDataMgr& data = context.Data();
    const std::string jobType = event.JobInfo().GetText(JobInfoId::kJobType);
    if (IsSecureUserIdRequired(data, jobType)) {
        std::string userId;
        // A setting that cannot be read fails the check without a message; only a value that was
        // read and is empty leads to one, unless the login name supplies the ID.
        if (data.GetSetting("SecurePrintUserID", userId) != S_OK)
            return false;
        if (userId.empty() && !IsSecurePrintUserIDFromLoginName(data)) {
            (void)context.Show<CCstMessage_107>();
            return false;
        }
    }
    if (jobType != "SecurePrint")
        return true;
    std::string passcode;
    if (data.GetSetting("SecurePrintPasscode", passcode) != S_OK)
        return false;
    // The length is taken after widening, so characters count rather than UTF-8 bytes: three
    // letters of two bytes each count as 3, not 6. A length equal to the minimum passes.
    if (static_cast<int64_t>(Utf8ToWide(passcode).size()) >= GetMinDigitPasscode(data))
        return true;
    // A fixed job type leaves nothing to choose, so the check fails. Otherwise OK rewrites the job
    // type entry to "NormalPrint", which is why PrepareAccounting reads that entry again before it
    // decides on the accounting popup.
    if (event.JobTypeFixed()) {
        (void)context.Show<CCstMessage_79>();
        return false;
    }
    if (context.Show<CCstMessage_78>() != IDOK)
        return false;
    (void)event.JobInfo().SetText(JobInfoId::kJobType, "NormalPrint");
    return true;
}

bool IsAccountingPopupRequired(IDeviceModelMgr& model, const std::string& jobType)
{
    std::string mode;
    if (model.GetCurrentOptionString("AccountMode", mode) != S_OK)
        return false;
    std::string popup;
    // Any mode other than "Administrator" goes by the user switch. A switch that cannot be read
    // means no popup.
    if (model.GetCurrentOptionString(
            mode == "Administrator" ? "AccountPopup_Admin" : "AccountPopup_User", popup) != S_OK ||
        popup != "On")
        return false;
    auto read = [&](const char* feature) {
        std::string value;
        // An unreadable feature becomes an empty text, which matches none of the values compared
        // below, so it cannot by itself rule the popup out.
        if (model.GetCurrentOptionString(feature, value) != S_OK)
            value.clear();
        return value;
    };
    const std::string selection = read("AccountIDSelection");
    const std::string accountingId = read("SelectAccountingID");
    // With the selection "BillingID", for example, a fax job gets no popup while a normal print
    // still can.
    if ((selection == "UserID_AccountID" && accountingId == "None") ||
        (jobType == "Fax" && (selection == "BillingID" || accountingId == "None")))
        return false;
    if (read("UseBlackAndWhiteFreeMode") == "On" && read("pfsst_DeviceType") == "MF" &&
        selection == "UserID_AccountID" && read("OutputColorOnUiSetting") == "Gray") {
        // "Off" rules the popup out at once; "On" does so only together with the second setting at
        // "Off". Any other value keeps the popup.
        const std::string applicationColor = read("ApplicationSpecifyDmColor");
        if (applicationColor == "Off")
            return false;
        if (applicationColor == "On" && read("AppSpecifiedColorWhenOutputColorGray") == "Off")
            return false;
    }
    return true;
}

int32_t ShowAccountingDialog(CPrintTimeMessageContext& context)
{
    CDocEvent& event = context.Event();
    CPrintingUIInfo info(event.Printer());
    const std::unique_ptr<CDspBase> made = CDspCreator::CreateDialog(
        &info, &context.Data(), info.mayChange != 0, "DLG_D030_EnterUserDetails");
    auto* dialog = dynamic_cast<CDspDlg*>(made.get());
    // Starting at 2 makes a dialog that could not be created count as cancelled.
    int32_t answer = 2;
    if (dialog != nullptr) {
        dialog->SetOwnerWindow(context.Owner());
        answer = static_cast<int32_t>(dialog->Open());
    }
    if (dialog != nullptr && answer == 1) {
        // A failed save is ignored: the user has confirmed, so the answer stays 1.
        if (!IsIEProtectedMode())
            (void)context.Data().SaveSettings(event.Printer(), kStoreJobAttributes);
        return answer;
    }
    (void)context.Show<CCstMessage_76>();
    return answer;
}

// `output` needs room for kEncodedCredentialSize bytes and is left untouched when the answer is 0.
int32_t EncodeCredentialText(const char* text, char* output)
{
    if (text == nullptr || output == nullptr)
        return 0;
    // Reading stops one byte past the limit: 128 bytes are accepted, while a longer text shows up
    // as 129 and is refused without looking for its end.
    const size_t length = strnlen(text, kScrambleArea + 1);
    if (length == 0 || length > kScrambleArea)
        return 0;
    const std::string encoded = ScrambleToBase64(std::string(text, length));
    if (encoded.empty() || encoded.size() + 1 > kEncodedCredentialSize)
        return 0;
    std::memcpy(output, encoded.c_str(), encoded.size() + 1);
    return 1;
}

int32_t PrepareAccounting(CDocEvent& event)
{
    CPrintTimeMessageContext context(event);
    int32_t result = 1;
    // An earlier document's cover sheet must not go in front of this one.
    SafeDelete(event.FaxCoverSheet());
    const std::string jobType = event.JobInfo().GetText(JobInfoId::kJobType);
    // The fax library is asked only when the one-time file gave no destinations.
    if (jobType == "Fax" && !TakeFaxDestinationsFromFile(event)) {
        bool cancelled = false;
        if (!AskFaxDestinations(context, cancelled)) {
            if (cancelled)
                SetLastError(ERROR_PRINT_CANCELLED);
            result = -1;
        }
    }
    // This check runs even after the fax step failed, so its messages can still appear; the result
    // is -1 either way.
    if (!CheckSecurePrintValues(context)) {
        SetLastError(ERROR_PRINT_CANCELLED);
        result = -1;
    }
    if (result != 1)
        return result;
    const std::string accounting = context.Option("AccountingSystem");
    if (accounting == "UseTool") {
        // Without the outside prompt the document goes on, as the result is still 1 here.
        if (!IsCredentialsPromptAvailable())
            return result;
        // The password is kept scrambled with the key the driver's configuration names.
        (void)LoadScramblerKey(event.Printer());
        int32_t cancelled = 0;
        bool captured = false;
        // If COM cannot be initialised, nothing is captured and `cancelled` stays 0, so the
        // document fails without a last error being set here.
        if (SUCCEEDED(CoInitialize(nullptr))) {
            CredentialsPrompt prompt(true, event.Credentials());
            captured = PromptCredentials(prompt, context.Owner(), cancelled);
        }
        // Recorded on failure too, so that a capture from an earlier document does not stay marked
        // as valid.
        event.SetCredentialsCaptured(captured);
        if (!captured) {
            if (cancelled == 1)
                SetLastError(ERROR_PRINT_CANCELLED);
            result = -1;
        }
    } else if (accounting == "Standard" &&
               IsAccountingPopupRequired(event.Model(), event.JobInfo().GetText(
                                                            JobInfoId::kJobType))) {
        const std::unique_ptr<CCstHandler> handler =
            CCstHandler::Create(event.Model().GetDeviceDescription(), &event.Model());
        context.SetCstHandler(handler.get());
        if (ShowAccountingDialog(context) == 2) {
            SetLastError(ERROR_PRINT_CANCELLED);
            result = -1;
        }
        // The context outlives this block but the handler does not, so the borrowed pointer is
        // taken back before the handler is destroyed.
        context.SetCstHandler(nullptr);
    }
    return result;
}

} // namespace Qvpf
