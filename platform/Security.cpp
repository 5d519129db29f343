// Security identifiers, the process token and file owners.
#include "platform/WinSecurity.h"

#include <cstring>

#include "platform/WinMemory.h"
#include "platform/WinSystem.h"
#include "platform/internal/FileOwner.h"
#include "platform/internal/HandleTable.h"
#include "platform/internal/HostFiles.h"

using namespace QvPlatform;

namespace {

// The user the token was opened for, fixed at open as a real token is.
class CTokenObject final : public CKernelObject
{
public:
    explicit CTokenObject(CSidBytes user) : m_user(std::move(user)) {}
    const CSidBytes m_user;
};

// Gives FALSE so that a failing path is a single return statement.
BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// A SID is an 8-byte head and 4 bytes for each sub-authority, whose count is in byte 1.
// S-1-5-32-544 has two, so 8 + 4 * 2 = 16 bytes. The SID must have passed IsValidSid or be known
// good.
DWORD SidLength(const BYTE* sid)
{
    return 8 + 4u * sid[1];
}

// An empty result means a type outside these two; callers test for it.
CSidBytes WellKnownSid(WELL_KNOWN_SID_TYPE type)
{
    switch (type) {
    case WinBuiltinAdministratorsSid:
        return SidFromText(kAdministratorsSidText);
    case WinLocalSystemSid:
        return SidFromText(kLocalSystemSidText);
    }
    return {};
}

} // namespace

// Accepts only the handle GetCurrentProcess gives, and ignores the access asked for. The user is
// looked up now, so later queries answer from the token object.
extern "C" BOOL WINAPI OpenProcessToken(HANDLE process, DWORD, PHANDLE token)
{
    if (token == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    if (process != GetCurrentProcess())
        return Fail(ERROR_ACCESS_DENIED);
    *token = NewHandle(std::make_shared<CTokenObject>(SidFromText(CurrentUserSidText())));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

extern "C" BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass,
                                           LPVOID info, DWORD infoLength, PDWORD returnLength)
{
    const auto object = FindHandleAs<CTokenObject>(token);
    if (!object)
        return Fail(ERROR_INVALID_HANDLE);
    if (infoClass != TokenUser || returnLength == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    // The SID is laid right behind the TOKEN_USER, so one size covers both: with five
    // sub-authorities that is 16 + 28 = 44 bytes on a 64-bit build. The size is reported before
    // the buffer is tested, so a caller can ask first and allocate then.
    const DWORD needed = static_cast<DWORD>(sizeof(TOKEN_USER) + object->m_user.size());
    *returnLength = needed;
    if (info == nullptr || infoLength < needed)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    auto* user = static_cast<TOKEN_USER*>(info);
    BYTE* sid = static_cast<BYTE*>(info) + sizeof(TOKEN_USER);
    std::memcpy(sid, object->m_user.data(), object->m_user.size());
    // Points into the caller's own buffer, so it goes stale when that buffer is freed or moved.
    user->User.Sid = sid;
    user->User.Attributes = 0;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Answers the owner of a file and nothing else. The error is the return value; the last error is
// not set here.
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
    // One block serves as both owner and descriptor: the caller frees the descriptor once with
    // LocalFree, and the owner pointer ends with it. The block holds just the bytes of the SID.
    void* block = LocalAlloc(LMEM_FIXED, sid.size());
    if (block == nullptr)
        return ERROR_NOT_ENOUGH_MEMORY;
    std::memcpy(block, sid.data(), sid.size());
    *owner = block;
    if (group != nullptr)
        *group = nullptr;
    if (dacl != nullptr)
        *dacl = nullptr;
    if (sacl != nullptr)
        *sacl = nullptr;
    *securityDescriptor = block;
    return ERROR_SUCCESS;
}

// The limit of 15 sub-authorities bounds a SID at 8 + 4 * 15 = 68 bytes for the functions below.
extern "C" BOOL WINAPI IsValidSid(PSID sid)
{
    const auto* bytes = static_cast<const BYTE*>(sid);
    return bytes != nullptr && bytes[0] == SID_REVISION && bytes[1] <= 15;
}

extern "C" DWORD WINAPI GetLengthSid(PSID sid)
{
    return IsValidSid(sid) ? SidLength(static_cast<const BYTE*>(sid)) : 0;
}

// FALSE has two meanings, told apart by the last error: ERROR_SUCCESS for different SIDs,
// ERROR_INVALID_SID for a bad one.
extern "C" BOOL WINAPI EqualSid(PSID sid1, PSID sid2)
{
    if (!IsValidSid(sid1) || !IsValidSid(sid2))
        return Fail(ERROR_INVALID_SID);
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetLengthSid(sid1);
    // Comparing the lengths first keeps memcmp from reading past the shorter SID.
    return length == GetLengthSid(sid2) && std::memcmp(sid1, sid2, length) == 0;
}

extern "C" BOOL WINAPI IsWellKnownSid(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    // Not const, because PSID is a pointer to non-const data.
    CSidBytes known = WellKnownSid(type);
    return !known.empty() && IsValidSid(sid) && EqualSid(sid, known.data());
}

extern "C" BOOL WINAPI CreateWellKnownSid(WELL_KNOWN_SID_TYPE type, PSID, PSID sid, DWORD* size)
{
    const CSidBytes known = WellKnownSid(type);
    if (known.empty() || size == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    // size works both ways: capacity in, length out. When the buffer is missing or short it gets
    // the length needed, so the call can be repeated.
    if (sid == nullptr || *size < known.size()) {
        *size = static_cast<DWORD>(known.size());
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(sid, known.data(), known.size());
    *size = static_cast<DWORD>(known.size());
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
