// The document-event object: its event frame, the DEVMODE it tracks and the handshake with the
// rendering plug-in.
#include "ui/docevent/CDocEvent.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/description/CDXDSingleton.h"
#include "core/features/SettingAdjustments.h"
#include "core/features/SettingSwitches.h"
#include "core/jobcontrol/CCheckStringCode.h"
#include "core/jobcontrol/JobControlText.h"
#include "core/util/HostInfo.h"
#include "ui/docevent/AccountingPrompts.h"
#include "ui/docevent/DocEventSeams.h"
#include "ui/docevent/DocMonJobData.h"
#include "ui/docevent/PrintTimeChecks.h"
#include "ui/docevent/WebPageLaunch.h"
#include "ui/printer/CDocPropFile.h"
#include "ui/query/CDdmQuerySession.h"
#include "ui/settings/PluginDevmodePart.h"
#include "platform/WinDocEvent.h"
#include "platform/WinFile.h"

namespace Qvpf {

namespace {

// Answers the document events of a printer device context. Dispatch records the context and core
// helper of each call and routes the event to its handler. The handlers share a copy of the
// DEVMODE, a pointer to the private part inside it, and a settings model that reads both, so
// BindModel has to follow whenever the copy is replaced. OnStartDoc resets the per-document state,
// fetches the renderer's DEVMODE and runs the prompts; OnStartDocPost completes the job
// information and hands it over. Resets that come later mark the copy stale, and the end of a page
// refreshes it.
constexpr SettingsStoreKind kStoreJobAttributes = 4;

// The private bytes follow the public part directly, so a dmSize of 220 with 1000 extra bytes
// gives 1220.
uint32_t DevmodeBytes(const DEVMODEW& devmode)
{
    return uint32_t{devmode.dmSize} + devmode.dmDriverExtra;
}

} // namespace

CDocEvent::CDocEvent(HANDLE printer, int32_t driverKind)
    : m_printer(printer), m_driverKind(driverKind)
{}

CDocEvent::~CDocEvent() = default;

DEVMODEW* CDocEvent::DevmodeCopy()
{
    // The pointer goes into the vector, so it holds only until SetDevmode replaces the copy.
    return m_devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(m_devmode.data());
}

void CDocEvent::SetCredentials(const CredentialsPromptResult& credentials)
{
    m_credentials = credentials;
    m_credentialsCaptured = true;
}

int CDocEvent::SendEscape(int escape, int inSize, const void* in, int outSize, void* out)
{
    // ExtEscape also reports errors as negative numbers, so callers can treat a missing device
    // context like a refused escape.
    if (m_dc == nullptr)
        return -1;
    return ExtEscape(m_dc, escape, inSize, static_cast<LPCSTR>(in), outSize,
                     static_cast<LPSTR>(out));
}

int32_t CDocEvent::Dispatch(int event, HDC dc, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                            IPrintCoreHelper* coreHelper)
{
    m_dc = dc;
    // A changed helper must reach the model before the event is handled, as the handlers read
    // settings through that model.
    if (coreHelper != m_coreHelper) {
        m_coreHelper = coreHelper;
        (void)BindModel();
    }
    switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE:
        return OnCreateDCPre(inSize, in, outSize, out);
    case DOCUMENTEVENT_CREATEDCPOST:
        return OnCreateDCPost(inSize, in, outSize, out);
    case DOCUMENTEVENT_RESETDCPRE:
        return OnResetDCPre(inSize, in, outSize, out);
    case DOCUMENTEVENT_RESETDCPOST:
        return OnResetDCPost(inSize, in, outSize, out);
    case DOCUMENTEVENT_STARTDOC:
        return OnStartDoc(inSize, in, outSize, out);
    case DOCUMENTEVENT_STARTDOCPOST:
        return OnStartDocPost(inSize, in, outSize, out);
    case DOCUMENTEVENT_STARTPAGE:
        return OnStartPage(inSize, in, outSize, out);
    case DOCUMENTEVENT_ENDPAGE:
        return OnEndPage(inSize, in, outSize, out);
    case DOCUMENTEVENT_ESCAPE:
        return OnEscape(inSize, in, outSize, out);
    case DOCUMENTEVENT_ABORTDOC:
        return OnAbortDoc(inSize, in, outSize, out);
    case DOCUMENTEVENT_ENDDOC:
        return OnEndDoc(inSize, in, outSize, out);
    case DOCUMENTEVENT_ENDDOCPOST:
        return OnEndDocPost(inSize, in, outSize, out);
    case DOCUMENTEVENT_DELETEDC:
        return OnDeleteDC(inSize, in, outSize, out);
    default:
        return 0;
    }
}

