// The OEM PDEV and its builders.
#include "render/base/COemPDEV.h"

#include <cstring>
#include <new>
#include <span>
#include <stdexcept>

#include "core/config/CLog.h"
#include "core/config/LogDumps.h"
#include "core/ddm/CDeviceModelMgrDdm.h"
#include "core/description/CCriticalSection2.h"
#include "core/description/CDXDSingleton.h"
#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "core/devmode/CDevmodeHandler.h"
#include "core/devmode/CModifyDevmode.h"
#include "core/features/SettingAdjustments.h"
#include "core/features/SettingSwitches.h"
#include "core/storage/PrivateDevmodePart.h"
#include "core/util/CQvFile.h"
#include "core/util/SpoolerInfo.h"
#include "render/base/DocumentInfoUni.h"
#include "platform/WinSync.h"

namespace Qvpf {

namespace {

// Sets up an OEM PDEV's printer, description, private DEVMODE copy and device model, and carries a
// document's state from an old PDEV to its successor on a reset. SetUpModel must run first: it
// creates the model that TakeOver reloads and that ApplyApplicationColor reads. The private part
// is measured with the PDEV's printer and description, so both are set before the copy is made,
// and the copy before the model is fed. One process-wide lock covers the copying in SetOemDevmode
// and the reload in TakeOver.
constexpr uint32_t kDriverSignature = 0x51565046; // 'QVPF'
constexpr int32_t kSizeQueryCaller = 2;

// Serialises private-part copies and settings reloads of every OEM PDEV of the process.
CCriticalSection2& OemPdevLock()
{
    // A function-local static is constructed at the first call, and the language makes that
    // construction safe between threads.
    static CCriticalSection2 lock;
    return lock;
}

// The description, when the PDEV holds the printer's already, spares the handler looking it up
// and checking its sources again.
uint32_t PrivatePartSize(HANDLE printer,
                         std::shared_ptr<const CDeviceDescription_PlugIn> description)
{
    CDevmodeHandler handler(printer, kSizeQueryCaller, std::move(description));
    return handler.GetDevmodeSize();
}

uint32_t ReadU32(const BYTE* bytes, size_t offset)
{
    // Copied bytewise because the part need not be aligned for a 32-bit read. No length is checked
    // here, so callers compare the part size first.
    uint32_t value = 0;
    std::memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

} // namespace

COemPDEVBase::COemPDEVBase() = default;

// Defined here, where the types held by unique_ptr are complete; the header only forward-declares
// some of them.
COemPDEVBase::~COemPDEVBase() = default;

void COemPDEVBase::SetDocumentInfo(std::unique_ptr<DocumentInfoUni> info)
{
    // The former document information is destroyed here, so pointers got earlier from
    // GetDocumentInfo become invalid.
    m_documentInfo = std::move(info);
}

void COemPDEVBase::SetJobDataFileWriter(std::unique_ptr<CQvFile> file)
{
    m_jobDataFileWriter = std::move(file);
}

void COemPDEVBase::KeepDriverFiles(KeptDriverFiles files, HANDLE printer)
{
    m_keptFiles = std::move(files);
    m_keptFilesPrinter = printer;
}

KeptDriverFiles COemPDEVBase::TakeDriverFiles(HANDLE printer)
{
    KeptDriverFiles files = std::move(m_keptFiles);
    // A move empties the device data pointer but leaves outputColorEnforced as it was, so the
    // whole record is reset explicitly.
    m_keptFiles = KeptDriverFiles{};
    // Files kept for printer A and asked for with B are freed, and a later request with A gets an
    // empty record too.
    if (m_keptFilesPrinter != printer)
        files = KeptDriverFiles{};
    m_keptFilesPrinter = nullptr;
    return files;
}

bool COemPDEVBase::SetOemDevmode(const BYTE* privatePart)
{
    const CCriticalSectionLock hold(OemPdevLock());
    if (privatePart == nullptr)
        return false;
    // The part's size is the printer driver's: measured once for the printer of this PDEV.
    if (m_sizeOfPart == 0 || m_sizePrinter != m_printer) {
        // Zero also stands for "not measured", so a measurement that gave 0 is tried again at the
        // next call.
        m_sizeOfPart = PrivatePartSize(m_printer, m_description);
        m_sizePrinter = m_printer;
    }
    const uint32_t size = m_sizeOfPart;
    if (size == 0)
        return false;
    // Allocated aside and swapped in last: on failure the earlier copy and its size stay together.
    std::unique_ptr<BYTE[]> copy(new (std::nothrow) BYTE[size]);
    if (!copy)
        return false;
    // The caller's part must be readable for the full measured size.
    std::memcpy(copy.get(), privatePart, size);
    m_oemDevmode = std::move(copy);
    m_oemDevmodeSize = size;
    return true;
}

bool COemPDEVBase::IsSameOemDevmode(const BYTE* other)
{
    // A size measured for another printer is not used; the fresh measurement serves this call only
    // and is not stored.
    const uint32_t size =
        m_sizePrinter == m_printer && m_sizeOfPart != 0 ? m_sizeOfPart
                                                        : PrivatePartSize(m_printer, m_description);
    auto carriesThisDriver = [&](const BYTE* part) {
        return part != nullptr && size >= kPrivatePartHeaderSize &&
               ReadU32(part, 4) == kDriverSignature &&
               ReadU32(part, 8) == PackVersionString(kDriverVersionText);
    };
    // Sizes and headers are compared before the full memcmp, so two identical parts with a foreign
    // signature or version still count as different.
    return m_oemDevmode && m_oemDevmodeSize == size && carriesThisDriver(other) &&
           carriesThisDriver(m_oemDevmode.get()) &&
           std::memcmp(other, m_oemDevmode.get(), size) == 0;
}

bool COemPDEVBase::TakeOver(COemPDEVBase* old)
{
    if (old == nullptr)
        return true;
    // How the job data comes holds across a reset inside a document or between two.
    m_escapeDelivery = old->m_escapeDelivery;
    m_createJobMode = old->m_createJobMode;
    if (!old->m_documentInfo)
        return true;
    // The old PDEV has no document information after this, even if a later step returns false.
    m_documentInfo = std::move(old->m_documentInfo);
    if (!old->m_oemDevmode)
        return true;
    (void)MoveConstraintHandler(old);
    // Null when SetUpModel has not made a model yet.
    auto* model = dynamic_cast<CDeviceModelMgr*>(GetDeviceModelMgr());
    if (model == nullptr)
        return false;
    const CCriticalSectionLock hold(OemPdevLock());
    if (model->Reinitialize(kInitModeRender) != S_OK)
        return false;
    model->LoadSettings(m_printer, 4, false, false);
    // The pairs go on last, on top of the settings just loaded from the printer.
    const std::span<const BYTE> pairs =
        m_documentInfo->jobInfo.SideBuffer(EJobInfoSide::FeaturePairs);
    if (!pairs.empty())
        ApplyNameValuePairs(model, static_cast<DWORD>(pairs.size()), pairs.data());
    return true;
}

COemPDEVUni::COemPDEVUni() = default;

COemPDEVUni::~COemPDEVUni()
{
    // Ends the model while the private copy and description it was given, both members of the
    // base, still exist.
    m_model.reset();
}

IDeviceModelMgr* COemPDEVUni::GetDeviceModelMgr()
{
    return m_model.get();
}

bool COemPDEVUni::MoveConstraintHandler(COemPDEVBase* other)
{
    auto* from =
        other != nullptr ? dynamic_cast<CDeviceModelMgr*>(other->GetDeviceModelMgr()) : nullptr;
    if (from == nullptr || !m_model)
        return false;
    return from->HandOverCstHandler(*m_model);
}

void COemPDEVUni::SetUpModel(const DEVOBJ& devobj, IPrintCoreHelperUni* coreHelper,
                             bool keepDescription)
{
    // Must be worked out before m_printer is overwritten; afterwards the handles would compare
    // equal for any printer.
    const bool kept = keepDescription && m_description && m_printer == devobj.hPrinter;
    m_printer = devobj.hPrinter;
    if (!kept) {
        try {
            m_description = CDXDSingleton::GetInstance().Get(m_printer);
        } catch (const std::invalid_argument&) {
            // A printer without a usable description does not stop the set-up; the model is then
            // given null.
            m_description.reset();
        }
    }
    (void)SetOemDevmode(static_cast<const BYTE*>(devobj.pOEMDM));
    if (!m_model)
        m_model = std::make_unique<CDeviceModelMgrDdm>();
    m_model->SetPublicDevmode(devobj.pPublicDM);
    // SetOemDevmode may have replaced the buffer, so a reused model is given the current one at
    // each set-up.
    m_model->SetPrivateDevmode(SettingsBlob(m_oemDevmode.get(), m_oemDevmodeSize));
    m_model->SetDeviceDescription(m_description.get());
    m_model->SetCoreHelperUni(coreHelper);
    m_model->SetPrinter(m_printer);
    (void)m_model->Initialize(kInitModeRender);
    m_model->LoadSettings(m_printer, 4, false, false);
}

void COemPDEVUni::ApplyApplicationColor()
{
    std::string value;
    if (!m_model || m_model->GetCurrentOptionString("ApplicationSpecifyDmColor", value) != S_OK ||
        value != "On")
        return;
    // The model is only read here; if OutputColor cannot be read, the text saved before stays.
    if (std::string color; m_model->GetCurrentOptionString("OutputColor", color) == S_OK)
        m_savedOutputColor = std::move(color);
}

void LogDevmode(CLog& log, const DEVMODEW* devmode)
{
    // The two flags are tested separately, so with both on a null DEVMODE is logged twice.
    if (IsLogEntryOn(kLogPublicDevmode)) {
        if (devmode != nullptr)
            DumpPublicDevmode(log, *devmode);
        else
            log << "lpDevmode = NULL\n";
    }
    if (IsLogEntryOn(kLogDevmodeFields)) {
        if (devmode != nullptr)
            DumpDevmodeFields(log, *devmode);
        else
            log << "lpDevmode = NULL\n";
    }
}

} // namespace Qvpf
