// The PCL XL interpreter of the shared test tools as a test peer: runs a print job through it and
// tells whether it was read without error. A test whose interpreter is missing skips.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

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

// The tool's folder: QVPF_PCL_TOOLS when set, else "../shared/tools/pcl" beside the project root.
[[nodiscard]] std::filesystem::path PclToolsDir();

// Renders the job's bytes (in grey, at the tool's default resolution) into a fresh folder whose
// pages stay for the caller's inspection in `pagesDir`, when given.
[[nodiscard]] PclRun RenderPclJob(std::string_view job, std::filesystem::path* pagesDir = nullptr);

// A PCL XL stream that prints one blank A4 page: the stream header and a session of one page,
// what the interpreter needs between a job-control header and its trailer.
[[nodiscard]] std::string BlankPclXlSession();

} // namespace QvTest

// Skips the test, saying why, when the interpreter cannot run; fails it when the job is refused.
#define QVPF_EXPECT_PCL_RENDERS(job)                                                               \
    do {                                                                                           \
        const ::QvTest::PclRun pclRun = ::QvTest::RenderPclJob(job);                               \
        if (pclRun.result == ::QvTest::EPclResult::Unavailable)                                    \
            GTEST_SKIP() << "the PCL XL interpreter cannot run: " << pclRun.report;                \
        EXPECT_EQ(pclRun.result, ::QvTest::EPclResult::Rendered) << pclRun.report;                 \
    } while (false)
