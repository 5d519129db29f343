// The object the Unidrv and PostScript cores talk to for the user interface (IPrintOemUI2): its
// signature and version, the core helper and core UI hand-over, DEVMODE requests under one
// process-wide lock, property sheets, capabilities, printer events, upgrades, job attributes
// and document events.
#pragma once

#include <memory>
#include <vector>

#include "core/constraints/CCstHandler.h"
#include "core/datamgr/CDataMgr.h"
#include "core/description/CResourceHandler.h"
#include "core/layout/CLayoutHandler.h"
#include "core/manager/CDeviceModelMgr.h"
#include "platform/base/ComObject.h"
#include "ui/caps/CDevCapsHandler.h"
#include "ui/shell/CPropSheet.h"
#include "ui/shell/UiModule.h"
#include "platform/WinOemUI.h"

namespace Qvpf {

class CDevmodeHandler;
class CDeviceDescription_PlugIn;

class IOemUI final : public CUnknownImpl<IPrintOemUI2, IID_IPrintOemUI, IID_IPrintOemUI2>
{
public:
    IOemUI();
    // `description` stands in for the printer's description of the process-wide holder (tests
    // of text descriptions); null means the holder's, taken on first need.
    explicit IOemUI(std::shared_ptr<const CDeviceDescription_PlugIn> description);

    HRESULT STDMETHODCALLTYPE GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) override;
    HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM param) override;
    HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* core) override;
    HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD mode, POEMCUIPPARAM param) override;
    HRESULT STDMETHODCALLTYPE DocumentPropertySheets(PPROPSHEETUI_INFO info,
                                                     LPARAM lParam) override;
    HRESULT STDMETHODCALLTYPE DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) override;
    HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW,
                                              PVOID) override;
    HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ uiObject, HANDLE printer,
                                                 PWSTR deviceName, WORD capability, PVOID output,
                                                 PDEVMODEW publicDevmode, PVOID privatePart,
                                                 DWORD oldValue, DWORD* result) override;
    HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD level, PBYTE upgradeInfo) override;
    HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR printerName, INT event, DWORD flags,
                                           LPARAM lParam) override;
    HRESULT STDMETHODCALLTYPE DriverEvent(DWORD, DWORD, LPBYTE, LPARAM) override;
    HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG, VOID*,
                                                ULONG*, FLONG*) override;
    HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) override;
    HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE, HANDLE, PWSTR) override;
    HRESULT STDMETHODCALLTYPE QueryJobAttributes(HANDLE printer, PDEVMODEW devmode, DWORD level,
                                                 LPBYTE attributeInfo) override;
    HRESULT STDMETHODCALLTYPE HideStandardUI(DWORD mode) override;
    HRESULT STDMETHODCALLTYPE DocumentEvent(HANDLE printer, HDC dc, INT escape, ULONG inSize,
                                            PVOID in, ULONG outSize, PVOID out,
                                            INT* result) override;

    // What the object holds, for its tests: the manager, and the DEVMODE handler (null before
    // the first DevMode or printer initialisation).
    [[nodiscard]] const CDeviceModelMgr& Manager() const { return m_manager; }
    [[nodiscard]] CDevmodeHandler* DevmodeHandler() { return m_devmodeHandler.get(); }
    [[nodiscard]] bool HoldsCoreUI() const { return m_coreUI != nullptr; }
    [[nodiscard]] bool IsPostScript() const { return m_postScript; }
    // The capability handler (null before the first capability, upgrade or initialisation).
    [[nodiscard]] CDevCaps_Handler* CapsHandler() const { return m_capsHandler.get(); }
    // The sheet handler (null before the first sheet call that could model its printer).
    [[nodiscard]] CPropSheet* SheetHandler() const { return m_sheet.get(); }

private:
    ~IOemUI() override;

    HRESULT Publish(IUnknown& core);
    HRESULT ServeDevMode(DWORD mode, OEMDMPARAM& param);
    HRESULT Defaults(OEMDMPARAM& param);
    HRESULT Merge(OEMDMPARAM& param);
    // Sheet calls: with a sheet handler its callback's answer, else 0. The first call makes the
    // handler of its kind over the model of its parameters.
    LONG_PTR Sheets(PPROPSHEETUI_INFO info, LPARAM lParam, bool document);
    HRESULT AnswerCapability(HANDLE printer, WORD capability, PVOID output, PDEVMODEW publicDevmode,
                             PVOID privatePart, DWORD oldValue, DWORD* result);
    void Upgrade(const DRIVER_UPGRADE_INFO_1* info);
    void InitializePrinter(HANDLE printer);
    HRESULT JobAttributes(HANDLE printer, PDEVMODEW devmode, DWORD level, LPBYTE info);
    HRESULT CheckCopiesByDevice(ATTRIBUTE_INFO_4* info);

    // The DEVMODE handler for this printer, made on first need; null when it cannot be made.
    CDevmodeHandler* EnsureDevmodeHandler(HANDLE printer);
    void EnsureDescription(HANDLE printer);
    HRESULT InitializeModel(SettingsBlob privatePart);
    void WireDataManager();
    void RefreshCapabilityCache(HANDLE printer);
    // The font-substitution table at initialisation: the description's defaults (Unidrv), or
    // the JIS2004 faces left unsubstituted (PostScript, when the switch is on).
    void SeedFontSubstitution(HANDLE printer);
    void WriteLogEnablerFileName(HANDLE printer);
    void DumpDevmode(const char* title, HANDLE printer, const DEVMODEW* devmode, PVOID part,
                     DWORD partSize);
    // The title, the sheet's public DEVMODE and the model's settings, as the log flags select.
    void DumpSheetState(const char* title, PPROPSHEETUI_INFO info);
    [[nodiscard]] IPrintCoreHelper* CoreHelper() const;

    // Members go in reverse: the data manager first, then what it points at.
    CUiLiveObject m_live;
    std::shared_ptr<const CDeviceDescription_PlugIn> m_description;
    CComOwner<IPrintCoreHelperPS> m_helperPS;
    CComOwner<IPrintCoreHelperUni> m_helperUni;
    CComOwner<IPrintCoreUI2> m_coreUI;
    bool m_postScript = false;
    // The stored default private part the printer initialisation models its settings on.
    std::vector<BYTE> m_initPart;
    CDeviceModelMgr m_manager;
    std::unique_ptr<CDevmodeHandler> m_devmodeHandler;
    std::unique_ptr<CLayoutHandler> m_layoutHandler;
    std::unique_ptr<CCstHandler> m_cstHandler;
    std::unique_ptr<CResourceHandler> m_resourceHandler;
    CDataMgr m_dataMgr;
    // Points at the manager, so it goes first.
    std::unique_ptr<CDevCaps_Handler> m_capsHandler;
    // Made by the first sheet call, document or device, and serving every later one; points at
    // the data manager and the manager.
    std::unique_ptr<CPropSheet> m_sheet;
};

} // namespace Qvpf
