// The capability cache over the current user's registry and the printer's data.
#include "ui/caps/CDevCapsCache.h"

#include <array>

#include "core/storage/PerPrinterUserKey.h"
#include "core/util/CHandleOwner.h"
#include "core/util/LanguageHelpers.h"
#include "core/util/SpoolerInfo.h"
#include "core/util/TextConvert.h"
#include "ui/settings/UiQueries.h"
#include "platform/WinGdi.h"
#include "platform/WinReg.h"
#include "platform/WinSpool.h"
#include "platform/WinTime.h"

namespace Qvpf {

namespace {

// Stores capability answers as registry values in two places: below the current user's key for the
// printer, and in the printer's own data. An entry is a key holding "Result", an optional "Data"
// and an "UpdateTime"; WriteEntry and ReadEntry handle both places through CStore. A short-lived
// entry is judged by its age, a user's long-time copy by whether its stamp equals the printer's
// and, for papers, whether the form database stands still. IsUserLongTimeValid keeps the times it
// read in members, and WriteUserStamp and WriteUserFormsTime write those back, so the check has to
// come first on the same object.
constexpr char16_t kSettingsKey[] = u"DriverSettings\\Capabilities";
constexpr char16_t kPrinterDataKey[] = u"PrinterDriverData\\";
constexpr char16_t kFormsKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Forms";
constexpr char16_t kData[] = u"Data";
constexpr char16_t kResult[] = u"Result";
// Holds one of two formats: a 16-byte SYSTEMTIME in a short-lived entry, an 8-byte FILETIME in a
// long-time one. The readers test the length, so one is not taken for the other.
constexpr char16_t kUpdateTime[] = u"UpdateTime";
constexpr char16_t kFormDbTime[] = u"FormDBTime";
constexpr char16_t kPaperLangId[] = u"FormDBPaperLangID";
constexpr char16_t kBinLangId[] = u"FormDBBinLangID";
// These two must equal the capability's name plus kLongTimeSuffix, or the lists lose their
// separate keys for each language.
constexpr char16_t kPaperNames[] = u"DC_PAPERNAMES_LONGTIME";
constexpr char16_t kBinNames[] = u"DC_BINNAMES_LONGTIME";
constexpr LANGID kEnglishLanguage = 1033;

// Freshness window of a short-lived entry, in seconds within one hour.
constexpr DWORD kShortLivedSeconds = 10;

// The bytes are as the registry gave them; whoever reads one has to check type and length before
// decoding.
struct CStoredValue
{
    DWORD type = 0;
    std::vector<BYTE> bytes;
};

// One of the two stores: keys below HKEY_CURRENT_USER, or below the printer's data.
class CStore
{
public:
    virtual ~CStore() = default;
    // The value when it is at most `limit` bytes; nullopt when missing, unreadable or larger.
    [[nodiscard]] virtual std::optional<CStoredValue>
    Read(const std::u16string& key, const char16_t* name, DWORD limit) const = 0;
    virtual bool Write(const std::u16string& key, const char16_t* name, DWORD type,
                       const void* data, DWORD size) = 0;
};

// Keeps no state and opens the key anew for each call, so a temporary object is enough.
class CUserStore final : public CStore
{
public:
    std::optional<CStoredValue> Read(const std::u16string& key, const char16_t* name,
                                     DWORD limit) const override
    {
        CRegKeyOwner open;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, open.Out()) != ERROR_SUCCESS)
            return std::nullopt;
        CStoredValue value;
        DWORD size = 0;
        // The first query asks for type and size alone, so an oversized value is turned down
        // before memory is set aside for it.
        if (RegQueryValueExW(open.Get(), name, nullptr, &value.type, nullptr, &size) !=
                ERROR_SUCCESS ||
            size > limit)
            return std::nullopt;
        value.bytes.resize(size);
        if (size != 0 && RegQueryValueExW(open.Get(), name, nullptr, &value.type,
                                          value.bytes.data(), &size) != ERROR_SUCCESS)
            return std::nullopt;
        // The second query reports the bytes it really wrote. If the value shrank between the two
        // calls, the rest is cut off here; if it grew, the query failed above.
        value.bytes.resize(size);
        return value;
    }

