// Device options and device communication: the blob in printer data and its per-user copy, their
// "UpdateTime" pairing, REG_SZ fallbacks and the carry-over of values to a new layout.
#include "core/storage/CPreservation_UserDriverSettings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/description/FeatureDataCacheValues.h"
#include "core/description/ModelFamily.h"
#include "core/storage/PerPrinterUserKey.h"
#include "core/storage/internal/KeywordText.h"
#include "core/util/CByteReader.h"
#include "core/util/CByteWriter.h"
#include "core/util/PrinterData.h"
#include "core/util/SpoolerInfo.h"
#include "core/util/TextConvert.h"
#include "core/util/TrayNumbers.h"
#include "platform/WinTime.h"

namespace Qvpf {

namespace {

// Keeps one class of device settings as a masked blob in printer data and in the printer's
// per-user key, and picks the copy a load believes. Initialize collects values stored under an
// earlier layout, and ApplyMigratedValues later puts them into the attached blob and stores it.
// Reads and writes of single values pass through ReadBlobOnce, which fills the attached blob by
// store mode; LoadValue supplies REG_SZ strings and defaults. SaveAll lays changed values over the
// stored blob, then writes the blob and after it "UpdateTime". The flags m_userCopyCurrent,
// m_printerDataWritable and m_blobTried connect these steps, so their order matters.
constexpr char16_t kDriverSettings[] = u"DriverSettings";
constexpr char16_t kUpdateTime[] = u"UpdateTime";
constexpr char16_t kCacheId[] = u"FeatureDataCache_ID";
constexpr char16_t kTopLevel[] = u"";
constexpr int32_t kPrinterDataCopy = 0;
constexpr int32_t kUserCopy = 1;

// A SYSTEMTIME as stored: eight little-endian WORDs.
using StoredTime = std::array<BYTE, 16>;

// Tray settings of these prefixes are kept under the device's tray numbering by some families.
constexpr std::string_view kTrayPrefixes[] = {
    "PaperColor_Tray", "PaperDirection_Tray", "PaperLength_Tray",
    "PaperSize_Tray",  "PaperType_Tray",      "PaperWidth_Tray",
};

// Matches by prefix, so "PaperSize_Tray3" counts while "PaperSize" does not. "TrayComposition"
// does not match either, and RemapTrayKeyword depends on that.
bool IsTrayKeyword(std::string_view keyword)
{
    return std::any_of(std::begin(kTrayPrefixes), std::end(kTrayPrefixes),
                       [&](std::string_view prefix) { return keyword.starts_with(prefix); });
}

// Sixteen zero bytes stand for "no time stored", the value ToStoredTime returns for a missing or
// wrongly sized entry.
bool IsAllZero(const StoredTime& time)
{
    return std::all_of(time.begin(), time.end(), [](BYTE b) { return b == 0; });
}

// A stored time of another size than a SYSTEMTIME counts as none.
StoredTime ToStoredTime(const std::vector<BYTE>& bytes)
{
    StoredTime time{};
    if (bytes.size() == time.size())
        std::copy(bytes.begin(), bytes.end(), time.begin());
    return time;
}

// The field order is the member order of SYSTEMTIME, with the day of the week before the day.
// ToFileTime reads the same order, so the two lists must change together, and they must fill
// exactly the 16 bytes of StoredTime.
StoredTime Pack(const SYSTEMTIME& time)
{
    CByteWriter out;
    for (const WORD field : {time.wYear, time.wMonth, time.wDayOfWeek, time.wDay, time.wHour,
                             time.wMinute, time.wSecond, time.wMilliseconds})
        out.WriteU16LE(field);
    StoredTime packed{};
    std::transform(out.Bytes().begin(), out.Bytes().end(), packed.begin(),
                   [](std::byte b) { return static_cast<BYTE>(b); });
    return packed;
}

// The time as a FILETIME; none for a time SystemTimeToFileTime refuses.
std::optional<FILETIME> ToFileTime(const StoredTime& stored)
{
    CByteReader in(stored.data(), stored.size());
    SYSTEMTIME time{};
    for (WORD* field : {&time.wYear, &time.wMonth, &time.wDayOfWeek, &time.wDay, &time.wHour,
                        &time.wMinute, &time.wSecond, &time.wMilliseconds}) {
        if (!in.ReadU16LE(*field))
            return std::nullopt;
    }
    // SystemTimeToFileTime ignores the day of the week, so two stored times that differ in that
    // field alone still compare as equal.
    FILETIME fileTime{};
    if (!SystemTimeToFileTime(&time, &fileTime))
        return std::nullopt;
    return fileTime;
}

// A layout identifier equals the stamp when it starts with it (little-endian).
bool IsIdOf(const std::vector<BYTE>& id, uint32_t stamp)
{
    // An identifier shorter than four bytes fails the read and so matches no stamp; bytes after
    // the fourth are ignored.
    CByteReader in(id.data(), id.size());
    uint32_t value = 0;
    return in.ReadU32LE(value) && value == stamp;
}

// Leading decimal digits as strtoul reads them, held at UINT32_MAX on overflow.
uint32_t ReadDecimal(std::string_view digits)
{
    uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            break;
        // Clamping at each digit keeps the 64-bit product from overflowing, however long the digit
        // run is. "4294967296" reaches 429496729 * 10 + 6 and is held at 4294967295; "12ab" stops
        // at 12.
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - '0'), UINT32_MAX);
    }
    return static_cast<uint32_t>(value);
}