uint32_t CDocEvent::SetDevmode(const DEVMODEW* devmode, bool keep)
{
    if (devmode == nullptr)
        return 0;
    const uint32_t size = DevmodeBytes(*devmode);
    const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
    // The source must be readable for the full length its own two size fields state; nothing here
    // can check that.
    std::vector<BYTE> copy(bytes, bytes + size);
    // With `keep`, settings already held win over the incoming ones: the public part comes from
    // the new DEVMODE, and the old private bytes are laid over its private area. That needs equal
    // private sizes; otherwise the incoming private bytes stay.
    if (!m_devmode.empty() && keep && m_privatePart != nullptr) {
        const auto& old = *reinterpret_cast<const DEVMODEW*>(m_devmode.data());
        if (old.dmDriverExtra == devmode->dmDriverExtra)
            std::memcpy(copy.data() + devmode->dmSize, m_devmode.data() + old.dmSize,
                        devmode->dmDriverExtra);
        // The private part now lies in a new buffer, so it has to be located again below.
        keep = false;
    }
    m_devmode = std::move(copy);
    // The pointer went into the buffer just replaced and must not be used again.
    m_privatePart = nullptr;
    // The model must not keep the old copy's private part.
    m_model.SetPrivateDevmode({});
    m_model.SetPublicDevmode(DevmodeCopy());
    // `keep` is still true here only when no private part was held before. The pointer then stays
    // null, and BindModel does not initialise the model until a later step locates the part.
    if (!keep)
        LocateHeldPrivatePart();
    return size;
}

void CDocEvent::LocateHeldPrivatePart()
{
    if (m_devmode.empty())
        return;
    const auto& held = *reinterpret_cast<const DEVMODEW*>(m_devmode.data());
    // The part must be smaller than the extra bytes: 400 of 500 is accepted, 500 of 500 is not,
    // and then the pointer stays null.
    if (GetPrivateDevmodeSize() < held.dmDriverExtra)
        m_privatePart = GetPrivateDevmode();
}

BYTE* CDocEvent::LocatePrivatePart(uint32_t coreSize)
{
    return LocatePluginDevmodePart(m_devmode, coreSize).data();
}

int32_t CDocEvent::BindModel()
{
    // Description and printer are set on the first call only; the helper and the DEVMODE parts are
    // handed over on every call, since they can change between events.
    if (!m_modelBound) {
        if (!m_description) {
            try {
                m_description = CDXDSingleton::GetInstance().Get(m_printer);
            } catch (const std::invalid_argument&) {
                // A printer without a description is no failure here: the model is bound with a
                // null one.
                m_description = nullptr;
            }
        }
        m_model.SetDeviceDescription(m_description.get());
        m_model.SetPrinter(m_printer);
    }
    // The casts are unchecked, so the driver kind given to the constructor must match the helper
    // that Dispatch receives.
    if (m_coreHelper != nullptr) {
        if (m_driverKind == kKindPostScript)
            m_model.SetCoreHelperPS(static_cast<IPrintCoreHelperPS*>(m_coreHelper));
        else
            m_model.SetCoreHelperUni(static_cast<IPrintCoreHelperUni*>(m_coreHelper));
    }
    HRESULT initialized = S_OK;
    if (!m_devmode.empty())
        m_model.SetPublicDevmode(DevmodeCopy());
    if (m_privatePart != nullptr) {
        uint32_t partSize = 0;
        // The private part begins with its own size. It is copied out because the pointer need not
        // be aligned for a 32-bit read.
        std::memcpy(&partSize, m_privatePart, 4);
        m_model.SetPrivateDevmode(SettingsBlob(m_privatePart, partSize));
    }
    if (!m_devmode.empty() && m_privatePart != nullptr) {
        // Initialising needs both parts in the model, so it comes after they are set. Without them
        // the method still answers 1.
        initialized = m_model.Initialize(kInitModeUserInterface);
        if (!m_model.IsSettingsLoaded())
            m_model.LoadSettings(m_printer, kStoreJobAttributes, true, false);
    }
    m_modelBound = true;
    return initialized < 0 ? -1 : 1;
}

