// The Unidrv stand-in's render side: loading the rendering plug-in as the core does, composing
// the DEVMODE with it, enabling its devices and driving print jobs.
#include "platform/printcore/internal/UnidrvRender.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>

#include "platform/WinEng.h"
#include "platform/WinIni.h"
#include "platform/WinModule.h"
#include "platform/WinSpool.h"
#include "platform/base/ComObject.h"
#include "platform/base/NoDestructor.h"
#include "platform/engine/internal/DdiDescribe.h"
#include "platform/engine/internal/EngObjects.h"
#include "platform/engine/internal/RenderRecord.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/spooler/internal/DcJob.h"

namespace QvPlatform {

// The core's object for the plug-in: IPrintOemDriverUni, and the core helper on request.
class CUnidrvCoreObject final : public CUnknownImpl<IPrintOemDriverUni, IID_IPrintOemDriverUni>
{
public:
    // Takes over the helper reference. An empty helper is allowed: QueryInterface then serves just
    // the base's interfaces, and DrvGetDriverSetting answers E_INVALIDARG.
    explicit CUnidrvCoreObject(QvEmu::ComOwner<IPrintCoreHelperUni> helper)
        : m_helper(std::move(helper))
    {}

    // The helper's interfaces come from the helper itself.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        // The base is asked first, so the helper sees just the two helper IIDs, and only after the
        // base has said E_NOINTERFACE. Any other IID keeps the base's result.
        const HRESULT hr = CUnknownImpl::QueryInterface(riid, object);
        if (hr == E_NOINTERFACE && m_helper &&
            (IsEqualIID(riid, IID_IPrintCoreHelper) || IsEqualIID(riid, IID_IPrintCoreHelperUni)))
            return m_helper->QueryInterface(riid, object);
        return hr;
    }

    // Answers a feature's selected option as an ANSI string, read through the helper from the
    // DEVMODE the device object points to. A caller can pass a null pOutput to learn the size,
    // then call again with a buffer of that size.
    HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID pdriverobj, PCSTR Feature, PVOID pOutput,
                                                  DWORD cbSize, PDWORD pcbNeeded,
                                                  PDWORD pdwOptionsReturned) override
    {
        auto* devobj = static_cast<PDEVOBJ>(pdriverobj);
        if (devobj == nullptr || Feature == nullptr || pcbNeeded == nullptr || !m_helper)
            return E_INVALIDARG;
        const DEVMODEW* dm = devobj->pPublicDM;
        // Public and private part together bound what the helper may read; a null DEVMODE is
        // passed on with size 0.
        const DWORD size = dm != nullptr ? dm->dmSize + dm->dmDriverExtra : 0;
        PCSTR option = nullptr;
        const HRESULT hr = m_helper->GetOption(dm, size, Feature, &option);
        if (FAILED(hr) || option == nullptr)
            return E_INVALIDARG;
        // The terminating null is counted: an option "A4" needs 3 bytes.
        const DWORD needed = static_cast<DWORD>(std::strlen(option) + 1);
        *pcbNeeded = needed;
        if (pdwOptionsReturned != nullptr)
            *pdwOptionsReturned = 1;
        // The size and the option count are already stored here, so a caller with too small a
        // buffer still learns what it needs. With "A4" and cbSize 2 the result is E_OUTOFMEMORY
        // and *pcbNeeded is 3.
        if (pOutput == nullptr || cbSize < needed)
            return E_OUTOFMEMORY;
        std::memcpy(pOutput, option, needed);
        return S_OK;
    }

    // Passes the plug-in's bytes to the spooler on the device's own printer handle. The result
    // counter is optional.
    HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize,
                                               DWORD* pdwResult) override
    {
        // Cleared before the argument check, so a refused call reports 0 bytes and not a stale
        // count.
        if (pdwResult != nullptr)
            *pdwResult = 0;
        // A null buffer is accepted when there is nothing to write.
        if (pdevobj == nullptr || (pBuffer == nullptr && cbSize != 0))
            return E_INVALIDARG;
        DWORD written = 0;
        const BOOL ok = WritePrinter(pdevobj->hPrinter, pBuffer, cbSize, &written);
        if (pdwResult != nullptr)
            *pdwResult = written;
        // A short write counts as a failure even when WritePrinter returns TRUE; the caller still
        // gets the number of bytes that went out.
        return ok && written == cbSize ? S_OK : E_FAIL;
    }

    // From here through DrvUniTextOut the calls answer E_NOTIMPL and leave their output arguments
    // untouched, so a caller must check the result before it reads them.
    HRESULT STDMETHODCALLTYPE DrvXMoveTo(PDEVOBJ, INT, DWORD, INT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DrvYMoveTo(PDEVOBJ, INT, DWORD, INT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DrvGetStandardVariable(PDEVOBJ, DWORD, PVOID, DWORD, PDWORD) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DrvGetGPDData(PDEVOBJ, DWORD, PVOID, PVOID, DWORD, PDWORD) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DrvUniTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*,
                                            BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) override
    {
        return E_NOTIMPL;
    }
    // Abort data takes the same path as ordinary spool data. The last argument is ignored, and the
    // local count serves only to receive the result.
    HRESULT STDMETHODCALLTYPE DrvWriteAbortBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize,
                                               DWORD) override
    {
        DWORD written = 0;
        return DrvWriteSpoolBuf(pdevobj, pBuffer, cbSize, &written);
    }

private:
    // Private, so the object cannot be put on the stack or deleted from outside; holders give it
    // up through Release.
    ~CUnidrvCoreObject() override = default;
    QvEmu::ComOwner<IPrintCoreHelperUni> m_helper;
};

