// Document events of printer device contexts with a probe handler: the events of a document and
// their structures, the filter, failures that fail the GDI call, aborts, resets, information
// contexts, a side DC opened inside an event, and escapes at the scripted renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/WinDocEvent.h"
#include "platform/WinGdi.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuDocEvents.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuRender.h"
#include "platform/emu/EmuSpooler.h"
#include "tests/platform/spooler/DocEventProbe.h"
#include "tests/platform/printcore/RenderTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

using Names = std::vector<std::string>;
using QvTest::CallsNamed;

constexpr int kEcho = 0x5150; // the rendering probe's escape: its input comes back

class DocumentEventTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QvTest::InstallProbePrinter();
        QvEmu::ClearDocumentEventCalls();
    }
    void TearDown() override
    {
        QvEmu::ClearDocumentEventHandlers();
        QvEmu::ClearRendererScripts();
        QvEmu::ClearScriptedEscapeCalls();
        QvEmu::SetDocumentEventFilterSize(16);
    }

    // One page with an escape on it; the job id.
    static int PrintPage(HDC dc, const char16_t* name = u"Report")
    {
        DOCINFOW info{sizeof(DOCINFOW), name, nullptr, nullptr, 0};
        const int job = StartDocW(dc, &info);
        EXPECT_GT(job, 0);
        EXPECT_GT(StartPage(dc), 0);
        char out[4] = {};
        EXPECT_EQ(ExtEscape(dc, kEcho, 3, "abc", sizeof(out), out), 3);
        EXPECT_GT(EndPage(dc), 0);
        EXPECT_GT(EndDoc(dc), 0);
        return job;
    }

    QvTest::CDocEventProbe m_probe;
};

} // namespace

TEST_F(DocumentEventTest, ADocumentDeliversTheEventsTheFilterAsksForWithTheirStructures)
{
    const Names all = {"QUERYFILTER",  "CREATEDCPRE", "CREATEDCPOST", "STARTDOC",
                       "STARTDOCPOST", "STARTPAGE",   "ESCAPE",       "ENDPAGE",
                       "ENDDOC",       "ENDDOCPOST",  "DELETEDC"};
    const struct
    {
        std::optional<std::vector<DWORD>> filter;
        Names expected;
    } cases[] = {
        {std::vector<DWORD>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, all},
        // The Unidrv user interface's list: no CREATEDCPOST, STARTPAGE, ESCAPE or ENDDOCPOST.
        {std::vector<DWORD>{1, 4, 5, 7, 8, 10, 13, 14},
         {"QUERYFILTER", "CREATEDCPRE", "STARTDOC", "STARTDOCPOST", "ENDPAGE", "ENDDOC",
          "DELETEDC"}},
        // Numbers that are no events are passed over.
        {std::vector<DWORD>{0, 1, 99, 10}, {"QUERYFILTER", "CREATEDCPRE", "DELETEDC"}},
        // A handler that answers no filter gets every event.
        {std::nullopt, all},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        QvTest::CDocEventProbe probe;
        probe.filter = cases[i].filter;
        probe.Install(QvTest::kProbePrinter);
        QvEmu::ClearRenderRecord();
        HDC dc = QvTest::CreateProbeDc();
        ASSERT_NE(dc, nullptr);
        const int job = PrintPage(dc);
        ASSERT_TRUE(DeleteDC(dc));
        EXPECT_EQ(probe.Names(), cases[i].expected);
        // Every event of the DC comes with the one printer handle GDI opened for it.
        for (const auto& e : probe.events) {
            EXPECT_NE(e.printer, nullptr);
            EXPECT_EQ(e.printer, probe.events[0].printer);
        }
        if (cases[i].expected != all)
            continue;
        EXPECT_EQ(probe.events[0].allocated, 16u);
        EXPECT_EQ(probe.events[0].dc, nullptr);
        EXPECT_EQ(probe.events[1].bIC, FALSE);
        EXPECT_EQ(probe.events[1].dc, nullptr); // before the DC exists
        EXPECT_EQ(probe.events[2].dc, dc);
        EXPECT_EQ(probe.events[3].docName, u"Report");
        EXPECT_EQ(probe.events[4].job, job);
        EXPECT_EQ(probe.events[6].escape, kEcho);
        EXPECT_EQ(probe.events[6].escapeInput, 3);
        // The handler hears of the DC before the plug-in is loaded, of the document before the
        // plug-in's DrvStartDoc, of the escape before DrvEscape and of the page's end before
        // DrvSendPage: it may still draw on it.
        const auto calls = QvEmu::PluginCalls();
        auto before = [&](size_t at, const std::string& name) {
            return std::none_of(calls.begin(), calls.begin() + static_cast<long>(at),
                                [&](const auto& c) { return c.name == name; });
        };
        EXPECT_TRUE(before(probe.events[1].pluginCallsBefore, "LoadLibrary"));
        EXPECT_TRUE(before(probe.events[3].pluginCallsBefore, "DrvStartDoc"));
        EXPECT_FALSE(before(probe.events[4].pluginCallsBefore, "DrvStartDoc"));
        EXPECT_TRUE(before(probe.events[6].pluginCallsBefore, "DrvEscape"));
        EXPECT_TRUE(before(probe.events[7].pluginCallsBefore, "DrvSendPage"));
        EXPECT_TRUE(before(probe.events[8].pluginCallsBefore, "DrvEndDoc"));
        EXPECT_FALSE(before(probe.events[9].pluginCallsBefore, "DrvEndDoc"));
    }
    // The record keeps each answer and the handle of each event's DC.
    const auto record = QvEmu::DocumentEventCalls();
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record[0].event, DOCUMENTEVENT_QUERYFILTER);
    EXPECT_EQ(record[0].detail, "allocated=16");
    EXPECT_EQ(record[0].result, DOCUMENTEVENT_SUCCESS);
    EXPECT_EQ(record[1].detail, "bIC=0");
    EXPECT_EQ(record[3].detail, "doc=\"Report\"");
    EXPECT_EQ(record[6].detail, "escape=0x5150 in=3 out=4");
}