    bool Write(const std::u16string& key, const char16_t* name, DWORD type, const void* data,
               DWORD size) override
    {
        CRegKeyOwner open;
        // Creates the key with its missing parents, so the first write of an entry needs no
        // preparation.
        if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            open.Out(), nullptr) != ERROR_SUCCESS)
            return false;
        return RegSetValueExW(open.Get(), name, 0, type, static_cast<const BYTE*>(data), size) ==
               ERROR_SUCCESS;
    }
};

// Borrows the printer handle and does not close it; the handle must outlive the store.
class CPrinterStore final : public CStore
{
public:
    explicit CPrinterStore(HANDLE printer) : m_printer(printer) {}

    std::optional<CStoredValue> Read(const std::u16string& key, const char16_t* name,
                                     DWORD limit) const override
    {
        // The prefix is added here, so callers pass the same kind of relative path to either
        // store.
        const std::u16string full = kPrinterDataKey + key;
        CStoredValue value;
        DWORD size = 0;
        // With no buffer, a value that has data answers ERROR_MORE_DATA and an empty one
        // ERROR_SUCCESS; both deliver the size.
        const DWORD asked =
            GetPrinterDataExW(m_printer, full.c_str(), name, &value.type, nullptr, 0, &size);
        if ((asked != ERROR_MORE_DATA && asked != ERROR_SUCCESS) || size > limit)
            return std::nullopt;
        value.bytes.resize(size);
        DWORD needed = 0;
        if (size != 0 && GetPrinterDataExW(m_printer, full.c_str(), name, &value.type,
                                           value.bytes.data(), size, &needed) != ERROR_SUCCESS)
            return std::nullopt;
        return value;
    }

    bool Write(const std::u16string& key, const char16_t* name, DWORD type, const void* data,
               DWORD size) override
    {
        const std::u16string full = kPrinterDataKey + key;
        // The spooler function declares its input without const, though it only reads it.
        return SetPrinterDataExW(m_printer, full.c_str(), name, type,
                                 static_cast<BYTE*>(const_cast<void*>(data)),
                                 size) == ERROR_SUCCESS;
    }

private:
    HANDLE m_printer;
};

// Lowest byte first, whatever the machine's order: 0x0102 becomes 02 01 and six zeros.
// ReadFileTime puts the bytes together the same way.
std::array<BYTE, 8> FileTimeBytes(uint64_t time)
{
    std::array<BYTE, 8> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(time >> (8 * i));
    return bytes;
}

// An 8-byte REG_BINARY FILETIME; nullopt for any other value.
std::optional<uint64_t> ReadFileTime(const CStore& store, const std::u16string& key,
                                     const char16_t* name)
{
    // The limit of 8 already turns away a 16-byte clock time; the length test below catches
    // shorter values.
    const auto value = store.Read(key, name, 8);
    if (!value || value->type != REG_BINARY || value->bytes.size() != 8)
        return std::nullopt;
    uint64_t time = 0;
    for (size_t i = 0; i < 8; ++i)
        time |= uint64_t{value->bytes[i]} << (8 * i);
    return time;
}

std::optional<DWORD> ReadResult(const CStore& store, const std::u16string& key)
{
    const auto value = store.Read(key, kResult, 4);
    if (!value || value->type != REG_DWORD || value->bytes.size() != 4)
        return std::nullopt;
    // Lowest byte first: the bytes 5, 1, 0, 0 give 5 + 256 = 261.
    return DWORD{value->bytes[0]} | DWORD{value->bytes[1]} << 8 | DWORD{value->bytes[2]} << 16 |
           DWORD{value->bytes[3]} << 24;
}

bool WriteEntry(CStore& store, const std::u16string& key, const void* data, DWORD size,
                DWORD result)
{
    // "Data" goes first, so a failure here leaves the old "Result" in place. Without data the old
    // "Data" stays: a new count of 5 over four stored items then reads as a miss, because the
    // sizes differ.
    if (data != nullptr && size != 0 && !store.Write(key, kData, REG_BINARY, data, size))
        return false;
    return store.Write(key, kResult, REG_DWORD, &result, sizeof(result));
}

