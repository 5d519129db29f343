// The rendering plug-in interface of the Unidrv core driver: the plug-in's IPrintOemUni3 object,
// the core's IPrintOemDriverUni helper, the core's device object (DEVOBJ) and the plug-in's
// class.
//
// The machine's Unidrv stand-in (behind CreateDCW, platform/WinGdi.h) loads the plug-in named
// by [OEMFiles] OEMDriverFile1 of the first .ini file among the driver's dependent files, from
// the driver folder, and calls it as the core does:
// - load: DllGetClassObject(CLSID_OEMRENDER), IClassFactory::CreateInstance(IID_IPrintOemUni3),
//   PublishDriverInterface (one core object answering IPrintOemDriverUni and
//   IPrintCoreHelperUni), GetInfo (OEMGI_GETSIGNATURE, OEMGI_GETVERSION,
//   OEMGI_GETREQUESTEDHELPERINTERFACES, then PublishDriverInterface again when a helper is
//   asked for), DevMode (OEMDM_SIZE, OEMDM_DEFAULT, then OEMDM_CONVERT for a private part of
//   another size and OEMDM_MERGE for an application's DEVMODE), EnableDriver;
// - each device: GetPDEVAdjustment then EnablePDEV on the same thread, DriverDMS (the plug-in
//   must answer it: the core's own banding output is not emulated), the device surface;
//   ResetDCW runs EnablePDEV of a new device, ResetPDEV and DisablePDEV of the old one;
// - each job: the DDI calls of the plug-in's table (DrvStartDoc with the spooler's job id,
//   DrvStartPage, drawing, DrvSendPage, DrvEndDoc with ED_ABORTDOC on AbortDoc);
// - unload: DisablePDEV, DisableDriver, Release, FreeLibrary.
// The core writes no bytes of its own: the job holds what the plug-in writes with WritePrinter
// on DEVOBJ.hPrinter or with DrvWriteSpoolBuf.
#pragma once

#include "platform/WinCom.h"
#include "platform/WinDdi.h"
#include "platform/WinOemDm.h"
#include "platform/WinPrintCore.h"
#include "platform/WinTypes.h"

// The core's device object, handed to every plug-in call of a device. A device surface's
// dhpdev is this object, so that a DDI hook finds it through its SURFOBJ.
struct DEVOBJ
{
    DWORD dwSize;
    PVOID pdevOEM;   // what the plug-in's EnablePDEV answered
    HANDLE hEngine;  // the engine's device (HDEV)
    HANDLE hPrinter; // the core's printer handle; jobs are written through it
    HANDLE hOEM;     // the plug-in's module
    PDEVMODEW pPublicDM;
    PVOID pOEMDM;    // the plug-in's private part of pPublicDM
    PVOID pDrvProcs; // null: the core offers IPrintOemDriverUni instead
};
using PDEVOBJ = DEVOBJ*;
using PDEVOEM = PVOID;
static_assert(sizeof(DEVOBJ) == 64);

// The header every plug-in's private DEVMODE part starts with.
struct OEM_DMEXTRAHEADER
{
    DWORD dwSize; // of the whole private part
    DWORD dwSignature;
    DWORD dwVersion;
};
static_assert(sizeof(OEM_DMEXTRAHEADER) == 12);

// GetInfo modes and the helper request of OEMGI_GETREQUESTEDHELPERINTERFACES.
#define OEMGI_GETSIGNATURE 1
#define OEMGI_GETINTERFACEVERSION 2
#define OEMGI_GETVERSION 3
#define OEMGI_GETPUBLISHERINFO 4
#define OEMGI_GETREQUESTEDHELPERINTERFACES 5
#define OEMPUBLISH_DEFAULT 0x00000000
#define OEMPUBLISH_IPRINTCOREHELPER 0x00000001
#define PRINTER_OEMINTF_VERSION 0x00010000

// GetPDEVAdjustment requests; the core asks both before EnablePDEV, in device pixels.
// No Windows names.
#define PDEV_ADJUST_IMAGEABLE_AREA_TYPE 8
#define PDEV_ADJUST_PAPER_SIZE_TYPE 16
struct PDEV_IMAGEABLE_AREA
{
    LONG x; // origin on the paper
    LONG y;
    LONG cx; // printable width
    LONG cy; // printable height
};
struct PDEV_PAPER_SIZE
{
    LONG cx;
    LONG cy;
};

// What the old Unidrv callbacks of IPrintOemUni carry; the emulated core never calls them (it
// has no command, raster or font-download path of its own).
struct IPPARAMS
{
    DWORD dwSize;
    POINT ptOffset;
    PSTR pHalftoneOption;
    BOOL bBanding;
    BOOL bBlankBand;
};
struct OEMMEMORYUSAGE
{
    DWORD dwFixedMemoryUsage;
    DWORD dwPercentMemoryUsage;
    DWORD dwMaxBandSize;
};
struct UNIFONTOBJ
{
    ULONG ulFontID;
    DWORD dwFlags;
    IFIMETRICS* pIFIMetrics;
    PVOID pfnGetInfo;
};
struct FINVOCATION
{
    DWORD dwCount;
    PBYTE pubCommand;
};
using PIPPARAMS = IPPARAMS*;
using POEMMEMORYUSAGE = OEMMEMORYUSAGE*;
using PUNIFONTOBJ = UNIFONTOBJ*;
using PFINVOCATION = FINVOCATION*;
using PBITMAPINFOHEADER = BITMAPINFOHEADER*;

