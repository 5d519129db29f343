// Running the shared PCL XL interpreter on jobs and comparing its pages with reference pictures.
#include "tests/support/PclInterpreter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <system_error>

#include "platform/emu/EmuMachine.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestProcess.h"
#include "tools/testkit/PageCompare.h"

namespace QvTest {
namespace {

// Builds a shell command for the external renderer, runs it and judges the job by the exit code,
// the printed text and the page-N.png files left in an output folder. RenderPclJob takes bytes,
// writes them to a fresh folder and reports only an outcome and a page count. RenderPclPages takes
// a job file, first asks FindPclInterpreter, whose probe result is kept for the whole process, and
// loads the pages as pictures. ComparePages runs no tool and works on two pictures in memory.
std::string Quoted(const std::filesystem::path& path)
{
    // Inside single quotes the shell takes everything literally except the quote itself, so each
    // one closes the text, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
    std::string text = "'";
    for (const char c : path.string())
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

std::filesystem::path FreshFolder()
{
    static std::atomic<uint32_t> counter{0};
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    for (;;) {
        const std::filesystem::path folder =
            base / ("qvpf-pcl-" + std::to_string(std::rand()) + "-" + std::to_string(++counter));
        // Creating the folder is what claims the name. False without an error means that the
        // folder already exists, so the loop tries the next counter value; a real error ends it
        // with an empty path, which the caller must check.
        if (std::filesystem::create_directory(folder, ec))
            return folder;
        if (ec)
            return {};
    }
}

// Runs the tool on the job file into the folder (a resolution of 0 keeps the tool's own);
// answers its exit code and leaves what it printed.
CCommandRun RunRender(const std::filesystem::path& jobFile, int dpi,
                      const std::filesystem::path& out, bool color = false)
{
    // The option carries its own leading space, so leaving it out leaves the rest of the command
    // intact.
    const std::string resolution = dpi > 0 ? " --dpi " + std::to_string(dpi) : std::string();
    return RunCommand(Quoted(PclToolsDir() / "render") + resolution + (color ? " --color" : "") +
                      " " + Quoted(jobFile) + " " + Quoted(out));
}

} // namespace

std::filesystem::path PclToolsDir()
{
    // An empty variable counts as unset. A folder named here is returned without a look inside, so
    // callers test for the tool themselves.
    if (const char* folder = std::getenv("QVPF_PCL_TOOLS"); folder != nullptr && *folder != 0)
        return folder;
    std::filesystem::path first;
    // parent_path only cuts off the last name, so a ".." left in the path would mislead the walk:
    // the parent of /p/x/.. is /p/x.
    std::filesystem::path root = SourceDir().lexically_normal();
    // The step up comes before the test, so from /a/b/c/d the folders tried lie under /a/b/c, /a/b
    // and /a. The root check ends the walk early, as the root is its own parent.
    for (int up = 0; up < 3 && root.has_parent_path() && root != root.root_path(); ++up) {
        root = root.parent_path();
        const std::filesystem::path folder = root / "shared" / "tools" / "pcl";
        std::error_code ec;
        if (std::filesystem::exists(folder / "render", ec))
            return folder;
        if (first.empty())
            first = folder;
    }
    return first;
}

// The first call does the work while concurrent callers wait for it; later calls get the stored
// answer even if QVPF_PCL_TOOLS has changed since. The reason is overwritten each time and is
// empty on success.
std::optional<std::filesystem::path> FindPclInterpreter(std::string& reason)
{
    static std::once_flag once;
    static std::optional<std::filesystem::path> found;
    static std::string why;
    std::call_once(once, [] {
        const std::filesystem::path folder = PclToolsDir();
        std::error_code ec;
        if (!std::filesystem::exists(folder / "render", ec) ||
            !std::filesystem::exists(folder / "probe.pxl", ec)) {
            why = "the PCL XL interpreter is not in " + folder.string() +
                  " (set QVPF_PCL_TOOLS to its folder)";
            return;
        }
        // Test processes run side by side: each checks in a folder of its own machine.
        const std::filesystem::path out = QvEmu::MachineRoot() / "pcl-check";
        const CCommandRun run = RunRender(folder / "probe.pxl", 72, out);
        // Looked up before the folder is removed. Both a zero exit code and a first page are
        // required.
        const bool page = std::filesystem::exists(out / "page-1.png", ec);
        std::filesystem::remove_all(out, ec);
        if (run.code != 0 || !page) {
            const std::string report = run.out + run.err;
            // Only the first printed line goes into the reason; when that line is empty, the exit
            // code stands in for it.
            const std::string first = report.substr(0, report.find('\n'));
            why = "the PCL XL interpreter in " + folder.string() + " cannot run here: " +
                  (first.empty() ? "exit " + std::to_string(run.code) : first);
            return;
        }
        found = folder;
    });
    reason = why;
    return found;
}

// The early returns leave the result at its default, Unavailable, and do not touch pagesDir.
PclRun RenderPclJob(std::string_view job, std::filesystem::path* pagesDir)
{
    PclRun run;
    const std::filesystem::path tool = PclToolsDir() / "render";
    std::error_code ec;
    if (!std::filesystem::exists(tool, ec)) {
        run.report = "no " + tool.string() + " (set QVPF_PCL_TOOLS to its folder)";
        return run;
    }
    const std::filesystem::path folder = FreshFolder();
    if (folder.empty()) {
        run.report = "no temporary folder";
        return run;
    }
    const std::filesystem::path jobFile = folder / "job.pxl";
    {
        // Binary mode keeps the job's bytes as they are, and the inner block closes the file so
        // that its content is written out before the tool opens it.
        std::ofstream out(jobFile, std::ios::binary);
        out.write(job.data(), static_cast<std::streamsize>(job.size()));
    }
    // Exit 0 rendered, 1 refused, 2 (or a shell's failure) cannot start.
    const CCommandRun result = RunRender(jobFile, 0, folder / "pages");
    run.report = result.out + result.err;
    // The last "pages: " in the standard output counts, and 7 is the length of that text: "pages:
    // 3" gives 3. Without it the count stays 0.
    if (const size_t pages = result.out.rfind("pages: "); pages != std::string::npos)
        run.pages = std::atoi(result.out.c_str() + pages + 7);
    run.result = result.code == 0   ? EPclResult::Rendered
                 : result.code == 1 ? EPclResult::Refused
                                    : EPclResult::Unavailable;
    // With pagesDir given, the whole fresh folder stays, job.pxl included, and removing it falls
    // to the caller.
    if (pagesDir != nullptr)
        *pagesDir = folder / "pages";
    else
        std::filesystem::remove_all(folder, ec);
    return run;
}

std::string BlankPclXlSession()
{
    static const unsigned char kSession[] = {
        0xC0, 0x00, 0xF8, 0x86,       // ubyte eInch, attribute Measure
        0xD1, 0x2C, 0x01, 0x2C, 0x01, // uint16 pair (300, 300)
        0xF8, 0x89,                   //   attribute UnitsPerMeasure
        0xC0, 0x00, 0xF8, 0x8F,       // ubyte eNoReporting, attribute ErrorReport
        0x41,                         // BeginSession
        0xC0, 0x00, 0xF8, 0x88,       // ubyte eDefaultDataSource, attribute SourceType
        0xC0, 0x01, 0xF8, 0x82,       // ubyte eBinaryLowByteFirst, attribute DataOrg
        0x48,                         // OpenDataSource
        0xC0, 0x00, 0xF8, 0x28,       // ubyte ePortraitOrientation, attribute Orientation
        0xC0, 0x02, 0xF8, 0x25,       // ubyte eA4Paper, attribute MediaSize
        0x43,                         // BeginPage
        0x44,                         // EndPage
        0x49,                         // CloseDataSource
        0x42,                         // EndSession
    };
    // The session is full of zero bytes and has no terminator, so its length must be passed; read
    // as a C string it would end after the first byte.
    return std::string(") HP-PCL XL;2;0;Qvpf\r\n") +
           std::string(reinterpret_cast<const char*>(kSession), sizeof kSession);
}

CPclRendering RenderPclPages(const std::filesystem::path& job, int dpi, bool color, int keepDpi)
{
    CPclRendering result;
    const auto folder = FindPclInterpreter(result.report);
    if (!folder)
        return result;
    const std::filesystem::path out = QvEmu::MachineRoot() / "pcl-pages";
    std::error_code ec;
    // The output folder has the same name on each call. Pages left by a longer earlier job would
    // otherwise be read as part of this one, and two calls under one machine root must not
    // overlap.
    std::filesystem::remove_all(out, ec);
    const CCommandRun run = RunRender(job, dpi, out, color);
    result.report = run.out + run.err;
    // Pages are numbered from 1 without gaps, so the first missing file ends the list. They are
    // loaded even after a failed run, so a result that is not ok may still hold pages.
    for (int page = 1;; ++page) {
        const std::filesystem::path file = out / ("page-" + std::to_string(page) + ".png");
        if (!std::filesystem::exists(file, ec))
            break;
        std::string error;
        auto picture = QvEmu::LoadPng(file, error);
        if (!picture) {
            result.report += error;
            return result;
        }
        // This is the resolution asked for, not one taken from the file; ComparePages derives its
        // scale from it.
        picture->dpi = dpi;
        result.pages.push_back(keepDpi > 0 ? PictureAt(*picture, keepDpi) : std::move(*picture));
    }
    result.ok = run.code == 0 && !result.pages.empty();
    return result;
}

CPageDifference ComparePages(const QvEmu::CPicture& rendered, const QvEmu::CPicture& reference,
                             const CPageTolerance& tolerance)
{
    CPageDifference d;
    if (rendered.Empty() || reference.Empty()) {
        d.report = "a page is empty";
        return d;
    }
    // The reference at the rendered page's resolution.
    const double scale = rendered.dpi > 0 && reference.dpi > 0
                             ? static_cast<double>(rendered.dpi) / reference.dpi
                             : static_cast<double>(rendered.width) / reference.width;
    // A reference 1240 wide at 150 dpi against a page at 300 dpi gives a scale of 2 and an
    // expected width of 2480; up to 2 pixels of rounding are accepted. When either resolution is
    // unknown the scale comes from the widths, so only the heights can disagree.
    const int w = static_cast<int>(std::lround(reference.width * scale));
    const int h = static_cast<int>(std::lround(reference.height * scale));
    if (std::abs(w - rendered.width) > 2 || std::abs(h - rendered.height) > 2) {
        d.report = "the pages differ in size: " + std::to_string(rendered.width) + "x" +
                   std::to_string(rendered.height) + " against " + std::to_string(w) + "x" +
                   std::to_string(h);
        return d;
    }
    // Resampling to the rendered page's exact size absorbs that rounding and lets one x and y
    // address both planes.
    const QvEmu::CPicture expected = QvEmu::Resample(reference, rendered.width, rendered.height);
    // Each pixel's grey value once: the search below reads every expected pixel up to nine times.
    auto greys = [](const QvEmu::CPicture& p) {
        std::vector<uint8_t> out(p.pixels.size());
        std::transform(p.pixels.begin(), p.pixels.end(), out.begin(), QvEmu::GreyOf);
        return out;
    };
    const std::vector<uint8_t> renderedGrey = greys(rendered), expectedGrey = greys(expected);
    auto grey = [](const std::vector<uint8_t>& plane, int width, int x, int y) {
        return int(plane[static_cast<size_t>(y) * static_cast<size_t>(width) + x]);
    };
    // The bounds start inside out, so the first differing pixel sets all four. Right and bottom
    // are exclusive: a single pixel at (5,7) gives (5,7)-(6,8).
    long left = rendered.width, top = rendered.height, right = -1, bottom = -1;
    for (int y = 0; y < rendered.height; ++y)
        for (int x = 0; x < rendered.width; ++x) {
            const int r = grey(renderedGrey, rendered.width, x, y);
            // 256 is above any possible grey difference. The search stops after the first row that
            // holds a close enough neighbour, so best serves only for the tolerance test and need
            // not be the true minimum.
            int best = 256;
            for (int dy = -tolerance.shift; dy <= tolerance.shift && best > tolerance.greyDelta;
                 ++dy)
                for (int dx = -tolerance.shift; dx <= tolerance.shift; ++dx) {
                    const int ex = x + dx, ey = y + dy;
                    if (ex < 0 || ey < 0 || ex >= expected.width || ey >= expected.height)
                        continue;
                    best = std::min(best, std::abs(r - grey(expectedGrey, expected.width, ex, ey)));
                }
            // The largest difference ignores the shift. With the default tolerance, a pixel of 0
            // over a reference of 255 with a neighbour of 40 does not count as differing, yet
            // raises the largest difference to 255.
            const int direct = std::abs(r - grey(expectedGrey, expected.width, x, y));
            d.largest = std::max(d.largest, direct);
            if (best <= tolerance.greyDelta)
                continue;
            ++d.differing;
            left = std::min<long>(left, x);
            top = std::min<long>(top, y);
            right = std::max<long>(right, x + 1);
            bottom = std::max<long>(bottom, y + 1);
        }
    d.fraction =
        static_cast<double>(d.differing) / (static_cast<double>(rendered.width) * rendered.height);
    // At the default 0.002, a page of 600x800 pixels may have 960 differing pixels and still
    // match; 961 fail.
    d.matches = d.fraction <= tolerance.differingFraction;
    // Without a differing pixel the bounds are still inside out, so where keeps its zero
    // rectangle.
    if (d.differing > 0)
        d.where = {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                   static_cast<LONG>(bottom)};
    d.report = std::to_string(d.differing) + " pixels (" + std::to_string(d.fraction * 100) +
               "%) differ by more than " + std::to_string(tolerance.greyDelta) + " grey levels";
    if (d.differing > 0)
        d.report += " within (" + std::to_string(left) + "," + std::to_string(top) + ")-(" +
                    std::to_string(right) + "," + std::to_string(bottom) + ") at " +
                    std::to_string(rendered.dpi) + " dpi";
    d.report += "; the largest difference is " + std::to_string(d.largest);
    return d;
}

} // namespace QvTest
