// The escape query service on the sample printer under both cores, through the document event's
// escape: every request as a row, the session's life, commits per mode and the sizes the sender
// passes.
#include "ui/query/CDdmQuerySession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/SpoolerInfo.h"
#include "tests/ui/query/QueryTestSupport.h"
#include "platform/WinFile.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuSpooler.h"

namespace {

using namespace Qvpf;
using QvSample::ESampleCore;
using QvTest::CQueryPrinter;
using QvTest::CQueryReply;
using QvTest::kUntouched;

// The return value of the escape itself, apart from the result word in the buffer: a request can
// be handled and still answer with a negative result.
constexpr int32_t kNotHandled = 0;

// Level 8 holds the printer's defaults and level 9 the current user's. Any level but 8 is read as
// 9, so callers pass one of these two. An empty vector means that the information could not be
// loaded or has no DEVMODE.
std::vector<BYTE> StoredDevmode(HANDLE printer, DWORD level)
{
    PrinterInfoBuffer info{{}, printer, level};
    if (!LoadPrinterInfo(info))
        return {};
    const DEVMODEW* devmode =
        level == 8 ? info.As<PRINTER_INFO_8W>()->pDevMode : info.As<PRINTER_INFO_9W>()->pDevMode;
    if (devmode == nullptr)
        return {};
    const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
    // The driver's private data follows the public part, so both sizes are added. The bytes are
    // copied because the pointer leads into the local info buffer, which ends with this function.
    return {bytes, bytes + devmode->dmSize + devmode->dmDriverExtra};
}

class DdmQueryServiceTest : public ::testing::TestWithParam<ESampleCore>
{
protected:
    void SetUp() override
    {
        m_printer = std::make_unique<CQueryPrinter>(GetParam());
        ASSERT_TRUE(m_printer->Ok());
    }
    void TearDown() override
    {
        m_printer.reset();
        // The administrator setting belongs to the emulator and not to the fixture, so it would
        // carry over into the next test if one left it off.
        QvEmu::SetAdministrator(true);
    }
    CQueryPrinter& P() { return *m_printer; }

