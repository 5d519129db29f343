// Running a program from a test: through the shell, its exit code and output caught in files.
#pragma once

#include <string>

namespace QvTest {

struct CCommandRun
{
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the command line (each argument quoted by the caller where needed) in the shell. The
// shell writes the exit code into a file of the current machine's root folder beside the
// output, so no wait-status decoding is needed.
CCommandRun RunCommand(const std::string& commandLine);

} // namespace QvTest
