// DeviceCapabilities of the sample printer answered by the loaded uiplug.dll under both cores,
// and the entries the printer's refresh stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/storage/PerPrinterUserKey.h"
#include "core/util/SpoolerInfo.h"
#include "tests/ui/PrinterValue.h"
#include "tests/ui/UiplugDriver.h"
#include "platform/WinGdi.h"
#include "platform/WinNls.h"
#include "platform/WinReg.h"
#include "platform/WinSpool.h"
#include "platform/WinTime.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"

namespace {

using QvSample::ESampleCore;

constexpr char16_t kCaps[] = u"PrinterDriverData\\DriverSettings\\Capabilities";

using QvTest::PrinterValue;

// The clock at a UTC time of 16 December 2026.
uint64_t At(WORD hour, WORD minute, WORD second)
{
    const SYSTEMTIME time{2026, 12, 0, 16, hour, minute, second, 0};
    FILETIME file{};
    EXPECT_TRUE(SystemTimeToFileTime(&time, &file));
    return uint64_t{file.dwHighDateTime} << 32 | file.dwLowDateTime;
}

std::vector<BYTE> Le(uint64_t value, size_t bytes)
{
    std::vector<BYTE> out(bytes);
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<BYTE>(value >> (8 * i));
    return out;
}

// The user's own key of the printer, as the first setting a user saves makes it on a real system
// (the capability cache never makes it).
std::u16string MakeUserKey(HANDLE printer)
{
    std::u16string key;
    EXPECT_TRUE(Qvpf::GetPerPrinterUserKey(printer, key));
    EXPECT_TRUE(Qvpf::EnsurePerPrinterUserKey(printer, key));
    return key;
}

// A value of the user's capability entry (empty `entry`: the Capabilities key itself).
std::vector<BYTE> UserValue(const std::u16string& key, const std::u16string& entry,
                            const char16_t* name)
{
    const std::u16string path =
        key + u"\\DriverSettings\\Capabilities" + (entry.empty() ? u"" : u"\\" + entry);
    HKEY open = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &open) != ERROR_SUCCESS)
        return {};
    DWORD size = 0;
    std::vector<BYTE> bytes;
    if (RegQueryValueExW(open, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
        bytes.resize(size);
        if (RegQueryValueExW(open, name, nullptr, nullptr, bytes.data(), &size) != ERROR_SUCCESS)
            bytes.clear();
    }
    RegCloseKey(open);
    return bytes;
}

void SetUserResult(const std::u16string& key, const std::u16string& entry, DWORD result)
{
    const std::u16string path = key + u"\\DriverSettings\\Capabilities\\" + entry;
    HKEY open = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &open),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(open, u"Result", 0, REG_DWORD, reinterpret_cast<BYTE*>(&result),
                             sizeof(result)),
              ERROR_SUCCESS);
    RegCloseKey(open);
}

void SetUserEntry(const std::u16string& key, const std::u16string& entry, DWORD result,
                  const std::vector<BYTE>& data)
{
    SetUserResult(key, entry, result);
    const std::u16string path = key + u"\\DriverSettings\\Capabilities\\" + entry;
    HKEY open = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &open),
              ERROR_SUCCESS);
    EXPECT_EQ(
        RegSetValueExW(open, u"Data", 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size())),
        ERROR_SUCCESS);
    RegCloseKey(open);
}

template <class T>
std::vector<BYTE> BytesOf(const std::vector<T>& items)
{
    std::vector<BYTE> bytes(items.size() * sizeof(T));
    std::memcpy(bytes.data(), items.data(), bytes.size());
    return bytes;
}