    std::unique_ptr<CQueryPrinter> m_printer;
};

// Sizes that depend on the session: the DEVMODE copy's and the item block's, plus a step.
enum class ESize
{
    Fixed,
    Devmode,
    Block,
};

// The rows share one session and run in order, so each depends on those before it. The size query
// (1, 2) is not handled before the open, answers 0 between open and load, and gives the copy's
// size after the load. A row put in the wrong place changes the answers of others.
TEST_P(DdmQueryServiceTest, EveryRequestAnswersAsItsRowSays)
{
    const bool ps = P().PostScript();
    const struct
    {
        uint16_t category, item;
        uint32_t flags;
        ESize sizeKind;
        int32_t size; // Fixed: the size; else the step from the session's size
        // Rows with zero bytes inside give the length explicitly, because a plain literal would
        // end at the first zero: "Top\0" with length 4 keeps its terminator, while "Top" with 3 is
        // the unterminated case.
        std::string data;
        // The escape's return value and the result word. For a row that is not handled the result
        // is not compared, since the whole buffer must stay as sent.
        int32_t handled, result;
        // Wider than the 32-bit word it is compared with, so that -1 cannot be mistaken for a real
        // answer.
        int64_t answer; // the word at offset 12 afterwards, -1 unchecked
        // Set for requests that must leave the bytes from offset 16 alone, such as a get whose
        // buffer is too small. False means not checked; it does not demand a change.
        bool dataUntouched;
    } rows[] = {
        // Nothing before the open; a second open is not a request.
        {1, 2, 0, ESize::Fixed, 0, "", kNotHandled, 0, -1, true},
        {0, 1000, 0, ESize::Fixed, 0, "", 1, 1, -1, true},
        {0, 1000, 0, ESize::Fixed, 0, "", kNotHandled, 0, -1, true},
        // Before the load: no copy to give, none to take.
        {2, 2, 0, ESize::Fixed, 0, "", 1, 1, -1, true},
        {3, 2, 0, ESize::Fixed, 4, "", 1, -8, -1, true},
        {1, 2, 0, ESize::Fixed, 0, "", 1, 1, 0, true},
        {0, 1001, 0, ESize::Fixed, 0, "", 1, 1, -1, true},
        {0, 1001, 0, ESize::Fixed, 0, "", 1, -10, -1, true},
        // The DEVMODE copy.
        {2, 2, 0, ESize::Devmode, -1, "", 1, -5, -1, true},
        {2, 2, 0, ESize::Devmode, 0, "", 1, 1, -1, false},
        {3, 2, 0, ESize::Devmode, 1, "", 1, -8, -1, true},
        {3, 2, 0, ESize::Devmode, -1, "", 1, -8, -1, true},
        // The item block: its size exactly.
        {2, 1, 0, ESize::Block, 1, "", 1, -10, -1, true},
        {2, 1, 0, ESize::Block, -1, "", 1, -10, -1, true},
        {2, 1, 0, ESize::Block, 0, "", 1, 1, -1, false},
        {3, 1, 0, ESize::Fixed, 8, std::string(8, '\0'), 1, 1, -1, false},
        {3, 1, 0, ESize::Fixed, 7, std::string(7, '\0'), 1, -10, -1, false},
        // Fonts: the PostScript core exports none.
        {1, 3, 0, ESize::Fixed, 0, "", 1, 1, ps ? 1 : -1, true},
        {3, 3, 0, ESize::Fixed, 1, std::string(1, '\0'), 1, 1, -1, false},
        // Watermarks: none listed, none found, none stored.
        {1, 5, 0, ESize::Fixed, 0, "", 1, 1, 1, true},
        {2, 5, 0, ESize::Fixed, 1, "", 1, 1, -1, false},
        {3, 6, 1, ESize::Fixed, 4, std::string("Top\0", 4), 1, -22, -1, false},
        {3, 6, 7, ESize::Fixed, 4, std::string("Top\0", 4), 1, -22, -1, false},
        {3, 6, 2, ESize::Fixed, 4, std::string("Top\0", 4), 1, -10, -1, false},
        {3, 6, 4, ESize::Fixed, 4, std::string("Top\0", 4), 1, -22, -1, false},
        {3, 6, 8, ESize::Fixed, 4, std::string("Top\0", 4), 1, -10, -1, false},
        {3, 6, 1, ESize::Fixed, 3, "Top", 1, -10, -1, false},
        // Margins: no entries on the sample, the list is the other sizes' "0".
        {1, 9, 0, ESize::Fixed, 0, "", 1, 1, 3, true},
        {2, 9, 0, ESize::Fixed, 2, "", 1, -5, -1, true},
        {2, 11, 0, ESize::Fixed, 7, "", 1, -5, -1, true},
        {3, 11, 0, ESize::Fixed, 7, std::string(7, '\1'), 1, -5, -1, false},
        {2, 11, 0, ESize::Fixed, 8, "", 1, 1, -1, false},
        {3, 10, 0, ESize::Fixed, 2, std::string("1\0", 2), 1, -10, -1, false},
        {3, 10, 1, ESize::Fixed, 2, std::string("1\0", 2), 1, -10, -1, false},
        // The marking block.
        {3, 4, 0, ESize::Fixed, 0, "", 1, -10, -1, true},
        {3, 4, 0, ESize::Fixed, 3, "abc", 1, 1, -1, false},
        {1, 4, 0, ESize::Fixed, 0, "", 1, 1, 3, true},
        {2, 4, 0, ESize::Fixed, 2, "", 1, -5, -1, true},
        // The support flag and the supported-item lists.
        {2, 13, 1, ESize::Fixed, 0, "", 1, -35, -1, true},
        {2, 13, 0x10002, ESize::Fixed, 0, "", 1, -4, -1, true},
        {1, 14, 3, ESize::Fixed, 0, "", 1, -10, 0, true},
        {2, 14, 3, ESize::Fixed, 0, "", 1, -12, -1, true},
        {1, 14, 4, ESize::Fixed, 0, "", 1, 1, 8, true},
        {2, 14, 4, ESize::Fixed, 7, "", 1, -5, -1, true},
        {2, 14, 4, ESize::Fixed, 8, "", 1, 1, -1, false},
        // The device configuration query with texts not ended inside their fields.
        {3, 12, 0, ESize::Fixed, 1024, "", 1, -10, -1, true},
        // Not served here: unknown items and categories.
        {0, 999, 0, ESize::Fixed, 0, "", kNotHandled, 0, -1, true},
        {2, 6, 0, ESize::Fixed, 0, "", kNotHandled, 0, -1, true},
        {4, 1, 0, ESize::Fixed, 0, "", kNotHandled, 0, -1, true},
        // The import of a file that is not there.
        {3, 15, 0, ESize::Fixed, 10, std::string("x\0y\0\0\0\0\0\0\0", 10), 1, -36, -1, false},
        {3, 15, 0, ESize::Fixed, 3, std::string("x\0y", 3), 1, -10, -1, false},
        // A commit of the user's defaults.
        {0, 1002, 0, ESize::Fixed, 0, "", 1, 1, -1, true},
    };
    // Both stay 0 until the load row has run, so rows of kind Devmode or Block must come after it.
    uint32_t devmodeSize = 0;
    uint32_t blockSize = 0;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " (" << row.category << ", " << row.item
                                        << ", " << row.flags << ")");
        uint32_t size = static_cast<uint32_t>(row.size);
        // The step is added in unsigned arithmetic, where -1 wraps round to one less: a size of
        // 100 gives 99.
        if (row.sizeKind == ESize::Devmode)
            size = devmodeSize + row.size;
        if (row.sizeKind == ESize::Block)
            size = blockSize + row.size;
        // Kept unchanged beside the reply, because the service writes its answer into the buffer
        // and the checks below need the bytes as they were.
        const std::vector<BYTE> sent =
            QvTest::Request(row.category, row.item, row.flags, size, QvTest::Bytes(row.data));
        const CQueryReply reply = P().Escape(sent);
        EXPECT_EQ(reply.handled, row.handled);
        if (row.handled == kNotHandled) {
            // This covers the header as well: without a handler even the result word at offset 0
            // must keep what the sender put there.
            EXPECT_EQ(reply.buffer, sent) << "a request not handled leaves the buffer as it was";
            continue;
        }
        EXPECT_EQ(reply.result, row.result);
        if (row.answer >= 0) {
            EXPECT_EQ(reply.size, row.answer);
        }
        if (row.dataUntouched) {
            EXPECT_TRUE(std::equal(reply.buffer.begin() + 16, reply.buffer.end(),
                                   sent.begin() + 16))
                << "data area written";
        }
        // Reads the real sizes for the rows that follow. The second load row, which answers -10,
        // comes through here too and reads them again from the session that is still loaded.
        if (row.category == 0 && row.item == 1001) {
            devmodeSize = P().Send(1, 2).size;
            blockSize = P().Send(1, 1).size;
            // More than the public structure, so the copy includes the driver's private part.
            EXPECT_GT(devmodeSize, sizeof(DEVMODEW));
            // Eight bytes are the header of a block without items. The table sends such an empty
            // block as a set and gets 1, while 7 bytes are too short for the header and get -10.
            EXPECT_GT(blockSize, 8u);
        }
    }
}

