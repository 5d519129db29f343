// Form overlays: the form reader's copies and rescaling, malformed forms, the page begin with the
// "MACRO" stream, the form paths, and a form made by a form-creation job printed under a
// two-page job by the interpreter.
#include "render/job/RmFormOverlays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/ddm/CDeviceModelMgrDdm.h"
#include "render/base/RmPdev.h"
#include "render/base/RmUtil.h"
#include "render/job/RmSpool.h"
#include "render/job/RmSpoolReplay.h"
#include "render/settings/RmSettings.h"
#include "render/escape/RenderEscapes.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlGeometry.h"
#include "render/xl/XlOutputSink.h"
#include "render/xl/XlPageWriter.h"
#include "render/xl/XlStateCache.h"
#include "tests/render/xl/XlTestFrame.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "tools/testkit/XlFramePage.h"
#include "tools/testkit/XlReader.h"
#include "platform/WinFile.h"

namespace {

using namespace Qvpf;
using Bytes = std::vector<uint8_t>;

// Copies the second buffer onto the end of the first. The two must be different vectors, because
// insert may not be given iterators into the vector it grows.
void Append(Bytes& to, const Bytes& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// Low byte first, the order in which the stream holds its numbers: 300 is 0x012C and goes out as
// 2C 01.
void PutU16(Bytes& to, uint16_t v)
{
    to.push_back(static_cast<uint8_t>(v));
    to.push_back(static_cast<uint8_t>(v >> 8));
}

// The float's bit pattern goes out unchanged, low byte first: 1.0f is 0x3F800000 and becomes 00 00
// 80 3F.
void PutF32(Bytes& to, float f)
{
    const auto v = std::bit_cast<uint32_t>(f);
    for (int i = 0; i < 4; ++i)
        to.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Comment: CommentData as a ubyte array, then the Comment operator.
Bytes Comment(const std::string& text)
{
    // The length goes into a single byte after the 0xC0 tag, so the text may have at most 255
    // characters. "FormResoX=300" gives 13, or 0x0D.
    Bytes b{0xC8, 0xC0, static_cast<uint8_t>(text.size())};
    Append(b, Text(text));
    Append(b, {0xF8, 0x81, 0x47});
    return b;
}

// The origin as a pair of signed 16-bit values, followed by its attribute and operator. The casts
// in the body keep the two's complement bits, so -99 becomes 0xFF9D and is written as 9D FF.
Bytes Origin(int16_t x, int16_t y)
{
    Bytes b{0xD3};
    PutU16(b, static_cast<uint16_t>(x));
    PutU16(b, static_cast<uint16_t>(y));
    Append(b, {0xF8, 0x2A, 0x75});
    return b;
}

// The same shape as Origin, but the pair is of 32-bit floats, so a rescaled value takes as many
// bytes as the one it replaces.
Bytes Scale(float x, float y)
{
    Bytes b{0xD5};
    PutF32(b, x);
    PutF32(b, y);
    Append(b, {0xF8, 0x2B, 0x77});
    return b;
}

// The line feed belongs to the header: the reader takes the header as a line, and one that stops
// before its line feed is a malformed form below.
const Bytes kHeader = Text(") HP-PCL XL;2;1;Form\n");

// The outcome of both passes over one form, kept apart so that a test can compare the size
// measured with the bytes copied.
struct Scanned
{
    bool ok = false;
    Bytes out;
    uint64_t measured = 0;
    uint64_t copied = 0;
    // State of the copying pass: the test puts the targets in, and the reader leaves the colour
    // mode it found in the comments.
    FormScale scale;
};

// Reads the form twice, as a page start does: first without a sink, only to measure, then with a
// sink that collects the copy. The result is ok only when both passes succeed.
Scanned Scan(const Bytes& form, uint16_t targetX, uint16_t targetY)
{
    Scanned s;
    // Read in uneven pieces, so that tokens cross the reader's blocks.
    auto source = [&form](size_t at) {
        // The position is captured by value and the lambda is mutable, so every call of source(0)
        // yields a reader that starts again at the first byte. A 16-byte form arrives as 7, 7 and
        // 2 bytes, then 0 for the end.
        return [&form, at](uint8_t* buffer, uint32_t count) mutable -> int64_t {
            // The count never exceeds what is left, so the position stops at the form's size and
            // the subtraction cannot wrap.
            const auto n = std::min<size_t>({count, form.size() - at, 7});
            std::memcpy(buffer, form.data() + at, n);
            at += n;
            return static_cast<int64_t>(n);
        };
    };
    // The measuring pass gets a scale of its own, so nothing it learns from the comments carries
    // over into the copy.
    FormScale measure;
    measure.targetX = targetX;
    measure.targetY = targetY;
    const bool measured = ScanFormStream(source(0), nullptr, measure, s.measured);
    const FormByteSink sink = [&s](const uint8_t* bytes, uint32_t count) {
        s.out.insert(s.out.end(), bytes, bytes + count);
        return true;
    };
    s.scale.targetX = targetX;
    s.scale.targetY = targetY;
    // The copy stands left of the && so that it runs even when measuring failed; s.out and
    // s.copied are then filled as far as the reader got.
    s.ok = ScanFormStream(source(0), &sink, s.scale, s.copied) && measured;
    return s;
}

TEST(RmFormReaderTest, CopiesRescaleThePagePlacementToTheJobsResolution)
{
    // 41 characters, over the limit at which the reader still interprets a comment. Were its 150
    // dpi taken, the origin 100 at a target of 600 would come out as 400.
    const std::string longComment = "FormResoX=150 and more text past 32 bytes";
    const struct
    {
        const char* name;
        Bytes form;
        uint16_t targetX, targetY;
        Bytes expected;
        uint16_t colourMode;
    } cases[] = {
        {"300 dpi printed at 600",
         [] {
             Bytes b = kHeader;
             for (const char* c : {"FormResoX=300", "FormResoY=300", "ColorMode=2"})
                 Append(b, Comment(c));
             // The factor is target over form resolution, 600 / 300 = 2, so the origin 100, 50
             // must become 200, 100 and the scale 1.0 must become 2.0.
             Append(b, Origin(100, 50));
             Append(b, Scale(1.0f, 1.0f));
             return b;
         }(),
         600, 600,
         [] {
             Bytes b = kHeader;
             for (const char* c : {"FormResoX=300", "FormResoY=300", "ColorMode=2"})
                 Append(b, Comment(c));
             Append(b, Origin(200, 100));
             Append(b, Scale(2.0f, 2.0f));
             return b;
         }(),
         2},
        {"each axis by its own resolution",
         [] {
             // The axes differ on purpose: x is halved (300 / 600) and y doubled (600 / 300), so a
             // reader that mixed them up would fail. The origin -99, 7 works out as -49.5, 14.
             Bytes b = Comment("FormResoX=600");
             Append(b, Comment("FormResoY=300"));
             Append(b, Origin(-99, 7));
             return b;
         }(),
         300, 600,
         [] {
             Bytes b = Comment("FormResoX=600");
             Append(b, Comment("FormResoY=300"));
             Append(b, Origin(-50, 14)); // -49.5 rounds away from zero
             return b;
         }(),
         0},
        {"no resolution comments: unchanged", [] {
             // With no form resolution there is no factor to work out, so the target of 600 must
             // leave both origin and scale alone.
             Bytes b = kHeader;
             Append(b, Origin(100, 50));
             Append(b, Scale(1.5f, 1.0f));
             return b;
         }(),
         600, 600,
         [] {
             Bytes b = kHeader;
             Append(b, Origin(100, 50));
             Append(b, Scale(1.5f, 1.0f));
             return b;
         }(),
         0},
        {"a comment over 32 bytes is copied, not read",
         [&] {
             Bytes b = Comment(longComment);
             Append(b, Origin(100, 50));
             return b;
         }(),
         600, 600,
         [&] {
             Bytes b = Comment(longComment);
             Append(b, Origin(100, 50));
             return b;
         }(),
         0},
        {"other values, arrays and embedded data pass unchanged",
         [] {
             Bytes b{0xC1, 0x2C, 0x01, 0xF8, 0x2A, 0x6B}; // a uint16 PageOrigin is not scaled
             // The array's length counts elements, not bytes: 2 elements of 16 bits are followed
             // by 4 bytes of data. A reader that skipped only 2 would take data for tokens.
             Append(b, {0xC9, 0xC1, 0x02, 0x00, 1, 2, 3, 4, 0xF8, 0x4A, 0x70});
             Append(b, {0xE1, 1, 0, 2, 0, 3, 0, 4, 0, 0xF8, 0x48, 0x6B});
             // Embedded data comes with a one-byte length (0xFB) or a four-byte length (0xFA). Its
             // content must be skipped by that length, since it need not look like tokens.
             Append(b, {0xFB, 0x03, 9, 9, 9, 0xFA, 0x02, 0x00, 0x00, 0x00, 8, 8});
             Append(b, Comment("FormResoX=300"));
             return b;
         }(),
         600, 600,
         [] {
             Bytes b{0xC1, 0x2C, 0x01, 0xF8, 0x2A, 0x6B};
             Append(b, {0xC9, 0xC1, 0x02, 0x00, 1, 2, 3, 4, 0xF8, 0x4A, 0x70});
             Append(b, {0xE1, 1, 0, 2, 0, 3, 0, 4, 0, 0xF8, 0x48, 0x6B});
             Append(b, {0xFB, 0x03, 9, 9, 9, 0xFA, 0x02, 0x00, 0x00, 0x00, 8, 8});
             Append(b, Comment("FormResoX=300"));
             return b;
         }(),
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Scanned s = Scan(c.form, c.targetX, c.targetY);
        EXPECT_TRUE(s.ok);
        EXPECT_EQ(s.out, c.expected);
        // The measured size is what the copy writes: the ReadStream length.
        EXPECT_EQ(s.measured, c.form.size());
        // Rescaling replaces values in place without changing their width, so measured and copied
        // sizes agree even where the bytes differ.
        EXPECT_EQ(s.copied, s.out.size());
        // Taken from the "ColorMode=" comment; 0 stands for a form that names none.
        EXPECT_EQ(s.scale.colourMode, c.colourMode);
    }
}

// Each form breaks one rule of the token grammar. Some end too early: an array announces 16 bytes
// and brings 3, embedded data announces 256 and brings 2. The negative length is the signed 16-bit
// value 0xFFFF, or -1, which must not be used as a huge count.
TEST(RmFormReaderTest, MalformedFormsFailTheRead)
{
    const struct
    {
        const char* name;
        Bytes form;
    } cases[] = {
        {"a byte that starts no token", {0x00}},
        {"an attribute standing alone", {0xF8, 0x2A}},
        {"an attribute in its 16-bit form", {0xC0, 0x01, 0xF9, 0x2A, 0x00}},
        {"a value without its attribute", {0xC0, 0x01, 0x41}},
        {"a value at the end", {0xC1, 0x01}},
        {"an array whose length is no integer", {0xC8, 0xC5, 0, 0, 0x80, 0x3F, 0xF8, 0x81}},
        {"an array of negative length", {0xC8, 0xC3, 0xFF, 0xFF, 0xF8, 0x81}},
        {"an array cut short", {0xC8, 0xC1, 0x10, 0x00, 1, 2, 3}},
        {"embedded data cut short", {0xFA, 0x00, 0x01, 0x00, 0x00, 1, 2}},
        {"a header line without its line feed", {')', ' ', 'H', 'P'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Scan(c.form, 600, 600).ok);
    }
    // A source that fails midway fails the read, whatever came before.
    const FormByteSource failing = [](uint8_t*, uint32_t) -> int64_t { return -1; };
    // A negative count from the source means a read error, unlike 0, which is the end of the form.
    // The two must not be confused, or a broken read would pass as a short form.
    FormScale scale;
    uint64_t bytes = 0;
    EXPECT_FALSE(ScanFormStream(failing, nullptr, scale, bytes));
}

// A core that answers the test's number and text settings.
class CFormCore final : public CDeviceModelMgrDdm
{
public:
    std::map<DdmItemId, int32_t> ints;
    std::map<DdmItemId, std::u16string> texts;
    HRESULT GetDdmItemInt(DEVMODEW*, DWORD, DdmItemId item, int32_t* value) override
    {
        // An item the test did not fill in fails with E_FAIL and leaves the caller's value
        // untouched, so a test must add each item whose answer matters.
        const auto it = ints.find(item);
        if (it == ints.end())
            return E_FAIL;
        *value = it->second;
        return S_OK;
    }
    // Writes into the same map the getter reads, so a value set by the code under test is what
    // later queries see.
    HRESULT SetDdmItemInt(DEVMODEW*, DWORD, DdmItemId item, int32_t value) override
    {
        ints[item] = value;
        return S_OK;
    }
    // Hands out a pointer into the map's own string. It holds only until the test assigns that
    // item again, so callers must fetch it anew after each change.
    HRESULT GetDdmItemStringPtr(DEVMODEW*, DWORD, DdmItemId item, const WCHAR** text) override
    {
        const auto it = texts.find(item);
        if (it == texts.end())
            return E_FAIL;
        *text = it->second.c_str();
        return S_OK;
    }
};

// A frame whose settings come from a core: the job's resolution, the form folder and names.
class CFormFrame : public QvTest::CXlTestFrame
{
public:
    explicit CFormFrame(uint16_t dpi) : CXlTestFrame(true)
    {
        // The core has to be filled and attached before CacheRmSettings below, which takes its
        // settings from it. Both resolution items get the same dpi.
        core.ints = {{20, dpi}, {21, dpi}, {336, 0}, {339, 0}, {1358, 0}};
        core.texts = {{1829, u"C:\\Forms"}, {340, u"logo"}, {338, u"logo"}};
        RmPdev* p = Pdev();
        p->deviceModel = &core;
        CacheRmSettings(p, false);
        p->layout = QvTest::FrameLayout(dpi, 1);
        // The page begins below run without a real document start, so the flags that say one has
        // happened are set by hand.
        p->pageFlags = kPageDocumentStarted | kPageJobOpen;
        // Page 1 is where the form's stream is defined; tests raise this number to get a later
        // page, which only runs it.
        p->physicalPageNumber = 1;
        p->jobOptions.pagesPerSheet = 1;
        p->jobOptions.colorMode = 1;
    }
    CFormCore core;
};

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this helper, and the
// calling test carries on. A folder left by an earlier test is accepted.
void WriteForm(const std::u16string& path, const Bytes& bytes)
{
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Forms", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    QvTest::WriteHostFile(path, std::string(bytes.begin(), bytes.end()));
}

// The form of n bytes: a header line padded out to size.
Bytes FormOfSize(size_t n)
{
    // Needs n of at least 2, room for the parenthesis and the line feed. For 10 the result is ")",
    // eight spaces and the line feed.
    Bytes b = Text(")");
    b.resize(n - 1, ' ');
    b.push_back('\n');
    return b;
}

// Built from iterators, so zero bytes inside the stream survive; a conversion from a C string
// would stop at the first one.
std::string Str(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// Names the stream: a byte array of length 5 holding "MACRO", its attribute, then the operator
// that begins a stream.
const std::string kBeginStream = Str({0xC8, 0xC1, 0x05, 0x00, 'M', 'A', 'C', 'R', 'O', 0xF8, 0x8B, 0x5B});
// The run is enclosed in a push (0x61) and a pop (0x60) of the graphics state, so what the form
// sets does not leak into the page's own drawing.
const std::string kExecute =
    Str({0x61, 0xC8, 0xC1, 0x05, 0x00, 'M', 'A', 'C', 'R', 'O', 0xF8, 0x8B, 0x5E, 0x60});

// Moves on by one character after each hit, so overlapping matches count as well: "aa" occurs
// twice in "aaa".
size_t CountOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(RmFormOverlayTest, TheFirstPageDefinesTheStreamAndEveryPageRunsIt)
{
    const struct
    {
        size_t size;
        // The sizes lie on either side of what one byte can hold: 200 takes the short form 0xFB
        // 0xC8, while 300 (0x012C) needs the four-byte form after 0xFA.
        Bytes dataLength;
    } cases[] = {
        {200, {0xFB, 0xC8}},
        {300, {0xFA, 0x2C, 0x01, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        CFormFrame frame(600);
        RmPdev* p = frame.Pdev();
        p->jobOptions.formOverlay = 1;
        const Bytes form = FormOfSize(c.size);
        WriteForm(u"C:\\Forms\\logo.frm", form);
        const float size[2] = {};
        // Remembers where the output stands, so that Since returns only what this page start
        // wrote.
        size_t mark = frame.Mark();
        ASSERT_EQ(BeginXlPage(p, 1, 1, 2, size), 0);
        const std::string first = frame.Since(mark);
        // The total length is a 32-bit value, low byte first, whatever the size: 200 goes out as
        // C8 00 00 00. It must equal the embedded data that follows.
        std::string readStream = Str({0xC2});
        for (int i = 0; i < 4; ++i)
            readStream.push_back(static_cast<char>((c.size >> (8 * i)) & 0xFF));
        readStream += Str({0xF8, 0x8C, 0x5C});
        const std::string definition =
            kBeginStream + readStream + Str(c.dataLength) + Str(form) + Str({0x5D});
        EXPECT_EQ(first.find(definition), 0u) << "defined before the page starts";
        // The search starts behind the definition because 0x43, the begin-page operator, is also
        // the letter C in "MACRO" and would be found there first.
        const size_t beginPage = first.find('\x43', definition.size());
        ASSERT_NE(beginPage, std::string::npos);
        EXPECT_TRUE(first.ends_with(kExecute)) << "run inside the page";

        // Later pages only run it; a page that keeps the form off does not.
        p->physicalPageNumber = 2;
        mark = frame.Mark();
        ASSERT_EQ(BeginXlPage(p, 1, 1, 2, size), 0);
        const std::string second = frame.Since(mark);
        EXPECT_EQ(second.find(kBeginStream), std::string::npos);
        EXPECT_TRUE(second.ends_with(kExecute));
        p->pageFlags |= kPageNoFormOverlay;
        mark = frame.Mark();
        ASSERT_EQ(BeginXlPage(p, 1, 1, 2, size), 0);
        EXPECT_EQ(frame.Since(mark).find("MACRO"), std::string::npos);
    }
}

TEST(RmFormOverlayTest, AFormThatDoesNotReadWholeIsNeitherDefinedNorRun)
{
    const struct
    {
        const char* name;
        bool present;
        Bytes form;
    } cases[] = {
        {"missing", false, {}},
        {"malformed after good bytes", true, [] {
             // The header alone would read well, so this case shows that the whole form is checked
             // before the first byte of a stream goes out.
             Bytes b = kHeader;
             Append(b, {0xF8, 0x2A});
             return b;
         }()},
        {"empty", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFormFrame frame(600);
        RmPdev* p = frame.Pdev();
        p->jobOptions.formOverlay = 1;
        (void)DeleteFileW(u"C:\\Forms\\logo.frm");
        // The delete before this line matters: tests share the same path, and a form left over
        // from another one would make the "missing" case find a file.
        if (c.present)
            WriteForm(u"C:\\Forms\\logo.frm", c.form);
        const float size[2] = {};
        const size_t mark = frame.Mark();
        ASSERT_EQ(BeginXlPage(p, 1, 1, 2, size), 0) << "the page itself prints";
        const std::string out = frame.Since(mark);
        EXPECT_EQ(out.find("MACRO"), std::string::npos);
        EXPECT_NE(out.find('\x43'), std::string::npos);
    }
}

TEST(RmFormOverlayTest, AFormThatChangesBetweenMeasureAndCopyFailsThePageStart)
{
    // Measured at 300 bytes, then cut or grown before the copy: the stream still holds exactly
    // the announced bytes and is ended, so the printer is never left inside it.
    const struct
    {
        const char* name;
        size_t now;
    } cases[] = {{"cut", 200}, {"grown", 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFormFrame frame(600);
        RmPdev* p = frame.Pdev();
        WriteForm(u"C:\\Forms\\logo.frm", FormOfSize(300));
        // The path is fetched while the 300-byte form is in place; the file is then rewritten
        // under the same name, which stands for a change between the two passes.
        const std::optional<std::u16string> path = GetFormFileShortPath(p);
        ASSERT_TRUE(path);
        const Bytes now = FormOfSize(c.now);
        WriteForm(u"C:\\Forms\\logo.frm", now);
        // The 300 is the size measured earlier. Any other size found while copying must be
        // reported as a failure, though the stream is still completed.
        EXPECT_EQ(DefineFormStream(p, *path, 300), -1);
        // The expected payload is exactly 300 bytes: the cut form gives its 200 bytes and 100
        // zeros, the grown one its first 300 of 400 bytes, without its line feed.
        Bytes data(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(c.now, 300)));
        data.resize(300, 0);
        const std::string expected = kBeginStream + Str({0xC2, 0x2C, 0x01, 0x00, 0x00, 0xF8, 0x8C, 0x5C}) +
                                     Str({0xFA, 0x2C, 0x01, 0x00, 0x00}) + Str(data) + Str({0x5D});
        EXPECT_EQ(frame.Output(), expected);
    }
}

TEST(RmFormPathTest, NamesAreTakenAsGivenOrRefusedPastTheirLimits)
{
    CFormFrame frame(600);
    RmPdev* p = frame.Pdev();
    const struct
    {
        std::u16string name;
        // An empty optional means the name is refused. The limit is 260 characters with the
        // extension: 3 + 253 + 4 = 260 passes, one more does not.
        std::optional<std::u16string> path;
    } cases[] = {
        {u"C:\\forms\\logo", u"C:\\forms\\logo.frm"},
        {u"\\\\server\\forms\\logo", u"\\\\server\\forms\\logo.frm"},
        {u"forms\\\\logo", u"forms\\\\logo.frm"},
        // Without the description's form folder a bare name has nowhere to go.
        {u"logo", std::nullopt},
        {u"sub\\logo", std::nullopt},
        {u"", std::nullopt},
        {u"C:\\" + std::u16string(253, u'f'), u"C:\\" + std::u16string(253, u'f') + u".frm"},
        {u"C:\\" + std::u16string(254, u'f'), std::nullopt}, // 261 characters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()).substr(0, 40));
        EXPECT_EQ(ResolveFormFilePath(c.name, p), c.path);
    }

    // The overlay's path: folder and name refused past their limits, never cut.
    WriteForm(u"C:\\Forms\\logo.frm", FormOfSize(10));
    EXPECT_EQ(GetFormFileShortPath(p), u"C:\\Forms\\logo.frm");
    frame.core.texts[1829] = u"C:\\Forms\\";
    EXPECT_EQ(GetFormFileShortPath(p), u"C:\\Forms\\logo.frm") << "one backslash between";
    frame.core.texts[1829] = u"C:\\" + std::u16string(125, u'f'); // 128 characters
    EXPECT_EQ(GetFormFileShortPath(p), std::nullopt);
    frame.core.texts[1829] = u"C:\\" + std::u16string(124, u'f'); // 127, with its backslash 128
    // The folder's 127 characters, the added backslash and 10 for the name make 138. The extension
    // is not part of this count.
    frame.core.texts[340] = std::u16string(10, u'n');
    EXPECT_NE(GetFormFileShortPath(p), std::nullopt) << "138 characters joined";
    frame.core.texts[340] = std::u16string(11, u'n');
    EXPECT_EQ(GetFormFileShortPath(p), std::nullopt) << "139";
    frame.core.texts[1829] = u"C:\\Forms";
    frame.core.texts[340] = u"absent";
    // The path is built without asking whether the file exists; a missing form shows up only when
    // it is opened.
    EXPECT_EQ(GetFormFileShortPath(p), u"C:\\Forms\\absent.frm") << "opens as no form";
    frame.core.texts[1829] = u"";
    frame.core.texts[340] = u"\\\\.\\pipe\\logo";
    EXPECT_EQ(GetFormFileShortPath(p), std::nullopt);
    // Starts at a value other than 0, so that the check below proves the call itself cleared the
    // size.
    uint32_t size = 7;
    uint16_t mode = 7;
    EXPECT_EQ(CopyFormFile(nullptr, u"\\\\.\\pipe\\logo.frm", &size, &mode, 600, 600), 0);
    EXPECT_EQ(size, 0u);
}

// Draws the form-creation page's content: a black bar across the top of the page.
int DrawBar(RmPdev* p, int left, int top, int right, int bottom)
{
    // The steps are joined by &&, so the first failing write ends the drawing. The null pen leaves
    // a filled bar with no outline to widen its edges.
    return StepResult(WriteXlSetColorSpace(p, kXlRgb) == 0 && WriteXlNullPen(p) == 0 &&
                      WriteXlBrushRgb(p, 0, 0, 0) == 0 &&
                      WriteXlRectangle(p, left, top, right, bottom) == 0);
}

// Looks at the lowest byte of the pixel only, which is enough for the black bars on white paper
// drawn here.
bool Dark(const QvEmu::CPicture& page, int x, int y)
{
    return (page.At(x, y) & 0xFF) < 128;
}

constexpr uint16_t kFormDpi = 300;

// A form-creation job of one page, a bar across its top, spooled and emitted.
void MakeForm(CFormFrame& maker)
{
    RmPdev* p = maker.Pdev();
    // This changes only the core's answer. The job option is a separate field, so the next line
    // sets it too, and both must be in place before the spool starts.
    maker.core.ints[336] = 1;
    p->jobOptions.formCreation = 1;
    ASSERT_EQ(StartIntermediateSpool(p, 0, 80), 0);
    ASSERT_EQ(BeginSpooledPage(p, 0, 0, kSpoolKindCopies, 0, 0, 0), 0);
    ASSERT_EQ(StoreSpoolSheetGeometry(p, p->layout, 0, 0), 0);
    // The flag is set only while the page's content is written and is cleared after
    // EndSpooledPage, before the job is emitted.
    p->pageFlags |= kPagePhysicalOpen;
    const float size[2] = {};
    ASSERT_EQ(BeginXlPage(p, 1, -1, 2, size), 0);
    ASSERT_EQ(WriteXlSetPageScale(p, 1.0f, 1.0f), 0); // the page's placement
    ASSERT_EQ(DrawBar(p, 300, 300, 2100, 600), 0);    // 1 to 7 inches across, 1 to 2 down
    ASSERT_EQ(EndSpooledPage(p), 0);
    p->pageFlags &= ~kPagePhysicalOpen;
    // Nothing reaches its destination until here: the page was only spooled so far, and this call
    // replays it into the form file or to the printer.
    ASSERT_EQ(EmitSpooledJob(p), 0);
    EXPECT_EQ(p->spoolFlags & kSpoolActive, 0u) << "the spool is closed";
}

TEST(RmFormCreationTest, AFormTheJobMayNotSaveGoesToThePrinter)
{
    (void)DeleteFileW(u"C:\\Forms\\logo.frm");
    CFormFrame maker(kFormDpi);
    ASSERT_TRUE(maker.AttachPrinter());
    const uint8_t disable[4] = {1, 0, 0, 0};
    // Must come before MakeForm, because the job is emitted inside it and the destination is
    // settled by then.
    ASSERT_EQ(EscDisableFormFile(maker.Pdev(), sizeof(disable), disable), 1u);
    MakeForm(maker);
    EXPECT_EQ(GetFileAttributesW(u"C:\\Forms\\logo.frm"), INVALID_FILE_ATTRIBUTES);
    const std::string out = maker.FinishJob();
    // The form's stream need not be the first thing the printer receives, so the parse starts at
    // its header.
    const size_t stream = out.find(") HP-PCL XL");
    ASSERT_NE(stream, std::string::npos) << "the printer gets the form's stream";
    EXPECT_NE(out.find("FormResoX=300", stream), std::string::npos);
    const QvTest::XlStream ops = QvTest::ReadXlStream(out.substr(stream));
    EXPECT_TRUE(ops.error.empty()) << ops.error;
    // 0xA0 is the rectangle operator, the last thing DrawBar writes.
    EXPECT_TRUE(std::any_of(ops.operators.begin(), ops.operators.end(),
                            [](const QvTest::XlOperator& op) { return op.op == 0xA0; }))
        << "the bar";
}

TEST(RmFormCreationTest, AFormMadeByAJobPrintsUnderEveryPageOfAnother)
{
    constexpr uint16_t kJobDpi = 150;
    (void)DeleteFileW(u"C:\\Forms\\logo.frm");
    {
        // The maker lives in a block of its own, so it is destroyed before the form file is read
        // and before the printing job's frame is set up.
        CFormFrame maker(kFormDpi);
        ASSERT_EQ(CloseSinkFile(maker.Sink()), 0); // the sink writes to the printer, as in a job
        MakeForm(maker);
    }
    const std::string form = QvTest::ReadHostFile(u"C:\\Forms\\logo.frm");
    ASSERT_TRUE(form.starts_with(") HP-PCL XL")) << form.substr(0, 40);
    // The printing job depends on these comments: without the resolution the form's placement
    // would not be rescaled from 300 to 150 dpi.
    for (const char* comment : {"FormResoX=300", "FormResoY=300", "ColorMode=1"})
        EXPECT_NE(form.find(comment), std::string::npos) << comment;
    const QvTest::XlStream ops = QvTest::ReadXlStream(form);
    EXPECT_TRUE(ops.error.empty()) << ops.error;
    // The form runs inside a page of another job, where a session or page of its own would be out
    // of place.
    for (const QvTest::XlOperator& op : ops.operators)
        EXPECT_TRUE(op.op != 0x41 && op.op != 0x42 && op.op != 0x43 && op.op != 0x44)
            << "no session or page operators: " << QvTest::XlOperatorName(op.op);

    // A two-page job at half the form's resolution over it.
    QvTest::CXlTestFrame* job = nullptr;
    CFormFrame printer(kJobDpi);
    job = &printer;
    ASSERT_TRUE(job->AttachPrinter());
    RmPdev* p = job->Pdev();
    p->jobOptions.formOverlay = 1;
    static constexpr char kStream[] = ") HP-PCL XL;2;1;Qvpf test frame\r\n";
    ASSERT_EQ(WriteSinkBlock(job->Sink(), sizeof(kStream) - 1, kStream), int64_t{sizeof(kStream) - 1});
    // Opens the session at 150 units per inch and then its data source, which the page begins
    // below rely on.
    ASSERT_TRUE(WriteXlUByteAttr(p, 0, 134) == 0 && WriteXlUInt16Xy(p, kJobDpi, kJobDpi) == 0 &&
                WriteXlAttrId(p, 137) == 0 && WriteXlUByteAttr(p, 0, 143) == 0 &&
                WriteXlByte(p, 0x41) == 0 && WriteXlUByteAttr(p, 0, 136) == 0 &&
                WriteXlUByteAttr(p, 1, 130) == 0 && WriteXlByte(p, 0x48) == 0);
    const float size[2] = {};
    // Page 1 defines and runs the form, page 2 only runs it. Each then draws its own bar, from y
    // 700 to 750 on the first page and from 800 to 850 on the second.
    for (uint16_t page = 1; page <= 2; ++page) {
        p->physicalPageNumber = page;
        ASSERT_EQ(BeginXlPage(p, 1, 1, 2, size), 0);
        (void)ResetXlStateCache(p);
        // The page's own mark: a bar lower down, one per page number.
        ASSERT_EQ(DrawBar(p, 150, 600 + 100 * page, 450, 650 + 100 * page), 0);
        ASSERT_EQ(WriteXlByte(p, 0x44), 0);
    }
    // Closed in the reverse order of opening: the data source first, then the session.
    ASSERT_EQ(WriteXlByte(p, 0x49), 0);
    ASSERT_EQ(WriteXlByte(p, 0x42), 0);
    const std::string out = job->FinishJob();
    EXPECT_EQ(CountOf(out, kBeginStream), 1u);
    EXPECT_EQ(CountOf(out, kExecute), 2u);

    // Stands after the byte checks so that they still run on a machine without the interpreter.
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    QvTest::WriteHostFile(u"C:\\Jobs\\form-job.pxl", out);
    // Rendered at the job's own resolution, so one pixel is one unit of the page and the
    // coordinates below can be compared directly.
    const QvTest::CPclRendering pages =
        QvTest::RenderPclPages(QvTest::HostPath(u"C:\\Jobs\\form-job.pxl"), kJobDpi);
    ASSERT_TRUE(pages.ok) << pages.report;
    ASSERT_EQ(pages.pages.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QvEmu::CPicture& page = pages.pages[i];
        // The form's bar, rescaled to the job: 1 to 7 inches across, 1 to 2 inches down.
        EXPECT_TRUE(Dark(page, 4 * kJobDpi, 225)) << "inside the form's bar";
        // Just inside the corner of the rescaled bar, which spans x 150 to 1050 and y 150 to 300.
        // Left at its 300 dpi numbers the bar would start at 300, 300 and this point would be
        // white.
        EXPECT_TRUE(Dark(page, 160, 160));
        // The unscaled bar would reach from y 300 to 600 and darken this point, so it also catches
        // a form printed at the wrong scale.
        EXPECT_FALSE(Dark(page, 4 * kJobDpi, 320)) << "below it";
        EXPECT_FALSE(Dark(page, 8 * kJobDpi, 225)) << "right of it";
        // And the page's own mark.
        EXPECT_TRUE(Dark(page, 300, 625 + 100 * static_cast<int>(i + 1)));
    }
}

} // namespace