// The keyword's text before `digit`, then the tray number in decimal.
std::string WithTrayNumber(const std::string& keyword, size_t digit, uint32_t tray)
{
    // Ten digits are the most a uint32_t needs. to_chars writes no terminator, so the end pointer
    // marks the length.
    char number[12];
    const auto written = std::to_chars(std::begin(number), std::end(number), tray);
    std::string text;
    text.reserve(digit + static_cast<size_t>(written.ptr - number));
    // Whatever followed the old number is dropped: "PaperSize_Tray2_X" with digit 14 and tray 5
    // becomes "PaperSize_Tray5".
    text.append(keyword, 0, digit);
    text.append(number, written.ptr);
    return text;
}

} // namespace

CPreservation_UserDriverSettings::CPreservation_UserDriverSettings(bool deviceOptions)
    : m_deviceOptions(deviceOptions),
      m_subKey(deviceOptions ? u"DriverSettings\\DeviceOptions"
                             : u"DriverSettings\\DeviceCommunication")
{}

// The tables are static, so the returned reference stays valid for good. The first three names
// belong to the current generation and the last three to the older one, which is read for carrying
// values over and then deleted.
const CPreservation_UserDriverSettings::CValueNames& CPreservation_UserDriverSettings::Names() const
{
    static constexpr CValueNames kDeviceOptions = {
        u"PackageData_DeviceOptions_Ex",          u"DeviceOptionsFeatureKeywordCache_Ex",
        u"FeatureDataCache_UserDeviceOptions_Ex", u"PackageData_DeviceOptions",
        u"DeviceOptionsFeatureKeywordCache",      u"FeatureDataCache_UserDeviceOptions",
    };
    static constexpr CValueNames kDeviceCommunication = {
        u"PackageData_DeviceCommunication_Ex",
        u"DeviceCommunicationFeatureKeywordCache_Ex",
        u"FeatureDataCache_UserDeviceCommunication_Ex",
        u"PackageData_DeviceCommunication",
        u"DeviceCommunicationFeatureKeywordCache",
        u"FeatureDataCache_UserDeviceCommunication",
    };
    return m_deviceOptions ? kDeviceOptions : kDeviceCommunication;
}

