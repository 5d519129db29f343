// Finding, loading and freeing the device-data set of a printer.
#include "render/devicedata/DeviceData.h"

#include "core/util/CHandleOwner.h"
#include "core/util/FileHelpers.h"
#include "render/devicedata/DdObject.h"
#include "render/base/RmTraceLog.h"
#include "render/base/RmSpoolerForms.h"
#include "render/base/RmResourceModule.h"
#include "platform/WinFile.h"

namespace Qvpf {

namespace {

// Ties a printer to its opened pair of device-data files. Loading finds the .DDD path, opens both
// files into one set, and then uses the header of the open .DDD file to work out the .cfg path. A
// set is released through FreeDeviceData, which closes the files before the memory goes.
constexpr size_t kFolderChars = 260;
constexpr size_t kCfgPathChars = 264; // with the terminator

} // namespace

std::optional<std::u16string> FindDeviceDataFile(HANDLE printer)
{
    std::u16string path = FindDependentFile(printer, u".ddd");
    if (path.empty())
        return std::nullopt;
    return path;
}

std::unique_ptr<DeviceData> LoadDeviceData(HANDLE printer)
{
    if (printer == nullptr)
        return nullptr;
    const std::optional<std::u16string> path = FindDeviceDataFile(printer);
    if (!path)
        return nullptr;
    auto set = std::make_unique<DeviceData>();
    if (OpenDeviceDataFiles(path->c_str(), &set->ddd, &set->cdd) != kDdOk)
        return nullptr;
    // The .cfg file is optional: without a path or a file the set is still returned. The find call
    // serves only as a test that the file exists.
    if (const auto cfg = MakeDeviceCfgPath(set.get())) {
        WIN32_FIND_DATAW found{};
        CFindHandle search(FindFirstFileW(cfg->c_str(), &found));
        if (search)
            ReadTraceFlags(cfg->c_str());
    }
    return set;
}

int FreeDeviceData(std::unique_ptr<DeviceData>& set)
{
    if (!set)
        return 0;
    // Both results are stored before they are judged, so a failure on the first file does not keep
    // the second from being closed. The set is freed either way.
    const uint32_t cdd = CloseDdFile(&set->cdd);
    const uint32_t ddd = CloseDdFile(&set->ddd);
    set.reset();
    return cdd == 0 && ddd == 0 ? 1 : 0;
}

std::optional<std::u16string> MakeDeviceCfgPath(DeviceData* set)
{
    if (set == nullptr)
        return std::nullopt;
    DdObject header;
    if (ReadDdHeader(&set->ddd, &header) != kDdOk)
        return std::nullopt;
    const std::u16string& name = std::get<DdHeaderObject>(header.body).fileName;
    WCHAR folder[kFolderChars] = {};
    if (name.empty() || !GetModuleFolder(folder, kFolderChars))
        return std::nullopt;
    std::u16string path = std::u16string(folder) + name;
    const size_t dot = path.rfind(u'.');
    // A dot inside the folder part is no extension. With folder "C:\a.b\" and name "model" the
    // last dot is at 4, below the folder length 7, so there is no path.
    if (dot == std::u16string::npos || dot < std::char_traits<char16_t>::length(folder))
        return std::nullopt;
    // The dot itself stays: "C:\drv\model.ddd" becomes "C:\drv\model.cfg".
    path.replace(dot + 1, std::u16string::npos, u"cfg");
    if (path.size() >= kCfgPathChars)
        return std::nullopt;
    return path;
}

} // namespace Qvpf
