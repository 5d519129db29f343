// The job data a document did not get by escape: at StartDoc the job's job-data file is found in
// the job-data folder, applied to the document information and deleted.
#pragma once

#include <cstdint>
#include <string>

#include "render/job/JobDataContainer.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class DocumentInfoUni;
class IDeviceModelMgr;

class CEscapeStreamData
{
public:
    CEscapeStreamData() = default;
    virtual ~CEscapeStreamData();

    // GetFileName, then LoadFile: true when a file was found and read, or when there was none.
    virtual bool Load(HANDLE printer, DWORD jobId, IDeviceModelMgr* model, DocumentInfoUni& info,
                      const RenderEscapeRoute& route);
    // The job-data folder and the name from the job's spooler record; false when the job cannot
    // be read or no folder is found.
    [[nodiscard]] virtual bool GetFileName(HANDLE printer, DWORD jobId, std::u16string& path);
    // The file's size when it was read whole and applied (the container's own answer is not
    // looked at); 0 when it does not exist; -1 when it cannot be opened, is no plain
    // file of the current user or the administrators, is larger than a container may be, or
    // cannot be held (the file stays), or when it came up short (it is deleted unapplied).
    virtual int32_t LoadFile(IDeviceModelMgr* model, DocumentInfoUni& info,
                             const std::u16string& path, const RenderEscapeRoute& route);
};

} // namespace Qvpf
