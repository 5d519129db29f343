// A driver and a printer installed on the test's fresh machine, the printer opened to administer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/WinSpool.h"

namespace QvTest {

// Installs a driver of its own (dependent files named in the driver folder) and a printer of it
// on the test's machine and opens the printer to use it; null, with a test failure, when a step
// fails. The caller closes the handle.
HANDLE InstallPrinterOfDriver(const std::u16string& printer, const std::u16string& driver,
                              const std::vector<std::u16string>& dependentFiles);

class CPrinterTest : public testing::Test
{
protected:
    static constexpr char16_t kDriverName[] = u"QV Office Driver";
    static constexpr char16_t kPrinterName[] = u"QV Office";

    // The driver with the default dependent files, the printer, and the open handle.
    void SetUp() override;
    void TearDown() override;

    // Writes a file into the driver folder and returns its full path.
    std::u16string WriteDriverFile(std::u16string_view name, std::string_view content);
    // Declares the driver again with these dependent files (names in the driver folder, created
    // empty when missing).
    void RedeclareDriver(const std::vector<std::u16string>& dependentFiles);
    // Adds one more printer of the driver; returns its handle, closed at the end of the test.
    HANDLE AddPrinter(const std::u16string& name, DWORD attributes, DWORD access);

    HANDLE Printer() const { return m_printer; }

private:
    HANDLE Open(const std::u16string& name, DWORD access);

    HANDLE m_printer = nullptr;
    std::vector<HANDLE> m_opened;
};

} // namespace QvTest
