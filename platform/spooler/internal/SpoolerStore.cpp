// Printers and drivers read from and written to the registry, printer handles, DEVMODE checks.
#include "platform/spooler/internal/SpoolerStore.h"

#include <cstring>
#include <mutex>
#include <set>

#include "platform/WinSystem.h"
#include "platform/base/NoDestructor.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/registry/internal/RegistryStore.h"

namespace QvPlatform {
namespace {

// Turns the printer and driver keys of the machine hive into records and back, and resolves open
// printer handles to their records. OpenedPrinter and ReadDriver keep what they last read together
// with the hive's generation and parse the keys again only when it has moved. DEVMODE blocks,
// whether a printer's default or one from the user's hive, are checked against their own size
// fields when read. Permission to list or use printers is held in memory only and goes back to its
// defaults when the machine is reset.
DWORD DwordOf(const CHiveValue* value, DWORD fallback)
{
    // Only the length is checked, not the registry type; of a longer value the first four bytes
    // count.
    if (value == nullptr || value->data.size() < 4)
        return fallback;
    const auto& d = value->data;
    // The bytes are little-endian: 01 02 00 00 gives 513. The top byte is widened first because
    // from 0x80 up it would not fit a signed int after the shift.
    return d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<DWORD>(d[3]) << 24);
}

// An absent value and an empty one both give an empty text, so callers cannot tell them apart.
std::u16string TextOf(const CHiveKey& key, std::u16string_view name)
{
    const CHiveValue* value = key.FindValue(name);
    return value ? RegText(*value) : std::u16string();
}

// Reads what SavePrinter writes, under the same value names. Missing numbers become 0, except the
// priority, which becomes 1.
CPrinterRecord PrinterOf(const CHiveKey& key)
{
    CPrinterRecord p;
    p.keyId = key.id;
    // The key's own name is what counts; the Name value stored beside it is not read.
    p.name = key.name;
    p.driver = TextOf(key, u"Printer Driver");
    p.port = TextOf(key, u"Port");
    p.shareName = TextOf(key, u"Share Name");
    p.location = TextOf(key, u"Location");
    p.comment = TextOf(key, u"Description");
    p.printProcessor = TextOf(key, u"Print Processor");
    p.datatype = TextOf(key, u"Datatype");
    p.parameters = TextOf(key, u"Parameters");
    p.separatorFile = TextOf(key, u"Separator File");
    p.attributes = DwordOf(key.FindValue(u"Attributes"), 0);
    p.priority = DwordOf(key.FindValue(u"Priority"), 1);
    p.defaultPriority = DwordOf(key.FindValue(u"Default Priority"), 0);
    p.startTime = DwordOf(key.FindValue(u"Start Time"), 0);
    p.untilTime = DwordOf(key.FindValue(u"Until Time"), 0);
    p.status = DwordOf(key.FindValue(u"Status"), 0);
    // A malformed block leaves the record without a default DEVMODE; bytes after a valid one are
    // dropped.
    if (const CHiveValue* dm = key.FindValue(u"Default DevMode"))
        if (auto bytes = DevModeBytes(dm->data))
            p.defaultDevMode.assign(bytes->begin(), bytes->end());
    if (p.printProcessor.empty())
        p.printProcessor = kPrintProcessor;
    if (p.datatype.empty())
        p.datatype = u"RAW";
    return p;
}

// Denials go by the id of the printer's key, not by its name.
struct CSecurityState
{
    std::mutex lock;
    bool mayList = true;
    std::set<uint64_t> deniedPrinters; // key ids
};

CSecurityState& Security()
{
    // Lives to process exit, as the other facilities' state.
    static QvPlatform::NoDestructor<CSecurityState> state(QvPlatform::kSetUp,
                                                          [](CSecurityState* s) {
                                                              // The hook is registered once, when the state is
                                                              // first used. It may hold the bare pointer because
                                                              // the state is never destroyed.
                                                              OnMachineReset([s] {
                                                                  std::lock_guard guard(s->lock);
                                                                  s->mayList = true;
                                                                  s->deniedPrinters.clear();
                                                              });
                                                          });
    return *state;
}

} // namespace

// A backslash would split the name into several key levels, so a printer could reach into another
// one's key.
bool IsValidPrinterName(std::u16string_view name)
{
    return !name.empty() && name.find_first_of(u"\\,") == std::u16string_view::npos;
}

// Joins the parts without checking them, so the printer name should have passed
// IsValidPrinterName. The sub key may itself be a path of several levels.
std::u16string PrinterKeyPath(std::u16string_view printer, std::u16string_view subKey)
{
    std::u16string path(kPrintersKey);
    path += u'\\';
    path += printer;
    if (!subKey.empty()) {
        path += u'\\';
        path += subKey;
    }
    return path;
}

