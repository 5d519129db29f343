// A user-interface plug-in that reports what it receives: each call of the core becomes a line of
// its log (QvProbeUiLog). The probe UI driver loads it by name from an OEM .ini file, as the core
// loads uiplug.dll.
//
// What it answers:
// - the helper it was handed (PostScript first, then Unidrv, then the core UI), GetInfo's
//   signature 'QPUI' and version 1.0;
// - a 16-byte private DEVMODE part: the header and one DWORD, kept by OEMDM_MERGE when the
//   input's header is its own;
// - sheets: at INIT two pages for the document sheet and one for the device sheet (printer data
//   "ProbeUiPages", a DWORD, sets another number), each a PROPSHEETPAGEW of the probe's own
//   template titled "Probe N"; with "ProbeUiTreePage" set, then a common-UI page of three items
//   ("Probe Tree": a combo box, an up-down and a push button) whose callback logs each reason and
//   answers OPTIF_CHANGED to SEL_CHANGED, ITEMS_APPLIED to APPLYNOW; then the start page
//   ("ProbeUiStartPage", 1 for the first by default, counting the probe's pages); the title
//   "Probe Page"; SET_RESULT passes the user's result on. A page answers PSN_APPLY by reporting
//   CPSUI_OK for itself (function 9), but the page "ProbeUiRefuseApply" names refuses it;
// - the core's standard pages hidden unless printer data "ProbeUiStandard" (a DWORD) is set;
//   then as many tree items as printer data "ProbeUiItems" says (none by default), named
//   "Probe Item N" in the sheet's heap, each a combo box of "Off" and "On" with the probe's
//   callback, which answers ITEMS_APPLIED to APPLYNOW and NONE to the rest;
// - DC_COPIES (99) and DC_COLLATE (the core's answer); every other capability left to the core;
// - document events: each logged and left unsupported, but the one printer data
//   "ProbeUiFailEvent" names, which fails with ERROR_PRINT_CANCELLED (a failed HRESULT with
//   "ProbeUiFailHr" set);
// - PrinterEvent: S_OK for install, deletion and connection deletion, E_NOTIMPL for others;
//   UpgradePrinter E_NOTIMPL; QueryJobAttributes level 4: no extra duplex pages;
// - a print-ticket provider of version 1 and the private namespace "urn:qvprobe:ticket" that
//   takes the core helper, logs the probe's value of each DEVMODE it converts to a ticket and
//   converts nothing else.
#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/base/ComObject.h"
#include "platform/WinCom.h"
#include "platform/WinDocEvent.h"
#include "platform/WinMemory.h"
#include "platform/WinNls.h"
#include "platform/WinOleAuto.h"
#include "platform/WinOemUI.h"
#include "platform/WinPrsht.h"
#include "platform/WinSpool.h"

namespace {

constexpr DWORD kSignature = 0x51505549; // 'QPUI'
constexpr DWORD kVersion = 0x00010000;
constexpr DWORD kPrivateSize = 16;
constexpr DWORD kProbeCopies = 99;
constexpr const char16_t* kTitle = u"Probe Page";
std::atomic<LONG> g_objects{0};

std::mutex g_logLock;
std::string g_log;
std::string g_logCopy; // what QvProbeUiLog last handed out

// One line of the log; a line that finds no memory is left out, so nothing leaves a call.
void Log(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) noexcept
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    try {
        std::lock_guard lock(g_logLock);
        g_log += line;
        g_log += '\n';
    } catch (...) {
    }
}

const char* Hr(HRESULT hr)
{
    return hr == S_OK ? "S_OK" : hr == E_NOTIMPL ? "E_NOTIMPL" : "failed";
}

// A printer name as UTF-8, cut to the buffer.
struct CName
{
    explicit CName(const WCHAR* text)
    {
        if (text == nullptr ||
            WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof(utf8), nullptr, nullptr) <= 0)
            std::strcpy(utf8, "(null)");
    }
    char utf8[256] = {};
};

DWORD PrinterDword(HANDLE printer, const char16_t* name, DWORD fallback)
{
    DWORD type = 0, value = 0, needed = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&value),
                        sizeof(value), &needed) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return fallback;
    return value;
}

