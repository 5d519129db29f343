// The shared form folder.
#include "core/description/SharedFormFolder.h"

#include "core/description/IResourceHandler.h"
#include "platform/WinEnv.h"

namespace Qvpf {

// Joins the common documents folder, the driver's folder string and the optional sub-folder string
// in that order; a string that fails to load is skipped without stopping the later one, and a null
// handler adds no strings at all.
std::u16string GetSharedFormFolder(const SharedFolderSpec& spec)
{
    std::u16string path;
    WCHAR documents[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT,
                                   documents)))
        path = documents;
    auto append = [&](uint32_t id) {
        std::u16string part;
        if (spec.handler != nullptr && spec.handler->LoadString(spec.description, id, part) &&
            !part.empty())
            path += u'\\' + part;
    };
    append(kSharedFolderStringId);
    if (spec.subFolderId != 0)
        append(spec.subFolderId);
    return path;
}

} // namespace Qvpf