// "Result", then "Data" of exactly the bytes the result calls for. A list's count is served only
// with its items, even to a count-only query: the application sizes the buffer of its next query
// by that count, and that query must find the same items or compute them all.
bool ReadEntry(const CStore& store, const std::u16string& key, void* output,
               const CapsDataBytes& bytes, DWORD& result)
{
    const std::optional<DWORD> stored = ReadResult(store, key);
    if (!stored)
        return false;
    // The stored count decides the size: 3 items of 2 bytes call for 6 bytes. An empty function
    // means no array is expected.
    const uint64_t expected = bytes ? bytes(*stored) : 0;
    // Must come before the cast to DWORD below, which would cut off a size beyond 32 bits.
    if (expected > kMaxCapsDataBytes)
        return false;
    if (expected != 0) {
        // The expected size is also the read limit, so a longer value is refused unread and a
        // shorter one fails the length test.
        const auto data = store.Read(key, kData, static_cast<DWORD>(expected));
        if (!data || data->type != REG_BINARY || data->bytes.size() != expected)
            return false;
        // Copying waits until the checks have passed. The size of the caller's buffer is not known
        // here; it must hold the expected bytes.
        if (output != nullptr)
            std::copy(data->bytes.begin(), data->bytes.end(), static_cast<BYTE*>(output));
    }
    // Set last, so a miss leaves the caller's count as it was.
    result = *stored;
    return true;
}

// UTC in units of 100 nanoseconds, the same scale as a key's last-write time, so the two can be
// compared directly.
uint64_t Now()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime;
}

std::u16string CapabilitiesKey(const std::u16string& base)
{
    return base + u"\\" + kSettingsKey;
}

// The language whose own key holds a name list, 0 for the plain key. English is listed although
// it has no file-name suffix (GetListedUiLanguageId gives 0 for it): in the plain key its names
// would replace those of a user whose language is not listed.
LANGID NameListLanguage(LANGID language)
{
    // Zero going in means the user's UI language, while zero coming out means the plain key.
    const LANGID resolved = language != 0 ? language : CachedUiLanguage();
    return resolved == kEnglishLanguage ? resolved : GetListedUiLanguageId(resolved);
}

} // namespace

std::optional<uint64_t> ReadFormDatabaseTime()
{
    CRegKeyOwner forms;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFormsKey, 0, KEY_READ, forms.Out()) != ERROR_SUCCESS)
        return std::nullopt;
    FILETIME written{};
    // The time belongs to the forms key itself and moves when a value in it is written or deleted,
    // so it serves as a version of the form list without reading any form.
    if (RegQueryInfoKeyW(forms.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, &written) != ERROR_SUCCESS)
        return std::nullopt;
    return uint64_t{written.dwHighDateTime} << 32 | written.dwLowDateTime;
}

// The time is taken once, so the printer stamps written through one object are equal, however long
// the writing takes.
CDevCapsCache::CDevCapsCache(HANDLE printer, bool printerStamps)
    : m_printer(printer), m_printerStamps(printerStamps), m_created(Now())
{}

bool CDevCapsCache::GetUserKey(std::u16string& key) const
{
    std::u16string path;
    if (!GetPerPrinterUserKey(m_printer, path))
        return false;
    CRegKeyOwner open;
    // A path alone does not prove that the key exists, so it is opened once. The caller's string
    // is filled only after that succeeds.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, open.Out()) != ERROR_SUCCESS)
        return false;
    key = std::move(path);
    return true;
}

std::u16string CDevCapsCache::GetUserEntryPath(const std::u16string& base,
                                               const std::u16string& name)
{
    return CapabilitiesKey(base) + u"\\" + name;
}

// "DC_PAPERNAMES_LONGTIME" under 1033 gives
// "DriverSettings\Capabilities_1033\DC_PAPERNAMES_LONGTIME". A name outside the two lists has one
// path for all languages.
std::u16string CDevCapsCache::GetPrinterEntryPath(const std::u16string& name, LANGID language)
{
    std::u16string path = kSettingsKey;
    if (IsLanguageDependentName(name)) {
        if (const LANGID listed = NameListLanguage(language); listed != 0)
            path += u"_" + Utf8ToWide(std::to_string(listed));
    }
    return path + u"\\" + name;
}

