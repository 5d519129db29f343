// File owners, recorded in the host file's "user." attributes.
#include "platform/files/internal/FileOwner.h"

#include <sys/xattr.h>

#include "platform/registry/internal/RegistryStore.h"

namespace QvPlatform {

namespace {

constexpr char kOwnerAttribute[] = "user.qvpf.owner";

std::string OwnerForNewObject()
{
    return IsAdministrator() ? std::string(kAdministratorsSidText) : CurrentUserSidText();
}

} // namespace

void RecordNewOwner(int fd)
{
    const std::string owner = OwnerForNewObject();
    // A host file system without user attributes leaves the file owned by the administrators.
    (void)::fsetxattr(fd, kOwnerAttribute, owner.data(), owner.size(), 0);
}

void RecordNewOwner(const std::filesystem::path& path)
{
    const std::string owner = OwnerForNewObject();
    (void)::setxattr(path.c_str(), kOwnerAttribute, owner.data(), owner.size(), 0);
}

std::string OwnerOf(int fd)
{
    char buffer[128] = {};
    const ssize_t size = ::fgetxattr(fd, kOwnerAttribute, buffer, sizeof(buffer));
    if (size <= 0 || SidFromText(std::string_view(buffer, static_cast<size_t>(size))).empty())
        return kAdministratorsSidText;
    return std::string(buffer, static_cast<size_t>(size));
}

} // namespace QvPlatform
