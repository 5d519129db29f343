// The document-event object of one printer handle: the DEVMODE in force, a model bound to it, the
// job information of the current document, and the private escapes that tell the rendering
// plug-in about the document and hand it the job data.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/jobcontrol/JobInfoBlock.h"
#include "core/manager/CDeviceModelMgr.h"
#include "ui/fax/FaxAddressRecord.h"
#include "platform/WinGdi.h"
#include "platform/WinPrintCore.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class CDdmQuerySession;
class CDeviceDescription_PlugIn;
class CRenderSendData;

// Private escapes of the two plug-ins.
inline constexpr int kEscapeQpdJobData = 0x5150446A;  // 'QPDj': the job-data container
inline constexpr int kEscapeQpdStart = 0x5150446C;    // 'QPDl': job data will come
inline constexpr int kEscapeQpdMode = 0x5150446D;     // 'QPDm': sub-code, 0
inline constexpr int kEscapeQpdSideJob = 0x5150446E;  // 'QPDn': the job-data file's name
inline constexpr int kEscapeQpdPsInject = 0x5150446F; // 'QPDo': PostScript injection
inline constexpr int kRdkEscDisableFormFile = 0x502B;

// 'QPDm' sub-codes.
inline constexpr uint32_t kModeDocumentStarted = 2; // answer 2: not yet started there
inline constexpr uint32_t kModeUnidrvDevmode = 3;
inline constexpr uint32_t kModePsDevmode = 4;
inline constexpr uint32_t kModeSettings = 5;
inline constexpr uint32_t kModeDocumentRunning = 6; // answer 1: running

// Smallest DEVMODE taken from the renderer: its public part.
inline constexpr uint32_t kPublicDevmodeSize = 220;
// Largest one: the renderer's answer is outside input.
inline constexpr uint32_t kMaxRendererDevmode = 0x10000 + kPublicDevmodeSize;
// Largest settings list taken from the renderer.
inline constexpr uint32_t kMaxRendererSettings = 1u << 20;

// Filled by the credentials prompt.
struct CredentialsPromptResult
{
    char16_t userId[33] = {};
    char16_t password[179] = {};
    char16_t accountId[33] = {};
    char16_t domain[65] = {};
};

class CDocEvent
{
public:
    // Driver kinds: 1 PostScript, 3 Unidrv (2 counts as Unidrv).
    static constexpr int32_t kKindPostScript = 1;
    static constexpr int32_t kKindUnidrv = 3;
    // Hand-over modes.
    static constexpr uint8_t kHandOverNone = 0;
    static constexpr uint8_t kHandOverNotified = 1;
    static constexpr uint8_t kHandOverDirect = 2;   // the renderer takes the data by escape
    static constexpr uint8_t kHandOverDeferred = 3; // the renderer's document runs elsewhere

    CDocEvent(HANDLE printer, int32_t driverKind);
    CDocEvent(const CDocEvent&) = delete;
    CDocEvent& operator=(const CDocEvent&) = delete;
    virtual ~CDocEvent();

    virtual int32_t Dispatch(int event, HDC dc, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                             IPrintCoreHelper* coreHelper);

    // The bytes copied (dmSize + dmDriverExtra); 0 for a null DEVMODE.
    uint32_t SetDevmode(const DEVMODEW* devmode, bool keep);
    int32_t BindModel();
    void FetchRendererDevmode(bool keep);
    void TakeRendererSettings();
    [[nodiscard]] bool IsPrintHost();
    [[nodiscard]] static bool IsDeviceKeyTrue(IDeviceModelMgr& model, const std::string& name);

    // Job type and job information.
    bool DetermineJobType();
    bool FindJobType(std::string& jobType);
    bool FillJobInfo(DWORD jobId);
    bool FillJobDestination();
    bool ApplyDefaultOutputMethod();

    // The job-data hand-over.
    virtual int32_t SendJobData();
    virtual int32_t AddJobInfo(CRenderSendData& container);
    virtual bool CollectFeaturePairs(std::vector<BYTE>& pairs);
    virtual int32_t AddFeaturePairs(CRenderSendData& container);
    virtual int32_t AddFaxCoverSheet(CRenderSendData& container);
    virtual int32_t SendContainer(CRenderSendData& container);
    [[nodiscard]] bool IsEscapeRouteSafe();
    [[nodiscard]] bool IsJobDataFileAllowed();

    // State for the derived classes, the seams and the tests.
    [[nodiscard]] HANDLE Printer() const { return m_printer; }
    [[nodiscard]] HDC Dc() const { return m_dc; }
    [[nodiscard]] int32_t DriverKind() const { return m_driverKind; }
    [[nodiscard]] CDeviceModelMgr& Model() { return m_model; }
    [[nodiscard]] JobInfoBlock& JobInfo() { return m_jobInfo; }
    [[nodiscard]] const std::vector<BYTE>& Devmode() const { return m_devmode; }
    [[nodiscard]] DEVMODEW* DevmodeCopy();
    [[nodiscard]] BYTE* PrivatePart() const { return m_privatePart; }
    [[nodiscard]] uint8_t HandOverMode() const { return m_handOverMode; }
    [[nodiscard]] bool RendererDevmodeTaken() const { return m_rendererDevmodeTaken; }
    [[nodiscard]] bool DevmodeStale() const { return m_devmodeStale; }
    [[nodiscard]] bool JobStarted() const { return m_jobStarted; }
    [[nodiscard]] bool JobTypeFixed() const { return m_jobTypeFixed; }
    [[nodiscard]] int32_t JobId() const { return m_jobId; }
    [[nodiscard]] const std::u16string& JobDataFilePath() const { return m_jobDataFile; }
    void SetCredentials(const CredentialsPromptResult& credentials);
    // The record the credentials prompt fills, and whether it was filled for this document.
    [[nodiscard]] CredentialsPromptResult& Credentials() { return m_credentials; }
    void SetCredentialsCaptured(bool captured) { m_credentialsCaptured = captured; }
    [[nodiscard]] bool CredentialsCaptured() const { return m_credentialsCaptured; }
    // The fax library's cover-sheet record of this document, filled when the cover sheet is
    // supported.
    [[nodiscard]] FaxCoverSheetData& FaxCoverSheet() { return m_faxCoverSheet; }
    // The route of the last hand-over: "escape", "file", "side job" or empty.
    [[nodiscard]] const std::string& LastRoute() const { return m_lastRoute; }
    [[nodiscard]] CDdmQuerySession* QuerySession() const { return m_query.get(); }