bool CPreservation_UserDriverSettings::Initialize(const CDeviceDescription_PlugIn* description,
                                                  HANDLE printer, const char* classKeyword,
                                                  const char* featureType,
                                                  const char* featureProperty, bool writeCache)
{
    // Comes first because the tests below use m_description and its stamp.
    AdoptDescription(description, printer);

    if (m_description != nullptr) {
        // Printer data laid out for another description: carry its values over when its
        // identifier was confirmed, and drop the older generation, which needs full access.
        if (IsLayoutCacheStale()) {
            // Collecting must precede the deletion below, since MigrateStoredValues may need the
            // older generation as its source. The values then wait in m_migratedPrinterData until
            // ApplyMigratedValues.
            if (IsFeatureDataCacheIdChecked(printer))
                static_cast<void>(MigrateStoredValues(m_description, printer, classKeyword,
                                                      featureType, featureProperty,
                                                      kPrinterDataCopy));
            const CPrinterHandle full = OpenPrinterWithFullAccess(printer);
            if (full)
                static_cast<void>(DeleteLegacyValues(full.Get(), classKeyword, featureType,
                                                     featureProperty, kPrinterDataCopy));
        }
        // The per-user copy follows its own identifier: another user may have saved it under
        // another description.
        if (IsUserCacheStale(printer, Stamp())) {
            // Same order for the per-user copy: collect, then delete. The deletion also removes
            // the per-user "FeatureDataCache_ID", so IsUserCacheStale answers false afterwards,
            // until WriteUserCopy stores an identifier again.
            static_cast<void>(MigrateStoredValues(m_description, printer, classKeyword, featureType,
                                                  featureProperty, kUserCopy));
            static_cast<void>(
                DeleteLegacyValues(printer, classKeyword, featureType, featureProperty, kUserCopy));
        }
    }
    return CPreservation::Initialize(description, printer, classKeyword, featureType,
                                     featureProperty, writeCache);
}

void CPreservation_UserDriverSettings::WriteKeywordCache(
    HANDLE printer, std::span<const FeatureLayoutRecord> records)
{
    if (m_description == nullptr)
        return;
    // Without the right to change printer data the list stays as it was; values are then not
    // carried over at the next description change.
    static_cast<void>(SetPrinterDataMultiString(printer, kTopLevel, Names().keywordList,
                                                ScrambledKeywordList(records)));
}

HRESULT CPreservation_UserDriverSettings::SetValue(SettingsBlob blob, const char* keyword,
                                                   const std::string& text)
{
    // The blob has to be in place before the change. A read after it would overwrite the new value
    // and reset its Changed state to Loaded.
    ReadBlobOnce();
    return CPreservation::SetValue(blob, keyword, text);
}

HRESULT CPreservation_UserDriverSettings::GetSlotValue(ConstSettingsBlob blob, int32_t slot,
                                                       const char* keyword, std::string& text)
{
    ReadBlobOnce();
    return CPreservation::GetSlotValue(blob, slot, keyword, text);
}

void CPreservation_UserDriverSettings::SaveAll(HANDLE printer, StoreMode mode)
{
    // A new handle may carry the rights the old one lacked.
    if (printer != m_printer)
        m_printerDataWritable = true;
    ForgetStoredStrings();
    // A save into another store than the one loaded from takes this path: it writes the whole blob
    // and a time without looking for changes.
    if (!SavesChangesOnly(mode)) {
        CPreservation::SaveAll(printer, mode);
        static_cast<void>(WriteBlob(mode));
        WriteUpdateTime(mode);
        return;
    }
    SetPrinter(printer);
    // Without a change neither the blob nor "UpdateTime" is touched, so the pairing of the two
    // copies stays as it is.
    if (!HasChangedValues())
        return;
    // Our changes go over the blob as stored now (the copy a load would read now); without one
    // of this layout (a first save) the blob written must be whole.
    m_userCopyCurrent = IsUserCopyCurrent();
    // The buffer has the size of the present layout, and ReadCurrentBlob refuses a stored blob of
    // any other size, so the merge cannot mix two layouts.
    std::vector<BYTE> stored(LayoutBlob().size());
    if (!stored.empty() && ReadCurrentBlob(stored))
        MergeChangedValues(stored);
    else
        LoadMissingValues();
    // Changes that reached only the per-user copy still wait for printer data: a later save
    // that may write it takes them there.
    std::vector<CFeatureOnDevmode*> changed;
    // The list is taken before the base SaveAll, so that the states can be put back below. The
    // pointers are borrowed from m_accessors, which must keep its entries until then.
    for (const auto& entry : m_accessors) {
        if (entry.accessor->GetState() == ValueState::Changed)
            changed.push_back(entry.accessor.get());
    }
    CPreservation::SaveAll(printer, mode);
    const bool written = WriteBlob(mode);
    // Must follow WriteBlob: a refused write there clears m_printerDataWritable, and
    // WriteUpdateTime then reuses the printer data's stored time instead of making a new one.
    WriteUpdateTime(mode);
    // With the state back at Changed, HasChangedValues stays true and the next save tries these
    // values again, for example with a handle that has more rights.
    if (!written) {
        for (CFeatureOnDevmode* accessor : changed)
            accessor->SetState(ValueState::Changed);
    }
}

