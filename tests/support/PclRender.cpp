// Running the PCL XL interpreter on job files and comparing its pages with reference pictures.
#include "tests/support/PclRender.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "platform/emu/EmuMachine.h"
#include "tests/support/TestProcess.h"

namespace fs = std::filesystem;

namespace QvTest {
namespace {

// Runs render; answers its exit code (-1 when it did not run) and leaves its report.
int RunRender(const fs::path& render, const fs::path& job, int dpi, const fs::path& out,
              std::string& report)
{
    // The paths go into a shell command between single quotes, and a quote inside one would end
    // that quoting early. Such a path is refused here, before the output folder is emptied or
    // anything runs.
    for (const fs::path& p : {render, job, out})
        if (p.string().find('\'') != std::string::npos) {
            report = "a path holds a quote";
            return -1;
        }
    std::error_code ec;
    // RenderPclJob takes pages by their file names alone, so pages left from an earlier job would
    // be counted as this job's. Both calls report through ec and do not throw.
    fs::remove_all(out, ec);
    fs::create_directories(out, ec);
    const CCommandRun run = RunCommand("'" + render.string() + "' --dpi " + std::to_string(dpi) +
                                       " '" + job.string() + "' '" + out.string() + "'");
    // Standard output comes first, then standard error; FindPclInterpreter quotes the first line
    // of this joined text.
    report = run.out + run.err;
    return run.code;
}

fs::path WorkFolder(const char* name)
{
    // The root is asked for at each call and not kept, because the current machine is replaced
    // when a test starts.
    return QvEmu::MachineRoot() / name;
}

} // namespace

// The first call fills either found or why, and later calls in the process copy that stored answer
// without starting the interpreter again. On success reason is overwritten with an empty string.
std::optional<fs::path> FindPclInterpreter(std::string& reason)
{
    static std::once_flag once;
    static std::optional<fs::path> found;
    static std::string why;
    std::call_once(once, [] {
        std::vector<fs::path> candidates;
        // A variable that is set and not empty gives the sole candidate, so a wrong folder is
        // reported instead of being replaced quietly by a shared one. An empty value counts as
        // unset.
        if (const char* env = std::getenv("QVPF_PCL_TOOLS"); env != nullptr && *env != 0) {
            candidates.emplace_back(env);
        } else {
            fs::path root = fs::path(QVPF_SOURCE_DIR).lexically_normal();
            // For a project in /a/b/c the candidates are /a/b/shared/tools/pcl,
            // /a/shared/tools/pcl and /shared/tools/pcl, in that order. The loop ends early when
            // it reaches the root.
            for (int up = 0; up < 3 && root.has_parent_path() && root != root.root_path(); ++up) {
                root = root.parent_path();
                candidates.push_back(root / "shared" / "tools" / "pcl");
            }
        }
        // The nearest folder that holds both files wins; later candidates are not tried if its
        // probe then fails.
        const auto folder =
            std::find_if(candidates.begin(), candidates.end(), [](const fs::path& d) {
                std::error_code ec;
                return fs::exists(d / "render", ec) && fs::exists(d / "probe.pxl", ec);
            });
        if (folder == candidates.end()) {
            why = "the PCL XL interpreter is not there (QVPF_PCL_TOOLS, or shared/tools/pcl beside "
                  "the project)";
            return;
        }
        std::string report;
        // Test processes run side by side: each checks in a folder of its own machine.
        const fs::path out = WorkFolder("pcl-check");
        // Files that exist may still not start on this host, so the probe job must exit with 0 and
        // also leave a first page.
        const int rc = RunRender(*folder / "render", *folder / "probe.pxl", 72, out, report);
        std::error_code ec;
        const bool page = fs::exists(out / "page-1.png", ec);
        fs::remove_all(out, ec);
        if (rc != 0 || !page) {
            // Without a line break find gives npos and substr keeps the whole report. An empty
            // first line is replaced by the exit code, as in "exit 1".
            const std::string first = report.substr(0, report.find('\n'));
            why = "the PCL XL interpreter in " + folder->string() +
                  " cannot run here: " + (first.empty() ? "exit " + std::to_string(rc) : first);
            return;
        }
        found = *folder;
    });
    reason = why;
    return found;
}

CPclRendering RenderPclJob(const fs::path& job, int dpi)
{
    CPclRendering result;
    // The reason goes straight into the report, so a caller without an interpreter gets ok false
    // and the explanation.
    const auto folder = FindPclInterpreter(result.report);
    if (!folder)
        return result;
    const fs::path out = WorkFolder("pcl-pages");
    const int rc = RunRender(*folder / "render", job, dpi, out, result.report);
    // Pages count from 1 and end at the first missing number: page-1, page-2 and page-4 would give
    // two pages.
    for (int page = 1;; ++page) {
        const fs::path file = out / ("page-" + std::to_string(page) + ".png");
        std::error_code ec;
        if (!fs::exists(file, ec))
            break;
        std::string error;
        auto picture = QvEmu::LoadPng(file, error);
        // An unreadable page ends the job with ok still false; the pages loaded before it stay in
        // the result.
        if (!picture) {
            result.report += error;
            return result;
        }
        // ComparePages derives its scale from this value, so it must be the resolution the job was
        // rendered at.
        picture->dpi = dpi;
        result.pages.push_back(std::move(*picture));
    }
    result.ok = rc == 0 && !result.pages.empty();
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
    // With both resolutions known, a reference 2480 wide at 300 dpi against a page at 150 dpi has
    // scale 0.5 and w 1240. Otherwise the scale is the ratio of the widths, and the check below
    // really tests the height.
    const int w = static_cast<int>(std::lround(reference.width * scale));
    const int h = static_cast<int>(std::lround(reference.height * scale));
    // Two pixels of slack absorb rounding. A larger gap must stop here, since the resampling below
    // would stretch the reference to fit and hide it.
    if (std::abs(w - rendered.width) > 2 || std::abs(h - rendered.height) > 2) {
        d.report = "the pages differ in size: " + std::to_string(rendered.width) + "x" +
                   std::to_string(rendered.height) + " against " + std::to_string(w) + "x" +
                   std::to_string(h);
        return d;
    }
    // Resampling to the exact rendered size lets the same x and y address both pictures.
    const QvEmu::CPicture expected = QvEmu::Resample(reference, rendered.width, rendered.height);
    auto grey = [](const QvEmu::CPicture& p, int x, int y) {
        return int(QvEmu::GreyOf(p.At(x, y)));
    };
    // The bounds start inside out so that the first differing pixel sets all four. Right and
    // bottom are exclusive: a lone pixel at (5,7) gives (5,7)-(6,8).
    long left = rendered.width, top = rendered.height, right = -1, bottom = -1;
    for (int y = 0; y < rendered.height; ++y)
        for (int x = 0; x < rendered.width; ++x) {
            const int r = grey(rendered, x, y);
            int best = 256;
            // The search stops after a row that holds a close enough pixel, because best only
            // decides whether the pixel differs. An edge moved by one pixel has a direct
            // difference of 255 but finds its match beside it.
            for (int dy = -tolerance.shift; dy <= tolerance.shift && best > tolerance.greyDelta;
                 ++dy)
                for (int dx = -tolerance.shift; dx <= tolerance.shift; ++dx) {
                    const int ex = x + dx, ey = y + dy;
                    if (ex < 0 || ey < 0 || ex >= expected.width || ey >= expected.height)
                        continue;
                    best = std::min(best, std::abs(r - grey(expected, ex, ey)));
                }
            // This is measured without the shift, so largest can exceed greyDelta even when no
            // pixel is counted as differing.
            const int direct = std::abs(r - grey(expected, x, y));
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
    // With the default fraction of 0.002, a page of 595x842 (500990 pixels) still matches with
    // 1001 differing pixels but not with 1002.
    d.matches = d.fraction <= tolerance.differingFraction;
    // With nothing differing the bounds are still inside out, so where keeps its zeros.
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
