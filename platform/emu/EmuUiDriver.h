// The machine's core driver on its user-interface side, for tests and host programs: it loads a
// printer's user-interface plug-in as the Unidrv or PostScript core does and makes the core's
// calls (sheets, capabilities, printer events, upgrades, job attributes), recording each.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinOemUI.h"
#include "platform/WinPrsht.h"
#include "platform/WinSpool.h"
#include "platform/WinTypes.h"
#include "platform/emu/EmuPrintCore.h"
#include "platform/emu/EmuPrintTicket.h"
#include "platform/emu/EmuWindows.h"

namespace QvEmu {

// One call of the core into the plug-in, as text a test can compare.
struct CUiCall
{
    std::string name; // "DllGetClassObject", "PublishDriverInterface", "DeviceCapabilities", ...
    std::string arguments;
    std::string result; // "S_OK", "0x80004001", ...
};

// One call of the plug-in to the common UI's callback during a sheet.
struct CSheetPage
{
    UINT function = 0;   // CPSFUNC_
    LONG_PTR answer = 0; // what the callback answered: a page handle for the ADD_ functions
    int page = -1;       // the page added: its index in the sheet (the standard page is 0)
};

// What the core's standard pages of a sheet asked of the plug-in at INIT: whether it hides
// them, and else CommonUIProp's counting call and the call with room for its items.
struct CCommonUiRun
{
    bool hidden = false;         // HideStandardUI answered S_OK: no pages, no CommonUIProp
    HRESULT counted = E_NOTIMPL; // the counting call
    DWORD count = 0;             // the plug-in's items it asked room for
    bool refused = false;        // the count was above kMaxPluginItems: no second call
    HRESULT filled = S_OK;       // the call with the room, made only for a count
    bool callback = false;       // the plug-in named its items' callback
};

// What one sheet went through: the plug-in's answer and the stored Result of each reason
// (INIT, GET_INFO_HEADER, SET_RESULT, DESTROY), the header's title and the callback's calls.
struct CSheetRun
{
    CCommonUiRun common;
    HRESULT results[4] = {};
    ULONG_PTR stored[4] = {};
    std::u16string title;
    std::vector<CSheetPage> pages;
    // The sheet of the pages (the standard page first, then the plug-in's in the order it added
    // them), shown between GET_INFO_HEADER and SET_RESULT when there was a page: PropertySheetW's
    // answer and the notifications its pages answered.
    bool shown = false;
    INT_PTR sheetResult = 0;
    std::vector<CSheetNotice> notices;
    // Function 9's results: the page's index and the value.
    std::vector<std::pair<int, LPARAM>> pageResults;
};

enum class ESheetKind
{
    Document,
    Device
};

class CUiDriver
{
public:
    // Most calls a sheet's plug-in may make to the common UI's callback; later ones answer 0.
    static constexpr size_t kMaxSheetCalls = 256;

    // The UI side of an installed printer: its core (as CPrintCore::Open), the plug-in of
    // [OEMFiles] OEMConfigFile1 of the first .ini among the driver's dependent files, its
    // objects, helpers and default DEVMODE. Null with the reason in why (and the last error set).
    // The core's printer handle has the access asked, as the spooler's own has all of it.
    static std::unique_ptr<CUiDriver> Open(std::u16string_view printer, std::string& why,
                                           ACCESS_MASK access = PRINTER_ACCESS_USE);
    ~CUiDriver();
    CUiDriver(const CUiDriver&) = delete;
    CUiDriver& operator=(const CUiDriver&) = delete;

    [[nodiscard]] EPrintCoreKind Kind() const;
    [[nodiscard]] HANDLE Printer() const { return m_printer; }
    [[nodiscard]] HMODULE Module() const { return m_module; }
    [[nodiscard]] IPrintOemUI2* Plugin() const { return m_oem.get(); }
    // Null when the plug-in serves no print-ticket provider or it does not bind.
    [[nodiscard]] IPrintOemPrintTicketProvider* TicketProvider() const { return m_ticket.get(); }
    // The provider bound to the printer, with its conversions; null as TicketProvider().
    [[nodiscard]] CPrintTicketSide* Tickets() const { return m_tickets.get(); }
    [[nodiscard]] CPrintCore& Core() const { return *m_core; }

    // The DEVMODE the core composed with the plug-in: public part, core block, private part.
    [[nodiscard]] std::vector<BYTE> Devmode() const;
    [[nodiscard]] WORD PrivateSize() const { return m_privateSize; }
    // An application's DEVMODE merged into it (OEMDM_MERGE with its private part when that has
    // the plug-in's size). False, nothing changed, for a DEVMODE whose sizes are refused.
    bool Merge(const DEVMODEW* devmode, DWORD size, std::string& why);

    // Most items a plug-in may add to the standard pages' tree; a larger count is refused.
    static constexpr DWORD kMaxPluginItems = 1024;