// The common UI's call for one of the probe's items.
LONG APIENTRY ItemCallback(PCPSUICBPARAM call, POEMCUIPPARAM param)
{
    if (call == nullptr || param == nullptr || call->pCurItem == nullptr)
        return CPSUICB_ACTION_NONE;
    Log("OEMCUIPCallback reason=%u item=%u old=%d tree=%u", call->Reason,
        static_cast<unsigned>(call->pCurItem->UserData), static_cast<int>(call->OldSel),
        call->cOptItem);
    return call->Reason == CPSUICB_REASON_APPLYNOW ? CPSUICB_ACTION_ITEMS_APPLIED
                                                   : CPSUICB_ACTION_NONE;
}

// The probe's page template: a DLGTEMPLATE with one static text, in words as the resource
// compiler lays it out, copied into global memory so that the dialog reader knows its end.
HGLOBAL ProbePageTemplate()
{
    std::vector<WORD> t;
    auto dword = [&](DWORD v) {
        t.push_back(static_cast<WORD>(v & 0xFFFF));
        t.push_back(static_cast<WORD>(v >> 16));
    };
    auto text = [&](const char16_t* s) {
        for (; *s != 0; ++s)
            t.push_back(*s);
        t.push_back(0);
    };
    dword(WS_CHILD | DS_CONTROL | DS_SETFONT);
    dword(0);
    t.insert(t.end(), {1, 0, 0, 200, 100}); // one item, x, y, cx, cy
    t.insert(t.end(), {0, 0});              // no menu, the dialog class
    text(u"");                              // no caption
    t.push_back(8);
    text(u"MS Shell Dlg");
    if (t.size() % 2 != 0)
        t.push_back(0);
    dword(WS_CHILD | WS_VISIBLE);
    dword(0);
    t.insert(t.end(), {7, 7, 186, 10, 4001}); // x, y, cx, cy, id
    t.insert(t.end(), {0xFFFF, 0x0082});      // Static
    text(u"The probe's page");
    t.push_back(0); // no creation data
    const HGLOBAL memory = GlobalAlloc(GMEM_FIXED, t.size() * sizeof(WORD));
    if (memory != nullptr)
        std::memcpy(memory, t.data(), t.size() * sizeof(WORD));
    return memory;
}

// One page of the probe's sheet, the lParam of its description.
struct CProbePage
{
    PROPSHEETUI_INFO* info = nullptr; // the sheet's common UI while it is shown
    LONG_PTR handle = 0;
    int number = 0; // 1 for the first
    DWORD refuse = 0;
    char16_t title[16] = {};
};

INT_PTR CALLBACK ProbePageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        (void)SetWindowLongPtrW(page, DWLP_USER,
                                reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
        return TRUE;
    }
    auto* probe = reinterpret_cast<CProbePage*>(GetWindowLongPtrW(page, DWLP_USER));
    if (message != WM_NOTIFY || probe == nullptr ||
        reinterpret_cast<const NMHDR*>(lParam)->code != PSN_APPLY)
        return FALSE;
    LRESULT answer = PSNRET_NOERROR;
    if (probe->refuse == static_cast<DWORD>(probe->number))
        answer = PSNRET_INVALID_NOCHANGEPAGE;
    else if (probe->info != nullptr && probe->info->pfnComPropSheet != nullptr)
        (void)probe->info->pfnComPropSheet(probe->info->hComPropSheet, CPSFUNC_SET_RESULT,
                                           probe->handle, CPSUI_OK);
    (void)SetWindowLongPtrW(page, DWLP_MSGRESULT, answer);
    return TRUE;
}

LONG CALLBACK TreeCallback(PCPSUICBPARAM call)
{
    if (call == nullptr || call->pCurItem == nullptr)
        return CPSUICB_ACTION_NONE;
    Log("TreeCallback reason=%u item=%u old=%d", call->Reason,
        static_cast<unsigned>(call->pCurItem - call->pOptItem), static_cast<int>(call->OldSel));
    switch (call->Reason) {
    case CPSUICB_REASON_SEL_CHANGED:
        return CPSUICB_ACTION_OPTIF_CHANGED;
    case CPSUICB_REASON_APPLYNOW:
        return CPSUICB_ACTION_ITEMS_APPLIED;
    default:
        return CPSUICB_ACTION_NONE;
    }
}

