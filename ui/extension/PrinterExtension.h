// The optional printer extension library (".fpl"), kept for the process as a source of strings,
// and the extension trace: time-stamped lines in a log file of the temporary folder.
#pragma once

#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

namespace Qvps {

// What the layer works with. Nothing in the driver changes them: with these values the trace is
// silent and the extension's name comes from the process's main module.
struct ExtensionSettings
{
    HMODULE nameModule = nullptr;  // holds the extension's name as string 2; null: the executable
    std::u16string namePrefix;     // put before the name
    int32_t traceThreshold = 0;    // 0: no trace
    std::u16string traceLogName;   // the log's base name in the temporary folder
};

[[nodiscard]] ExtensionSettings GetExtensionSettings();
// Also forgets the extension loaded so far.
void SetExtensionSettings(const ExtensionSettings& settings);

enum class ExtensionTraceLevel : int32_t
{
    None = 0,
    Info = 1,
    Notice = 2,
    Warn = 3,
    Error = 4,
    Assert = 5,
};

// True when the extension and its entry point "OupmFunction" are there. The name (string 2 of
// the name module) must be a bare file name: the file is the plug-in's folder, the name and
// ".fpl", loaded as a data file, so only its strings serve and none of its code runs (its entry
// point is looked up, never called, and a data file shows none). The module stays loaded, with or
// without the entry point, until the next call, which loads it again when the entry point was
// missing.
bool LoadPrinterExtension();
// The plug-in's folder, the name and ".fpl"; empty when the name is no bare file name.
[[nodiscard]] std::u16string BuildPrinterExtensionPath(std::u16string_view name);
// The module kept by LoadPrinterExtension, or null.
[[nodiscard]] HMODULE PrinterExtensionModule();

// 0 when written or skipped (threshold 0, or the level below it), -1 without a format. The line:
// "QVPS[<level>]: ", "<file part>(<line>): " with a source file, "<function>: " with a function
// name, then the message, all within 256 bytes.
int32_t ExtensionTrace(ExtensionTraceLevel level, const char* sourceFile, int32_t line,
                       const char* function, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// Appends the stamp, the text and "\r\n" to the temporary folder's "<log name>.log"; only a plain
// file of the user or the administrators is written, never a link's target.
void AppendExtensionTraceFile(const char* text);

} // namespace Qvps
