// qvhost's report of uiplug.dll under both cores.
#include "tools/qvhost/UiplugReport.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/storage/PerPrinterUserKey.h"
#include "core/util/CHandleOwner.h"
#include "core/util/PrinterData.h"
#include "core/util/SpoolerInfo.h"
#include "core/util/TextConvert.h"
#include "ui/caps/CDevCapsHandler.h"
#include "ui/process/HostDetection.h"
#include "ui/process/UiCallTrace.h"
#include "platform/WinReg.h"
#include "platform/WinOemUI.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuProcess.h"
#include "platform/emu/EmuUiDriver.h"
#include "tools/qvhost/SampleUiDriver.h"
#include "tools/sample/SamplePrinter.h"

namespace QvHost {
namespace {

// Prints the calls recorded since the list was last cleared, then empties it, so that the next
// section does not show them again.
void ShowCalls(QvEmu::CUiDriver& driver)
{
    for (const QvEmu::CUiCall& call : driver.Calls())
        std::printf("    %s(%s) -> %s\n", call.name.c_str(), call.arguments.c_str(),
                    call.result.c_str());
    driver.ClearCalls();
}

// A printer-data value as one line's text: a string, a DWORD, or the size of anything else.
std::string ValueText(const PRINTER_ENUM_VALUESW& value)
{
    // The four bytes are joined lowest first: 02 01 00 00 gives 2 | 256 = 258. The top byte is
    // cast to DWORD before its shift, because as an int a byte of 0x80 or more would reach the
    // sign bit.
    if (value.dwType == REG_DWORD && value.cbData == 4)
        return std::to_string(value.pData[0] | value.pData[1] << 8 | value.pData[2] << 16 |
                              static_cast<DWORD>(value.pData[3]) << 24);
    // cbData counts bytes and includes the terminator: a stored "A4" has 6 bytes, and 6 / 2 - 1 =
    // 2 characters are kept. Asking for at least 2 bytes keeps that subtraction from wrapping
    // round on an empty value, which reads "0 bytes" instead.
    if (value.dwType == REG_SZ && value.cbData >= 2)
        return "\"" +
               Qvpf::WideToUtf8(std::u16string(reinterpret_cast<const char16_t*>(value.pData),
                                               value.cbData / 2 - 1)) +
               "\"";
    return std::to_string(value.cbData) + " bytes";
}

// The values of a printer-data key, in creation order; empty when it has none.
std::vector<BYTE> PrinterDataValues(HANDLE printer, const std::u16string& key, DWORD& count)
{
    count = 0;
    DWORD needed = 0;
    // First call of two: without a buffer it only reports the size needed, and ERROR_MORE_DATA
    // says that there is something to fetch. Any other result gives an empty vector.
    if (EnumPrinterDataExW(printer, key.c_str(), nullptr, 0, &needed, &count) != ERROR_MORE_DATA)
        return {};
    std::vector<BYTE> buffer(needed);
    // The filled buffer starts with count records whose name and data pointers lead into the same
    // buffer. Returning the vector hands over its storage without copying it, so the pointers hold
    // for as long as the caller keeps the vector. On failure count goes back to 0, because callers
    // loop on count and not on the buffer's size.
    if (EnumPrinterDataExW(printer, key.c_str(), buffer.data(), needed, &needed, &count) !=
        ERROR_SUCCESS)
        count = 0;
    return buffer;
}

// Each value of a printer-data key as "name = value", then each sub key with its value count.
std::vector<std::string> PrinterDataLines(HANDLE printer, const std::u16string& key)
{
    std::vector<std::string> lines;
    DWORD count = 0;
    const std::vector<BYTE> buffer = PrinterDataValues(printer, key, count);
    const auto* values = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        lines.push_back(Qvpf::WideToUtf8(values[i].pValueName) + " = " + ValueText(values[i]));
    DWORD needed = 0;
    if (EnumPrinterKeyW(printer, key.c_str(), nullptr, 0, &needed) != ERROR_MORE_DATA)
        return lines;
    std::u16string keys(needed / 2, u'\0');
    if (EnumPrinterKeyW(printer, key.c_str(), keys.data(), needed, &needed) != ERROR_SUCCESS)
        return lines;
    // The names follow one another, each with its terminator, up to an empty one: for "Ab", "C"
    // the pointer moves on by 3, then by 2, and stops at the closing null.
    for (const char16_t* sub = keys.c_str(); *sub != 0;) {
        const std::u16string name(sub);
        DWORD subCount = 0;
        (void)PrinterDataValues(printer, key + u"\\" + name, subCount);
        lines.push_back(Qvpf::WideToUtf8(name) + "\\ (" + std::to_string(subCount) + " values)");
        sub += name.size() + 1;
    }
    return lines;
}

// The printer data of the user interface's initialisation: its own values, then the settings
// store kind 7 saves. All but the printer's identity are deleted first, so that a machine kept
// from an earlier run shows what this initialisation wrote.
constexpr const char16_t* kInitializationValues[] = {
    u"PRNID",
    u"UserEntrySubPath",
    u"LogEnablerFileName",
    u"CustomizedDriver",
    u"ResourseStringdll",
    u"OEMJobAccountMode",
    u"OEMJobAccountInfo",
};

void ShowInitialization(QvEmu::CUiDriver& driver)
{
    // A separate handle with full access does the deleting. If it cannot be opened, nothing is
    // deleted and the report goes on, so the values printed below may then come from an earlier
    // run.
    const Qvpf::CPrinterHandle admin = Qvpf::OpenPrinterWithFullAccess(driver.Printer());
    for (const char16_t* name : kInitializationValues)
        if (admin && std::u16string_view(name) != u"PRNID")
            (void)Qvpf::DeletePrinterDataValue(admin.Get(), u"", name);
    const HRESULT hr = driver.PrinterEvent(PRINTER_EVENT_INITIALIZE);
    driver.ClearCalls();
    std::printf("  PrinterEvent INITIALIZE -> %s; the printer data it wrote:\n",
                hr == S_OK ? "S_OK" : "failed");
    const std::vector<std::string> lines = PrinterDataLines(driver.Printer(), u"PrinterDriverData");
    // Goes by the table and not by the lines read, so the order is fixed and an absent value still
    // gets a row, "(not written)". The prefix ends in " = " so that a name cannot match a longer
    // one that starts with it.
    for (const char16_t* name : kInitializationValues) {
        const std::string prefix = Qvpf::WideToUtf8(name) + " = ";
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [&](const std::string& l) { return l.starts_with(prefix); });
        std::printf("    %s\n",
                    line != lines.end() ? line->c_str() : (prefix + "(not written)").c_str());
    }
    // The settings' own keys.
    for (const std::string& line : lines)
        if (line.ends_with(" values)"))
            std::printf("    %s\n", line.c_str());
}

// A cache value as text: a DWORD, else its bytes in hexadecimal (the first 16 of a longer one).
std::string CacheValueText(DWORD type, const BYTE* data, DWORD size)
{
    // A four-byte REG_DWORD is joined lowest byte first, as in ValueText. Everything else, strings
    // included, takes the hexadecimal form: the bytes 01 02 FF read "3 bytes 01 02 FF".
    if (type == REG_DWORD && size == 4)
        return std::to_string(data[0] | data[1] << 8 | data[2] << 16 |
                              static_cast<DWORD>(data[3]) << 24);
    std::string text = std::to_string(size) + " bytes";
    for (DWORD i = 0; i < size && i < 16; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof(hex), " %02X", data[i]);
        text += hex;
    }
    return text + (size > 16 ? " ..." : "");
}