TEST(CapsUiplugTest, SamplePrinterIsAnsweredByThePlugInUnderBothCores)
{
    for (ESampleCore kind : {ESampleCore::Unidrv, ESampleCore::PostScript}) {
        const bool postScript = kind == ESampleCore::PostScript;
        SCOPED_TRACE(postScript ? "PostScript" : "Unidrv");
        auto driver = QvTest::OpenSampleUi(kind);
        ASSERT_TRUE(driver);
        // The initialisation's refresh stores the printer-wide entries.
        ASSERT_EQ(driver->PrinterEvent(PRINTER_EVENT_INITIALIZE), S_OK);

        const DWORD count = driver->Capability(DC_PAPERS, nullptr);
        ASSERT_FALSE(driver->Calls().back().result.starts_with("E_NOTIMPL"));
        ASSERT_GT(count, 0u);
        ASSERT_LT(count, 256u);
        std::vector<WORD> numbers(count);
        std::vector<POINT> sizes(count);
        std::vector<WCHAR> names(count * 64);
        EXPECT_EQ(driver->Capability(DC_PAPERS, numbers.data()), count);
        EXPECT_EQ(driver->Capability(DC_PAPERSIZE, sizes.data()), count);
        EXPECT_EQ(driver->Capability(DC_PAPERNAMES, names.data()), count);

        const auto a4 = std::find(numbers.begin(), numbers.end(), WORD{DMPAPER_A4});
        ASSERT_NE(a4, numbers.end());
        const size_t at = static_cast<size_t>(a4 - numbers.begin());
        // 9921 x 14031 units of 1/1200 inch in the description, cut to tenths of a millimetre.
        // The PostScript page is 595 x 842 points.
        EXPECT_EQ(sizes[at].x, 2099);
        EXPECT_EQ(sizes[at].y, postScript ? 2970 : 2969);
        EXPECT_EQ(std::u16string(&names[at * 64]), u"A4");
        if (postScript) {
            EXPECT_EQ(numbers.back(), 256) << "the SpecifySize paper ends the list";
        }

        // The refresh stored the lists printer-wide as they are answered,
        // and the names of each listed language beside them.
        const HANDLE printer = driver->Printer();
        EXPECT_EQ(PrinterValue(printer, std::u16string(kCaps) + u"\\DC_PAPERS_LONGTIME", u"Data"),
                  BytesOf(numbers));
        EXPECT_EQ(
            PrinterValue(printer, std::u16string(kCaps) + u"\\DC_PAPERSIZE_LONGTIME", u"Data"),
            BytesOf(sizes));
        // The names of the user's language: English has a key of its own.
        const std::u16string namesKey = std::u16string(kCaps) +
                                        (GetUserDefaultUILanguage() == 1033 ? u"_1033" : u"") +
                                        u"\\DC_PAPERNAMES_LONGTIME";
        EXPECT_EQ(PrinterValue(printer, namesKey, u"Data"), BytesOf(names));
        const std::vector<BYTE> result =
            PrinterValue(printer, std::u16string(kCaps) + u"\\DC_PAPERS_LONGTIME", u"Result");
        ASSERT_EQ(result.size(), 4u);
        DWORD stored = 0;
        std::memcpy(&stored, result.data(), 4);
        EXPECT_EQ(stored, count);
        EXPECT_EQ(
            PrinterValue(printer, std::u16string(kCaps) + u"_1028\\DC_PAPERNAMES_LONGTIME", u"Data")
                .size(),
            names.size() * sizeof(WCHAR));

        if (!postScript) {
            // The packed extent is stored as the entry's "Result", and without the user's own
            // copies a later query is served from it, not computed again.
            const DWORD max = driver->Capability(DC_MAXEXTENT, nullptr);
            const std::u16string extent = std::u16string(kCaps) + u"\\DC_MAXEXTENT_LONGTIME";
            const std::vector<BYTE> kept = PrinterValue(printer, extent, u"Result");
            ASSERT_EQ(kept.size(), 4u);
            DWORD stored = 0;
            std::memcpy(&stored, kept.data(), 4);
            EXPECT_EQ(stored, max);
            {
                const Qvpf::CPrinterHandle admin = Qvpf::OpenPrinterWithFullAccess(printer);
                ASSERT_TRUE(admin);
                DWORD planted = MAKELONG(1000, 2000);
                ASSERT_EQ(SetPrinterDataExW(admin.Get(), extent.c_str(), u"Result", REG_DWORD,
                                            reinterpret_cast<BYTE*>(&planted), sizeof(planted)),
                          DWORD{ERROR_SUCCESS});
                EXPECT_EQ(driver->Capability(DC_MAXEXTENT, nullptr), planted);
                planted = max;
                ASSERT_EQ(SetPrinterDataExW(admin.Get(), extent.c_str(), u"Result", REG_DWORD,
                                            reinterpret_cast<BYTE*>(&planted), sizeof(planted)),
                          DWORD{ERROR_SUCCESS});
            }
            const DWORD min = driver->Capability(DC_MINEXTENT, nullptr);
            EXPECT_GE(LOWORD(max), 2099);
            EXPECT_GE(HIWORD(max), 2969);
            EXPECT_LE(LOWORD(min), 2099);
            EXPECT_LE(HIWORD(min), 2969);
            EXPECT_GT(LOWORD(min), 0);
            EXPECT_EQ(driver->Capability(DC_ORIENTATION, nullptr), 90u);
            EXPECT_EQ(driver->Capability(DC_TRUETYPE, nullptr), 7u);
            DWORD nup = 0;
            EXPECT_EQ(driver->Capability(DC_NUP, &nup), 1u);
            EXPECT_EQ(nup, 1u);
        }
    }
}