namespace {

// The devices made on this machine; the next machine numbers its own from 1 again.
std::atomic<uint32_t>& DeviceNumbers()
{
    // The counter starts at 0 and Enable increments it before use, so the first device is number
    // 1. That leaves 0 free for the plug-in calls recorded outside any device, such as those in
    // Load. The reset hook is registered once, when the counter is set up.
    static NoDestructor<std::atomic<uint32_t>> numbers(
        kSetUp, [](std::atomic<uint32_t>* n) { OnMachineReset([n] { *n = 0; }); }, 0u);
    return *numbers;
}

// The largest private DEVMODE part a plug-in may ask for.
constexpr WORD kMaxPrivateSize = 0x8000;

std::string Text(std::u16string_view text)
{
    return Utf16ToUtf8(text);
}

// The paper of a DEVMODE from the forms database (micrometres): its form name, else its paper
// index; A4 when neither gives one. Landscape turns it.
struct CPaper
{
    // A4 is 210 by 297 mm. The default printable area is the whole sheet, without margins.
    SIZEL size{210000, 297000};
    RECTL area{0, 0, 210000, 297000};
};

// Each lookup that fails leaves the previous answer in place, so a form name that is not found
// falls through to the paper index, and a bad index leaves A4.
CPaper PaperOf(HANDLE printer, const DEVMODEW* dm)
{
    CPaper paper;
    if (dm == nullptr)
        return paper;
    std::vector<BYTE> buffer;
    auto fromForm = [&](const FORM_INFO_1W& form) {
        paper.size = form.Size;
        paper.area = form.ImageableArea;
    };
    bool found = false;
    if ((dm->dmFields & DM_FORMNAME) && dm->dmFormName[0] != 0) {
        // dmFormName may fill all of its characters without a terminating null; the extra zeroed
        // element supplies one.
        WCHAR name[CCHFORMNAME + 1] = {};
        std::memcpy(name, dm->dmFormName, sizeof(dm->dmFormName));
        DWORD needed = 0;
        // This call only asks for the size. If needed stays 0 the form is not read, and the paper
        // index gets its turn.
        GetFormW(printer, name, 1, nullptr, 0, &needed);
        buffer.resize(needed);
        if (needed > 0 && GetFormW(printer, name, 1, buffer.data(), needed, &needed)) {
            fromForm(*reinterpret_cast<FORM_INFO_1W*>(buffer.data()));
            found = true;
        }
    }
    // The paper index counts from 1 in the order EnumFormsW lists the forms: dmPaperSize 9 takes
    // element 8. An index beyond count is ignored, which keeps the read inside the returned array.
    if (!found && (dm->dmFields & DM_PAPERSIZE) && dm->dmPaperSize > 0) {
        DWORD needed = 0, count = 0;
        EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
        buffer.resize(needed);
        if (needed > 0 && EnumFormsW(printer, 1, buffer.data(), needed, &needed, &count) &&
            static_cast<DWORD>(dm->dmPaperSize) <= count)
            fromForm(reinterpret_cast<FORM_INFO_1W*>(buffer.data())[dm->dmPaperSize - 1]);
    }
    // The size is swapped first, so paper.size.cy below is the old width. A 210000 by 297000 sheet
    // with area {5000, 10000, 205000, 290000} becomes 297000 by 210000 with area {10000, 5000,
    // 290000, 205000}: the old left edge ends up at the bottom.
    if ((dm->dmFields & DM_ORIENTATION) && dm->dmOrientation == DMORIENT_LANDSCAPE) {
        paper.size = {paper.size.cy, paper.size.cx};
        const RECTL a = paper.area;
        paper.area = {a.top, paper.size.cy - a.right, a.bottom, paper.size.cy - a.left};
    }
    return paper;
}

// An inch is 25400 micrometres; adding half of that rounds a positive length to the nearest pixel.
// 210000 at 600 dpi is 4960.63 and gives 4961. The product needs 64 bits: 297000 at 9600 dpi
// already exceeds a 32-bit LONG.
LONG Pixels(LONG micrometres, LONG dpi)
{
    return static_cast<LONG>((static_cast<int64_t>(micrometres) * dpi + 12700) / 25400);
}

// What the core itself puts into GDIINFO and DEVINFO before the plug-in sees them.
void CoreDefaults(HANDLE printer, const DEVMODEW* dm, GDIINFO& gdi, DEVINFO& dev)
{
    // dmPrintQuality holds a resolution only when it is positive; the negative DMRES_ values fall
    // back to 600 dpi. The vertical resolution follows the horizontal one unless dmYResolution is
    // given.
    const LONG dpiX = dm != nullptr && (dm->dmFields & DM_PRINTQUALITY) && dm->dmPrintQuality > 0
                          ? dm->dmPrintQuality
                          : 600;
    const LONG dpiY = dm != nullptr && (dm->dmFields & DM_YRESOLUTION) && dm->dmYResolution > 0
                          ? dm->dmYResolution
                          : dpiX;
    const CPaper paper = PaperOf(printer, dm);
    gdi = GDIINFO{};
    gdi.ulVersion = GDI_DRIVER_VERSION;
    gdi.ulTechnology = DT_RASPRINTER;
    // Sizes here are whole millimetres of the printable area, with fractions cut off; the
    // resolutions below cover the same area in pixels. A full A4 sheet at 600 dpi gives 210 by 297
    // and 4961 by 7016.
    gdi.ulHorzSize = static_cast<ULONG>((paper.area.right - paper.area.left) / 1000);
    gdi.ulVertSize = static_cast<ULONG>((paper.area.bottom - paper.area.top) / 1000);
    gdi.ulHorzRes = static_cast<ULONG>(Pixels(paper.area.right - paper.area.left, dpiX));
    gdi.ulVertRes = static_cast<ULONG>(Pixels(paper.area.bottom - paper.area.top, dpiY));
    gdi.cBitsPixel = 24;
    gdi.cPlanes = 1;
    gdi.ulNumColors = 0xFFFFFF;
    gdi.ulLogPixelsX = static_cast<ULONG>(dpiX);
    gdi.ulLogPixelsY = static_cast<ULONG>(dpiY);
    gdi.flTextCaps = 0x19F7;
    gdi.ulAspectX = static_cast<ULONG>(dpiX);
    gdi.ulAspectY = static_cast<ULONG>(dpiY);
    // The diagonal is the horizontal resolution times the square root of 2, in integer arithmetic:
    // 600 gives 848.
    gdi.ulAspectXY = static_cast<ULONG>(dpiX * 1414 / 1000);
    gdi.xStyleStep = 1;
    gdi.yStyleStep = 1;
    // A line style unit spans about a 25th of an inch: 24 pixels at 600 dpi. The lower bound keeps
    // it from becoming 0 below 25 dpi. Enable later divides it by xStyleStep.
    gdi.denStyleStep = std::max<LONG>(1, dpiX / 25);
    // The offset is where the printable area starts on the sheet, and the physical size is the
    // whole sheet, both in pixels. Enable offers these to the plug-in for adjustment.
    gdi.ptlPhysOffset = {Pixels(paper.area.left, dpiX), Pixels(paper.area.top, dpiY)};
    gdi.szlPhysSize = {Pixels(paper.size.cx, dpiX), Pixels(paper.size.cy, dpiY)};
    gdi.ulHTOutputFormat = HT_FORMAT_24BPP;
    // hpalDefault stays null here. Enable refuses a device whose default palette cannot be found,
    // so the palette has to come from the plug-in's EnablePDEV.
    dev = DEVINFO{};
    dev.flGraphicsCaps = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL |
                         GCAPS_WINDINGFILL | GCAPS_HALFTONE | GCAPS_OPAQUERECT;
    dev.iDitherFormat = BMF_24BPP;
}

std::string GuidText(REFGUID g)
{
    // A GUID in registry form takes 38 characters and a terminating null, so 40 is enough and
    // StringFromGUID2 does not fail for lack of room.
    WCHAR text[40] = {};
    StringFromGUID2(g, text, 40);
    return Text(text);
}

// GDI opens a printer's driver through the engine's contract, set before any DC is made.
std::unique_ptr<CPrinterDriver> OpenUnidrvPrinter(std::u16string_view printer,
                                                  const DEVMODEW* devMode, std::string& why)
{
    return CUnidrvPrinter::Open(printer, devMode, why);
}
// The comma expression makes the registration run during this unit's static initialisation; the
// constant itself carries no information.
[[maybe_unused]] const bool kPrinterDriverOpenerSet =
    (SetPrinterDriverOpener(&OpenUnidrvPrinter), true);

} // namespace