// Every value below a per-user key, as "path\name = value", in the registry's order.
void UserCacheLines(const std::u16string& path, const std::string& shown,
                    std::vector<std::string>& lines)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        BYTE data[4096];
        // nameSize and size go in as capacities and come back as lengths, so they are set anew for
        // each call; otherwise a short value would leave too little room for the next. The loop
        // ends at the first call that does not succeed, normally when i has passed the last value.
        DWORD nameSize = 256, type = 0, size = sizeof(data);
        if (RegEnumValueW(key, i, name, &nameSize, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        lines.push_back(shown + "\\" + Qvpf::WideToUtf8(name) + " = " +
                        CacheValueText(type, data, size));
    }
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        DWORD nameSize = 256;
        if (RegEnumKeyExW(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        // The recursion comes after the value loop, so a key's own values precede those of its sub
        // keys. path follows the real registry path and shown the short label, both growing by the
        // same name; key stays open until its whole subtree is read.
        UserCacheLines(path + u"\\" + name, shown + "\\" + Qvpf::WideToUtf8(name), lines);
    }
    RegCloseKey(key);
}

// Every value below the printer's capability keys ("Capabilities" and its language variants).
void PrinterCacheLines(HANDLE printer, std::vector<std::string>& lines)
{
    // Two levels are read below this base: the keys whose names start with "Capabilities", and the
    // direct sub keys of those. A printer without the base key adds no lines.
    const std::u16string base = u"PrinterDriverData\\DriverSettings";
    DWORD needed = 0;
    if (EnumPrinterKeyW(printer, base.c_str(), nullptr, 0, &needed) != ERROR_MORE_DATA)
        return;
    std::u16string keys(needed / 2, u'\0');
    if (EnumPrinterKeyW(printer, base.c_str(), keys.data(), needed, &needed) != ERROR_SUCCESS)
        return;
    for (const char16_t* sub = keys.c_str(); *sub != 0;
         sub += std::u16string_view(sub).size() + 1) {
        const std::u16string top(sub);
        if (!top.starts_with(u"Capabilities"))
            continue;
        // The key itself heads the list, so its own values are printed before those of its
        // entries, and also when the enumeration below finds no sub keys.
        std::vector<std::u16string> paths = {top};
        DWORD more = 0;
        if (EnumPrinterKeyW(printer, (base + u"\\" + top).c_str(), nullptr, 0, &more) ==
            ERROR_MORE_DATA) {
            std::u16string entries(more / 2, u'\0');
            if (EnumPrinterKeyW(printer, (base + u"\\" + top).c_str(), entries.data(), more,
                                &more) == ERROR_SUCCESS)
                for (const char16_t* e = entries.c_str(); *e != 0;
                     e += std::u16string_view(e).size() + 1)
                    paths.push_back(top + u"\\" + e);
        }
        for (const std::u16string& path : paths) {
            DWORD count = 0;
            const std::vector<BYTE> buffer = PrinterDataValues(printer, base + u"\\" + path, count);
            const auto* values = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(buffer.data());
            for (DWORD i = 0; i < count; ++i)
                lines.push_back(
                    "printer: " + Qvpf::WideToUtf8(path) + "\\" +
                    Qvpf::WideToUtf8(values[i].pValueName) + " = " +
                    CacheValueText(values[i].dwType, values[i].pData, values[i].cbData));
        }
    }
}

// Takes a snapshot of both stores as text, the printer's first; without a per-user key only the
// printer's lines come back. Callers compare two snapshots to see whether a query wrote, and
// HasResult and ShowUserCopies search for the "printer: " and "user: " labels, so a change to the
// line format has to be made there too.
std::vector<std::string> CacheLines(HANDLE printer)
{
    std::vector<std::string> lines;
    PrinterCacheLines(printer, lines);
    if (std::u16string user; Qvpf::GetPerPrinterUserKey(printer, user))
        UserCacheLines(user + u"\\DriverSettings\\Capabilities", "user: Capabilities", lines);
    return lines;
}

// Each index the plug-in answers under the core, asked as an application asks for a count, with
// where the answer came from: the core (left to it), a computation (the query wrote the cache,
// or the capability keeps none), or the stored long-time or short-lived entry; then the cache after
// the initialisation's refresh and these queries.
void ShowCapabilities(QvEmu::CUiDriver& driver, bool postScript)
{
    std::printf("  DeviceCapabilities of the plug-in's indexes (count-only):\n");
    constexpr WORD kUncached[] = {DC_TRUETYPE, DC_ORIENTATION, DC_NUP};
    for (WORD index = 1; index <= DC_MEDIATYPES; ++index) {
        if (!Qvpf::IsCapabilityAnswered(index, postScript))
            continue;
        // Has to be taken before the query: it shows which entries the query could find and,
        // compared with a second snapshot, whether the query wrote.
        const std::vector<std::string> before = CacheLines(driver.Printer());
        const DWORD answer = driver.Capability(index, nullptr);
        const bool wrote = CacheLines(driver.Printer()) != before;
        // The last recorded call is taken as the query just made, so it must be read before
        // ClearCalls empties the list. A result starting with E_NOTIMPL counts as the plug-in
        // leaving the answer to the core.
        const bool core = driver.Calls().back().result.starts_with("E_NOTIMPL");
        driver.ClearCalls();
        const bool uncached =
            std::find(std::begin(kUncached), std::end(kUncached), index) != std::end(kUncached) ||
            index == DC_COLLATE;
        // The backslashes on both sides make the entry match as a whole key name:
        // "\DC_BINS\Result" is not found in "\DC_BINS_LONGTIME\Result". A line from either store
        // counts.
        const auto stored = [&](const std::string& entry) {
            const std::string key = "\\" + entry + "\\Result";
            return std::any_of(before.begin(), before.end(), [&](const std::string& line) {
                return line.find(key) != std::string::npos;
            });
        };
        const std::string name = Qvpf::CapabilityName(index);
        // Without a stored form-database time the paper entries are never read.
        const bool paper = name.starts_with("DC_PAPER");
        const bool formsKept =
            std::any_of(before.begin(), before.end(), [](const std::string& line) {
                return line.find("\\FormDBTime = ") != std::string::npos;
            });
        // The order of the cases matters. An answer that changed the cache was computed, whatever
        // entries existed before; of the stored ones the long-time entry is tried first. With
        // DC_PAPERS_LONGTIME stored but no FormDBTime line, that entry is passed over, and the
        // answer reads "short-lived" if the plain DC_PAPERS entry exists, else "computed".
        const char* from = core                ? "left to the core"
                           : wrote || uncached ? "computed"
                           : stored(name + "_LONGTIME") && (!paper || formsKept) ? "long-time"
                           : stored(name)                                        ? "short-lived"
                                                                                 : "computed";
        // The cast to int32_t comes first so that 0xFFFFFFFF prints as -1 even where long has 64
        // bits.
        std::printf("    %-18s %-10ld %s\n", Qvpf::CapabilityName(index),
                    static_cast<long>(static_cast<int32_t>(answer)), from);
    }
    const std::vector<std::string> lines = CacheLines(driver.Printer());
    std::printf("  the capability cache (%zu values):\n", lines.size());
    for (const std::string& line : lines)
        std::printf("    %s\n", line.c_str());
}

// Whether the lines hold the entry's "Result" in the store the prefix names ("printer: ", "user:
// ").
bool HasResult(const std::vector<std::string>& lines, const std::string& store,
               const std::string& entry)
{
    const std::string key = "\\" + entry + "\\Result = ";
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.starts_with(store) && line.find(key) != std::string::npos;
    });
}