// Decides in three steps: no per-user time means not current, no printer-data time means current,
// and otherwise both must be the same instant. A difference of one millisecond is enough to leave
// the per-user copy unused.
bool CPreservation_UserDriverSettings::IsUserCopyCurrent() const
{
    std::vector<BYTE> bytes;
    const StoredTime printerTime =
        GetPrinterDataBinaryVector(m_printer, m_subKey, kUpdateTime, bytes) ? ToStoredTime(bytes)
                                                                            : StoredTime{};
    const StoredTime userTime = ReadPerPrinterUserBinary(m_printer, m_subKey, kUpdateTime, bytes)
                                    ? ToStoredTime(bytes)
                                    : StoredTime{};
    // A per-user copy belongs to the printer-data copy that has its time; a time that is not a
    // valid date pairs with nothing.
    if (IsAllZero(userTime))
        return false;
    if (IsAllZero(printerTime))
        return true;
    const std::optional<FILETIME> printerFileTime = ToFileTime(printerTime);
    const std::optional<FILETIME> userFileTime = ToFileTime(userTime);
    return printerFileTime && userFileTime &&
           CompareFileTime(&*printerFileTime, &*userFileTime) == 0;
}

void CPreservation_UserDriverSettings::Load(HANDLE printer, StoreMode mode, int32_t storeKind)
{
    CPreservation::Load(printer, mode, storeKind);
    // Kept as a flag so that LoadValue and ReadCurrentBlob need not read and compare both times
    // for each value.
    m_userCopyCurrent = IsUserCopyCurrent();
}

// Both sets go through the one attached blob, so each is stored before the next is applied;
// swapping the blocks would put per-user values into the blob written to printer data.
// "UpdateTime" is not written here, so the copies stay paired or unpaired as they were.
void CPreservation_UserDriverSettings::ApplyMigratedValues()
{
    if (!m_migratedPrinterData.empty()) {
        ApplyValues(m_migratedPrinterData);
        static_cast<void>(WriteBlob(StoreMode::PrinterData));
    }
    if (!m_migratedUser.empty()) {
        ApplyValues(m_migratedUser);
        static_cast<void>(WriteBlob(StoreMode::PerUser));
    }
}

void CPreservation_UserDriverSettings::ResetValues()
{
    CPreservation::ResetValues();
    // Allows ReadBlobOnce to read the stored blob again, into values that now hold no changes.
    m_blobTried = false;
}

// Reports success so that the base's pass over the values can go on; WriteBlob does the storing
// afterwards, in one piece.
bool CPreservation_UserDriverSettings::SaveValue(StoreMode /*mode*/, const char* /*keyword*/,
                                                 const std::string& /*text*/)
{
    return true;
}

bool CPreservation_UserDriverSettings::LoadValue(StoreMode mode, const char* keyword,
                                                 std::string& text)
{
    if (keyword == nullptr)
        return false;
    switch (mode) {
    case StoreMode::PrinterData:
        return LoadPrinterDataValue(keyword, text);
    case StoreMode::PrinterDataMirrored: {
        std::string fromPrinterData;
        // A default also counts as found here. A per-user string of a copy that is not current is
        // therefore used only when printer data has no string and the feature has no default.
        const bool found = LoadPrinterDataValue(keyword, fromPrinterData);
        std::u16string fromUser;
        if (ReadUserString(m_subKey, Internal::CKeywordName(keyword).View(), fromUser) &&
            (m_userCopyCurrent || !found)) {
            text = WideToUtf8(fromUser);
            return true;
        }
        if (found)
            text = std::move(fromPrinterData);
        return found;
    }
    case StoreMode::Defaults:
        return GetDefaultText(keyword, text);
    default:
        return false;
    }
}