struct IPrintOemCommon : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetInfo(DWORD dwMode, PVOID pBuffer, DWORD cbSize,
                                              PDWORD pcbNeeded) = 0;
    virtual HRESULT STDMETHODCALLTYPE DevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) = 0;
};

struct IPrintOemEngine : public IPrintOemCommon
{
    // The plug-in fills pded with its DDI table; the core's version comes in.
    virtual HRESULT STDMETHODCALLTYPE EnableDriver(DWORD dwDriverVersion, DWORD cbSize,
                                                   PDRVENABLEDATA pded) = 0;
    virtual HRESULT STDMETHODCALLTYPE DisableDriver() = 0;
    // pGdiInfo and pDevInfo hold the core's values, which the plug-in may change; pded is the
    // table the plug-in gave EnableDriver. *pDevOem becomes DEVOBJ.pdevOEM.
    virtual HRESULT STDMETHODCALLTYPE EnablePDEV(PDEVOBJ pdevobj, PWSTR pPrinterName,
                                                 ULONG cPatterns, HSURF* phsurfPatterns,
                                                 ULONG cjGdiInfo, GDIINFO* pGdiInfo,
                                                 ULONG cjDevInfo, DEVINFO* pDevInfo,
                                                 DRVENABLEDATA* pded, PDEVOEM* pDevOem) = 0;
    virtual HRESULT STDMETHODCALLTYPE DisablePDEV(PDEVOBJ pdevobj) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetPDEV(PDEVOBJ pdevobjOld, PDEVOBJ pdevobjNew) = 0;
};

struct IPrintOemUni : public IPrintOemEngine
{
    virtual HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* pIUnknown) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetImplementedMethod(PSTR pMethodName) = 0;
    // The device-managed surface's hook flags into the DWORD at pBuffer.
    virtual HRESULT STDMETHODCALLTYPE DriverDMS(PVOID pDevObj, PVOID pBuffer, DWORD cbSize,
                                                PDWORD pcbNeeded) = 0;
    virtual HRESULT STDMETHODCALLTYPE CommandCallback(PDEVOBJ pdevobj, DWORD dwCallbackID,
                                                      DWORD dwCount, PDWORD pdwParams,
                                                      INT* piResult) = 0;
    virtual HRESULT STDMETHODCALLTYPE ImageProcessing(PDEVOBJ pdevobj, PBYTE pSrcBitmap,
                                                      PBITMAPINFOHEADER pBitmapInfoHeader,
                                                      PBYTE pColorTable, DWORD dwCallbackID,
                                                      PIPPARAMS pIPParams, PBYTE* ppbResult) = 0;
    virtual HRESULT STDMETHODCALLTYPE FilterGraphics(PDEVOBJ pdevobj, PBYTE pBuf, DWORD dwLen) = 0;
    virtual HRESULT STDMETHODCALLTYPE Compression(PDEVOBJ pdevobj, PBYTE pInBuf, PBYTE pOutBuf,
                                                  DWORD dwInLen, DWORD dwOutLen, INT* piResult) = 0;
    virtual HRESULT STDMETHODCALLTYPE HalftonePattern(PDEVOBJ pdevobj, PBYTE pHTPattern,
                                                      DWORD dwHTPatternX, DWORD dwHTPatternY,
                                                      DWORD dwHTNumPatterns, DWORD dwCallbackID,
                                                      PBYTE pResource, DWORD dwResourceSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE MemoryUsage(PDEVOBJ pdevobj,
                                                  POEMMEMORYUSAGE pMemoryUsage) = 0;
    virtual HRESULT STDMETHODCALLTYPE TTYGetInfo(PDEVOBJ pdevobj, DWORD dwInfoIndex,
                                                 PVOID pOutputBuf, DWORD dwSize,
                                                 DWORD* pcbcNeeded) = 0;
    virtual HRESULT STDMETHODCALLTYPE DownloadFontHeader(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj,
                                                         DWORD* pdwResult) = 0;
    virtual HRESULT STDMETHODCALLTYPE DownloadCharGlyph(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj,
                                                        HGLYPH hGlyph, PDWORD pdwWidth,
                                                        DWORD* pdwResult) = 0;
    virtual HRESULT STDMETHODCALLTYPE TTDownloadMethod(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj,
                                                       DWORD* pdwResult) = 0;
    virtual HRESULT STDMETHODCALLTYPE OutputCharStr(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj,
                                                    DWORD dwType, DWORD dwCount, PVOID pGlyph) = 0;
    virtual HRESULT STDMETHODCALLTYPE SendFontCmd(PDEVOBJ pdevobj, PUNIFONTOBJ pUFObj,
                                                  PFINVOCATION pFInv) = 0;
    virtual HRESULT STDMETHODCALLTYPE TextOutAsBitmap(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo,
                                                      CLIPOBJ* pco, RECTL* prclExtra,
                                                      RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                                      BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                                                      MIX mix) = 0;
};