// The same indexes once the user has a key of their own, as the user's first saved setting makes
// it: each asked three times in a row (count-only), with where each answer came from; then the
// user's entries these queries wrote.
void ShowUserCopies(QvEmu::CUiDriver& driver, bool postScript)
{
    const HANDLE printer = driver.Printer();
    std::u16string key;
    // The path in key is needed only to make the key; CacheLines asks for it again on each
    // snapshot. Without the key there can be no user entries to report, so the section ends here.
    if (!Qvpf::GetPerPrinterUserKey(printer, key) || !Qvpf::EnsurePerPrinterUserKey(printer, key)) {
        std::printf("  the user's key cannot be made\n");
        return;
    }
    // Paper entries are served only while the form database's time can be read.
    const bool forms = Qvpf::ReadFormDatabaseTime().has_value();
    std::printf("  with the user's own key, each index asked three times%s:\n",
                forms ? "" : " (no form database key: paper answers are computed)");
    for (WORD index = 1; index <= DC_MEDIATYPES; ++index) {
        if (!Qvpf::IsCapabilityAnswered(index, postScript))
            continue;
        const std::string name = Qvpf::CapabilityName(index);
        // Kept printer-wide only, or never kept.
        const bool printerWide = index == DC_ENUMRESOLUTIONS || index == DC_COLORDEVICE;
        const bool uncached = index == DC_TRUETYPE || index == DC_ORIENTATION || index == DC_NUP ||
                              index == DC_COLLATE;
        const bool paper = name.starts_with("DC_PAPER");
        std::string row;
        // Each ask has its own snapshot, so the second sees what the first one wrote. An index
        // with a count of 5 that is computed once and then kept for the user reads "5 computed, 5
        // user's long-time copy, 5 user's long-time copy".
        for (int ask = 0; ask < 3; ++ask) {
            const std::vector<std::string> before = CacheLines(printer);
            const DWORD answer = driver.Capability(index, nullptr);
            const bool wrote = CacheLines(printer) != before;
            const bool core = driver.Calls().back().result.starts_with("E_NOTIMPL");
            driver.ClearCalls();
            // A printer-wide index is looked up in the printer's store alone, and an answer that
            // wrote nothing and has no long-time entry there is put down as short-lived. The
            // others are looked up in the user's store, long-time entry first, and "computed" is
            // what remains when neither entry was there before the ask.
            const char* from =
                core                                     ? "left to the core"
                : wrote || uncached || (paper && !forms) ? "computed"
                : printerWide ? (HasResult(before, "printer: ", name + "_LONGTIME") ? "long-time"
                                                                                    : "short-lived")
                : HasResult(before, "user: ", name + "_LONGTIME") ? "user's long-time copy"
                : HasResult(before, "user: ", name)               ? "short-lived"
                                                                  : "computed";
            row +=
                (ask == 0 ? "" : ", ") + std::to_string(static_cast<int32_t>(answer)) + " " + from;
        }
        std::printf("    %-18s %s\n", name.c_str(), row.c_str());
    }
    std::vector<std::string> user;
    for (const std::string& line : CacheLines(printer))
        if (line.starts_with("user: "))
            user.push_back(line);
    std::printf("  the user's capability entries (%zu values):\n", user.size());
    for (const std::string& line : user)
        std::printf("    %s\n", line.c_str());
}