// Each deletion is attempted even after one has failed, so one missing value does not leave the
// others behind; the result merely reports whether all went.
bool CPreservation_UserDriverSettings::DeleteLegacyValues(HANDLE printer, const char* classKeyword,
                                                          const char* featureType,
                                                          const char* featureProperty, int32_t copy)
{
    const CValueNames& names = Names();
    bool deleted = DeleteStoredValues(printer, names.olderBlob, names.olderKeywordList,
                                      names.olderCache, copy);
    if (copy == kPrinterDataCopy) {
        // In printer data the cache and the keyword list lie outside the sub key, so
        // DeleteStoredValues leaves them alone for copy 0 and they are removed here.
        const WCHAR* cache = GetCacheValueName(classKeyword, featureType, featureProperty);
        if (cache == nullptr || !DeletePrinterDataValue(printer, kTopLevel, cache))
            deleted = false;
        if (!DeletePrinterDataValue(printer, kTopLevel, names.olderKeywordList))
            deleted = false;
    }
    return deleted;
}

// Rebuilds the previous layout from the stored keyword list and cache value, reads the blob of the
// same generation and lets that layout extract the values. The rebuilt layout is temporary and is
// cleared before returning, whether or not the blob fitted.
bool CPreservation_UserDriverSettings::MigrateStoredValues(
    const CDeviceDescription_PlugIn* description, HANDLE printer, const char* /*classKeyword*/,
    const char* /*featureType*/, const char* /*featureProperty*/, int32_t copy)
{
    const CValueNames& names = Names();
    std::vector<std::u16string> keywords;
    std::vector<BYTE> cacheValue;
    bool older = false;
    // The keyword list alone decides the generation. If the current list exists but its cache
    // value is missing, the older generation is not tried and nothing is carried over.
    if (!ReadCacheAndKeywords(printer, names.cache, names.keywordList, copy, keywords,
                              cacheValue)) {
        older = true;
        static_cast<void>(ReadCacheAndKeywords(printer, names.olderCache, names.olderKeywordList,
                                               copy, keywords, cacheValue));
    }
    if (cacheValue.empty() || !BuildCachedLayout(description, keywords, cacheValue))
        return false;

    // The stored blob is read whole, at its own size, and must have the previous layout's size.
    std::vector<BYTE> buffer;
    // Blob and layout must come from the same generation, since the older blob's offsets mean
    // nothing under the current cache. FitsCachedLayout then rejects a blob of the wrong size.
    const bool carried =
        ReadUnmaskedBlob(printer, older ? names.olderBlob : names.blob, copy, buffer) &&
        FitsCachedLayout(buffer.size());
    if (carried)
        CollectOldValues(copy, buffer);
    ClearCachedLayout();
    return carried;
}

bool CPreservation_UserDriverSettings::ReadCacheAndKeywords(
    HANDLE printer, const std::u16string& cacheName, const std::u16string& listName, int32_t copy,
    std::vector<std::u16string>& keywords, std::vector<BYTE>& cacheValue)
{
    // Cleared first because MigrateStoredValues passes the same two containers to a second call;
    // leftovers of the first must not pass for older data.
    keywords.clear();
    cacheValue.clear();
    // The two copies differ in place: printer data keeps list and cache at the top level, the
    // per-user key keeps them in the sub key beside the blob.
    if (copy == kPrinterDataCopy) {
        if (!GetPrinterDataMultiString(printer, kTopLevel, listName, keywords))
            return false;
        DWORD size = 0;
        const std::unique_ptr<BYTE[]> value = GetPrinterDataAlloc(printer, cacheName, size);
        if (value != nullptr)
            cacheValue.assign(value.get(), value.get() + size);
        return true;
    }
    if (!ReadPerPrinterUserMultiString(printer, m_subKey, listName, keywords))
        return false;
    if (!ReadPerPrinterUserBinary(printer, m_subKey, cacheName, cacheValue))
        cacheValue.clear();
    return true;
}

