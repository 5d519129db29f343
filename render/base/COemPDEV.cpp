// The OEM PDEV and its builders.
#include "render/base/COemPDEV.h"

#include <cstring>
#include <new>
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
#include "render/job/DdiTrace.h"
#include "render/base/RmUtil.h"
#include "render/base/DocumentInfoUni.h"
#include "render/shell/RenderDevice.h"
#include "render/shell/RmModule.h"
#include "platform/WinSync.h"

namespace Qvpf {

namespace {

constexpr uint32_t kDriverSignature = 0x51565046; // 'QVPF'
constexpr int32_t kSizeQueryCaller = 2;

// Serialises private-part copies and settings reloads of every OEM PDEV of the process.
CCriticalSection2& OemPdevLock()
{
    static CCriticalSection2 lock;
    return lock;
}

uint32_t PrivatePartSize(HANDLE printer)
{
    CDevmodeHandler handler(printer, kSizeQueryCaller);
    return handler.GetDevmodeSize();
}

uint32_t ReadU32(const BYTE* bytes, size_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

void LogEnable(const char* line, const DEVOBJ& devobj, COemPDEVUni& pdev)
{
    if (!IsLogEntryOn(kLogRenderEnable))
        return;
    CLog log;
    log << line << "\n";
    LogDevmode(log, devobj.pPublicDM);
    if (IsLogEntryOn(kLogPrivateSettings))
        if (IDeviceModelMgr* model = pdev.GetDeviceModelMgr())
            DumpPrivateDevmode(log, *model);
}

COemPDEVUni* TakeParkedOemPdev()
{
    const DWORD slot = GetPdevTlsSlot();
    if (slot == kNoTlsSlot)
        return nullptr;
    auto* parked = static_cast<COemPDEVUni*>(TlsGetValue(slot));
    if (parked != nullptr)
        (void)TlsSetValue(slot, nullptr);
    return parked;
}

COemPDEVUni* PeekParkedOemPdev()
{
    const DWORD slot = GetPdevTlsSlot();
    return slot == kNoTlsSlot ? nullptr : static_cast<COemPDEVUni*>(TlsGetValue(slot));
}

} // namespace

COemPDEVBase::COemPDEVBase() = default;

COemPDEVBase::~COemPDEVBase() = default;

void COemPDEVBase::SetDocumentInfo(std::unique_ptr<DocumentInfoUni> info)
{
    m_documentInfo = std::move(info);
}

bool COemPDEVBase::SetOemDevmode(const BYTE* privatePart)
{
    const CCriticalSectionLock hold(OemPdevLock());
    if (privatePart == nullptr)
        return false;
    // The part's size is the printer driver's: measured once for the printer of this PDEV.
    if (m_sizeOfPart == 0 || m_sizePrinter != m_printer) {
        m_sizeOfPart = PrivatePartSize(m_printer);
        m_sizePrinter = m_printer;
    }
    const uint32_t size = m_sizeOfPart;
    if (size == 0)
        return false;
    std::unique_ptr<BYTE[]> copy(new (std::nothrow) BYTE[size]);
    if (!copy)
        return false;
    std::memcpy(copy.get(), privatePart, size);
    m_oemDevmode = std::move(copy);
    m_oemDevmodeSize = size;
    return true;
}

bool COemPDEVBase::IsSameOemDevmode(const BYTE* other)
{
    const uint32_t size =
        m_sizePrinter == m_printer && m_sizeOfPart != 0 ? m_sizeOfPart : PrivatePartSize(m_printer);
    auto carriesThisDriver = [&](const BYTE* part) {
        return part != nullptr && size >= kPrivatePartHeaderSize &&
               ReadU32(part, 4) == kDriverSignature &&
               ReadU32(part, 8) == PackVersionString(kDriverVersionText);
    };
    return m_oemDevmode && m_oemDevmodeSize == size && carriesThisDriver(other) &&
           carriesThisDriver(m_oemDevmode.get()) &&
           std::memcmp(other, m_oemDevmode.get(), size) == 0;
}

bool COemPDEVBase::TakeOver(COemPDEVBase* old)
{
    if (old == nullptr || !old->m_documentInfo)
        return true;
    m_documentInfo = std::move(old->m_documentInfo);
    if (!old->m_oemDevmode)
        return true;
    (void)MoveConstraintHandler(old);
    auto* model = dynamic_cast<CDeviceModelMgr*>(GetDeviceModelMgr());
    if (model == nullptr)
        return false;
    const CCriticalSectionLock hold(OemPdevLock());
    if (model->Reinitialize(kInitModeRender) != S_OK)
        return false;
    model->LoadSettings(m_printer, 4, false, false);
    if (!m_documentInfo->featurePairs.empty())
        ApplyNameValuePairs(model, static_cast<DWORD>(m_documentInfo->featurePairs.size()),
                            m_documentInfo->featurePairs.data());
    m_escapeDelivery = old->m_escapeDelivery;
    m_createJobMode = old->m_createJobMode;
    return true;
}

COemPDEVUni::COemPDEVUni() = default;

COemPDEVUni::~COemPDEVUni()
{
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

void COemPDEVUni::SetUpModel(const DEVOBJ& devobj, IPrintCoreHelperUni* coreHelper)
{
    m_printer = devobj.hPrinter;
    try {
        m_description = CDXDSingleton::GetInstance().Get(m_printer);
    } catch (const std::invalid_argument&) {
        m_description.reset();
    }
    (void)SetOemDevmode(static_cast<const BYTE*>(devobj.pOEMDM));
    if (!m_model)
        m_model = std::make_unique<CDeviceModelMgrDdm>();
    m_model->SetPublicDevmode(devobj.pPublicDM);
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
    if (std::string color; m_model->GetCurrentOptionString("OutputColor", color) == S_OK)
        m_savedOutputColor = std::move(color);
}

void LogDevmode(CLog& log, const DEVMODEW* devmode)
{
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

COemPDEVUni* EnableOemPdev(PDEVOBJ devobj, PWSTR printerName, ULONG patternCount, HSURF* patterns,
                           ULONG gdiInfoSize, GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo,
                           IPrintCoreHelperUni* coreHelper, SurfaceAdjustCache& cache)
{
    if (devobj == nullptr)
        return nullptr;
    COemPDEVUni* pdev = TakeParkedOemPdev();
    if (pdev == nullptr)
        pdev = new (std::nothrow) COemPDEVUni;
    if (pdev == nullptr)
        return nullptr;
    pdev->SetUpModel(*devobj, coreHelper);
    LogEnable("<COemUni3::EnablePDEV> in", *devobj, *pdev);
    IDeviceModelMgr* model = pdev->GetDeviceModelMgr();
    // Watermarks and headers are drawn in the print host, which needs the job as a metafile.
    if (IsSplwow64Host() && !IsPrinterRawOnly(pdev->PrinterHandle()) &&
        (HasWatermark(model) || HasHeaderFooterPrint(model)))
        (void)model->SetCurrentOptionString("MetafileSpool", "True");
    CModifyDevmode modify(model, nullptr);
    (void)modify.ApplyPublicDevmode();
    pdev->ApplyApplicationColor();
    LoadTraceConfig(pdev->PrinterHandle());
    TraceIn("DrvEnablePDEV");
    RmPdev* render =
        RmEnablePdev(devobj->pPublicDM, patternCount, patterns, gdiInfoSize, gdiInfo, devInfoSize,
                     devInfo, devobj->hEngine, printerName, pdev->PrinterHandle(), pdev);
    TraceOut("DrvEnablePDEV RetValue = 0x%08X",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(render)));
    TraceCallTime("DrvEnablePDEV");
    pdev->SetRenderPdev(render);
    LogEnable("<COemUni3::EnablePDEV> out", *devobj, *pdev);
    if (cache.valid)
        cache = SurfaceAdjustCache{};
    return pdev;
}

int GetSurfaceAdjustment(PDEVOBJ devobj, HANDLE engine, HANDLE printer,
                         IPrintCoreHelperUni* coreHelper, LONG* printableWidth,
                         LONG* printableHeight, SIZEL* paper, SurfaceAdjustCache& cache)
{
    if (devobj == nullptr)
        return 0;
    auto* pdev = static_cast<COemPDEVUni*>(devobj->pdevOEM);
    bool madeHere = false;
    if (pdev == nullptr)
        pdev = PeekParkedOemPdev();
    if (pdev == nullptr) {
        pdev = new (std::nothrow) COemPDEVUni;
        if (pdev == nullptr)
            return 0;
        madeHere = true;
    }
    pdev->SetUpModel(*devobj, coreHelper);
    LogEnable("<COemUni3::GetPDEVAdjustment> in", *devobj, *pdev);
    TraceIn("GetSurfaceSize");
    const int result =
        GetSurfaceSize(engine, printer, pdev, printableWidth, printableHeight, paper);
    TraceOut("GetSurfaceSize RetValue = %d", result);
    TraceCallTime("GetSurfaceSize");
    if (madeHere) {
        const DWORD slot = GetPdevTlsSlot();
        if (slot == kNoTlsSlot || !TlsSetValue(slot, pdev))
            delete pdev;
    }
    if (result != 0 && printableWidth != nullptr && printableHeight != nullptr && paper != nullptr)
        cache = {1, *printableWidth, *printableHeight, paper->cx, paper->cy};
    return result;
}

void DropParkedOemPdev()
{
    delete TakeParkedOemPdev();
}

} // namespace Qvpf
