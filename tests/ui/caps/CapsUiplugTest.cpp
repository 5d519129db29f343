// DeviceCapabilities of the sample printer answered by the loaded uiplug.dll under both cores,
// and the entries the printer's refresh stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/util/SpoolerInfo.h"
#include "tests/ui/UiplugDriver.h"
#include "platform/WinGdi.h"
#include "platform/WinSpool.h"

namespace {

using QvSample::ESampleCore;

constexpr char16_t kCaps[] = u"PrinterDriverData\\DriverSettings\\Capabilities";

std::vector<BYTE> PrinterValue(HANDLE printer, const std::u16string& key, const char16_t* name)
{
    DWORD type = 0;
    DWORD size = 0;
    if (GetPrinterDataExW(printer, key.c_str(), name, &type, nullptr, 0, &size) != ERROR_MORE_DATA)
        return {};
    std::vector<BYTE> bytes(size);
    if (GetPrinterDataExW(printer, key.c_str(), name, &type, bytes.data(), size, &size) !=
        ERROR_SUCCESS)
        return {};
    return bytes;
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
        if (postScript)
            EXPECT_EQ(numbers.back(), 256) << "the SpecifySize paper ends the list";

        // The refresh stored the lists printer-wide as they are answered,
        // and the names of each listed language beside them.
        const HANDLE printer = driver->Printer();
        EXPECT_EQ(PrinterValue(printer, std::u16string(kCaps) + u"\\DC_PAPERS_LONGTIME", u"Data"),
                  BytesOf(numbers));
        EXPECT_EQ(
            PrinterValue(printer, std::u16string(kCaps) + u"\\DC_PAPERSIZE_LONGTIME", u"Data"),
            BytesOf(sizes));
        EXPECT_EQ(
            PrinterValue(printer, std::u16string(kCaps) + u"\\DC_PAPERNAMES_LONGTIME", u"Data"),
            BytesOf(names));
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

} // namespace
