// The query session's collections kept outside the DEVMODE: font substitution pairs, the marking
// block, watermarks and margins entries; and the customisation import.
#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>

#include "core/constraints/CCstHandler.h"
#include "core/datamgr/CDataMgr.h"
#include "core/description/CDXDSingleton.h"
#include "core/description/CResourceHandler.h"
#include "core/devmode/CDevmodeHandler.h"
#include "core/layout/CLayoutHandler.h"
#include "core/storage/CGmbInfo.h"
#include "core/util/DeviceCodes.h"
#include "core/util/SpoolerInfo.h"
#include "core/util/TextConvert.h"
#include "ui/fonts/CFontSubstitute.h"
#include "ui/options/CADCInfomationControl.h"
#include "ui/query/CDdmQuerySession.h"
#include "ui/settings/PluginDevmodePart.h"
#include "ui/settings/UiQueries.h"
#include "platform/WinSpool.h"

namespace Qvpf {

namespace {

constexpr uint32_t kActionFirst = 1;  // watermark apply; margins load
constexpr uint32_t kActionSecond = 2; // watermark store; margins store
constexpr uint32_t kActionThird = 4;  // watermark delete; margins clear

constexpr SettingsStoreKind kStoreDeviceQuery = 9; // what a device query wrote

constexpr const char* kNotDefined = "NotDefined";
constexpr const char* kOtherSizeEntry = "MarginsEntry_OtherSize";

// The lowest of the three action bits; 0 for none.
uint32_t LowestAction(uint32_t flags)
{
    // Tested in rising order, so the lowest set bit wins: flags 6 gives 2, flags 12 gives 4, and
    // flags 8 gives 0, which the callers refuse.
    for (uint32_t bit : {kActionFirst, kActionSecond, kActionThird})
        if ((flags & bit) != 0)
            return bit;
    return 0;
}

// The NUL-terminated narrow text at the start of the data area; false when its NUL is not there.
bool TakeText(std::span<const BYTE> data, std::string& text)
{
    // The search stays inside the span, so text without a terminator is refused instead of being
    // read past the area. A leading NUL is a valid empty text.
    const auto end = std::find(data.begin(), data.end(), BYTE{0});
    if (end == data.end())
        return false;
    text.assign(data.begin(), end);
    return true;
}

// The terminator is pushed even for an empty string, so each call adds size + 1 bytes. The list
// builders add one more zero to close the list.
void AppendText(std::vector<BYTE>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// The margins features of an entry's prefix for left, top, right, bottom as the page is seen.
std::array<std::string, 4> MarginsFeatures(const std::string& prefix, bool portrait)
{
    if (portrait)
        return {prefix + "_Left", prefix + "_Top", prefix + "_Right", prefix + "_Bottom"};
    // On a landscape page the sides turn: what is seen as left is stored under "_Bottom", top
    // under "_Left", right under "_Top" and bottom under "_Right". The order matches m_margins
    // index by index, so load and store must both go through this function.
    return {prefix + "_Bottom", prefix + "_Left", prefix + "_Top", prefix + "_Right"};
}

} // namespace

// Without a manager the watermark maps and margins entries end up empty, but the font pairs keep
// their earlier content. The marking block is replaced only when its load succeeds.
void CDdmQuerySession::LoadCollections()
{
    LoadFontPairs();
    LoadWatermarks();
    m_marginsEntries.clear();
    if (m_manager)
        (void)m_manager->GetOptionNames("MarginsEntryList", m_marginsEntries, 0);
    CGmbInfo* marking = m_manager ? m_manager->GetGmbInfo() : nullptr;
    if (marking != nullptr && marking->Load(m_printer, static_cast<EGmbLocation>(StoreKind())))
        m_marking = marking->GetBlock();
}

// Needs a loaded manager, which is used here without a test. Margins are not written here because
// MarginsAction has already put them into the manager's options.
void CDdmQuerySession::CommitCollections(HANDLE printer)
{
    SaveFontPairs(printer);
    SaveWatermarks();
    CGmbInfo* marking = m_manager->GetGmbInfo();
    // An empty block is not written, so a load that brought nothing cannot blank the stored one.
    if (!m_marking.empty() && marking != nullptr) {
        marking->SetBlock(m_marking);
        (void)marking->Save(printer, static_cast<EGmbLocation>(StoreKind()));
    }
}

void CDdmQuerySession::LoadFontPairs()
{
    if (!m_manager)
        return;
    // The defaults are saved and read back: the application's handle may not write printer
    // data, and the table read would then be the one stored before.
    const CPrinterHandle own = OpenPrinterWithFullAccess(m_printer);
    // When the full-access open fails, the borrowed handle is used, so the table may still be
    // readable. The opened handle is declared first and therefore closes only after this object is
    // destroyed.
    const std::unique_ptr<CFontSubstitute> fonts =
        CFontSubstitute::Create(m_data, own ? own.Get() : m_printer);
    if (!fonts)
        return;
    (void)fonts->SetDefaults();
    (void)fonts->LoadTable();
    FontSubstitutionMap table;
    (void)fonts->GetTable(table);
    // Cleared only once the font object exists, so a failed creation keeps the pairs already held.
    m_fonts.clear();
    for (const auto& [face, substitute] : table)
        m_fonts[WideToAnsi(face)] = WideToAnsi(substitute);
}

// Hands over the whole map, converted back to wide text, rather than only the pairs changed since
// the load.
void CDdmQuerySession::SaveFontPairs(HANDLE printer)
{
    FontSubstitutionMap table;
    for (const auto& [face, substitute] : m_fonts)
        table[AnsiToWide(face)] = AnsiToWide(substitute);
    const std::unique_ptr<CFontSubstitute> fonts = CFontSubstitute::Create(m_data, printer);
    if (!fonts)
        return;
    (void)fonts->SetTable(table);
    (void)fonts->SaveTable();
}

// Each pair is two terminated strings and a final zero closes the list: Arial -> Helvetica takes 6
// + 10 + 1 = 17 bytes. An empty map gives a single zero byte. SetFontPairs reads the same layout.
std::vector<BYTE> CDdmQuerySession::FontList() const
{
    std::vector<BYTE> list;
    for (const auto& [face, substitute] : m_fonts) {
        AppendText(list, face);
        AppendText(list, substitute);
    }
    list.push_back(0);
    return list;
}

// Merges into the held pairs: a face already present gets the new substitute, and faces not named
// stay. Pairs are stored as they are read, so a list that fails halfway leaves its earlier pairs
// in place.
int32_t CDdmQuerySession::SetFontPairs(const CDdmQueryRequest& request)
{
    std::span<const BYTE> rest = request.Data();
    while (!rest.empty()) {
        std::string face;
        std::string substitute;
        if (!TakeText(rest, face))
            return kDdmQueryFailed;
        // The empty face is the closing zero of the list and the only way to success. Bytes after
        // it are ignored.
        if (face.empty())
            return kDdmQueryOk;
        // The extra 1 steps over the NUL. It cannot pass the end, because TakeText has just found
        // that NUL inside the span.
        rest = rest.subspan(face.size() + 1);
        if (!TakeText(rest, substitute))
            return kDdmQueryFailed;
        rest = rest.subspan(substitute.size() + 1);
        m_fonts[face] = substitute;
    }
    // Reached when the data is empty or stops right after a pair without the closing zero.
    return kDdmQueryFailed;
}

// A watermark's attributes can be read only by making it current: each name is applied through
// m_data and then read back from the manager. This needs m_data to work on the same manager, and
// it disturbs the current watermark, which is therefore remembered first and restored last.
void CDdmQuerySession::LoadWatermarks()
{
    m_predefinedWatermarks.clear();
    m_userWatermarks.clear();
    if (!m_manager)
        return;
    WatermarkAttributes remembered{};
    const bool haveCurrent = WatermarkSeams::GetAttributes(*m_manager, remembered);
    std::string name;
    int32_t id = 0;
    const bool haveName = m_manager->GetCurrentOptionString("wmName", name) == S_OK;
    const bool haveId = m_manager->GetCurrentOptionInt("wmID", id) == S_OK;
    // A name that cannot be applied or read back is left out of the map, and the others still
    // load.
    auto collect = [&](const std::vector<std::u16string>& names, auto apply, WatermarkMap& into) {
        for (const std::u16string& each : names) {
            WatermarkAttributes record{};
            if (apply(each) == 0 && WatermarkSeams::GetAttributes(*m_manager, record))
                into[WideToAnsi(each)] = record;
        }
    };
    collect(
        WatermarkSeams::PreDefNames(*m_manager),
        [&](const std::u16string& each) { return WatermarkSeams::ApplyPreDef(m_data, each); },
        m_predefinedWatermarks);
    collect(
        WatermarkSeams::UserNames(),
        [&](const std::u16string& each) { return WatermarkSeams::ApplyUser(m_data, each); },
        m_userWatermarks);
    // Each of the three values is restored only if it was read, so an empty or zero placeholder
    // never replaces a setting that could not be fetched.
    if (haveCurrent)
        (void)WatermarkSeams::SaveAttributes(*m_manager, remembered);
    if (haveName)
        (void)m_manager->SetCurrentOptionString("wmName", name);
    if (haveId)
        (void)m_manager->SetCurrentOptionInt("wmID", id);
}

// The reverse route: StoreUser receives only a name, so each record must first be made the
// manager's current attributes. The user's own current watermark is remembered and restored around
// this, as in LoadWatermarks.
void CDdmQuerySession::SaveWatermarks()
{
    WatermarkAttributes remembered{};
    const bool haveCurrent = WatermarkSeams::GetAttributes(*m_manager, remembered);
    std::string name;
    int32_t id = 0;
    const bool haveName = m_manager->GetCurrentOptionString("wmName", name) == S_OK;
    const bool haveId = m_manager->GetCurrentOptionInt("wmID", id) == S_OK;
    // The map counts as the full set of user watermarks, so a stored name it lacks is deleted.
    // This is how a delete request reaches the store.
    for (const std::u16string& stored : WatermarkSeams::UserNames())
        if (!m_userWatermarks.contains(WideToAnsi(stored)))
            WatermarkSeams::DeleteUser(stored);
    // StoreUser runs only after the attributes were set; otherwise the previous record's
    // attributes could be stored under this name.
    for (const auto& [each, record] : m_userWatermarks)
        if (WatermarkSeams::SaveAttributes(*m_manager, record))
            (void)WatermarkSeams::StoreUser(m_data, AnsiToWide(each));
    if (haveCurrent)
        (void)WatermarkSeams::SaveAttributes(*m_manager, remembered);
    if (haveName)
        (void)m_manager->SetCurrentOptionString("wmName", name);
    if (haveId)
        (void)m_manager->SetCurrentOptionInt("wmID", id);
}

// Predefined names come first, then the user's, each group in byte order. A name present in both
// maps is listed twice, and two empty maps give one zero byte.
std::vector<BYTE> CDdmQuerySession::WatermarkNames() const
{
    std::vector<BYTE> list;
    for (const WatermarkMap* map : {&m_predefinedWatermarks, &m_userWatermarks})
        for (const auto& entry : *map)
            AppendText(list, entry.first);
    list.push_back(0);
    return list;
}

// Store and delete change only the map of user watermarks, and the stored ones follow when
// SaveWatermarks runs. Apply changes the manager's current settings at once.
int32_t CDdmQuerySession::WatermarkAction(const CDdmQueryRequest& request)
{
    const uint32_t action = LowestAction(request.Flags());
    std::string name;
    if (action == 0 || !TakeText(request.Data(), name))
        return kDdmQueryFailed;
    if (action == kActionFirst) {
        const WatermarkAttributes* record = nullptr;
        // The predefined map is searched first and the first hit is kept, so a predefined
        // watermark hides a user one of the same name.
        for (const WatermarkMap* map : {&m_predefinedWatermarks, &m_userWatermarks})
            if (const auto found = map->find(name); record == nullptr && found != map->end())
                record = &found->second;
        if (record == nullptr)
            return kDdmQueryNoWatermark;
        if (!m_manager || !WatermarkSeams::SaveAttributes(*m_manager, *record))
            return kDdmQueryFailed;
        // The map keys are ANSI while the option takes UTF-8, hence the conversion.
        return m_manager->SetCurrentOptionString("wmName", AnsiToUtf8(name)) == S_OK
                   ? kDdmQueryOk
                   : kDdmQueryFailed;
    }
    // Saves the manager's current attributes under the given name, replacing a user watermark of
    // that name. Predefined names are refused so they cannot be shadowed.
    if (action == kActionSecond) {
        WatermarkAttributes record{};
        if (m_predefinedWatermarks.contains(name) || !m_manager ||
            !WatermarkSeams::GetAttributes(*m_manager, record))
            return kDdmQueryFailed;
        m_userWatermarks[name] = record;
        return kDdmQueryOk;
    }
    // Only the delete action is left here. Predefined watermarks are not searched, so asking to
    // delete one answers kDdmQueryNoWatermark.
    return m_userWatermarks.erase(name) != 0 ? kDdmQueryOk : kDdmQueryNoWatermark;
}

// Lists the paper numbers that have an entry of their own, leaving out free and unreadable
// entries. The closing "0" is the number under which MarginsAction finds the other-size entry, so
// with no papers the list is the bytes 30 00 00.
std::vector<BYTE> CDdmQuerySession::MarginsPapers()
{
    std::vector<BYTE> list;
    for (const std::string& entry : m_marginsEntries) {
        std::string option;
        if (entry == kOtherSizeEntry || !m_manager ||
            m_manager->GetCurrentOptionString(entry, option) != S_OK || option == kNotDefined)
            continue;
        AppendText(list, PaperSizeToDdmNumber(*m_manager, option));
    }
    AppendText(list, "0");
    list.push_back(0);
    return list;
}

// Moves the four margins between m_margins and the options of the entry that belongs to the given
// paper number. The entry is searched first because all three actions depend on it; only store can
// go on without a match.
int32_t CDdmQuerySession::MarginsAction(const CDdmQueryRequest& request)
{
    const uint32_t action = LowestAction(request.Flags());
    std::string number;
    if (action == 0 || !TakeText(request.Data(), number) || !m_manager)
        return kDdmQueryFailed;

    // The first entry whose paper number is the one asked for.
    std::string prefix;
    std::string current = action == kActionFirst ? "none" : "";
    std::string currentEntry;
    std::string matchPrefix;
    std::string matchEntry;
    bool matched = false;
    for (const std::string& entry : m_marginsEntries) {
        if (entry.find("_OtherSize") != std::string::npos) {
            if (action == kActionThird)
                continue;
            // The other-size entry answers to number "0" and uses the features "Margins_Left" and
            // so on, not a prefix cut from its own name. The clear action skips it, so it cannot
            // be freed.
            prefix = "Margins";
            current = "0";
            currentEntry = entry;
        } else if (const size_t at = entry.find("_PaperSize"); at != std::string::npos) {
            // The part before the suffix names the margins features: an entry X_PaperSize keeps
            // its values in X_Left, X_Top, X_Right and X_Bottom.
            prefix = entry.substr(0, at);
            std::string option;
            if (m_manager->GetCurrentOptionString(entry, option) != S_OK)
                return kDdmQueryFailed;
            // A free entry is passed over before the comparison, so it cannot match with the
            // number left from an earlier entry.
            if (option == kNotDefined)
                continue;
            current = PaperSizeToDdmNumber(*m_manager, option);
            currentEntry = entry;
        }
        if (current == number) {
            matched = true;
            matchPrefix = prefix;
            matchEntry = currentEntry;
            break;
        }
    }

    const char* orientation = nullptr;
    auto portrait = [&](bool& isPortrait) {
        // The orientation comes from the session's DEVMODE copy. Any option other than "Portrait"
        // is treated as landscape.
        if (m_manager->GetCurrentOptionEx(Copy(), CopySize(), "Orientation", &orientation) !=
                S_OK ||
            orientation == nullptr)
            return false;
        isPortrait = std::string(orientation) == "Portrait";
        return true;
    };
    auto write = [&](const std::string& entryPrefix) {
        bool isPortrait = true;
        if (!portrait(isPortrait))
            return kDdmQueryFailed;
        const auto features = MarginsFeatures(entryPrefix, isPortrait);
        // The sides are set one at a time, so a failure leaves the earlier ones changed.
        for (size_t i = 0; i < features.size(); ++i)
            if (m_manager->SetCurrentOptionInt(features[i], m_margins[i]) != S_OK)
                return kDdmQueryFailed;
        return kDdmQueryOk;
    };

    if (action == kActionFirst) {
        bool isPortrait = true;
        if (!matched || !portrait(isPortrait))
            return kDdmQueryFailed;
        const auto features = MarginsFeatures(matchPrefix, isPortrait);
        for (size_t i = 0; i < features.size(); ++i) {
            int32_t value = 0;
            if (m_manager->GetCurrentOptionInt(features[i], value) != S_OK)
                return kDdmQueryFailed;
            // Margins are kept in 16 bits, so a larger option value loses its upper part: 70000
            // would become 4464.
            m_margins[i] = static_cast<uint16_t>(value);
        }
        return kDdmQueryOk;
    }
    if (action == kActionThird) {
        if (!matched)
            return kDdmQueryFailed;
        // Only the paper assignment is removed. The margin values stay in their options until a
        // later store takes this entry and overwrites them.
        return m_manager->SetCurrentOptionString(matchEntry, kNotDefined) == S_OK ? kDdmQueryOk
                                                                                  : kDdmQueryFailed;
    }
    if (matched)
        return write(matchPrefix);
    // A paper no entry has takes the first free entry.
    for (const std::string& entry : m_marginsEntries) {
        const size_t at = entry.find("_PaperSize");
        // Entries without the paper suffix cannot be given a paper, which keeps the other-size
        // entry out of this search.
        if (at == std::string::npos)
            continue;
        std::string option;
        if (m_manager->GetCurrentOptionString(entry, option) != S_OK)
            return kDdmQueryFailed;
        if (option != kNotDefined)
            continue;
        std::string paper;
        (void)GetPaperSizeNameFromId(paper, *m_manager, number);
        // The name decides here, not the call's result: "NotDefined" means the number belongs to
        // no known paper. Storing it would leave the entry free while the caller believes it
        // taken.
        if (paper == kNotDefined)
            return kDdmQueryNoPaper;
        // The paper is assigned before its margins are written. When no entry is free, the loop
        // ends and the request fails.
        if (m_manager->SetCurrentOptionString(entry, paper) != S_OK)
            return kDdmQueryFailed;
        return write(entry.substr(0, at));
    }
    return kDdmQueryFailed;
}

void CDdmQuerySession::UpdatePrinterDefaults()
{
    const CPrinterHandle own = OpenPrinterWithFullAccess(m_printer);
    if (!own)
        return;
    PrinterInfoBuffer info{{}, own.Get(), 8};
    if (!LoadPrinterInfo(info) || info.As<PRINTER_INFO_8W>()->pDevMode == nullptr)
        return;
    const DEVMODEW* stored = info.As<PRINTER_INFO_8W>()->pDevMode;
    const auto* bytes = reinterpret_cast<const BYTE*>(stored);
    // The private part follows the public one, so both sizes are needed for the full length:
    // dmSize 220 with dmDriverExtra 1000 copies 1220 bytes. The refresh works on this copy, not on
    // the session's own DEVMODE.
    std::vector<BYTE> copy(bytes, bytes + stored->dmSize + stored->dmDriverExtra);
    const SettingsBlob oemPart =
        LocatePluginDevmodePart(copy, CoreDevmodePartSize(copy, m_postScript));
    CDevmodeHandler handler(m_printer, CDevmodeHandler::kCallerUserInterface, m_description);
    (void)handler.UpdatePublicDevmode(reinterpret_cast<DEVMODEW*>(copy.data()), oemPart,
                                      m_coreHelper);
    // Level 8 holds the printer's global defaults. The structure only points into copy, which must
    // stay alive and unresized until SetPrinterW returns.
    PRINTER_INFO_8W update{reinterpret_cast<DEVMODEW*>(copy.data())};
    (void)SetPrinterW(own.Get(), 8, reinterpret_cast<LPBYTE>(&update), 0);
}

int32_t CDdmQuerySession::QueryDeviceConfiguration(const CDdmQueryRequest& request)
{
    // The address in the first 512 bytes, the community from there on, each ended inside.
    constexpr size_t kCommunityAt = 512;
    const std::span<const BYTE> area = request.Data();
    std::string address;
    std::string community;
    // At least 513 bytes are needed: 512 for the address and one for the community's NUL. A
    // community of only that NUL is accepted as empty.
    if (!m_manager || area.size() <= kCommunityAt ||
        !TakeText(area.first(kCommunityAt), address) ||
        !TakeText(area.subspan(kCommunityAt), community))
        return kDdmQueryFailed;

    m_manager->SetPrinter(m_printer);
    const std::unique_ptr<CCstHandler> constraints =
        CCstHandler::Create(m_description.get(), m_manager.get());
    // The data manager is given plain pointers to these helpers. They are declared before it and
    // so are destroyed after it; keep that order.
    CLayoutHandler layout;
    (void)layout.Initialize(m_description.get(), m_manager.get());
    CResourceHandler resources(m_description != nullptr ? m_description->GetBaseDirectory()
                                                        : std::u16string());
    CDataMgr data;
    data.SetDeviceModelMgr(m_manager.get());
    data.SetDeviceDescription(m_description.get());
    data.SetLayoutHandler(&layout);
    data.SetCstHandler(constraints.get());
    data.SetResourceHandler(&resources);
    CADCInfomationControl query(nullptr, &data, 0, true);
    const int32_t answer = query.QueryDevice(address, AnsiToUtf8(community));
    // The printer's defaults follow whatever the device answered.
    UpdatePrinterDefaults();

    // Answers 1 to 8 become -27 to -34, for example 3 gives -29. That leaves -26 for a failed
    // printer open and -35 for kDdmQueryNotSupported.
    if (answer >= 1 && answer <= 8)
        return kDdmQueryNoAccess - answer;
    if (answer != 0 || GetPrinterName(m_printer).empty())
        return kDdmQueryFailed;
    const CPrinterHandle own = OpenPrinterWithFullAccess(m_printer);
    if (!own)
        return kDdmQueryNoAccess;
    (void)data.SaveSettings(own.Get(), kStoreDeviceQuery);
    // Runs after the save and on the same handle, so the refresh comes when the device's answers
    // have already been written.
    RefreshCapabilities(own.Get(), true);
    return kDdmQueryOk;
}

int32_t CDdmQuerySession::ImportCustomization(const CDdmQueryRequest& request)
{
    // A NUL-terminated wide path, its terminator inside the data area.
    const std::span<const BYTE> data = request.Data();
    std::u16string path;
    bool terminated = false;
    // Both bytes of a unit must lie inside the area, so an odd last byte is ignored. Units are
    // built low byte first, 41 00 giving 'A', which needs no alignment of the buffer.
    for (size_t at = 0; at + 1 < data.size(); at += 2) {
        const auto unit = static_cast<char16_t>(data[at] | (data[at + 1] << 8));
        if (unit == 0) {
            terminated = true;
            break;
        }
        path.push_back(unit);
    }
    if (!terminated)
        return kDdmQueryFailed;

    std::map<std::string, std::string> defaults;
    int32_t imported = kDdmQueryFailed;
    try {
        imported = CDXDSingleton::GetInstance().ImportCustomization(m_printer, path, defaults);
    } catch (const std::invalid_argument&) {
        return kDdmQueryFailed;
    }
    // Any other import result is passed on unchanged as the request's answer, and the session
    // keeps its current load.
    if (imported != kImportStored)
        return imported;

    // The order is release, reload, load: the new manager has to be built from the reloaded
    // description, not from the one before the import.
    ReleaseLoad();
    try {
        (void)CDXDSingleton::GetInstance().Reload(m_printer);
    } catch (const std::invalid_argument&) {
        return kDdmQueryFailed;
    }
    (void)Load();
    if (!m_manager)
        return kDdmQueryFailed;
    // The imported defaults are set only now, because Load builds a new manager and options set on
    // the old one would be lost.
    for (const auto& [feature, option] : defaults)
        (void)m_manager->SetCurrentOptionString(feature, option);
    UpdatePrinterDefaults();
    const int32_t mode = m_mode;
    // The import applies to the printer's defaults even in a user session, so the mode is switched
    // for this one commit and then put back, whether or not the commit succeeds.
    m_mode = kModePrinter;
    const int32_t result = Commit(1);
    m_mode = mode;
    return result;
}

} // namespace Qvpf
