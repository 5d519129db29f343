// The sample printer opened to administer, its per-user key, the settable clock and raw reads of
// both capability stores, for the capability tests.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/storage/PerPrinterUserKey.h"
#include "tools/sample/SamplePrinter.h"
#include "platform/WinReg.h"
#include "platform/WinSpool.h"
#include "platform/WinTime.h"
#include "platform/emu/EmuMachine.h"

namespace QvTest {

// Gives a capability test an open sample printer and direct access to the bytes of both stores, so
// entries can be checked or planted without going through the cache. SetUp opens the printer and
// finds the user key's name, and the other methods rely on that handle and name until TearDown
// closes the handle. User values go through the registry, printer values through the spooler's
// printer data calls. A read gives the type and bytes together, or nothing if the value cannot be
// read.
struct CRawValue
{
    DWORD type = 0;
    std::vector<BYTE> bytes;
    // The type counts as well: the same four bytes as REG_DWORD and as REG_BINARY are not equal.
    bool operator==(const CRawValue&) const = default;
};

class CCapsPrinterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QvSample::InstallSamplePrinter(), ERROR_SUCCESS);
        // A local copy, because OpenPrinterW takes a writable string.
        std::u16string name(QvSample::kPrinterName);
        // Full access is needed later to write printer data and add forms through this handle.
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(name.data(), &m_printer, &defaults));
        ASSERT_TRUE(Qvpf::GetPerPrinterUserKey(m_printer, m_userKey));
    }
    void TearDown() override { ClosePrinter(m_printer); }

    // Creates the per-user key, which the cache never makes itself.
    void MakeUserKey() { ASSERT_TRUE(Qvpf::EnsurePerPrinterUserKey(m_printer, m_userKey)); }

    // The clock at a UTC time of 16 December 2026.
    static uint64_t At(WORD hour, WORD minute, WORD second, WORD day = 16)
    {
        // The third member is the day of the week, which SystemTimeToFileTime ignores, so 0 does
        // for any day.
        const SYSTEMTIME time{2026, 12, 0, day, hour, minute, second, 0};
        FILETIME file{};
        EXPECT_TRUE(SystemTimeToFileTime(&time, &file));
        // Joins the halves into one count of 100-nanosecond units: times one second apart differ
        // by 10,000,000.
        return uint64_t{file.dwHighDateTime} << 32 | file.dwLowDateTime;
    }
    static void SetClock(uint64_t time) { QvEmu::SetClock(time); }

    // A value below HKEY_CURRENT_USER\<user key>\DriverSettings\Capabilities\<sub>.
    std::optional<CRawValue> UserValue(const std::u16string& sub, const char16_t* name) const
    {
        HKEY key = nullptr;
        // An empty `sub` means the Capabilities key itself, without a trailing backslash.
        const std::u16string path =
            m_userKey + u"\\DriverSettings\\Capabilities" + (sub.empty() ? u"" : u"\\" + sub);
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return std::nullopt;
        CRawValue value;
        DWORD size = 0;
        LSTATUS status = RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size);
        value.bytes.resize(size);
        // An existing value of zero bytes skips the second read and is returned with empty bytes,
        // unlike a missing one.
        if (status == ERROR_SUCCESS && size != 0)
            status = RegQueryValueExW(key, name, nullptr, &value.type, value.bytes.data(), &size);
        // Closed before the status is checked, so both ways out release the key.
        RegCloseKey(key);
        if (status != ERROR_SUCCESS)
            return std::nullopt;
        return value;
    }
    void SetUserValue(const std::u16string& sub, const char16_t* name, DWORD type,
                      std::vector<BYTE> bytes) const
    {
        HKEY key = nullptr;
        const std::u16string path =
            m_userKey + u"\\DriverSettings\\Capabilities" + (sub.empty() ? u"" : u"\\" + sub);
        // Creates every missing level of the path, the user key included, so an entry can be
        // planted before the cache has stored any.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // EXPECT rather than ASSERT, so a failed write still reaches the close below.
        EXPECT_EQ(
            RegSetValueExW(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size())),
            ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // A value below PrinterDriverData\<key>.
    std::optional<CRawValue> PrinterValue(const std::u16string& key, const char16_t* name) const
    {
        const std::u16string full = u"PrinterDriverData\\" + key;
        CRawValue value;
        DWORD size = 0;
        (void)GetPrinterDataExW(m_printer, full.c_str(), name, &value.type, nullptr, 0, &size);
        value.bytes.resize(size);
        DWORD needed = 0;
        // The first call only asks for the size and its result is ignored; this one decides
        // whether the value exists.
        if (GetPrinterDataExW(m_printer, full.c_str(), name, &value.type, value.bytes.data(), size,
                              &needed) != ERROR_SUCCESS)
            return std::nullopt;
        return value;
    }
    void SetPrinterValue(const std::u16string& key, const char16_t* name, DWORD type,
                         std::vector<BYTE> bytes) const
    {
        const std::u16string full = u"PrinterDriverData\\" + key;
        ASSERT_EQ(SetPrinterDataExW(m_printer, full.c_str(), name, type, bytes.data(),
                                    static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }

    // Adds a form at the clock's time: the form database's key is written then.
    void AddForm(const char16_t* name) const
    {
        // Sizes are in thousandths of a millimetre: a 100 mm square whose printable area is the
        // whole sheet.
        FORM_INFO_1W form{0, const_cast<LPWSTR>(name), {100000, 100000}, {0, 0, 100000, 100000}};
        ASSERT_TRUE(AddFormW(m_printer, 1, reinterpret_cast<BYTE*>(&form)));
    }

    // Lowest byte first, as the stores hold numbers: Le(0x0409, 4) gives 09 04 00 00. `bytes` may
    // be at most 8, since a 64-bit value cannot be shifted by 64.
    static std::vector<BYTE> Le(uint64_t value, size_t bytes)
    {
        std::vector<BYTE> out(bytes);
        for (size_t i = 0; i < bytes; ++i)
            out[i] = static_cast<BYTE>(value >> (8 * i));
        return out;
    }

    HANDLE m_printer = nullptr;
    // Relative to HKEY_CURRENT_USER and without a trailing backslash, since the paths append one.
    std::u16string m_userKey;
};

} // namespace QvTest