bool CPreservation_UserDriverSettings::ReadStoredBlob(HANDLE printer, const std::u16string& name,
                                                      int32_t copy, std::span<BYTE> buffer)
{
    // A blob of another size belongs to another layout: none of its bytes may be taken.
    std::vector<BYTE> stored;
    // The comparison comes before the copy, so a failed read leaves the buffer as it was: 120
    // stored bytes for a 128-byte buffer give false and change nothing.
    if (buffer.empty() || !ReadUnmaskedBlob(printer, name, copy, stored) ||
        stored.size() != buffer.size())
        return false;
    std::copy(stored.begin(), stored.end(), buffer.begin());
    return true;
}

// For copy 0 the list and cache names are unused, because those values are not in the sub key. For
// copy 1 the identifier goes too, which keeps the next Initialize from finding the per-user copy
// stale again.
bool CPreservation_UserDriverSettings::DeleteStoredValues(HANDLE printer,
                                                          const std::u16string& blobName,
                                                          const std::u16string& listName,
                                                          const std::u16string& cacheName,
                                                          int32_t copy)
{
    if (copy == kPrinterDataCopy)
        return DeletePrinterDataValue(printer, m_subKey, blobName);
    bool deleted = true;
    for (const std::u16string& name : {blobName, listName, cacheName, std::u16string(kCacheId)}) {
        if (!DeletePerPrinterUserValue(printer, m_subKey, name))
            deleted = false;
    }
    return deleted;
}

void CPreservation_UserDriverSettings::CollectOldValues(int32_t copy, ConstSettingsBlob buffer)
{
    CollectCachedValues(buffer, copy == kPrinterDataCopy ? m_migratedPrinterData : m_migratedUser);
}

bool CPreservation_UserDriverSettings::IsUserCacheStale(HANDLE printer, uint32_t stamp)
{
    std::vector<BYTE> id;
    // A missing identifier is not stale, as there is nothing to compare. One that exists but is
    // too short to hold a stamp is stale.
    return ReadPerPrinterUserBinary(printer, m_subKey, kCacheId, id) && !IsIdOf(id, stamp);
}