    // Every escape to the rendering plug-in goes through here: ExtEscape on the device context.
    virtual int SendEscape(int escape, int inSize, const void* in, int outSize, void* out);

protected:
    virtual int32_t OnCreateDCPre(ULONG inSize, PVOID in, ULONG outSize, PVOID out);
    virtual int32_t OnCreateDCPost(ULONG inSize, PVOID in, ULONG outSize, PVOID out);
    virtual int32_t OnResetDCPre(ULONG inSize, PVOID in, ULONG outSize, PVOID out);
    virtual int32_t OnResetDCPost(ULONG inSize, PVOID in, ULONG outSize, PVOID out);
    virtual int32_t OnStartDoc(ULONG inSize, PVOID in, ULONG outSize, PVOID out);
    virtual int32_t OnStartDocPost(ULONG inSize, PVOID in, ULONG outSize, PVOID out);
    virtual int32_t OnStartPage(ULONG inSize, PVOID in, ULONG outSize, PVOID out);
    virtual int32_t OnEndPage(ULONG inSize, PVOID in, ULONG outSize, PVOID out);
    virtual int32_t OnEscape(ULONG inSize, PVOID in, ULONG outSize, PVOID out);
    virtual int32_t OnAbortDoc(ULONG inSize, PVOID in, ULONG outSize, PVOID out);
    virtual int32_t OnEndDoc(ULONG inSize, PVOID in, ULONG outSize, PVOID out);
    virtual int32_t OnEndDocPost(ULONG inSize, PVOID in, ULONG outSize, PVOID out);
    virtual int32_t OnDeleteDC(ULONG inSize, PVOID in, ULONG outSize, PVOID out);

    // The plug-in's private part in the DEVMODE copy, or null; read only inside the copy.
    [[nodiscard]] virtual BYTE* GetPrivateDevmode() = 0;
    // The core driver's own private part's size in the copy.
    [[nodiscard]] virtual uint32_t GetPrivateDevmodeSize() = 0;
    // The 'QPDm' sub-code of the DEVMODE: 3 Unidrv, 4 PostScript.
    [[nodiscard]] virtual uint32_t GetDriverKind() = 0;
    virtual int32_t PrepareAccounting();

    // The plug-in's part behind a core part of `coreSize` bytes: taken only when its size word
    // and signature lie inside the copy and the size it gives fits there too.
    [[nodiscard]] BYTE* LocatePrivatePart(uint32_t coreSize);
    // A 'QPDm' query with an 8-byte answer; 0 when the escape fails.
    uint32_t QueryMode(uint32_t subCode);
    // The feature's current option; false when it cannot be read.
    [[nodiscard]] bool ReadOption(const std::string& feature, std::string& option);
    // Not a side job: DocEventCreateJobType 0, or unreadable.
    [[nodiscard]] bool IsOrdinaryDocument();
    // -1, removing the job-data file this document wrote.
    int32_t FailAfterHandOver();
    void DropJobDataFile(bool remove);
    void RefreshStaleDevmode();

    uint8_t m_handOverMode = kHandOverNone;
    bool m_rendererDevmodeTaken = false;

private:
    [[nodiscard]] bool IsTextSettingValid(const std::string& feature);
    // The renderer's DEVMODE when both requests answer one whose own sizes fit; else empty.
    [[nodiscard]] std::vector<BYTE> AskRendererDevmode();
    // Finds the plug-in's part in the copy held, when its private bytes hold one.
    void LocateHeldPrivatePart();

    BYTE* m_privatePart = nullptr;
    std::vector<BYTE> m_devmode;
    HANDLE m_printer;
    HDC m_dc = nullptr;
    std::shared_ptr<const CDeviceDescription_PlugIn> m_description;
    CDeviceModelMgr m_model;
    IPrintCoreHelper* m_coreHelper = nullptr;
    bool m_jobStarted = false;
    bool m_devmodeStale = false;
    bool m_jobTypeFixed = false;
    uint8_t m_printHostState = 0; // 0 unknown, 1 no, 2 yes
    int32_t m_driverKind;
    JobInfoBlock m_jobInfo;
    CredentialsPromptResult m_credentials;
    bool m_credentialsCaptured = false;
    FaxCoverSheetData m_faxCoverSheet;
    int32_t m_jobId = 0;
    bool m_modelBound = false;
    bool m_rendererSettingsTaken = false;
    std::u16string m_jobDataFile; // written by this object for the current document
    std::string m_lastRoute;
    // The escape query service's session of this device context; null until its open request.
    std::unique_ptr<CDdmQuerySession> m_query;
};

} // namespace Qvpf
