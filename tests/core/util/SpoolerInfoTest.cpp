// Printer, driver and job information holders.
#include "core/util/SpoolerInfo.h"

#include <gtest/gtest.h>

#include "core/util/CDriverInfo.h"
#include "tests/core/util/PrinterFixture.h"

using namespace Qvpf;

using SpoolerInfoTest = QvTest::CPrinterTest;

TEST_F(SpoolerInfoTest, DriverHoldersReadTheirLevel)
{
    const CDriverInfo1 level1(Printer());
    ASSERT_NE(level1.Get(), nullptr);
    EXPECT_EQ(std::u16string_view(level1.Get()->pName), kDriverName);

    const CDriverInfo3 level3(Printer());
    ASSERT_NE(level3.Get(), nullptr);
    EXPECT_EQ(std::u16string_view(level3.Get()->pName), kDriverName);
    EXPECT_NE(level3.Get()->pDependentFiles, nullptr);

    EXPECT_EQ(GetPrinterDriverName(Printer()), kDriverName);
}

TEST_F(SpoolerInfoTest, AFailedLoadLeavesTheHolderEmpty)
{
    CDriverInfo1 driver(Printer());
    ASSERT_FALSE(driver.IsEmpty());
    driver.Load(Printer(), 99);
    EXPECT_TRUE(driver.IsEmpty());
    EXPECT_EQ(driver.Get(), nullptr);

    EXPECT_EQ(CDriverInfo3(nullptr).Get(), nullptr);
    EXPECT_EQ(GetPrinterDriverName(nullptr), u"");
}

TEST_F(SpoolerInfoTest, PrinterInfoIsReadAfreshAndDroppedOnFailure)
{
    PrinterInfoBuffer info{{}, Printer(), 2};
    ASSERT_TRUE(LoadPrinterInfo(info));
    ASSERT_NE(info.As<PRINTER_INFO_2W>(), nullptr);
    EXPECT_EQ(std::u16string_view(info.As<PRINTER_INFO_2W>()->pPrinterName), kPrinterName);
    EXPECT_EQ(std::u16string_view(info.As<PRINTER_INFO_2W>()->pDriverName), kDriverName);

    info.level = 77;
    EXPECT_FALSE(LoadPrinterInfo(info));
    EXPECT_TRUE(info.buffer.empty());
    EXPECT_EQ(info.As<PRINTER_INFO_2W>(), nullptr);
}

TEST_F(SpoolerInfoTest, JobInfoOfAStartedJob)
{
    std::u16string document = u"Report.docx";
    DOC_INFO_1W doc{document.data(), nullptr, nullptr};
    const DWORD jobId = StartDocPrinterW(Printer(), 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(jobId, 0u);

    JobInfoBuffer info{{}, Printer(), jobId, 1};
    ASSERT_TRUE(LoadJobInfo(info));
    EXPECT_EQ(info.As<JOB_INFO_1W>()->JobId, jobId);
    EXPECT_EQ(std::u16string_view(info.As<JOB_INFO_1W>()->pDocument), document);

    JobInfoBuffer missing{{}, Printer(), jobId + 1000, 1};
    EXPECT_FALSE(LoadJobInfo(missing));
    EXPECT_TRUE(missing.buffer.empty());
    EXPECT_TRUE(AbortPrinter(Printer()));
}

TEST_F(SpoolerInfoTest, RawOnlyFollowsTheAttribute)
{
    EXPECT_FALSE(IsPrinterRawOnly(Printer()));
    const HANDLE raw = AddPrinter(u"QV Raw", PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_RAW_ONLY,
                                  PRINTER_ACCESS_USE);
    ASSERT_NE(raw, nullptr);
    EXPECT_TRUE(IsPrinterRawOnly(raw));
    EXPECT_FALSE(IsPrinterRawOnly(nullptr));
}