// A sheet asked for user defaults under a window chain whose title is the print UI's
// printing-defaults title.
void ShowHostKind(std::u16string_view printerName, std::u16string_view driverName)
{
    const std::u16string title = std::u16string(printerName) + u" Printing Defaults";
    QvEmu::CWindowSpec window;
    window.text = u"Print Server Properties";
    // One spec is reused for three windows, each new window becoming the parent of the next:
    // "Print Server Properties", below it the printing-defaults title, below that the "Advanced"
    // sheet that is tested.
    window.parent = QvEmu::AddWindow(window);
    window.text = title;
    window.parent = QvEmu::AddWindow(window);
    window.text = u"Advanced";
    const HWND sheet = QvEmu::AddWindow(window);
    // Gives match a defined value should the detection set none. It prints as "not matched", like
    // every value but the two named below.
    int32_t match = Qvpf::kTitleNotTested;
    const int32_t host = Qvpf::DetectUiHost(sheet, driverName, 1, match);
    std::printf("  host kind of a document sheet for user defaults under \"%s\": %d (%s), "
                "title %s\n",
                Qvpf::WideToUtf8(title).c_str(), host,
                host == Qvpf::kHostPrintUiDefaults ? "printing defaults" : "user defaults",
                match == Qvpf::kTitlePrintingDefaults ? "a printing-defaults title"
                : match == Qvpf::kTitlePrintUiCaption ? "the print UI's caption"
                                                      : "not matched");
}

