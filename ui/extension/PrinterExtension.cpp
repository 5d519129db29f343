// The printer extension loader and the extension trace.
#include "ui/extension/PrinterExtension.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/util/CHandleOwner.h"
#include "core/util/FileHelpers.h"
#include "core/util/TextConvert.h"
#include "platform/WinFile.h"
#include "platform/WinModule.h"
#include "platform/WinTime.h"

namespace Qvps {

namespace {

constexpr UINT kExtensionNameString = 2;
constexpr int kExtensionNameChars = 256;
constexpr size_t kTraceLineBytes = 256;
constexpr DWORD kTempPathChars = 259;

constexpr const char* kLevelNames[] = {"NONE", "INFO", "NOTICE", "WARN", "ERROR", "ASSERT"};

// One lock guards the settings, the module and its entry point together, so a change of settings
// and the unloading it causes are seen as one step.
struct CExtensionState
{
    std::mutex lock;
    ExtensionSettings settings;
    HMODULE module = nullptr;
    FARPROC entry = nullptr;
};

CExtensionState& State()
{
    static CExtensionState state;
    return state;
}

// The caller holds the lock. The entry point lies in the module, so both are cleared together; a
// handle handed out earlier by PrinterExtensionModule is no longer valid afterwards.
void ForgetModuleLocked(CExtensionState& s)
{
    if (s.module != nullptr)
        (void)FreeLibrary(s.module);
    s.module = nullptr;
    s.entry = nullptr;
}

// Where the file's part of a source path starts: after its last backslash.
const char* FilePart(const char* path)
{
    const char* slash = std::strrchr(path, '\\');
    return slash != nullptr ? slash + 1 : path;
}

} // namespace

ExtensionSettings GetExtensionSettings()
{
    CExtensionState& s = State();
    // The result is a copy made under the lock, which callers then use without it. The lock is not
    // recursive, so nothing that holds it may call this, which includes both trace functions.
    const std::lock_guard hold(s.lock);
    return s.settings;
}

void SetExtensionSettings(const ExtensionSettings& settings)
{
    CExtensionState& s = State();
    const std::lock_guard hold(s.lock);
    s.settings = settings;
    // The name may now lead to another file, so the next LoadPrinterExtension has to start afresh.
    ForgetModuleLocked(s);
}

std::u16string BuildPrinterExtensionPath(std::u16string_view name)
{
    // A name with a folder part could lead out of the plug-in's folder, so it is refused before
    // the path is put together.
    if (!Qvpf::IsBareFileName(name))
        return {};
    const std::u16string folder = Qvpf::OwnModuleFolder();
    if (folder.empty())
        return {};
    return folder + std::u16string(name) + u".fpl";
}

bool LoadPrinterExtension()
{
    CExtensionState& s = State();
    // A unique_lock, since the failure path below must release it before the function ends.
    std::unique_lock hold(s.lock);
    if (s.module != nullptr && s.entry != nullptr)
        return true;
    WCHAR name[kExtensionNameChars + 1] = {};
    // LoadStringW returns 0 when the string is missing or empty. The state is still untouched at
    // this point, so a module kept without its entry point stays loaded.
    if (LoadStringW(s.settings.nameModule, kExtensionNameString, name, kExtensionNameChars + 1) <=
        0)
        return false;
    const std::u16string path = BuildPrinterExtensionPath(s.settings.namePrefix + name);
    // Reached only when no complete extension is held. A module left from an earlier try is
    // released first, or its handle would be overwritten and its reference lost.
    ForgetModuleLocked(s);
    if (path.empty())
        return false;
    s.module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (s.module == nullptr) {
        // Read at once, because later calls may replace the thread's last error.
        const DWORD error = GetLastError();
        // ExtensionTrace reads the settings under the same lock, so tracing while still holding it
        // would deadlock.
        hold.unlock();
        (void)ExtensionTrace(ExtensionTraceLevel::Error, __FILE__, __LINE__, nullptr,
                             "Cannot load the Printer DLL [name = %s, err = %d].",
                             Qvpf::WideToUtf8(path).c_str(), static_cast<int>(error));
        return false;
    }
    s.entry = GetProcAddress(s.module, "OupmFunction");
    return s.entry != nullptr;
}

HMODULE PrinterExtensionModule()
{
    CExtensionState& s = State();
    const std::lock_guard hold(s.lock);
    // The handle is not reference-counted for the caller: it lasts until SetExtensionSettings or a
    // reload frees it.
    return s.module;
}

int32_t ExtensionTrace(ExtensionTraceLevel level, const char* sourceFile, int32_t line,
                       const char* function, const char* format, ...)
{
    if (format == nullptr)
        return -1;
    // With a threshold of 3, Warn, Error and Assert are written while Info and Notice are skipped.
    // None, being 0, is below every positive threshold.
    const int32_t threshold = GetExtensionSettings().traceThreshold;
    const auto value = static_cast<int32_t>(level);
    if (threshold == 0 || value < threshold)
        return 0;
    char text[kTraceLineBytes] = {};
    const char* levelName = value >= 0 && value < 6 ? kLevelNames[value] : "";
    // The longest prefix, "QVPS[NOTICE]: ", has 14 characters, so this first part cannot be cut
    // and needs no clamping.
    size_t used = static_cast<size_t>(std::snprintf(text, sizeof(text), "QVPS[%s]: ", levelName));
    // snprintf returns the length the text would have needed, not what was stored. Clamping to 255
    // keeps `used` inside the buffer: 14 plus a reported 300 becomes 255, and the parts that
    // follow are then skipped.
    auto append = [&](int written) {
        if (written > 0)
            used = std::min(sizeof(text) - 1, used + static_cast<size_t>(written));
    };
    if (sourceFile != nullptr && used < sizeof(text) - 1)
        append(std::snprintf(text + used, sizeof(text) - used, "%s(%d): ", FilePart(sourceFile),
                             static_cast<int>(line)));
    if (function != nullptr && function[0] != 0 && used < sizeof(text) - 1)
        append(std::snprintf(text + used, sizeof(text) - used, "%s: ", function));
    if (used < sizeof(text) - 1) {
        va_list args;
        va_start(args, format);
        (void)std::vsnprintf(text + used, sizeof(text) - used, format, args);
        va_end(args);
    }
    text[sizeof(text) - 1] = 0;
    AppendExtensionTraceFile(text);
    return 0;
}

void AppendExtensionTraceFile(const char* text)
{
    if (text == nullptr)
        return;
    WCHAR folder[kTempPathChars + 1] = {};
    const DWORD length = GetTempPathW(kTempPathChars + 1, folder);
    // GetTempPathW gives the length without the NUL, or the size it needs when the buffer is too
    // small; anything above 259 therefore means the folder was not filled in.
    if (length == 0 || length > kTempPathChars)
        return;
    // GetTempPathW ends the folder with a backslash, so the log's name follows directly.
    const std::u16string path =
        std::u16string(folder, length) + GetExtensionSettings().traceLogName + u".log";
    // The temporary folder is anyone's: a link planted there is not followed.
    Qvpf::CFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                       nullptr));
    // The check is made on the open handle, not on the path, so it judges the very file that will
    // be written. The file is opened without sharing: if another writer has it open, the open
    // fails and this line is dropped.
    if (!file || !Qvpf::IsTrustedPlainFile(file.Get()))
        return;
    // OPEN_ALWAYS starts at the beginning of an existing file; without this move the new line
    // would overwrite the oldest ones.
    if (SetFilePointer(file.Get(), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER)
        return;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char stamp[32] = {};
    const int stampLength =
        std::snprintf(stamp, sizeof(stamp), "%04d/%02d/%02d %02d:%02d:%02d ", now.wYear,
                      now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    size_t textLength = std::strlen(text);
    // A text with a line feed ends with it: the file's own line end replaces it.
    if (textLength > 0 && std::strchr(text, '\n') != nullptr)
        --textLength;
    DWORD written = 0;
    (void)WriteFile(file.Get(), stamp, static_cast<DWORD>(stampLength), &written, nullptr);
    (void)WriteFile(file.Get(), text, static_cast<DWORD>(textLength), &written, nullptr);
    (void)WriteFile(file.Get(), "\r\n", 2, &written, nullptr);
}

} // namespace Qvps
