// Running a program from a test.
#include "tests/support/TestProcess.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/emu/EmuMachine.h"

namespace QvTest {

namespace {

std::string ReadAll(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as empty text, with no error raised.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

CCommandRun RunCommand(const std::string& commandLine)
{
    const std::filesystem::path folder = QvEmu::MachineRoot();
    // The semicolon makes echo run whether or not the command succeeds, and $? is then that
    // command's exit code. The three file names are fixed, so a later call on the same machine
    // overwrites them and the results must be read before it.
    const std::string command = commandLine + " > '" + (folder / "out").string() + "' 2> '" +
                                (folder / "err").string() + "'; echo $? > '" +
                                (folder / "code").string() + "'";
    (void)std::system(command.c_str());
    CCommandRun run;
    run.out = ReadAll(folder / "out");
    run.err = ReadAll(folder / "err");
    run.code = std::atoi(ReadAll(folder / "code").c_str());
    return run;
}

} // namespace QvTest
