// rendhost's whole jobs through rendplug.dll: the blank document and the sample print.
#include "tools/rendhost/BlankJobReport.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/model/CDeviceModel_PlugIn.h"
#include "core/storage/PrivateDevmodePart.h"
#include "tools/rendhost/ReportFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "tools/testkit/XlReader.h"
#include "platform/WinGdi.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuPrintCore.h"

namespace fs = std::filesystem;

namespace {

// The sample print's document, as the application names it and as its job's lines carry it.
constexpr char16_t kProofDocument[] = u"Quarterly report";
// A narrow copy of kProofDocument, because the job file is searched as bytes with
// std::string::find. The two literals must stay the same text; if they differ, ShowProofJob's
// header filter no longer picks out the lines that carry the document name.
constexpr char kProofDocumentText[] = "Quarterly report";

// The escape byte and line ends made visible.
std::string Visible(const std::string& line)
{
    std::string out;
    for (char c : line) {
        if (c == '\x1B')
            out += "<ESC>";
        else if (c == '\r')
            out += "<CR>";
        else
            out += c;
    }
    return out;
}

// Splits at LF and drops it, so callers print "<LF>" themselves; a CR stays in the line for
// Visible to show. Empty text gives no lines, and an LF at the very end adds no empty last line:
// "a\nb\n" gives "a" and "b".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Numbers(const QvTest::XlValue* value)
{
    // An operator without the attribute gives "-", while an attribute present but holding no
    // numbers gives an empty string.
    if (value == nullptr)
        return "-";
    std::string out;
    for (double n : value->numbers) {
        char text[32];
        // %g keeps six significant digits and drops trailing zeros: the values 0.5 and 4960 come
        // out as "0.5 4960". The blank goes in front of each number but the first, so 32 bytes are
        // ample for one step.
        std::snprintf(text, sizeof(text), "%s%g", out.empty() ? "" : " ", n);
        out += text;
    }
    return out;
}

// The page CTM of one page placed on a side, as its operators give it.
struct PlacedPage
{
    // Kept as the text Numbers made, so Placement compares pages as they would be printed.
    // ShowSheets fills direction when it adds the page and the other three as later operators
    // arrive; one that never comes stays empty.
    std::string direction, origin, scale, angle;
};

// A side's placed pages: "CTM: direction, origin, scale, angle" of one page; of several that
// share their direction, scale and angle, those once and the origins in the order written.
std::string Placement(const std::vector<PlacedPage>& pages)
{
    if (pages.empty())
        return "no page";
    const PlacedPage& first = pages.front();
    // The origin is left out of the comparison because it is what differs between pages sharing a
    // side. Two pages alike in the rest print as "CTM: direction 90, scale 1 1, angle 0; 2 pages
    // at origins 0 0 | 100 0".
    const bool alike = std::all_of(pages.begin(), pages.end(), [&](const PlacedPage& p) {
        return p.direction == first.direction && p.scale == first.scale && p.angle == first.angle;
    });
    const auto full = [](const PlacedPage& p) {
        return "direction " + p.direction + ", origin " + p.origin + ", scale " + p.scale +
               ", angle " + p.angle;
    };
    std::string out = "CTM: ";
    if (pages.size() == 1)
        return out + full(first);
    if (!alike) {
        for (size_t i = 0; i < pages.size(); ++i)
            out += (i == 0 ? "" : " | ") + full(pages[i]);
        return out;
    }
    out += "direction " + first.direction + ", scale " + first.scale + ", angle " + first.angle +
           "; " + std::to_string(pages.size()) + " pages at origins ";
    for (size_t i = 0; i < pages.size(); ++i)
        out += (i == 0 ? "" : " | ") + pages[i].origin;
    return out;
}

// One line a side of a sheet: its page codes, media and the page CTM of the pages placed on it.
// A two-sided job's sides pair on sheets until the driver leaves a back face empty.
void ShowSheets(const std::string& stream, bool twoSided)
{
    // The text must begin at the ") HP-PCL XL" line and stop before the trailer, as both callers
    // cut it.
    const QvTest::XlStream s = QvTest::ReadXlStream(stream);
    std::string codes;
    std::string media;
    std::vector<PlacedPage> placed;
    // Sheet counts from 1, and side is 0 for a front and 1 for a back. Three two-sided pages run
    // as sheet 1 front, sheet 1 back, sheet 2 front; side is then 1 at the end, and the line after
    // the loop reports sheet 2's back as empty.
    int sheet = 1;
    int side = 0;
    int rotations = 0;
    for (const QvTest::XlOperator& op : s.operators) {
        const std::string name = QvTest::XlOperatorName(op.op);
        if (name == "Comment") {
            // Comment text arrives as a list of numbers, one a character, and is put together
            // again before its prefix can be tested.
            const QvTest::XlValue* data = op.Find(129);
            std::string comment;
            if (data != nullptr)
                for (double c : data->numbers)
                    comment += static_cast<char>(c);
            // Page codes gather from the previous EndPage onwards, not from BeginPage, so comments
            // written ahead of a page still land on that page's line.
            if (comment.rfind("QVPC=", 0) == 0 || comment.rfind("QVDD=", 0) == 0 ||
                comment.rfind("QVSR=", 0) == 0 || comment.rfind("QVCC=", 0) == 0)
                codes += (codes.empty() ? "" : " ") + comment;
            // This counts just while a back is due. The empty back is printed here and the sheet
            // closed, so the next page starts as a front; without it that page would be shown as
            // this sheet's back and the later sides would be paired wrongly.
            if (twoSided && side == 1 &&
                comment.find("]skip backface of duplex") != std::string::npos) {
                std::printf("  sheet %d back: left empty\n", sheet++);
                side = 0;
            }
        } else if (name == "BeginPage") {
            // The named size wins, and the custom size is looked up when there is none. A page
            // with neither shows "media size custom -".
            const QvTest::XlValue* size = op.Find(37);
            media = "media size " +
                    (size != nullptr ? Numbers(size) : "custom " + Numbers(op.Find(47)));
            if (const QvTest::XlValue* source = op.Find(38))
                media += ", source " + Numbers(source);
            // The pages placed and the rotation count start afresh together: the count's parity
            // decides whether a rotation opens a page or ends one, so a count left over from the
            // last side could swap the two.
            placed.clear();
            rotations = 0;
        } else if (name == "SetPageRotation") {
            // Each placed page turns to its direction first and by its angle last.
            if (rotations++ % 2 == 0)
                placed.push_back({Numbers(op.Find(41)), "", "", ""});
            else if (!placed.empty())
                placed.back().angle = Numbers(op.Find(41));
        } else if (name == "SetPageOrigin" && !placed.empty()) {
            // Origins and scales belong to the page opened last by a rotation. One that comes
            // before the side's first rotation has no page to go to and is passed over.
            placed.back().origin = Numbers(op.Find(42));
        } else if (name == "SetPageScale" && !placed.empty()) {
            placed.back().scale = Numbers(op.Find(43));
        } else if (name == "EndPage") {
            const char* face = !twoSided ? "" : side == 0 ? " front" : " back";
            std::printf("  sheet %d%s: %s; %s; %s\n", sheet, face, codes.c_str(), media.c_str(),
                        Placement(placed).c_str());
            codes.clear();
            // A one-sided job moves to a new sheet at each EndPage and side stays 0. In a
            // two-sided job the increment makes 1 after a front, which keeps the sheet, and 2
            // after a back, which starts the next one.
            if (!twoSided || ++side == 2) {
                ++sheet;
                side = 0;
            }
        }
    }
    if (side == 1)
        std::printf("  sheet %d back: left empty\n", sheet);
}

// The job file the sample printer's port last wrote; empty when there is none.
std::string ReadJobFile()
{
    // With no host path the stream is opened on an empty path and fails, so the result is an empty
    // string, the same as for an empty file. Binary mode keeps the bytes and their line ends as
    // written.
    const auto file = QvEmu::HostPathOf(QvSample::kJobFile);
    std::ifstream in(file ? *file : fs::path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Writes the job beside the pages for the interpreter and names it.
void SaveJob(const fs::path& out, const char* name, const char* label, const std::string& job)
{
    const fs::path saved = QvRendhost::KeepJob({out, name, label}, job);
    std::printf("%s job file %s: %zu bytes\n", label, saved.string().c_str(), job.size());
}

// The stored private part of the printer's default DEVMODE; empty when there is none.
std::vector<BYTE> StoredDefaultPart(HANDLE printer)
{
    // 0x10000 bytes is one more than the 0xFFFF that JobDevmode accepts, so any part of a usable
    // size fits in one call. On success `needed` is the stored length, and the buffer is cut down
    // to it so that parts compare by their real bytes.
    std::vector<BYTE> part(0x10000);
    DWORD type = 0;
    DWORD needed = 0;
    if (GetPrinterDataExW(printer, u"PrinterDriverData", u"Default OEM DevMode", &type, part.data(),
                          static_cast<DWORD>(part.size()), &needed) != ERROR_SUCCESS ||
        needed > part.size())
        return {};
    part.resize(needed);
    return part;
}

// The DEVMODE an application holds after the printer's document properties: the printer's
// default with `choices` made in its private part and `coreChoices` in the core driver's block.
// Empty, with why, when it cannot be made.
std::vector<BYTE> JobDevmode(HANDLE printer, std::span<const PRINT_FEATURE_OPTION> choices,
                             std::span<const PRINT_FEATURE_OPTION> coreChoices, std::string& why)
{
    const std::vector<BYTE> stored = StoredDefaultPart(printer);
    // The upper bound is there because the size is passed on as a WORD: 0x10000 would be cut to 0.
    // The lower bound asks for at least a whole private part header.
    if (stored.size() < Qvpf::kPrivatePartHeaderSize || stored.size() > 0xFFFF) {
        why = "the printer holds no default DEVMODE of the plug-in";
        return {};
    }
    const auto core = QvEmu::CPrintCore::Open(printer, why);
    // The model below works on the raw pointer from this, so `description` has to stay declared
    // before the model and outlive it.
    const auto description = Qvpf::CDXDSingleton::GetInstance().Get(printer);
    if (!core || !description) {
        why = core ? "the printer's description cannot be read" : why;
        return {};
    }
    std::vector<BYTE> devmode = core->DefaultDevmode(static_cast<WORD>(stored.size()));
    // The private part is the tail of the DEVMODE: with 1000 bytes in all and 300 stored, it
    // starts at offset 700. The stored defaults are copied over it before the model loads its
    // settings.
    BYTE* part = devmode.data() + devmode.size() - stored.size();
    std::copy(stored.begin(), stored.end(), part);
    Qvpf::CDeviceModel_PlugIn model(description.get(), Qvpf::SettingsBlob(part, stored.size()),
                                    printer);
    (void)model.LoadSettings(printer, 0);
    // The model was given a pointer into `devmode`, and nothing is copied back after this loop.
    // The vector must therefore not be resized while `part`, or `dm` below, is in use. The first
    // refused choice ends the work, with its name in `why`.
    for (const PRINT_FEATURE_OPTION& pair : choices) {
        DWORD result = 0;
        if (model.SetCurrentOption(&pair, &result) != S_OK) {
            why = std::string("the description offers no ") + pair.pszFeature + " " +
                  pair.pszOption + " per job";
            return {};
        }
    }
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    const auto size = static_cast<DWORD>(devmode.size());
    const auto helper = core->Helper(dm, size);
    // Choices go in one at a time so that a refusal can be named. A missing helper matters just
    // when there are core choices; with an empty span the DEVMODE is returned without it.
    for (const PRINT_FEATURE_OPTION& pair : coreChoices) {
        DWORD written = 0;
        DWORD result = 0;
        if (!helper || helper->SetOptions(dm, size, TRUE, &pair, 1, &written, &result) != S_OK) {
            why =
                std::string("the core driver offers no ") + pair.pszFeature + " " + pair.pszOption;
            return {};
        }
    }
    return devmode;
}

// Whether the line holds one of the texts.
bool HasAny(const std::string& line, std::initializer_list<const char*> texts)
{
    // Matches anywhere in the line, not just at its start, and compares case as written.
    return std::any_of(texts.begin(), texts.end(),
                       [&](const char* text) { return line.find(text) != std::string::npos; });
}

} // namespace

// Prints three empty pages through GDI, reads the job back from the port's file and cuts it into
// header, stream and trailer. Returns false when the document did not print or the job has no PCL
// XL stream between the two.
bool ShowBlankJob(const fs::path& out)
{
    std::printf("\nA three-page blank A4 document, monochrome, asked for two-sided (DEVMODE long "
                "edge):\n");
    DEVMODEW devmode{};
    devmode.dmSize = sizeof(DEVMODEW);
    // The driver is told through dmFields which members carry a choice, so a member set without
    // its flag would not count. The rest of the structure stays zero.
    devmode.dmFields = DM_DUPLEX | DM_COLOR;
    devmode.dmDuplex = DMDUP_VERTICAL;
    devmode.dmColor = DMCOLOR_MONOCHROME;
    HDC dc =
        CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr, &devmode);
    if (dc == nullptr) {
        std::printf("  the printer gives no device context (error %u)\n", GetLastError());
        return false;
    }
    DOCINFOW info{sizeof(DOCINFOW), u"Blank pages", nullptr, nullptr, 0};
    bool printed = StartDocW(dc, &info) > 0;
    for (int i = 0; printed && i < 3; ++i)
        printed = StartPage(dc) > 0 && EndPage(dc) > 0;
    // EndDoc stands before the && so that it is called even when a page failed; the other way
    // round a failure would skip it.
    printed = EndDoc(dc) > 0 && printed;
    DeleteDC(dc);
    // Read after EndDoc and DeleteDC, when the document has been ended and its device context is
    // gone.
    const std::string job = ReadJobFile();
    if (!printed || job.empty()) {
        std::printf("  the document did not print (error %u)\n", GetLastError());
        return false;
    }
    // The header is what lies before the stream's first line, and the trailer starts at the last
    // escape sequence, so earlier ones do not end the stream. With the stream at 500 and the
    // trailer at 9000, the header is bytes 0 to 499 and the stream 500 to 8999.
    const size_t stream = job.find(") HP-PCL XL");
    const size_t trailer = job.rfind("\x1B%-12345X");
    if (stream == std::string::npos || trailer == std::string::npos || trailer < stream) {
        std::printf("  the job holds no PCL XL stream\n");
        return false;
    }
    std::printf("Header:\n");
    for (const std::string& line : Lines(job.substr(0, stream)))
        std::printf("  %s<LF>\n", Visible(line).c_str());
    const size_t lineEnd = job.find('\n', stream);
    std::printf("Stream header:\n  %s<LF>\n", job.substr(stream, lineEnd - stream).c_str());
    // Sidedness comes from the header the driver wrote, not from the DEVMODE asked for, so the
    // sheets are paired as the job itself says.
    const bool twoSided = job.substr(0, stream).find("@PJL SET DUPLEX=ON\n") != std::string::npos;
    std::printf("Sheets (%s):\n", twoSided ? "two-sided" : "one-sided");
    ShowSheets(job.substr(stream, trailer - stream), twoSided);
    std::printf("Trailer:\n");
    for (const std::string& line : Lines(job.substr(trailer)))
        std::printf("  %s<LF>\n", Visible(line).c_str());
    SaveJob(out, "blank-job.prn", "Blank", job);
    return true;
}

bool ShowProofJob(const fs::path& out)
{
    std::printf("\nA one-page sample print (proof) of \"%s\", the job type chosen in the job's "
                "DEVMODE:\n",
                kProofDocumentText);
    // A modifiable copy, since OpenPrinterW takes a non-const name; the same string then names the
    // printer for CreateDCW.
    std::u16string name(QvSample::kPrinterName);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) {
        std::printf("  the printer cannot be opened (error %u)\n", GetLastError());
        return false;
    }
    std::string why;
    const PRINT_FEATURE_OPTION sample{"JobType", "SamplePrint"};
    std::vector<BYTE> devmode = JobDevmode(printer, {&sample, 1}, {}, why);
    // Taken before the document starts and compared byte for byte with a second read afterwards.
    // Both reads need the handle, so ClosePrinter has to come after the second.
    const std::vector<BYTE> defaultsBefore = StoredDefaultPart(printer);
    bool printed = false;
    if (!devmode.empty()) {
        HDC dc = CreateDCW(u"WINSPOOL", name.c_str(), nullptr,
                           reinterpret_cast<const DEVMODEW*>(devmode.data()));
        if (dc != nullptr) {
            DOCINFOW info{sizeof(DOCINFOW), kProofDocument, nullptr, nullptr, 0};
            printed = StartDocW(dc, &info) > 0 && StartPage(dc) > 0 && EndPage(dc) > 0;
            printed = EndDoc(dc) > 0 && printed;
            DeleteDC(dc);
        }
        // This replaces `why` just when there was a DEVMODE to print with. Otherwise the reason
        // JobDevmode gave stays and is what gets printed.
        if (!printed)
            why = "the document did not print (error " + std::to_string(GetLastError()) + ")";
    }
    // The choice belongs to this job alone: the printer's defaults stay as they were.
    const bool defaultsKept = StoredDefaultPart(printer) == defaultsBefore;
    ClosePrinter(printer);
    // The port's file may still hold an earlier job, so it is not read after a failed print. The
    // empty string then fails the search for the stream as well.
    const std::string job = printed ? ReadJobFile() : std::string();
    const size_t stream = job.find(") HP-PCL XL");
    const size_t trailer = job.rfind("\x1B%-12345X");
    if (!printed || stream == std::string::npos || trailer == std::string::npos ||
        trailer < stream) {
        std::printf("  %s\n", printed ? "the job holds no PCL XL stream" : why.c_str());
        return false;
    }
    std::printf("Header (the lines naming the document or the job type):\n");
    for (const std::string& line : Lines(job.substr(0, stream)))
        if (line.find(kProofDocumentText) != std::string::npos || line.rfind("@PJL JOB", 0) == 0 ||
            line.rfind("@PJL SET HOLD", 0) == 0)
            std::printf("  %s<LF>\n", Visible(line).c_str());
    std::printf("Trailer (job type lines):\n");
    for (const std::string& line : Lines(job.substr(trailer)))
        if (line.find("JOBTYPE=") != std::string::npos)
            std::printf("  %s<LF>\n", Visible(line).c_str());
    std::printf("The printer's stored defaults: %s\n", defaultsKept ? "unchanged" : "CHANGED");
    SaveJob(out, "proof-job.prn", "Proof", job);
    // The job has been shown and saved by now; changed defaults still make the result false.
    return defaultsKept;
}

