// The installed test printer.
#include "tests/core/util/PrinterFixture.h"

#include "platform/emu/EmuSpooler.h"
#include "tests/support/TestFiles.h"

namespace QvTest {

namespace {

// Puts an emulated driver and printer on the test's machine and keeps track of the handles opened
// on it. SetUp declares the driver, adds the printer and opens it, in that order, since each step
// names what the one before created. Handles that come through Open land in m_opened, and TearDown
// closes that list. InstallPrinterOfDriver stays outside it and hands its handle to the caller.
const std::vector<std::u16string> kDefaultDependentFiles = {u"QVOFFICE.DXD", u"QVOffice.cfg",
                                                            u"QVSTRINGS.DLL"};

} // namespace

void CPrinterTest::SetUp()
{
    RedeclareDriver(kDefaultDependentFiles);
    QvEmu::CPrinterSpec printer;
    printer.name = kPrinterName;
    printer.driverName = kDriverName;
    printer.port = u"LPT1:";
    ASSERT_EQ(QvEmu::AddPrinter(printer), 0u);
    m_printer = Open(kPrinterName, PRINTER_ALL_ACCESS);
    ASSERT_NE(m_printer, nullptr);
}

HANDLE InstallPrinterOfDriver(const std::u16string& printer, const std::u16string& driver,
                              const std::vector<std::u16string>& dependentFiles)
{
    QvEmu::CDriverSpec driverSpec;
    driverSpec.name = driver;
    driverSpec.dependentFiles = dependentFiles;
    QvEmu::CPrinterSpec spec;
    spec.name = printer;
    spec.driverName = driver;
    spec.port = u"LPT1:";
    std::u16string name = printer;
    HANDLE handle = nullptr;
    // The chain stops at the first step that fails, so the printer is added after its driver is in
    // place and opened after it exists.
    if (QvEmu::InstallDriver(driverSpec) != 0 || QvEmu::AddPrinter(spec) != 0 ||
        !OpenPrinterW(name.data(), &handle, nullptr)) {
        ADD_FAILURE() << "cannot install and open the printer";
        return nullptr;
    }
    return handle;
}

void CPrinterTest::TearDown()
{
    for (HANDLE handle : m_opened)
        ClosePrinter(handle);
    m_opened.clear();
    // The handle came from Open, so the loop above has closed it already and it is just forgotten
    // here.
    m_printer = nullptr;
}

std::u16string CPrinterTest::WriteDriverFile(std::u16string_view name, std::string_view content)
{
    const std::u16string path = QvEmu::DriverFolder() + u"\\" + std::u16string(name);
    WriteHostFile(path, content);
    return path;
}

void CPrinterTest::RedeclareDriver(const std::vector<std::u16string>& dependentFiles)
{
    QvEmu::CDriverSpec driver;
    driver.name = kDriverName;
    driver.driverPath = u"UNIDRV.DLL";
    driver.dataFile = u"QVOFFICE.GPD";
    driver.configFile = u"UNIDRVUI.DLL";
    driver.helpFile = u"UNIDRV.HLP";
    driver.dependentFiles = dependentFiles;
    std::vector<std::u16string> files = {driver.driverPath, driver.dataFile, driver.configFile,
                                         driver.helpFile};
    files.insert(files.end(), dependentFiles.begin(), dependentFiles.end());
    // A file that reads back empty gets the single byte x. One with content is kept, so a
    // configuration file written earlier by a test survives a new declaration.
    for (const std::u16string& file : files)
        if (ReadHostFile(QvEmu::DriverFolder() + u"\\" + file).empty())
            WriteDriverFile(file, "x");
    ASSERT_EQ(QvEmu::InstallDriver(driver), 0u);
}

HANDLE CPrinterTest::AddPrinter(const std::u16string& name, DWORD attributes, DWORD access)
{
    QvEmu::CPrinterSpec printer;
    printer.name = name;
    printer.driverName = kDriverName;
    printer.port = u"LPT1:";
    printer.attributes = attributes;
    // ASSERT cannot be used in a function that returns a value, so after a failure Open still
    // runs.
    EXPECT_EQ(QvEmu::AddPrinter(printer), 0u);
    return Open(name, access);
}

HANDLE CPrinterTest::Open(const std::u16string& name, DWORD access)
{
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    std::u16string writable = name;
    HANDLE handle = nullptr;
    // A failure is not reported here and leaves m_opened alone; the caller has to check for null.
    if (!OpenPrinterW(writable.data(), &handle, &defaults))
        return nullptr;
    m_opened.push_back(handle);
    return handle;
}

} // namespace QvTest
