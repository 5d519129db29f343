// The shared folder in which forms are kept: below the common documents folder, named by
// resource strings of the description's default String DLL.
#pragma once

#include <cstdint>
#include <string>

namespace Qvpf {

class CDeviceDescription_PlugIn;
class IResourceHandler;

constexpr uint32_t kSharedFolderStringId = 20836; // the driver's folder below the documents
constexpr uint32_t kFormFolderStringId = 26105;   // the forms' sub-folder

struct SharedFolderSpec
{
    IResourceHandler* handler = nullptr; // not owned
    const CDeviceDescription_PlugIn* description = nullptr;
    uint32_t subFolderId = 0; // string id of the sub-folder; 0 for none
};

// common documents + "\" + string 20836 + "\" + the sub-folder string, each part (with its "\")
// only when it is not empty; without the documents folder the path begins with "\".
[[nodiscard]] std::u16string GetSharedFormFolder(const SharedFolderSpec& spec);

} // namespace Qvpf