// With the user's own key, answers come from the user's copies of the printer-wide entries,
// made by the first forced query; a printer-wide rebuild gives them a stamp the copies lack.
TEST(CapsUiplugTest, TheUsersCopiesServeUntilAPrinterWideRebuild)
{
    auto driver = QvTest::OpenSampleUi(ESampleCore::Unidrv);
    ASSERT_TRUE(driver);
    const HANDLE printer = driver->Printer();
    {
        const Qvpf::CPrinterHandle admin = Qvpf::OpenPrinterWithFullAccess(printer);
        ASSERT_TRUE(admin);
        QvEmu::SetClock(At(7, 0, 0));
        FORM_INFO_1W form{
            0, const_cast<LPWSTR>(u"Board 1"), {100000, 100000}, {0, 0, 100000, 100000}};
        ASSERT_TRUE(AddFormW(admin.Get(), 1, reinterpret_cast<BYTE*>(&form)));
    }
    QvEmu::SetClock(At(8, 0, 0));
    ASSERT_EQ(driver->PrinterEvent(PRINTER_EVENT_INITIALIZE), S_OK);
    const std::u16string key = MakeUserKey(printer);

    QvEmu::SetClock(At(9, 0, 0));
    const DWORD max = driver->Capability(DC_MAXEXTENT, nullptr);
    EXPECT_EQ(UserValue(key, u"DC_MAXEXTENT_LONGTIME", u"Result"), Le(max, 4));
    EXPECT_EQ(UserValue(key, u"DC_MAXEXTENT_LONGTIME", u"UpdateTime"), Le(At(8, 0, 0), 8))
        << "the copy carries the stamp of the printer-wide build";
    EXPECT_TRUE(UserValue(key, u"DC_MAXEXTENT", u"Result").empty()) << "no short-lived entry";
    SetUserResult(key, u"DC_MAXEXTENT_LONGTIME", MAKELONG(1000, 2000));
    EXPECT_EQ(driver->Capability(DC_MAXEXTENT, nullptr), DWORD(MAKELONG(1000, 2000)));

    // Paper copies are valid only with the form database's time the user's build saw: the first
    // forced query copies the entries, the second records that time, the third is served.
    const DWORD count = driver->Capability(DC_PAPERS, nullptr);
    ASSERT_GT(count, 1u);
    EXPECT_TRUE(UserValue(key, u"", u"FormDBTime").empty());
    EXPECT_EQ(driver->Capability(DC_PAPERS, nullptr), count);
    EXPECT_EQ(UserValue(key, u"", u"FormDBTime"), Le(At(7, 0, 0), 8));
    EXPECT_EQ(UserValue(key, u"", u"FormDBPaperLangID"), Le(GetUserDefaultUILanguage(), 4));
    // A count without its items is not served: computed instead, and the copy made again.
    SetUserResult(key, u"DC_PAPERS_LONGTIME", count - 1);
    EXPECT_EQ(driver->Capability(DC_PAPERS, nullptr), count);
    EXPECT_EQ(UserValue(key, u"DC_PAPERS_LONGTIME", u"Result"), Le(count, 4));

    // The printer initialised again (by the spooler, on an object of its own) rebuilds the
    // printer-wide entries under a new stamp: the old copies are refused, answered by computing,
    // and copied again under that stamp.
    QvEmu::SetClock(At(10, 0, 0));
    {
        std::string why;
        auto spooler = QvEmu::CUiDriver::Open(QvSample::PrinterNameOf(ESampleCore::Unidrv), why);
        ASSERT_TRUE(spooler) << why;
        ASSERT_EQ(spooler->PrinterEvent(PRINTER_EVENT_INITIALIZE), S_OK);
    }
    const std::vector<BYTE> stamp =
        PrinterValue(printer, std::u16string(kCaps) + u"\\DC_MAXEXTENT_LONGTIME", u"UpdateTime");
    ASSERT_EQ(stamp.size(), 8u);
    EXPECT_EQ(stamp, Le(At(10, 0, 0), 8));
    SetUserResult(key, u"DC_PAPERS_LONGTIME", count - 1);
    EXPECT_EQ(driver->Capability(DC_MAXEXTENT, nullptr), max);
    EXPECT_EQ(driver->Capability(DC_PAPERS, nullptr), count);
    EXPECT_EQ(UserValue(key, u"DC_MAXEXTENT_LONGTIME", u"UpdateTime"), stamp);
    EXPECT_EQ(UserValue(key, u"DC_PAPERS_LONGTIME", u"UpdateTime"), stamp);
    EXPECT_EQ(driver->Capability(DC_MAXEXTENT, nullptr), max);
}

