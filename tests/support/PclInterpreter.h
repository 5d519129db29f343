// The PCL XL interpreter of the shared test tools as a test peer: runs a print job through it and
// tells whether it was read without error, renders a job file into pictures of its pages and
// compares a page with the picture it must show. A test whose interpreter is missing skips.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/emu/EmuPicture.h"

namespace QvTest {

enum class EPclResult
{
    Rendered,   // read without an interpreter error, with at least one page
    Refused,    // the interpreter reported an error, or the job made no page
    Unavailable // the tool is missing or cannot start here
};

struct PclRun
{
    EPclResult result = EPclResult::Unavailable;
    int pages = 0;
    std::string report; // what the tool printed
};

// The tool's folder: QVPF_PCL_TOOLS when set, else "shared/tools/pcl" beside the project root or
// beside one of its parents (a work tree may lie a level deeper); the first of these when none
// holds the tool.
[[nodiscard]] std::filesystem::path PclToolsDir();

// The tool's folder when it runs here: tried once a process on its own probe job. Nothing, with
// the reason, when it is missing or cannot start.
std::optional<std::filesystem::path> FindPclInterpreter(std::string& reason);

// Renders the job's bytes (in grey, at the tool's default resolution) into a fresh folder whose
// pages stay for the caller's inspection in `pagesDir`, when given.
[[nodiscard]] PclRun RenderPclJob(std::string_view job, std::filesystem::path* pagesDir = nullptr);

// A PCL XL stream that prints one blank A4 page: the stream header and a session of one page,
// what the interpreter needs between a job-control header and its trailer.
[[nodiscard]] std::string BlankPclXlSession();

// The job file's pages as the interpreter renders them in grey (in colour with `color`) at the
// resolution, each brought to keepDpi as it is read when that is given (a fine rendering of many
// pages need not be held whole). ok is false, with the interpreter's report, when it found an
// error in the job or made no page.
struct CPclRendering
{
    bool ok = false;
    std::string report;
    std::vector<QvEmu::CPicture> pages;
};
[[nodiscard]] CPclRendering RenderPclPages(const std::filesystem::path& job, int dpi,
                                           bool color = false, int keepDpi = 0);

// How far a rendered page may stray from its reference: a pixel counts as different when its
// grey value is more than greyDelta from the reference's and from every reference pixel within
// shift pixels (edges may move by that much); the page matches while at most
// differingFraction of its pixels differ.
struct CPageTolerance
{
    int greyDelta = 64;
    int shift = 1;
    double differingFraction = 0.002;
};

struct CPageDifference
{
    bool matches = false;
    long differing = 0;
    double fraction = 0;
    RECT where{};    // the differing pixels' bounds, pixels of the rendered page
    int largest = 0; // the largest grey difference
    std::string report;
};

// The rendered page against the reference, both in grey at the rendered page's resolution (the
// reference is resampled from its own).
[[nodiscard]] CPageDifference ComparePages(const QvEmu::CPicture& rendered,
                                           const QvEmu::CPicture& reference,
                                           const CPageTolerance& tolerance = {});

} // namespace QvTest

// Skips the test, with the reason, where the interpreter cannot run.
#define QVPF_SKIP_WITHOUT_PCL_INTERPRETER()                                                        \
    do {                                                                                           \
        std::string pclReason;                                                                     \
        if (!::QvTest::FindPclInterpreter(pclReason))                                              \
            GTEST_SKIP() << pclReason;                                                             \
    } while (false)

// Skips the test, saying why, when the interpreter cannot run; fails it when the job is refused.
#define QVPF_EXPECT_PCL_RENDERS(job)                                                               \
    do {                                                                                           \
        const ::QvTest::PclRun pclRun = ::QvTest::RenderPclJob(job);                               \
        if (pclRun.result == ::QvTest::EPclResult::Unavailable)                                    \
            GTEST_SKIP() << "the PCL XL interpreter cannot run: " << pclRun.report;                \
        EXPECT_EQ(pclRun.result, ::QvTest::EPclResult::Rendered) << pclRun.report;                 \
    } while (false)
