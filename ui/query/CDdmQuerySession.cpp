// The query session's life and its session-wide requests: open, load, commit and the DEVMODE.
#include "ui/query/CDdmQuerySession.h"

#include <cstring>
#include <stdexcept>

#include "core/description/CDXDSingleton.h"
#include "core/devmode/CDevmodeHandler.h"
#include "core/util/CByteReader.h"
#include "core/util/SpoolerInfo.h"
#include "core/util/TextConvert.h"
#include "ui/caps/CDevCapsHandler.h"
#include "ui/settings/PluginDevmodePart.h"
#include "platform/WinFile.h"
#include "platform/WinGdi.h"
#include "platform/WinSpool.h"

namespace Qvpf {

namespace {

// Categories and items of the request table.
constexpr uint16_t kCategorySession = 0;
// Size, get and set share the item numbers: a size request tells how many bytes a get of the same
// item fills, and a set reads the data area instead.
constexpr uint16_t kCategorySize = 1;
constexpr uint16_t kCategoryGet = 2;
constexpr uint16_t kCategorySet = 3;

constexpr uint16_t kItemOpen = 1000;
constexpr uint16_t kItemLoad = 1001;
constexpr uint16_t kItemCommit = 1002;
constexpr uint16_t kItemBlock = 1;
constexpr uint16_t kItemDevmode = 2;
constexpr uint16_t kItemFonts = 3;
constexpr uint16_t kItemMarking = 4;
constexpr uint16_t kItemWatermarkNames = 5;
constexpr uint16_t kItemWatermarkAction = 6;
constexpr uint16_t kItemMarginsPapers = 9;
constexpr uint16_t kItemMarginsAction = 10;
constexpr uint16_t kItemMargins = 11;
constexpr uint16_t kItemDeviceQuery = 12;
constexpr uint16_t kItemSupportFlag = 13;
constexpr uint16_t kItemSupportedList = 14;
constexpr uint16_t kItemImport = 15;

// The flag bits have no meaning of their own: bit 0 is read differently by open and commit, by a
// DEVMODE get and by a DEVMODE set.
constexpr uint32_t kFlagPrinterDefaults = 1; // open; commit: a handle of its own
constexpr uint32_t kFlagSaveDocProp = 1;     // DEVMODE get: refresh the named file
constexpr uint32_t kFlagTempDocProp = 2;     // DEVMODE get: through the session's own file
constexpr uint32_t kFlagLoadDocProp = 1;     // DEVMODE set

constexpr SettingsStoreKind kStoreCurrent = 0;
constexpr SettingsStoreKind kStorePrinterDefaults = 1;
constexpr SettingsStoreKind kStoreUserDefaults = 2;
constexpr SettingsStoreKind kStoreJobAttributes = 4;
constexpr SettingsStoreKind kStoreDocPropFile = 6;

// The margin loops in Dispatch move two bytes for each entry of m_margins after checking only this
// size, so it must cover the whole array.
constexpr size_t kMarginsSize = 8;

// Writes the low byte first whatever the machine's byte order, so 5 becomes 05 00 00 00. The
// caller must make sure that four bytes exist at the offset.
void PutU32(std::span<BYTE> bytes, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

// The bytes a size query answers and a get copies: -5 when the data area is smaller.
int32_t CopyAnswer(CDdmQueryRequest& request, const std::vector<BYTE>& answer)
{
    // Tested before anything is written, so a data area that is too small stays untouched. An
    // empty answer fits any area and succeeds.
    if (request.Size() < answer.size())
        return kDdmQueryTooSmall;
    if (!answer.empty())
        std::memcpy(request.Data().data(), answer.data(), answer.size());
    return kDdmQueryOk;
}

} // namespace

// Parses the 16-byte little-endian header: result at 0, category at 4, item at 6, flags at 8 and
// data size at 12. The request keeps the sender's buffer, so results and answers are written back
// in place.
std::optional<CDdmQueryRequest> CDdmQueryRequest::Take(std::span<BYTE> buffer)
{
    CByteReader in(buffer.data(), buffer.size());
    CDdmQueryRequest request(buffer);
    uint32_t result = 0;
    // The order of the reads fixes the field offsets; the result is read only to step over it. The
    // stated size may not exceed the bytes that follow the header: a 24-byte buffer can state up
    // to 8, and 9 is refused.
    if (!in.ReadU32LE(result) || !in.ReadU16LE(request.m_category) ||
        !in.ReadU16LE(request.m_item) || !in.ReadU32LE(request.m_flags) ||
        !in.ReadU32LE(request.m_size) || request.m_size > in.Remaining())
        return std::nullopt;
    return request;
}

void CDdmQueryRequest::SetResult(int32_t result)
{
    // Take has already proved that the header is there, so the write stays inside the buffer. A
    // negative result goes out in two's complement: -5 becomes FB FF FF FF.
    PutU32(m_buffer, 0, static_cast<uint32_t>(result));
}

void CDdmQueryRequest::SetAnswer(uint32_t value)
{
    // Offset 12 is the header's size field, so the answer replaces the size the sender wrote
    // there.
    PutU32(m_buffer, 12, value);
}

CDdmQuerySession::CDdmQuerySession(HANDLE printer, IPrintCoreHelper* coreHelper, int32_t mode)
    : m_coreHelper(coreHelper), m_printer(printer), m_mode(mode)
{}

CDdmQuerySession::~CDdmQuerySession()
{
    // The name is empty unless a DEVMODE get through the temporary file made one, so most sessions
    // have nothing to delete here.
    if (!m_tempFile.empty())
        (void)DeleteFileW(m_tempFile.c_str());
}

std::unique_ptr<CDdmQuerySession> CreateDdmQuerySession(HANDLE printer,
                                                        IPrintCoreHelper* coreHelper, int escape,
                                                        std::span<BYTE> buffer)
{
    // Each refusal returns null and leaves the buffer unwritten; the result field is set only once
    // the session exists.
    if (escape != kEscapeDdmQuery)
        return nullptr;
    std::optional<CDdmQueryRequest> request = CDdmQueryRequest::Take(buffer);
    if (!request || request->Category() != kCategorySession || request->Item() != kItemOpen)
        return nullptr;
    // The mode is fixed here for the session's life. It decides which DEVMODE Load reads, which
    // one CommitWith writes and which settings store both use.
    const int32_t mode = (request->Flags() & kFlagPrinterDefaults) != 0
                             ? CDdmQuerySession::kModePrinter
                             : CDdmQuerySession::kModeUser;
    auto session = std::make_unique<CDdmQuerySession>(printer, coreHelper, mode);
    request->SetResult(kDdmQueryOk);
    return session;
}

bool DispatchDdmQuery(CDdmQuerySession& session, IPrintCoreHelper* coreHelper, int escape,
                      std::span<BYTE> buffer, bool postScript)
{
    // False means that the request was not taken and the buffer is unchanged. True means only that
    // it was handled: whether it worked is in the buffer's result field.
    if (escape != kEscapeDdmQuery)
        return false;
    std::optional<CDdmQueryRequest> request = CDdmQueryRequest::Take(buffer);
    if (!request)
        return false;
    return session.Dispatch(coreHelper, *request, postScript);
}

bool CDdmQuerySession::Dispatch(IPrintCoreHelper* coreHelper, CDdmQueryRequest& request,
                                bool postScript)
{
    // Must be set before BindCoreHelper or LocateOemPart runs, because both choose the PostScript
    // or the Unidrv form by it.
    m_postScript = postScript;
    const uint16_t category = request.Category();
    const uint16_t item = request.Item();
    // Checks the pair of category and item before any work. The switches further down rely on it:
    // each default label there stands for the one item left, so a new item must be added in both
    // places.
    const bool known = [&] {
        switch (category) {
        case kCategorySession:
            // A second open is no request of an open session.
            return item == kItemLoad || item == kItemCommit;
        case kCategorySize:
            return item == kItemBlock || item == kItemDevmode || item == kItemFonts ||
                   item == kItemMarking || item == kItemWatermarkNames ||
                   item == kItemMarginsPapers || item == kItemSupportedList;
        case kCategoryGet:
            return item == kItemBlock || item == kItemDevmode || item == kItemFonts ||
                   item == kItemMarking || item == kItemWatermarkNames ||
                   item == kItemMarginsPapers || item == kItemMargins || item == kItemSupportFlag ||
                   item == kItemSupportedList;
        case kCategorySet:
            return item == kItemBlock || item == kItemDevmode || item == kItemFonts ||
                   item == kItemMarking || item == kItemWatermarkAction ||
                   item == kItemMarginsAction || item == kItemMargins ||
                   item == kItemDeviceQuery || item == kItemImport;
        default:
            return false;
        }
    }();
    if (!known)
        return false;

    // The helper can differ from one call to the next. A loaded manager is then bound to the new
    // one and initialised again, as it would otherwise go on using the old pointer; before a load
    // only the pointer is kept.
    if (coreHelper != m_coreHelper) {
        m_coreHelper = coreHelper;
        if (m_manager) {
            BindCoreHelper(*m_manager);
            (void)m_manager->Initialize(kInitModeRender);
        }
    }

    // Branches that leave without setting a result, such as an empty marking, answer with this
    // failure.
    int32_t result = kDdmQueryFailed;
    switch (category) {
    case kCategorySession:
        result = item == kItemLoad ? Load() : Commit(request.Flags());
        break;
    case kCategorySize: {
        uint32_t size = 0;
        bool sized = true;
        switch (item) {
        case kItemBlock:
            sized = ItemBlockSize(size);
            break;
        case kItemDevmode:
            size = CopySize();
            break;
        case kItemFonts:
            size = static_cast<uint32_t>(FontList().size());
            break;
        case kItemMarking:
            size = static_cast<uint32_t>(m_marking.size());
            break;
        case kItemWatermarkNames:
            size = static_cast<uint32_t>(WatermarkNames().size());
            break;
        case kItemMarginsPapers:
            size = static_cast<uint32_t>(MarginsPapers().size());
            break;
        default: { // kItemSupportedList
            std::vector<uint16_t> ids;
            sized = SupportedItems(request.Flags(), ids);
            // Each id takes two bytes in the answer of the matching get, so 3 ids give a size of
            // 6.
            size = static_cast<uint32_t>(2 * ids.size());
            break;
        }
        }
        // On failure the size field keeps what the sender wrote, so the sender must look at the
        // result first.
        if (sized)
            request.SetAnswer(size);
        result = sized ? kDdmQueryOk : kDdmQueryFailed;
        break;
    }
    case kCategoryGet:
        switch (item) {
        case kItemBlock:
            result = GetItemBlock(request);
            break;
        case kItemDevmode:
            result = GetDevmode(request);
            break;
        case kItemFonts:
            result = CopyAnswer(request, FontList());
            break;
        case kItemMarking:
            result = m_marking.empty() ? kDdmQueryOk : CopyAnswer(request, m_marking);
            break;
        case kItemWatermarkNames:
            result = CopyAnswer(request, WatermarkNames());
            break;
        case kItemMarginsPapers:
            result = CopyAnswer(request, MarginsPapers());
            break;
        case kItemMargins: {
            if (request.Size() < kMarginsSize) {
                result = kDdmQueryTooSmall;
                break;
            }
            // Each margin goes out low byte first: 0x0102 is written as 02 01. The set request
            // reads them back the same way.
            for (size_t i = 0; i < m_margins.size(); ++i) {
                request.Data()[2 * i] = static_cast<BYTE>(m_margins[i]);
                request.Data()[2 * i + 1] = static_cast<BYTE>(m_margins[i] >> 8);
            }
            result = kDdmQueryOk;
            break;
        }
        case kItemSupportFlag:
            result = GetSupportFlag(request);
            break;
        default: { // kItemSupportedList
            std::vector<uint16_t> ids;
            // A get reports an unknown list with a code of its own, while the size request for the
            // same list answers the general failure.
            if (!SupportedItems(request.Flags(), ids)) {
                result = kDdmQueryUnknownList;
                break;
            }
            // Written only within the data area the sender gave.
            if (request.Size() < 2 * ids.size()) {
                result = kDdmQueryTooSmall;
                break;
            }
            for (size_t i = 0; i < ids.size(); ++i) {
                request.Data()[2 * i] = static_cast<BYTE>(ids[i]);
                request.Data()[2 * i + 1] = static_cast<BYTE>(ids[i] >> 8);
            }
            result = kDdmQueryOk;
            break;
        }
        }
        break;
    default: // kCategorySet
        switch (item) {
        case kItemBlock:
            result = SetItemBlock(request);
            break;
        case kItemDevmode:
            result = SetDevmode(request);
            break;
        case kItemFonts:
            result = SetFontPairs(request);
            break;
        case kItemMarking:
            // An empty data area is refused and the stored marking stays, so a marking can be
            // replaced this way but not cleared.
            if (request.Size() == 0)
                break;
            m_marking.assign(request.Data().begin(), request.Data().end());
            result = kDdmQueryOk;
            break;
        case kItemWatermarkAction:
            result = WatermarkAction(request);
            break;
        case kItemMarginsAction:
            result = MarginsAction(request);
            break;
        case kItemMargins: {
            if (request.Size() < kMarginsSize) {
                result = kDdmQueryTooSmall;
                break;
            }
            const std::span<const BYTE> data = request.Data();
            for (size_t i = 0; i < m_margins.size(); ++i)
                m_margins[i] = static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
            result = kDdmQueryOk;
            break;
        }
        case kItemDeviceQuery:
            result = QueryDeviceConfiguration(request);
            break;
        default: // kItemImport
            result = ImportCustomization(request);
            break;
        }
        break;
    }
    // Written last and into the header, so it does not disturb the data copied above.
    request.SetResult(result);
    return true;
}

std::unique_ptr<CDeviceModelMgrDdm> CDdmQuerySession::CreateManager()
{
    return std::make_unique<CDeviceModelMgrDdm>();
}

// The pointer leads into m_devmode, so it is good only until that vector is assigned or cleared.
// It is null while nothing is loaded.
DEVMODEW* CDdmQuerySession::Copy()
{
    return m_devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(m_devmode.data());
}

SettingsStoreKind CDdmQuerySession::StoreKind() const
{
    return m_mode == kModePrinter ? kStorePrinterDefaults : kStoreUserDefaults;
}

SettingsBlob CDdmQuerySession::LocateOemPart()
{
    // Worked out from the current buffer on each call, since the size of the core part in front
    // depends on the DEVMODE and on the driver kind.
    return LocatePluginDevmodePart(m_devmode, CoreDevmodePartSize(m_devmode, m_postScript));
}

void CDdmQuerySession::BindCoreHelper(CDeviceModelMgr& manager)
{
    // The static_cast checks nothing: m_postScript must match the interface that the caller really
    // passed, or the manager would call through the wrong type.
    if (m_postScript)
        manager.SetCoreHelperPS(static_cast<IPrintCoreHelperPS*>(m_coreHelper));
    else
        manager.SetCoreHelperUni(static_cast<IPrintCoreHelperUni*>(m_coreHelper));
}

bool CDdmQuerySession::ReadDocPropFileName(std::string& name)
{
    // True with an empty name means that the option exists but names no file, which callers test
    // for themselves. False also covers a missing manager, so callers may use m_manager after a
    // true answer.
    const char* option = nullptr;
    if (!m_manager ||
        m_manager->GetCurrentOptionEx(Copy(), CopySize(), "DocPropFileName", &option) != S_OK ||
        option == nullptr)
        return false;
    name = option;
    return true;
}

int32_t CDdmQuerySession::Load()
{
    // A filled m_devmode marks the session as loaded, so a second load is refused until
    // ReleaseLoad has emptied it.
    if (!m_devmode.empty())
        return kDdmQueryFailed;
    // Level 8 carries the printer's global default DEVMODE; a user session takes the one in level
    // 2. The casts below must follow the same choice.
    PrinterInfoBuffer info{{}, m_printer, m_mode == kModePrinter ? 8u : 2u};
    if (!LoadPrinterInfo(info))
        return kDdmQueryFailed;
    const DEVMODEW* stored = m_mode == kModePrinter ? info.As<PRINTER_INFO_8W>()->pDevMode
                                                    : info.As<PRINTER_INFO_2W>()->pDevMode;
    if (stored == nullptr || uint32_t{stored->dmSize} + stored->dmDriverExtra == 0)
        return kDdmQueryFailed;
    const auto* bytes = reinterpret_cast<const BYTE*>(stored);
    // Copies the public part and the driver's extra bytes, for example 220 + 1000 = 1220. The copy
    // is needed because the stored DEVMODE belongs to a buffer that ends with this function.
    m_devmode.assign(bytes, bytes + stored->dmSize + stored->dmDriverExtra);

    try {
        m_description = CDXDSingleton::GetInstance().Get(m_printer);
    } catch (const std::invalid_argument&) {
        // A printer without a description does not stop the load; the handler and the manager then
        // get a null description.
        m_description = nullptr;
    }
    SettingsBlob oemPart = LocateOemPart();
    CDevmodeHandler handler(m_printer, CDevmodeHandler::kCallerUserInterface, m_description);
    (void)handler.UpdatePublicDevmode(Copy(), oemPart, m_coreHelper);

    // The manager gets the DEVMODE only after the handler has updated it. Helper, both DEVMODE
    // parts and printer must be set before Initialize, and the settings are loaded only if that
    // succeeds.
    m_manager = CreateManager();
    m_manager->SetDeviceDescription(m_description.get());
    BindCoreHelper(*m_manager);
    m_manager->SetPublicDevmode(Copy());
    m_manager->SetPrivateDevmode(oemPart);
    m_manager->SetPrinter(m_printer);
    int32_t result = kDdmQueryFailed;
    if (m_manager->Initialize(kInitModeRender) == S_OK) {
        m_manager->LoadSettings(m_printer, StoreKind(), false, false);
        result = kDdmQueryOk;
    }
    // m_data takes plain pointers and does not keep the manager alive, which is why ReleaseLoad
    // detaches it first. This runs after a failed Initialize too, but the answer stays a failure.
    m_data.SetDeviceModelMgr(m_manager.get());
    m_data.SetDeviceDescription(m_description.get());
    LoadCollections();
    return result;
}

int32_t CDdmQuerySession::GetDevmode(CDdmQueryRequest& request)
{
    const uint32_t flags = request.Flags();
    // Tested before any option or file is touched, so a request that is too small changes nothing.
    if (request.Size() < CopySize())
        return kDdmQueryTooSmall;
    // With the temporary flag the file name in the DEVMODE is swapped for the session's own file,
    // the settings are saved, the DEVMODE is copied out and the old name is put back. The sender's
    // copy therefore names the temporary file and the session's does not.
    const bool viaTemp = (flags & kFlagTempDocProp) != 0;
    std::string previous;
    if ((flags & (kFlagSaveDocProp | kFlagTempDocProp)) != 0) {
        if (!ReadDocPropFileName(previous))
            return kDdmQueryFailed;
        if (viaTemp) {
            // Made at the first such request and used again by later ones. GetTempFileNameW with 0
            // also creates the file on disk, so the name is kept for the destructor to delete.
            if (m_tempFile.empty()) {
                char16_t folder[MAX_PATH + 1] = {};
                char16_t name[MAX_PATH + 1] = {};
                if (GetTempPathW(MAX_PATH, folder) == 0 ||
                    GetTempFileNameW(folder, u"ddm", 0, name) == 0)
                    return kDdmQueryFailed;
                m_tempFile = name;
            }
            if (m_manager->SetOneOptionEx(Copy(), CopySize(), "DocPropFileName",
                                          WideToUtf8(m_tempFile).c_str()) != S_OK)
                return kDdmQueryFailed;
            (void)m_manager->SaveSettings(m_printer, kStoreDocPropFile);
        } else if (!previous.empty()) {
            (void)m_manager->SaveSettings(m_printer, kStoreDocPropFile);
        }
    }
    // Must stand between the two changes of the file name, or the sender would get the old name.
    if (!m_devmode.empty())
        std::memcpy(request.Data().data(), m_devmode.data(), m_devmode.size());
    if (viaTemp &&
        m_manager->SetOneOptionEx(Copy(), CopySize(), "DocPropFileName", previous.c_str()) != S_OK)
        return kDdmQueryFailed;
    return kDdmQueryOk;
}

int32_t CDdmQuerySession::SetDevmode(CDdmQueryRequest& request)
{
    // The size must match exactly, where a get accepts a larger area, because the bytes replace
    // the whole buffer.
    if (request.Size() != CopySize())
        return kDdmQueryWrongSize;
    if (m_devmode.empty())
        return kDdmQueryOk;
    // The new header must give the same sizes: the private parts are found through them.
    const std::span<const BYTE> data = request.Data();
    const auto& incoming = *reinterpret_cast<const DEVMODEW*>(data.data());
    const auto& current = *reinterpret_cast<const DEVMODEW*>(m_devmode.data());
    // The size test comes first so that no header field is read from a buffer shorter than
    // DEVMODEW; both buffers have the same length, so one test serves both. Equal totals are not
    // enough: 220 + 1000 against 200 + 1020 is refused.
    if (m_devmode.size() < sizeof(DEVMODEW) || incoming.dmSize != current.dmSize ||
        incoming.dmDriverExtra != current.dmDriverExtra)
        return kDdmQueryFailed;
    if (!data.empty())
        std::memcpy(m_devmode.data(), data.data(), data.size());
    int32_t result = kDdmQueryFailed;
    // The contents changed under the manager, so it gets both parts again and is initialised anew
    // before it is used.
    if (m_manager) {
        m_manager->SetPublicDevmode(Copy());
        m_manager->SetPrivateDevmode(LocateOemPart());
        if (m_manager->Initialize(kInitModeRender) == S_OK)
            result = kDdmQueryOk;
    }
    // The name comes from the DEVMODE just copied in, not from the one it replaced. An empty name
    // skips the file and leaves the result as it is.
    if ((request.Flags() & kFlagLoadDocProp) != 0) {
        std::string name;
        if (!ReadDocPropFileName(name))
            return kDdmQueryFailed;
        if (!name.empty())
            m_manager->LoadSettings(m_printer, kStoreDocPropFile, false, false);
    }
    return result;
}

int32_t CDdmQuerySession::Commit(uint32_t flags)
{
    // Without the flag only a user session can commit, through the handle it was opened with. With
    // the flag the commit goes through a separate handle with full access, whatever the mode.
    if ((flags & kFlagPrinterDefaults) == 0) {
        if (m_mode == kModePrinter)
            return kDdmQueryFailed;
        return CommitWith(m_printer, flags);
    }
    // A printer without a name falls back to the session's own handle.
    if (GetPrinterName(m_printer).empty())
        return CommitWith(m_printer, flags);
    const CPrinterHandle own = OpenPrinterWithFullAccess(m_printer);
    if (!own)
        return kDdmQueryFailed;
    // The separate handle stays in scope until CommitWith has finished, as the settings are saved
    // through it as well.
    return CommitWith(own.Get(), flags);
}

int32_t CDdmQuerySession::CommitWith(HANDLE printer, uint32_t flags)
{
    if (m_devmode.empty() || !m_manager)
        return kDdmQueryFailed;
    // Level 8 sets the defaults for all users, level 9 those of the current user. If SetPrinterW
    // fails, the commit ends before any settings or collections are saved.
    if (m_mode == kModePrinter) {
        PRINTER_INFO_8W info{Copy()};
        if (!SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0))
            return kDdmQueryFailed;
    } else {
        (void)m_manager->SetOneOptionEx(Copy(), CopySize(), "PrinterPreference", "True");
        // The option is set before this call because SetPrinterW takes the DEVMODE as it stands
        // now.
        PRINTER_INFO_9W info{Copy()};
        if (!SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&info), 0))
            return kDdmQueryFailed;
    }
    (void)m_manager->SaveSettings(printer, kStoreCurrent);
    (void)m_manager->SaveSettings(printer, kStoreJobAttributes);
    (void)m_manager->SaveSettings(printer, StoreKind());
    // Reached only once the DEVMODE is stored. The results of the saves above are ignored, so a
    // good answer proves only that SetPrinterW worked.
    CommitCollections(printer);
    RefreshCapabilities(printer, (flags & kFlagPrinterDefaults) != 0);
    return kDdmQueryOk;
}

void CDdmQuerySession::RefreshCapabilities(HANDLE printer, bool printerRefresh)
{
    // The kind of refresh follows the commit's flag and not the session's mode, so a user session
    // that commits with the flag refreshes the printer's capabilities.
    CDevCaps_Handler handler(m_manager.get(), m_postScript, printer, true);
    handler.RefreshCapabilities(kCapsApplyRefresh,
                                printerRefresh ? kCapsRefreshPrinter : kCapsRefreshUser, false);
}

void CDdmQuerySession::ReleaseLoad()
{
    // The order matters: m_data lets go of the manager before it is destroyed, and the manager
    // goes before the buffer whose address it was given. The empty buffer then allows a new Load.
    m_data.SetDeviceModelMgr(nullptr);
    m_manager.reset();
    m_devmode.clear();
}

} // namespace Qvpf