std::vector<BYTE> CDocEvent::AskRendererDevmode()
{
    const uint32_t query[2] = {GetDriverKind(), 0};
    // The first call passes no buffer and only asks for the size; the second, with the same query,
    // fetches the data.
    const int size = SendEscape(kEscapeQpdMode, sizeof(query), query, 0, nullptr);
    if (size < static_cast<int>(kPublicDevmodeSize) ||
        static_cast<uint32_t>(size) > kMaxRendererDevmode)
        return {};
    std::vector<BYTE> buffer(static_cast<size_t>(size), 0);
    // An answer of another size than announced is dropped, as the buffer might be only partly
    // filled.
    if (SendEscape(kEscapeQpdMode, sizeof(query), query, size, buffer.data()) != size)
        return {};
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(buffer.data());
    // The answer must hold the DEVMODE its own sizes describe.
    if (devmode->dmSize < offsetof(DEVMODEW, dmDriverExtra) + 2 ||
        DevmodeBytes(*devmode) > static_cast<uint32_t>(size))
        return {};
    return buffer;
}

void CDocEvent::FetchRendererDevmode(bool keep)
{
    if (const std::vector<BYTE> answer = AskRendererDevmode(); !answer.empty()) {
        (void)SetDevmode(reinterpret_cast<const DEVMODEW*>(answer.data()), keep);
        return;
    }
    // A refused fetch leaves the copy held (that of CREATEDCPRE before any fetch); its settings
    // still serve the document, as a fetched copy's would.
    if (!keep && m_privatePart == nullptr)
        LocateHeldPrivatePart();
}

void CDocEvent::TakeRendererSettings()
{
    // The DEVMODE is fetched and bound before the settings are asked for, so that the pairs are
    // applied on top of it. OnStartDoc sets this flag itself, which spares a second fetch.
    if (!m_rendererDevmodeTaken) {
        FetchRendererDevmode(false);
        (void)BindModel();
        m_rendererDevmodeTaken = true;
    }
    if (m_rendererSettingsTaken)
        return;
    const uint32_t query[2] = {kModeSettings, 0};
    const int size = SendEscape(kEscapeQpdMode, sizeof(query), query, 0, nullptr);
    // Returning here leaves the flag unset, so the next call asks again. Once the second escape
    // has been sent, the flag is set even if its answer was unusable.
    if (size < 1 || static_cast<uint32_t>(size) > kMaxRendererSettings)
        return;
    std::vector<BYTE> pairs(static_cast<size_t>(size), 0);
    const int got = SendEscape(kEscapeQpdMode, sizeof(query), query, size, pairs.data());
    // Only an answer that fits the buffer is applied, so the pairs are not read past its end.
    if (got >= 1 && got <= size)
        ApplyNameValuePairs(&m_model, static_cast<DWORD>(got), pairs.data());
    m_rendererSettingsTaken = true;
}

bool CDocEvent::IsPrintHost()
{
    // 0 means not yet determined, 1 no and 2 yes, so the host is looked up once per object.
    if (m_printHostState == 0)
        m_printHostState = IsHostSplwow64() ? 2 : 1;
    return m_printHostState == 2;
}

bool CDocEvent::IsDeviceKeyTrue(IDeviceModelMgr& model, const std::string& name)
{
    std::string value;
    // The name is wrapped as a description keyword: "CapSupport_DOCMON" is looked up as
    // "*CapSupport_DOCMON:". A missing key or any value but exactly "True" counts as false.
    return model.GetDescriptionValue("*" + name + ":", value) == S_OK && value == "True";
}

uint32_t CDocEvent::QueryMode(uint32_t subCode)
{
    const uint32_t query[2] = {subCode, 0};
    uint32_t answer[2] = {};
    // A refused query gives 0, which callers cannot tell from an answer of 0.
    if (SendEscape(kEscapeQpdMode, sizeof(query), query, sizeof(answer), answer) <= 0)
        return 0;
    return answer[0];
}

bool CDocEvent::ReadOption(const std::string& feature, std::string& option)
{
    return m_model.GetCurrentOptionString(feature, option) == S_OK;
}

int32_t CDocEvent::PrepareAccounting()
{
    // The qualification is needed: inside the class the plain name finds this method, which takes
    // no argument.
    return Qvpf::PrepareAccounting(*this);
}

