// The dispatcher: the events each core's object wants, with and without the settings interface's
// mutex, an answer that stays inside the spooler's array, and one object per printer handle from
// CREATEDCPRE to DELETEDC.
#include "ui/docevent/DocEventDispatcher.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/docevent/DocEventTestSupport.h"
#include "platform/WinDocEvent.h"
#include "platform/WinSync.h"

namespace {

using namespace Qvpf;

struct CFilter
{
    DOCEVENT_FILTER head{};
    DWORD more[31] = {};
};

std::vector<DWORD> Filter(int32_t kind, UINT allocated = 16, CFilter* keep = nullptr)
{
    CFilter filter;
    filter.head.cbSize = sizeof(DOCEVENT_FILTER);
    filter.head.cElementsAllocated = allocated;
    for (DWORD& entry : filter.more)
        entry = 0xEEEE;
    EXPECT_EQ(DispatchDocumentEvent(nullptr, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr,
                                    sizeof(filter), &filter, nullptr, kind),
              1);
    const DWORD* entries = filter.head.aDocEventCall;
    std::vector<DWORD> events(entries, entries + filter.head.cElementsReturned);
    if (keep != nullptr)
        *keep = filter;
    return events;
}

TEST(DocEventDispatcherTest, EachCoreWantsItsEventsAndEscapesOnlyWhileItsMutexIsHeld)
{
    using Events = std::vector<DWORD>;
    const struct
    {
        int32_t kind;
        const char* mutex; // held by another component during the query
        Events events;
    } cases[] = {
        {kDocEventKindUnidrv, nullptr, {1, 4, 5, 7, 8, 10, 13, 14}},
        {kDocEventKindUnidrv, "Local\\Mutex for UniDrv DDM IF", {1, 4, 5, 7, 8, 10, 11, 13, 14}},
        {kDocEventKindUnidrv, "Local\\Mutex for DDM IF", {1, 4, 5, 7, 8, 10, 13, 14}},
        {kDocEventKindPostScript, nullptr, {1, 4, 5, 6, 10, 13, 14}},
        {kDocEventKindPostScript, "Local\\Mutex for DDM IF", {1, 4, 5, 6, 10, 11, 13, 14}},
        {kDocEventKindPostScript, "Local\\Mutex for UniDrv DDM IF", {1, 4, 5, 6, 10, 13, 14}},
        {2, "Local\\Mutex for UniDrv DDM IF", {1, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + (c.mutex ? c.mutex : "no mutex"));
        HANDLE held = c.mutex != nullptr ? CreateMutexA(nullptr, TRUE, c.mutex) : nullptr;
        EXPECT_EQ(Filter(c.kind), c.events);
        if (held != nullptr)
            CloseHandle(held);
    }
    // The query's own handle is closed: nobody holds the mutex afterwards.
    HANDLE again = CreateMutexA(nullptr, TRUE, "Local\\Mutex for UniDrv DDM IF");
    EXPECT_NE(GetLastError(), DWORD{ERROR_ALREADY_EXISTS});
    CloseHandle(again);
}

TEST(DocEventDispatcherTest, ASmallArrayGetsWhatFitsAndTheCountNeeded)
{
    CFilter filter;
    EXPECT_EQ(Filter(kDocEventKindUnidrv, 3, &filter), (std::vector<DWORD>{1, 4, 5}));
    EXPECT_EQ(filter.head.cElementsNeeded, 8u);
    EXPECT_EQ(filter.more[2], 0xEEEEu); // the fourth entry is not written
    EXPECT_EQ(Filter(kDocEventKindUnidrv, 0), std::vector<DWORD>{});
    // An output too small for the header fails the query and writes nothing.
    DWORD small = 0xEEEE;
    EXPECT_EQ(DispatchDocumentEvent(nullptr, nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr,
                                    sizeof(small), &small, nullptr, kDocEventKindUnidrv),
              -1);
    EXPECT_EQ(small, 0xEEEEu);
}

class DocEventObjectsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_driver = QvTest::OpenDocEventPrinter(QvSample::ESampleCore::Unidrv);
        ASSERT_TRUE(m_driver);
        m_devmode = m_driver->Devmode();
    }
    void TearDown() override
    {
        if (FindDocEventObject(m_driver->Printer()) != nullptr)
            (void)Event(DOCUMENTEVENT_DELETEDC);
        QvTest::ReleaseEventCoreHelper();
    }

    int32_t Event(int event, ULONG inSize = 0, PVOID in = nullptr)
    {
        return DispatchDocumentEvent(m_driver->Printer(), nullptr, event, inSize, in, 0, nullptr,
                                     nullptr, kDocEventKindUnidrv);
    }
    int32_t CreateDc(BOOL informationOnly)
    {
        DOCEVENT_CREATEDCPRE pre{};
        pre.pdm = reinterpret_cast<DEVMODEW*>(m_devmode.data());
        pre.bIC = informationOnly;
        return Event(DOCUMENTEVENT_CREATEDCPRE, sizeof(pre), &pre);
    }

    std::unique_ptr<QvEmu::CUiDriver> m_driver;
    std::vector<BYTE> m_devmode;
};

TEST_F(DocEventObjectsTest, AnInformationContextGetsNoObject)
{
    EXPECT_EQ(CreateDc(TRUE), 1);
    EXPECT_EQ(DocEventObjectCount(), 0u);
    EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOC), 0);
    EXPECT_EQ(Event(DOCUMENTEVENT_DELETEDC), 0);
}

TEST_F(DocEventObjectsTest, OneObjectPerHandleUntilDeleteDcWhichReportsSuccess)
{
    EXPECT_EQ(CreateDc(FALSE), 1);
    CDocEvent* first = FindDocEventObject(m_driver->Printer());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Devmode().size(), m_devmode.size());
    // A second CREATEDCPRE for the handle replaces the object.
    EXPECT_EQ(CreateDc(FALSE), 1);
    EXPECT_EQ(DocEventObjectCount(), 1u);
    // Events a Unidrv object does not take answer 0 and change nothing.
    EXPECT_EQ(Event(DOCUMENTEVENT_ABORTDOC), 0);
    EXPECT_EQ(Event(99), 0);
    // The object answers DELETEDC with 0; the application sees success.
    EXPECT_EQ(Event(DOCUMENTEVENT_DELETEDC), 1);
    EXPECT_EQ(DocEventObjectCount(), 0u);
    EXPECT_EQ(Event(DOCUMENTEVENT_ENDPAGE), 0);
}

} // namespace
