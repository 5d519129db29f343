// The per-printer user key: its path, its creation with the purge of orphans, typed values.
#include "core/storage/PerPrinterUserKey.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "core/description/CDXDSingleton.h"
#include "core/storage/CCurrentUserRegAccess.h"
#include "core/storage/internal/UserKeySteps.h"
#include "core/util/AsciiText.h"
#include "core/util/HexText.h"
#include "core/util/PrinterData.h"
#include "core/util/SpoolerInfo.h"
#include "platform/WinReg.h"
#include "platform/WinSpool.h"

namespace Qvpf {

namespace {

// The live key scopes; few at a time, so a list does.
std::mutex& ScopeLock()
{
    // A function-local static is built on first use, so a scope created during another file's
    // static initialization still finds a working lock.
    static std::mutex lock;
    return lock;
}

std::vector<CPerPrinterUserKeyScope*>& Scopes()
{
    // Non-owning pointers to the live scopes. The list and the m_key of the scopes in it are read
    // and changed under ScopeLock().
    static std::vector<CPerPrinterUserKeyScope*> scopes;
    return scopes;
}

constexpr DWORD kMaxPrinterKeyName = 259;
constexpr char16_t kPrnIdName[] = u"PRNID";
// A printer added between the size question and the listing makes the buffer short again.
constexpr int kListingAttempts = 3;

// Writes straight into `path`, so callers pass a local string and use it after a true result. A
// key K and the sub "Favorite\0061" give "K\Favorite\0061"; an empty sub adds no trailing
// backslash.
bool BuildPath(HANDLE printer, const std::u16string& sub, std::u16string& path)
{
    if (!GetPerPrinterUserKey(printer, path))
        return false;
    if (!sub.empty()) {
        path += u'\\';
        path += sub;
    }
    return true;
}

// The write counterpart of BuildPath: the printer's key is resolved, then made to exist, and
// `path` is set after both succeed. `sub` is merely appended here; its creation is left to the
// write that follows.
bool BuildPathForWrite(HANDLE printer, const std::u16string& sub, std::u16string& path)
{
    std::u16string key;
    if (!GetPerPrinterUserKey(printer, key) || !EnsurePerPrinterUserKey(printer, key))
        return false;
    path = key;
    if (!sub.empty()) {
        path += u'\\';
        path += sub;
    }
    return true;
}

// A key that does not open and a key without children both give an empty list, which
// PurgeOrphanPrinterKeys takes as nothing to purge.
std::vector<std::u16string> ListChildKeys(const std::u16string& parent)
{
    CRegKeyOwner key;
    if (Internal::OpenUserKey(parent.c_str(), KEY_READ, key) != ERROR_SUCCESS)
        return {};
    return Internal::EnumChildKeyNames(key.Get(), kMaxPrinterKeyName);
}

// The PRNID of one listed printer, added to `known` when it has one. False when the printer
// cannot be opened or its PRNID exists but cannot be read: its key could then not be told apart
// from an orphan.
bool AddPrnIdOf(const WCHAR* printerName, std::vector<std::u16string>& known)
{
    // A listed printer without a name cannot be looked up, so the whole listing then counts as
    // incomplete.
    if (printerName == nullptr)
        return false;
    // OpenPrinterW takes a non-const name, hence the copy.
    std::u16string name = printerName;
    CPrinterHandle printer;
    if (!OpenPrinterW(name.data(), printer.Out(), nullptr))
        return false;
    DWORD type = 0;
    DWORD needed = 0;
    // Asks without a buffer, to learn whether the value exists. ERROR_FILE_NOT_FOUND settles the
    // matter; other answers, the usual ERROR_MORE_DATA included, go on to the real read below,
    // whose failure then counts.
    const DWORD answer = GetPrinterDataExW(printer.Get(), u"PrinterDriverData", kPrnIdName, &type,
                                           nullptr, 0, &needed);
    if (answer == ERROR_FILE_NOT_FOUND)
        return true; // never given a PRNID, so it has no key
    std::u16string id;
    if (!GetPrinterDataString(printer.Get(), u"", kPrnIdName, id))
        return false;
    known.push_back(std::move(id));
    return true;
}

// The PRNIDs of every installed local printer; nothing when that list may be incomplete.
std::optional<std::vector<std::u16string>> ReadKnownPrnIds()
{
    // A round has two calls: the first learns the byte count, the second fills the buffer. A
    // buffer that has become too short starts another round; when the rounds run out the answer is
    // nullopt, not a partial list.
    for (int attempt = 0; attempt < kListingAttempts; ++attempt) {
        DWORD needed = 0;
        DWORD count = 0;
        // Success with a zero-sized buffer means there was nothing to return. The empty list is a
        // valid answer and differs from nullopt: with it every candidate key counts as unmatched,
        // while nullopt stops the purge.
        if (EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count))
            return std::vector<std::u16string>(); // no local printer at all
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(PRINTER_INFO_4W))
            return std::nullopt;
        // `needed` covers the structures and the strings they point to, which share this buffer,
        // so it must live until the loop over the names has ended.
        std::vector<BYTE> buffer(needed);
        if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed, &needed,
                           &count)) {
            if (GetLastError() == ERROR_INSUFFICIENT_BUFFER)
                continue;
            return std::nullopt;
        }
        // Keeps the loop inside the buffer, which must have room for `count` whole structures
        // before the first is read.
        if (count > buffer.size() / sizeof(PRINTER_INFO_4W))
            return std::nullopt;
        const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
        std::vector<std::u16string> known;
        for (DWORD i = 0; i < count; ++i)
            if (!AddPrnIdOf(printers[i].pPrinterName, known))
                return std::nullopt;
        return known;
    }
    return std::nullopt;
}

} // namespace