bool CDevCapsCache::WriteUserEntry(const std::u16string& name, const void* data, DWORD size,
                                   DWORD result, bool touch)
{
    std::u16string user;
    if (!GetUserKey(user))
        return false;
    CUserStore store;
    if (!WriteEntry(store, GetUserEntryPath(user, name), data, size, result))
        return false;
    // Renewed only after the entry is written, so a failed write does not make old contents look
    // fresh.
    if (touch)
        TouchUserEntry(name);
    return true;
}

// Says nothing about age or language; IsShortLivedFresh or IsUserLongTimeValid has to be asked
// beforehand.
bool CDevCapsCache::ReadUserEntry(const std::u16string& name, void* output,
                                  const CapsDataBytes& bytes, DWORD& result) const
{
    std::u16string user;
    if (!GetUserKey(user))
        return false;
    return ReadEntry(CUserStore(), GetUserEntryPath(user, name), output, bytes, result);
}

bool CDevCapsCache::WritePrinterEntry(const std::u16string& name, const void* data, DWORD size,
                                      DWORD result, LANGID language)
{
    CPrinterStore store(m_printer);
    return WriteEntry(store, GetPrinterEntryPath(name, language), data, size, result);
}

bool CDevCapsCache::ReadPrinterEntry(const std::u16string& name, void* output,
                                     const CapsDataBytes& bytes, DWORD& result) const
{
    // Language 0 picks the list of the current UI language, so a list written for another listed
    // language is not found here.
    return ReadEntry(CPrinterStore(m_printer), GetPrinterEntryPath(name, 0), output, bytes, result);
}

void CDevCapsCache::TouchUserEntry(const std::u16string& name)
{
    std::u16string user;
    if (!GetUserKey(user))
        return;
    SYSTEMTIME now{};
    GetSystemTime(&now);
    // The order is that of SYSTEMTIME, with the weekday third. IsShortLivedFresh picks fields by
    // these positions, so both have to change together.
    const WORD fields[] = {now.wYear, now.wMonth,  now.wDayOfWeek, now.wDay,
                           now.wHour, now.wMinute, now.wSecond,    now.wMilliseconds};
    std::array<BYTE, 16> bytes{};
    for (size_t i = 0; i < std::size(fields); ++i) {
        bytes[2 * i] = static_cast<BYTE>(fields[i]);
        bytes[2 * i + 1] = static_cast<BYTE>(fields[i] >> 8);
    }
    CUserStore store;
    (void)store.Write(GetUserEntryPath(user, name), kUpdateTime, REG_BINARY, bytes.data(),
                      static_cast<DWORD>(bytes.size()));
}

bool CDevCapsCache::IsShortLivedFresh(const std::u16string& name) const
{
    std::u16string user;
    // A name list in another language is stale however young it is, so the language is checked
    // along with the key.
    if (!LanguageMatches(name) || !GetUserKey(user))
        return false;
    const auto stored = CUserStore().Read(GetUserEntryPath(user, name), kUpdateTime, 16);
    if (!stored || stored->type != REG_BINARY || stored->bytes.size() != 16)
        return false;
    const auto field = [&](size_t i) {
        return static_cast<WORD>(stored->bytes[2 * i] | stored->bytes[2 * i + 1] << 8);
    };
    SYSTEMTIME now{};
    // UTC like the stored time, so a change of time zone or summer time does not shift the age.
    GetSystemTime(&now);
    // Field 2, the weekday, is skipped because the date fixes it. Demanding the same hour keeps
    // the subtraction below within one hour, at the price that an entry of 10:59:58 is already
    // stale at 11:00:01.
    if (field(0) != now.wYear || field(1) != now.wMonth || field(3) != now.wDay ||
        field(4) != now.wHour)
        return false;
    // Unsigned on purpose: a stored time ahead of now is a huge difference, never fresh.
    const DWORD elapsed =
        (DWORD{now.wMinute} * 60 + now.wSecond) - (DWORD{field(5)} * 60 + field(6));
    // Stored at 5:55 past the hour, which is 355 seconds, an entry is fresh at 6:04 (364, so 9
    // seconds old) and stale at 6:06 (11 seconds).
    return elapsed <= kShortLivedSeconds;
}