// The probe's common-UI page: three items and their types.
struct CProbeTree
{
    CProbeTree()
    {
        for (OPTPARAM& p : params)
            p.cbSize = sizeof(OPTPARAM);
        params[0].pData = const_cast<LPWSTR>(u"Draft");
        params[1].pData = const_cast<LPWSTR>(u"Normal");
        params[2].pData = const_cast<LPWSTR>(u"Best");
        params[4].IconID = 1; // the up-down's least and most
        params[4].lParam = 9;
        OPTTYPE* kinds[] = {&combo, &upDown, &push};
        const BYTE typeIds[] = {TVOT_COMBOBOX, TVOT_UDARROW, TVOT_PUSHBUTTON};
        const WORD counts[] = {3, 2, 1};
        OPTPARAM* firsts[] = {&params[0], &params[3], &params[5]};
        const char16_t* names[] = {u"Quality", u"Passes", u"Reset"};
        for (int i = 0; i < 3; ++i) {
            kinds[i]->cbSize = sizeof(OPTTYPE);
            kinds[i]->Type = typeIds[i];
            kinds[i]->Count = counts[i];
            kinds[i]->pOptParam = firsts[i];
            items[i].cbSize = sizeof(OPTITEM);
            items[i].Level = 1;
            items[i].Flags = OPTIF_CALLBACK;
            items[i].pName = const_cast<LPWSTR>(names[i]);
            items[i].pOptType = kinds[i];
        }
        items[0].Sel = 1;
        items[1].Sel = 2;
        page.cbSize = sizeof(DLGPAGE);
        page.pTabName = const_cast<LPWSTR>(u"Probe Tree");
        page.DlgTemplateID = DP_STD_TREEVIEWPAGE;
        ui.cbSize = sizeof(COMPROPSHEETUI);
        ui.Flags = CPSUIF_UPDATE_PERMISSION;
        ui.pfnCallBack = TreeCallback;
        ui.pOptItem = items;
        ui.cOptItem = 3;
        ui.pDlgPage = &page;
        ui.cDlgPage = 1;
        ui.pOptItemName = const_cast<LPWSTR>(u"Probe Options");
    }
    CProbeTree(const CProbeTree&) = delete;
    CProbeTree& operator=(const CProbeTree&) = delete;

    OPTPARAM params[6]{};
    OPTTYPE combo{}, upDown{}, push{};
    OPTITEM items[3]{};
    DLGPAGE page{};
    COMPROPSHEETUI ui{};
};

// The probe's whole private part.
struct CProbePart
{
    OEM_DMEXTRAHEADER header;
    DWORD value;
};
static_assert(sizeof(CProbePart) == kPrivateSize);

template <class TInterface, const IID&... kIids>
class CCounted : public QvPlatform::CUnknownImpl<TInterface, kIids...>
{
protected:
    CCounted() { ++g_objects; }
    ~CCounted() override { --g_objects; }
};

class CProbeUi final : public CCounted<IPrintOemUI2, IID_IPrintOemUI, IID_IPrintOemUI2>
{
public:
    CProbeUi() = default;
    ~CProbeUi() override
    {
        if (m_template != nullptr)
            (void)GlobalFree(m_template);
    }

