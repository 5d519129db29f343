// Whole jobs through rendplug.dll with a hostile driver .cfg: its INI files parsed once per
// change, whatever their size, and a LOGOUT list of repeated lines; the job still prints.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "platform/WinGdi.h"
#include "platform/emu/EmuFile.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"
#include "platform/emu/EmuSystem.h"

namespace {

std::string ReadJob()
{
    return QvTest::ReadHostFile(QvSample::kJobFile);
}

// One blank page of the sample printer; the job file's bytes.
std::string PrintOnePage()
{
    HDC dc =
        CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr, nullptr);
    EXPECT_NE(dc, nullptr);
    if (dc == nullptr)
        return {};
    DOCINFOW info{sizeof(DOCINFOW), u"Config", nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &info), 0);
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    return ReadJob();
}

TEST(RmConfigFileJobTest, AHugeConfigFileIsParsedOnceAndTheJobPrints)
{
    ASSERT_EQ(QvSample::InstallSamplePrinter(), 0u);
    const std::u16string cfg = QvEmu::DriverFolder() + u"\\QVVantorC7.cfg";
    std::string text = QvTest::ReadHostFile(cfg);
    ASSERT_FALSE(text.empty());
    // 20,000 repeated LOGOUT lines with the trace off, then 2 MB of random bytes.
    text += "\r\n[LOG]\r\nLog=0\r\n";
    for (int i = 0; i < 20000; ++i)
        text += "LOGOUT.DDMID=0x101\r\n";
    std::mt19937 random(48);
    for (int i = 0; i < (2 << 20); ++i)
        text += static_cast<char>(random());
    QvTest::WriteHostFile(cfg, text);

    // The first job parses the .cfg once, though many readers ask it; the next parses nothing.
    const std::string first = PrintOnePage();
    EXPECT_EQ(QvEmu::IniFileParses(cfg), 1u);
    const uint64_t before = QvEmu::IniFileParses();
    const std::string second = PrintOnePage();
    EXPECT_EQ(QvEmu::IniFileParses(), before) << "nothing changed between the jobs";
    ASSERT_FALSE(first.empty());
    const QvTest::PclRun run = QvTest::RenderPclJob(first);
    if (run.result == QvTest::EPclResult::Unavailable)
        GTEST_SKIP() << "the PCL XL interpreter cannot run: " << run.report;
    EXPECT_EQ(run.result, QvTest::EPclResult::Rendered) << run.report;
    EXPECT_EQ(run.pages, 1) << run.report;
}

} // namespace
