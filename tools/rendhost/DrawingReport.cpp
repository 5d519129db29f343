// rendhost's drawing report.
#include "tools/rendhost/DrawingReport.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "render/escape/PescEscapes.h"
#include "render/xl/XlFontWriters.h"
#include "render/xl/XlOperators.h"
#include "tests/render/graphics/DirectBltRequest.h"
#include "tools/rendhost/ImageReport.h"
#include "tools/rendhost/ReportFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "tools/testkit/XlReader.h"
#include "platform/WinGdi.h"
#include "platform/emu/EmuRender.h"

namespace QvRendhost {
namespace {

namespace Attr = Qvpf::XlAttr;
namespace Op = Qvpf::XlOp;
// Prints a three-page test job, two pages of text and one of blits, and reports what the driver
// turned each drawing call into. The kept job is parsed back into an operator stream, which is
// sorted into per-page lists of text runs, removed fonts and paint operators. The report then
// walks the recorded plug-in calls in order and pairs each one with the next unused entry of its
// page's lists. That pairing is by position alone, so the drawing order, the order of the text
// table and the order of the lists have to agree.
constexpr uint8_t kTextOp = 0xA8;
constexpr uint8_t kSetFontOp = 0x6F;
// When this is the last operator read, a parse error behind it is not reported.
constexpr uint8_t kEndSessionOp = 0x42;
// The mere presence of this attribute on SetBrushSource marks the brush as a pattern; its value is
// not read.
constexpr uint16_t kPatternSelectId = 8;

// Turns the attribute's numeric elements into printable text: codes 32 to 126 stay as they are and
// others become a dot. A missing attribute gives an empty name.
std::string FontNameOf(const QvTest::XlOperator& op)
{
    std::string name;
    if (const QvTest::XlValue* value = op.Find(Attr::FontName))
        for (double c : value->numbers)
            name += c >= 32 && c < 127 ? static_cast<char>(c) : '.';
    // Resident names are padded to their field.
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

// The font operators a run sends only when their value changed.
constexpr uint8_t kSkippableFontOps[] = {Op::SetCharBoldValue, Op::SetCharShear,
                                         Op::SetCharScale,     Op::SetCharSubMode,
                                         Op::SetCharAttributes, kSetFontOp};

bool IsSkippableFontOp(uint8_t op)
{
    return std::find(std::begin(kSkippableFontOps), std::end(kSkippableFontOps), op) !=
           std::end(kSkippableFontOps);
}

// Judges by the name's ending alone, so a name ending in ":OL" is a downloaded outline, and an
// empty name counts as a printer font.
std::string KindOf(const std::string& font)
{
    auto endsWith = [&](const char* tail) {
        const std::string t(tail);
        // The size test comes first because the subtraction would wrap around for a name shorter
        // than the ending.
        return font.size() >= t.size() && font.compare(font.size() - t.size(), t.size(), t) == 0;
    };
    return endsWith(":OL")   ? "downloaded outline"
           : endsWith(":BM") ? "downloaded bitmap"
                             : "printer font";
}

// The text runs and font removals of one page, and its other paint operators in order.
struct CPageOps
{
    // One finished description for each text operator, in stream order, so the report can hand
    // them out to the TextOut calls one by one.
    std::vector<std::string> runs;
    std::vector<std::string> removed;
    // Images and fills share this one list because blits and the JPEG escape draw from it with a
    // single running index.
    std::vector<std::string> paints;
};

// Makes one pass over the operators, carrying the current font, the brush kind and two counters
// from operator to operator. The font and the brush kind outlive a page, as nothing resets them at
// BeginPage.
std::vector<CPageOps> ReadPages(const QvTest::XlStream& stream)
{
    std::vector<CPageOps> pages;
    std::string font;
    // Glyphs and font operators are counted from one text operator to the next, so each run is
    // charged with what was sent just ahead of it.
    int downloaded = 0;
    bool pattern = false;
    int fontOps = 0;
    for (const QvTest::XlOperator& op : stream.operators) {
        const std::string name = QvTest::XlOperatorName(op.op);
        // This stands before the empty test so that BeginPage itself opens the entry that the
        // following operators go into.
        if (name == "BeginPage")
            pages.emplace_back();
        // Operators ahead of the first page are dropped here and count towards no run.
        if (pages.empty())
            continue;
        // Taken afresh for every operator, since adding a page may move the vector's elements and
        // leave an older reference dangling.
        CPageOps& page = pages.back();
        fontOps += IsSkippableFontOp(op.op) ? 1 : 0;
        if (op.op == kSetFontOp) {
            font = FontNameOf(op);
        } else if (op.op == Op::ReadChar) {
            // Components of composites go under 0xFFFF and are no glyphs of the run.
            downloaded += op.Number(Attr::CharCode) != 0xFFFF ? 1 : 0;
        } else if (op.op == kTextOp) {
            const QvTest::XlValue* text = op.Find(Attr::TextData);
            // The skipped count is the six skippable operators less those seen since the last run:
            // after two of them the text reads "4 of 6 font operators skipped".
            page.runs.push_back(
                KindOf(font) + " \"" + font + "\", " +
                std::to_string(text != nullptr ? text->numbers.size() : 0) + " glyphs, " +
                std::to_string(downloaded) + " glyphs downloaded, " +
                std::to_string(std::size(kSkippableFontOps) - fontOps) + " of " +
                std::to_string(std::size(kSkippableFontOps)) + " font operators skipped");
            downloaded = 0;
            fontOps = 0;
        } else if (op.op == Op::RemoveFont) {
            page.removed.push_back("\"" + FontNameOf(op) + "\"");
        } else if (name == "BeginImage") {
            char text[96];
            // The report later compares this text with one it builds from the photograph's size,
            // so both must keep the form "image W x H".
            std::snprintf(text, sizeof(text), "image %.0f x %.0f", op.Number(108), op.Number(107));
            page.paints.push_back(text);
        } else if (name == "SetBrushSource") {
            // Set again by each brush operator, so a plain brush after a pattern turns the flag
            // off for the fills that follow.
            pattern = op.Find(kPatternSelectId) != nullptr;
        } else if (name == "Rectangle" || name == "PaintPath") {
            page.paints.push_back((pattern ? "pattern fill (" : "fill (") + name + ")");
        }
    }
    return pages;
}

// Matches whole names; the report applies it only to calls of depth 1.
bool IsBlit(const std::string& call)
{
    return call == "DrvBitBlt" || call == "DrvCopyBits" || call == "DrvStretchBlt" ||
           call == "DrvStretchBltROP";
}

// The engine's blit the plug-in handed the call back to, or empty.
std::string EngineBlitBetween(const std::vector<QvEmu::CEngineCall>& engine, uint64_t from,
                              uint64_t to)
{
    // Both bounds are exclusive and the first match wins; only calls the plug-in made itself
    // count, not the engine's own.
    for (const QvEmu::CEngineCall& call : engine)
        if (call.byPlugin && call.sequence > from && call.sequence < to &&
            (call.name == "EngBitBlt" || call.name == "EngCopyBits" ||
             call.name == "EngStretchBlt" || call.name == "EngStretchBltROP"))
            return call.name;
    return {};
}

// Lines of text on the first pages: in the printer's font the sample substitutes for the face
// (the second line in the font already set), and in letters that font lacks, which are
// downloaded.
struct CTextLine
{
    // Counted from zero, unlike the page number the report prints.
    size_t page;
    int y;
    const char16_t* face;
    const char16_t* text;
    const char* label;
};
// Entries must stand in page order, because the report labels the nth TextOut call of the whole
// job with the nth entry here.
constexpr CTextLine kTextLines[] = {
    {0, 300, u"DejaVu Sans", u"Drawn text", "\"Drawn text\" in DejaVu Sans"},
    {0, 500, u"DejaVu Sans", u"Drawn again", "\"Drawn again\" in DejaVu Sans"},
    {1, 300, u"DejaVu Sans", u"\u03A9\u03BC\u03AD\u03B3\u03B1",
     "\"\u03A9\u03BC\u03AD\u03B3\u03B1\" in DejaVu Sans"},
};
// Must exceed the highest page used in the table by one; the page with this index is the one that
// gets the blits.
constexpr size_t kTextPages = 2;

void DrawLine(HDC dc, const CTextLine& line)
{
    LOGFONTW lf{};
    // A negative height asks for a character height of 100 units rather than a cell height.
    lf.lfHeight = -100;
    lf.lfWeight = FW_NORMAL;
    // Copies at most LF_FACESIZE - 1 characters into the zeroed structure, so the face name stays
    // terminated.
    std::u16string(line.face).copy(lf.lfFaceName, LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    const std::u16string text(line.text);
    (void)TextOutW(dc, 1200, line.y, text.c_str(), static_cast<int>(text.size()));
    // Puts the old font back first and deletes the one that call returns, as a font must not be
    // deleted while it is selected.
    DeleteObject(SelectObject(dc, old));
}

// The sample's photograph drawn at a third of its size, which the driver reduces before it
// sends it; the photograph's size, or 0 x 0 when it cannot be read.
SIZE DrawReducedPhoto(HDC dc)
{
    CPhoto photo;
    if (!ReadPhoto(photo))
        return {0, 0};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(photo.width);
    // A negative height means the rows run from the top down, which is the order they are copied
    // in below.
    info.bmiHeader.biHeight = -static_cast<LONG>(photo.height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // DIB rows are whole DWORDs.
    const uint32_t stride = (photo.width * 3 + 3) / 4 * 4;
    // Starts zeroed, so the padding is zero. A photograph 10 pixels wide has 30 bytes to a row,
    // and each row takes up 32 here.
    std::vector<uint8_t> bits(size_t{stride} * photo.height);
    for (uint32_t y = 0; y < photo.height; ++y)
        std::copy_n(photo.bgr.data() + size_t{y} * photo.width * 3, photo.width * 3,
                    bits.data() + size_t{y} * stride);
    // Whole-number division drops the remainder, so 100 pixels become 33.
    const int width = static_cast<int>(photo.width / 3), height = static_cast<int>(photo.height / 3);
    (void)StretchDIBits(dc, 300, 1000, width, height, 0, 0, static_cast<int>(photo.width),
                        static_cast<int>(photo.height), bits.data(), &info, DIB_RGB_COLORS,
                        SRCCOPY);
    return {static_cast<LONG>(photo.width), static_cast<LONG>(photo.height)};
}

// An 8 x 8 four-colour bitmap copied in, a solid red PatBlt, a cross-hatched one and an
// inversion of what lies below.
void DrawBlits(HDC dc)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 8;
    info.bmiHeader.biHeight = -8;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr && bits != nullptr) {
        auto* pixels = static_cast<uint32_t*>(bits);
        constexpr uint32_t kColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
        // Splits the square into four 4 x 4 quarters: pixel 36 lies in row 4, column 4, which
        // gives index 1 * 2 + 1 = 3, the last colour.
        for (int i = 0; i < 64; ++i)
            pixels[i] = kColours[(i / 8 / 4) * 2 + (i % 8) / 4];
        HGDIOBJ old = SelectObject(memory, bitmap);
        (void)BitBlt(dc, 300, 300, 8, 8, memory, 0, 0, SRCCOPY);
        // The bitmap has to leave the memory context before it can be deleted.
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    (void)PatBlt(dc, 300, 600, 400, 200, PATCOPY);
    // Selecting the hatch brush returns the red one, which is then free to be deleted; the hatch
    // brush goes the same way when the old brush returns.
    DeleteObject(SelectObject(dc, CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 255))));
    (void)PatBlt(dc, 800, 600, 400, 200, PATCOPY);
    DeleteObject(SelectObject(dc, oldBrush));
    (void)PatBlt(dc, 500, 650, 500, 100, DSTINVERT);
}

// A direct-blit escape of a 16 x 8 colour JPEG in one chunk, after the gate is opened: the
// JPEG's size, 0 when the gate stays shut.
size_t DirectBltJpeg(HDC dc)
{
    const uint8_t open[8] = {8, 0, 0, 0, Qvpf::kPescGateOpen, 0, 0, 0};
    const int gate = ExtEscape(dc, static_cast<int>(Qvpf::kPescPrivateGate), sizeof(open),
                               reinterpret_cast<LPCSTR>(open), 0, nullptr);
    if (gate != 1)
        return 0;
    const std::vector<uint8_t> jpeg = QvTest::MakeTestJpeg(3, 16, 8);
    const QvTest::CDirectBltRequest request(jpeg, static_cast<uint32_t>(jpeg.size()), 0);
    (void)ExtEscape(dc, static_cast<int>(Qvpf::kPescDirectBlt),
                    static_cast<int>(request.bytes.size()),
                    reinterpret_cast<LPCSTR>(request.bytes.data()), 0, nullptr);
    return jpeg.size();
}

} // namespace

bool ShowDrawingReport(const std::filesystem::path& out, int width)
{
    std::printf("\nText and blits through rendplug.dll:\n");
    size_t jpegBytes = 0;
    SIZE photo{0, 0};
    const CKeptJob kept{out, "drawing-job.prn", "text and blits"};
    // The callback fills in the photograph's size and the JPEG's byte count by reference, and the
    // report needs both after the job is done.
    const std::optional<QvTest::XlStream> job = PrintSampleJob(u"Drawing", kept, [&](HDC dc) {
        bool ok = true;
        for (size_t page = 0; page <= kTextPages; ++page) {
            // Once a step fails, the flag keeps the later pages from being started, drawn or
            // ended.
            ok = ok && StartPage(dc) > 0;
            if (ok && page < kTextPages) {
                for (const CTextLine& line : kTextLines)
                    if (line.page == page)
                        DrawLine(dc, line);
            } else if (ok) {
                // The report takes paint operators in this order, blits, photograph, JPEG, so
                // moving a call here changes what its line is paired with.
                DrawBlits(dc);
                photo = DrawReducedPhoto(dc);
                jpegBytes = DirectBltJpeg(dc);
            }
            ok = ok && EndPage(dc) > 0;
        }
        return ok;
    });
    if (!job)
        return false;
    const QvTest::XlStream& stream = *job;
    // The job's closing PJL lines after the session are no PCL XL.
    if (!stream.error.empty() && stream.operators.back().op != kEndSessionOp)
        std::printf("  (the stream is read up to %s)\n", stream.error.c_str());
    const std::vector<CPageOps> pages = ReadPages(stream);
    // Shortens a line to the given width with the dots included: at width 80, a line of 100
    // characters keeps 77 and gains three dots.
    auto cut = [&](std::string line) {
        if (line.size() > static_cast<size_t>(width))
            line = line.substr(0, static_cast<size_t>(width - 3)) + "...";
        std::printf("%s\n", line.c_str());
    };

    const std::vector<QvEmu::CPluginCall> calls = QvEmu::PluginCalls();
    const std::vector<QvEmu::CEngineCall> engine = QvEmu::EngineCalls();
    int page = 0;
    size_t nextPaint = 0;
    size_t nextRun = 0;
    // Runs on across pages because the text table covers the whole job, while the other two
    // indexes restart with each page's own lists.
    size_t textCall = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        const QvEmu::CPluginCall& call = calls[i];
        if (call.name == "DrvStartPage") {
            ++page;
            nextPaint = 0;
            nextRun = 0;
            std::printf("Page %d\n", page);
        }
        // Pages are numbered from one and stored from zero. The pointer is null before the first
        // page, and also when the stream holds fewer pages than were started.
        const CPageOps* ops =
            page >= 1 && static_cast<size_t>(page) <= pages.size() ? &pages[page - 1] : nullptr;
        if (call.name == "DrvTextOut") {
            const size_t line = textCall++;
            cut(std::string("  TextOut ") +
                (line < std::size(kTextLines) ? kTextLines[line].label : "?") + " -> " +
                call.result);
            if (ops != nullptr && nextRun < ops->runs.size())
                cut("    run: " + ops->runs[nextRun++]);
        } else if (call.name == "DrvSendPage" && ops != nullptr && !ops->removed.empty()) {
            std::string line = "  fonts removed at the page's end:";
            for (const std::string& font : ops->removed)
                line += " " + font;
            cut(line);
        } else if (call.depth == 1 && IsBlit(call.name)) {
            // The window for engine calls closes at the next recorded plug-in call, and stays open
            // after the last one.
            const uint64_t next = i + 1 < calls.size() ? calls[i + 1].sequence : UINT64_MAX;
            const std::string back = EngineBlitBetween(engine, call.sequence, next);
            std::string what;
            // The order matters: a blit that did not return TRUE or went back to the engine must
            // not use up a paint operator, or later blits would show the wrong one.
            if (call.result != "TRUE")
                what = call.result;
            else if (!back.empty())
                what = "back to the engine (" + back + ")";
            else if (ops != nullptr && nextPaint < ops->paints.size())
                what = ops->paints[nextPaint++];
            else
                what = "nothing written";
            // Only an image line is compared; for a photograph of 300 x 200, "image 300 x 200"
            // means it was sent whole and other sizes mean it was reduced.
            if (call.name == "DrvStretchBlt" && what.rfind("image ", 0) == 0) {
                const std::string whole =
                    "image " + std::to_string(photo.cx) + " x " + std::to_string(photo.cy);
                what += what == whole ? " (the photograph sent whole: the printer's downscaler "
                                        "is off)"
                                      : " (the photograph of " + std::to_string(photo.cx) +
                                            " x " + std::to_string(photo.cy) + " reduced)";
            }
            // Dropping the first three characters turns DrvBitBlt into BitBlt.
            cut("  " + call.name.substr(3) + "(" + call.arguments + ") -> " + what);
        } else if (call.depth == 1 && call.name == "DrvEscape") {
            // The gate's escape first, then the JPEG's, answered with its sequence number.
            const bool jpeg = call.arguments.find("escape=0x1072") != std::string::npos;
            std::string line = "  DrvEscape(" + call.arguments + ") -> " + call.result;
            // Uses the same index as the blits, so the JPEG gets the first paint operator they
            // left over.
            if (jpeg && ops != nullptr && nextPaint < ops->paints.size())
                line += ", " + ops->paints[nextPaint++];
            cut(line +
                (jpeg ? " (direct-blit JPEG, 16 x 8 RGB, " + std::to_string(jpegBytes) + " bytes)"
                      : " (gate opened)"));
        }
    }
    return true;
}

} // namespace QvRendhost