struct IPrintOemUni2 : public IPrintOemUni
{
    // Slot 26.
    virtual HRESULT STDMETHODCALLTYPE WritePrinter(PDEVOBJ pdevobj, PVOID pBuf, DWORD cbBuffer,
                                                   PDWORD pcbWritten) = 0;
};

struct IPrintOemUni3 : public IPrintOemUni2
{
    // Slot 27; the emulated core has no pattern download and never calls it.
    virtual HRESULT STDMETHODCALLTYPE DownloadPattern(PDEVOBJ pdevobj, SURFOBJ* pso, BRUSHOBJ* pbo,
                                                      XLATEOBJ* pxlo, DWORD dwPatternId,
                                                      DWORD* pdwResult) = 0;
    // Slot 28: the PDEV_ADJUST_ requests above; *pbAdjustmentDone TRUE when the buffer changed.
    virtual HRESULT STDMETHODCALLTYPE GetPDEVAdjustment(PDEVOBJ pdevobj, DWORD dwAdjustType,
                                                        PVOID pBuf, DWORD cbBuffer,
                                                        BOOL* pbAdjustmentDone) = 0;
};

// The core's services to the plug-in.
struct IPrintOemDriverUni : public IUnknown
{
    // The selected option of a feature of the device's DEVMODE (pdriverobj is the DEVOBJ), as
    // an 8-bit keyword with its NUL: S_OK; E_INVALIDARG for an unknown feature;
    // E_OUTOFMEMORY with *pcbNeeded when the buffer is short.
    virtual HRESULT STDMETHODCALLTYPE DrvGetDriverSetting(PVOID pdriverobj, PCSTR Feature,
                                                          PVOID pOutput, DWORD cbSize,
                                                          PDWORD pcbNeeded,
                                                          PDWORD pdwOptionsReturned) = 0;
    // Writes into the device's job (WritePrinter); *pdwResult the bytes written. S_OK when every
    // byte was written, E_FAIL otherwise (no job, or the spooler wrote fewer).
    virtual HRESULT STDMETHODCALLTYPE DrvWriteSpoolBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize,
                                                       DWORD* pdwResult) = 0;
    // The core's cursor, raster and font services have nothing behind them here: E_NOTIMPL.
    virtual HRESULT STDMETHODCALLTYPE DrvXMoveTo(PDEVOBJ pdevobj, INT x, DWORD dwFlags,
                                                 INT* piResult) = 0;
    virtual HRESULT STDMETHODCALLTYPE DrvYMoveTo(PDEVOBJ pdevobj, INT y, DWORD dwFlags,
                                                 INT* piResult) = 0;
    virtual HRESULT STDMETHODCALLTYPE DrvGetStandardVariable(PDEVOBJ pdevobj, DWORD dwIndex,
                                                             PVOID pBuffer, DWORD cbSize,
                                                             PDWORD pcbNeeded) = 0;
    virtual HRESULT STDMETHODCALLTYPE DrvGetGPDData(PDEVOBJ pdevobj, DWORD dwType, PVOID pInputData,
                                                    PVOID pBuffer, DWORD cbSize,
                                                    PDWORD pcbNeeded) = 0;
    virtual HRESULT STDMETHODCALLTYPE DrvUniTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo,
                                                    CLIPOBJ* pco, RECTL* prclExtra,
                                                    RECTL* prclOpaque, BRUSHOBJ* pboFore,
                                                    BRUSHOBJ* pboOpaque, POINTL* pptlBrushOrg,
                                                    MIX mix) = 0;
    // As DrvWriteSpoolBuf (the wait is not kept: the spooler never blocks).
    virtual HRESULT STDMETHODCALLTYPE DrvWriteAbortBuf(PDEVOBJ pdevobj, PVOID pBuffer, DWORD cbSize,
                                                       DWORD dwWait) = 0;
};

// The standard class of a Unidrv rendering plug-in.
inline constexpr CLSID CLSID_OEMRENDER = {
    0x6D6ABF26, 0x9F38, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
inline constexpr IID IID_IPrintOemUni3 = {
    0x4E4A7747, 0xBC76, 0x4AED, {0xAC, 0xC8, 0xC7, 0x6A, 0xF2, 0x2A, 0xAD, 0x43}};
inline constexpr IID IID_IPrintOemDriverUni = {
    0xD67EBBF1, 0x78BF, 0x11D1, {0x94, 0x80, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};

// A plug-in module's exports, as the core resolves them.
using PFN_DllGetClassObject = HRESULT(STDMETHODCALLTYPE*)(REFCLSID clsid, REFIID iid,
                                                          LPVOID* object);
using PFN_DllCanUnloadNow = HRESULT(STDMETHODCALLTYPE*)();
