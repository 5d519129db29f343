// An outside settings component's escapes on a device context of the sample printer, while it
// holds the named mutex that makes the plug-in ask for escape events: the answers arrive in the
// component's own buffer. The machine gives device contexts of Unidrv printers only.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/ui/UiplugDriver.h"
#include "tests/ui/query/QueryTestSupport.h"
#include "platform/WinGdi.h"
#include "platform/WinSync.h"

namespace {

using QvSample::ESampleCore;

TEST(DdmQueryThroughGdiTest, TheServiceAnswersOnlyWhileTheComponentHoldsTheMutex)
{
    const ESampleCore core = ESampleCore::Unidrv;
    QvTest::CQueryPrinter printer(core);
    ASSERT_TRUE(printer.Ok());
    const std::u16string name(QvSample::PrinterNameOf(core));
    const char* mutexName = "Local\\Mutex for UniDrv DDM IF";
    auto escape = [](HDC dc, std::vector<BYTE>& request) {
        (void)ExtEscape(dc, 4608, static_cast<int>(request.size()),
                        reinterpret_cast<LPCSTR>(request.data()), 0, nullptr);
        return QvTest::I32(request, 0);
    };

    // Without the mutex the plug-in does not ask for escapes.
    {
        HDC dc = CreateDCW(nullptr, name.c_str(), nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        std::vector<BYTE> open = QvTest::Request(0, 1000, 0, 0);
        EXPECT_EQ(escape(dc, open), QvTest::I32(QvTest::Request(0, 1000, 0, 0), 0));
        DeleteDC(dc);
    }

    HANDLE mutex = CreateMutexA(nullptr, TRUE, mutexName);
    ASSERT_NE(mutex, nullptr);
    HDC dc = CreateDCW(nullptr, name.c_str(), nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    std::vector<BYTE> open = QvTest::Request(0, 1000, 0, 0);
    EXPECT_EQ(escape(dc, open), 1);
    std::vector<BYTE> load = QvTest::Request(0, 1001, 0, 0);
    EXPECT_EQ(escape(dc, load), 1);
    std::vector<BYTE> size = QvTest::Request(1, 2, 0, 0);
    EXPECT_EQ(escape(dc, size), 1);
    uint32_t devmodeSize = 0;
    std::memcpy(&devmodeSize, size.data() + 12, 4);
    std::vector<BYTE> get = QvTest::Request(2, 2, 0, devmodeSize);
    EXPECT_EQ(escape(dc, get), 1);
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(get.data() + 16);
    EXPECT_EQ(uint32_t{devmode->dmSize} + devmode->dmDriverExtra, devmodeSize);
    DeleteDC(dc);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

} // namespace