// Empty for an invalid name as well as for a printer that does not exist. The record is filled
// inside the read and holds copies, so it stays usable after the hive changes.
std::optional<CPrinterRecord> ReadPrinter(std::u16string_view name)
{
    if (!IsValidPrinterName(name))
        return std::nullopt;
    std::optional<CPrinterRecord> printer;
    (void)MachineHive()->Read([&](const CHiveKey& root) -> LONG {
        const CHiveKey* printers = FindKeyAtPath(root, kPrintersKey);
        const CHiveKey* key = printers ? printers->FindSubKey(name) : nullptr;
        if (key != nullptr)
            printer = PrinterOf(*key);
        return ERROR_SUCCESS;
    });
    return printer;
}

// A machine without the printers key gives an empty list, not an error.
std::vector<CPrinterRecord> ReadPrinters()
{
    std::vector<CPrinterRecord> printers;
    (void)MachineHive()->Read([&](const CHiveKey& root) -> LONG {
        if (const CHiveKey* key = FindKeyAtPath(root, kPrintersKey))
            for (const auto& sub : key->subKeys) // kept sorted by name
                printers.push_back(PrinterOf(*sub));
        return ERROR_SUCCESS;
    });
    return printers;
}

// Null when the name is empty, the driver is missing or the hive cannot be read. The returned
// record is shared and constant: it stays valid for its holder when another driver takes the
// single cache slot.
std::shared_ptr<const CDriverRecord> ReadDriver(std::u16string_view name)
{
    if (name.empty())
        return nullptr;
    // The last driver read, kept while the hive is unchanged: a job asks for its driver often.
    struct CLastDriver
    {
        std::mutex lock;
        std::u16string name;
        uint64_t generation = 0;
        std::shared_ptr<const CDriverRecord> driver;
    };
    static NoDestructor<CLastDriver> last;
    // Held through the whole read, so that the name, generation and record in the slot belong
    // together.
    std::lock_guard guard(last->lock);
    // Generation 0 stands for nothing read yet and forces a read under the new name. The
    // comparison is exact, so the same name in another case costs only one more read.
    if (last->name != name) {
        last->name = name;
        last->generation = 0;
    }
    std::shared_ptr<const CDriverRecord>& driver = last->driver;
    const LONG status =
        MachineHive()->ReadIfChanged(last->generation, [&](const CHiveKey& root) -> LONG {
            // Dropped before the lookup, so that a driver not found leaves null rather than the
            // previous record.
            driver.reset();
            const CHiveKey* drivers = FindKeyAtPath(root, kDriversKey);
            const CHiveKey* key = drivers ? drivers->FindSubKey(name) : nullptr;
            if (key == nullptr)
                return ERROR_SUCCESS;
            CDriverRecord d;
            d.name = key->name;
            d.version = DwordOf(key->FindValue(u"Version"), 3);
            d.monitor = TextOf(*key, u"Monitor");
            d.datatype = TextOf(*key, u"Datatype");
            // A declared file is kept as its full path; an empty name has none.
            auto fullPath = [&](std::u16string_view valueName) {
                const std::u16string file = TextOf(*key, valueName);
                return file.empty() ? std::nullopt
                                    : std::optional<std::u16string>(DriverFilePath(file));
            };
            d.driverFullPath = fullPath(u"Driver");
            d.dataFullPath = fullPath(u"Data File");
            d.configFullPath = fullPath(u"Configuration File");
            d.helpFullPath = fullPath(u"Help File");
            std::vector<std::u16string> dependentFiles;
            if (const CHiveValue* files = key->FindValue(u"Dependent Files"))
                dependentFiles = RegTexts(*files);
            // With no dependent files the field stays absent, which a caller can tell from an
            // empty text.
            if (!dependentFiles.empty()) {
                d.dependentFullPaths.emplace();
                // Each path carries its own NUL, so two files become "a", NUL, "b", NUL; the
                // terminator added when the text is packed then makes the double NUL that ends a
                // multi-string.
                for (const auto& file : dependentFiles) {
                    *d.dependentFullPaths += DriverFilePath(file);
                    *d.dependentFullPaths += u'\0';
                }
            }
            driver = std::make_shared<const CDriverRecord>(std::move(d));
            return ERROR_SUCCESS;
        });
    if (status != ERROR_SUCCESS) {
        // After a failed read the slot cannot be relied on, so the next call must read again.
        last->generation = 0;
        return nullptr;
    }
    return driver;
}

