// The capability dispatcher and its handler for the device.
#include "ui/caps/CDevCapsHandler.h"

#include <algorithm>
#include <new>
#include <string>

#include "core/devmode/CoreDevmodePart.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/util/SpoolerInfo.h"
#include "platform/WinGdi.h"
#include "platform/WinSpool.h"

namespace Qvpf {

namespace {

// The order in which the flags are read, copied and reset.
constexpr const char* kChangeFlags[] = {kCapsOtherChanged, kCapsInputBinsChanged,
                                        kCapsExtentChanged, kCapsPapersChanged};

constexpr SettingsStoreKind kStoreDefault = 0;

// Reads a little-endian word byte by byte, so the offset needs no alignment. Bytes DC 00 give 220.
// The caller must make sure that offset + 1 lies inside the span.
uint16_t U16At(std::span<const BYTE> bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

} // namespace

bool IsCapabilityAnswered(WORD capability, bool postScript)
{
    switch (capability) {
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_DUPLEX:
    case DC_PAPERNAMES:
    case DC_COLLATE:
    case DC_STAPLE:
        return true;
    case DC_MINEXTENT:
    case DC_MAXEXTENT:
    case DC_BINS:
    case DC_BINNAMES:
    case DC_ENUMRESOLUTIONS:
    case DC_TRUETYPE:
    case DC_ORIENTATION:
    case DC_COLORDEVICE:
    case DC_NUP:
        // Under PostScript these nine indexes give false although the row table has rows for some
        // of them, such as DC_BINS. RefreshCapabilities applies this test; Query goes straight to
        // FindCapability.
        return !postScript;
    default:
        return false;
    }
}

bool NeedsCapabilityCacheRebuild(HANDLE printer, CDeviceModelMgr& manager)
{
    // One flag that is "On" settles the question before a cache object is built. A flag that
    // cannot be read counts as not set.
    for (const char* flag : kChangeFlags)
        if (std::string value; manager.GetCurrentOptionString(flag, value) == S_OK && value == "On")
            return true;
    CDevCapsCache cache(printer, true);
    return !cache.PrinterFormsUnchanged();
}

CDevCaps_Handler::CDevCaps_Handler(CDeviceModelMgr* manager, bool postScript, HANDLE printer,
                                   bool printerStamps, std::span<const CCapsRow> rows)
    : m_manager(manager), m_postScript(postScript), m_printer(printer), m_rows(rows)
{
    MakeCache(printerStamps);
}

CDevCaps_Handler::CDevCaps_Handler(bool postScript, HANDLE printer, std::span<const CCapsRow> rows)
    : m_postScript(postScript), m_printer(printer), m_rows(rows)
{}

// The capability objects go before the cache they point at.
CDevCaps_Handler::~CDevCaps_Handler()
{
    // Members are destroyed in reverse order of declaration, and m_cache is declared after
    // m_capabilities. Without this line the cache would go first.
    m_capabilities.clear();
}

// Must run before the first FindCapability: capability objects keep the raw cache pointer they
// were made with and would not notice a later one.
void CDevCaps_Handler::MakeCache(bool printerStamps)
{
    // Without a cache every capability still answers, by computing.
    try {
        m_cache = std::make_unique<CDevCapsCache>(m_printer, printerStamps);
    } catch (const std::bad_alloc&) {
        m_cache = nullptr;
    }
}

CDevCaps* CDevCaps_Handler::FindCapability(WORD capability)
{
    // Objects already made are asked first, so the indexes of one group share one object and its
    // state: DC_PAPERNAMES after DC_PAPERS finds the same paper list.
    for (const auto& object : m_capabilities)
        if (object->Handles(capability))
            return object.get();
    const CCapsRow* row = FindCapsRow(m_rows, capability, m_postScript);
    if (row == nullptr || row->make == nullptr)
        return nullptr;
    std::unique_ptr<CDevCaps> made;
    try {
        made = row->make(
            {m_manager, row->cached ? m_cache.get() : nullptr, m_printer, row->successCode});
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // A maker gives null when there is no manager. Nothing is stored then, so the next request
    // tries again.
    if (!made)
        return nullptr;
    // The vector owns the object through a pointer, so the address returned stays valid when the
    // vector grows.
    m_capabilities.push_back(std::move(made));
    return m_capabilities.back().get();
}

bool CDevCaps_Handler::Query(bool force, WORD capability, void* output, DWORD oldValue,
                             DWORD* result)
{
    CDevCaps* object = FindCapability(capability);
    return object != nullptr && object->GetCapability(capability, force, output, oldValue, result);
}

void CDevCaps_Handler::RefreshCapabilities(std::span<const WORD> capabilities, DWORD kind,
                                           bool resetFlags)
{
    // With kCapsPrinterRefresh under PostScript, 6, 5, 13 and 32 are skipped and 2, 22, 7 and 30
    // are refreshed. A failed refresh does not stop the ones after it.
    for (const WORD capability : capabilities) {
        if (!IsCapabilityAnswered(capability, m_postScript))
            continue;
        if (CDevCaps* object = FindCapability(capability); object != nullptr)
            (void)object->Refresh(capability, kind, resetFlags);
    }
    // Reset only after the loop: the objects read these flags to decide whether their group
    // changed, and several groups share one flag.
    if (resetFlags)
        ResetCapsChangedFlags();
}

void CDevCaps_Handler::ResetCapsChangedFlags()
{
    if (m_manager == nullptr)
        return;
    for (const char* flag : kChangeFlags)
        (void)m_manager->SetCurrentOptionString(flag, "Off");
}

std::span<BYTE> LocatePlugInPart(std::span<BYTE> devmode, bool postScript)
{
    // Both size words must lie inside the span before they are read; dmDriverExtra is the later of
    // the two.
    if (devmode.size() < offsetof(DEVMODEW, dmDriverExtra) + 2)
        return {};
    const size_t publicSize = U16At(devmode, offsetof(DEVMODEW, dmSize));
    const size_t extra = U16At(devmode, offsetof(DEVMODEW, dmDriverExtra));
    if (publicSize + extra > devmode.size())
        return {};
    // The driver-private area follows the public structure and holds the core's part, then the
    // plug-in's. With 1000 extra bytes and a core part of 600, the last 400 are returned.
    const std::span<BYTE> area = devmode.subspan(publicSize, extra);
    const size_t coreSize = CoreDriverPartSize(area, postScript);
    // A core size past the area leaves no part of ours.
    if (coreSize >= area.size())
        return {};
    return area.subspan(coreSize);
}

CDevCaps_HandlerForDevice::CDevCaps_HandlerForDevice(CDeviceModelMgr* manager, bool postScript,
                                                     HANDLE printer, std::span<const CCapsRow> rows)
    : CDevCaps_Handler(postScript, printer, rows)
{
    // Level 8 is the printer's global default DEVMODE, not the per-user one. The record points
    // into info.buffer, which must live until the copy is made.
    PrinterInfoBuffer info{{}, printer, 8};
    const DEVMODEW* global = nullptr;
    if (LoadPrinterInfo(info))
        global = info.As<PRINTER_INFO_8W>()->pDevMode;
    if (global != nullptr) {
        // The spooler's record holds the DEVMODE whole; only what lies inside it is copied.
        const auto* begin = reinterpret_cast<const BYTE*>(global);
        const auto* end = info.buffer.data() + info.buffer.size();
        const size_t total = size_t{global->dmSize} + global->dmDriverExtra;
        if (begin >= info.buffer.data() && begin + offsetof(DEVMODEW, dmFields) <= end &&
            total > 0 && total <= static_cast<size_t>(end - begin)) {
            // Never shorter than the public structure the manager reads.
            m_devmode.assign(std::max(total, sizeof(DEVMODEW)), 0);
            std::copy(begin, begin + total, m_devmode.begin());
        }
    }
    // Without a usable DEVMODE or a manager to copy from, the handler works over the caller's
    // manager, which may be null.
    if (m_devmode.empty() || manager == nullptr) {
        m_manager = manager;
    } else {
        m_ownManager = std::make_unique<CDeviceModelMgr>();
        CDeviceModelMgr& own = *m_ownManager;
        own.SetPrinter(manager->GetPrinter());
        // Only the bytes really copied are searched; zero padding added for a short record is left
        // out.
        own.SetPrivateDevmode(LocatePlugInPart(
            std::span(m_devmode).first(size_t{global->dmSize} + global->dmDriverExtra),
            postScript));
        // The manager gets a pointer into m_devmode, so the vector must not be resized from here
        // on. It is declared before m_ownManager and so outlives it.
        own.SetPublicDevmode(reinterpret_cast<DEVMODEW*>(m_devmode.data()));
        if (postScript)
            own.SetCoreHelperPS(manager->GetCoreHelperPS());
        else
            own.SetCoreHelperUni(manager->GetCoreHelperUni());
        own.SetDeviceDescription(manager->GetDeviceDescription());
        (void)own.Initialize(kInitModeUserInterface);
        own.LoadSettings(manager->GetPrinter(), kStoreDefault, false, false);
        // The flags come from the caller's manager, after LoadSettings, so that a refresh limited
        // to changed groups sees the caller's changes.
        for (const char* flag : kChangeFlags)
            if (std::string value; manager->GetCurrentOptionString(flag, value) == S_OK)
                (void)own.SetCurrentOptionString(flag, value);
        m_manager = m_ownManager.get();
    }
    MakeCache(true);
}

CDevCaps_HandlerForDevice::~CDevCaps_HandlerForDevice()
{
    // The objects may point at m_ownManager, which is destroyed before the base destructor runs;
    // clearing there would be too late.
    m_capabilities.clear();
}

} // namespace Qvpf