TEST_P(DdmQueryServiceTest, DevmodeGetGivesTheCopyAndSetTakesItBack)
{
    ASSERT_TRUE(P().OpenAndLoad());
    const uint32_t size = P().Send(1, 2).size;
    const CQueryReply got = P().Send(2, 2, 0, size);
    ASSERT_EQ(got.result, 1);
    std::vector<BYTE> devmode = got.Data();
    const auto session = P().Session()->DevmodeCopy();
    // The four iterators compare the lengths as well, so a get that gave fewer bytes than the copy
    // has would fail.
    EXPECT_TRUE(std::equal(devmode.begin(), devmode.end(), session.begin(), session.end()));

    // The copies field serves as a marker: 7 shows that the set was taken, and the 5 further down
    // must never appear.
    reinterpret_cast<DEVMODEW*>(devmode.data())->dmCopies = 7;
    EXPECT_EQ(P().Send(3, 2, 0, size, devmode).result, 1);
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(P().Session()->DevmodeCopy().data())->dmCopies, 7);

    // A header whose sizes do not match the copy is refused and nothing is copied.
    reinterpret_cast<DEVMODEW*>(devmode.data())->dmDriverExtra += 4;
    reinterpret_cast<DEVMODEW*>(devmode.data())->dmCopies = 5;
    // The request's size still equals the copy's, so it passes the size check, which would answer
    // -8. The changed dmDriverExtra inside the data is what brings -10.
    EXPECT_EQ(P().Send(3, 2, 0, size, devmode).result, -10);
    EXPECT_EQ(reinterpret_cast<DEVMODEW*>(P().Session()->DevmodeCopy().data())->dmCopies, 7);
}

