// Security identifiers and the process token.
#include "platform/WinSecurity.h"

#include <cstring>

#include "platform/WinSystem.h"
#include "platform/kernel/internal/HandleTable.h"
#include "platform/kernel/internal/ProcessTable.h"
#include "platform/kernel/internal/SecurityIds.h"

using namespace QvPlatform;

namespace {

// The user the token was opened for, fixed at open as a real token is.
class CTokenObject final : public CKernelObject
{
public:
    CTokenObject(CSidBytes user, DWORD integrityLevel)
        : m_user(std::move(user)), m_integrityLevel(integrityLevel)
    {
    }
    const CSidBytes m_user;
    // A copy too: a later SetIntegrityLevel shows only in tokens opened after it.
    const DWORD m_integrityLevel;
};

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

DWORD SidLength(const BYTE* sid)
{
    // Eight bytes of revision, count and authority, then four for each sub-authority, whose count
    // is in byte 1. S-1-5-32-544 has two, so 8 + 8 = 16. The count is not checked here; callers do
    // that through IsValidSid first.
    return 8 + 4u * sid[1];
}

CSidBytes WellKnownSid(WELL_KNOWN_SID_TYPE type)
{
    switch (type) {
    case WinBuiltinAdministratorsSid:
        return SidFromText(kAdministratorsSidText);
    case WinLocalSystemSid:
        return SidFromText(kLocalSystemSidText);
    }
    // Empty marks a type that is not supported; both callers test for it.
    return {};
}

} // namespace

extern "C" BOOL WINAPI OpenProcessToken(HANDLE process, DWORD, PHANDLE token)
{
    if (token == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    // Only the current-process pseudo-handle is accepted, and the requested access is ignored. On
    // failure the caller's token is left as it was.
    if (process != GetCurrentProcess())
        return Fail(ERROR_ACCESS_DENIED);
    *token = NewHandle(std::make_shared<CTokenObject>(SidFromText(CurrentUserSidText()),
                                                    ProcessIntegrityLevel()));
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Each answer is a fixed record followed by the SID it points to, in one buffer. The needed size
// is stored before the buffer is checked, so a first call with a null buffer learns it from the
// ERROR_INSUFFICIENT_BUFFER failure.
extern "C" BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass,
                                           LPVOID info, DWORD infoLength, PDWORD returnLength)
{
    const auto object = FindHandleAs<CTokenObject>(token);
    if (!object)
        return Fail(ERROR_INVALID_HANDLE);
    if (returnLength == nullptr || (infoClass != TokenUser && infoClass != TokenIntegrityLevel))
        return Fail(ERROR_INVALID_PARAMETER);
    if (infoClass == TokenIntegrityLevel) {
        // S-1-16-<level>: revision 1, one sub-authority, authority 16.
        const BYTE label[12] = {SID_REVISION,
                                1,
                                0,
                                0,
                                0,
                                0,
                                0,
                                16,
                                static_cast<BYTE>(object->m_integrityLevel),
                                static_cast<BYTE>(object->m_integrityLevel >> 8),
                                static_cast<BYTE>(object->m_integrityLevel >> 16),
                                static_cast<BYTE>(object->m_integrityLevel >> 24)};
        const DWORD size = static_cast<DWORD>(sizeof(TOKEN_MANDATORY_LABEL) + sizeof(label));
        *returnLength = size;
        if (info == nullptr || infoLength < size)
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        auto* record = static_cast<TOKEN_MANDATORY_LABEL*>(info);
        BYTE* sid = static_cast<BYTE*>(info) + sizeof(TOKEN_MANDATORY_LABEL);
        std::memcpy(sid, label, sizeof(label));
        // Points into the caller's own buffer, so the record is valid only while that buffer lives
        // and stays where it is.
        record->Label.Sid = sid;
        record->Label.Attributes = SE_GROUP_INTEGRITY;
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    const DWORD needed = static_cast<DWORD>(sizeof(TOKEN_USER) + object->m_user.size());
    *returnLength = needed;
    if (info == nullptr || infoLength < needed)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    auto* user = static_cast<TOKEN_USER*>(info);
    BYTE* sid = static_cast<BYTE*>(info) + sizeof(TOKEN_USER);
    std::memcpy(sid, object->m_user.data(), object->m_user.size());
    user->User.Sid = sid;
    user->User.Attributes = 0;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

extern "C" BOOL WINAPI IsValidSid(PSID sid)
{
    const auto* bytes = static_cast<const BYTE*>(sid);
    // A SID has at most 15 sub-authorities, which bounds the length at 8 + 4 * 15 = 68 bytes. Just
    // the first two bytes are read, so the memory behind them must really hold what the count
    // says.
    return bytes != nullptr && bytes[0] == SID_REVISION && bytes[1] <= 15;
}

extern "C" DWORD WINAPI GetLengthSid(PSID sid)
{
    return IsValidSid(sid) ? SidLength(static_cast<const BYTE*>(sid)) : 0;
}

extern "C" BOOL WINAPI EqualSid(PSID sid1, PSID sid2)
{
    if (!IsValidSid(sid1) || !IsValidSid(sid2))
        return Fail(ERROR_INVALID_SID);
    // Clears the error so that a FALSE for two different SIDs can be told from a FALSE for an
    // invalid one.
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetLengthSid(sid1);
    // Lengths are compared first, so memcmp never reads past the end of the shorter SID.
    return length == GetLengthSid(sid2) && std::memcmp(sid1, sid2, length) == 0;
}

extern "C" BOOL WINAPI IsWellKnownSid(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    CSidBytes known = WellKnownSid(type);
    // Validity is tested before EqualSid, so an invalid SID gives a plain FALSE and sets no error.
    return !known.empty() && IsValidSid(sid) && EqualSid(sid, known.data());
}

// The domain SID is ignored. size goes in as the capacity and comes out as the SID's length, also
// when the buffer is null or too small, so the caller can allocate and call again.
extern "C" BOOL WINAPI CreateWellKnownSid(WELL_KNOWN_SID_TYPE type, PSID, PSID sid, DWORD* size)
{
    const CSidBytes known = WellKnownSid(type);
    if (known.empty() || size == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    if (sid == nullptr || *size < known.size()) {
        *size = static_cast<DWORD>(known.size());
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(sid, known.data(), known.size());
    *size = static_cast<DWORD>(known.size());
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
