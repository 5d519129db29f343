// File facts, path tests, dependent files and the temporary folder.
#include "core/util/FileHelpers.h"

#include "core/util/AsciiText.h"
#include "core/util/CDriverInfo.h"
#include "platform/WinEnv.h"

namespace Qvpf {

uint32_t GetFileSizeByName(std::u16string path)
{
    WIN32_FIND_DATAW data{};
    if (!GetFileFindData(std::move(path), data))
        return 0;
    return data.nFileSizeLow;
}

bool GetFileFindData(std::u16string path, WIN32_FIND_DATAW& data)
{
    WIN32_FIND_DATAW found{};
    const HANDLE find = FindFirstFileW(path.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    data = found;
    return true;
}

bool IsPlainFilePath(std::u16string_view path)
{
    constexpr std::u16string_view kPipePrefix = u"\\\\.\\pipe\\";
    if (path.empty())
        return false;
    return !EqualsAsciiNoCase(path.substr(0, kPipePrefix.size()), kPipePrefix);
}

bool HasFileExtension(std::u16string_view path, std::u16string_view extension)
{
    const size_t dot = path.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return false;
    return EqualsAsciiNoCase(path.substr(dot), extension);
}

std::u16string FindDependentFile(HANDLE printer, std::u16string extension)
{
    const CDriverInfo3 driver(printer);
    const DRIVER_INFO_3W* info = driver.Get();
    if (!info || !info->pDependentFiles)
        return {};
    // A list of NUL-terminated names ended by an empty one.
    for (const WCHAR* entry = info->pDependentFiles; *entry;) {
        const std::u16string_view name(entry);
        if (HasFileExtension(name, extension))
            return std::u16string(name);
        entry += name.size() + 1;
    }
    return {};
}

bool GetTempFolderPath(std::u16string& path)
{
    for (const char16_t* candidate : {u"%TMP%\\", u"%TEMP%\\", u"%windir%\\"}) {
        WCHAR expanded[MAX_PATH] = {};
        if (!ExpandEnvironmentStringsForUserW(nullptr, candidate, expanded, MAX_PATH))
            continue;
        // An undefined variable is left as it is written.
        if (std::u16string_view(expanded) != candidate) {
            path = expanded;
            return true;
        }
    }
    return false;
}

} // namespace Qvpf
