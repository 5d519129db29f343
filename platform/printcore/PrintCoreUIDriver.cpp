// The core driver's user-interface side: loading the UI plug-in and the print-ticket provider as
// the core does, and the core's calls into them (platform/emu/EmuUiDriver.h), with the
// application's DeviceCapabilitiesW over them.
#include "platform/emu/EmuUiDriver.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/WinGdi.h"
#include "platform/WinIni.h"
#include "platform/WinMemory.h"
#include "platform/WinModule.h"
#include "platform/WinPrsht.h"
#include "platform/WinSpool.h"
#include "platform/base/BoundaryGuard.h"
#include "platform/base/ComObject.h"
#include "platform/commctrl/internal/PropertySheets.h"
#include "platform/engine/internal/RenderRecord.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/spooler/internal/DocEvents.h"
#include "platform/user/internal/ControlParts.h"

namespace QvEmu {

// The common UI of one sheet: the callback's calls, the pages it was given in their order (the
// core's standard page first), the start page and each page's result.
struct CUiDriver::CComPropSheet
{
    // One entry for each call answered, functions without a case included; Sheet moves the list
    // into the run's pages at the end.
    std::vector<CSheetPage> calls;
    std::vector<HPROPSHEETPAGE> pages;
    // Null until the plug-in picks a page. Add stores no null page, so IndexOf then gives -1 and
    // ShowSheet starts at page 0.
    HPROPSHEETPAGE start = nullptr;
    std::vector<std::pair<int, LPARAM>> results; // function 9: the page's index, the value