CPerPrinterUserKeyScope::CPerPrinterUserKeyScope(HANDLE printer,
                                                 const CDeviceDescription_PlugIn* description)
    : m_printer(printer), m_description(description)
{
    // Registers the object's address, which is why the class forbids copying. Several scopes of
    // one printer may be live at once, each with its own entry.
    const std::lock_guard lock(ScopeLock());
    Scopes().push_back(this);
}

CPerPrinterUserKeyScope::~CPerPrinterUserKeyScope()
{
    // The lock makes the destructor wait for a GetPerPrinterUserKey that is walking the list, so
    // the walk does not meet a destroyed scope.
    const std::lock_guard lock(ScopeLock());
    std::erase(Scopes(), this);
}

// Two locked passes surround an unlocked resolution: the first looks for a kept key, the second
// stores the new one in the printer's scopes that still have none. Two threads may resolve at the
// same time; the later one finds m_key filled and leaves the first key in place.
bool GetPerPrinterUserKey(HANDLE printer, std::u16string& key)
{
    if (printer == nullptr)
        return false;
    const CDeviceDescription_PlugIn* description = nullptr;
    {
        const std::lock_guard lock(ScopeLock());
        for (const CPerPrinterUserKeyScope* scope : Scopes()) {
            if (scope->m_printer != printer)
                continue;
            // A scope opened inside another one of the same printer is thus answered from the
            // outer scope's key, although its own m_key is still empty.
            if (!scope->m_key.empty()) {
                key = scope->m_key;
                return true;
            }
            // The search goes on after a description is found, because a later scope may already
            // hold a key. If several scopes carry a description, the last one registered is used.
            if (scope->m_description != nullptr)
                description = scope->m_description;
        }
    }
    // Resolved without the scope lock: the description lock is taken inside.
    std::u16string id;
    // This may create the PRNID, so even reading a setting can add one to the printer's data.
    if (!GetOrCreatePrnId(printer, &id))
        return false;
    const std::u16string driverKey =
        description != nullptr ? DriverRegistryKeyOf(description) : GetDriverRegistryKey(printer);
    std::u16string resolved = driverKey + u"\\" + id;
    {
        const std::lock_guard lock(ScopeLock());
        for (CPerPrinterUserKeyScope* scope : Scopes())
            if (scope->m_printer == printer && scope->m_key.empty())
                scope->m_key = resolved;
    }
    // Moved from only now, after the scopes have taken their copies.
    key = std::move(resolved);
    return true;
}

