// The spooler's initialisation of an added printer of the sample driver, under both cores.
#include <gtest/gtest.h>

#include <string>

#include "core/util/CHandleOwner.h"
#include "core/util/PrinterData.h"
#include "platform/WinModule.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuSpooler.h"
#include "tools/sample/SamplePrinter.h"

namespace {

using QvSample::ESampleCore;

// The plug-in runs in the spooler's process: the printer's data holds its printer-wide values
// (the identifier and the user entry below the driver's key), this process never loaded the
// plug-in, and a second initialisation keeps the identifier.
TEST(SpoolerInitializeTest, TheSpoolersProcessWritesThePrinterWideData)
{
    for (ESampleCore core : {ESampleCore::Unidrv, ESampleCore::PostScript}) {
        SCOPED_TRACE(core == ESampleCore::Unidrv ? "Unidrv" : "PostScript");
        ASSERT_EQ(QvSample::InstallSamplePrinter(QvSample::DefaultSamplesDir(),
                                                 QvSample::DefaultModulesDir(), core),
                  DWORD{ERROR_SUCCESS});
        const std::u16string name(QvSample::PrinterNameOf(core));
        Qvpf::CPrinterHandle printer;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name.c_str()), printer.Out(), nullptr));
        std::u16string id, entry;
        EXPECT_FALSE(Qvpf::GetPrinterDataString(printer.Get(), u"", u"PRNID", id));

        ASSERT_EQ(QvEmu::InitializePrinter(name), DWORD{ERROR_SUCCESS});
        EXPECT_EQ(GetModuleHandleW(u"uiplug.dll"), nullptr);
        ASSERT_TRUE(Qvpf::GetPrinterDataString(printer.Get(), u"", u"PRNID", id));
        ASSERT_TRUE(Qvpf::GetPrinterDataString(printer.Get(), u"", u"UserEntrySubPath", entry));
        EXPECT_EQ(entry, u"Software\\Halden Morvik\\QV Vantor Color 7\\" + id);

        ASSERT_EQ(QvEmu::InitializePrinter(name), DWORD{ERROR_SUCCESS});
        std::u16string again;
        ASSERT_TRUE(Qvpf::GetPrinterDataString(printer.Get(), u"", u"PRNID", again));
        EXPECT_EQ(again, id);
    }
    EXPECT_EQ(QvEmu::InitializePrinter(u"No Such Printer"), DWORD{ERROR_INVALID_PRINTER_NAME});
}

} // namespace