// The Print Schema features a ticket names, in document order.
std::vector<std::string> TicketFeatures(const std::u16string& xml)
{
    const std::string text = Qvpf::WideToUtf8(xml);
    const std::string open = "<psf:Feature name=\"";
    std::vector<std::string> names;
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
        // This is a plain text search, not an XML parse: it needs the psf prefix and name as the
        // first attribute. From psf:Feature name="psk:PageMediaSize" it takes psk:PageMediaSize.
        // Moving past the opening text also makes the next search start beyond this match.
        at += open.size();
        const size_t end = text.find('"', at);
        if (end == std::string::npos)
            break;
        names.push_back(text.substr(at, end - at));
    }
    return names;
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text.empty() ? "none" : text;
}

void ShowTicket(QvEmu::CUiDriver& driver)
{
    QvEmu::CPrintTicketSide* tickets = driver.Tickets();
    if (tickets == nullptr) {
        std::printf("  no print-ticket provider: the core makes its tickets alone\n");
        return;
    }
    std::vector<BYTE> devmode = driver.Devmode();
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    const auto size = static_cast<DWORD>(devmode.size());
    const QvEmu::CTicketAnswer before = tickets->TicketOf(dm, size);
    // Both tickets are made from the same copy of the driver's DEVMODE. dm points into that
    // vector, so it must not be resized between the calls.
    const QvEmu::CTicketAnswer after = tickets->DevmodeToTicket(dm, size);
    const std::vector<std::string> kept = TicketFeatures(after.xml);
    // Collects losses only: a feature the provider added is in its total but is not named. An
    // empty ticket from the provider makes every feature of the core's ticket appear as gone.
    std::vector<std::string> gone;
    for (const std::string& name : TicketFeatures(before.xml))
        if (std::find(kept.begin(), kept.end(), name) == kept.end())
            gone.push_back(name);
    std::printf("  the core's ticket of the DEVMODE: %zu features\n    %s\n",
                TicketFeatures(before.xml).size(), Joined(TicketFeatures(before.xml)).c_str());
    std::printf("  after the provider's ConvertDevModeToPrintTicket -> 0x%08X: %zu features, "
                "gone: %s\n",
                static_cast<unsigned>(after.result), kept.size(), Joined(gone).c_str());
}