bool EnsurePerPrinterUserKey(HANDLE printer, const std::u16string& key)
{
    {
        CRegKeyOwner existing;
        // A key that exists but refuses KEY_WRITE is treated like a missing one and goes through
        // the purge and the creation below.
        if (Internal::OpenUserKey(key.c_str(), KEY_WRITE, existing) == ERROR_SUCCESS)
            return true;
    }
    // Creating a printer's key is the one moment the keys of removed printers are purged.
    PurgeOrphanPrinterKeys(printer);
    CRegKeyOwner created;
    // Also creates missing parent keys on the path, and opens the key if it exists by now, for
    // example because another process created it since the probe above.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, created.Out(), nullptr) != ERROR_SUCCESS)
        return false;
    PrinterInfoBuffer info;
    info.printer = printer;
    info.level = 5;
    if (!LoadPrinterInfo(info))
        return false;
    const DWORD attributes = info.As<PRINTER_INFO_5W>()->Attributes;
    // Stored least significant byte first: attributes 0x00000840 become 40 08 00 00.
    // DeleteStaleLocalPrinterKeys relies on this order and on the length of 4.
    const BYTE bytes[4] = {static_cast<BYTE>(attributes), static_cast<BYTE>(attributes >> 8),
                           static_cast<BYTE>(attributes >> 16),
                           static_cast<BYTE>(attributes >> 24)};
    // The null name addresses the key's default value, which DeleteStaleLocalPrinterKeys queries
    // in the same way.
    return RegSetValueExW(created.Get(), nullptr, 0, REG_BINARY, bytes, sizeof(bytes)) ==
           ERROR_SUCCESS;
}

bool ReadPerPrinterUserString(HANDLE printer, const std::u16string& sub, const std::u16string& name,
                              std::u16string& value)
{
    std::u16string path;
    return BuildPath(printer, sub, path) && CCurrentUserRegAccess(path).ReadString(name, value);
}

bool ReadPerPrinterUserDword(HANDLE printer, const std::u16string& sub, const std::u16string& name,
                             DWORD& value)
{
    std::u16string path;
    return BuildPath(printer, sub, path) && CCurrentUserRegAccess(path).ReadDword(name, value);
}

bool ReadPerPrinterUserBinary(HANDLE printer, const std::u16string& sub, const std::u16string& name,
                              std::vector<BYTE>& value)
{
    std::u16string path;
    if (!BuildPath(printer, sub, path))
        return false;
    CCurrentUserRegAccess access(path);
    DWORD size = 0;
    // The call without a buffer asks for the size, which then dimensions the vector.
    if (!access.ReadBinary(name, nullptr, 0, size) || size == 0)
        return false;
    std::vector<BYTE> data(size);
    if (!access.ReadBinary(name, data.data(), size, size))
        return false;
    // The value may have shrunk between the two reads, so the vector follows the size reported by
    // the second: 16 bytes announced and 12 read leave 12.
    data.resize(size);
    value = std::move(data);
    return true;
}

std::unique_ptr<BYTE[]> ReadPerPrinterUserBinaryAlloc(HANDLE printer, const std::u16string& sub,
                                                      const std::u16string& name, DWORD& size)
{
    std::vector<BYTE> value;
    if (!ReadPerPrinterUserBinary(printer, sub, name, value) || value.empty())
        return nullptr;
    // `size` is assigned after the allocation and the copy, so it also stays unchanged when the
    // allocation throws.
    auto buffer = std::make_unique<BYTE[]>(value.size());
    std::copy(value.begin(), value.end(), buffer.get());
    size = static_cast<DWORD>(value.size());
    return buffer;
}

bool ReadPerPrinterUserMultiString(HANDLE printer, const std::u16string& sub,
                                   const std::u16string& name, std::vector<std::u16string>& values)
{
    std::u16string path;
    if (!BuildPath(printer, sub, path)) {
        // ReadMultiString is not reached on this path, so the list has to be cleared here.
        values.clear();
        return false;
    }
    return CCurrentUserRegAccess(path).ReadMultiString(name, values);
}

bool WritePerPrinterUserString(HANDLE printer, const std::u16string& sub,
                               const std::u16string& name, const std::u16string& value)
{
    std::u16string path;
    return BuildPathForWrite(printer, sub, path) &&
           CCurrentUserRegAccess(path).WriteString(name, value);
}

bool WritePerPrinterUserDword(HANDLE printer, const std::u16string& sub, const std::u16string& name,
                              DWORD value)
{
    std::u16string path;
    return BuildPathForWrite(printer, sub, path) &&
           CCurrentUserRegAccess(path).WriteDword(name, value);
}

bool WritePerPrinterUserBinary(HANDLE printer, const std::u16string& sub,
                               const std::u16string& name, std::vector<BYTE> value)
{
    // The by-value parameter keeps the bytes alive for the whole call. An empty vector passes size
    // 0 and a pointer that may be null.
    return WritePerPrinterUserBinaryData(printer, sub, name, value.data(),
                                         static_cast<DWORD>(value.size()));
}

