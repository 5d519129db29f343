// OpenFile, the 16-bit-era ANSI form of opening a file, in the one style still asked of it: does
// the file exist.
#include "platform/WinFile.h"

#include <array>
#include <cstring>
#include <string>

#include "platform/WinEnv.h"
#include "platform/WinNls.h"

namespace {

HFILE Fail(OFSTRUCT* record, DWORD error)
{
    if (record != nullptr)
        record->nErrCode = static_cast<WORD>(error);
    SetLastError(error);
    return HFILE_ERROR;
}

// Opens and closes the file: whether it is there and may be read.
bool Exists(const std::u16string& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

} // namespace

extern "C" HFILE WINAPI OpenFile(LPCSTR fileName, OFSTRUCT* reOpenBuff, UINT style)
{
    if (reOpenBuff == nullptr)
        return Fail(nullptr, ERROR_INVALID_PARAMETER);
    std::memset(reOpenBuff, 0, sizeof(*reOpenBuff));
    reOpenBuff->cBytes = sizeof(*reOpenBuff);
    if (fileName == nullptr || style != OF_EXIST)
        return Fail(reOpenBuff, ERROR_INVALID_PARAMETER);
    const int units = MultiByteToWideChar(CP_ACP, 0, fileName, -1, nullptr, 0);
    if (units <= 1 || units > MAX_PATH)
        return Fail(reOpenBuff,
                    units > MAX_PATH ? ERROR_FILENAME_EXCED_RANGE : ERROR_INVALID_PARAMETER);
    std::u16string name(static_cast<size_t>(units), u'\0');
    (void)MultiByteToWideChar(CP_ACP, 0, fileName, -1, name.data(), units);
    name.pop_back();

    // A name with a folder is taken as it is; a bare name is looked for in the current folder,
    // the system folder and the Windows folder.
    std::array<std::u16string, 3> candidates{name};
    size_t count = 1;
    if (name.find_first_of(u"\\/:") == std::u16string::npos) {
        WCHAR folder[MAX_PATH] = {};
        if (const UINT n = GetSystemDirectoryW(folder, MAX_PATH); n > 0 && n < MAX_PATH)
            candidates[count++] = std::u16string(folder, n) + u"\\" + name;
        if (const UINT n = GetWindowsDirectoryW(folder, MAX_PATH); n > 0 && n < MAX_PATH)
            candidates[count++] = std::u16string(folder, n) + u"\\" + name;
    }
    for (size_t i = 0; i < count; ++i) {
        if (!Exists(candidates[i]))
            continue;
        WCHAR full[MAX_PATH] = {};
        const DWORD length = GetFullPathNameW(candidates[i].c_str(), MAX_PATH, full, nullptr);
        const int bytes =
            length == 0 || length >= MAX_PATH
                ? 0
                : WideCharToMultiByte(CP_ACP, 0, full, static_cast<int>(length) + 1,
                                      reOpenBuff->szPathName, OFS_MAXPATHNAME, nullptr, nullptr);
        // The record holds no longer path, and the caller trusts its text.
        if (bytes <= 0) {
            std::memset(reOpenBuff->szPathName, 0, sizeof(reOpenBuff->szPathName));
            return Fail(reOpenBuff, ERROR_FILENAME_EXCED_RANGE);
        }
        reOpenBuff->fFixedDisk = 1;
        return 1;
    }
    const DWORD error = GetLastError();
    return Fail(reOpenBuff, error != ERROR_SUCCESS ? error : ERROR_FILE_NOT_FOUND);
}
