// The job data of a document and the route it takes to the rendering plug-in: by escape, as the
// job's job-data file, or through a side job.
#include <vector>

#include "core/jobcontrol/CRenderSendData.h"
#include "core/util/HostInfo.h"
#include "core/util/PrinterData.h"
#include "core/util/SpoolerInfo.h"
#include "ui/docevent/CDocEvent.h"
#include "ui/docevent/PrintTimeChecks.h"
#include "ui/docevent/SideJob.h"
#include "ui/fax/CFaxCoverSheetJobGenerator.h"
#include "platform/WinSpool.h"

namespace Qvpf {

namespace {

// Gathers the job data of a document into one container and sends it by the first route that is
// open. SendJobData lets the Add methods append their tagged items, then passes the container to
// SendContainer. That method tries the escape first, then the job-data file, then the side job,
// and notes its choice in m_lastRoute. The choice depends on m_handOverMode, so the mode must be
// settled before the data is sent.
bool IsVistaOrLater()
{
    // The system version cannot change while the process runs, so it is asked for once and the
    // answer kept.
    static const bool answer = IsOsVersionAtLeast(6);
    return answer;
}

} // namespace

// The results of the steps are dropped: a document without feature pairs or a fax cover sheet
// still sends the items it has, and the caller gets 1.
int32_t CDocEvent::SendJobData()
{
    CRenderSendData container;
    (void)AddJobInfo(container);
    (void)AddFeaturePairs(container);
    (void)AddFaxCoverSheet(container);
    (void)SendContainer(container);
    return 1;
}

int32_t CDocEvent::AddJobInfo(CRenderSendData& container)
{
    std::vector<BYTE> packet(JobInfoPacketSize(m_jobInfo), 0);
    // The item's length is the count the writer reports, not the size of the buffer.
    const uint32_t written = WriteJobInfoPacket(m_jobInfo, packet);
    (void)container.AddItem(JobDataTag::kJobInfo, written, packet.data());
    return 1;
}

// Builds a list of zero-terminated names and options, closed by one more zero. A single pair of
// Duplex and None takes 6 + 1 + 4 + 1 bytes plus the closing zero, 13 in all.
bool CDocEvent::CollectFeaturePairs(std::vector<BYTE>& pairs)
{
    pairs.clear();
    std::vector<std::string> names;
    if (m_model.GetFeatureNames(names) != S_OK)
        return false;
    for (const std::string& name : names) {
        std::vector<std::string> kind;
        if (m_model.GetFeatureAttribute(name, "*OEMDataType:", kind) != S_OK || kind.empty())
            continue;
        // A feature travels when its data type is OEMDM, or when it is EXTERNAL_PRINTERDATA and
        // its first property is DEVICE_OPTIONS. Features whose option cannot be read are left out
        // whole, so names and options stay paired.
        bool wanted = kind[0] == "OEMDM";
        if (!wanted && kind[0] == "EXTERNAL_PRINTERDATA") {
            std::vector<std::string> property;
            wanted = m_model.GetFeatureAttribute(name, "*FeatureProperty:", property) == S_OK &&
                     !property.empty() && property[0] == "DEVICE_OPTIONS";
        }
        std::string option;
        if (!wanted || !ReadOption(name, option))
            continue;
        pairs.insert(pairs.end(), name.begin(), name.end());
        pairs.push_back(0);
        pairs.insert(pairs.end(), option.begin(), option.end());
        pairs.push_back(0);
    }
    // Without this test a list holding nothing but its closing zero would be sent.
    if (pairs.empty())
        return false;
    pairs.push_back(0);
    return true;
}

int32_t CDocEvent::AddFeaturePairs(CRenderSendData& container)
{
    std::vector<BYTE> pairs;
    if (!CollectFeaturePairs(pairs))
        return -1;
    (void)container.AddItem(JobDataTag::kFeaturePairs, static_cast<uint32_t>(pairs.size()),
                            pairs.data());
    return 1;
}

int32_t CDocEvent::AddFaxCoverSheet(CRenderSendData& container)
{
    // The -1 means that no item was added; SendJobData carries on without it.
    if (m_faxCoverSheet.Empty() || m_faxCoverSheet.CoverWanted() == 0)
        return -1;
    CPrintTimeMessageContext context(*this);
    CFaxCoverSheetJobGenerator<CDeviceModelMgr> generator;
    const PdlBuffer page =
        generator.Generate(context.Data(), m_printer, m_faxCoverSheet, DevmodeCopy());
    // The whole record travels, header included.
    (void)container.AddItem(JobDataTag::kFaxCoverSheet,
                            static_cast<uint32_t>(page.Record().size()), page.Record().data());
    return 1;
}

int32_t CDocEvent::SendContainer(CRenderSendData& container)
{
    uint32_t size = 0;
    const BYTE* block = nullptr;
    if (container.Serialize(&size, &block) == 0)
        return 1;
    // Only a deferred document on a print host is barred from the escape by its mode. A deferred
    // document elsewhere still uses it when the page order allows.
    if (!(IsPrintHost() && m_handOverMode == kHandOverDeferred) && IsEscapeRouteSafe()) {
        (void)SendEscape(kEscapeQpdJobData, static_cast<int>(size), block, 0, nullptr);
        m_lastRoute = "escape";
        return 1;
    }
    if (IsJobDataFileAllowed()) {
        std::u16string path;
        // A file that cannot be written does not end the hand-over: control falls through to the
        // side job. The path is kept so that the file can be removed if the document fails later.
        if (WriteJobDataFile(m_printer, static_cast<DWORD>(m_jobId), {block, size}, &path)) {
            m_jobDataFile = path;
            m_lastRoute = "file";
            return 1;
        }
    }
    m_lastRoute = "side job";
    SideJobRequest request{m_printer, m_driverKind, m_jobId, DevmodeCopy()};
    (void)SendJobDataBySideJob(request, size, block);
    return 1;
}

// A page language other than PS settles the answer at once. For PS, or when the language cannot be
// read, back-to-front pages or an image order other than Regular_Horz close the route; an order
// that cannot be read does not.
bool CDocEvent::IsEscapeRouteSafe()
{
    std::string value;
    if (ReadOption("PDLKind", value) && value != "PS")
        return true;
    bool safe = true;
    if (ReadOption("PageOrderEx", value) && value == "BackToFront")
        safe = false;
    if (ReadOption("ImageOrderEx", value) && value != "Regular_Horz")
        safe = false;
    return safe;
}

bool CDocEvent::IsJobDataFileAllowed()
{
    // The checks below matter only to a deferred document.
    if (m_handOverMode != kHandOverDeferred)
        return true;
    PrinterInfoBuffer info;
    info.printer = m_printer;
    info.level = 5;
    if (LoadPrinterInfo(info) && info.As<PRINTER_INFO_5W>() != nullptr) {
        const DWORD attributes = info.As<PRINTER_INFO_5W>()->Attributes;
        // The file is ruled out here only for a printer that is both shared and a network printer.
        // One with just the shared bit passes, since its network test gives 0.
        if ((attributes & PRINTER_ATTRIBUTE_SHARED) == 0 ||
            (attributes & PRINTER_ATTRIBUTE_NETWORK) == 0)
            return true;
    }
    if (!IsVistaOrLater())
        return false;
    DWORD despooling = 0;
    // A missing value counts like 0 and allows the file; any other number forbids it.
    if (!GetPrinterDataDword(m_printer, u"", u"EMFDespoolingSetting", despooling))
        return true;
    return despooling == 0;
}

} // namespace Qvpf
