// The Unidrv document events.
#include "ui/docevent/CDocEventPCLRDK.h"

#include <cstring>

#include "core/features/SettingSwitches.h"
#include "core/jobcontrol/CRenderSendData.h"
#include "ui/docevent/PrintTimeChecks.h"
#include "platform/WinGdi.h"

namespace Qvpf {

namespace {

// Handles the Unidrv side of a document: it collects what the renderer knows at the start, adds it
// to the job data, and draws watermark, header and footer at the end of pages and of the document.
// The start events fill the document name, the status block and the renderer's blocks, which later
// steps read. Header and footer work shares one context, whose pointers are renewed through
// EnsureContext before each use. Drawing is framed by escapes that switch a renderer mode on and
// must switch it off again.
constexpr size_t kDocumentNameChars = 260;

// The page information is read as 32-bit words, so index 2 means bytes 8 to 11. The copy avoids an
// unaligned read; the index is not checked and must lie inside the block.
bool PageFlag(std::span<const BYTE, kPageInfoSize> info, size_t index)
{
    uint32_t value = 0;
    std::memcpy(&value, info.data() + 4 * index, 4);
    return value != 0;
}

} // namespace

CDocEventPCLRDK::CDocEventPCLRDK(HANDLE printer, int32_t driverKind)
    : CDocEvent(printer, driverKind)
{}

CDocEventPCLRDK::~CDocEventPCLRDK() = default;

BYTE* CDocEventPCLRDK::GetPrivateDevmode()
{
    const uint32_t core = GetPrivateDevmodeSize();
    const DEVMODEW* devmode = DevmodeCopy();
    if (devmode == nullptr || devmode->dmDriverExtra <= 10)
        return nullptr;
    return LocatePrivatePart(core);
}

// The core driver's size is the 16-bit word at offset 8 of the private bytes. With a dmSize of 220
// that is bytes 228 and 229 of the copy, which is why dmDriverExtra must exceed 10. The answer 0
// means there is no such part.
uint32_t CDocEventPCLRDK::GetPrivateDevmodeSize()
{
    const DEVMODEW* devmode = DevmodeCopy();
    if (devmode == nullptr || devmode->dmDriverExtra <= 10)
        return 0;
    uint16_t size = 0;
    std::memcpy(&size, Devmode().data() + devmode->dmSize + 8, 2);
    return size;
}

// The context is created once and then kept, so its document name and record last from one event
// to the next, while its pointers are renewed on each call.
HeaderFooterContext& CDocEventPCLRDK::EnsureContext()
{
    if (!m_context)
        m_context = std::make_unique<HeaderFooterContext>();
    RefreshContext();
    return *m_context;
}

// Needs an existing context. The DEVMODE copy can be replaced between events, which would leave an
// old pointer dangling.
void CDocEventPCLRDK::RefreshContext()
{
    m_context->model = &Model();
    m_context->description = Model().GetDeviceDescription();
    m_context->devmode = DevmodeCopy();
    m_context->printer = Printer();
}

int32_t CDocEventPCLRDK::OnResetDCPost(ULONG inSize, PVOID in, ULONG outSize, PVOID out)
{
    const int32_t result = CDocEvent::OnResetDCPost(inSize, in, outSize, out);
    // A reset in the middle of a job gets the header and footer record again. Before the job
    // starts, or without a context, there is nothing to repeat.
    if (JobStarted() && m_context) {
        if (SendEscape(kRdkEscSetHeaderFooter, kHeaderFooterRecordSize, m_context->record, 0,
                       nullptr) < 1)
            return -1;
    }
    return result;
}

int32_t CDocEventPCLRDK::OnStartDoc(ULONG inSize, PVOID in, ULONG outSize, PVOID out)
{
    const int32_t result = CDocEvent::OnStartDoc(inSize, in, outSize, out);
    HeaderFooterContext& context = EnsureContext();
    context.documentName.clear();
    // The input holds a pointer to the application's DOCINFOW.
    const DOCINFOW* doc = nullptr;
    // The input must be large enough for the pointer itself, not for the structure it points to.
    if (in != nullptr && inSize >= sizeof(doc))
        std::memcpy(&doc, in, sizeof(doc));
    if (doc != nullptr && doc->lpszDocName != nullptr) {
        const std::u16string_view name(doc->lpszDocName);
        context.documentName = name.substr(0, kDocumentNameChars);
    }
    // Cleared first, so that a failed escape leaves zeros and not the status of the previous
    // document.
    m_status.fill(0);
    (void)SendEscape(kRdkEscGetPescStatus, 0, nullptr, kStatusBlockSize, m_status.data());
    return result;
}

// Asks twice with the same escape: selector 0 for the size, selector 1 for the bytes. The output
// is extended only when both succeed, so a refusal leaves it as it was.
void CDocEventPCLRDK::TakeRendererBlock(int escape, std::vector<BYTE>& out)
{
    uint16_t selector = 0;
    uint32_t size = 0;
    // The size comes from the renderer and is bounded before it is used to allocate.
    if (SendEscape(escape, sizeof(selector), &selector, sizeof(size), &size) <= 0 || size == 0 ||
        size > kMaxRendererBlock)
        return;
    std::vector<BYTE> data(size, 0);
    selector = 1;
    if (SendEscape(escape, sizeof(selector), &selector, static_cast<int>(size), data.data()) > 0)
        out.insert(out.end(), data.begin(), data.end());
}

int32_t CDocEventPCLRDK::OnStartDocPost(ULONG inSize, PVOID in, ULONG outSize, PVOID out)
{
    // Each document's own: a second document of the device context must not carry the first's.
    m_markingData.clear();
    m_jobOwner.clear();
    // Both blocks are fetched ahead of the base handler, so they are in place for anything it
    // does; SendJobData packs the job owner.
    TakeRendererBlock(kRdkEscGetGmbData, m_markingData);
    TakeRendererBlock(kRdkEscGetJobOwnerInfo, m_jobOwner);
    const int32_t result = CDocEvent::OnStartDocPost(inSize, in, outSize, out);
    // The refusal needs a base handler that succeeded, a print host, a document that is not
    // deferred, and a watermark or a header or footer to draw.
    if (result == -1 || !IsPrintHost() || HandOverMode() == kHandOverDeferred ||
        (!HasWatermark(&Model()) && !HasHeaderFooterPrint(&Model())))
        return result;
    // The renderer already renders directly: the page extras drawn here would be lost.
    ShowPrintHostRefusal(*this);
    // The base handler may already have handed over the data, so its job-data file is removed
    // along with the failure.
    return FailAfterHandOver();
}

int32_t CDocEventPCLRDK::OnEndPage(ULONG inSize, PVOID in, ULONG outSize, PVOID out)
{
    (void)CDocEvent::OnEndPage(inSize, in, outSize, out);
    // The renderer's settings are taken before drawing, because the extras are drawn from the
    // model and the DEVMODE.
    TakeRendererSettings();
    return DrawPageExtras(false);
}

int32_t CDocEventPCLRDK::OnEndDoc(ULONG, PVOID, ULONG, PVOID)
{
    // Extras at the end are drawn only when the renderer's DEVMODE was taken; otherwise the event
    // just succeeds.
    return RendererDevmodeTaken() ? DrawPageExtras(true) : 1;
}

// False means that the renderer refused the switch. StartPage has been called by then, so the
// caller must still call CloseExtraPage.
bool CDocEventPCLRDK::OpenExtraPage()
{
    (void)StartPage(Dc());
    const uint32_t on = 1;
    return SendEscape(kRdkEscGetSetCallStartPage, sizeof(on), &on, 0, nullptr) > 0;
}

// Undoes OpenExtraPage: the page is ended first, then the switch is set back to 0.
void CDocEventPCLRDK::CloseExtraPage()
{
    (void)EndPage(Dc());
    const uint32_t off = 0;
    (void)SendEscape(kRdkEscGetSetCallStartPage, sizeof(off), &off, 0, nullptr);
}

// Paints between mode 1 and mode 0. The answer is 1 only when the painting and the switch back
// both succeed.
int32_t CDocEventPCLRDK::DrawWatermark(std::span<const BYTE, kPageInfoSize> pageInfo)
{
    uint32_t mode = 1;
    uint32_t answer = 0;
    if (SendEscape(kRdkEscGetSetStampMode, sizeof(mode), &mode, sizeof(answer), &answer) <= 0) {
        // Mode 0 is sent even though mode 1 failed, so that the renderer is not left in stamp
        // mode.
        mode = 0;
        (void)SendEscape(kRdkEscGetSetStampMode, sizeof(mode), &mode, sizeof(answer), &answer);
        return -1;
    }
    const bool drawn = DocEventSeams::PaintPageWatermark(&Model(), DevmodeCopy(), Dc(), pageInfo);
    // Sent whether or not the painting worked, as later output would otherwise fall under stamp
    // mode.
    mode = 0;
    const bool ended =
        SendEscape(kRdkEscGetSetStampMode, sizeof(mode), &mode, sizeof(answer), &answer) > 0;
    return drawn && ended ? 1 : -1;
}

int32_t CDocEventPCLRDK::DrawPageExtras(bool endOfDocument)
{
    if (Dc() == nullptr)
        return -1;
    std::array<BYTE, kPageInfoSize> info{};
    const uint32_t when = endOfDocument ? 1 : 0;
    // No page information means nothing to draw, which is not an error.
    if (SendEscape(kRdkEscGetPageInfo, sizeof(when), &when, kPageInfoSize, info.data()) <= 0)
        return 1;
    int32_t result = 1;
    bool extraOpen = false;
    if (HasWatermark(&Model())) {
        // Word 1 asks for a watermark without a new page, even at the end of the document. Word 0
        // asks for one that needs an extra page there.
        if (PageFlag(info, 1))
            result = DrawWatermark(info);
        if (PageFlag(info, 0)) {
            if (endOfDocument) {
                extraOpen = true;
                if (!OpenExtraPage()) {
                    CloseExtraPage();
                    return result;
                }
            }
            result = DrawWatermark(info);
        }
    }
    if (PageFlag(info, 2)) {
        HeaderFooterContext& context = EnsureContext();
        // Watermark and header share one extra page. With words 0 and 2 both set at the end, the
        // page is opened above and not again here, and is closed once below.
        if (endOfDocument && !extraOpen) {
            extraOpen = true;
            if (!OpenExtraPage()) {
                CloseExtraPage();
                return result;
            }
        }
        result = DocEventSeams::DrawHeaderFooter(context, Dc(), info, endOfDocument);
    }
    if (extraOpen)
        CloseExtraPage();
    return result;
}

// Repeats the base class's items and adds the Unidrv ones before the single send, since the
// container goes out as a whole.
int32_t CDocEventPCLRDK::SendJobData()
{
    CRenderSendData container;
    (void)AddJobInfo(container);
    (void)AddFeaturePairs(container);
    (void)AddFaxCoverSheet(container);
    HeaderFooterContext& context = EnsureContext();
    // The record must be filled before it is added. It stays in the context, from where
    // OnResetDCPost sends it again.
    DocEventSeams::FillHeaderFooterRecord(context);
    (void)container.AddItem(JobDataTag::kHeaderFooter, kHeaderFooterRecordSize, context.record);
    const int32_t marking = DocEventSeams::AddMarkingData(*this, container);
    (void)container.AddItem(JobDataTag::kStatus, kStatusBlockSize, m_status.data());
    if (!m_jobOwner.empty())
        (void)container.AddItem(JobDataTag::kJobOwner, static_cast<uint32_t>(m_jobOwner.size()),
                                m_jobOwner.data());
    (void)SendContainer(container);
    // A failure with the marking data is reported only after the container has gone out with the
    // other items.
    return marking == -1 ? -1 : 1;
}

} // namespace Qvpf