// Splits the keyword at its first digit: "PaperSize_Tray3" gives the stem "PaperSize_Tray" and
// tray 3, and if the mapping answers 5 the result is "PaperSize_Tray5". Without a
// "TrayComposition" the number stays, but it is still rewritten in plain decimal, so "Tray03"
// comes out as "Tray3".
std::string CPreservation_UserDriverSettings::RemapTrayKeyword(const std::string& keyword)
{
    const auto first =
        std::find_if(keyword.begin(), keyword.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (first == keyword.end())
        return keyword;
    const auto digit = static_cast<size_t>(first - keyword.begin());
    uint32_t tray = ReadDecimal(std::string_view(keyword).substr(digit));
    std::string composition;
    // Asks in the mirrored mode whatever the current mode is, so a current per-user
    // "TrayComposition" wins. This leads back into LoadPrinterDataValue but cannot recurse
    // further, because the keyword has none of the tray prefixes.
    if (LoadValue(StoreMode::PrinterDataMirrored, "TrayComposition", composition))
        tray = MapTrayNumber(composition, tray);
    return WithTrayNumber(keyword, digit, tray);
}

bool CPreservation_UserDriverSettings::ReadUnmaskedBlob(HANDLE printer, const std::u16string& name,
                                                        int32_t copy, std::vector<BYTE>& bytes)
{
    const bool read = copy == kPrinterDataCopy
                          ? GetPrinterDataBinaryVector(printer, m_subKey, name, bytes)
                          : ReadPerPrinterUserBinary(printer, m_subKey, name, bytes);
    if (!read || bytes.empty())
        return false;
    // The same call masks the blob in WriteUserCopy, so it must be applied exactly once in each
    // direction; a second pass would mask the bytes again.
    ApplyStoredBlobMask(bytes);
    return true;
}

// Both conditions are needed: a store kind from this list, and no refused write so far in mirrored
// mode. WriteBlob and WriteUpdateTime both ask here, so they agree on whether printer data takes
// part in a save.
bool CPreservation_UserDriverSettings::MayWritePrinterData() const
{
    const int32_t kind = GetStoreKind();
    return m_printerDataWritable && (kind == 0 || kind == 7 || kind == 8 || kind == 9);
}

void CPreservation_UserDriverSettings::ReadBlobOnce()
{
    if (m_blobTried)
        return;
    // With no blob attached the attempt is not used up, so a call after one is attached still
    // reads.
    const SettingsBlob target = LayoutBlob();
    if (target.empty())
        return;
    // One attempt per reset: a blob that appears later must not overwrite values already
    // loaded or changed one by one.
    m_blobTried =
        m_storeMode == StoreMode::PrinterData || m_storeMode == StoreMode::PrinterDataMirrored;
    // Marks every value as loaded at once, since the blob is whole. On failure the states are left
    // alone, so values can still come one by one through LoadValue.
    if (ReadCurrentBlob(target))
        SetAllStates(ValueState::Loaded);
}

bool CPreservation_UserDriverSettings::ReadCurrentBlob(std::span<BYTE> target)
{
    if (m_storeMode == StoreMode::PrinterData)
        return ReadStoredBlob(m_printer, Names().blob, kPrinterDataCopy, target);
    if (m_storeMode == StoreMode::PrinterDataMirrored)
        return (m_userCopyCurrent && ReadStoredBlob(m_printer, Names().blob, kUserCopy, target)) ||
               ReadStoredBlob(m_printer, Names().blob, kPrinterDataCopy, target);
    return false;
}

// Tries the class's sub key, then "DriverSettings", then the default. An empty string counts as
// missing in both places, so it cannot hide a later source.
bool CPreservation_UserDriverSettings::LoadPrinterDataValue(const char* keyword, std::string& text)
{
    std::u16string value;
    if (ReadPrinterDataString(m_subKey, Internal::CKeywordName(keyword).View(), value) &&
        !value.empty()) {
        text = WideToUtf8(value);
        return true;
    }
    // Some families keep tray settings in "DriverSettings" under the device's tray numbers.
    std::string remapped;
    // lookup may point into remapped, which is therefore declared outside the block to outlive the
    // read below.
    const char* lookup = keyword;
    // The order of tests matters: HasStorageModelFamily dereferences m_description, and the cheap
    // prefix test spares other keywords the family lookup.
    if (m_description != nullptr && IsTrayKeyword(keyword) && HasStorageModelFamily()) {
        remapped = RemapTrayKeyword(keyword);
        lookup = remapped.c_str();
    }
    if (ReadPrinterDataString(kDriverSettings, Internal::CKeywordName(lookup).View(), value) &&
        !value.empty()) {
        text = WideToUtf8(value);
        return true;
    }
    return GetDefaultText(keyword, text);
}

bool CPreservation_UserDriverSettings::WriteBlob(StoreMode mode)
{
    const SettingsBlob bytes = LayoutBlob();
    if (bytes.empty())
        return false;
    switch (mode) {
    case StoreMode::PrinterData:
        // Fails for a user without the right to change printer data; nothing else to do then.
        return WritePrinterDataBlob(m_subKey, Names().blob, bytes);
    case StoreMode::PerUser:
        WriteUserCopy();
        return true;
    case StoreMode::PrinterDataMirrored: {
        // Once printer data refused a write, this handle stops trying.
        const bool written =
            MayWritePrinterData() && WritePrinterDataBlob(m_subKey, Names().blob, bytes);
        // The second test tells a refused write from one that was not attempted. SaveAll sets the
        // flag again when it is given another handle.
        if (MayWritePrinterData() && !written)
            m_printerDataWritable = false;
        // Written even when printer data was refused, so that the user's changes are not lost; the
        // return value still speaks for printer data alone.
        WriteUserCopy();
        return written;
    }
    default:
        return false;
    }
}

void CPreservation_UserDriverSettings::WriteUserCopy()
{
    const SettingsBlob bytes = LayoutBlob();
    if (bytes.empty())
        return;
    // Masking works on a copy, because the attached blob stays in use and must remain readable.
    std::vector<BYTE> masked(bytes.begin(), bytes.end());
    ApplyStoredBlobMask(masked);
    // Without the blob the identifier, list and cache are left alone; otherwise they could
    // describe a layout that the blob still stored there does not have.
    if (!WritePerPrinterUserBinary(m_printer, m_subKey, Names().blob, std::move(masked)))
        return;

    // The copy takes the layout it was written with, so that a later description change can
    // carry its values over on their own.
    std::vector<BYTE> id;
    // A matching identifier means that the layout values were copied by an earlier save, so most
    // saves write just the blob.
    if (m_description == nullptr ||
        (ReadPerPrinterUserBinary(m_printer, m_subKey, kCacheId, id) && IsIdOf(id, Stamp())))
        return;
    // These come from printer data's top level and go into the per-user sub key, where
    // IsUserCacheStale and ReadCacheAndKeywords look for them.
    if (GetPrinterDataBinaryVector(m_printer, kTopLevel, kCacheId, id))
        static_cast<void>(WritePerPrinterUserBinary(m_printer, m_subKey, kCacheId, id));
    std::vector<std::u16string> keywords;
    if (GetPrinterDataMultiString(m_printer, kTopLevel, Names().keywordList, keywords))
        static_cast<void>(
            WritePerPrinterUserMultiString(m_printer, m_subKey, Names().keywordList, keywords));
    std::vector<BYTE> cache;
    if (GetPrinterDataBinaryVector(m_printer, kTopLevel, Names().cache, cache))
        static_cast<void>(WritePerPrinterUserBinary(m_printer, m_subKey, Names().cache, cache));
}

void CPreservation_UserDriverSettings::WriteUpdateTime(StoreMode mode)
{
    if (m_accessors.empty() ||
        (mode != StoreMode::PrinterData && mode != StoreMode::PrinterDataMirrored))
        return;
    // The per-user copy always carries the time of the printer-data copy it belongs to.
    StoredTime time{};
    if (MayWritePrinterData()) {
        SYSTEMTIME now{};
        GetSystemTime(&now);
        // One reading of the clock serves both copies; two calls could differ by a millisecond and
        // part them at once.
        time = Pack(now);
        static_cast<void>(SetPrinterDataBinary(m_printer, m_subKey, kUpdateTime, time));
    } else {
        // Taking over the stored time pairs the copy with the printer data it was based on. If
        // printer data was saved at 10:00 and a user without write access saves at 10:05, the
        // per-user copy gets 10:00 and is used; a printer-data save at 11:00 then supersedes it.
        std::vector<BYTE> bytes;
        if (GetPrinterDataBinaryVector(m_printer, m_subKey, kUpdateTime, bytes))
            time = ToStoredTime(bytes);
    }
    if (mode == StoreMode::PrinterDataMirrored)
        static_cast<void>(WritePerPrinterUserBinary(m_printer, m_subKey, kUpdateTime,
                                                    std::vector<BYTE>(time.begin(), time.end())));
}

// Needs a description. The answer is recomputed when the serial changes, so a new description does
// not inherit the family of the last one.
bool CPreservation_UserDriverSettings::HasStorageModelFamily()
{
    if (!m_storageFamily || m_storageFamily->first != m_description->Serial())
        m_storageFamily = std::pair(m_description->Serial(),
                                    IsStorageModelFamily(GetModelIdFamily(*m_description)));
    return m_storageFamily->second;
}

uint32_t CPreservation_UserDriverSettings::Stamp() const
{
    // Reduced to 32 bits to match the four bytes IsIdOf compares; without a description the stamp
    // is 0.
    return m_description == nullptr ? 0 : static_cast<uint32_t>(m_description->GetStamp());
}

} // namespace Qvpf
