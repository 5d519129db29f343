// Files the rendhost reports read back off the emulated machine.
#include "tools/rendhost/ReportFiles.h"

#include "platform/WinFile.h"

namespace QvRendhost {

std::string ReadWholeFile(std::u16string_view path)
{
    std::string bytes;
    HANDLE file = CreateFileW(std::u16string(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof(chunk), &read, nullptr) && read > 0)
        bytes.append(chunk, read);
    CloseHandle(file);
    return bytes;
}

} // namespace QvRendhost