bool CDevCapsCache::LanguageMatches(const std::u16string& name) const
{
    const bool paper = IsPaperEntryName(name);
    // Names outside the two groups carry no language. Each group shares one recorded language, so
    // writing it speaks for the group's entries together.
    if (!paper && !IsBinEntryName(name))
        return true;
    std::u16string user;
    if (!GetUserKey(user))
        return false;
    // Stays 0 when nothing usable is recorded, which does not match a real UI language and so
    // makes the entry stale.
    DWORD language = 0;
    if (const auto stored =
            CUserStore().Read(CapabilitiesKey(user), paper ? kPaperLangId : kBinLangId, 4);
        stored && stored->bytes.size() == 4)
        language = DWORD{stored->bytes[0]} | DWORD{stored->bytes[1]} << 8 |
                   DWORD{stored->bytes[2]} << 16 | DWORD{stored->bytes[3]} << 24;
    return language == CachedUiLanguage();
}

bool CDevCapsCache::IsUserLongTimeValid(const std::u16string& userKey, const std::u16string& name,
                                        bool checkForms)
{
    // Cleared first, so that without a readable printer stamp WriteUserStamp has nothing to write.
    m_printerStamp = 0;
    const CUserStore user;
    const std::optional<uint64_t> userStamp =
        ReadFileTime(user, GetUserEntryPath(userKey, name), kUpdateTime);
    const bool userOk = userStamp.has_value() && LanguageMatches(name);
    const std::optional<uint64_t> printerStamp =
        ReadFileTime(CPrinterStore(m_printer), GetPrinterEntryPath(name, 0), kUpdateTime);
    // Kept even when the user's copy is stale: the copy rebuilt afterwards has to carry this very
    // stamp.
    if (printerStamp)
        m_printerStamp = *printerStamp;
    // Equality, not order: a copy made against any other printer stamp is stale, whether that
    // stamp is older or newer.
    bool valid = userOk && printerStamp && *userStamp == *printerStamp;
    // The forms are looked at only when the stamps agree; otherwise the two members keep what an
    // earlier check left in them.
    if (checkForms && valid) {
        // Assumes the worst until the form time has been read and found to be past, so a failed
        // read also leaves the flag set.
        m_formsClockAhead = true;
        m_pendingFormsTime = 0;
        const uint64_t userForms =
            ReadFileTime(user, CapabilitiesKey(userKey), kFormDbTime).value_or(0);
        valid = false;
        if (const auto forms = ReadFormDatabaseTime(); forms && Now() > *forms) {
            m_formsClockAhead = false;
            valid = userForms == *forms;
            // Remembered only on a mismatch, for WriteUserFormsTime to record once the entries are
            // rebuilt.
            if (!valid)
                m_pendingFormsTime = *forms;
        }
    }
    return valid;
}

bool CDevCapsCache::PrinterFormsUnchanged()
{
    // This time lies beside the entries in the plain settings key, one for the printer, not in a
    // key of its own for each entry. If it is missing, the forms count as changed and the clock
    // flag is left alone.
    const auto stored = ReadFileTime(CPrinterStore(m_printer), kSettingsKey, kFormDbTime);
    if (!stored)
        return false;
    m_formsClockAhead = true;
    if (const auto forms = ReadFormDatabaseTime(); forms && Now() > *forms) {
        m_formsClockAhead = false;
        // Any difference counts as a change, even a form time older than the stored one.
        return *stored == *forms;
    }
    return false;
}

// The language must be the one given to WritePrinterEntry, or the stamp of a name list lands in
// another language's key.
bool CDevCapsCache::WritePrinterStamp(const std::u16string& name, LANGID language)
{
    if (!m_printerStamps)
        return true;
    const auto bytes = FileTimeBytes(m_created);
    CPrinterStore store(m_printer);
    return store.Write(GetPrinterEntryPath(name, language), kUpdateTime, REG_BINARY, bytes.data(),
                       8);
}