// Flag 2 on the DEVMODE get makes the session create a file and keep its name. The file lives as
// long as the session does, across several gets.
TEST_P(DdmQueryServiceTest, TheTemporaryDocumentPropertyFileEndsWithTheDeviceContext)
{
    ASSERT_TRUE(P().OpenAndLoad());
    const uint32_t size = P().Send(1, 2).size;
    EXPECT_EQ(P().Send(2, 2, 2, size).result, 1);
    // Taken as a copy, because the name is needed after the session has gone.
    const std::u16string file = P().Session()->TempFileName();
    ASSERT_FALSE(file.empty());
    const size_t slash = file.find_last_of(u'\\');
    // The first three characters after the last backslash are the prefix; the rest of the name is
    // left open.
    EXPECT_EQ(file.substr(slash + 1, 3), u"ddm");
    EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
    // The same file serves the next get.
    EXPECT_EQ(P().Send(2, 2, 2, size).result, 1);
    EXPECT_EQ(P().Session()->TempFileName(), file);

    // Ending the event ends the session, and the file has to go with it.
    P().NewEvent();
    EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_P(DdmQueryServiceTest, CommitStoresTheDevmodeOfItsMode)
{
    // Read before anything is committed, as the reference that must still match after the user's
    // commit and after the refused ones.
    const std::vector<BYTE> printerDefaults = StoredDevmode(P().Printer(), 8);
    ASSERT_FALSE(printerDefaults.empty());

    // The user's defaults: level 9, with the user's preference marked.
    ASSERT_TRUE(P().OpenAndLoad());
    // Also used for the second session below: same printer, same core, same DEVMODE size.
    const uint32_t size = P().Send(1, 2).size;
    std::vector<BYTE> devmode = P().Send(2, 2, 0, size).Data();
    reinterpret_cast<DEVMODEW*>(devmode.data())->dmCopies = 4;
    ASSERT_EQ(P().Send(3, 2, 0, size, devmode).result, 1);
    // Without a flag the commit is for mode 0, the mode this session was opened in.
    EXPECT_EQ(P().Send(0, 1002).result, 1);
    const std::vector<BYTE> user = StoredDevmode(P().Printer(), 9);
    ASSERT_EQ(user.size(), size);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(user.data())->dmCopies, 4);
    const char* preference = nullptr;
    // The marking is not in the DEVMODE that the test sent, so the commit must have added it to
    // the stored copy. The option is read from the stored bytes through the session's manager.
    ASSERT_EQ(
        P().Session()->Manager()->GetCurrentOptionEx(reinterpret_cast<const DEVMODEW*>(user.data()),
                                                     size, "PrinterPreference", &preference),
        S_OK);
    EXPECT_STREQ(preference, "True");
    EXPECT_EQ(StoredDevmode(P().Printer(), 8), printerDefaults);

    // The printer's defaults: only through a handle of its own, only for an administrator.
    P().NewEvent();
    ASSERT_TRUE(P().OpenAndLoad(1));
    devmode = P().Send(2, 2, 0, size).Data();
    reinterpret_cast<DEVMODEW*>(devmode.data())->dmCopies = 6;
    ASSERT_EQ(P().Send(3, 2, 0, size, devmode).result, 1);
    // The flag must name the session's own mode: 0 is refused in a session opened with 1, although
    // the same request succeeded in the one before.
    EXPECT_EQ(P().Send(0, 1002, 0).result, -10);
    EXPECT_EQ(StoredDevmode(P().Printer(), 8), printerDefaults) << "nothing written";
    // Taken away with the session already open, which shows that the right is checked at the
    // commit too and not just at the open.
    QvEmu::SetAdministrator(false);
    EXPECT_EQ(P().Send(0, 1002, 1).result, -10);
    QvEmu::SetAdministrator(true);
    // The refusals leave the session usable, and the pending change of 6 copies is still there to
    // be stored.
    EXPECT_EQ(P().Send(0, 1002, 1).result, 1);
    const std::vector<BYTE> stored = StoredDevmode(P().Printer(), 8);
    ASSERT_EQ(stored.size(), size);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(stored.data())->dmCopies, 6);
    // The session goes on after a commit.
    EXPECT_EQ(P().Send(0, 1002, 1).result, 1);
}

