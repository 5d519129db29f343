// The rendering plug-in object the Unidrv core talks to: signature and version, the DEVMODE
// calls through the DEVMODE handler, the hook table and hook flags, and the OEM PDEV's
// creation, adjustment, reset and destruction.
#pragma once

#include <memory>

#include "platform/base/ComObject.h"
#include "core/util/OemGetInfo.h"
#include "render/base/COemPDEV.h"
#include "render/shell/OemPdevEnable.h"
#include "platform/WinOemUni.h"

namespace Qvpf {

// Declares the reference-counted object through which Unidrv reaches the render plug-in. It holds
// a core helper, a driver helper and a DEVMODE handler, along with a shared printer description
// and a cache of surface adjustments that outsiders can only read. PublishDriverInterface is where
// the core hands over its own interface. A device's life then runs from EnablePDEV to DisablePDEV,
// with ResetPDEV linking an old device to the new one that replaces it.
class CDevmodeHandler;
class CDeviceDescription_PlugIn_bin;

// Hook flags of DriverDMS.
inline constexpr DWORD kHooksReduced = 0x24EB;
// Includes every bit of kHooksReduced and adds 0x38104: 0x3A5EF & 0x24EB gives 0x24EB again, so
// choosing the full set drops no hook of the reduced one.
inline constexpr DWORD kHooksFull = 0x3A5EF;

class COemUni3 final : public CUnknownImpl<IPrintOemUni3, IID_IPrintOemUni3>
{
public:
    // Defined out of line, like the destructor, because unique_ptr needs the complete
    // CDevmodeHandler to destroy it and this header only forward-declares that class.
    COemUni3();

    HRESULT STDMETHODCALLTYPE GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) override;
    HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM param) override;
    HRESULT STDMETHODCALLTYPE EnableDriver(DWORD driverVersion, DWORD size,
                                           PDRVENABLEDATA data) override;
    HRESULT STDMETHODCALLTYPE DisableDriver() override;
    // The PDEV handed back through devOem returns to the plug-in inside devobj on later calls, so
    // it has to stay alive until DisablePDEV.
    HRESULT STDMETHODCALLTYPE EnablePDEV(PDEVOBJ devobj, PWSTR printerName, ULONG patternCount,
                                         HSURF* patterns, ULONG gdiInfoSize, GDIINFO* gdiInfo,
                                         ULONG devInfoSize, DEVINFO* devInfo, DRVENABLEDATA* data,
                                         PDEVOEM* devOem) override;
    HRESULT STDMETHODCALLTYPE DisablePDEV(PDEVOBJ devobj) override;
    // Both devices exist during this call, which is the chance to carry state from the old one to
    // the new.
    HRESULT STDMETHODCALLTYPE ResetPDEV(PDEVOBJ oldDevobj, PDEVOBJ newDevobj) override;

    HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* core) override;
    HRESULT STDMETHODCALLTYPE GetImplementedMethod(PSTR methodName) override;
    HRESULT STDMETHODCALLTYPE DriverDMS(PVOID devobj, PVOID buffer, DWORD size,
                                        PDWORD needed) override;
    HRESULT STDMETHODCALLTYPE CommandCallback(PDEVOBJ, DWORD, DWORD, PDWORD, INT* result) override;
    HRESULT STDMETHODCALLTYPE ImageProcessing(PDEVOBJ, PBYTE, PBITMAPINFOHEADER, PBYTE, DWORD,
                                              PIPPARAMS, PBYTE*) override;
    HRESULT STDMETHODCALLTYPE FilterGraphics(PDEVOBJ devobj, PBYTE buffer, DWORD length) override;
    HRESULT STDMETHODCALLTYPE Compression(PDEVOBJ, PBYTE, PBYTE, DWORD, DWORD, INT*) override;
    HRESULT STDMETHODCALLTYPE HalftonePattern(PDEVOBJ, PBYTE, DWORD, DWORD, DWORD, DWORD, PBYTE,
                                              DWORD) override;
    HRESULT STDMETHODCALLTYPE MemoryUsage(PDEVOBJ, POEMMEMORYUSAGE) override;
    HRESULT STDMETHODCALLTYPE TTYGetInfo(PDEVOBJ, DWORD, PVOID, DWORD, DWORD*) override;
    HRESULT STDMETHODCALLTYPE DownloadFontHeader(PDEVOBJ, PUNIFONTOBJ, DWORD*) override;
    HRESULT STDMETHODCALLTYPE DownloadCharGlyph(PDEVOBJ, PUNIFONTOBJ, HGLYPH, PDWORD,
                                                DWORD*) override;
    HRESULT STDMETHODCALLTYPE TTDownloadMethod(PDEVOBJ, PUNIFONTOBJ, DWORD*) override;
    HRESULT STDMETHODCALLTYPE OutputCharStr(PDEVOBJ, PUNIFONTOBJ, DWORD, DWORD, PVOID) override;
    HRESULT STDMETHODCALLTYPE SendFontCmd(PDEVOBJ, PUNIFONTOBJ, PFINVOCATION) override;
    HRESULT STDMETHODCALLTYPE TextOutAsBitmap(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*,
                                              BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) override;
    HRESULT STDMETHODCALLTYPE WritePrinter(PDEVOBJ, PVOID, DWORD, PDWORD) override;
    HRESULT STDMETHODCALLTYPE DownloadPattern(PDEVOBJ, SURFOBJ*, BRUSHOBJ*, XLATEOBJ*, DWORD,
                                              DWORD*) override;
    HRESULT STDMETHODCALLTYPE GetPDEVAdjustment(PDEVOBJ devobj, DWORD adjustType, PVOID buffer,
                                                DWORD size, BOOL* adjustmentDone) override;

    // The reference points into this object, so a caller must hold a COM reference for as long as
    // it uses the cache.
    [[nodiscard]] const SurfaceAdjustCache& AdjustCache() const { return m_adjustCache; }

private:
    // Private, so outside code can neither delete the object nor place it on the stack; its life
    // follows the reference count.
    ~COemUni3() override;
    // Defaults, Merge and Convert take a reference, so a null POEMDMPARAM has to be ruled out
    // before one of them is called.
    HRESULT Defaults(OEMDMPARAM& param);
    HRESULT Merge(OEMDMPARAM& param);
    HRESULT Convert(OEMDMPARAM& param);
    // The printer's description, fetched once; null when it cannot be built.
    const CDeviceDescription_PlugIn_bin* Description(HANDLE printer);

    // Members go in reverse: the driver helper, the DEVMODE handler, then the core helper.
    std::shared_ptr<CDeviceDescription_PlugIn_bin> m_description;
    CComOwner<IPrintCoreHelperUni> m_coreHelper;
    // Declared after m_coreHelper so that the handler is destroyed while the core helper is still
    // held; swapping the two lines would reverse that.
    std::unique_ptr<CDevmodeHandler> m_devmodeHandler;
    CComOwner<IPrintOemDriverUni> m_driverHelper;
    SurfaceAdjustCache m_adjustCache;
};

} // namespace Qvpf