bool WritePerPrinterUserBinaryData(HANDLE printer, const std::u16string& sub,
                                   const std::u16string& name, const BYTE* data, DWORD size)
{
    std::u16string path;
    return BuildPathForWrite(printer, sub, path) &&
           CCurrentUserRegAccess(path).WriteBinary(name, data, size);
}

bool WritePerPrinterUserMultiString(HANDLE printer, const std::u16string& sub,
                                    const std::u16string& name,
                                    const std::vector<std::u16string>& values)
{
    std::u16string path;
    return BuildPathForWrite(printer, sub, path) &&
           CCurrentUserRegAccess(path).WriteMultiString(name, values);
}

bool DeletePerPrinterUserValue(HANDLE printer, const std::u16string& sub,
                               const std::u16string& name)
{
    std::u16string path;
    return BuildPath(printer, sub, path) && CCurrentUserRegAccess(path).DeleteValue(name);
}

std::u16string BuildFavoriteSubKey(const std::u16string& name)
{
    // Hexadecimal digits contain no backslash, which in a raw name would split it into further key
    // levels.
    return u"Favorite\\" + WideToHex4(name);
}

std::vector<std::u16string> ListPrinterUserKeys(HANDLE printer)
{
    return ListChildKeys(GetDriverRegistryKey(printer));
}

bool DeleteStaleLocalPrinterKeys(HANDLE printer, const std::vector<std::u16string>& prnIds)
{
    // The children are opened and deleted relative to this one handle, hence the full access.
    CRegKeyOwner parent;
    if (Internal::OpenUserKey(GetDriverRegistryKey(printer).c_str(), KEY_ALL_ACCESS, parent) !=
        ERROR_SUCCESS)
        return true;
    bool allLocal = true;
    for (const std::u16string& id : prnIds) {
        // Set anew for each key, since `size` goes in as the capacity and comes back as the stored
        // length. A value longer than 4 bytes makes the query fail, a shorter one fails the size
        // test below; either way the key stays.
        BYTE attributes[4] = {};
        DWORD type = REG_NONE;
        DWORD size = sizeof(attributes);
        {
            // The inner block ends this owner's life before SHDeleteKeyW works on the same key.
            CRegKeyOwner key;
            if (RegOpenKeyExW(parent.Get(), id.c_str(), 0, KEY_QUERY_VALUE, key.Out()) !=
                    ERROR_SUCCESS ||
                RegQueryValueExW(key.Get(), nullptr, nullptr, &type, attributes, &size) !=
                    ERROR_SUCCESS) {
                allLocal = false;
                continue;
            }
        }
        // The flag is 0x40 and so lies in the lowest byte, which is stored first. A first byte of
        // 0x40 gets the key deleted; 0x10, a network connection, keeps it.
        if (type == REG_BINARY && size == sizeof(attributes) &&
            (attributes[0] & PRINTER_ATTRIBUTE_LOCAL) != 0)
            (void)SHDeleteKeyW(parent.Get(), id.c_str()); // one that stays is tried again
        else
            allLocal = false;
    }
    // Tells what the keys recorded, not what was removed: a failed deletion does not make it
    // false.
    return allLocal;
}

void PurgeOrphanPrinterKeys(HANDLE printer)
{
    // The keys are listed before the printers: a key that exists by then belongs to a printer
    // that had its PRNID by then, so no printer installed meanwhile can lose its key.
    const std::u16string parent = GetDriverRegistryKey(printer);
    std::vector<std::u16string> candidates = ListChildKeys(parent);
    // Leaving here spares listing and opening the printers when there is nothing to compare.
    if (candidates.empty())
        return;
    const std::optional<std::vector<std::u16string>> known = ReadKnownPrnIds();
    if (!known)
        return;
    // Key names compare as the registry compares them, without regard to ASCII case.
    std::erase_if(candidates, [&](const std::u16string& candidate) {
        return std::any_of(known->begin(), known->end(), [&](const std::u16string& id) {
            return EqualsAsciiNoCase(std::u16string_view(candidate), std::u16string_view(id));
        });
    });
    // What remains matches no known PRNID: of the keys A1 and B2 with the known PRNID a1, B2 is
    // left. The recorded attributes still decide whether it is deleted.
    if (!candidates.empty())
        (void)DeleteStaleLocalPrinterKeys(printer, candidates);
}

} // namespace Qvpf
