// The job's job-data file read at StartDoc.
#include "render/job/CEscapeStreamData.h"

#include <new>
#include <vector>

#include "core/jobcontrol/CJobInfoFileName.h"
#include "core/util/CHandleOwner.h"
#include "core/util/FileHelpers.h"
#include "platform/WinFile.h"

namespace Qvpf {

CEscapeStreamData::~CEscapeStreamData() = default;

bool CEscapeStreamData::Load(HANDLE printer, DWORD jobId, IDeviceModelMgr* model,
                             DocumentInfoUni& info, const RenderEscapeRoute& route)
{
    std::u16string path;
    if (!GetFileName(printer, jobId, path))
        return false;
    return LoadFile(model, info, path, route) >= 0;
}

bool CEscapeStreamData::GetFileName(HANDLE printer, DWORD jobId, std::u16string& path)
{
    std::u16string name;
    if (!JobDataFileNameOf(printer, jobId, name))
        return false;
    std::u16string folder;
    if (!GetTempFolderPath(folder))
        return false;
    path = folder + name;
    return true;
}

int32_t CEscapeStreamData::LoadFile(IDeviceModelMgr* model, DocumentInfoUni& info,
                                    const std::u16string& path, const RenderEscapeRoute& route)
{
    constexpr int32_t kFailed = -1;
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return 0;
    // A link is opened as itself, so that the trust check sees it and refuses it.
    CFileHandle file(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file)
        return kFailed;
    // Anybody may write into the temporary folder: only a file of the job's own user (or the
    // administrators) may bring an owner, an account or settings.
    if (!IsTrustedPlainFile(file.Get()))
        return kFailed;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
        size.QuadPart > static_cast<LONGLONG>(kJobDataMaxSize))
        return kFailed;
    std::vector<BYTE> bytes;
    try {
        bytes.resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
        return kFailed;
    }
    DWORD read = 0;
    const bool whole =
        (bytes.empty() ||
         ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) &&
        read == bytes.size();
    if (whole)
        (void)LoadOwnRenderData(info, model, bytes, route);
    file.Reset();
    (void)DeleteFileW(path.c_str());
    return whole ? static_cast<int32_t>(bytes.size()) : kFailed;
}

} // namespace Qvpf