void CDevCapsCache::WriteUserStamp(const std::u16string& name)
{
    std::u16string user;
    // Zero means that no printer stamp was read. Writing the printer's stamp instead of the
    // present time is what makes the next comparison come out equal.
    if (m_printerStamp == 0 || !GetUserKey(user))
        return;
    const auto bytes = FileTimeBytes(m_printerStamp);
    CUserStore store;
    (void)store.Write(GetUserEntryPath(user, name), kUpdateTime, REG_BINARY, bytes.data(), 8);
}

bool CDevCapsCache::WritePrinterFormsTime()
{
    // Reads the time at the moment of writing, unlike WriteUserFormsTime, which uses the time seen
    // by the check.
    const auto forms = ReadFormDatabaseTime();
    if (!forms)
        return false;
    const auto bytes = FileTimeBytes(*forms);
    CPrinterStore store(m_printer);
    return store.Write(kSettingsKey, kFormDbTime, REG_BINARY, bytes.data(), 8);
}

void CDevCapsCache::WriteUserFormsTime()
{
    std::u16string user;
    // Nothing is pending unless a forms check found a difference. Recording the time seen then
    // means that forms changed during the rebuild still show up as a mismatch next time.
    if (m_pendingFormsTime == 0 || !GetUserKey(user))
        return;
    const auto bytes = FileTimeBytes(m_pendingFormsTime);
    CUserStore store;
    (void)store.Write(CapabilitiesKey(user), kFormDbTime, REG_BINARY, bytes.data(), 8);
}

void CDevCapsCache::WriteUserLanguage(WORD capability)
{
    std::u16string user;
    if (!GetUserKey(user))
        return;
    const DWORD language = CachedUiLanguage();
    // A language id has 16 bits, so the upper two bytes are zero: 1033, or 0x0409, is stored as 09
    // 04 00 00, the order LanguageMatches reads.
    const BYTE bytes[] = {static_cast<BYTE>(language), static_cast<BYTE>(language >> 8), 0, 0};
    CUserStore store;
    // A capability in neither group records nothing, as its entries are not tied to a language.
    if (IsPaperCapability(capability))
        (void)store.Write(CapabilitiesKey(user), kPaperLangId, REG_BINARY, bytes, 4);
    else if (IsBinCapability(capability))
        (void)store.Write(CapabilitiesKey(user), kBinLangId, REG_BINARY, bytes, 4);
}

bool CDevCapsCache::IsLocalPrinter() const
{
    PrinterInfoBuffer info{{}, m_printer, 4};
    // The level 4 asked for here has to agree with the PRINTER_INFO_4W read below. A failed query
    // counts as not local.
    if (!LoadPrinterInfo(info))
        return false;
    return (info.As<PRINTER_INFO_4W>()->Attributes & PRINTER_ATTRIBUTE_LOCAL) != 0;
}

bool CDevCapsCache::IsPaperEntryName(const std::u16string& name)
{
    // A prefix test, so it covers the short-lived and the long-time names alike, such as
    // "DC_PAPERS" and "DC_PAPERS_LONGTIME".
    return name.starts_with(u"DC_PAPER");
}

bool CDevCapsCache::IsBinEntryName(const std::u16string& name)
{
    return name.starts_with(u"DC_BIN");
}

// Has to agree with IsPaperEntryName: this one chooses which language value is written, the other
// which one is checked. The bin pair is bound the same way.
bool CDevCapsCache::IsPaperCapability(WORD capability)
{
    return capability == DC_PAPERS || capability == DC_PAPERSIZE || capability == DC_PAPERNAMES;
}

bool CDevCapsCache::IsBinCapability(WORD capability)
{
    return capability == DC_BINS || capability == DC_BINNAMES;
}

bool CDevCapsCache::IsLanguageDependentName(const std::u16string& name)
{
    // Compares the whole long-time name, so plain "DC_PAPERNAMES" does not count, nor do paper
    // sizes or bin numbers, which read the same in any language.
    return name == kPaperNames || name == kBinNames;
}

} // namespace Qvpf