// The length handed to the escape counts, not the size of the buffer behind it. The 16-byte header
// must fit first, then the header plus the size it claims: with 16 + size - 1 bytes the data area
// is one byte short.
TEST_P(DdmQueryServiceTest, ARequestIsTakenOnlyWithinTheBytesTheEscapePasses)
{
    ASSERT_TRUE(P().OpenAndLoad());
    const uint32_t size = P().Send(1, 2).size;
    std::vector<BYTE> huge = QvTest::Request(1, 2, 0, 0);
    // Added to the 16-byte header this makes 0x100000000, which is 0 in 32 bits. A check that adds
    // in 32 bits would accept the 16 bytes passed, so this case holds the sum to a wider type or
    // another order. The word is patched in afterwards to keep the buffer itself at 16 bytes.
    const uint32_t hugeSize = 0xFFFFFFF0u;
    std::memcpy(huge.data() + 12, &hugeSize, 4);
    const struct
    {
        std::vector<BYTE> buffer;
        int cjInput;
    } cases[] = {
        {QvTest::Request(1, 2, 0, 0), 15}, // header cut short
        {QvTest::Request(1, 2, 0, 0), 0},
        {QvTest::Request(2, 2, 0, size), int(16 + size - 1)}, // data area beyond the input
        {huge, 16},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const CQueryReply reply = P().Escape(cases[i].buffer, cases[i].cjInput);
        // These count as not handled instead of getting an error result, as there may be no
        // complete header to write a result into.
        EXPECT_EQ(reply.handled, kNotHandled);
        EXPECT_EQ(reply.buffer, cases[i].buffer);
    }
    // Another escape code on the same device context is not the service's.
    const std::vector<BYTE> other = QvTest::Request(1, 2, 0, 0);
    EXPECT_EQ(P().Escape(other, -1, 4609).handled, kNotHandled);
}

TEST_P(DdmQueryServiceTest, TheOpenNeedsTheServicesEscapeAndRecord)
{
    // An open under another escape code, and below one with a header a byte short, must both pass
    // by without creating a session.
    EXPECT_EQ(P().Escape(QvTest::Request(0, 1000, 0, 0), -1, 4609).handled, kNotHandled);
    EXPECT_EQ(P().Escape(QvTest::Request(0, 1000, 0, 0), 15).handled, kNotHandled);
    EXPECT_EQ(P().Session(), nullptr);
    // The flag of the open request becomes the session's mode; 1 is the printer's defaults.
    const CQueryReply open = P().Send(0, 1000, 1);
    EXPECT_EQ(open.handled, 1);
    EXPECT_EQ(open.result, 1);
    // Fatal, because the next line uses the pointer.
    ASSERT_NE(P().Session(), nullptr);
    EXPECT_EQ(P().Session()->Mode(), CDdmQuerySession::kModePrinter);
}

// Runs the whole suite once per core, and each test gets its own printer from SetUp.
INSTANTIATE_TEST_SUITE_P(BothCores, DdmQueryServiceTest,
                         ::testing::Values(ESampleCore::Unidrv, ESampleCore::PostScript),
                         [](const auto& info) {
                             return info.param == ESampleCore::PostScript ? "PostScript" : "Unidrv";
                         });

} // namespace