    HRESULT STDMETHODCALLTYPE GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) override
    {
        Log("GetInfo mode=%u", mode);
        if (needed == nullptr)
            return E_FAIL;
        *needed = sizeof(DWORD);
        if (buffer == nullptr || size < sizeof(DWORD))
            return E_FAIL;
        if (mode != OEMGI_GETSIGNATURE && mode != OEMGI_GETVERSION)
            return E_FAIL;
        const DWORD value = mode == OEMGI_GETSIGNATURE ? kSignature : kVersion;
        std::memcpy(buffer, &value, sizeof(value));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM param) override
    {
        Log("DevMode mode=%u", mode);
        if (param == nullptr)
            return E_INVALIDARG;
        m_printer = param->hPrinter;
        if (mode == OEMDM_SIZE) {
            param->cbBufSize = kPrivateSize;
            return S_OK;
        }
        if (param->pOEMDMOut == nullptr || param->cbBufSize < kPrivateSize)
            return E_INVALIDARG;
        CProbePart part{{kPrivateSize, kSignature, kVersion}, 0};
        if (mode == OEMDM_MERGE && param->pOEMDMIn != nullptr) {
            CProbePart in{};
            std::memcpy(&in, param->pOEMDMIn, sizeof(in));
            if (in.header.dwSignature == kSignature && in.header.dwSize == kPrivateSize)
                part.value = in.value;
        } else if (mode != OEMDM_DEFAULT && mode != OEMDM_CONVERT) {
            return S_OK;
        }
        std::memcpy(param->pOEMDMOut, &part, sizeof(part));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* core) override
    {
        if (core == nullptr)
            return E_FAIL;
        const struct
        {
            const IID* iid;
            const char* name;
        } kOffered[] = {{&IID_IPrintCoreHelperPS, "IPrintCoreHelperPS"},
                        {&IID_IPrintCoreHelperUni, "IPrintCoreHelperUni"},
                        {&IID_IPrintCoreUI2, "IPrintCoreUI2"}};
        for (const auto& offered : kOffered) {
            void* object = nullptr;
            if (SUCCEEDED(core->QueryInterface(*offered.iid, &object)) && object != nullptr) {
                // A helper is kept once, the core UI once.
                auto& slot = offered.iid == &IID_IPrintCoreUI2 ? m_coreUI : m_helper;
                const bool kept = !slot;
                if (kept)
                    slot.reset(static_cast<IUnknown*>(object));
                else
                    static_cast<IUnknown*>(object)->Release();
                Log("PublishDriverInterface %s%s", offered.name, kept ? "" : " (already held)");
                return kept ? S_OK : E_FAIL;
            }
        }
        Log("PublishDriverInterface (nothing known)");
        return E_FAIL;
    }

    HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD mode, POEMCUIPPARAM param) override
    {
        if ((mode != OEMCUIP_DOCPROP && mode != OEMCUIP_PRNPROP) || param == nullptr) {
            Log("CommonUIProp mode=%u refused", mode);
            SetLastError(ERROR_INVALID_PARAMETER);
            return E_FAIL;
        }
        // The counting call, then the one with room.
        if (param->pOEMOptItems == nullptr) {
            param->cOEMOptItems = PrinterDword(param->hPrinter, u"ProbeUiItems", 0);
            Log("CommonUIProp mode=%u count=%u core=%u", mode, param->cOEMOptItems,
                param->cDrvOptItems);
            return S_OK;
        }
        Log("CommonUIProp mode=%u items=%u core=%u", mode, param->cOEMOptItems,
            param->cDrvOptItems);
        for (DWORD i = 0; i < param->cOEMOptItems; ++i) {
            char text[32];
            const int length = std::snprintf(text, sizeof(text), "Probe Item %u", i + 1);
            auto* name = static_cast<WCHAR*>(
                HeapAlloc(param->hOEMHeap, HEAP_ZERO_MEMORY, (length + 1) * sizeof(WCHAR)));
            if (name == nullptr)
                return E_OUTOFMEMORY;
            for (int c = 0; c < length; ++c)
                name[c] = static_cast<WCHAR>(text[c]);
            // Each item a combo box of "Off" and "On".
            auto* type = static_cast<OPTTYPE*>(HeapAlloc(param->hOEMHeap, HEAP_ZERO_MEMORY,
                                                         sizeof(OPTTYPE) + 2 * sizeof(OPTPARAM)));
            if (type == nullptr)
                return E_OUTOFMEMORY;
            auto* options = reinterpret_cast<OPTPARAM*>(type + 1);
            options[0] = {sizeof(OPTPARAM), 0, 0, const_cast<LPWSTR>(u"Off"), 0, 0, {}};
            options[1] = {sizeof(OPTPARAM), 0, 0, const_cast<LPWSTR>(u"On"), 0, 0, {}};
            type->cbSize = sizeof(OPTTYPE);
            type->Type = TVOT_COMBOBOX;
            type->Count = 2;
            type->pOptParam = options;
            OPTITEM& item = param->pOEMOptItems[i];
            item.cbSize = sizeof(OPTITEM);
            item.Level = 1;
            item.Flags = OPTIF_CALLBACK;
            item.UserData = i + 1;
            item.pName = name;
            item.pOptType = type;
        }
        param->OEMCUIPCallback = ItemCallback;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE DocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) override
    {
        return Sheet("DocumentPropertySheets", info, lParam, 2);
    }
    HRESULT STDMETHODCALLTYPE DevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) override
    {
        return Sheet("DevicePropertySheets", info, lParam, 1);
    }

    HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ, PDEVQUERYPRINT_INFO, PDEVMODEW,
                                              PVOID) override
    {
        Log("DevQueryPrintEx");
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ, HANDLE, PWSTR device, WORD capability,
                                                 PVOID, PDEVMODEW, PVOID, DWORD old,
                                                 DWORD* result) override
    {
        HRESULT hr = E_NOTIMPL;
        if (result != nullptr && capability == DC_COPIES) {
            *result = kProbeCopies;
            hr = S_OK;
        } else if (result != nullptr && capability == DC_COLLATE) {
            *result = old;
            hr = S_OK;
        }
        Log("DeviceCapabilities %s index=%u old=%d -> %s", CName(device).utf8, capability,
            static_cast<int>(old), Hr(hr));
        return hr;
    }

    HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD level, PBYTE info) override
    {
        const auto* upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(info);
        Log("UpgradePrinter level=%u %s", level,
            CName(level == 1 && upgrade != nullptr ? upgrade->pPrinterName : nullptr).utf8);
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR printer, INT event, DWORD flags, LPARAM) override
    {
        const bool known = event == PRINTER_EVENT_INITIALIZE || event == PRINTER_EVENT_DELETE ||
                           event == PRINTER_EVENT_DELETE_CONNECTION;
        Log("PrinterEvent %s event=%d flags=%u", CName(printer).utf8, event, flags);
        return known ? S_OK : E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE DriverEvent(DWORD, DWORD, LPBYTE, LPARAM) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE, POEMUIOBJ, PDEVMODEW, PVOID, ULONG, VOID*,
                                                ULONG*, FLONG*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE, HANDLE, PWSTR) override
    {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE QueryJobAttributes(HANDLE, PDEVMODEW, DWORD level,
                                                 LPBYTE info) override
    {
        Log("QueryJobAttributes level=%u", level);
        if (level != 4 || info == nullptr)
            return E_NOTIMPL;
        reinterpret_cast<ATTRIBUTE_INFO_4*>(info)->dwDuplexFlags |=
            DONT_SEND_EXTRA_PAGES_FOR_DUPLEX;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE HideStandardUI(DWORD mode) override
    {
        const bool shown = PrinterDword(m_printer, u"ProbeUiStandard", 0) != 0;
        if (shown)
            Log("HideStandardUI mode=%u -> shown", mode);
        return shown ? E_NOTIMPL : S_OK;
    }

    HRESULT STDMETHODCALLTYPE DocumentEvent(HANDLE printer, HDC, INT escape, ULONG, PVOID, ULONG,
                                            PVOID, INT* result) override
    {
        Log("DocumentEvent escape=%d", escape);
        if (result != nullptr)
            *result = 0; // DOCUMENTEVENT_UNSUPPORTED
        // The event named by printer data "ProbeUiFailEvent" fails: answered -1, or with
        // "ProbeUiFailHr" set, a failed call.
        if (printer != nullptr &&
            static_cast<DWORD>(escape) == PrinterDword(printer, u"ProbeUiFailEvent", 0)) {
            SetLastError(ERROR_PRINT_CANCELLED);
            if (PrinterDword(printer, u"ProbeUiFailHr", 0) != 0)
                return E_FAIL;
            if (result != nullptr)
                *result = -1; // DOCUMENTEVENT_FAILURE
        }
        return S_OK;
    }

private:
    HRESULT Sheet(const char* name, PPROPSHEETUI_INFO info, LPARAM lParam, int pages)
    {
        if (info == nullptr || info->Version != PROPSHEETUI_INFO_VERSION) {
            Log("%s refused", name);
            SetLastError(ERROR_INVALID_PARAMETER);
            return E_FAIL;
        }
        Log("%s reason=%u", name, info->Reason);
        LONG_PTR result = 0;
        switch (info->Reason) {
        case PROPSHEETUI_REASON_INIT:
            if (const auto* param = reinterpret_cast<const OEMUIPSPARAM*>(info->lParamInit);
                param != nullptr)
                pages = static_cast<int>(PrinterDword(param->hPrinter, u"ProbeUiPages", pages));
            if (info->pfnComPropSheet != nullptr) {
                const auto* param = reinterpret_cast<const OEMUIPSPARAM*>(info->lParamInit);
                const HANDLE printer = param != nullptr ? param->hPrinter : nullptr;
                AddPages(info, pages, PrinterDword(printer, u"ProbeUiRefuseApply", 0),
                         PrinterDword(printer, u"ProbeUiTreePage", 0) != 0,
                         PrinterDword(printer, u"ProbeUiStartPage", 1));
            }
            break;
        case PROPSHEETUI_REASON_GET_INFO_HEADER:
            if (auto* header = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
                header != nullptr)
                header->pTitle = const_cast<LPWSTR>(kTitle);
            break;
        case PROPSHEETUI_REASON_SET_RESULT:
            if (auto* set = reinterpret_cast<PSETRESULT_INFO>(lParam); set != nullptr)
                result = set->Result;
            break;
        default:
            break;
        }
        info->Result = static_cast<ULONG_PTR>(result);
        return S_OK;
    }

    // The pages of one sheet, kept until the next one; the common UI copies each description.
    void AddPages(PPROPSHEETUI_INFO info, int pages, DWORD refuse, bool tree, DWORD start)
    {
        if (m_template == nullptr)
            m_template = ProbePageTemplate();
        m_pages.assign(static_cast<size_t>(std::max(pages, 0)), CProbePage{});
        std::vector<LONG_PTR> handles;
        for (size_t i = 0; i < m_pages.size(); ++i) {
            CProbePage& page = m_pages[i];
            page.info = info;
            page.number = static_cast<int>(i + 1);
            page.refuse = refuse;
            std::snprintf(m_text, sizeof(m_text), "Probe %d", page.number);
            for (size_t c = 0; c + 1 < std::size(page.title) && m_text[c] != 0; ++c)
                page.title[c] = static_cast<char16_t>(m_text[c]);
            PROPSHEETPAGEW desc{};
            desc.dwSize = sizeof(desc);
            desc.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
            desc.hInstance = nullptr;
            desc.pResource = m_template;
            desc.pszTitle = page.title;
            desc.pfnDlgProc = ProbePageProc;
            desc.lParam = reinterpret_cast<LPARAM>(&page);
            page.handle = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                                                reinterpret_cast<LPARAM>(&desc), 0);
            handles.push_back(page.handle);
        }
        if (tree) {
            m_tree = std::make_unique<CProbeTree>();
            handles.push_back(info->pfnComPropSheet(info->hComPropSheet,
                                                    CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                                    reinterpret_cast<LPARAM>(&m_tree->ui), 0));
        }
        if (start >= 1 && start <= handles.size() && handles[start - 1] != 0)
            info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_HSTARTPAGE, handles[start - 1],
                                  0);
    }

    QvPlatform::CComOwner<IUnknown> m_helper;
    QvPlatform::CComOwner<IUnknown> m_coreUI;
    HANDLE m_printer = nullptr; // the core's, from the DEVMODE calls
    HGLOBAL m_template = nullptr;
    std::vector<CProbePage> m_pages;
    std::unique_ptr<CProbeTree> m_tree;
    char m_text[16] = {};
};