// The lock is given back before the surface is deleted. The members, among them the DDI device the
// surface is associated with, are destroyed after this body and so outlive the surfaces.
CUnidrvDevice::~CUnidrvDevice()
{
    if (so != nullptr)
        EngUnlockSurface(so);
    if (surface != nullptr)
        EngDeleteSurface(surface);
    for (HSURF& pattern : patterns)
        if (pattern != nullptr)
            EngDeleteSurface(pattern);
}

// Maps anonymous pages, which the system hands out filled with zeros. The block never grows or
// moves, so pointers into it hold until it is unmapped.
CZeroedRoom::CZeroedRoom(size_t size)
{
    // mmap refuses a length of 0; an empty room simply has a null pointer and size 0.
    if (size == 0)
        return;
    void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    m_data = static_cast<BYTE*>(pages);
    m_size = size;
}

CZeroedRoom::~CZeroedRoom()
{
    if (m_data != nullptr)
        ::munmap(m_data, m_size);
}

// The source is left empty, so its destructor unmaps nothing. The pages keep their address through
// the move.
CZeroedRoom::CZeroedRoom(CZeroedRoom&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{}

CZeroedRoom& CZeroedRoom::operator=(CZeroedRoom&& other) noexcept
{
    // Without this test a self-move would unmap the pages and then keep the dead pointer.
    if (this != &other) {
        if (m_data != nullptr)
            ::munmap(m_data, m_size);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

// Builds a printer in a fixed order: load the plug-in, compose the DEVMODE, then enable the first
// device from it. On failure the half-built object goes through the destructor, which copes with
// whatever stage was reached. The why text tells the caller which step refused.
std::unique_ptr<CUnidrvPrinter> CUnidrvPrinter::Open(std::u16string_view printer,
                                                     const DEVMODEW* devMode, std::string& why)
{
    std::unique_ptr<CUnidrvPrinter> p(new CUnidrvPrinter);
    if (!p->Load(printer, why))
        return nullptr;
    std::vector<BYTE> composed;
    // The room was sized in Load for the largest private part. A composed DEVMODE that does not
    // fit is refused, because the room cannot be enlarged while the helper is bound to it.
    if (!p->ComposeDevmode(devMode, composed, why) || composed.size() > p->m_devmode.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Copied into place and not swapped in, since the core helper and the device objects hold
    // pointers to this memory. Enable reads the DEVMODE from here, so this comes first.
    std::memcpy(p->m_devmode.data(), composed.data(), composed.size());
    p->m_device = p->Enable(why);
    if (!p->m_device) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return p;
}

// Finds the plug-in through the printer's driver files, loads it, creates its IPrintOemUni3 object
// and runs the handshake up to EnableDriver. Each early return leaves the members set so far for
// the destructor to release.
bool CUnidrvPrinter::Load(std::u16string_view printer, std::string& why)
{
    m_name = std::u16string(printer);
    if (!OpenPrinterW(m_name.data(), &m_printer, nullptr)) {
        // Keeps the destructor from closing a handle that was never opened.
        m_printer = nullptr;
        why = "the printer \"" + Text(printer) + "\" cannot be opened";
        return false;
    }
    DWORD needed = 0;
    // Asks for the size only; needed staying 0 means the driver information is not available.
    GetPrinterDriverW(m_printer, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 || !GetPrinterDriverW(m_printer, nullptr, 3, buffer.data(), needed, &needed)) {
        why = "the printer's driver cannot be read";
        return false;
    }
    const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
    const std::u16string driverPath = driver->pDriverPath != nullptr ? driver->pDriverPath : u"";
    // Takes what follows the last separator. With no separator find_last_of gives npos, and npos +
    // 1 wraps to 0, so the whole string is kept.
    const std::u16string core = driverPath.substr(driverPath.find_last_of(u"\\/") + 1);
    if (!EqualsNoCase(core, u"unidrv.dll")) {
        SetLastError(ERROR_NOT_SUPPORTED);
        why = "the printer's core driver is \"" + Text(core) +
              "\": only the Unidrv render side is emulated";
        return false;
    }
    // The plug-in: [OEMFiles] OEMDriverFile1 of the first .ini among the dependent files, in
    // the driver folder.
    std::u16string ini;
    // The dependent files are a run of null-terminated strings closed by an empty one, so each
    // step skips a name and its null.
    for (const WCHAR* f = driver->pDependentFiles; f != nullptr && *f != 0;
         f += WideLength(f) + 1) {
        const std::u16string_view file(f);
        // A name must have something before the extension; a bare ".ini" has size 4 and is passed
        // over.
        if (file.size() > 4 && EqualsNoCase(file.substr(file.size() - 4), u".ini")) {
            ini = std::u16string(file);
            break;
        }
    }
    if (ini.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        why = "the driver has no OEM .ini file among its dependent files";
        return false;
    }
    WCHAR name[MAX_PATH] = {};
    GetPrivateProfileStringW(u"OEMFiles", u"OEMDriverFile1", u"", name, MAX_PATH, ini.c_str());
    if (name[0] == 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        why = "the OEM .ini file names no [OEMFiles] OEMDriverFile1";
        return false;
    }
    const std::u16string folder = ini.substr(0, ini.find_last_of(u'\\'));
    // A bare file name is taken from the folder of the .ini file. A name with a separator or a
    // drive colon is used as it stands.
    const std::u16string pluginFile =
        std::u16string(name).find_first_of(u"\\/:") == std::u16string::npos ? folder + u"\\" + name
                                                                            : std::u16string(name);
    {
        CPluginCallScope scope(0, "LoadLibrary", Text(pluginFile));
        // With this flag Windows looks for the plug-in's own dependent DLLs in the plug-in's
        // folder and not in the program's.
        m_module = LoadLibraryExW(pluginFile.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        scope.SetResult(m_module != nullptr ? "module" : "null");
    }
    if (m_module == nullptr) {
        why = "the plug-in \"" + Text(name) + "\" cannot be loaded";
        return false;
    }
    const auto getClassObject = reinterpret_cast<PFN_DllGetClassObject>(
        reinterpret_cast<void (*)()>(GetProcAddress(m_module, "DllGetClassObject")));
    if (getClassObject == nullptr) {
        why = "the plug-in exports no DllGetClassObject";
        return false;
    }
    IClassFactory* factory = nullptr;
    {
        CPluginCallScope scope(0, "DllGetClassObject",
                               GuidText(CLSID_OEMRENDER) + " " + GuidText(IID_IClassFactory));
        const HRESULT hr =
            getClassObject(CLSID_OEMRENDER, IID_IClassFactory, reinterpret_cast<void**>(&factory));
        scope.SetResult(HresultText(hr));
        // On failure the pointer is dropped whatever the plug-in wrote to it, so the null tests
        // that follow are enough and no bad pointer gets released.
        if (FAILED(hr))
            factory = nullptr;
    }
    if (factory == nullptr) {
        why = "the plug-in serves no OEM rendering class";
        return false;
    }
    {
        CPluginCallScope scope(0, "CreateInstance", GuidText(IID_IPrintOemUni3));
        const HRESULT hr =
            factory->CreateInstance(nullptr, IID_IPrintOemUni3, reinterpret_cast<void**>(&m_oem));
        scope.SetResult(HresultText(hr));
        if (FAILED(hr))
            m_oem = nullptr;
    }
    {
        // The factory is needed for one object only. It is released before m_oem is checked, so
        // both outcomes let it go.
        CPluginCallScope scope(0, "IClassFactory::Release", "");
        scope.SetResult(std::to_string(factory->Release()));
    }
    if (m_oem == nullptr) {
        why = "the plug-in's object answers no IPrintOemUni3";
        return false;
    }
    m_core = QvEmu::CPrintCore::Open(m_printer, why);
    if (!m_core)
        return false;
    // The helper is bound to the DEVMODE buffer, which keeps its place and its room for the
    // largest private part for the printer's life; until the plug-in's defaults are in, it holds
    // the core's own.
    const std::vector<BYTE> defaults = m_core->DefaultDevmode(0, m_name.substr(0, 31));
    // The defaults carry a private part of size 0, so adding the maximum leaves room for any size
    // accepted from OEMDM_SIZE below.
    m_devmode = CZeroedRoom(defaults.size() + kMaxPrivateSize);
    std::memcpy(m_devmode.data(), defaults.data(), defaults.size());
    // The helper is given the size of the whole room, not that of the DEVMODE it holds at the
    // moment. The printer keeps its own reference to the core object until its destructor.
    m_coreObject = new CUnidrvCoreObject(m_core->HelperUni(
        reinterpret_cast<DEVMODEW*>(m_devmode.data()), static_cast<DWORD>(m_devmode.size())));
    // Offers the same core object each time it is called; the plug-in picks interfaces from it
    // with QueryInterface.
    auto publish = [&] {
        CPluginCallScope scope(0, "PublishDriverInterface",
                               "IPrintOemDriverUni IPrintCoreHelperUni");
        const HRESULT hr = m_oem->PublishDriverInterface(m_coreObject);
        scope.SetResult(HresultText(hr));
        return hr;
    };
    // The first publication comes before the other IPrintOemUni3 calls, so the plug-in can already
    // reach the core while answering them.
    if (FAILED(publish())) {
        why = "the plug-in refuses the core's interfaces";
        return false;
    }
    // Asks for one DWORD. On failure the value may be unchanged, which is why the callers start it
    // at 0.
    auto getInfo = [&](DWORD mode, DWORD& value) {
        DWORD needed = 0;
        CPluginCallScope scope(0, "GetInfo", "mode=" + std::to_string(mode) + " size=4");
        const HRESULT hr = m_oem->GetInfo(mode, &value, sizeof(value), &needed);
        scope.SetResult(HresultText(hr) + " " + Hex(value));
        return hr;
    };
    DWORD signature = 0, version = 0, helpers = 0;
    if (FAILED(getInfo(OEMGI_GETSIGNATURE, signature))) {
        why = "the plug-in gives no signature";
        return false;
    }
    (void)getInfo(OEMGI_GETVERSION, version);
    // A plug-in that asks for the core helper is offered the object a second time. Neither this
    // answer nor a refusal of it stops the load.
    if (SUCCEEDED(getInfo(OEMGI_GETREQUESTEDHELPERINTERFACES, helpers)) &&
        (helpers & OEMPUBLISH_IPRINTCOREHELPER))
        (void)publish();
    // For OEMDM_SIZE the buffer size is an output. It must hold at least the OEM header and stay
    // within kMaxPrivateSize, which keeps it inside the room made above and inside the WORD it is
    // narrowed to.
    OEMDMPARAM size{};
    size.cbSize = sizeof(size);
    size.hPrinter = m_printer;
    size.hModule = m_module;
    if (FAILED(DevMode(OEMDM_SIZE, size)) || size.cbBufSize < sizeof(OEM_DMEXTRAHEADER) ||
        size.cbBufSize > kMaxPrivateSize) {
        why = "the plug-in's private DEVMODE size is refused";
        return false;
    }
    m_privateSize = static_cast<WORD>(size.cbBufSize);
    DRVENABLEDATA table{};
    {
        CPluginCallScope scope(0, "EnableDriver", "version=" + Hex(DDI_DRIVER_VERSION_NT5_01));
        const HRESULT hr = m_oem->EnableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof(table), &table);
        scope.SetResult(HresultText(hr) + " functions=" + std::to_string(table.c));
        // The count is checked before the table is copied, as it decides how many entries are read
        // from the plug-in's memory.
        if (FAILED(hr) || table.pdrvfn == nullptr || table.c == 0 || table.c > INDEX_LAST) {
            why = "the plug-in's EnableDriver gives no function table";
            return false;
        }
    }
    // Set only after EnableDriver succeeded, so the destructor calls DisableDriver only as its
    // counterpart.
    m_driverEnabled = true;
    // The entries are copied, and m_table points into that copy. m_functions must not be resized
    // after this, because m_table is handed to each device and to EnablePDEV.
    m_functions.assign(table.pdrvfn, table.pdrvfn + table.c);
    m_table = {table.iDriverVersion, table.c, m_functions.data()};
    return true;
}

// All DEVMODE requests to the plug-in go through here so that each one is recorded. The size is
// noted again afterwards for OEMDM_SIZE, where it is the plug-in's answer.
HRESULT CUnidrvPrinter::DevMode(DWORD mode, OEMDMPARAM& param)
{
    static constexpr const char* kModes[] = {"", "OEMDM_SIZE", "OEMDM_DEFAULT", "OEMDM_CONVERT",
                                             "OEMDM_MERGE"};
    CPluginCallScope scope(0, "DevMode",
                           std::string(mode < 5 ? kModes[mode] : "?") +
                               " size=" + std::to_string(param.cbBufSize));
    const HRESULT hr = m_oem->DevMode(mode, &param);
    scope.SetResult(HresultText(hr) +
                    (mode == OEMDM_SIZE ? " " + std::to_string(param.cbBufSize) : std::string()));
    return hr;
}

namespace {

// The public fields an outside DEVMODE brings into the composed one, each when its dmFields bit
// is set and its public part reaches that far.
struct CDevmodeField
{
    DWORD bit;
    size_t offset;
    size_t length;
};
// The copy is by raw bytes, so each length must equal the size of its field. A field not listed
// here is not carried over by the merge loop in ComposeDevmode.
constexpr CDevmodeField kMergedFields[] = {
    {DM_ORIENTATION, offsetof(DEVMODEW, dmOrientation), 2},
    {DM_PAPERSIZE, offsetof(DEVMODEW, dmPaperSize), 2},
    {DM_PAPERLENGTH, offsetof(DEVMODEW, dmPaperLength), 2},
    {DM_PAPERWIDTH, offsetof(DEVMODEW, dmPaperWidth), 2},
    {DM_SCALE, offsetof(DEVMODEW, dmScale), 2},
    {DM_COPIES, offsetof(DEVMODEW, dmCopies), 2},
    {DM_DEFAULTSOURCE, offsetof(DEVMODEW, dmDefaultSource), 2},
    {DM_PRINTQUALITY, offsetof(DEVMODEW, dmPrintQuality), 2},
    {DM_COLOR, offsetof(DEVMODEW, dmColor), 2},
    {DM_DUPLEX, offsetof(DEVMODEW, dmDuplex), 2},
    {DM_YRESOLUTION, offsetof(DEVMODEW, dmYResolution), 2},
    {DM_TTOPTION, offsetof(DEVMODEW, dmTTOption), 2},
    {DM_COLLATE, offsetof(DEVMODEW, dmCollate), 2},
    {DM_FORMNAME, offsetof(DEVMODEW, dmFormName), sizeof(DEVMODEW::dmFormName)},
    {DM_MEDIATYPE, offsetof(DEVMODEW, dmMediaType), 4},
    {DM_ICMMETHOD, offsetof(DEVMODEW, dmICMMethod), 4},
    {DM_ICMINTENT, offsetof(DEVMODEW, dmICMIntent), 4},
    {DM_DITHERTYPE, offsetof(DEVMODEW, dmDitherType), 4},
    {DM_NUP, offsetof(DEVMODEW, dmNup), 4},
};

} // namespace

// Builds a complete DEVMODE in layers: defaults first, then the input's public fields, the core's
// block and the plug-in's private part. It works in its own buffer and sets out only on success,
// so m_devmode is unaffected until the caller copies the result.
bool CUnidrvPrinter::ComposeDevmode(const DEVMODEW* input, std::vector<BYTE>& out, std::string& why)
{
    // The defaults: the core's public part and block, the plug-in's default private part.
    std::vector<BYTE> composed = m_core->DefaultDevmode(m_privateSize, m_name.substr(0, 31));
    const WORD block = m_core->BlockSize();
    auto* dm = reinterpret_cast<DEVMODEW*>(composed.data());
    // The layout is public part, core block, plug-in part. With a dmSize of 220 and a block of 100
    // bytes the plug-in's part starts at 320.
    const size_t partAt = dm->dmSize + block;
    // A second set of defaults, without a private part, serves as the plug-in's public input, so
    // input and output do not share memory.
    std::vector<BYTE> coreDefaults = m_core->DefaultDevmode(0, m_name.substr(0, 31));
    OEMDMPARAM param{};
    param.cbSize = sizeof(param);
    param.hPrinter = m_printer;
    param.hModule = m_module;
    param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(coreDefaults.data());
    param.pPublicDMOut = dm;
    param.pOEMDMOut = composed.data() + partAt;
    param.cbBufSize = m_privateSize;
    if (FAILED(DevMode(OEMDM_DEFAULT, param))) {
        why = "the plug-in gives no default private DEVMODE";
        return false;
    }
    // The DEVMODE of the application, the user or the printer, each as the spooler keeps it.
    std::vector<BYTE> stored;
    // Without a caller's DEVMODE the user's own setting (level 9) is tried before the printer's
    // default (level 2). If neither gives one, the defaults built above are the result.
    if (input == nullptr) {
        for (DWORD level : {9u, 2u}) {
            DWORD needed = 0;
            GetPrinterW(m_printer, level, nullptr, 0, &needed);
            std::vector<BYTE> info(needed);
            if (needed == 0 || !GetPrinterW(m_printer, level, info.data(), needed, &needed))
                continue;
            const DEVMODEW* found = level == 9
                                        ? reinterpret_cast<PRINTER_INFO_9W*>(info.data())->pDevMode
                                        : reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode;
            if (found != nullptr) {
                const auto* bytes = reinterpret_cast<const BYTE*>(found);
                // The DEVMODE lies inside info, which ends with this pass of the loop; stored
                // lives to the end of the method, so input stays valid.
                stored.assign(bytes, bytes + found->dmSize + found->dmDriverExtra);
                input = reinterpret_cast<const DEVMODEW*>(stored.data());
                break;
            }
        }
    }
    // The public part may be short, but must reach at least to dmFormName and may not exceed the
    // structure. The three header fields read first, dmSize, dmDriverExtra and dmFields, lie
    // before that point.
    if (input != nullptr) {
        // An outside DEVMODE: its sizes bound what is read of it.
        if (input->dmSize < offsetof(DEVMODEW, dmFormName) || input->dmSize > sizeof(DEVMODEW)) {
            why = "the DEVMODE's sizes are refused";
            return false;
        }
        const size_t inSize = input->dmSize;
        const auto* in = reinterpret_cast<const BYTE*>(input);
        // Public fields the input carries, as far as its public part reaches.
        const DWORD fields = input->dmFields;
        // A field counts only if it lies wholly inside the input's public part. With a dmSize of
        // 102, dmCollate at 100 is still taken, while dmFormName, which starts at 102, keeps the
        // default.
        for (const CDevmodeField& f : kMergedFields)
            if ((fields & f.bit) && f.offset + f.length <= inSize)
                std::memcpy(composed.data() + f.offset, in + f.offset, f.length);
        dm->dmFields |= fields;
        // The core's block when it has the core's size; then the plug-in's part.
        if (input->dmDriverExtra >= block && block >= 10) {
            // The two bytes at offset 8 of the input's block are compared with this core's block
            // size; the test for at least 10 bytes keeps that read inside the block. On a mismatch
            // the default block stays. memcpy is used because the position may be unaligned.
            WORD inBlock = 0;
            std::memcpy(&inBlock, in + inSize + 8, 2);
            if (inBlock == block)
                std::memcpy(composed.data() + dm->dmSize, in + inSize, block);
        }
        // The public fields it asks for win over the selections of the block.
        (void)m_core->TakePublicFields(dm, static_cast<DWORD>(composed.size()));
        // What lies beyond the core's block belongs to the plug-in: a dmDriverExtra of 400 with a
        // block of 100 leaves 300. The result is 0 when the extra part is no longer than the
        // block.
        const size_t inPart = input->dmDriverExtra > block ? input->dmDriverExtra - block : 0;
        if (inPart > 0) {
            // A writable copy, as OEMDMPARAM takes its input through non-const pointers.
            std::vector<BYTE> part(in + inSize + block, in + inSize + block + inPart);
            if (inPart != m_privateSize) {
                // A part of another size (another version of the plug-in): converted first.
                std::vector<BYTE> converted(composed.begin() + static_cast<ptrdiff_t>(partAt),
                                            composed.end());
                // The conversion target starts out as the plug-in's default part, so anything the
                // plug-in does not fill in keeps its default.
                OEMDMPARAM convert{};
                convert.cbSize = sizeof(convert);
                convert.hPrinter = m_printer;
                convert.hModule = m_module;
                convert.pPublicDMIn = const_cast<DEVMODEW*>(input);
                convert.pPublicDMOut = dm;
                convert.pOEMDMIn = part.data();
                convert.pOEMDMOut = converted.data();
                convert.cbBufSize = m_privateSize;
                // When the conversion fails the emptied part makes the merge below be skipped, and
                // the private defaults stand.
                if (FAILED(DevMode(OEMDM_CONVERT, convert))) {
                    part.clear();
                } else {
                    part = std::move(converted);
                }
            }
            if (!part.empty()) {
                // The plug-in may read a full DEVMODEW, so a shorter public part is padded with
                // zeros to that size.
                std::vector<BYTE> publicIn(in, in + inSize);
                publicIn.resize(sizeof(DEVMODEW), 0);
                OEMDMPARAM merge{};
                merge.cbSize = sizeof(merge);
                merge.hPrinter = m_printer;
                merge.hModule = m_module;
                merge.pPublicDMIn = reinterpret_cast<DEVMODEW*>(publicIn.data());
                merge.pPublicDMOut = dm;
                merge.pOEMDMIn = part.data();
                // The merge writes straight into the composed DEVMODE, over the defaults put there
                // by OEMDM_DEFAULT. Its result does not decide whether composing succeeds.
                merge.pOEMDMOut = composed.data() + partAt;
                merge.cbBufSize = m_privateSize;
                (void)DevMode(OEMDM_MERGE, merge);
            }
        }
    }
    out = std::move(composed);
    return true;
}

// Makes a device from the DEVMODE now in m_devmode, letting the plug-in adjust the core's values
// before a surface is created from them. It does not touch m_device, so Reset can build a new
// device beside the old one.
std::unique_ptr<CUnidrvDevice> CUnidrvPrinter::Enable(std::string& why)
{
    auto device = std::make_unique<CUnidrvDevice>();
    device->number = ++DeviceNumbers();
    auto* dm = reinterpret_cast<DEVMODEW*>(m_devmode.data());
    DEVOBJ& devobj = device->devobj;
    devobj.dwSize = sizeof(DEVOBJ);
    devobj.hPrinter = m_printer;
    devobj.hOEM = m_module;
    devobj.pPublicDM = dm;
    // Both DEVMODE pointers lead into the printer's one room. Devices therefore share it, and an
    // older device sees the new contents as soon as Reset copies them in.
    devobj.pOEMDM = m_devmode.data() + dm->dmSize + m_core->BlockSize();
    // The DDI calls get the address of devobj as their device handle, so the device must stay at
    // one address for its whole life; it is passed around by unique_ptr and not moved itself.
    device->ddi =
        std::make_unique<CDdiDevice>(device->number, m_table, reinterpret_cast<DHPDEV>(&devobj));
    devobj.hEngine = device->ddi->Handle();
    CoreDefaults(m_printer, dm, device->gdi, device->dev);
    const uint32_t n = device->number;
    // The printable area and the paper, which the plug-in may adjust before its device is made.
    PDEV_IMAGEABLE_AREA area{device->gdi.ptlPhysOffset.x, device->gdi.ptlPhysOffset.y,
                             static_cast<LONG>(device->gdi.ulHorzRes),
                             static_cast<LONG>(device->gdi.ulVertRes)};
    PDEV_PAPER_SIZE paper{device->gdi.szlPhysSize.cx, device->gdi.szlPhysSize.cy};
    // Values written by the plug-in are used only when the call succeeds and also reports that it
    // adjusted something.
    auto adjust = [&](DWORD type, void* buffer, DWORD size, const std::string& values) {
        BOOL done = FALSE;
        CPluginCallScope scope(n, "GetPDEVAdjustment",
                               "type=" + std::to_string(type) + " " + values);
        const HRESULT hr = m_oem->GetPDEVAdjustment(&devobj, type, buffer, size, &done);
        scope.SetResult(HresultText(hr) + (done ? " adjusted" : ""));
        return SUCCEEDED(hr) && done;
    };
    if (adjust(PDEV_ADJUST_IMAGEABLE_AREA_TYPE, &area, sizeof(area),
               std::to_string(area.x) + "," + std::to_string(area.y) + "," +
                   std::to_string(area.cx) + "," + std::to_string(area.cy))) {
        device->gdi.ptlPhysOffset = {area.x, area.y};
        // A negative extent would turn into a huge ULONG; it becomes 0 instead, which the size
        // check after EnablePDEV refuses unless the plug-in has set another value by then.
        device->gdi.ulHorzRes = static_cast<ULONG>(std::max<LONG>(area.cx, 0));
        device->gdi.ulVertRes = static_cast<ULONG>(std::max<LONG>(area.cy, 0));
    }
    if (adjust(PDEV_ADJUST_PAPER_SIZE_TYPE, &paper, sizeof(paper),
               std::to_string(paper.cx) + "," + std::to_string(paper.cy)))
        device->gdi.szlPhysSize = {paper.cx, paper.cy};
    // The hatch patterns belong to the device and are deleted by its destructor, also when
    // EnablePDEV fails.
    for (ULONG h = 0; h < HS_DDI_MAX; ++h)
        device->patterns[h] = NewHatchBitmap(h, CColorFormat::Indexed({0xFFFFFF, 0x000000}));
    PDEVOEM pdevOEM = nullptr;
    {
        CPluginCallScope scope(n, "EnablePDEV", "printer=\"" + Text(m_name) + "\" patterns=6");
        // The GDIINFO and DEVINFO are passed filled with the core's values and may be changed by
        // the plug-in, so the checks on them come after this call.
        const HRESULT hr =
            m_oem->EnablePDEV(&devobj, m_name.data(), HS_DDI_MAX, device->patterns, sizeof(GDIINFO),
                              &device->gdi, sizeof(DEVINFO), &device->dev, &m_table, &pdevOEM);
        scope.SetResult(HresultText(hr));
        if (FAILED(hr) || pdevOEM == nullptr) {
            why = "the plug-in's EnablePDEV fails";
            // There is no plug-in device yet, so a plain return is enough: the destructor frees
            // the patterns. From the next step on, failures go through Disable so that DisablePDEV
            // is called.
            return nullptr;
        }
    }
    devobj.pdevOEM = pdevOEM;
    const GDIINFO& gdi = device->gdi;
    // The size is limited to 65536 pixels each way, and a zero size or resolution is refused,
    // before the values reach the surface.
    if (gdi.ulHorzRes == 0 || gdi.ulVertRes == 0 || gdi.ulHorzRes > 0x10000 ||
        gdi.ulVertRes > 0x10000 || gdi.ulLogPixelsX == 0 || gdi.ulLogPixelsY == 0) {
        why = "the plug-in's GDIINFO has no usable surface size or resolution";
        Disable(std::move(device));
        return nullptr;
    }
    const auto palette = FindPalette(device->dev.hpalDefault);
    if (!palette || BitsOfFormat(device->dev.iDitherFormat) == 0) {
        why = "the plug-in's DEVINFO has no default palette or no bitmap format";
        Disable(std::move(device));
        return nullptr;
    }
    device->ddi->SetPalette(palette->format);
    // The surface: the plug-in must manage it (the core's own banded output is not emulated).
    DWORD hooks = 0, needed = 0;
    {
        CPluginCallScope scope(n, "DriverDMS", "size=4");
        const HRESULT hr = m_oem->DriverDMS(&devobj, &hooks, sizeof(hooks), &needed);
        scope.SetResult(HresultText(hr) + " " + Hex(hooks));
        // Exactly S_OK is required; another success code such as S_FALSE also means that the
        // plug-in leaves the surface to the core.
        if (hr != S_OK) {
            why = "the plug-in does not manage its surface (DriverDMS): the core's banded output "
                  "is not emulated";
            Disable(std::move(device));
            return nullptr;
        }
    }
    // Bits outside HOOK_FLAGS are dropped before the surface is associated with the device.
    device->hooks = hooks & HOOK_FLAGS;
    device->surface =
        EngCreateDeviceSurface(reinterpret_cast<DHSURF>(&devobj),
                               {static_cast<LONG>(gdi.ulHorzRes), static_cast<LONG>(gdi.ulVertRes)},
                               device->dev.iDitherFormat);
    if (device->surface == nullptr ||
        !EngAssociateSurface(device->surface, device->ddi->Handle(), device->hooks)) {
        why = "the device surface cannot be made";
        Disable(std::move(device));
        return nullptr;
    }
    // The surface stays locked for the device's whole life, and the job methods pass this same
    // pointer on. The device's destructor unlocks it.
    device->so = EngLockSurface(device->surface);
    // With the core's defaults at 600 dpi this is 24 / 1 = 24. Steps that are not positive give 1,
    // which avoids a division by zero.
    if (CEngSurface* s = SurfaceOf(device->so))
        s->styleUnit = gdi.xStyleStep > 0 && gdi.denStyleStep > 0
                           ? static_cast<double>(gdi.denStyleStep) / gdi.xStyleStep
                           : 1;
    return device;
}

// Takes the device over and destroys it; a null device is accepted. DisablePDEV runs while the
// surface and devobj still exist, and it is skipped for a device whose EnablePDEV did not succeed.
void CUnidrvPrinter::Disable(std::unique_ptr<CUnidrvDevice> device)
{
    if (!device)
        return;
    if (device->devobj.pdevOEM != nullptr) {
        CPluginCallScope scope(device->number, "DisablePDEV", "");
        scope.SetResult(HresultText(m_oem->DisablePDEV(&device->devobj)));
        device->devobj.pdevOEM = nullptr;
    }
    device.reset();
}

// Takes things down in the reverse order of their making, testing each one, because it also runs
// after a Load that stopped halfway.
CUnidrvPrinter::~CUnidrvPrinter()
{
    // An open job is aborted first, while its device and printer handle still exist.
    if (m_device && m_jobId != 0)
        (void)AbortDoc();
    Disable(std::move(m_device));
    if (m_oem != nullptr) {
        if (m_driverEnabled) {
            CPluginCallScope scope(0, "DisableDriver", "");
            scope.SetResult(HresultText(m_oem->DisableDriver()));
        }
        // The plug-in's object must go before the module is freed, since its Release runs code in
        // that module.
        CPluginCallScope scope(0, "Release", "");
        scope.SetResult(std::to_string(m_oem->Release()));
    }
    // The printer's own reference is given up after the plug-in's object has been released, so the
    // core object is there during the plug-in's last calls.
    if (m_coreObject != nullptr)
        m_coreObject->Release();
    if (m_module != nullptr) {
        if (const auto canUnload = reinterpret_cast<PFN_DllCanUnloadNow>(
                reinterpret_cast<void (*)()>(GetProcAddress(m_module, "DllCanUnloadNow")))) {
            CPluginCallScope scope(0, "DllCanUnloadNow", "");
            scope.SetResult(HresultText(canUnload()));
        }
        FreeLibrary(m_module);
    }
    // The core was opened on this printer handle, so it goes before the handle is closed.
    m_core.reset();
    if (m_printer != nullptr)
        ClosePrinter(m_printer);
}

// Starts the spooler job first, then tells the plug-in through the DDI. Returns the job number, or
// 0 on failure.
DWORD CUnidrvPrinter::StartDoc(LPCWSTR docName, LPCWSTR output, LPCWSTR datatype)
{
    const DWORD job = StartDcJob(m_printer, m_jobId, docName, output, datatype);
    if (job == 0)
        return 0;
    // A null title becomes an empty one, and the copy gives a writable buffer for the call.
    std::u16string name = docName != nullptr ? docName : u"";
    if (!m_device->ddi->StartDoc(m_device->so, name.data(), job)) {
        // The error is read before AbortPrinter, which may change it, and put back afterwards. If
        // the plug-in set none, a general failure is reported, so the caller does not see 0.
        const DWORD error = GetLastError();
        AbortPrinter(m_printer);
        SetLastError(error != 0 ? error : ERROR_GEN_FAILURE);
        return 0;
    }
    // Set only when both sides have started; a failed start leaves the printer without a job of
    // its own to end.
    m_jobId = job;
    return job;
}

// Needs an open job and no open page.
bool CUnidrvPrinter::StartPage()
{
    if (m_jobId == 0 || m_inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    StartPagePrinter(m_printer);
    if (!m_device->ddi->StartPage(m_device->so))
        return false;
    // Marked only after the plug-in has accepted the page, so EndPage refuses a page that did not
    // start.
    m_inPage = true;
    return true;
}

// Sends the page to the plug-in and then closes it at the spooler.
bool CUnidrvPrinter::EndPage()
{
    if (!m_inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Cleared before sending, so the page counts as closed even when sending fails and cannot be
    // sent twice.
    m_inPage = false;
    const BOOL sent = m_device->ddi->SendPage(m_device->so);
    EndPagePrinter(m_printer);
    return sent != FALSE;
}

// Ends the job on both sides. A page still open is finished first, so its content is sent and not
// lost.
bool CUnidrvPrinter::EndDoc()
{
    if (m_jobId == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (m_inPage)
        (void)EndPage();
    const BOOL ended = m_device->ddi->EndDoc(m_device->so, 0);
    // The job is over for this object whatever the two calls return; the spooler side is closed
    // even if the plug-in's end failed.
    m_jobId = 0;
    const BOOL closed = EndDocPrinter(m_printer);
    return ended && closed;
}

// Unlike EndDoc this drops an open page without sending it; ED_ABORTDOC tells the plug-in that the
// job is cancelled.
bool CUnidrvPrinter::AbortDoc()
{
    if (m_jobId == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    m_inPage = false;
    (void)m_device->ddi->EndDoc(m_device->so, ED_ABORTDOC);
    m_jobId = 0;
    return AbortPrinter(m_printer) != FALSE;
}

// Replaces the device with one made from a new DEVMODE, which is allowed between pages. The old
// device stays in use until the plug-in has accepted the change, so on failure the printer goes on
// as before. The job number is not touched, so an open job continues on the new device.
bool CUnidrvPrinter::Reset(const DEVMODEW* devMode, std::string& why)
{
    if (m_inPage) {
        why = "a page is open";
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The new DEVMODE merged into the current one; the helper's buffer keeps its place.
    std::vector<BYTE> composed;
    // A copy of the whole room serves twice: as the input when devMode is null, and to restore the
    // room when a later step fails.
    const std::vector<BYTE> current(m_devmode.data(), m_devmode.data() + m_devmode.size());
    if (!ComposeDevmode(devMode != nullptr ? devMode
                                           : reinterpret_cast<const DEVMODEW*>(current.data()),
                        composed, why) ||
        composed.size() > m_devmode.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Must come before Enable, which reads the DEVMODE from this buffer and not from its
    // arguments.
    std::memcpy(m_devmode.data(), composed.data(), composed.size());
    std::unique_ptr<CUnidrvDevice> next = Enable(why);
    if (!next) {
        std::memcpy(m_devmode.data(), current.data(), current.size());
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    HRESULT hr = E_FAIL;
    {
        CPluginCallScope scope(next->number, "ResetPDEV",
                               "old=" + std::to_string(m_device->number) +
                                   " new=" + std::to_string(next->number));
        // Both devices are alive here, so the plug-in can carry its state over from the old one to
        // the new one.
        hr = m_oem->ResetPDEV(&m_device->devobj, &next->devobj);
        scope.SetResult(HresultText(hr));
    }
    if (FAILED(hr)) {
        why = "the plug-in's ResetPDEV fails";
        // The new device is disabled before the old DEVMODE is put back, so DisablePDEV still sees
        // the contents that device was made with.
        Disable(std::move(next));
        std::memcpy(m_devmode.data(), current.data(), current.size());
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The old device is disabled only after ResetPDEV has had its chance to read from it.
    Disable(std::move(m_device));
    m_device = std::move(next);
    return true;
}

} // namespace QvPlatform

namespace QvEmu {

// Gives out the core object on its own, without a printer around it. The ComOwner takes over the
// new object's reference.
ComOwner<IUnknown> NewUnidrvCoreObject(ComOwner<IPrintCoreHelperUni> helper)
{
    return ComOwner<IUnknown>(new QvPlatform::CUnidrvCoreObject(std::move(helper)));
}

} // namespace QvEmu