    // One sheet through its four reasons, the standard pages (CommonUI) first at INIT; flags go
    // to OEMUIPSPARAM.dwFlags. With pages, the sheet is shown through PropertySheetW (under the
    // modal loop hook, which is cleared after it) and the user acts once, through the sheet hooks
    // of platform/emu/EmuWindows.h: user, or else OK for setResult CPSUI_OK and Cancel for
    // another; a sheet left open is cancelled. SET_RESULT then carries CPSUI_OK after OK and
    // CPSUI_CANCEL after Cancel; without pages it carries setResult.
    CSheetRun Sheet(ESheetKind kind, DWORD flags = 0, LRESULT setResult = CPSUI_OK,
                    const std::function<void(HWND sheet)>& user = {});
    // The core's standard pages of a sheet: HideStandardUI, and unless the plug-in hides them,
    // the tree of the core's items (one a feature) to which CommonUIProp adds the plug-in's.
    // The tree and the sheet's heap are kept until the next call.
    CCommonUiRun CommonUI(ESheetKind kind, DWORD flags = 0);
    // The last tree: the core's items, then the plug-in's as it filled them.
    [[nodiscard]] std::span<const OPTITEM> Items() const;
    [[nodiscard]] DWORD CoreItemCount() const;
    // A change to the plug-in's item (its index among the plug-in's items), forwarded as the
    // core forwards the common UI's callback: the plug-in's answer (CPSUICB_ACTION_); nullopt
    // without a callback or such an item.
    std::optional<LONG> ItemCallback(DWORD item, WORD reason, LONG oldSel = 0);

    // The core's own answer to a capability index (GDI_ERROR for one it does not answer), from
    // its description and the composed DEVMODE; output is not written.
    [[nodiscard]] DWORD CoreCapability(WORD capability) const;
    // As an application's DeviceCapabilitiesW: the core's answer passed as dwOld, the plug-in's
    // answer on success, the core's on E_NOTIMPL, GDI_ERROR on another failure.
    DWORD Capability(WORD capability, void* output);

    HRESULT PrinterEvent(INT event, DWORD flags = 0);
    // Level 1 with the printer's name.
    HRESULT UpgradePrinter();
    HRESULT QueryJobAttributes(DWORD level, void* info);

    [[nodiscard]] const std::vector<CUiCall>& Calls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }

    // Opened, the driver takes the printer's document events into the plug-in's DocumentEvent,
    // unless a handler set through SetDocumentEventHandler applies.
    struct CEventTarget;
    struct CCommonUi;
    struct CComPropSheet;

private:
    CUiDriver() = default;
    bool Load(std::u16string_view printer, std::string& why, ACCESS_MASK access);
    bool Compose(std::string& why);
    HRESULT Record(const char* name, std::string arguments, HRESULT hr);
    void ShowSheet(CComPropSheet& ui, CSheetRun& run, LRESULT setResult,
                   const std::function<void(HWND)>& user);
    // The core's standard page: the tree of the last CommonUI's items.
    HPROPSHEETPAGE StandardPage(ESheetKind kind, DWORD flags);
    // The plug-in's callback for one of its items, recorded.
    LONG Forward(CPSUICBPARAM& call);
    [[nodiscard]] PVOID PrivatePart();

    std::u16string m_name;
    HANDLE m_printer = nullptr;
    HMODULE m_module = nullptr;
    std::shared_ptr<CPrintCore> m_core;
    ComOwner<IPrintCoreHelper> m_helper;
    ComOwner<IPrintCoreUI2> m_coreUI;
    ComOwner<IPrintOemUI2> m_oem;
    ComOwner<IPrintOemPrintTicketProvider> m_ticket;
    std::unique_ptr<CPrintTicketSide> m_tickets;
    std::shared_ptr<CEventTarget> m_events;
    uint64_t m_eventHandler = 0;
    OEMUIOBJ m_uiObject{sizeof(OEMUIOBJ), nullptr};
    WORD m_privateSize = 0;
    // The helper is bound to this buffer, which keeps its place and its room for the largest
    // private part; m_devmodeSize bytes of it are the DEVMODE.
    std::vector<BYTE> m_devmode;
    DWORD m_devmodeSize = 0;
    std::vector<CUiCall> m_calls;
    std::unique_ptr<CCommonUi> m_commonUi;
};

// Whether the printer's driver names a user-interface plug-in (true too for a printer that
// cannot be opened, which CUiDriver::Open reports).
[[nodiscard]] bool NamesUiPlugin(std::u16string_view printer);
// The core's own answer for a printer whose driver has no user-interface plug-in, as an int of
// DeviceCapabilitiesW (-1 for an index it does not answer or a printer it cannot open).
[[nodiscard]] int CoreOnlyCapability(std::u16string_view printer, WORD capability);

} // namespace QvEmu
