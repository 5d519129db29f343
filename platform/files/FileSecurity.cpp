// The owners of files by handle, as the security calls answer them.
#include "platform/WinSecurity.h"

#include <cstring>

#include "platform/WinMemory.h"
#include "platform/files/internal/FileOwner.h"
#include "platform/files/internal/HostFiles.h"

using namespace QvPlatform;

// Answers who owns an open file by turning the textual SID of the owner into bytes inside one
// LocalAlloc block. Both the owner and the descriptor output point at that block, so the caller
// frees it once, through the descriptor, and must not use the owner pointer afterwards.
extern "C" DWORD WINAPI GetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE objectType,
                                        SECURITY_INFORMATION securityInfo, PSID* owner, PSID* group,
                                        PACL* dacl, PACL* sacl,
                                        PSECURITY_DESCRIPTOR* securityDescriptor)
{
    if (objectType != SE_FILE_OBJECT || securityInfo != OWNER_SECURITY_INFORMATION ||
        owner == nullptr || securityDescriptor == nullptr)
        return ERROR_INVALID_PARAMETER;
    const int fd = DescriptorOfFileHandle(handle);
    if (fd < 0)
        return ERROR_INVALID_HANDLE;
    const CSidBytes sid = SidFromText(OwnerOf(fd));
    void* block = LocalAlloc(LMEM_FIXED, sid.size());
    if (block == nullptr)
        return ERROR_NOT_ENOUGH_MEMORY;
    std::memcpy(block, sid.data(), sid.size());
    *owner = block;
    // Just the owner can be asked for, so the optional outputs are cleared instead of keeping
    // whatever the caller's variables held.
    if (group != nullptr)
        *group = nullptr;
    if (dacl != nullptr)
        *dacl = nullptr;
    if (sacl != nullptr)
        *sacl = nullptr;
    *securityDescriptor = block;
    return ERROR_SUCCESS;
}
