// Fuzz target: cache values of any type and size, in the per-user store and in the printer's
// data, read back under every query of the capability cache. No input may crash, read past a
// buffer or copy "Data" that is not exactly the item bytes times "Result".
//
// Input: records of [store and name, type, length (little-endian, 2 bytes), bytes...]: store and
// name byte: bit 0 the printer's data, bits 1-3 the entry, bits 4-6 the value name. The clock is
// fixed, so a stored time is compared against one now.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/storage/PerPrinterUserKey.h"
#include "fuzz/FuzzSetUp.h"
#include "ui/caps/CDevCapsCache.h"
#include "platform/WinReg.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "tools/sample/SamplePrinter.h"

namespace {

using namespace Qvpf;

constexpr const char16_t* kEntries[] = {
    u"DC_PAPERS",          u"DC_PAPERNAMES_LONGTIME",
    u"DC_BINS_LONGTIME",   u"DC_DUPLEX",
    u"DC_PAPERS_LONGTIME", u"DC_BINNAMES",
    u"DC_STAPLE_LONGTIME", u"",
};
constexpr const char16_t* kValues[] = {
    u"Data",
    u"Result",
    u"UpdateTime",
    u"FormDBTime",
    u"UpdateTime",
    u"FormDBPaperLangID",
    u"FormDBBinLangID",
    u"Result",
};
// Item bytes of the capabilities the entries stand for, a single value's 0 among them.
constexpr uint64_t kItemBytes[] = {2, 128, 2, 0, 2, 48, 0, 8};

struct CSession
{
    HANDLE printer = nullptr;
    std::u16string userKey;
};
CSession g_session;

void Store(bool printerWide, const std::u16string& entry, const char16_t* name, DWORD type,
           const uint8_t* bytes, DWORD size)
{
    const std::u16string sub =
        u"DriverSettings\\Capabilities" + (entry.empty() ? u"" : u"\\" + entry);
    if (printerWide) {
        const std::u16string key = u"PrinterDriverData\\" + sub;
        (void)SetPrinterDataExW(g_session.printer, key.c_str(), name, type,
                                const_cast<uint8_t*>(bytes), size);
        return;
    }
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, (g_session.userKey + u"\\" + sub).c_str(), 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    (void)RegSetValueExW(key, name, 0, type, bytes, size);
    RegCloseKey(key);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvEmu::UseFreshMachine();
    QvEmu::SetClock(133800000000000000ull);
    if (QvSample::InstallSamplePrinter() != ERROR_SUCCESS)
        QvFuzz::SetUpFailed("the sample printer cannot be installed");
    std::u16string name(QvSample::kPrinterName);
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(name.data(), &g_session.printer, &access))
        QvFuzz::SetUpFailed("the sample printer cannot be opened");
    if (!GetPerPrinterUserKey(g_session.printer, g_session.userKey) ||
        !EnsurePerPrinterUserKey(g_session.printer, g_session.userKey))
        QvFuzz::SetUpFailed("no per-user key");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each input starts from empty stores.
    (void)RegDeleteTreeW(HKEY_CURRENT_USER, (g_session.userKey + u"\\DriverSettings").c_str());
    (void)DeletePrinterKeyW(g_session.printer, u"PrinterDriverData\\DriverSettings");

    for (size_t at = 0; at + 4 <= size;) {
        const uint8_t pick = data[at];
        const DWORD type = data[at + 1] % 12;
        const size_t length = std::min<size_t>(data[at + 2] | data[at + 3] << 8, size - at - 4);
        Store((pick & 1) != 0, kEntries[(pick >> 1) & 7], kValues[(pick >> 4) & 7], type,
              data + at + 4, static_cast<DWORD>(length));
        at += 4 + length;
    }

    CDevCapsCache cache(g_session.printer, true);
    for (size_t i = 0; i < std::size(kEntries); ++i) {
        const std::u16string entry = kEntries[i];
        const uint64_t item = kItemBytes[i];
        const CapsDataBytes bytes = [item](DWORD count) { return item * count; };
        for (const bool printerWide : {false, true}) {
            DWORD count = 0;
            const bool counted = printerWide ? cache.ReadPrinterEntry(entry, nullptr, bytes, count)
                                             : cache.ReadUserEntry(entry, nullptr, bytes, count);
            if (!counted || item * count > kMaxCapsDataBytes)
                continue;
            // The output exactly as large as the count asked first says.
            std::vector<BYTE> output(static_cast<size_t>(item * count));
            DWORD result = 0;
            if (printerWide)
                (void)cache.ReadPrinterEntry(entry, output.data(), bytes, result);
            else
                (void)cache.ReadUserEntry(entry, output.data(), bytes, result);
        }
        (void)cache.IsShortLivedFresh(entry);
        (void)cache.LanguageMatches(entry);
        (void)cache.IsUserLongTimeValid(g_session.userKey, entry, true);
        (void)cache.IsUserLongTimeValid(g_session.userKey, entry, false);
        cache.WriteUserStamp(entry);
    }
    (void)cache.PrinterFormsUnchanged();
    cache.WriteUserFormsTime();
    return 0;
}
