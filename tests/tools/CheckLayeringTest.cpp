// The direction check of tools/check_layering.sh: files planted in a tree of their own pass or
// fail by the project's table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "platform/emu/EmuMachine.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestProcess.h"

namespace {

// One row is both the input and the expectation. The path is relative to the planted tree, and the
// complaint is the text expected right after the path and a colon on standard error, beginning
// with the line number within text.
struct CPlanted
{
    const char* path;
    const char* text;
    const char* complaint; // null: nothing said of the file
};

// The check over a tree that holds the project's table and the planted files.
QvTest::CCommandRun CheckPlanted(std::span<const CPlanted> files)
{
    // The script runs from the source tree but is given the planted tree as its argument. The
    // table is a copy of the project's own, so a change to its rows can change the verdicts
    // expected below.
    const std::filesystem::path tools = QvTest::SourceDir() / "tools";
    const std::filesystem::path root = QvEmu::MachineRoot() / "tree";
    std::filesystem::create_directories(root / "tools");
    // copy_file throws when the target is already there, so this function can run once per
    // machine. Each test starts on a fresh machine and calls it once.
    std::filesystem::copy_file(tools / "layers.txt", root / "tools" / "layers.txt");
    for (const CPlanted& file : files) {
        // Rows may share a folder; create_directories accepts one that is already there.
        std::filesystem::create_directories((root / file.path).parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the script reads it.
        std::ofstream(root / file.path) << file.text;
    }
    return QvTest::RunCommand("'" + (tools / "check_layering.sh").string() + "' '" + root.string() +
                              "'");
}

TEST(CheckLayeringTest, PlantedFilesPassOrFailByTheTable)
{
    // The rows are planted together and checked in a single run, so paths must be unique, or a
    // later row would overwrite an earlier file. A clean row's path must also not occur inside the
    // path of a row with a complaint, since it is searched for as plain text. The included B.h
    // files are not planted: the verdict has to come from the path in the directive. The number
    // opening a complaint counts lines in the text, so the row with its #if below an #include
    // expects 2.
    const CPlanted cases[] = {
        {"core/util/Up.h", "#include \"core/model/B.h\"\n",
         "1: core/util may not include core/model"},
        {"core/model/Down.cpp", "#include \"core/util/B.h\"\n#include \"platform/WinTypes.h\"\n",
         nullptr},
        {"core/features/Emu.cpp", "#include \"platform/emu/EmuMachine.h\"\n",
         "1: core/features may not include platform/emu"},
        {"tests/core/Emu.cpp",
         "#include \"platform/emu/EmuMachine.h\"\n#include \"core/ddm/B.h\"\n", nullptr},
        {"core/ddm/Down.cpp", "#include \"core/manager/B.h\"\n", nullptr},
        {"core/jobcontrol/Down.cpp", "#include \"core/ddm/B.h\"\n", nullptr},
        {"core/ddm/Up.cpp", "#include \"core/jobcontrol/B.h\"\n",
         "1: core/ddm may not include core/jobcontrol"},
        {"devmgmt/snmp/Down.cpp", "#include \"devmgmt/net/B.h\"\n", nullptr},
        {"devmgmt/net/Up.h", "#include \"devmgmt/snmp/B.h\"\n",
         "1: devmgmt/net may not include devmgmt/snmp"},
        {"devmgmt/api/Core.cpp", "#include \"core/util/B.h\"\n",
         "1: devmgmt/api may not include core/util"},
        {"render/xl/Down.cpp", "#include \"core/jobcontrol/B.h\"\n", nullptr},
        {"core/jobcontrol/Up.cpp", "#include \"render/shell/B.h\"\n",
         "1: core/jobcontrol may not include render"},
        // The render plug-in's top rooms: the device under the escapes, both under the shell.
        {"render/device/Up.cpp", "#include \"render/escape/B.h\"\n",
         "1: render/device may not include render/escape"},
        {"render/escape/Up.h", "#include \"render/shell/B.h\"\n",
         "1: render/escape may not include render/shell"},
        {"render/shell/Down.cpp",
         "#include \"render/escape/B.h\"\n#include \"render/device/B.h\"\n", nullptr},
        {"platform/Up.cpp", "#include \"core/util/B.h\"\n",
         "1: platform may not include core/util"},
        {"core/newfolder/A.cpp", "#include \"core/util/B.h\"\n", "1: its folder has no row"},
        {"core/util/Unknown.cpp", "#include \"core/nowhere/B.h\"\n",
         "1: includes core/nowhere/B.h, whose folder has no row"},
        {"core/model/Win.cpp", "#ifdef _WIN32\n#endif\n", "1: tests the host system"},
        {"devmgmt/log/Unix.cpp", "#include <string>\n#if defined(__unix__)\n#endif\n",
         "2: tests the host system"},
        {"platform/Unix.cpp", "#ifdef __unix__\n#endif\n", nullptr},
        {"core/util/Posix.cpp", "#include <unistd.h>\n", "1: includes a POSIX or Linux header"},
        {"tools/qvhost/Internal.cpp", "#include \"platform/internal/Machine.h\"\n",
         "1: includes platform/internal/"},
        // The platform's rooms: each includes the surface, the shared helpers and the rooms
        // below it, never one above; code above the layer reaches no room but the helpers.
        {"platform/gdi/Up.cpp", "#include \"platform/user/internal/WindowTree.h\"\n",
         "1: platform/gdi may not include platform/user"},
        {"platform/kernel/internal/Up.h", "#include \"platform/registry/internal/Hive.h\"\n",
         "1: platform/kernel may not include platform/registry"},
        {"platform/user/Down.cpp",
         "#include \"platform/WinUser.h\"\n#include \"platform/base/NoDestructor.h\"\n"
         "#include \"platform/emu/EmuWindows.h\"\n#include \"platform/gdi/internal/Screen.h\"\n",
         nullptr},
        {"platform/WinUp.h", "#include \"platform/emu/EmuMachine.h\"\n",
         "1: platform may not include platform/emu"},
        {"core/util/Base.cpp", "#include \"platform/base/NoDestructor.h\"\n", nullptr},
        {"core/util/Room.cpp", "#include \"platform/kernel/Machine.h\"\n",
         "1: core/util may not include platform/kernel"},
        {"ui/shell/RoomInternal.cpp", "#include \"platform/gdi/internal/GdiContext.h\"\n",
         "1: includes platform/gdi/internal/"},
        // The user interface's lowest rooms: the process below the printer's state, the settings
        // below the outside components.
        {"ui/process/Up.h", "#include \"ui/printer/CSystemUIInfo.h\"\n",
         "1: ui/process may not include ui/printer"},
        {"ui/outside/Down.cpp",
         "#include \"ui/settings/UiQueries.h\"\n#include \"ui/process/HostDetection.h\"\n",
         nullptr},
    };
    // All rows share this one result, so the loop below looks for each file's own lines in the
    // same standard error.
    const QvTest::CCommandRun run = CheckPlanted(cases);
    // A single complaint would already give this code, so it does not show which rows were caught;
    // the loop does that.
    EXPECT_EQ(run.code, 1);
    for (const CPlanted& c : cases) {
        // The trace names the row in a failure message, which would otherwise show just the shared
        // loop line.
        SCOPED_TRACE(std::string(c.path) + ": " + c.text);
        // A clean row must not be mentioned at all. For the others the pieces join into one text,
        // for example "core/util/Up.h:1: core/util may not include core/model", so the file, the
        // line and the reason are checked together.
        if (c.complaint == nullptr)
            EXPECT_EQ(run.err.find(c.path), std::string::npos) << run.err;
        else
            EXPECT_NE(run.err.find(std::string(c.path) + ":" + c.complaint), std::string::npos)
                << run.err;
    }
}

// A PCL XL writer's body belongs in render/xl; declarations and calls elsewhere are fine.
TEST(CheckLayeringTest, WriterDefinedOutsideXlFails)
{
    // The rows vary the shape of a definition: a parameter list over two lines, a body on the same
    // line inside a namespace, and a const member function. The fourth has a declaration over two
    // lines and a call within another function's body, which must both pass. The last is a real
    // definition that passes by its folder alone. Each row uses its own function name, so a
    // complaint cannot be credited to the wrong file.
    const CPlanted cases[] = {
        {"render/text/Multi.cpp",
         "int WriteXlA(RmPdev* pdev,\n              int x)\n{\n    return x;\n}\n",
         "1: defines WriteXlA outside render/xl"},
        {"render/job/OneLine.cpp", "namespace {\nint WriteXlB(int x) { return x; }\n}\n",
         "2: defines WriteXlB outside render/xl"},
        {"tests/render/Member.cpp", "int CFake::WriteXlC() const\n{\n    return 0;\n}\n",
         "1: defines WriteXlC outside render/xl"},
        {"render/image/Uses.h",
         "int WriteXlD(RmPdev* pdev,\n              int x);\nint Other()\n{\n"
         "    return WriteXlD(nullptr, 0);\n}\n",
         nullptr},
        {"render/xl/Writer.cpp", "int WriteXlE(int x) { return x; }\n", nullptr},
    };
    // This tree holds only the writer rows, so the exit code cannot come from the include rows of
    // the test before.
    const QvTest::CCommandRun run = CheckPlanted(cases);
    EXPECT_EQ(run.code, 1);
    for (const CPlanted& c : cases) {
        SCOPED_TRACE(c.path);
        // For the row with a mere declaration and call, any mention of its path would mean that
        // the check took one of them for a definition.
        if (c.complaint == nullptr)
            EXPECT_EQ(run.err.find(c.path), std::string::npos) << run.err;
        else
            EXPECT_NE(run.err.find(std::string(c.path) + ":" + c.complaint), std::string::npos)
                << run.err;
    }
}

// The passing case needs a tree of its own, because one complaint anywhere turns the exit code to
// 1. It guards against a check that fails whatever it is given.
TEST(CheckLayeringTest, ATreeWithinTheTablePasses)
{
    // Both files include downwards by the table, one in core and one in devmgmt, and the second
    // also reaches the platform's surface. The null complaints only fill the field; this test does
    // not read them.
    const CPlanted files[] = {
        {"core/model/A.cpp", "#include \"core/util/B.h\"\n", nullptr},
        {"devmgmt/api/A.cpp", "#include \"devmgmt/log/B.h\"\n#include \"platform/WinTypes.h\"\n",
         nullptr},
    };
    const QvTest::CCommandRun run = CheckPlanted(files);
    EXPECT_EQ(run.code, 0);
    // Standard error must be fully empty, so a stray message from the script or the shell fails
    // the test even when the exit code is 0.
    EXPECT_EQ(run.err, "");
}

} // namespace
