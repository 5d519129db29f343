// One page printed on the installed sample printer and the job it wrote.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "platform/WinGdi.h"

namespace QvTest {

// The job's bytes, empty with a test failure when there is no printer DC; the DEVMODE is the
// printer's own when null.
inline std::string PrintOnePage(const char16_t* document, const DEVMODEW* devmode = nullptr)
{
    HDC dc =
        CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr, devmode);
    EXPECT_NE(dc, nullptr);
    if (dc == nullptr)
        return {};
    DOCINFOW info{sizeof(DOCINFOW), document, nullptr, nullptr, 0};
    const bool printed = StartDocW(dc, &info) > 0 && StartPage(dc) > 0 && EndPage(dc) > 0;
    EXPECT_TRUE(EndDoc(dc) > 0 && printed);
    DeleteDC(dc);
    return ReadHostFile(QvSample::kJobFile);
}

// The job-control lines before the PCL XL stream.
inline std::string JobHeader(const std::string& job)
{
    return job.substr(0, job.find(") HP-PCL XL"));
}

} // namespace QvTest