TEST_F(DocumentEventTest, AFailedEventFailsItsGdiCallWithTheHandlersLastError)
{
    m_probe.Install(QvTest::kProbePrinter);
    DOCINFOW info{sizeof(DOCINFOW), u"doc", nullptr, nullptr, 0};
    HDC dc = nullptr;
    // The event that fails, and what is left of the call it belongs to.
    const struct
    {
        int event;
        std::function<bool()> call; // true when the call failed as it must
        const char* notReached;     // the plug-in call the failure keeps from happening
    } cases[] = {
        {DOCUMENTEVENT_CREATEDCPRE, [&] { return QvTest::CreateProbeDc() == nullptr; },
         "LoadLibrary"},
        {DOCUMENTEVENT_STARTDOC, [&] { return StartDocW(dc, &info) == SP_ERROR; }, "DrvStartDoc"},
        {DOCUMENTEVENT_STARTPAGE,
         [&] { return StartDocW(dc, &info) > 0 && StartPage(dc) == SP_ERROR; }, "DrvStartPage"},
        {DOCUMENTEVENT_ENDPAGE,
         [&] { return StartDocW(dc, &info) > 0 && StartPage(dc) > 0 && EndPage(dc) == SP_ERROR; },
         "DrvSendPage"},
        {DOCUMENTEVENT_ESCAPE, [&] { return ExtEscape(dc, kEcho, 1, "a", 0, nullptr) == SP_ERROR; },
         "DrvEscape"},
        {DOCUMENTEVENT_RESETDCPRE, [&] { return ResetDCW(dc, nullptr) == nullptr; }, "ResetPDEV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QvEmu::DocumentEventName(c.event));
        m_probe.failing.clear();
        if (c.event != DOCUMENTEVENT_CREATEDCPRE) {
            dc = QvTest::CreateProbeDc();
            ASSERT_NE(dc, nullptr);
        }
        m_probe.failing = {c.event};
        QvEmu::ClearRenderRecord();
        SetLastError(0);
        EXPECT_TRUE(c.call());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
        EXPECT_TRUE(CallsNamed(c.notReached).empty());
        m_probe.failing.clear();
        if (dc != nullptr) {
            (void)AbortDoc(dc);
            EXPECT_TRUE(DeleteDC(dc));
            dc = nullptr;
        }
    }

    // Failures after the renderer has the job: STARTDOCPOST and ENDDOC abort it, ABORTDOC told
    // as AbortDoc tells it.
    for (int event : {DOCUMENTEVENT_STARTDOCPOST, DOCUMENTEVENT_ENDDOC}) {
        SCOPED_TRACE(QvEmu::DocumentEventName(event));
        dc = QvTest::CreateProbeDc();
        ASSERT_NE(dc, nullptr);
        m_probe.failing = {event};
        m_probe.events.clear();
        QvEmu::ClearRenderRecord();
        SetLastError(0);
        const int job = StartDocW(dc, &info);
        if (event == DOCUMENTEVENT_STARTDOCPOST) {
            EXPECT_EQ(job, SP_ERROR);
        } else {
            ASSERT_GT(job, 0);
            EXPECT_EQ(EndDoc(dc), SP_ERROR);
        }
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
        const Names told = m_probe.Names();
        ASSERT_GE(told.size(), 2u);
        EXPECT_EQ(told[told.size() - 2], QvEmu::DocumentEventName(event));
        EXPECT_EQ(told.back(), "ABORTDOC");
        ASSERT_EQ(CallsNamed("DrvEndDoc").size(), 1u);
        EXPECT_EQ(CallsNamed("DrvEndDoc")[0].arguments, "flags=0x1"); // ED_ABORTDOC
        // The handler heard of the abort before the renderer ended the job.
        const auto calls = QvEmu::PluginCalls();
        EXPECT_TRUE(
            std::none_of(calls.begin(),
                         calls.begin() + static_cast<long>(m_probe.events.back().pluginCallsBefore),
                         [](const auto& c) { return c.name == "DrvEndDoc"; }));
        m_probe.failing.clear();
        EXPECT_GT(PrintPage(dc), 0); // the DC takes the next document
        EXPECT_TRUE(DeleteDC(dc));
    }

    // A failed CREATEDCPOST takes the new DC away again, DELETEDC told.
    m_probe.failing = {DOCUMENTEVENT_CREATEDCPOST};
    m_probe.events.clear();
    EXPECT_EQ(QvTest::CreateProbeDc(), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
    EXPECT_EQ(m_probe.Names(), (Names{"QUERYFILTER", "CREATEDCPRE", "CREATEDCPOST", "DELETEDC"}));
}

TEST_F(DocumentEventTest, AnAbortAndAResetAreTold)
{
    m_probe.Install(QvTest::kProbePrinter);
    HDC dc = QvTest::CreateProbeDc();
    ASSERT_NE(dc, nullptr);
    DOCINFOW info{sizeof(DOCINFOW), u"doc", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    m_probe.events.clear();
    EXPECT_GT(AbortDoc(dc), 0);
    EXPECT_EQ(m_probe.Names(), Names{"ABORTDOC"});

    // The handler's DEVMODE at RESETDCPRE is the one the device is made anew with.
    const int portraitWidth = GetDeviceCaps(dc, HORZRES);
    DEVMODEW landscape{};
    landscape.dmSize = sizeof(DEVMODEW);
    landscape.dmFields = DM_ORIENTATION;
    landscape.dmOrientation = DMORIENT_LANDSCAPE;
    DEVMODEW asked{};
    asked.dmSize = sizeof(DEVMODEW);
    m_probe.replacement = &landscape;
    m_probe.events.clear();
    EXPECT_EQ(ResetDCW(dc, &asked), dc);
    EXPECT_EQ(m_probe.Names(), (Names{"RESETDCPRE", "RESETDCPOST"}));
    EXPECT_EQ(m_probe.events[0].devmode, &asked);
    EXPECT_EQ(m_probe.events[1].devmode, &landscape);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), portraitWidth);
    // A failed RESETDCPOST fails the call; the reset is done.
    m_probe.replacement = nullptr;
    m_probe.failing = {DOCUMENTEVENT_RESETDCPOST};
    EXPECT_EQ(ResetDCW(dc, &asked), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_CANCELLED));
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), portraitWidth);
    m_probe.failing.clear();
    EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(DocumentEventTest, AnInformationContextSaysSoAndTakesNoDocument)
{
    m_probe.Install(QvTest::kProbePrinter);
    HDC ic = CreateICW(nullptr, QvTest::kProbePrinter, nullptr, nullptr);
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSX), 300);
    const DWORD echo = kEcho;
    EXPECT_EQ(ExtEscape(ic, QUERYESCSUPPORT, 4, reinterpret_cast<LPCSTR>(&echo), 0, nullptr), 1);
    DOCINFOW info{sizeof(DOCINFOW), u"doc", nullptr, nullptr, 0};
    EXPECT_EQ(StartDocW(ic, &info), SP_ERROR);
    EXPECT_TRUE(DeleteDC(ic));
    EXPECT_EQ(m_probe.Names(),
              (Names{"QUERYFILTER", "CREATEDCPRE", "CREATEDCPOST", "ESCAPE", "DELETEDC"}));
    EXPECT_EQ(m_probe.events[1].bIC, TRUE);
}

