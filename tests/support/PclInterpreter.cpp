// Running the shared PCL XL interpreter on a job.
#include "tests/support/PclInterpreter.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "tests/support/TestFiles.h"
#include "tests/support/TestProcess.h"

namespace QvTest {
namespace {

std::string Quoted(const std::filesystem::path& path)
{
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
        if (std::filesystem::create_directory(folder, ec))
            return folder;
        if (ec)
            return {};
    }
}

} // namespace

std::filesystem::path PclToolsDir()
{
    if (const char* folder = std::getenv("QVPF_PCL_TOOLS"); folder != nullptr && *folder != 0)
        return folder;
    return SourceDir().parent_path() / "shared" / "tools" / "pcl";
}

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
        std::ofstream out(jobFile, std::ios::binary);
        out.write(job.data(), static_cast<std::streamsize>(job.size()));
    }
    // Exit 0 rendered, 1 refused, 2 (or a shell's failure) cannot start.
    const CCommandRun result =
        RunCommand(Quoted(tool) + " " + Quoted(jobFile) + " " + Quoted(folder / "pages"));
    run.report = result.out + result.err;
    if (const size_t pages = result.out.rfind("pages: "); pages != std::string::npos)
        run.pages = std::atoi(result.out.c_str() + pages + 7);
    run.result = result.code == 0   ? EPclResult::Rendered
                 : result.code == 1 ? EPclResult::Refused
                                    : EPclResult::Unavailable;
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
    return std::string(") HP-PCL XL;2;0;Qvpf\r\n") +
           std::string(reinterpret_cast<const char*>(kSession), sizeof kSession);
}

} // namespace QvTest