// Like ShowProofJob, but with the caller's choices, page count and file name, and without the
// check of the stored defaults. Blank pages are enough, since the layout shows in the job's lines
// and page operators.
bool ShowLayoutJob(const fs::path& out, const LayoutJob& layout)
{
    std::printf("\n%s, chosen in the job's DEVMODE:\n", layout.title);
    std::u16string name(QvSample::kPrinterName);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr)) {
        std::printf("  the printer cannot be opened (error %u)\n", GetLastError());
        return false;
    }
    std::string why;
    const std::vector<BYTE> devmode = JobDevmode(printer, layout.choices, layout.coreChoices, why);
    // The handle can go before printing: the DEVMODE is a buffer of its own, and CreateDCW opens
    // the printer by name.
    ClosePrinter(printer);
    bool printed = false;
    if (!devmode.empty()) {
        HDC dc = CreateDCW(u"WINSPOOL", name.c_str(), nullptr,
                           reinterpret_cast<const DEVMODEW*>(devmode.data()));
        if (dc != nullptr) {
            DOCINFOW info{sizeof(DOCINFOW), u"Laid out", nullptr, nullptr, 0};
            printed = StartDocW(dc, &info) > 0;
            // These are the document's pages, not sides: several can be placed on one side, where
            // ShowSheets lists them together.
            for (int page = 0; printed && page < layout.pages; ++page)
                printed = StartPage(dc) > 0 && EndPage(dc) > 0;
            printed = EndDoc(dc) > 0 && printed;
            DeleteDC(dc);
        }
        if (!printed)
            why = "the document did not print (error " + std::to_string(GetLastError()) + ")";
    }
    const std::string job = printed ? ReadJobFile() : std::string();
    const size_t stream = job.find(") HP-PCL XL");
    const size_t trailer = job.rfind("\x1B%-12345X");
    if (!printed || stream == std::string::npos || trailer == std::string::npos ||
        trailer < stream) {
        std::printf("  %s\n", printed ? "the job holds no PCL XL stream" : why.c_str());
        return false;
    }
    std::printf("Header (sides, binding, pages per sheet or poster, booklet, colour):\n");
    for (const std::string& line : Lines(job.substr(0, stream)))
        if (HasAny(line, {"SET DUPLEX=", "SET BINDING=", "@NLPP=", "@BKLT=", "RENDERMODE="}))
            std::printf("  %s<LF>\n", Visible(line).c_str());
    const bool twoSided = job.substr(0, stream).find("@PJL SET DUPLEX=ON\n") != std::string::npos;
    std::printf("Sheets (%s, in the order printed):\n", twoSided ? "two-sided" : "one-sided");
    ShowSheets(job.substr(stream, trailer - stream), twoSided);
    std::printf("Trailer (layout, colour and counts):\n");
    for (const std::string& line : Lines(job.substr(trailer)))
        if (HasAny(line, {"DUPLEXTYPE=", "COLORMODE=", "NUP=", "POSTER=", "BOOKLETTYPE=",
                          "PHYSICALPAGES=", "LOGICALPAGES=", "ESTIMATEDSHEETS="}))
            std::printf("  %s<LF>\n", Visible(line).c_str());
    SaveJob(out, layout.file, layout.label, job);
    return true;
}
