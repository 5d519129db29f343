// Control of the machine's other processes, its windows, the process's integrity level and the
// programs the shell was asked to start, for tests and host programs. All of it is reset with the
// machine.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace QvEmu {

// Another process on the machine: only what the driver asks of it.
struct CProcessSpec
{
    std::u16string imageName; // "splwow64.exe", say
    bool wow64 = false;       // a 32-bit process on the 64-bit machine
};

// Adds the process and returns its id (never the current process's). OpenProcess opens it and
// IsWow64Process answers its bitness.
DWORD AddProcess(const CProcessSpec& process);

// One row of the window table.
struct CWindowSpec
{
    HWND parent = nullptr; // null: a top-level window
    std::u16string className;
    std::u16string text;
    HINSTANCE instance = nullptr; // GWLP_HINSTANCE
    std::u16string moduleFile;    // GetWindowModuleFileNameW
    DWORD processId = 0;          // 0: this process
    DWORD threadId = 0;           // 0: the thread that adds the window
};

// Adds a window and returns its handle; null when the parent is not a window.
HWND AddWindow(const CWindowSpec& window);

// The window GetForegroundWindow answers; null (the default) for none.
void SetForegroundWindow(HWND window);

// The process's integrity level, the last sub-authority of its mandatory label
// (S-1-16-level): 0x1000 low, 0x2000 medium (the default), 0x3000 high, 0x4000 system. Tokens
// opened afterwards carry it.
void SetIntegrityLevel(DWORD level);

// One ShellExecuteW call as made; absent texts are empty.
struct CShellExecution
{
    HWND owner = nullptr;
    std::u16string verb;
    std::u16string file;
    std::u16string parameters;
    std::u16string directory;
    INT show = 0;
    INT_PTR result = 0;
};

// The answers of the next ShellExecuteW calls that reach a program or an address, one each;
// without one the call answers 42 (above 32: started).
void ScriptShellResults(const std::vector<INT_PTR>& results);
// Every ShellExecuteW call since the last reset, in order.
std::vector<CShellExecution> ShellExecutions();

} // namespace QvEmu
