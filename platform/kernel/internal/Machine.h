// The emulated machine behind every facility of the layer: its root folder, path mapping, resets.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct stat;

namespace QvPlatform {

// The host folder of the machine this process emulates. On first use it is the folder named by
// QVPF_MACHINE_ROOT (created when missing), else a new temporary folder removed at exit.
const std::filesystem::path& MachineRoot();

// Registers a function that drops what a facility cached about the current machine; it runs
// whenever the process switches machines. Register once, from a function-local static.
void OnMachineReset(std::function<void()> hook);

// Maps a Windows path onto the host: "C:\a\b" lies under <root>/drive_c, letter case ignored
// for every existing component; "Z:\" is the host's own "/". Relative paths are relative to
// the current folder, "\a" to its drive. Gives nothing for paths the machine cannot hold (UNC names, pipes, bad drive letters).
std::optional<std::filesystem::path> HostPathOf(std::u16string_view windowsPath);
// The same, with the status (links not followed) of the entry when the path names one as
// written; found.st_mode is 0 when it did not (a missing entry, or one spelled in another case).
std::optional<std::filesystem::path> HostPathOf(std::u16string_view windowsPath,
                                                struct stat& found);

// The process's current folder in its full Windows form ("C:\" at first and after a machine
// switch; no trailing separator below a root). Setting it checks nothing: SetCurrentDirectoryW
// does.
std::u16string CurrentFolder();
void SetCurrentFolder(std::u16string fullPath);
// A path without a drive or root joined to the current folder (one without a drive but from
// its root gets the current drive); other paths as they are.
std::u16string WithCurrentFolder(std::u16string_view path);

// The Windows form of a host path: a path inside a drive folder of the root comes back as
// "X:\...", anything else as "Z:\...".
std::u16string WindowsPathOf(const std::filesystem::path& hostPath);

// Exact UTF-16 <-> UTF-8 for names that cross into the host; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
// Utf16ToUtf8 appended to out.
void AppendUtf8(std::string& out, std::u16string_view text);

// Case folding as Windows compares names (registry keys and values, files, printers, forms,
// printer data): each UTF-16 unit becomes its simple upper-case form (Unicode's simple case
// mapping, from platform/kernel/internal/CaseFold.inc); surrogates stay as they are.
char16_t FoldCase(char16_t c);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
// Orders names as the registry and resource tables do: by the folded units, then by length.
// Negative, 0 or positive.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
// A path component as Windows keeps it: without its trailing dots and blanks.
std::u16string_view WithoutTrailingDotsAndBlanks(std::u16string_view name);
// The value of a hexadecimal digit (either case); -1 for any other character.
int HexDigitValue(char16_t c);
// Length of a NUL-terminated wide string; 0 for null.
size_t WideLength(const char16_t* text);

// The user this process runs as on the machine: QvEmu::SetUserName, else QVPF_USER, else the
// host's login name. The registry's HKEY_CURRENT_USER belongs to this user.
std::u16string CurrentUserName();

// The machine's clock as a FILETIME count (100 ns units since 1601-01-01 UTC): the host's clock,
// or the time fixed by QvEmu::SetClock (which then stands still).
uint64_t NowFileTime();

// Writes bytes to a file through a temporary file in the same folder and a rename, so that a
// reader sees the old or the new content, never a torn one.
[[nodiscard]] bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

} // namespace QvPlatform