    // Compares handles, not contents; -1 means that the handle was not added to this sheet.
    [[nodiscard]] int IndexOf(LPARAM handle) const
    {
        for (size_t i = 0; i < pages.size(); ++i)
            if (reinterpret_cast<LPARAM>(pages[i]) == handle)
                return static_cast<int>(i);
        return -1;
    }
    // The page is the sheet's; past the most a sheet shows it is refused.
    LONG_PTR Add(HPROPSHEETPAGE page)
    {
        // A page that could not be created arrives here as null, and the plug-in reads the 0 as a
        // refusal.
        if (page == nullptr)
            return 0;
        if (pages.size() >= kMaxSheetPages) {
            (void)DestroyPropertySheetPage(page);
            return 0;
        }
        pages.push_back(page);
        return reinterpret_cast<LONG_PTR>(page);
    }
    // ShowSheet empties the list once PropertySheetW has taken the pages; destroying them here as
    // well would free them twice.
    ~CComPropSheet()
    {
        // Pages a sheet did not take (none was shown) go with the common UI.
        for (HPROPSHEETPAGE page : pages)
            (void)DestroyPropertySheetPage(page);
    }
};

namespace {

// Room for the largest private part a plug-in may ask for.
constexpr DWORD kMaxPrivateSize = 0x8000;
// The core's items of a tree (one a feature), and the most a sheet's heap gives the plug-in.
constexpr DWORD kMaxCoreItems = 256;
constexpr SIZE_T kItemHeapSize = 4 * 1024 * 1024;

std::string Text(std::u16string_view text)
{
    return QvPlatform::Utf16ToUtf8(text);
}

std::string Hex(DWORD value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", value);
    return text;
}

std::string GuidName(REFGUID g)
{
    // The text takes 38 characters and the terminator, which fits in 40.
    char text[40];
    std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

// A common-UI page of the plug-in's OPTITEM records, checked by its own size and counts.
HPROPSHEETPAGE TreePageOf(const COMPROPSHEETUI* ui)
{
    // Null arrays are accepted while their counts are 0. Of the dialog pages the first one alone
    // is looked at, as it gives the tab's title.
    if (ui == nullptr || ui->cbSize != sizeof(COMPROPSHEETUI) ||
        (ui->cOptItem > 0 && ui->pOptItem == nullptr) ||
        (ui->cDlgPage > 0 &&
         (ui->pDlgPage == nullptr || ui->pDlgPage->cbSize != sizeof(DLGPAGE)))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    QvEmu::CTreePageSource source;
    // The tab's name comes from the first dialog page, or from the caller's name when there is
    // none. A value that is a resource number and not a pointer must not be read as text, so the
    // title then stays empty.
    const LPCWSTR title = ui->cDlgPage > 0 ? ui->pDlgPage->pTabName : ui->pCallerName;
    if (title != nullptr && !IS_INTRESOURCE(title))
        source.title = QvPlatform::CallerText(title, QvEmu::kMaxTreeText);
    if (ui->pOptItemName != nullptr && !IS_INTRESOURCE(ui->pOptItemName))
        source.rootCaption = QvPlatform::CallerText(ui->pOptItemName, QvEmu::kMaxTreeText);
    // The plug-in's array is passed by pointer, so the records are not copied at this point.
    source.items = ui->pOptItem;
    source.count = ui->cOptItem;
    source.mayChange = (ui->Flags & CPSUIF_UPDATE_PERMISSION) != 0;
    source.userData = ui->UserData;
    // The function pointer is captured by value, so the callback does not depend on the
    // COMPROPSHEETUI staying alive.
    if (const _CPSUICALLBACK callback = ui->pfnCallBack)
        source.callback = [callback](CPSUICBPARAM& call) { return callback(&call); };
    return QvEmu::CreateTreePage(std::move(source));
}

// The plug-in reaches this through pfnComPropSheet, with the handle that Sheet put in
// hComPropSheet. Each call is answered from the CComPropSheet behind the handle and then logged
// with its answer. Once the call limit is reached, the answer is 0 and nothing is logged.
LONG_PTR CALLBACK ComPropSheet(HANDLE sheet, UINT function, LPARAM lParam1, LPARAM lParam2)
{
    auto* ui = static_cast<CUiDriver::CComPropSheet*>(sheet);
    if (ui == nullptr || ui->calls.size() >= CUiDriver::kMaxSheetCalls)
        return 0;
    LONG_PTR answer = 0;
    switch (function) {
    case CPSFUNC_ADD_PROPSHEETPAGEW:
        answer = ui->Add(CreatePropertySheetPageW(reinterpret_cast<LPCPROPSHEETPAGEW>(lParam1)));
        break;
    case CPSFUNC_ADD_PCOMPROPSHEETUIW:
        answer = ui->Add(TreePageOf(reinterpret_cast<const COMPROPSHEETUI*>(lParam1)));
        break;
    case CPSFUNC_GET_PAGECOUNT:
        answer = static_cast<LONG_PTR>(ui->pages.size());
        break;
    case CPSFUNC_SET_HSTARTPAGE:
        // Any page of the sheet, also one added after the first.
        if (const int page = ui->IndexOf(lParam1); page >= 0) {
            ui->start = ui->pages[static_cast<size_t>(page)];
            answer = 1;
        }
        break;
    // Results are appended, so a page that reports twice has two entries in order. An unknown page
    // is answered with -1 here, where the start page's case answers 0.
    case CPSFUNC_SET_RESULT:
        if (const int page = ui->IndexOf(lParam1); page >= 0) {
            ui->results.emplace_back(page, lParam2);
            answer = 1;
        } else {
            answer = -1;
        }
        break;
    default:
        break;
    }
    // Only an add call's answer is a page handle; a page count or a 1 must not be searched for as
    // one. The lookup runs after the add, so a third page gets index 2, and a refused one gets -1.
    const bool addsPage =
        function == CPSFUNC_ADD_PROPSHEETPAGEW || function == CPSFUNC_ADD_PCOMPROPSHEETUIW;
    ui->calls.push_back({function, answer, addsPage && answer != 0 ? ui->IndexOf(answer) : -1});
    return answer;
}

// The first .ini among a driver's dependent files.
std::u16string OemIni(const DRIVER_INFO_3W& driver)
{
    // The names lie one after another, each with its own terminator, and an empty name ends the
    // list: "a.dll\0b.ini\0\0" gives "b.ini". The step of length + 1 passes the terminator.
    for (const WCHAR* f = driver.pDependentFiles; f != nullptr && *f != 0;
         f += QvPlatform::WideLength(f) + 1) {
        const std::u16string_view file(f);
        if (file.size() > 4 && QvPlatform::EqualsNoCase(file.substr(file.size() - 4), u".ini"))
            return std::u16string(file);
    }
    return {};
}

// The public fields an application's DEVMODE may set, by their dmFields bit.
struct CPublicField
{
    DWORD bit;
    // Merge copies sizeof(SHORT) bytes from this offset, so a field added to the table must be 16
    // bits wide and lie before dmFormName, which is as far as Merge makes sure the DEVMODE
    // reaches.
    size_t offset;
};
constexpr CPublicField kPublicFields[] = {
    {DM_ORIENTATION, offsetof(DEVMODEW, dmOrientation)},
    {DM_PAPERSIZE, offsetof(DEVMODEW, dmPaperSize)},
    {DM_PAPERLENGTH, offsetof(DEVMODEW, dmPaperLength)},
    {DM_PAPERWIDTH, offsetof(DEVMODEW, dmPaperWidth)},
    {DM_SCALE, offsetof(DEVMODEW, dmScale)},
    {DM_COPIES, offsetof(DEVMODEW, dmCopies)},
    {DM_DEFAULTSOURCE, offsetof(DEVMODEW, dmDefaultSource)},
    {DM_PRINTQUALITY, offsetof(DEVMODEW, dmPrintQuality)},
    {DM_COLOR, offsetof(DEVMODEW, dmColor)},
    {DM_DUPLEX, offsetof(DEVMODEW, dmDuplex)},
    {DM_YRESOLUTION, offsetof(DEVMODEW, dmYResolution)},
    {DM_TTOPTION, offsetof(DEVMODEW, dmTTOption)},
    {DM_COLLATE, offsetof(DEVMODEW, dmCollate)},
};
// Merge masks the incoming dmFields with these bits, so that no bit is set for a field whose value
// was not copied.
constexpr DWORD kPublicFieldBits = [] {
    DWORD bits = 0;
    for (const CPublicField& f : kPublicFields)
        bits |= f.bit;
    return bits;
}();

// The user-interface plug-in's file: [OEMFiles] OEMConfigFile1 of the first .ini among the
// driver's dependent files, in the .ini file's folder unless it names a path; empty for none.
std::u16string UiPluginFile(HANDLE printer)
{
    // The first call has no buffer and serves to learn the size; a size still 0 means that the
    // driver's record cannot be had.
    DWORD needed = 0;
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (needed == 0 || !GetPrinterDriverW(printer, nullptr, 3, info.data(), needed, &needed))
        return {};
    const std::u16string ini = OemIni(*reinterpret_cast<const DRIVER_INFO_3W*>(info.data()));
    WCHAR name[MAX_PATH] = {};
    if (ini.empty() || GetPrivateProfileStringW(u"OEMFiles", u"OEMConfigFile1", u"", name, MAX_PATH,
                                                ini.c_str()) == 0)
        return {};
    if (std::u16string_view(name).find_first_of(u"\\/:") != std::u16string_view::npos)
        return name;
    return ini.substr(0, ini.find_last_of(u'\\')) + u"\\" + name;
}

// The core's own answer to a capability index from its DEVMODE and its description (through
// the helper), GDI_ERROR for an index it does not answer.
DWORD CoreAnswer(const DEVMODEW& dm, IPrintCoreHelper* helper, WORD capability)
{
    // The number of options of a feature of the core's description, 0 without it.
    auto options = [&](const char* feature) -> DWORD {
        // A missing helper and an unknown feature both count as 0 options, so the capabilities
        // below come out as unsupported rather than as errors.
        const PCSTR* list = nullptr;
        DWORD count = 0;
        if (helper == nullptr || FAILED(helper->EnumOptions(feature, &list, &count)))
            return 0;
        return count;
    };
    switch (capability) {
    case DC_FIELDS:
        return dm.dmFields;
    case DC_DUPLEX:
        // A feature with a single option leaves nothing to choose, so the capability counts from
        // two options on.
        return options("Duplex") > 1 ? 1 : 0;
    case DC_SIZE:
        return dm.dmSize;
    case DC_EXTRA:
        return dm.dmDriverExtra;
    case DC_VERSION:
        return dm.dmSpecVersion;
    case DC_DRIVER:
        return dm.dmDriverVersion;
    case DC_ORIENTATION:
        // 90 is the angle in degrees between portrait and landscape; 0 says that there is no
        // landscape.
        return options("Orientation") > 1 ? 90 : 0;
    case DC_COLLATE:
        return options("Collate") > 1 ? 1 : 0;
    default:
        // All bits set, which becomes -1 once the callers cast it to int, the failure value of
        // DeviceCapabilitiesW.
        return GDI_ERROR;
    }
}

template <class T>
T* Resolve(HMODULE module, const char* name)
{
    // The step through void (*)() converts between unrelated function types without a cast
    // warning. A missing export stays null, which the caller has to test.
    return reinterpret_cast<T*>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace

// The plug-in as the printer's document events reach it: cleared, under the lock, when the
// driver goes, so that a DC outliving it calls nothing unloaded. The lock is recursive as a DC
// opened inside an event delivers its own events on the same thread.
struct CUiDriver::CEventTarget
{
    std::recursive_mutex lock;
    // Borrowed: the reference is held by the driver's m_oem, which is why the destructor clears
    // this pointer before releasing that one.
    IPrintOemUI2* plugin = nullptr;
};

// The standard pages' tree of the last sheet: one array, the core's items first, so that the
// plug-in's callback sees the whole tree as the common UI hands it over. The parameters stay
// in place for the callback, which is given them again.
struct CUiDriver::CCommonUi
{
    // Destroying the heap frees in one go whatever the plug-in allocated from it for its items, so
    // those pointers end with the tree.
    ~CCommonUi()
    {
        if (heap != nullptr)
            HeapDestroy(heap);
    }
    // Each core item's pName points into these strings, so the list must not change once the items
    // are laid out.
    std::vector<std::u16string> names; // the core's items' names
    // The callback parameters and the standard page hold pointers into this array; growing it
    // would leave them dangling.
    std::vector<OPTITEM> items;
    // The boundary in items: indexes below it are the core's, the plug-in's start at it.
    DWORD coreItems = 0;
    OEMCUIPPARAM param{};
    HANDLE heap = nullptr;
};

// On failure why holds the reason and the half-loaded driver is destroyed, so the destructor has
// to cope with a Load that stopped at any step.
std::unique_ptr<CUiDriver> CUiDriver::Open(std::u16string_view printer, std::string& why,
                                           ACCESS_MASK access)
{
    std::unique_ptr<CUiDriver> driver(new CUiDriver);
    if (!driver->Load(printer, why, access))
        return nullptr;
    return driver;
}

CUiDriver::~CUiDriver()
{
    // The plug-in's objects go before its module, the core's objects after them.
    if (m_events) {
        // Removing the handler stops new events, and taking the lock waits for one still running
        // on another thread. A late caller that holds its own copy of the target then finds a null
        // plug-in and answers unsupported.
        QvPlatform::RemoveUiDriverEventHandler(m_eventHandler);
        std::lock_guard guard(m_events->lock);
        m_events->plugin = nullptr;
    }
    m_commonUi.reset();
    m_tickets.reset();
    m_ticket.reset();
    m_oem.reset();
    m_coreUI.reset();
    m_helper.reset();
    // The plug-in's objects have their code in this module, so it may be unloaded only after the
    // releases above.
    if (m_module != nullptr)
        FreeLibrary(m_module);
    if (m_printer != nullptr)
        ClosePrinter(m_printer);
}

EPrintCoreKind CUiDriver::Kind() const
{
    return m_core->Kind();
}

// Logs a call and returns its result unchanged, so a plug-in call can be wrapped in place: the
// argument is evaluated first, and the entry is added when the call is over. Callers that append
// to m_calls.back() rely on their own entry being the last, so they must do it directly after
// this.
HRESULT CUiDriver::Record(const char* name, std::string arguments, HRESULT hr)
{
    m_calls.push_back({name, std::move(arguments), QvPlatform::HresultText(hr)});
    return hr;
}

// Brings the driver up in an order that later steps depend on: printer, core, plug-in module,
// plug-in object, helper, private DEVMODE, ticket provider, document events. A false return leaves
// what was acquired in the members, for the destructor to release.
bool CUiDriver::Load(std::u16string_view printer, std::string& why, ACCESS_MASK access)
{
    // Kept as a member because the plug-in is given a pointer to this text again and again.
    m_name = std::u16string(printer);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    if (!OpenPrinterW(m_name.data(), &m_printer, &defaults)) {
        // Keeps the destructor from closing a handle that was not opened.
        m_printer = nullptr;
        why = "the printer \"" + Text(printer) + "\" cannot be opened";
        return false;
    }
    m_core = CPrintCore::Open(m_printer, why);
    if (!m_core)
        return false;
    const std::u16string file = UiPluginFile(m_printer);
    if (file.empty()) {
        // DeviceCapabilitiesW keeps an error already set; without this one it would report an
        // invalid printer name.
        SetLastError(ERROR_MOD_NOT_FOUND);
        why = "the driver's OEM .ini file names no [OEMFiles] OEMConfigFile1";
        return false;
    }
    // With this flag the plug-in's own dependencies are searched for in its folder first, not in
    // the application's.
    m_module = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    Record("LoadLibrary", Text(file), m_module != nullptr ? S_OK : E_FAIL);
    if (m_module == nullptr) {
        why = "the plug-in \"" + Text(file) + "\" cannot be loaded";
        return false;
    }
    auto* getClassObject = Resolve<HRESULT STDMETHODCALLTYPE(REFCLSID, REFIID, LPVOID*)>(
        m_module, "DllGetClassObject");
    if (getClassObject == nullptr) {
        why = "the plug-in exports no DllGetClassObject";
        return false;
    }
    // Each class through a factory of its own, released once the object is made.
    auto make = [&](REFCLSID clsid, REFIID iid, void** object) {
        *object = nullptr;
        IClassFactory* factory = nullptr;
        HRESULT hr =
            Record("DllGetClassObject", GuidName(clsid),
                   getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
        // A factory call that succeeds but gives no object counts as a failure, so null is not
        // dereferenced below.
        if (FAILED(hr) || factory == nullptr)
            return FAILED(hr) ? hr : E_POINTER;
        // Releases the factory when the lambda returns, which is after CreateInstance has run.
        QvPlatform::CComOwner<IClassFactory> owner(factory);
        return Record("CreateInstance", GuidName(iid),
                      factory->CreateInstance(nullptr, iid, object));
    };
    void* object = nullptr;
    if (FAILED(make(CLSID_OEMUI, IID_IPrintOemUI2, &object)) || object == nullptr) {
        why = "the plug-in's object answers no IPrintOemUI2";
        return false;
    }
    // Takes over the reference that CreateInstance gave, so there is no AddRef.
    m_oem.reset(static_cast<IPrintOemUI2*>(object));

    // The DEVMODE the helper is bound to: the core's own until the plug-in's part is in.
    const std::vector<BYTE> core = m_core->DefaultDevmode(0, m_name.substr(0, 31));
    // Allocated once at the largest size a plug-in may ask for, because the helper keeps working
    // on this address. Compose writes the final DEVMODE into the same bytes; a reallocation would
    // leave the helper bound to freed memory. m_devmodeSize says how much of it is in use.
    m_devmode.assign(core.size() + kMaxPrivateSize, 0);
    std::memcpy(m_devmode.data(), core.data(), core.size());
    m_devmodeSize = static_cast<DWORD>(core.size());
    auto* bound = reinterpret_cast<DEVMODEW*>(m_devmode.data());
    const auto boundSize = static_cast<DWORD>(m_devmode.size());
    if (Kind() == EPrintCoreKind::PostScript) {
        // The owner is released into m_helper, which holds the PostScript or the Unidrv helper
        // through their common interface, so the rest of the class need not tell them apart.
        m_helper.reset(m_core->HelperPS(bound, boundSize).release());
        m_coreUI = m_core->HelperUI2();
    } else {
        m_helper.reset(m_core->HelperUni(bound, boundSize).release());
    }
    const char* helperName =
        Kind() == EPrintCoreKind::PostScript ? "IPrintCoreHelperPS" : "IPrintCoreHelperUni";
    // The plug-in gets the helper before it is asked for anything else, so it can already use it
    // in GetInfo and DevMode.
    if (FAILED(Record("PublishDriverInterface", helperName,
                      m_oem->PublishDriverInterface(m_helper.get())))) {
        why = "the plug-in refuses the core's helper";
        return false;
    }
    // The PostScript core hands over its user interface in a second call, whose answer it
    // does not need.
    if (m_coreUI)
        (void)Record("PublishDriverInterface", "IPrintCoreUI2",
                     m_oem->PublishDriverInterface(m_coreUI.get()));
    // The value is added to the log entry even when the call fails; it then shows the 0 it started
    // with unless the plug-in wrote to it.
    auto getInfo = [&](DWORD mode, DWORD& value) {
        DWORD got = 0;
        const HRESULT hr = m_oem->GetInfo(mode, &value, sizeof(value), &got);
        Record("GetInfo", "mode=" + std::to_string(mode), hr);
        m_calls.back().result += " " + Hex(value);
        return hr;
    };
    DWORD signature = 0, version = 0;
    // A missing signature ends the load, while a missing version is merely logged. Neither value
    // is compared with anything.
    if (FAILED(getInfo(OEMGI_GETSIGNATURE, signature))) {
        why = "the plug-in gives no signature";
        return false;
    }
    (void)getInfo(OEMGI_GETVERSION, version);
    if (!Compose(why))
        return false;

    // The print-ticket provider is the plug-in's choice; the core goes on without it.
    if (SUCCEEDED(make(CLSID_OEMPTPROVIDER, IID_IPrintOemPrintTicketProvider, &object)) &&
        object != nullptr) {
        // This takes the reference from CreateInstance; the AddRef below makes a second one, which
        // the owner passed to Bind takes over. With one reference for two owners, the object would
        // be released twice.
        m_ticket.reset(static_cast<IPrintOemPrintTicketProvider*>(object));
        m_ticket->AddRef(); // the side's own reference
        std::string error;
        m_tickets = CPrintTicketSide::Bind(ComOwner<IPrintOemPrintTicketProvider>(m_ticket.get()),
                                           m_core, m_printer, error);
        Record("BindPrintTicketProvider", m_tickets ? Text(m_tickets->PrivateNamespace()) : error,
               m_tickets ? S_OK : E_FAIL);
        // A provider that cannot be bound is dropped, and loading continues as if the plug-in had
        // none.
        if (!m_tickets)
            m_ticket.reset();
    }

    // Shared with the handler's lambda, so the lock and the pointer remain valid for a handler
    // call that outlasts this driver.
    m_events = std::make_shared<CEventTarget>();
    m_events->plugin = m_oem.get();
    m_eventHandler = QvPlatform::AddUiDriverEventHandler(
        m_name, [events = m_events](HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in,
                                    ULONG outSize, PVOID out) {
            // Held during the whole plug-in call, so the destructor cannot release the plug-in in
            // the middle of an event.
            std::lock_guard guard(events->lock);
            if (events->plugin == nullptr)
                return DOCUMENTEVENT_UNSUPPORTED;
            // A plug-in that succeeds without storing a result is taken as not supporting the
            // event.
            INT result = DOCUMENTEVENT_UNSUPPORTED;
            const HRESULT hr = events->plugin->DocumentEvent(printer, dc, event, inSize, in,
                                                             outSize, out, &result);
            // E_NOTIMPL means that the plug-in does not handle events, which is no error for the
            // document; other failures are passed on as one.
            if (FAILED(hr))
                return hr == E_NOTIMPL ? DOCUMENTEVENT_UNSUPPORTED : DOCUMENTEVENT_FAILURE;
            return static_cast<int>(result);
        });
    return true;
}

// Builds the full DEVMODE in two plug-in calls: OEMDM_SIZE learns the size of the private part,
// then OEMDM_DEFAULT fills it in behind the core's. Load must have sized m_devmode and published
// the helper before.
bool CUiDriver::Compose(std::string& why)
{
    OEMDMPARAM param{};
    param.cbSize = sizeof(param);
    param.pdriverobj = &m_uiObject;
    param.hPrinter = m_printer;
    param.hModule = m_module;
    const HRESULT sized = m_oem->DevMode(OEMDM_SIZE, &param);
    Record("DevMode", "OEMDM_SIZE", sized);
    m_calls.back().result += " " + std::to_string(param.cbBufSize);
    // The limit keeps the private part inside the room Load reserved and its size within a WORD.
    if (FAILED(sized) || param.cbBufSize > kMaxPrivateSize) {
        why = "the plug-in's private DEVMODE size is refused";
        return false;
    }
    m_privateSize = static_cast<WORD>(param.cbBufSize);
    // The first DEVMODE has room for the private part and becomes the driver's own; the second is
    // without it and serves as the plug-in's public input.
    const std::vector<BYTE> core = m_core->DefaultDevmode(m_privateSize, m_name.substr(0, 31));
    const std::vector<BYTE> coreOnly = m_core->DefaultDevmode(0, m_name.substr(0, 31));
    std::memcpy(m_devmode.data(), core.data(), core.size());
    m_devmodeSize = static_cast<DWORD>(core.size());
    param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(const_cast<BYTE*>(coreOnly.data()));
    param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(m_devmode.data());
    // Asked for after the copy, since PrivatePart reads dmSize from the buffer.
    param.pOEMDMOut = PrivatePart();
    param.cbBufSize = m_privateSize;
    if (FAILED(Record("DevMode", "OEMDM_DEFAULT", m_oem->DevMode(OEMDM_DEFAULT, &param)))) {
        why = "the plug-in gives no default private DEVMODE";
        return false;
    }
    return true;
}

// The buffer holds the public DEVMODE, the core's block and the plug-in's part, in that order.
// With a dmSize of 220 and a block of 100 bytes, the plug-in's part starts at byte 320.
PVOID CUiDriver::PrivatePart()
{
    const auto* dm = reinterpret_cast<const DEVMODEW*>(m_devmode.data());
    return m_devmode.data() + dm->dmSize + m_core->BlockSize();
}

// A copy of the bytes in use; the spare room behind them, kept for a larger private part, is left
// out.
std::vector<BYTE> CUiDriver::Devmode() const
{
    return {m_devmode.begin(), m_devmode.begin() + m_devmodeSize};
}

// Takes an application's DEVMODE over the driver's own in three layers: the core's block, the
// public fields marked in dmFields, then the private part through the plug-in. The public part
// must reach dmFormName, because the fields of the table lie before it. When the plug-in refuses
// its part, the first two layers have already been written.
bool CUiDriver::Merge(const DEVMODEW* devmode, DWORD size, std::string& why)
{
    // An outside DEVMODE: the size given bounds what is read of it.
    if (devmode == nullptr || size < offsetof(DEVMODEW, dmFormName) ||
        devmode->dmSize < offsetof(DEVMODEW, dmFormName) || devmode->dmSize > sizeof(DEVMODEW) ||
        static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra > size) {
        why = "the DEVMODE's sizes are refused";
        return false;
    }
    const auto* in = reinterpret_cast<const BYTE*>(devmode);
    const WORD block = m_core->BlockSize();
    auto* out = reinterpret_cast<DEVMODEW*>(m_devmode.data());
    // The core's block when it has the core's size, and the public fields asked for.
    if (devmode->dmDriverExtra >= block && block >= 10) {
        WORD inBlock = 0;
        std::memcpy(&inBlock, in + devmode->dmSize + 8, 2);
        if (inBlock == block)
            std::memcpy(m_devmode.data() + out->dmSize, in + devmode->dmSize, block);
    }
    // A field whose bit is clear keeps the driver's current value.
    for (const CPublicField& f : kPublicFields)
        if (devmode->dmFields & f.bit)
            std::memcpy(m_devmode.data() + f.offset, in + f.offset, sizeof(SHORT));
    out->dmFields |= devmode->dmFields & kPublicFieldBits;
    (void)m_core->TakePublicFields(out, m_devmodeSize);
    // With a dmDriverExtra of 140 and a core block of 100, the private part is 40 bytes. If the
    // plug-in's own size is not 40, its current settings stay and the merge still succeeds, as
    // such a DEVMODE comes without usable private data.
    const size_t part = devmode->dmDriverExtra > block ? devmode->dmDriverExtra - block : 0;
    if (part != m_privateSize)
        return true;
    OEMDMPARAM param{};
    param.cbSize = sizeof(param);
    param.pdriverobj = &m_uiObject;
    param.hPrinter = m_printer;
    param.hModule = m_module;
    param.pPublicDMIn = const_cast<DEVMODEW*>(devmode);
    // The output is the driver's live DEVMODE, so the plug-in sees the public fields merged above.
    param.pPublicDMOut = out;
    param.pOEMDMIn = const_cast<BYTE*>(in + devmode->dmSize + block);
    param.pOEMDMOut = PrivatePart();
    param.cbBufSize = m_privateSize;
    if (FAILED(Record("DevMode", "OEMDM_MERGE", m_oem->DevMode(OEMDM_MERGE, &param)))) {
        why = "the plug-in refuses the DEVMODE's private part";
        return false;
    }
    return true;
}

// Plays one property sheet from start to end. The same info and parameter structures serve all
// four plug-in calls, as the common UI does it, and a failing call does not stop the later ones.
// If a page was added, user acts on the shown sheet; otherwise setResult is the answer the plug-in
// hears.
CSheetRun CUiDriver::Sheet(ESheetKind kind, DWORD flags, LRESULT setResult,
                           const std::function<void(HWND)>& user)
{
    CSheetRun run;
    // Lives as long as this function, so pages that no sheet took are destroyed on return, after
    // the plug-in's destroy call.
    CComPropSheet ui;
    OEMUIPSPARAM param{};
    param.cbSize = sizeof(param);
    param.poemuiobj = &m_uiObject;
    param.hPrinter = m_printer;
    param.pPrinterName = m_name.data();
    param.hModule = m_module;
    param.pPublicDM = reinterpret_cast<DEVMODEW*>(m_devmode.data());
    param.pOEMDM = PrivatePart();
    param.dwFlags = flags;
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof(info);
    info.Version = PROPSHEETUI_INFO_VERSION;
    // ComPropSheet casts this handle back to the CComPropSheet, so it must point to nothing else.
    info.hComPropSheet = &ui;
    info.pfnComPropSheet = ComPropSheet;
    info.lParamInit = reinterpret_cast<LPARAM>(&param);
    WCHAR title[128] = {};
    PROPSHEETUI_INFO_HEADER header{};
    header.cbSize = sizeof(header);
    header.pTitle = title;
    header.hInst = m_module;
    SETRESULT_INFO result{};
    result.cbSize = sizeof(result);
    result.hSetResult = &ui;
    // Stands when no page was added; after a shown sheet, the sheet's own outcome replaces it.
    result.Result = setResult;
    // Indexed by the reason's value, not by the loop's order: init is 0, the header 1, destroy 2
    // and the result 3, though destroy is called last.
    const LPARAM lParams[4] = {0, reinterpret_cast<LPARAM>(&header), 0,
                               reinterpret_cast<LPARAM>(&result)};
    const char* name =
        kind == ESheetKind::Document ? "DocumentPropertySheets" : "DevicePropertySheets";
    // The common UI's order: init, the header, the sheet shown, the user's answer, then
    // destroy. At init the core adds its standard page, with the plug-in's items, before it asks
    // the plug-in for its own.
    for (WORD reason : {PROPSHEETUI_REASON_INIT, PROPSHEETUI_REASON_GET_INFO_HEADER,
                        PROPSHEETUI_REASON_SET_RESULT, PROPSHEETUI_REASON_DESTROY}) {
        if (reason == PROPSHEETUI_REASON_INIT) {
            run.common = CommonUI(kind, flags);
            if (!run.common.hidden)
                (void)ui.Add(StandardPage(kind, flags));
        }
        if (reason == PROPSHEETUI_REASON_SET_RESULT) {
            // The plug-in may have filled the whole buffer or pointed pTitle at a text of its own;
            // the forced terminator covers the first case. The copy below stops after 127
            // characters in both.
            title[std::size(title) - 1] = 0;
            const WCHAR* shown = header.pTitle != nullptr ? header.pTitle : title;
            for (size_t i = 0; i + 1 < std::size(title) && shown[i] != 0; ++i)
                run.title.push_back(shown[i]);
            // The sheet runs after the header call, which gives its title, and before the plug-in
            // is told the result, which depends on how the sheet was closed.
            if (!ui.pages.empty()) {
                ShowSheet(ui, run, setResult, user);
                result.Result = run.sheetResult > 0 ? CPSUI_OK : CPSUI_CANCEL;
            }
        }
        info.Reason = reason;
        // Cleared for each reason, so that stored shows what this call left and not an earlier
        // answer.
        info.Result = 0;
        const HRESULT hr = kind == ESheetKind::Document
                               ? m_oem->DocumentPropertySheets(&info, lParams[reason])
                               : m_oem->DevicePropertySheets(&info, lParams[reason]);
        Record(name, "reason=" + std::to_string(reason), hr);
        run.results[reason] = hr;
        run.stored[reason] = info.Result;
    }
    // Results and calls are moved out, but not the pages, which ui still has to destroy.
    run.pageResults = std::move(ui.results);
    run.pages = std::move(ui.calls);
    return run;
}

// Runs the modal sheet over the collected pages and sets the run's outcome. The pages change owner
// here: unless PropertySheetW fails with -1, they are the sheet's, and ui must forget them.
void CUiDriver::ShowSheet(CComPropSheet& ui, CSheetRun& run, LRESULT setResult,
                          const std::function<void(HWND)>& user)
{
    // dwFlags stays 0, which makes the sheet read page handles from phpage rather than page
    // descriptions.
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    header.hInstance = m_module;
    header.pszCaption = run.title.c_str();
    header.nPages = static_cast<UINT>(ui.pages.size());
    header.phpage = ui.pages.data();
    const int start = ui.IndexOf(reinterpret_cast<LPARAM>(ui.start));
    header.nStartPage = start >= 0 ? static_cast<UINT>(start) : 0;
    // The user acts once; a sheet left open is cancelled, and one that refuses that too is ended.
    // A dialog the user left open above the sheet is cancelled.
    int turns = 0;
    SetModalLoopHook([&](HWND dialog) {
        if (!ReadSheet(dialog).known) {
            (void)EndDialog(dialog, IDCANCEL);
            return;
        }
        // The first turn is the user's, or a press of OK or Cancel by setResult when there is no
        // user function. If the sheet is still open, turns is 2 on the next turn and Cancel is
        // pressed; from the third on, the sheet is ended with 0. Dialogs above the sheet return
        // earlier and use up no turn.
        if (turns++ == 0) {
            if (user)
                user(dialog);
            else
                (void)PressSheetButton(dialog, setResult == CPSUI_OK ? ESheetButton::Ok
                                                                     : ESheetButton::Cancel);
        } else if (turns == 2) {
            (void)PressSheetButton(dialog, ESheetButton::Cancel);
        } else {
            (void)EndDialog(dialog, 0);
        }
    });
    run.shown = true;
    run.sheetResult = PropertySheetW(&header);
    // The hook refers to turns and user, which end with this function, so it must not stay
    // installed.
    SetModalLoopHook(nullptr);
    run.notices = SheetNotices();
    // The sheet destroyed the pages it took.
    if (run.sheetResult != -1)
        ui.pages.clear();
    // The count comes from the header, as the page list may be empty by now. An accepted sheet is
    // logged as S_OK, a cancelled one as S_FALSE and a failed one as E_FAIL.
    Record("PropertySheetW", "pages=" + std::to_string(header.nPages),
           run.sheetResult > 0    ? S_OK
           : run.sheetResult == 0 ? S_FALSE
                                  : E_FAIL);
}

// Needs the tree that CommonUI has just built; without one the answer is null, which Add refuses.
HPROPSHEETPAGE CUiDriver::StandardPage(ESheetKind kind, DWORD flags)
{
    if (!m_commonUi)
        return nullptr;
    CCommonUi& tree = *m_commonUi;
    QvEmu::CTreePageSource source;
    source.title = kind == ESheetKind::Document ? u"Advanced" : u"Device Settings";
    source.rootCaption = m_name + (kind == ESheetKind::Document ? u" Advanced Document Settings"
                                                                : u" Device Settings");
    // The page works on the tree's own array, so changes by the user are visible through Items.
    source.items = tree.items.data();
    source.count = tree.items.size();
    source.mayChange =
        (flags & (kind == ESheetKind::Document ? DM_NOPERMISSION_DOC : DM_NOPERMISSION)) == 0;
    // The plug-in hears of its own items; the page's reasons come with its first item.
    source.callback = [this](CPSUICBPARAM& call) -> LONG {
        // Looked up at call time, so the callback works with the tree currently held. The distance
        // from the array's start tells whose item it is.
        CCommonUi& t = *m_commonUi;
        const auto index = static_cast<size_t>(call.pCurItem - t.items.data());
        if (t.param.OEMCUIPCallback == nullptr || t.param.cOEMOptItems == 0)
            return CPSUICB_ACTION_NONE;
        // With 5 core items, a SETACTIVE on item 2 is turned into a call for item 5, the plug-in's
        // first, with that item's UserData. Other reasons on a core item do not reach the plug-in.
        if (index < t.coreItems) {
            if (call.Reason != CPSUICB_REASON_SETACTIVE && call.Reason != CPSUICB_REASON_APPLYNOW)
                return CPSUICB_ACTION_NONE;
            call.pCurItem = &t.items[t.coreItems];
            call.UserData = call.pCurItem->UserData;
        }
        return Forward(call);
    };
    return QvEmu::CreateTreePage(std::move(source));
}

// Calls the plug-in with the parameters kept from CommonUIProp. Both callers test first that a
// callback is set. The logged number counts from the plug-in's first item: array index 8 behind 5
// core items is item 3.
LONG CUiDriver::Forward(CPSUICBPARAM& call)
{
    CCommonUi& tree = *m_commonUi;
    const LONG answer = tree.param.OEMCUIPCallback(&call, &tree.param);
    const auto item = static_cast<size_t>(call.pCurItem - tree.items.data()) - tree.coreItems;
    Record("OEMCUIPCallback",
           "item=" + std::to_string(item) + " reason=" + std::to_string(call.Reason), S_OK);
    m_calls.back().result += " " + std::to_string(answer);
    return answer;
}

// Builds the standard page's tree: asks whether the plug-in hides it, lays out the core's items,
// then calls CommonUIProp once for the count and once to fill the plug-in's items. Each outcome
// leaves m_commonUi either empty, when hidden, or consistent, with the core's items alone if the
// plug-in's are missing, refused or failed.
CCommonUiRun CUiDriver::CommonUI(ESheetKind kind, DWORD flags)
{
    CCommonUiRun run;
    const DWORD mode = kind == ESheetKind::Document ? OEMCUIP_DOCPROP : OEMCUIP_PRNPROP;
    const HRESULT hide = m_oem->HideStandardUI(mode);
    Record("HideStandardUI", "mode=" + std::to_string(mode), hide);
    // S_OK alone hides the page; a failure or another success code shows it.
    run.hidden = hide == S_OK;
    // Dropped before the new tree is built, so a hidden page leaves Items empty instead of showing
    // the last sheet's.
    m_commonUi.reset();
    if (run.hidden)
        return run;

    auto tree = std::make_unique<CCommonUi>();
    // The core's items: one a feature of its description, with its selected option.
    const PCSTR* features = nullptr;
    DWORD featureCount = 0;
    if (m_helper && SUCCEEDED(m_helper->EnumFeatures(&features, &featureCount)) &&
        features != nullptr) {
        // Features past the limit of 256 get no item.
        featureCount = std::min<DWORD>(featureCount, kMaxCoreItems);
        tree->names.reserve(featureCount);
        for (DWORD i = 0; i < featureCount; ++i)
            tree->names.push_back(QvPlatform::Utf8ToUtf16(features[i]));
    }
    tree->coreItems = static_cast<DWORD>(tree->names.size());
    tree->heap = HeapCreate(0, 0, kItemHeapSize);
    // The structure lives inside the allocated tree, so its address stays the same when the tree
    // is moved into m_commonUi, and a plug-in that kept the pointer can go on using it.
    auto& param = tree->param;
    param.cbSize = sizeof(param);
    param.poemuiobj = &m_uiObject;
    param.hPrinter = m_printer;
    param.pPrinterName = m_name.data();
    param.hModule = m_module;
    param.hOEMHeap = tree->heap;
    param.pPublicDM = reinterpret_cast<DEVMODEW*>(m_devmode.data());
    param.pOEMDM = PrivatePart();
    param.dwFlags = flags;
    // The items are laid out again once the plug-in's count is known; the core's are the same.
    auto layOut = [&](DWORD pluginItems) {
        // Resets all items and may move the array, so the pointers in param are set again at the
        // end.
        tree->items.assign(tree->coreItems + pluginItems, OPTITEM{});
        for (DWORD i = 0; i < tree->coreItems; ++i) {
            OPTITEM& item = tree->items[i];
            item.cbSize = sizeof(OPTITEM);
            item.Level = 1;
            item.pName = tree->names[i].data();
            // Stays -1 when the feature has no selected option or the selected one is not in its
            // list.
            item.Sel = -1;
            PCSTR selected = nullptr;
            const PCSTR* options = nullptr;
            DWORD optionCount = 0;
            const std::string feature = QvPlatform::Utf16ToUtf8(tree->names[i]);
            if (SUCCEEDED(m_helper->GetOption(nullptr, 0, feature.c_str(), &selected)) &&
                selected != nullptr &&
                SUCCEEDED(m_helper->EnumOptions(feature.c_str(), &options, &optionCount)))
                for (DWORD o = 0; o < optionCount; ++o)
                    if (std::strcmp(options[o], selected) == 0)
                        item.Sel = static_cast<LONG>(o);
        }
        param.pDrvOptItems = tree->coreItems > 0 ? tree->items.data() : nullptr;
        param.cDrvOptItems = tree->coreItems;
        param.pOEMOptItems = pluginItems > 0 ? tree->items.data() + tree->coreItems : nullptr;
        param.cOEMOptItems = pluginItems;
    };
    // The counting pass: the plug-in sees a null item pointer and answers with cOEMOptItems.
    layOut(0);
    run.counted = m_oem->CommonUIProp(mode, &param);
    Record("CommonUIProp", "mode=" + std::to_string(mode) + " count", run.counted);
    // A failed count is taken as 0, though the log entry below shows the number the plug-in left.
    run.count = SUCCEEDED(run.counted) ? param.cOEMOptItems : 0;
    m_calls.back().result += " " + std::to_string(param.cOEMOptItems);
    // The count is the plug-in's word: beyond what a tree can show it is refused, and a plug-in
    // that asks for nothing is not asked again.
    run.refused = run.count > kMaxPluginItems;
    if (run.count == 0 || run.refused) {
        // Undoes what the plug-in wrote to the pointers and counts during the counting pass. With
        // its callback cleared too, the page shows the core's items and calls nobody.
        layOut(0);
        param.OEMCUIPCallback = nullptr;
        m_commonUi = std::move(tree);
        return run;
    }
    layOut(run.count);
    // A callback set during the counting pass does not count; the plug-in has to set it while
    // filling the items.
    param.OEMCUIPCallback = nullptr;
    run.filled = m_oem->CommonUIProp(mode, &param);
    Record("CommonUIProp", "mode=" + std::to_string(mode) + " items=" + std::to_string(run.count),
           run.filled);
    // The plug-in may not move the tree under the core: its pointers and counts are the core's.
    param.pDrvOptItems = tree->coreItems > 0 ? tree->items.data() : nullptr;
    param.cDrvOptItems = tree->coreItems;
    param.pOEMOptItems = tree->items.data() + tree->coreItems;
    param.cOEMOptItems = run.count;
    if (FAILED(run.filled)) {
        param.OEMCUIPCallback = nullptr;
        // Shrinking does not move the array, so pDrvOptItems remains valid.
        tree->items.resize(tree->coreItems);
        param.pOEMOptItems = nullptr;
        param.cOEMOptItems = 0;
    }
    run.callback = param.OEMCUIPCallback != nullptr;
    m_commonUi = std::move(tree);
    return run;
}

// A view of the whole tree, the core's items first. It is valid until the next CommonUI call
// replaces the tree.
std::span<const OPTITEM> CUiDriver::Items() const
{
    if (!m_commonUi)
        return {};
    return m_commonUi->items;
}

DWORD CUiDriver::CoreItemCount() const
{
    return m_commonUi ? m_commonUi->coreItems : 0;
}

// Raises an item event without a sheet. The item is counted from the plug-in's first; no tree, no
// callback or an item past the plug-in's count gives no value, which differs from an answer of 0.
std::optional<LONG> CUiDriver::ItemCallback(DWORD item, WORD reason, LONG oldSel)
{
    if (!m_commonUi || m_commonUi->param.OEMCUIPCallback == nullptr ||
        item >= m_commonUi->param.cOEMOptItems)
        return std::nullopt;
    CCommonUi& tree = *m_commonUi;
    CPSUICBPARAM call{};
    call.cbSize = sizeof(call);
    call.Reason = reason;
    call.pOptItem = tree.items.data();
    call.cOptItem = static_cast<WORD>(tree.items.size());
    // With 5 core items, the plug-in's item 2 is entry 7 of the array.
    call.pCurItem = &tree.items[tree.coreItems + item];
    call.OldSel = oldSel;
    call.UserData = call.pCurItem->UserData;
    return Forward(call);
}

DWORD CUiDriver::CoreCapability(WORD capability) const
{
    return CoreAnswer(*reinterpret_cast<const DEVMODEW*>(m_devmode.data()), m_helper.get(),
                      capability);
}

// The core answers first and the plug-in may replace that answer. If the core says 1 and the
// plug-in succeeds with 2, the result is 2; if it succeeds without writing, it stays 1. E_NOTIMPL
// also keeps the core's answer, while another failure gives GDI_ERROR.
DWORD CUiDriver::Capability(WORD capability, void* output)
{
    const DWORD old = CoreCapability(capability);
    DWORD answer = old;
    const HRESULT hr = m_oem->DeviceCapabilities(
        &m_uiObject, m_printer, m_name.data(), capability, output,
        reinterpret_cast<DEVMODEW*>(m_devmode.data()), PrivatePart(), old, &answer);
    Record("DeviceCapabilities", "index=" + std::to_string(capability) + " old=" + Hex(old), hr);
    m_calls.back().result += " " + Hex(SUCCEEDED(hr) ? answer : hr == E_NOTIMPL ? old : GDI_ERROR);
    if (hr == E_NOTIMPL)
        return old;
    return SUCCEEDED(hr) ? answer : GDI_ERROR;
}

HRESULT CUiDriver::PrinterEvent(INT event, DWORD flags)
{
    return Record("PrinterEvent", "event=" + std::to_string(event) + " flags=" + Hex(flags),
                  m_oem->PrinterEvent(m_name.data(), event, flags, 0));
}

HRESULT CUiDriver::UpgradePrinter()
{
    // Names the printer alone; the old driver directory is left null.
    DRIVER_UPGRADE_INFO_1 upgrade{m_name.data(), nullptr};
    return Record("UpgradePrinter", "level=1",
                  m_oem->UpgradePrinter(1, reinterpret_cast<PBYTE>(&upgrade)));
}

// info must be the structure that level stands for, as it goes to the plug-in as plain bytes.
HRESULT CUiDriver::QueryJobAttributes(DWORD level, void* info)
{
    return Record("QueryJobAttributes", "level=" + std::to_string(level),
                  m_oem->QueryJobAttributes(m_printer,
                                            reinterpret_cast<DEVMODEW*>(m_devmode.data()), level,
                                            static_cast<LPBYTE>(info)));
}

// Tells whether a capability query needs the whole driver or can be answered by the core alone,
// without loading a module. The printer is opened with the right to use it and closed again.
bool NamesUiPlugin(std::u16string_view printer)
{
    std::u16string name(printer);
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(name.data(), &handle, &defaults))
        return true; // the open below reports the printer
    const bool named = !UiPluginFile(handle).empty();
    ClosePrinter(handle);
    return named;
}

// Answers from the core's default DEVMODE, with no plug-in and no application DEVMODE involved. A
// printer or core that cannot be opened gives -1, as does a capability the core does not answer.
int CoreOnlyCapability(std::u16string_view printer, WORD capability)
{
    std::u16string name(printer);
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(name.data(), &handle, &defaults))
        return -1;
    std::string why;
    const std::shared_ptr<CPrintCore> core = CPrintCore::Open(handle, why);
    // Closed before the test, so that both outcomes release the handle.
    ClosePrinter(handle);
    if (!core)
        return -1;
    // The helper below is bound to these bytes, so they are declared first and outlive it.
    std::vector<BYTE> dm = core->DefaultDevmode(0, name.substr(0, 31));
    const ComOwner<IPrintCoreHelper> helper =
        core->Helper(reinterpret_cast<DEVMODEW*>(dm.data()), static_cast<DWORD>(dm.size()));
    return static_cast<int>(
        CoreAnswer(*reinterpret_cast<const DEVMODEW*>(dm.data()), helper.get(), capability));
}

} // namespace QvEmu

// The core answers what it knows; the plug-in may change the answer.
extern "C" int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR, WORD fwCapability,
                                          LPWSTR pOutput, const DEVMODEW* pDevMode)
{
    return QvPlatform::GuardResult<int>(-1, [&]() -> int {
        if (pDevice == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        std::string why;
        // Cleared so that, after a failed open, an error left by the loading steps can be told
        // from none at all.
        SetLastError(ERROR_SUCCESS);
        // Without a plug-in the core answers alone, and pOutput and pDevMode are not used.
        if (!QvEmu::NamesUiPlugin(pDevice))
            return QvEmu::CoreOnlyCapability(pDevice, fwCapability);
        auto driver = QvEmu::CUiDriver::Open(pDevice, why);
        if (!driver) {
            if (GetLastError() == ERROR_SUCCESS)
                SetLastError(ERROR_INVALID_PRINTER_NAME);
            return -1;
        }
        // The caller gives no length, so the DEVMODE's own two sizes make it up. Without a DEVMODE
        // the plug-in answers from its defaults.
        if (pDevMode != nullptr &&
            !driver->Merge(pDevMode, static_cast<DWORD>(pDevMode->dmSize) + pDevMode->dmDriverExtra,
                           why)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        // GDI_ERROR turns into -1 in this cast.
        return static_cast<int>(driver->Capability(fwCapability, pOutput));
    });
}
