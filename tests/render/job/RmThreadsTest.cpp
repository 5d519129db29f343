// Two whole jobs through rendplug.dll on two threads at once, each into its own file, and both
// print. Also built under ThreadSanitizer (platform_tsan_tests), where any race or lock-order
// inversion on the way fails it.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "platform/WinGdi.h"
#include "platform/WinModule.h"
#include "platform/emu/EmuSpooler.h"

namespace {

constexpr int kPages = 2;

// One job of kPages blank pages into the file; false when a step failed.
bool PrintInto(const char16_t* output)
{
    HDC dc =
        CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr, nullptr);
    if (dc == nullptr)
        return false;
    DOCINFOW info{sizeof(DOCINFOW), u"Threads", output, nullptr, 0};
    bool printed = StartDocW(dc, &info) > 0;
    for (int i = 0; printed && i < kPages; ++i)
        printed = StartPage(dc) > 0 && EndPage(dc) > 0;
    printed = printed && EndDoc(dc) > 0;
    DeleteDC(dc);
    return printed;
}

TEST(RmThreadsTest, TwoJobsOnTwoThreadsBothPrint)
{
    ASSERT_EQ(QvSample::InstallSamplePrinter(), 0u);
    // The module stays loaded, as the plug-in asks once an object was made: its static objects
    // go at process exit, not at the last DC's unload, whose loader lock the threads' order of
    // locks need not share.
    ASSERT_NE(LoadLibraryW((QvEmu::DriverFolder() + u"\\rendplug.dll").c_str()), nullptr);
    const char16_t* outputs[] = {u"C:\\Jobs\\Thread0.prn", u"C:\\Jobs\\Thread1.prn"};
    bool printed[2] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] { printed[t] = PrintInto(outputs[t]); });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        ASSERT_TRUE(printed[t]);
        const std::string job = QvTest::ReadHostFile(outputs[t]);
        EXPECT_EQ(job.rfind("\x1B%-12345X@PJL", 0), 0u);
        const QvTest::PclRun run = QvTest::RenderPclJob(job);
        if (run.result == QvTest::EPclResult::Unavailable)
            GTEST_SKIP() << "the PCL XL interpreter cannot run: " << run.report;
        EXPECT_EQ(run.result, QvTest::EPclResult::Rendered) << run.report;
        EXPECT_EQ(run.pages, kPages) << run.report;
    }
}

} // namespace