// An application asks for the count, makes a buffer of that many items and asks again: a stored
// count whose items do not match it is never served, so the second call writes no more items
// than the first answered, from either core's cache.
TEST(CapsUiplugTest, ABufferSizedByTheCountTakesTheWholeAnswer)
{
    const struct
    {
        WORD capability;
        const char16_t* entry;
        size_t itemBytes;
    } lists[] = {
        {DC_PAPERS, u"DC_PAPERS_LONGTIME", 2},
        {DC_PAPERSIZE, u"DC_PAPERSIZE_LONGTIME", 8},
        {DC_PAPERNAMES, u"DC_PAPERNAMES_LONGTIME", 128},
        {DC_BINS, u"DC_BINS_LONGTIME", 2},
        {DC_BINNAMES, u"DC_BINNAMES_LONGTIME", 48},
    };
    for (ESampleCore kind : {ESampleCore::Unidrv, ESampleCore::PostScript}) {
        const bool postScript = kind == ESampleCore::PostScript;
        SCOPED_TRACE(postScript ? "PostScript" : "Unidrv");
        auto driver = QvTest::OpenSampleUi(kind);
        ASSERT_TRUE(driver);
        {
            const Qvpf::CPrinterHandle admin = Qvpf::OpenPrinterWithFullAccess(driver->Printer());
            ASSERT_TRUE(admin);
            QvEmu::SetClock(At(7, 0, 0));
            FORM_INFO_1W form{
                0, const_cast<LPWSTR>(u"Board 2"), {100000, 100000}, {0, 0, 100000, 100000}};
            (void)AddFormW(admin.Get(), 1, reinterpret_cast<BYTE*>(&form));
        }
        QvEmu::SetClock(At(8, 0, 0));
        ASSERT_EQ(driver->PrinterEvent(PRINTER_EVENT_INITIALIZE), S_OK);
        const std::u16string key = MakeUserKey(driver->Printer());
        QvEmu::SetClock(At(9, 0, 0));
        for (const auto& list : lists) {
            if (postScript && (list.capability == DC_BINS || list.capability == DC_BINNAMES))
                continue;
            SCOPED_TRACE(list.capability);
            // The user's copy is made, then stamped with the form database's time: now it serves.
            const DWORD count = driver->Capability(list.capability, nullptr);
            ASSERT_GT(count, 1u);
            ASSERT_LT(count, 256u);
            EXPECT_EQ(driver->Capability(list.capability, nullptr), count);
            EXPECT_EQ(driver->Capability(list.capability, nullptr), count);
            const std::vector<BYTE> items = UserValue(key, list.entry, u"Data");
            ASSERT_EQ(items.size(), count * list.itemBytes);

            // A count planted without its items (a stale copy, or the user's own process).
            SetUserResult(key, list.entry, 1);
            const DWORD asked = driver->Capability(list.capability, nullptr);
            EXPECT_EQ(asked, count);
            std::vector<BYTE> buffer(asked * list.itemBytes);
            EXPECT_EQ(driver->Capability(list.capability, buffer.data()), asked);
            EXPECT_EQ(buffer, items);

            // A count stored with its items is served, the same to both calls.
            const std::vector<BYTE> first(items.begin(), items.begin() + list.itemBytes);
            SetUserEntry(key, list.entry, 1, first);
            ASSERT_EQ(driver->Capability(list.capability, nullptr), 1u);
            std::vector<BYTE> one(list.itemBytes);
            EXPECT_EQ(driver->Capability(list.capability, one.data()), 1u);
            EXPECT_EQ(one, first);
            SetUserEntry(key, list.entry, count, items);
        }
    }
}