int32_t CDocEvent::OnCreateDCPre(ULONG inSize, PVOID in, ULONG, PVOID)
{
    const auto* pre = static_cast<const DOCEVENT_CREATEDCPRE*>(in);
    // A DEVMODE without private bytes is ignored, as it carries none of the driver's settings. The
    // answer is 1 in either case.
    if (pre != nullptr && inSize >= sizeof(DOCEVENT_CREATEDCPRE) && pre->pdm != nullptr &&
        pre->pdm->dmDriverExtra > 0)
        (void)SetDevmode(pre->pdm, true);
    return 1;
}

int32_t CDocEvent::OnCreateDCPost(ULONG, PVOID, ULONG, PVOID)
{
    return 1;
}

int32_t CDocEvent::OnResetDCPre(ULONG, PVOID, ULONG, PVOID)
{
    return 0;
}

int32_t CDocEvent::OnResetDCPost(ULONG, PVOID, ULONG, PVOID)
{
    if (m_rendererDevmodeTaken) {
        // Only a mark is set here; OnEndPage does the fetch through RefreshStaleDevmode.
        m_devmodeStale = true;
    } else {
        // When the renderer reports a running document, its settings replace those held and the
        // hand-over becomes deferred. Otherwise the private settings held are kept, and only the
        // public part is taken over if the sizes agree.
        if (QueryMode(kModeDocumentRunning) == 1) {
            m_rendererDevmodeTaken = true;
            m_handOverMode = kHandOverDeferred;
            FetchRendererDevmode(false);
        } else {
            FetchRendererDevmode(true);
        }
        (void)BindModel();
    }
    if (!m_jobStarted)
        return 1;
    int32_t result = 1;
    // In deferred mode the job data is sent from here too, for ordinary documents only. An
    // unreadable job type gives -1 but still lets the form check below run; a failed send returns
    // at once.
    if (m_handOverMode == kHandOverDeferred && !IsPrintHost()) {
        int32_t createJob = 0;
        if (m_model.GetCurrentOptionInt("DocEventCreateJobType", createJob) != S_OK)
            result = -1;
        else if (createJob == 0 && SendJobData() == -1)
            return -1;
    }
    std::string pdl;
    if (ReadOption("PDLKind", pdl) && pdl != "PCL" &&
        IsFormJobOnSharedPrinter(*this)) {
        const uint32_t disable = 1;
        if (SendEscape(kRdkEscDisableFormFile, sizeof(disable), &disable, 0, nullptr) <= 0)
            result = -1;
    }
    return result;
}

bool CDocEvent::IsOrdinaryDocument()
{
    // A side job's DEVMODE says 1; one that cannot be read is taken as an ordinary document.
    int32_t createJob = 0;
    return m_model.GetCurrentOptionInt("DocEventCreateJobType", createJob) != S_OK ||
           createJob == 0;
}

int32_t CDocEvent::OnStartDoc(ULONG, PVOID, ULONG, PVOID)
{
    // State of the previous document is cleared first, so that a failure later in this method
    // cannot leave it in force.
    m_jobStarted = false;
    m_rendererSettingsTaken = false;
    // Set ahead of the fetch below, so that from now on a reset only marks the copy stale.
    m_rendererDevmodeTaken = true;
    m_devmodeStale = false;
    // Passing false forgets the earlier job's file without deleting it.
    DropJobDataFile(false);
    m_lastRoute.clear();
    CDocPropFile(m_printer).Cleanup();
    const uint32_t start[2] = {1, 0};
    (void)SendEscape(kEscapeQpdStart, sizeof(start), start, 0, nullptr);
    m_handOverMode = kHandOverNotified;
    FetchRendererDevmode(false);
    int32_t result = BindModel();
    m_jobInfo.SetModel(&m_model);
    m_jobInfo.SetUtf8(IsPjlUtf8On(&m_model));
    // An ordinary document answers with the result of its prompts and, if that is 1, of the
    // print-time checks. A side job skips both and answers with BindModel's result.
    if (IsOrdinaryDocument()) {
        (void)DetermineJobType();
        result = PrepareAccounting();
        if (result == 1)
            result = RunPrintTimeChecks(*this);
    }
    return result;
}

