// The saved-settings store in the per-user registry.
#include "ui/sheet/CUICmd_Favorite.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "core/interfaces/IDataMgr.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/model/PaperGeometry.h"
#include "core/storage/CCurrentUserRegAccess.h"
#include "core/storage/PerPrinterUserKey.h"
#include "core/util/HexText.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

// Keeps named printer settings as registry sub keys under one root per printer and merges them
// with the predefined entries that the device description lists. Construction creates the store or
// brings it up to date, then fills a feature list that objects with the same description share
// under a lock. An entry is addressed by its name and by whether its id is zero (user) or not
// (predefined). User entries and "Previous" hold their values in the registry; the other
// predefined entries take theirs from the description and accept no writes. ReadEntries repairs
// order and names as it reads, so listing, reordering and deleting start from it.
constexpr char16_t kDriverVersion[] = u"6.13.0.8";
constexpr char kListFeature[] = "FavoriteDefaultList";
constexpr char kDuplex[] = "Duplex";

bool Contains(const auto& list, const auto& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Decimal, or hexadecimal after "0x"; 0 for anything else, as a missing value.
uint32_t ParseNumber(const std::u16string& text)
{
    const std::string narrow = WideToUtf8(text);
    const bool hex = narrow.starts_with("0x") || narrow.starts_with("0X");
    // stoul throws on empty text, on text without digits and on overflow; all of these end as 0.
    // It stops at the first character that is not a digit, so "12abc" gives 12, and "0x1F" gives
    // 31.
    try {
        return static_cast<uint32_t>(
            std::stoul(hex ? narrow.substr(2) : narrow, nullptr, hex ? 16 : 10));
    } catch (const std::exception&) {
        return 0;
    }
}

std::u16string NumberText(uint64_t value)
{
    return Utf8ToWide(std::to_string(value));
}

// The entry's name: the decoded key name cut at its last "_".
std::u16string StoredName(const std::u16string& keyName)
{
    // Cutting at the last "_" keeps underscores that belong to the name: "Draft_v2_UserDef" gives
    // "Draft_v2". This works because the suffixes from GetKeySuffix hold a single "_", at their
    // start.
    std::u16string decoded = Hex4ToWide(keyName);
    const size_t cut = decoded.rfind(u'_');
    if (cut != std::u16string::npos)
        decoded.resize(cut);
    return decoded;
}

struct StoredEntry
{
    // The key name as enumerated, still in hex. It goes stale once the entry is renamed, so use it
    // before any rename.
    std::u16string keyName;
    std::u16string name;
    // Zero-based position in the list. Over all n entries the orders must be 0 to n-1 without
    // repeats; ReadEntries checks this.
    uint32_t order = 0;
    // 0 marks a user entry, any other value a predefined one.
    int32_t id = 0;
};

// Returns the entries in enumeration order, not list order. An unreadable "Order" or "ID" leaves
// its text empty and so counts as 0.
std::vector<StoredEntry> ListEntries(const std::u16string& root)
{
    std::vector<std::u16string> keys;
    (void)CCurrentUserRegAccess(root).EnumSubKeys(keys);
    std::vector<StoredEntry> entries;
    entries.reserve(keys.size());
    for (std::u16string& key : keys) {
        CCurrentUserRegAccess access(root + u"\\" + key);
        std::u16string order;
        std::u16string id;
        (void)access.ReadString(u"Order", order);
        (void)access.ReadString(u"ID", id);
        StoredEntry entry;
        entry.name = StoredName(key);
        entry.order = ParseNumber(order);
        entry.id = static_cast<int32_t>(ParseNumber(id));
        // The key is moved last because the path and StoredName above still read it.
        entry.keyName = std::move(key);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Savable features per description: sheets of several printers may share a process.
std::mutex g_savableLock;
// Call this with g_savableLock held. The lists are keyed by the description's address, and nothing
// is erased, so references to them stay valid: map nodes do not move when others are added.
std::map<const void*, std::vector<std::string>>& SavableByDescription()
{
    static std::map<const void*, std::vector<std::string>> lists;
    return lists;
}

// Each pair is the item's print switch, then its position; SyncHeaderFooter unpacks them in this
// order.
const std::pair<const char*, const char*> kHeaderFooterItems[] = {
    {"HFUserNameToPrint", "HFUserNamePosition"}, {"HFUserIDToPrint", "HFUserIDPosition"},
    {"HFDocNameToPrint", "HFDocNamePosition"},   {"HFPageNumberToPrint", "HFPageNumberPosition"},
    {"HFDateToPrint", "HFDatePosition"},         {"HFTimeToPrint", "HFTimePosition"},
};
const char* const kHeaderFooterFont[] = {"HFFont", "HFFontSize", "HFFontBold", "HFFontItalic",
                                         "HFFontColor"};
// String resource that stands in for "HFFont" when its current value is empty.
constexpr UINT kDefaultHeaderFooterFont = 20540;

// Secrets never reach a saved setting.
bool IsSecretFeature(IDataMgr* data, const std::string& feature)
{
    std::vector<std::string> security;
    return data->GetFeatureAttribute(feature, kSecurityAttribute, security) == S_OK &&
           !security.empty() && IsEncryptedSecurity(security.front().c_str());
}

} // namespace

// `data` must not be null, as it is used already in the initializer list. An empty root does no
// harm here, since both store functions reject it. Their results are ignored, so an object without
// a store still exists and can serve the predefined entries.
CUICmd_Favorite::CUICmd_Favorite(IDataMgr* data)
    : CUICmd_DefaultBase(data, 1, 1), m_root(GetRootPath(data->GetPrinter()))
{
    if (CCurrentUserRegAccess(m_root).KeyExists())
        (void)UpdateStoreAt(m_root);
    else
        (void)CreateStoreAt(m_root);
    (void)GetSavableFeatures();
}

// An empty result means that the printer has no store. Other methods test m_root for this before
// they build a path, because a path made from an empty root would begin at the top of the hive.
std::u16string CUICmd_Favorite::GetRootPath(HANDLE printer)
{
    std::u16string key;
    if (!GetPerPrinterUserKey(printer, key))
        return u"";
    return key + u"\\Favorite";
}

std::u16string CUICmd_Favorite::EntryKeyName(const std::u16string& name, const int32_t* id)
{
    // The hex form keeps characters such as the backslash, which the registry reads as a path
    // separator, out of the key name. Only zero or non-zero matters in `id`: all predefined ids
    // yield the same suffix.
    return WideToHex4(name + GetKeySuffix(id));
}

std::u16string CUICmd_Favorite::EntryPath(const std::u16string& name, const int32_t* id)
{
    return m_root + u"\\" + EntryKeyName(name, id);
}

bool CUICmd_Favorite::WriteEntryHead(const std::u16string& name, int32_t id, size_t order)
{
    // These two writes are what brings a new entry into being; no separate step creates its key.
    // The id goes through uint32_t so that a negative one survives the round trip: -1 is stored as
    // "4294967295" and ParseNumber's result is cast back to -1.
    CCurrentUserRegAccess entry(EntryPath(name, &id));
    return entry.WriteString(u"Order", NumberText(order)) &&
           entry.WriteString(u"ID", NumberText(static_cast<uint32_t>(id)));
}

bool CUICmd_Favorite::Exists(const std::u16string& name)
{
    if (m_root.empty())
        return false;
    // Any non-zero id would do, as it only selects the suffix of predefined entries.
    const int32_t predefined = 1;
    const int32_t user = 0;
    std::vector<std::u16string> keys;
    (void)CCurrentUserRegAccess(m_root).EnumSubKeys(keys);
    return Contains(keys, EntryKeyName(name, &predefined)) ||
           Contains(keys, EntryKeyName(name, &user));
}

// Unlike Exists, this looks for one kind only, so a user entry does not answer for a predefined
// one of the same name. A null `id` counts as user.
bool CUICmd_Favorite::ExistsAs(const std::u16string& name, const int32_t* id)
{
    if (m_root.empty())
        return false;
    std::vector<std::u16string> keys;
    (void)CCurrentUserRegAccess(m_root).EnumSubKeys(keys);
    return Contains(keys, EntryKeyName(name, id));
}

size_t CUICmd_Favorite::GetEntryCount()
{
    if (m_root.empty())
        return 0;
    std::vector<std::u16string> keys;
    (void)CCurrentUserRegAccess(m_root).EnumSubKeys(keys);
    return keys.size();
}

bool CUICmd_Favorite::CreateStore(const std::u16string& root)
{
    return CreateStoreAt(root);
}

bool CUICmd_Favorite::UpdateStore(const std::u16string& root)
{
    return UpdateStoreAt(root);
}

bool CUICmd_Favorite::CreateStoreAt(const std::u16string& root)
{
    CCurrentUserRegAccess access(root);
    // Without the printer's key nothing may land at the top of the user's hive.
    if (root.empty() || access.KeyExists() || !access.WriteString(u"DriverVersion", kDriverVersion))
        return false;
    std::vector<std::u16string> names;
    std::vector<int32_t> ids;
    // The place in the description's list becomes the entry's order, so a new store starts with
    // orders 0, 1, 2 and so on.
    GetPredefinedList(names, ids);
    for (size_t i = 0; i < names.size() && i < ids.size(); ++i)
        if (!WriteEntryHead(names[i], ids[i], i))
            return false;
    return true;
}

// Replaces outdated predefined entries and leaves user entries in place: it drops those the
// description no longer names, closes the gaps, appends the new ones and stamps the version.
bool CUICmd_Favorite::UpdateStoreAt(const std::u16string& root)
{
    if (root.empty())
        return false;
    CCurrentUserRegAccess access(root);
    std::u16string version;
    // Any difference triggers the update, whether the stored version is older, newer or missing.
    if (access.ReadString(u"DriverVersion", version) && version == kDriverVersion)
        return true;
    std::vector<std::u16string> names;
    // ReadEntries also renames predefined entries to their current display names. This has to come
    // before the comparison by name below, or an entry that only changed its name would be deleted
    // and lose its values.
    std::vector<int32_t> ids;
    (void)ReadEntries(names, ids);
    std::vector<std::u16string> currentNames;
    std::vector<int32_t> currentIds;
    GetPredefinedList(currentNames, currentIds);
    // The index advances only when nothing is erased, because erasing moves the next entry into
    // the same slot. Both lists are erased together to keep names and ids paired.
    for (size_t i = 0; i < names.size() && i < ids.size();) {
        if (IsPredefinedId(&ids[i]) && !Contains(currentNames, names[i])) {
            if (!access.DeleteKey(EntryKeyName(names[i], &ids[i])))
                return false;
            names.erase(names.begin() + static_cast<ptrdiff_t>(i));
            ids.erase(ids.begin() + static_cast<ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    (void)SetOrder(names, ids);
    // New entries go behind the remaining ones: with four left, the first new one gets order 4 and
    // the next 5.
    size_t next = names.size();
    for (size_t i = 0; i < currentNames.size() && i < currentIds.size(); ++i) {
        // The check covers user entries too, so a predefined entry is not added under a name that
        // is already in the list.
        if (Contains(names, currentNames[i]))
            continue;
        std::string option;
        std::vector<std::string> id;
        if (!FindPredefinedOption(currentNames[i], &currentIds[i], option) ||
            m_data->GetOptionAttribute(kListFeature, option, "*ID:", id) != S_OK || id.empty())
            return false;
        const int32_t value = static_cast<int32_t>(ParseNumber(Utf8ToWide(id.front())));
        if (!WriteEntryHead(currentNames[i], value, next++))
            return false;
    }
    // The version is written last. After a failure above, the old version remains and the next
    // construction tries the update again.
    return access.WriteString(u"DriverVersion", kDriverVersion);
}

// Fills both lists by position, so names[i] and ids[i] belong together. Despite being a read it
// may write to the registry: it renumbers broken orders and renames predefined entries whose
// display name has changed.
bool CUICmd_Favorite::ReadEntries(std::vector<std::u16string>& names, std::vector<int32_t>& ids)
{
    names.clear();
    ids.clear();
    if (m_root.empty())
        return false;
    std::vector<StoredEntry> entries = ListEntries(m_root);
    const size_t n = entries.size();
    // An order out of range or repeated renumbers in enumeration order: no entry is lost.
    std::vector<bool> taken(n, false);
    // n orders that are all below n and do not repeat fill each slot once. With two entries,
    // orders 0 and 2 fail because 2 is out of range, and 0 and 0 fail as a repeat.
    bool fits = true;
    for (const StoredEntry& entry : entries) {
        if (entry.order >= n || taken[entry.order]) {
            fits = false;
            break;
        }
        taken[entry.order] = true;
    }
    // Renumbering must come before the renaming below, since it finds the keys by keyName, which
    // no longer fits after a rename.
    if (!fits) {
        for (size_t i = 0; i < n; ++i) {
            entries[i].order = static_cast<uint32_t>(i);
            (void)CCurrentUserRegAccess(m_root + u"\\" + entries[i].keyName)
                .WriteString(u"Order", NumberText(i));
        }
    }
    // The slots are made first because entries arrive in enumeration order and each is put at its
    // own position.
    names.assign(n, u"");
    ids.assign(n, 0);
    for (const StoredEntry& entry : entries) {
        std::u16string name = entry.name;
        if (IsPredefinedId(&entry.id)) {
            std::u16string current;
            // The id links the entry to its option, so it is still found after its display name
            // has changed.
            if (!GetPredefinedDisplayName(&entry.id, current))
                break;
            if (current != entry.name)
                (void)RenamePredefinedEntry(entry.name, current, &entry.id);
            name = std::move(current);
        }
        names[entry.order] = std::move(name);
        ids[entry.order] = entry.id;
    }
    return true;
}

bool CUICmd_Favorite::ReadEntryNames(std::vector<std::u16string>& names)
{
    std::vector<int32_t> ids;
    return ReadEntries(names, ids);
}

void CUICmd_Favorite::GetNames(std::vector<std::u16string>& names)
{
    std::vector<std::u16string> all;
    std::vector<int32_t> ids;
    (void)ReadEntries(all, ids);
    names.clear();
    for (size_t i = 0; i < all.size() && i < ids.size(); ++i)
        if (!IsPredefinedId(&ids[i]))
            names.push_back(all[i]);
}

// Makes the index in `names` the stored order. The lists must cover the whole store: a different
// count or an unknown name is refused before anything is written, as a partial list would leave
// repeated orders.
bool CUICmd_Favorite::SetOrder(const std::vector<std::u16string>& names,
                               const std::vector<int32_t>& ids)
{
    std::vector<std::u16string> stored;
    std::vector<int32_t> storedIds;
    (void)ReadEntries(stored, storedIds);
    if (stored.size() != names.size())
        return false;
    for (const std::u16string& name : names)
        if (!Contains(stored, name))
            return false;
    for (size_t j = 0; j < names.size() && j < ids.size(); ++j)
        if (!CCurrentUserRegAccess(EntryPath(names[j], &ids[j]))
                 .WriteString(u"Order", NumberText(j)))
            return false;
    return true;
}

bool CUICmd_Favorite::AddUserEntry(const std::u16string& name)
{
    if (m_root.empty() || Exists(name))
        return false;
    // The count is taken before the new key exists, so it is the next free position: with orders 0
    // to 2 stored, the new entry gets 3. The id 0 makes it a user entry.
    return WriteEntryHead(name, 0, GetEntryCount());
}

bool CUICmd_Favorite::DeleteUserEntry(const std::u16string& name, const int32_t* id)
{
    // The null test is needed as well, because IsPredefinedId is false for null and `id` is
    // dereferenced below.
    if (IsPredefinedId(id) || id == nullptr)
        return false;
    std::vector<std::u16string> names;
    std::vector<int32_t> ids;
    (void)ReadEntries(names, ids);
    // The list size stands for "not found".
    size_t found = names.size();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name && ids[i] == *id) {
            found = i;
            break;
        }
    if (found == names.size() || !CCurrentUserRegAccess(m_root).DeleteKey(EntryKeyName(name, id)))
        return false;
    // Moves the later entries up by one: deleting the first of 0, 1, 2 turns 1 into 0 and 2 into
    // 1. Position 0 stays 0, as subtracting from it would wrap to 4294967295. If a write fails
    // midway, the next ReadEntries finds the broken order and renumbers.
    for (size_t i = found + 1; i < names.size(); ++i) {
        CCurrentUserRegAccess entry(EntryPath(names[i], &ids[i]));
        std::u16string order;
        (void)entry.ReadString(u"Order", order);
        const uint32_t position = ParseNumber(order);
        if (!entry.WriteString(u"Order", NumberText(position == 0 ? 0 : position - 1)))
            return false;
    }
    return true;
}

// The registry key is renamed by copying its string values to a new key and deleting the old one.
// The names must differ, otherwise the final delete would remove the entry itself.
bool CUICmd_Favorite::CopyEntry(const std::u16string& oldName, const std::u16string& newName,
                                const int32_t* id)
{
    CCurrentUserRegAccess from(EntryPath(oldName, id));
    CCurrentUserRegAccess to(EntryPath(newName, id));
    std::vector<std::u16string> values;
    (void)from.EnumValues(values);
    for (const std::u16string& value : values) {
        std::u16string text;
        // Leaving here on a failed read or write keeps the old key, because the delete comes after
        // the last copy.
        if (!from.ReadString(value, text) || !to.WriteString(value, text))
            return false;
    }
    return CCurrentUserRegAccess(m_root).DeleteKey(EntryKeyName(oldName, id));
}

bool CUICmd_Favorite::RenameUserEntry(const std::u16string& oldName, const std::u16string& newName,
                                      const int32_t* id)
{
    // Exists checks both kinds, so a user entry cannot take a predefined entry's name. It also
    // refuses an unchanged name, which CopyEntry could not handle.
    if (IsPredefinedId(id) || !ExistsAs(oldName, id) || Exists(newName))
        return false;
    return CopyEntry(oldName, newName, id);
}

bool CUICmd_Favorite::RenamePredefinedEntry(const std::u16string& oldName,
                                            const std::u16string& newName, const int32_t* id)
{
    if (!IsPredefinedId(id) || !ExistsAs(oldName, id))
        return false;
    return CopyEntry(oldName, newName, id);
}

void CUICmd_Favorite::GetPredefinedList(std::vector<std::u16string>& names,
                                        std::vector<int32_t>& ids)
{
    names.clear();
    ids.clear();
    std::vector<std::string> options;
    (void)m_data->GetOptionNames(kListFeature, options, 0);
    const IDeviceModelMgr* model = m_data->GetDeviceModelMgr();
    const bool customised = model != nullptr && model->IsCustomizedDriver();
    for (const std::string& option : options) {
        // A customised driver offers just these two predefined entries. The test uses option
        // keywords, not display names.
        if (customised && option != "Standard" && option != "Previous")
            continue;
        std::u16string name;
        (void)m_data->GetOptionDisplayNameStr(kListFeature, option, name, 0);
        names.push_back(std::move(name));
        std::vector<std::string> id;
        if (m_data->GetOptionAttribute(kListFeature, option, "*ID:", id) == S_OK && !id.empty())
            ids.push_back(static_cast<int32_t>(ParseNumber(Utf8ToWide(id.front()))));
    }
}

void CUICmd_Favorite::GetPredefinedNames(std::vector<std::u16string>& names)
{
    std::vector<int32_t> ids;
    GetPredefinedList(names, ids);
}

bool CUICmd_Favorite::IsPredefinedName(const std::u16string& name)
{
    // These are display names, so an option keyword such as "Standard" matches only if it is also
    // shown that way.
    std::vector<std::u16string> names;
    GetPredefinedNames(names);
    return Contains(names, name);
}

bool CUICmd_Favorite::GetPredefinedDisplayName(const int32_t* id, std::u16string& name)
{
    if (id == nullptr)
        return false;
    std::vector<std::string> options;
    (void)m_data->GetOptionNames(kListFeature, options, 0);
    for (const std::string& option : options) {
        std::vector<std::string> value;
        if (m_data->GetOptionAttribute(kListFeature, option, "*ID:", value) == S_OK &&
            !value.empty() && static_cast<int32_t>(ParseNumber(Utf8ToWide(value.front()))) == *id)
            return m_data->GetOptionDisplayNameStr(kListFeature, option, name, 0);
    }
    return false;
}

// Returns the first option, in description order, that matches by id or by display name. Either is
// enough, so a changed display name does not break the link. User and null ids are refused at
// once.
bool CUICmd_Favorite::FindPredefinedOption(const std::u16string& name, const int32_t* id,
                                           std::string& option)
{
    if (!IsPredefinedId(id))
        return false;
    std::vector<std::string> options;
    (void)m_data->GetOptionNames(kListFeature, options, 0);
    for (const std::string& candidate : options) {
        std::vector<std::string> value;
        std::u16string display;
        const bool sameId =
            m_data->GetOptionAttribute(kListFeature, candidate, "*ID:", value) == S_OK &&
            !value.empty() && static_cast<int32_t>(ParseNumber(Utf8ToWide(value.front()))) == *id;
        if (sameId || (m_data->GetOptionDisplayNameStr(kListFeature, candidate, display, 0) &&
                       display == name)) {
            option = candidate;
            return true;
        }
    }
    return false;
}

std::u16string CUICmd_Favorite::GetPreviousName()
{
    std::u16string name;
    (void)m_data->GetOptionDisplayNameStr(kListFeature, "Previous", name, 0);
    return name;
}

// Returns 0 when the description gives no id. IsPrevious accepts non-zero ids only, so this 0
// cannot match a user entry.
int32_t CUICmd_Favorite::GetPreviousId()
{
    std::vector<std::string> id;
    if (m_data->GetOptionAttribute(kListFeature, "Previous", "*ID:", id) != S_OK || id.empty())
        return 0;
    return static_cast<int32_t>(ParseNumber(Utf8ToWide(id.front())));
}

bool CUICmd_Favorite::IsPrevious(const std::u16string& name, const int32_t* id)
{
    return IsPredefinedId(id) && *id == GetPreviousId() && name == GetPreviousName();
}

bool CUICmd_Favorite::TakesValues(const std::u16string& name, const int32_t* id)
{
    return ExistsAs(name, id) && (!IsPredefinedId(id) || IsPrevious(name, id));
}

std::u16string CUICmd_Favorite::GetDefaultValue(const std::string& feature)
{
    std::vector<std::string> values;
    // A feature without a default yields empty text, so IsDefaultValue then treats an empty value
    // as the default.
    if (m_data->GetFeatureAttribute(feature, "*DefaultOption:", values) != S_OK || values.empty())
        return u"";
    return Utf8ToWide(values.front());
}

bool CUICmd_Favorite::IsDefaultValue(const std::string& feature, const std::u16string& value)
{
    return GetDefaultValue(feature) == value;
}

bool CUICmd_Favorite::WriteStoredValue(const std::u16string& name, const int32_t* id,
                                       const std::string& feature, const std::u16string& value)
{
    // Encrypted features are tested here too, because the caller chooses `feature` and need not
    // take it from the savable list.
    if (!TakesValues(name, id) || IsSecretFeature(m_data, feature))
        return false;
    CCurrentUserRegAccess entry(EntryPath(name, id));
    // A missing value reads back as the default, so defaults need no storage. "Duplex" is the
    // exception: when missing from a user entry it reads as "None", so deleting a different
    // default would change the setting. The delete result is ignored because the value is often
    // not there.
    if (feature != kDuplex && IsDefaultValue(feature, value)) {
        (void)entry.DeleteValue(Utf8ToWide(feature));
        return true;
    }
    return entry.WriteString(Utf8ToWide(feature), value);
}

// Unlike WriteStoredValue, this stores the size even when it is the default, along with the form
// name and type.
bool CUICmd_Favorite::WritePaperSizeValue(const std::u16string& name, const int32_t* id,
                                          const std::string& feature, const std::u16string& value)
{
    if (!TakesValues(name, id))
        return false;
    CCurrentUserRegAccess entry(EntryPath(name, id));
    (void)entry.WriteString(Utf8ToWide(feature), value);
    (void)entry.WriteString(u"SelectedFormName", value);
    // The type comes from the current settings, not from `value`, so call this while the current
    // form is the one being saved.
    std::u16string type;
    (void)m_data->GetCurrentOptionW("SelectedFormType", type);
    return entry.WriteString(u"SelectedFormType", type);
}

bool CUICmd_Favorite::PredefinedAttribute(const std::string& option, const std::string& feature,
                                          std::vector<std::string>& values)
{
    values.clear();
    // The feature name is wrapped as an attribute keyword: "PaperSize" becomes "*PaperSize:".
    return m_data->GetOptionAttribute(kListFeature, option, "*" + feature + ":", values) == S_OK &&
           !values.empty();
}

// Gets the value from the description for predefined entries and from the registry for user
// entries and "Previous". If neither has one, `value` gets the feature's default and the result is
// false, so callers can use `value` even then. A missing registry entry returns early and leaves
// `value` as it was.
bool CUICmd_Favorite::ReadStoredValue(const std::u16string& name, const int32_t* id,
                                      const std::string& feature, std::u16string& value,
                                      bool& isDefault)
{
    isDefault = true;
    bool found = false;
    if (IsPredefinedId(id) && !IsPrevious(name, id)) {
        // The zoom is not looked up but computed from the entry's two paper sizes.
        if (feature == "SpecifyZoomValue")
            return GetPredefinedZoom(name, id, feature, value, isDefault);
        std::string option;
        std::vector<std::string> values;
        if (FindPredefinedOption(name, id, option) &&
            PredefinedAttribute(option, feature, values)) {
            value = Utf8ToWide(values.front());
            isDefault = false;
            found = true;
        }
    } else {
        if (!ExistsAs(name, id))
            return false;
        // A value of another type reads as absent and stays where it is.
        if (CCurrentUserRegAccess(EntryPath(name, id)).ReadString(Utf8ToWide(feature), value)) {
            isDefault = false;
            found = true;
        } else if (feature == kDuplex) {
            // Counts as found although nothing is stored: user entries mean "None" by a missing
            // "Duplex", while "Previous" means the default.
            value = IsPredefinedId(id) ? GetDefaultValue(kDuplex) : u"None";
            isDefault = false;
            found = true;
        }
    }
    if (isDefault)
        value = GetDefaultValue(feature);
    // "Duplex" is stored even when it equals the default, so being found does not tell whether it
    // is one; only a comparison does.
    if (feature == kDuplex)
        isDefault = IsDefaultValue(kDuplex, value);
    return found;
}

// Calls back into ReadStoredValue for the two paper sizes. The recursion ends there, as neither of
// them is "SpecifyZoomValue".
bool CUICmd_Favorite::GetPredefinedZoom(const std::u16string& name, const int32_t* id,
                                        const std::string&, std::u16string& value, bool& isDefault)
{
    std::u16string paper;
    std::u16string output;
    bool paperDefault = true;
    bool outputDefault = true;
    (void)ReadStoredValue(name, id, "PaperSize", paper, paperDefault);
    (void)ReadStoredValue(name, id, "OutputPaperSize", output, outputDefault);
    // No zoom applies when the entry sets neither size or when both are equal, such as A4 on A4.
    // If it sets just one, the other's default takes part in the calculation.
    if ((paperDefault && outputDefault) || paper == output)
        return false;
    value = NumberText(
        CalcPaperZoomPercent(m_data->GetDeviceModelMgr(), WideToUtf8(paper), WideToUtf8(output)));
    isDefault = false;
    return true;
}

bool CUICmd_Favorite::WriteComment(const std::u16string& name, const int32_t* id,
                                   const std::u16string& text)
{
    // Comments of predefined entries, "Previous" included, come from the description, so only user
    // entries can be given one.
    if (IsPredefinedId(id) || !ExistsAs(name, id))
        return false;
    return CCurrentUserRegAccess(EntryPath(name, id)).WriteString(u"Comment", text);
}

bool CUICmd_Favorite::ReadComment(const std::u16string& name, const int32_t* id,
                                  std::u16string& text)
{
    if (IsPredefinedId(id)) {
        std::string option;
        std::vector<std::string> values;
        if (!FindPredefinedOption(name, id, option) ||
            m_data->GetOptionAttribute(kListFeature, option, "*Comment:", values) != S_OK ||
            values.empty())
            return false;
        text = Utf8ToWide(values.front());
        return true;
    }
    return ExistsAs(name, id) &&
           CCurrentUserRegAccess(EntryPath(name, id)).ReadString(u"Comment", text);
}

// Builds the list once per description and returns a reference into the shared map. Readers use it
// after the lock is released, so a list must not be changed once built.
const std::vector<std::string>& CUICmd_Favorite::GetSavableFeatures()
{
    const IDeviceModelMgr* model = m_data->GetDeviceModelMgr();
    const void* description = model != nullptr ? model->GetDeviceDescription() : nullptr;
    const std::lock_guard<std::mutex> lock(g_savableLock);
    // Without a device model the key is null, and such objects share one list.
    // BuildSavableFeatures runs with the lock held and must not call GetSavableFeatures, because
    // the mutex is not recursive.
    auto [entry, added] = SavableByDescription().try_emplace(description);
    if (added)
        BuildSavableFeatures(entry->second);
    return entry->second;
}

bool CUICmd_Favorite::GetStoredFeatures(const std::u16string& name, const int32_t* id,
                                        std::vector<std::string>& features)
{
    if (!ExistsAs(name, id))
        return false;
    features.clear();
    const std::vector<std::string>& savable = GetSavableFeatures();
    if (!IsPredefinedId(id) || IsPrevious(name, id)) {
        std::vector<std::u16string> values;
        (void)CCurrentUserRegAccess(EntryPath(name, id)).EnumValues(values);
        // The key also holds values that are not features, such as "Order" and "ID"; the check
        // against the savable list filters them out.
        for (const std::u16string& value : values)
            if (const std::string feature = WideToUtf8(value); Contains(savable, feature))
                features.push_back(feature);
    } else {
        std::string option;
        std::vector<std::string> values;
        if (FindPredefinedOption(name, id, option))
            for (const std::string& feature : savable)
                if (PredefinedAttribute(option, feature, values))
                    features.push_back(feature);
    }
    // "Duplex" is listed even when nothing is stored, because ReadStoredValue gives it a meaning
    // of its own when it is missing.
    if (!Contains(features, std::string(kDuplex)))
        features.emplace_back(kDuplex);
    return true;
}

bool CUICmd_Favorite::ClearStoredValues(const std::u16string& name, const int32_t* id)
{
    if (!TakesValues(name, id))
        return false;
    // The names are collected before the first delete, so the enumeration does not run over a
    // changing key. Values that GetStoredFeatures does not list stay in the entry.
    std::vector<std::string> features;
    (void)GetStoredFeatures(name, id, features);
    CCurrentUserRegAccess entry(EntryPath(name, id));
    for (const std::string& feature : features)
        if (!entry.DeleteValue(Utf8ToWide(feature)))
            return false;
    return true;
}

bool CUICmd_Favorite::IsStoredNotTemporary(const std::string& feature)
{
    return feature == "Booklet" || CUICmd_DefaultBase::IsStoredNotTemporary(feature);
}

// Starts from all feature names and narrows the list in place, one filter after another.
void CUICmd_Favorite::BuildSavableFeatures(std::vector<std::string>& features)
{
    features.clear();
    (void)m_data->GetFeatureNames(features);
    RemoveInvocationFeatures(features);
    RemoveNoDataFeatures(features);
    FilterBySheetKind(features);
    RemoveExternalFeatures(features);
    RemoveTemporaryFeatures(features);
    std::erase_if(features,
                  [this](const std::string& feature) { return IsSecretFeature(m_data, feature); });
    // Added after the filters so that none of them can remove it again; the Contains test prevents
    // a second copy.
    std::string pdl;
    if (m_data->GetSetting("PDLKind", pdl) == S_OK && pdl == "RDK" &&
        !Contains(features, std::string("WarningDisplaying")))
        features.emplace_back("WarningDisplaying");
    if (const auto guard = std::find(features.begin(), features.end(), "Guardmark");
        guard != features.end())
        features.erase(guard);
}

// Compares header and footer items of a stored setting with the current ones and corrects the
// caller's copy through `writer`. It acts only while "IsEnableChangeHF" is "True". `changed` is
// appended to and `anyChanged` is only ever set, so the caller must initialise both.
void CUICmd_Favorite::SyncHeaderFooter(const FeatureReader& reader, const FeatureWriter& writer,
                                       std::vector<std::string>& changed, bool& anyChanged)
{
    std::u16string enabled;
    if (m_data->GetCurrentOptionW("IsEnableChangeHF", enabled) != S_OK || enabled != u"True")
        return;
    for (const auto& [toPrint, position] : kHeaderFooterItems) {
        std::u16string currentToPrint;
        std::u16string currentPosition;
        (void)m_data->GetCurrentOptionW(toPrint, currentToPrint);
        (void)m_data->GetCurrentOptionW(position, currentPosition);
        std::u16string storedToPrint;
        std::u16string storedPosition;
        const bool hasToPrint = reader(toPrint, storedToPrint);
        const bool hasPosition = reader(position, storedPosition);
        // A stored print switch decides alone: if it equals the current one, a differing position
        // is not looked at.
        if (hasToPrint) {
            if (storedToPrint != currentToPrint) {
                anyChanged = true;
                writer(position, u"");
                changed.emplace_back(toPrint);
                if (hasPosition)
                    changed.emplace_back(position);
            }
        } else if (hasPosition) {
            if (storedPosition != currentPosition) {
                anyChanged = true;
                writer(position, currentPosition);
                changed.emplace_back(toPrint);
                changed.emplace_back(position);
            }
        } else if (currentPosition != GetDefaultValue(position)) {
            // With neither value stored, the setting stands for the default position. A current
            // position that differs from it must therefore be written into the copy explicitly.
            anyChanged = true;
            writer(position, currentPosition);
            changed.emplace_back(toPrint);
        }
    }
    for (const char* feature : kHeaderFooterFont) {
        // Font features that the setting does not hold are skipped, unlike the positions above.
        std::u16string stored;
        if (!reader(feature, stored))
            continue;
        std::u16string current;
        (void)m_data->GetCurrentOptionW(feature, current);
        // An empty current font stands for the default font. Its name is loaded before the
        // comparison, or a stored default font would count as changed and be overwritten with
        // empty text.
        if (current.empty() && std::string_view(feature) == "HFFont")
            (void)m_data->LoadString(kDefaultHeaderFooterFont, current);
        if (stored != current) {
            anyChanged = true;
            writer(feature, current);
            changed.emplace_back(feature);
        }
    }
}

} // namespace Qvpf