class CProbeTicket final
    : public CCounted<IPrintOemPrintTicketProvider, IID_IPrintOemPrintTicketProvider>
{
public:
    CProbeTicket() = default;

    HRESULT STDMETHODCALLTYPE GetSupportedVersions(HANDLE, INT* versions[], INT* count) override
    {
        if (versions == nullptr || count == nullptr)
            return E_POINTER;
        *versions = static_cast<INT*>(CoTaskMemAlloc(sizeof(INT)));
        if (*versions == nullptr)
            return E_OUTOFMEMORY;
        (*versions)[0] = 1;
        *count = 1;
        Log("GetSupportedVersions");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE BindPrinter(HANDLE, INT version, DWORD* options, INT* count,
                                          BSTR** namespaces) override
    {
        if (options == nullptr || count == nullptr || namespaces == nullptr)
            return E_POINTER;
        Log("BindPrinter version=%d", version);
        if (version != 1)
            return E_INVALIDARG;
        *namespaces = static_cast<BSTR*>(CoTaskMemAlloc(sizeof(BSTR)));
        if (*namespaces == nullptr)
            return E_OUTOFMEMORY;
        (*namespaces)[0] = SysAllocString(u"urn:qvprobe:ticket");
        *options = 0;
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PublishPrintTicketHelperInterface(IUnknown* helper) override
    {
        if (helper == nullptr)
            return E_INVALIDARG;
        for (const IID* iid : {&IID_IPrintCoreHelperUni, &IID_IPrintCoreHelperPS}) {
            void* object = nullptr;
            if (SUCCEEDED(helper->QueryInterface(*iid, &object)) && object != nullptr) {
                m_helper.reset(static_cast<IUnknown*>(object));
                Log(iid == &IID_IPrintCoreHelperUni
                        ? "PublishPrintTicketHelperInterface IPrintCoreHelperUni"
                        : "PublishPrintTicketHelperInterface IPrintCoreHelperPS");
                return S_OK;
            }
        }
        return E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE QueryDeviceDefaultNamespace(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ConvertPrintTicketToDevMode(IXMLDOMDocument2*, ULONG, PDEVMODEW,
                                                          ULONG, PVOID) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ConvertDevModeToPrintTicket(ULONG, PDEVMODEW, ULONG privateSize,
                                                          PVOID privatePart,
                                                          IXMLDOMDocument2* ticket) override
    {
        if (ticket == nullptr || privatePart == nullptr || privateSize != kPrivateSize)
            return E_INVALIDARG;
        CProbePart part{};
        std::memcpy(&part, privatePart, sizeof(part));
        Log("ConvertDevModeToPrintTicket value=%u", static_cast<unsigned>(part.value));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CompletePrintCapabilities(IXMLDOMDocument2*,
                                                        IXMLDOMDocument2*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ExpandIntentOptions(IXMLDOMDocument2*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ValidatePrintTicket(IXMLDOMDocument2*) override { return E_NOTIMPL; }

private:
    QvPlatform::CComOwner<IUnknown> m_helper;
};

class CProbeFactory final : public CCounted<IClassFactory, IID_IClassFactory>
{
public:
    explicit CProbeFactory(bool ticket) : m_ticket(ticket) {}

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        IUnknown* made = m_ticket ? static_cast<IUnknown*>(new (std::nothrow) CProbeTicket)
                                  : static_cast<IUnknown*>(new (std::nothrow) CProbeUi);
        if (made == nullptr)
            return E_OUTOFMEMORY;
        const HRESULT hr = made->QueryInterface(riid, object);
        made->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    bool m_ticket;
};

} // namespace

extern "C" HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    const bool ui = IsEqualIID(clsid, CLSID_OEMUI);
    if (!ui && !IsEqualIID(clsid, CLSID_OEMPTPROVIDER))
        return CLASS_E_CLASSNOTAVAILABLE;
    Log(ui ? "DllGetClassObject CLSID_OEMUI" : "DllGetClassObject CLSID_OEMPTPROVIDER");
    auto* factory = new (std::nothrow) CProbeFactory(!ui);
    if (factory == nullptr)
        return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(riid, object);
    factory->Release();
    return hr;
}

extern "C" HRESULT STDMETHODCALLTYPE DllCanUnloadNow()
{
    return g_objects == 0 ? S_OK : S_FALSE;
}

// The probe's log since it was loaded or last cleared, one call a line; valid until the next
// call of either function.
extern "C" const char* QvProbeUiLog()
{
    try {
        std::lock_guard lock(g_logLock);
        g_logCopy = g_log;
    } catch (...) {
        g_logCopy.clear();
    }
    return g_logCopy.c_str();
}

extern "C" void QvProbeUiClearLog()
{
    std::lock_guard lock(g_logLock);
    g_log.clear();
}