int32_t CDocEvent::OnStartDocPost(ULONG inSize, PVOID in, ULONG, PVOID)
{
    m_handOverMode = QueryMode(kModeDocumentStarted) == 2 ? kHandOverDeferred : kHandOverDirect;
    // The job ID is the first four bytes of the input; with a shorter one the old value stays.
    if (inSize >= 4 && in != nullptr)
        std::memcpy(&m_jobId, in, 4);
    if (IsOrdinaryDocument()) {
        // Nothing has been handed over yet, so this failure has no job file to remove, unlike
        // those below.
        if (!ConfirmFormJob(*this))
            return -1;
        (void)FillJobInfo(static_cast<DWORD>(m_jobId));
        RunDocumentMonitor(*this);
        char clientId[kJobClientIdChars] = {};
        if (GetJobClientIdOfModel(&m_model, m_printer, clientId) != 0)
            (void)m_jobInfo.SetText(JobInfoId::kJobClientId, clientId);
        // Sent only after the form check, the document monitor and the client ID, since each of
        // them can still stop the job or run ahead of its hand-over.
        if (SendJobData() == -1)
            return FailAfterHandOver();
        if (std::string launch; ReadOption("LaunchWebBrowser", launch) && launch == "On")
            (void)OpenSpecifiedUrl(*this);
    }
    // From here on OnResetDCPost also does its job-related part.
    m_jobStarted = true;
    // The two names are checked only when this setting is "On"; an unreadable name counts as
    // invalid.
    if (std::string check; ReadOption("pfsst_RE4520", check) && check == "On") {
        if (!IsTextSettingValid("OMRUName") || !IsTextSettingValid("TAVIName"))
            return FailAfterHandOver();
    }
    return 1;
}

int32_t CDocEvent::FailAfterHandOver()
{
    // The application's StartDoc fails: the job's file would only wait in the temporary folder.
    DropJobDataFile(true);
    return -1;
}

void CDocEvent::DropJobDataFile(bool remove)
{
    if (remove && !m_jobDataFile.empty())
        (void)DeleteFileW(m_jobDataFile.c_str());
    m_jobDataFile.clear();
}

bool CDocEvent::IsTextSettingValid(const std::string& feature)
{
    std::u16string value;
    if (m_model.GetCurrentOptionW(feature, value) != S_OK)
        return false;
    return CCheckStringCode(&m_model, feature).IsValid(value);
}

int32_t CDocEvent::OnStartPage(ULONG, PVOID, ULONG, PVOID)
{
    return 0;
}

int32_t CDocEvent::OnEndPage(ULONG, PVOID, ULONG, PVOID)
{
    RefreshStaleDevmode();
    return 1;
}

void CDocEvent::RefreshStaleDevmode()
{
    if (!m_devmodeStale)
        return;
    FetchRendererDevmode(false);
    (void)BindModel();
    // Cleared even if the renderer refused the fetch, so there is no new attempt until the next
    // reset.
    m_devmodeStale = false;
}

int32_t CDocEvent::OnEscape(ULONG inSize, PVOID in, ULONG, PVOID)
{
    const auto* escape = static_cast<const DOCEVENT_ESCAPE*>(in);
    if (escape == nullptr || inSize < sizeof(DOCEVENT_ESCAPE) || escape->cjInput < 0 ||
        (escape->cjInput > 0 && escape->pvInData == nullptr))
        return 0;
    // The query service answers in the sender's buffer, within the size the escape gives.
    const std::span<BYTE> request(static_cast<BYTE*>(escape->pvInData),
                                  static_cast<size_t>(escape->cjInput));
    // The first escape only opens the session and later ones are dispatched to it. If opening
    // fails, the next escape tries again.
    if (!m_query) {
        m_query = CreateDdmQuerySession(m_printer, m_coreHelper, escape->iEscape, request);
        return m_query ? 1 : 0;
    }
    return DispatchDdmQuery(*m_query, m_coreHelper, escape->iEscape, request,
                            m_driverKind == kKindPostScript)
               ? 1
               : 0;
}

int32_t CDocEvent::OnAbortDoc(ULONG, PVOID, ULONG, PVOID)
{
    return 0;
}

int32_t CDocEvent::OnEndDoc(ULONG, PVOID, ULONG, PVOID)
{
    return 0;
}

int32_t CDocEvent::OnEndDocPost(ULONG, PVOID, ULONG, PVOID)
{
    return 0;
}

int32_t CDocEvent::OnDeleteDC(ULONG, PVOID, ULONG, PVOID)
{
    return 0;
}

} // namespace Qvpf