TEST_F(DocumentEventTest, AShortFilterArrayIsOfferedAgainAtTheNeededSize)
{
    // The array is exactly as long as offered: a handler that wrote past it would be caught. A
    // handler that says how many it needs is asked once more with that many, at most 64.
    const struct
    {
        UINT offered;
        UINT needed; // what the handler answers in cElementsNeeded
        UINT second; // the second array, 0 for none
        Names events;
    } cases[] = {
        {3,
         8,
         8,
         {"QUERYFILTER", "QUERYFILTER", "CREATEDCPRE", "STARTDOC", "STARTDOCPOST", "ENDPAGE",
          "ENDDOC", "DELETEDC"}},
        {3,
         500,
         64,
         {"QUERYFILTER", "QUERYFILTER", "CREATEDCPRE", "STARTDOC", "STARTDOCPOST", "ENDPAGE",
          "ENDDOC", "DELETEDC"}},
        {3, 3, 0, {"QUERYFILTER", "CREATEDCPRE", "STARTDOC"}},
        {16,
         8,
         0,
         {"QUERYFILTER", "CREATEDCPRE", "STARTDOC", "STARTDOCPOST", "ENDPAGE", "ENDDOC",
          "DELETEDC"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offered << " " << c.needed);
        QvEmu::SetDocumentEventFilterSize(c.offered);
        std::vector<UINT> allocated;
        const std::vector<DWORD> wanted = {1, 4, 5, 7, 8, 10, 13, 14};
        Names names;
        QvEmu::SetDocumentEventHandler(QvTest::kProbePrinter,
                                       [&](HANDLE, HDC, int event, ULONG, PVOID, ULONG, PVOID out) {
                                           names.push_back(QvEmu::DocumentEventName(event));
                                           if (event != DOCUMENTEVENT_QUERYFILTER)
                                               return DOCUMENTEVENT_SUCCESS;
                                           auto* f = static_cast<DOCEVENT_FILTER*>(out);
                                           allocated.push_back(f->cElementsAllocated);
                                           f->cElementsNeeded = c.needed;
                                           f->cElementsReturned = 0;
                                           for (DWORD e : wanted)
                                               if (f->cElementsReturned < f->cElementsAllocated)
                                                   f->aDocEventCall[f->cElementsReturned++] = e;
                                           return DOCUMENTEVENT_SUCCESS;
                                       });
        HDC dc = QvTest::CreateProbeDc();
        ASSERT_NE(dc, nullptr);
        PrintPage(dc);
        EXPECT_TRUE(DeleteDC(dc));
        EXPECT_EQ(names, c.events);
        std::vector<UINT> expected = {c.offered};
        if (c.second != 0)
            expected.push_back(c.second);
        EXPECT_EQ(allocated, expected);
    }

    // A second query that fails leaves the first answer's events.
    QvEmu::SetDocumentEventFilterSize(2);
    Names names;
    QvEmu::SetDocumentEventHandler(QvTest::kProbePrinter,
                                   [&](HANDLE, HDC, int event, ULONG, PVOID, ULONG, PVOID out) {
                                       names.push_back(QvEmu::DocumentEventName(event));
                                       if (event != DOCUMENTEVENT_QUERYFILTER)
                                           return DOCUMENTEVENT_SUCCESS;
                                       auto* f = static_cast<DOCEVENT_FILTER*>(out);
                                       if (f->cElementsAllocated > 2)
                                           return DOCUMENTEVENT_FAILURE;
                                       f->cElementsNeeded = 5;
                                       f->aDocEventCall[0] = DOCUMENTEVENT_CREATEDCPRE;
                                       f->aDocEventCall[1] = DOCUMENTEVENT_DELETEDC;
                                       f->cElementsReturned = 2;
                                       return DOCUMENTEVENT_SUCCESS;
                                   });
    HDC dc = QvTest::CreateProbeDc();
    ASSERT_NE(dc, nullptr);
    PrintPage(dc);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(names, (Names{"QUERYFILTER", "QUERYFILTER", "CREATEDCPRE", "DELETEDC"}));
}

TEST_F(DocumentEventTest, AShortFilterArrayListsOnlyWhatFits)
{
    // A count above the array's is cut to it; an array of none asks for nothing.
    HDC dc = nullptr;
    for (UINT size : {2u, 0u}) {
        SCOPED_TRACE(size);
        QvEmu::SetDocumentEventFilterSize(size);
        QvEmu::SetDocumentEventHandler(QvTest::kProbePrinter,
                                       [&](HANDLE, HDC, int event, ULONG, PVOID, ULONG, PVOID out) {
                                           if (event == DOCUMENTEVENT_QUERYFILTER) {
                                               auto* f = static_cast<DOCEVENT_FILTER*>(out);
                                               for (UINT i = 0; i < f->cElementsAllocated; ++i)
                                                   f->aDocEventCall[i] = DOCUMENTEVENT_STARTDOC;
                                               f->cElementsReturned = 9;
                                           }
                                           return DOCUMENTEVENT_SUCCESS;
                                       });
        QvEmu::ClearDocumentEventCalls();
        dc = QvTest::CreateProbeDc();
        ASSERT_NE(dc, nullptr);
        PrintPage(dc);
        EXPECT_TRUE(DeleteDC(dc));
        EXPECT_EQ(QvEmu::DocumentEventCalls().size(), size > 0 ? 2u : 1u);
    }
}

TEST_F(DocumentEventTest, ASideDcOpenedInStartDocPostDeliversItsOwnEvents)
{
    int sideJob = 0;
    m_probe.Install(QvTest::kProbePrinter);
    m_probe.actions[DOCUMENTEVENT_STARTDOCPOST] = [&](HDC main) {
        if (sideJob != 0)
            return; // the side job's own STARTDOCPOST
        sideJob = -1;
        HDC side = QvTest::CreateProbeDc();
        ASSERT_NE(side, nullptr);
        ASSERT_NE(side, main);
        sideJob = PrintPage(side, u"side");
        EXPECT_TRUE(DeleteDC(side));
    };
    HDC dc = QvTest::CreateProbeDc();
    ASSERT_NE(dc, nullptr);
    const int job = PrintPage(dc, u"main");
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_GT(sideJob, 0);
    EXPECT_NE(sideJob, job);

    const auto record = QvEmu::DocumentEventCalls();
    std::vector<std::string> side;
    for (const auto& call : record)
        if (call.depth == 2)
            side.push_back(QvEmu::DocumentEventName(call.event));
    EXPECT_EQ(side, (Names{"QUERYFILTER", "CREATEDCPRE", "CREATEDCPOST", "STARTDOC", "STARTDOCPOST",
                           "STARTPAGE", "ESCAPE", "ENDPAGE", "ENDDOC", "ENDDOCPOST", "DELETEDC"}));
    // The side DC has its own printer handle; the main document goes on after it.
    const auto sideStart = m_probe.Of(DOCUMENTEVENT_STARTDOCPOST);
    ASSERT_EQ(sideStart.size(), 2u);
    EXPECT_EQ(sideStart[1].job, sideJob);
    EXPECT_NE(sideStart[0].printer, sideStart[1].printer);
    EXPECT_EQ(m_probe.events.back().event, DOCUMENTEVENT_DELETEDC);
    EXPECT_EQ(m_probe.events.back().printer, sideStart[0].printer);
}

TEST_F(DocumentEventTest, AHandlerOpeningADcInEveryDocumentIsStopped)
{
    // Each side DC opens another in its own STARTDOCPOST: the nesting ends with a refused DC.
    int opened = 0;
    DWORD lastRefusal = 0;
    m_probe.Install(QvTest::kProbePrinter);
    m_probe.actions[DOCUMENTEVENT_STARTDOCPOST] = [&](HDC) {
        HDC side = QvTest::CreateProbeDc();
        if (side == nullptr) {
            lastRefusal = GetLastError();
            return;
        }
        ++opened;
        DOCINFOW info{sizeof(DOCINFOW), u"side", nullptr, nullptr, 0};
        (void)StartDocW(side, &info);
        (void)EndDoc(side);
        DeleteDC(side);
    };
    HDC dc = QvTest::CreateProbeDc();
    ASSERT_NE(dc, nullptr);
    EXPECT_GT(PrintPage(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_GT(opened, 0);
    EXPECT_LT(opened, 16);
    EXPECT_EQ(lastRefusal, static_cast<DWORD>(ERROR_BUSY));
}

TEST_F(DocumentEventTest, TheScriptedRendererAnswersEachCodeAndKeepsItsInputs)
{
    // A PostScript printer: its render side does not load, so a script answers its escapes.
    QvEmu::CDriverSpec ps;
    ps.name = u"PS";
    ps.filesToCopy = {QvTest::SourceDir() / "samples" / "QVVantorC7.ppd"};
    ps.driverPath = u"pscript5.dll";
    ps.dataFile = u"QVVantorC7.ppd";
    ps.dependentFiles = {u"QVVantorC7.ppd"};
    ASSERT_EQ(QvEmu::InstallDriver(ps), static_cast<DWORD>(ERROR_SUCCESS));
    QvEmu::CPrinterSpec spec;
    spec.name = u"PS";
    spec.driverName = u"PS";
    spec.port = u"C:\\ps.prn";
    ASSERT_EQ(QvEmu::AddPrinter(spec), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(CreateDCW(nullptr, u"PS", nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));

    QvEmu::ScriptRenderer(u"ps", {{0x5150446D, {2, {0x02, 0, 0, 0, 0, 0, 0, 0}}},
                                  {QUERYESCSUPPORT, {1, {}}},
                                  {0x1000, {-1, {}}}});
    m_probe.Install(u"PS");
    HDC dc = CreateDCW(u"WINSPOOL", u"PS", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW info{sizeof(DOCINFOW), u"scripted", nullptr, nullptr, 0};
    const int job = StartDocW(dc, &info);
    EXPECT_GT(job, 0);
    const uint32_t query[2] = {2, 0};
    BYTE answer[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    const struct
    {
        int escape;
        int inSize;
        const void* in;
        int outSize;
        int expected;
    } cases[] = {
        {0x5150446D, 8, query, 8, 2},
        {0x5150446D, 8, query, 3, 2}, // the output as far as the buffer takes it
        {QUERYESCSUPPORT, 4, query, 0, 1},
        {0x1000, 0, nullptr, 0, -1},
        {0x2000, 2, "zz", 0, 0}, // not scripted
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escape);
        EXPECT_EQ(ExtEscape(dc, c.escape, c.inSize, static_cast<LPCSTR>(c.in), c.outSize,
                            c.outSize > 0 ? reinterpret_cast<LPSTR>(answer) : nullptr),
                  c.expected);
    }
    EXPECT_EQ(answer[0], 0x02);
    EXPECT_EQ(answer[3], 0x00);
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));

    const auto calls = QvEmu::ScriptedEscapeCalls();
    ASSERT_EQ(calls.size(), std::size(cases));
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].printer, u"PS");
        EXPECT_EQ(calls[i].escape, cases[i].escape);
        EXPECT_EQ(calls[i].outputSize, cases[i].outSize);
        EXPECT_EQ(calls[i].result, cases[i].expected);
        ASSERT_EQ(calls[i].input.size(), static_cast<size_t>(cases[i].inSize));
        if (cases[i].inSize > 0) {
            EXPECT_EQ(std::memcmp(calls[i].input.data(), cases[i].in, calls[i].input.size()), 0);
        }
    }
    // Each escape was announced to the handler first, and the job went through the spooler.
    EXPECT_EQ(m_probe.Of(DOCUMENTEVENT_ESCAPE).size(), std::size(cases));
    EXPECT_EQ(m_probe.Of(DOCUMENTEVENT_STARTDOCPOST)[0].job, job);
}
