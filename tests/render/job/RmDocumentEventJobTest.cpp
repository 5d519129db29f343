// A job of the sample printer through rendplug.dll with a probe document-event handler: the
// events reach the handler around rendplug's own calls, escapes are announced before they reach
// rendplug's DrvEscape, and the job still renders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/WinDocEvent.h"
#include "platform/WinGdi.h"
#include "platform/emu/EmuDocEvents.h"
#include "platform/emu/EmuRender.h"
#include "tests/platform/spooler/DocEventProbe.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "tools/sample/SamplePrinter.h"

namespace {

constexpr int kQpdMode = 0x5150446D; // the mode question the UI side asks rendplug

class RmDocumentEventJobTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(QvSample::InstallSamplePrinter(), 0u); }
    void TearDown() override
    {
        QvEmu::ClearDocumentEventHandlers();
        QvEmu::ClearDocumentEventCalls();
    }
};

} // namespace

TEST_F(RmDocumentEventJobTest, EscapesAreAnnouncedThenReachRendplugsDrvEscape)
{
    QvTest::CDocEventProbe probe;
    const std::u16string printer(QvSample::kPrinterName);
    probe.Install(printer);
    // The UI side asks its mode question inside STARTDOCPOST, as the document starts.
    int answerInEvent = 0;
    probe.actions[DOCUMENTEVENT_STARTDOCPOST] = [&](HDC dc) {
        const uint32_t query[2] = {2, 0};
        uint32_t answer[2] = {};
        answerInEvent = ExtEscape(dc, kQpdMode, sizeof(query), reinterpret_cast<LPCSTR>(query),
                                  sizeof(answer), reinterpret_cast<LPSTR>(answer));
    };
    QvEmu::ClearRenderRecord();
    HDC dc = CreateDCW(u"WINSPOOL", printer.c_str(), nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW info{sizeof(DOCINFOW), u"Events", nullptr, nullptr, 0};
    const int job = StartDocW(dc, &info);
    ASSERT_GT(job, 0);
    ASSERT_GT(StartPage(dc), 0);
    const DWORD asked = kQpdMode;
    const int supported =
        ExtEscape(dc, QUERYESCSUPPORT, sizeof(asked), reinterpret_cast<LPCSTR>(&asked), 0, nullptr);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    ASSERT_TRUE(DeleteDC(dc));

    const auto escapes = probe.Of(DOCUMENTEVENT_ESCAPE);
    ASSERT_EQ(escapes.size(), 2u);
    EXPECT_EQ(escapes[0].escape, kQpdMode);
    EXPECT_EQ(escapes[0].escapeInput, 8);
    EXPECT_EQ(escapes[1].escape, QUERYESCSUPPORT);
    EXPECT_EQ(probe.Of(DOCUMENTEVENT_STARTDOCPOST)[0].job, job);
    // Each escape reached rendplug right after its announcement, with the same sizes, and GDI
    // answered what rendplug answered.
    std::vector<QvEmu::CPluginCall> drvEscapes;
    for (const auto& call : QvEmu::PluginCalls())
        if (call.name == "DrvEscape")
            drvEscapes.push_back(call);
    ASSERT_EQ(drvEscapes.size(), 2u);
    EXPECT_EQ(drvEscapes[0].arguments, "escape=0x5150446D in=8 out=8");
    EXPECT_EQ(drvEscapes[1].arguments, "escape=0x8 in=4 out=0");
    EXPECT_EQ(drvEscapes[0].result, std::to_string(static_cast<ULONG>(answerInEvent)));
    EXPECT_EQ(drvEscapes[1].result, std::to_string(static_cast<ULONG>(supported)));
    for (size_t i = 0; i < 2; ++i) {
        const auto calls = QvEmu::PluginCalls();
        ASSERT_LT(escapes[i].pluginCallsBefore, calls.size());
        EXPECT_EQ(calls[escapes[i].pluginCallsBefore].name, "DrvEscape");
    }
    QVPF_EXPECT_PCL_RENDERS(QvTest::ReadHostFile(QvSample::kJobFile));
}