// Counterpart of PrinterOf: a new field needs the same value name in both. The printer's name
// becomes its key's name and must already be valid; the key id is not written.
LONG SavePrinter(const CPrinterRecord& p)
{
    std::vector<CHiveValue> values = {
        RegString(u"Name", p.name),
        RegString(u"Printer Driver", p.driver),
        RegString(u"Port", p.port),
        RegString(u"Share Name", p.shareName),
        RegString(u"Location", p.location),
        RegString(u"Description", p.comment),
        RegString(u"Print Processor", p.printProcessor),
        RegString(u"Datatype", p.datatype),
        RegString(u"Parameters", p.parameters),
        RegString(u"Separator File", p.separatorFile),
        RegDword(u"Attributes", p.attributes),
        RegDword(u"Priority", p.priority),
        RegDword(u"Default Priority", p.defaultPriority),
        RegDword(u"Start Time", p.startTime),
        RegDword(u"Until Time", p.untilTime),
        RegDword(u"Status", p.status),
    };
    if (!p.defaultDevMode.empty())
        values.push_back({u"Default DevMode", REG_BINARY, p.defaultDevMode});
    return WriteRegValues(*MachineHive(), PrinterKeyPath(p.name), values);
}

// A name with a backslash anywhere is taken as a path and kept; a bare "x.dll" is placed in the
// driver folder.
std::u16string DriverFilePath(std::u16string_view file)
{
    if (file.find(u'\\') != std::u16string_view::npos)
        return std::u16string(file);
    std::u16string path(kDriverFolder);
    path += u'\\';
    path += file;
    return path;
}

std::optional<std::span<const BYTE>> DevModeBytes(std::span<const BYTE> bytes)
{
    // dmSize and dmDriverExtra decide; anything shorter than the fields up to dmFields is no
    // DEVMODE.
    constexpr size_t kMinimum = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
    // Comes before the two size fields are read, since a shorter block might not even contain
    // them.
    if (bytes.size() < kMinimum)
        return std::nullopt;
    WORD size = 0, extra = 0;
    // Copied out instead of read through a DEVMODEW pointer, as the bytes may not be aligned for
    // one.
    std::memcpy(&size, bytes.data() + offsetof(DEVMODEW, dmSize), sizeof(WORD));
    std::memcpy(&extra, bytes.data() + offsetof(DEVMODEW, dmDriverExtra), sizeof(WORD));
    const size_t total = static_cast<size_t>(size) + extra;
    // With dmSize 220 and dmDriverExtra 100, a block of 400 bytes yields its first 320, while one
    // of 300 bytes is refused.
    if (size < kMinimum || total > bytes.size())
        return std::nullopt;
    return bytes.first(total);
}

// Nothing here can check the length of the memory, so the caller must vouch for dmSize plus
// dmDriverExtra readable bytes. The span refers to that memory and must not outlive it.
std::optional<std::span<const BYTE>> DevModeBytes(const DEVMODEW* devMode)
{
    if (devMode == nullptr || devMode->dmSize < offsetof(DEVMODEW, dmFields) + sizeof(DWORD))
        return std::nullopt;
    return std::span<const BYTE>(reinterpret_cast<const BYTE*>(devMode),
                                 static_cast<size_t>(devMode->dmSize) + devMode->dmDriverExtra);
}

std::vector<BYTE> ReadUserDevMode(std::u16string_view printer)
{
    CHiveValue value;
    if (ReadRegValue(*UserHive(CurrentUserName()), kUserDevModesKey, printer, value) !=
            ERROR_SUCCESS ||
        value.type != REG_BINARY)
        return {};
    // The span points into the local value, so its bytes are copied before returning. A malformed
    // block counts as none.
    auto bytes = DevModeBytes(value.data);
    return bytes ? std::vector<BYTE>(bytes->begin(), bytes->end()) : std::vector<BYTE>();
}

// Stores the bytes as given; ReadUserDevMode checks them when they are read back.
LONG WriteUserDevMode(std::u16string_view printer, std::span<const BYTE> devMode)
{
    const CHiveValue value{std::u16string(printer), REG_BINARY, {devMode.begin(), devMode.end()}};
    return WriteRegValues(*UserHive(CurrentUserName()), kUserDevModesKey, {&value, 1});
}

