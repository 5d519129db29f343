// File facts, path tests, the driver's dependent files and the temporary folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WinFile.h"

namespace Qvpf {

// The low 32 bits of the file's size; 0 when it does not exist.
[[nodiscard]] uint32_t GetFileSizeByName(const std::u16string& path);

// The file's find data; false (data untouched) when it does not exist.
[[nodiscard]] bool GetFileFindData(std::u16string path, WIN32_FIND_DATAW& data);

// The attributes, times and size that GetFileFindData reports for the path, without a search
// where the path names one entry; false (data untouched) when it does not exist.
[[nodiscard]] bool GetFileFacts(const std::u16string& path, WIN32_FILE_ATTRIBUTE_DATA& data);

// True for a path that is not empty and is no named pipe ("\\.\pipe\", any letter case).
[[nodiscard]] bool IsPlainFilePath(std::u16string_view path);

// A drive path ("C:\...") or a network path ("\\server\..."): a bare name would be looked for
// along the search path or in the current folder, where another file of that name could stand.
[[nodiscard]] bool IsFullFilePath(std::u16string_view path);

// True when the text from the path's last '.' equals `extension` (with its dot), ASCII letters
// compared without regard to case. False for a path without a dot.
[[nodiscard]] bool HasFileExtension(std::u16string_view path, std::u16string_view extension);

// The first of the printer driver's dependent files (as the spooler names it, normally a full
// path) with the extension and shorter than maxChars; empty when there is none.
[[nodiscard]] std::u16string FindDependentFile(HANDLE printer, std::u16string_view extension,
                                               size_t maxChars = SIZE_MAX);

// A name from a description or a resource that can only name a file in one folder: not empty,
// no folder part ('\\', '/', ':') and no "..".
[[nodiscard]] bool IsBareFileName(std::u16string_view name);

// The folder of the module this code is part of (the plug-in that holds the core), with its
// trailing backslash; empty when it cannot be had within 260 characters.
[[nodiscard]] std::u16string OwnModuleFolder();

// True when the open handle is a plain file (no folder, no link: open it with
// FILE_FLAG_OPEN_REPARSE_POINT so that a link is not followed) owned by the current user or by
// the administrators. Files that others can plant (in the temporary folder) pass this test
// before anything read from them is trusted.
[[nodiscard]] bool IsTrustedPlainFile(HANDLE file);


// The first defined of "%TMP%\", "%TEMP%\" and "%windir%\", expanded; false (path untouched) when
// none is defined.
[[nodiscard]] bool GetTempFolderPath(std::u16string& path);

} // namespace Qvpf
