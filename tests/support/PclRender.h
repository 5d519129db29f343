// The PCL XL interpreter of the test peers: finding it, rendering a job file into pictures of
// its pages, and comparing a page with the picture it must show.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/emu/EmuPicture.h"

namespace QvTest {

// The interpreter's folder: the one QVPF_PCL_TOOLS names, else shared/tools/pcl beside the
// project's folder or one of its parents. Nothing, with the reason, when it is missing or cannot
// start here (it is tried once a process on its own probe job).
std::optional<std::filesystem::path> FindPclInterpreter(std::string& reason);

// Skips the test, with the reason, where the interpreter cannot run.
#define QVPF_SKIP_WITHOUT_PCL_INTERPRETER()                                                        \
    do {                                                                                           \
        std::string pclReason;                                                                     \
        if (!QvTest::FindPclInterpreter(pclReason))                                                \
            GTEST_SKIP() << pclReason;                                                             \
    } while (false)

// The job's pages as the interpreter renders them in grey at the resolution. ok is false, with
// the interpreter's report, when it found an error in the job or made no page.
struct CPclRendering
{
    bool ok = false;
    std::string report;
    std::vector<QvEmu::CPicture> pages;
};
CPclRendering RenderPclJob(const std::filesystem::path& job, int dpi);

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
CPageDifference ComparePages(const QvEmu::CPicture& rendered, const QvEmu::CPicture& reference,
                             const CPageTolerance& tolerance = {});

} // namespace QvTest
