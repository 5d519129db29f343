// Win32 security identifiers, the process token's user and the owners of files.
//
// Emulation: the current user (QvEmu::SetUserName) has a SID of the form S-1-5-21-a-b-c-rid
// derived from the computer name and the user name, so it is the same in every process of the
// machine. A file or folder created through this layer is owned by its creator's SID, or by
// BUILTIN\Administrators (S-1-5-32-544) when the creating process runs as an administrator, as
// Windows does for elevated processes. Files that came onto the machine from outside (installed
// by the host) carry no recorded owner and count as owned by BUILTIN\Administrators. The owner
// lives with the file's content, so it survives renames and is shared by hard links.
#pragma once

#include "platform/WinTypes.h"

struct SID_IDENTIFIER_AUTHORITY
{
    BYTE Value[6];
};

// The variable-length binary form: SubAuthorityCount entries follow in SubAuthority.
struct SID
{
    BYTE Revision;
    BYTE SubAuthorityCount;
    SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
    DWORD SubAuthority[1];
};
using PSID = void*;
static_assert(sizeof(SID) == 12);

#define SID_REVISION 1
#define SECURITY_MAX_SID_SIZE 68

struct SID_AND_ATTRIBUTES
{
    PSID Sid;
    DWORD Attributes;
};

struct TOKEN_USER
{
    SID_AND_ATTRIBUTES User;
};

enum TOKEN_INFORMATION_CLASS
{
    TokenUser = 1,
    TokenIntegrityLevel = 25,
};

// TokenIntegrityLevel: the label SID S-1-16-<level> follows the record in the buffer.
struct TOKEN_MANDATORY_LABEL
{
    SID_AND_ATTRIBUTES Label;
};
#define SE_GROUP_INTEGRITY 0x00000020u
#define SECURITY_MANDATORY_LOW_RID 0x1000u
#define SECURITY_MANDATORY_MEDIUM_RID 0x2000u
#define SECURITY_MANDATORY_HIGH_RID 0x3000u
#define SECURITY_MANDATORY_SYSTEM_RID 0x4000u
#ifndef ERROR_NO_TOKEN
#define ERROR_NO_TOKEN 1008
#endif

enum WELL_KNOWN_SID_TYPE
{
    WinLocalSystemSid = 22,
    WinBuiltinAdministratorsSid = 26,
};

enum SE_OBJECT_TYPE
{
    SE_UNKNOWN_OBJECT_TYPE = 0,
    SE_FILE_OBJECT = 1,
};

using SECURITY_INFORMATION = DWORD;
#define OWNER_SECURITY_INFORMATION 0x00000001u
using PSECURITY_DESCRIPTOR = void*;
struct ACL;
using PACL = ACL*;

#define TOKEN_QUERY 0x0008u

// The process token; close it with CloseHandle. Only the current process's token opens.
extern "C" BOOL WINAPI OpenProcessToken(HANDLE process, DWORD desiredAccess, PHANDLE token);
// No thread of the process impersonates anyone, so a thread has no token of its own: FALSE
// with ERROR_NO_TOKEN for the current thread, ERROR_INVALID_HANDLE for any other handle.
extern "C" BOOL WINAPI OpenThreadToken(HANDLE thread, DWORD desiredAccess, BOOL openAsSelf,
                                       PHANDLE token);
// TokenUser: a TOKEN_USER whose SID follows it in the buffer. TokenIntegrityLevel: a
// TOKEN_MANDATORY_LABEL with the level the process had when the token was opened
// (QvEmu::SetIntegrityLevel). ERROR_INSUFFICIENT_BUFFER with the needed size in `returnLength`
// when the buffer is short.
extern "C" BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass,
                                           LPVOID info, DWORD infoLength, PDWORD returnLength);

// Owner of an open file or folder (SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION only). The owner
// points into *securityDescriptor, a LocalAlloc block the caller frees with LocalFree. Returns a
// Win32 error code.
extern "C" DWORD WINAPI GetSecurityInfo(HANDLE handle, SE_OBJECT_TYPE objectType,
                                        SECURITY_INFORMATION securityInfo, PSID* owner, PSID* group,
                                        PACL* dacl, PACL* sacl,
                                        PSECURITY_DESCRIPTOR* securityDescriptor);

extern "C" BOOL WINAPI IsValidSid(PSID sid);
extern "C" DWORD WINAPI GetLengthSid(PSID sid);
extern "C" BOOL WINAPI EqualSid(PSID sid1, PSID sid2);
extern "C" BOOL WINAPI IsWellKnownSid(PSID sid, WELL_KNOWN_SID_TYPE type);
// The well-known SIDs above; `domainSid` is not used by them.
extern "C" BOOL WINAPI CreateWellKnownSid(WELL_KNOWN_SID_TYPE type, PSID domainSid, PSID sid,
                                          DWORD* size);