LONG DeleteUserDevMode(std::u16string_view printer)
{
    const LONG status = DeleteRegValue(*UserHive(CurrentUserName()), kUserDevModesKey, printer);
    // Having nothing to delete is a success, so the call may be repeated.
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

std::shared_ptr<CPrinterHandle> FindPrinterHandle(HANDLE handle)
{
    return FindHandleAs<CPrinterHandle>(handle);
}

// Refuses server handles, which have no printer behind them. The object is filled in even when the
// printer turns out to be deleted, but the record only on success.
DWORD OpenedPrinter(HANDLE handle, std::shared_ptr<CPrinterHandle>& object, CPrinterRecord& printer)
{
    object = FindPrinterHandle(handle);
    if (!object || object->server)
        return ERROR_INVALID_HANDLE;
    // Guards the handle's cached record and its generation, and the key cache that
    // OpenedPrinterKey updates within the read.
    std::lock_guard guard(object->recordLock);
    const LONG status =
        object->hive->ReadIfChanged(object->recordGeneration, [&](const CHiveKey& root) -> LONG {
            const CHiveKey* key = OpenedPrinterKey(root, *object);
            // A vanished key is remembered as an empty record, so later calls report the deletion
            // without searching again until the hive changes.
            object->record = key != nullptr ? std::optional(PrinterOf(*key)) : std::nullopt;
            return ERROR_SUCCESS;
        });
    if (status != ERROR_SUCCESS) {
        // Makes the next call read afresh instead of relying on a record whose read failed.
        object->recordGeneration = 0;
        return ERROR_PRINTER_DELETED;
    }
    if (!object->record)
        return ERROR_PRINTER_DELETED;
    printer = *object->record;
    return ERROR_SUCCESS;
}

// Must be called inside a read of the handle's own hive, since the key it returns points into that
// hive's content.
const CHiveKey* OpenedPrinterKey(const CHiveKey& root, CPrinterHandle& handle)
{
    // Every printer-data call of a driver asks for the key; it moves only with the content.
    const uint64_t generation = handle.hive->GenerationInRead();
    // Generation 0 never matches, so the key is then looked up each time.
    if (generation != 0 && generation == handle.keyGeneration)
        return handle.key;
    const CHiveKey* key = FindKeyAt(root, handle.keyPath);
    // The id must match too: a different key now at the same path is not the printer that was
    // opened, and the handle counts as orphaned.
    handle.key = key != nullptr && key->id == handle.keyId ? key : nullptr;
    handle.keyGeneration = generation;
    return handle.key;
}

// Splits a FILETIME, which counts 100-nanosecond units from 1601-01-01 in UTC, into calendar
// fields. Anything below a millisecond is cut off, not rounded.
SYSTEMTIME ToSystemTime(uint64_t fileTime)
{
    const uint64_t ms = fileTime / 10000;
    const auto days = static_cast<int64_t>(ms / 86400000);
    const uint64_t msOfDay = ms % 86400000;
    SYSTEMTIME st = {};
    st.wDayOfWeek = static_cast<WORD>((days + 1) % 7); // 1601-01-01 was a Monday
    // Civil date from a day count (proleptic Gregorian), counted from 0000-03-01 so that leap
    // days end the year; 1601-01-01 lies 134774 days before 1970-01-01, which is day 719468.
    const int64_t z = days - 134774 + 719468;
    // 146097 days make 400 Gregorian years. For 1601-01-01, z is 584694, which gives era 4 and
    // leaves day 306 of that era. As z cannot be negative here, plain division is enough.
    const int64_t era = z / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives the year within the
    // era, 0 to 399; day 306 gives 0.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are counted from March as 0, and 153 is the length of five months from March on. Day
    // 306 gives month 10, the day formula gives 1, and 10 maps to January.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the counted year that began the March before, hence the 1: 0
    // + 1600 + 1 is 1601.
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    // Even the largest file time falls near the year 60056, so the year fits a WORD.
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(msOfDay / 3600000);
    // For 3723004 ms into the day the fields come out as 1 hour, 2 minutes, 3 seconds and 4
    // milliseconds.
    st.wMinute = static_cast<WORD>(msOfDay / 60000 % 60);
    st.wSecond = static_cast<WORD>(msOfDay / 1000 % 60);
    st.wMilliseconds = static_cast<WORD>(msOfDay % 1000);
    return st;
}

// The name has the two leading backslashes of a UNC server name, and the caller's last error is
// kept even if the lookup fails.
std::u16string MachineName()
{
    WCHAR name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    const DWORD lastError = GetLastError();
    const bool known = GetComputerNameW(name, &size) != FALSE;
    SetLastError(lastError);
    return u"\\\\" + std::u16string(known ? name : u"LOCALHOST");
}

bool MayListPrinters()
{
    CSecurityState& s = Security();
    std::lock_guard guard(s.lock);
    return s.mayList;
}

void SetMayListPrinters(bool allowed)
{
    CSecurityState& s = Security();
    std::lock_guard guard(s.lock);
    s.mayList = allowed;
}

// Looks only at the denial set; whether printers may be listed is a separate setting that does not
// affect it.
bool IsPrinterAccessDenied(uint64_t keyId)
{
    CSecurityState& s = Security();
    std::lock_guard guard(s.lock);
    return s.deniedPrinters.count(keyId) != 0;
}

// Denying twice has no further effect, and only a machine reset lifts a denial.
void DenyPrinterAccessById(uint64_t keyId)
{
    CSecurityState& s = Security();
    std::lock_guard guard(s.lock);
    s.deniedPrinters.insert(keyId);
}

} // namespace QvPlatform