const DEVMODEW& Public(const std::vector<BYTE>& devmode)
{
    return *reinterpret_cast<const DEVMODEW*>(devmode.data());
}

// Runs one core's whole report on a single driver object, so each section works on what the
// earlier ones left: the merge changes the DEVMODE, the initialisation writes printer data, and
// the capability queries fill the cache that ShowUserCopies then starts from. A driver that cannot
// be opened or a refused merge gives false; the later sections do not affect the result.
bool ShowCore(QvSample::ESampleCore core)
{
    const bool unidrv = core == QvSample::ESampleCore::Unidrv;
    auto driver = OpenSampleUiDriver(core);
    if (!driver)
        return false;
    std::printf("\nuiplug.dll of \"%s\" through the core's user-interface side (%s):\n  loading:\n",
                Qvpf::WideToUtf8(std::u16string(QvSample::PrinterNameOf(core))).c_str(),
                unidrv ? "Unidrv" : "PostScript");
    ShowCalls(*driver);
    const std::vector<BYTE> composed = driver->Devmode();
    std::printf("  DEVMODE: %zu bytes: public part %u, the core's block %u, private part %u\n",
                composed.size(), static_cast<unsigned>(Public(composed).dmSize),
                static_cast<unsigned>(driver->Core().BlockSize()),
                static_cast<unsigned>(driver->PrivateSize()));

    // An application's copy of the default: A3, landscape, two copies.
    std::vector<BYTE> application = composed;
    auto* app = reinterpret_cast<DEVMODEW*>(application.data());
    app->dmPaperSize = DMPAPER_A3;
    app->dmOrientation = DMORIENT_LANDSCAPE;
    app->dmCopies = 2;
    // dmFields tells the reader of a DEVMODE which members are set, so the three flags have to go
    // with the three values. The default's own flags stay.
    app->dmFields |= DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES;
    std::string why;
    if (!driver->Merge(app, static_cast<DWORD>(application.size()), why)) {
        std::fprintf(stderr, "qvhost: the merge is refused: %s\n", why.c_str());
        return false;
    }
    std::printf("  an application's DEVMODE (A3, landscape, 2 copies) merged:\n");
    ShowCalls(*driver);
    const std::vector<BYTE> merged = driver->Devmode();
    std::printf("    paper size %d, orientation %d, copies %d\n", Public(merged).dmPaperSize,
                Public(merged).dmOrientation, Public(merged).dmCopies);
    ShowInitialization(*driver);
    ShowCapabilities(*driver, !unidrv);
    ShowUserCopies(*driver, !unidrv);
    ShowHostKind(QvSample::PrinterNameOf(core), QvSample::DriverNameOf(core));
    ShowTicket(*driver);
    return true;
}

} // namespace

bool ShowUiplug()
{
    // The first failure decides: when the Unidrv report fails, the PostScript one is not run.
    return ShowCore(QvSample::ESampleCore::Unidrv) && ShowCore(QvSample::ESampleCore::PostScript);
}

} // namespace QvHost