// A connection to a printer elsewhere keeps no long-time paper answers: a query with a buffer is
// stored short-lived, and serves for ten seconds once the paper names have recorded the language
// the paper entries are checked against.
TEST(CapsUiplugTest, ANetworkPrintersPapersAreServedShortLivedAfterTheNames)
{
    auto local = QvTest::OpenSampleUi(ESampleCore::Unidrv);
    ASSERT_TRUE(local);
    std::vector<BYTE> two(4096);
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterW(local->Printer(), 2, two.data(), 4096, &needed));
    const auto& info = *reinterpret_cast<const PRINTER_INFO_2W*>(two.data());
    ASSERT_EQ(QvEmu::AddPrinter({.name = u"QV Remote",
                                 .driverName = info.pDriverName,
                                 .port = info.pPortName,
                                 .attributes = PRINTER_ATTRIBUTE_NETWORK}),
              DWORD{ERROR_SUCCESS});
    // The print server's installation gave the printer its PRNID; a user's first saved setting
    // made the user's key.
    std::u16string key;
    {
        HANDLE admin = nullptr;
        PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"QV Remote"), &admin, &access));
        key = MakeUserKey(admin);
        ClosePrinter(admin);
    }
    std::string why;
    auto remote = QvEmu::CUiDriver::Open(u"QV Remote", why);
    ASSERT_TRUE(remote) << why;

    QvEmu::SetClock(At(10, 20, 5));
    const DWORD count = remote->Capability(DC_PAPERS, nullptr);
    ASSERT_GT(count, 1u);
    std::vector<WORD> numbers(count);
    ASSERT_EQ(remote->Capability(DC_PAPERS, numbers.data()), count);
    EXPECT_EQ(UserValue(key, u"DC_PAPERS", u"Data"), BytesOf(numbers));
    EXPECT_EQ(UserValue(key, u"DC_PAPERS", u"UpdateTime").size(), 16u);
    EXPECT_TRUE(UserValue(key, u"DC_PAPERS_LONGTIME", u"Result").empty());

    // No language recorded yet: the entry is not served.
    QvEmu::SetClock(At(10, 20, 10));
    SetUserResult(key, u"DC_PAPERS", 1);
    EXPECT_EQ(remote->Capability(DC_PAPERS, nullptr), count);

    std::vector<WCHAR> names(size_t{count} * 64);
    ASSERT_EQ(remote->Capability(DC_PAPERNAMES, names.data()), count);
    EXPECT_EQ(UserValue(key, u"", u"FormDBPaperLangID"), Le(GetUserDefaultUILanguage(), 4));
    SetUserEntry(key, u"DC_PAPERS", 1, {0x39, 0x05});
    EXPECT_EQ(remote->Capability(DC_PAPERS, nullptr), 1u) << "from the short-lived entry";
    WORD one = 0;
    EXPECT_EQ(remote->Capability(DC_PAPERS, &one), 1u);
    EXPECT_EQ(one, 1337);

    QvEmu::SetClock(At(10, 20, 16));
    SetUserResult(key, u"DC_PAPERS", 1);
    EXPECT_EQ(remote->Capability(DC_PAPERS, nullptr), count) << "stale after ten seconds";
}

} // namespace

// An object that answered an application's query before the printer is initialised again
// rebuilds the printer-wide entries through the event's own handle, not the application's.
TEST(CapsUiplugTest, AnInitialisationAfterAQueryRebuildsThroughItsOwnHandle)
{
    auto driver = QvTest::OpenSampleUi(ESampleCore::Unidrv);
    ASSERT_TRUE(driver);
    QvEmu::SetClock(At(8, 0, 0));
    ASSERT_EQ(driver->PrinterEvent(PRINTER_EVENT_INITIALIZE), S_OK);
    QvEmu::SetClock(At(9, 0, 0));
    EXPECT_NE(driver->Capability(DC_MAXEXTENT, nullptr), 0u);
    QvEmu::SetClock(At(10, 0, 0));
    ASSERT_EQ(driver->PrinterEvent(PRINTER_EVENT_INITIALIZE), S_OK);
    EXPECT_EQ(PrinterValue(driver->Printer(), std::u16string(kCaps) + u"\\DC_MAXEXTENT_LONGTIME",
                           u"UpdateTime"),
              Le(At(10, 0, 0), 8));
    QvEmu::SetClock(0);
}
