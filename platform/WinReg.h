// The Win32 registry: predefined keys, value types, access rights and the Reg*/SH* functions.
#pragma once

#include "platform/WinTypes.h"

// Every function here returns its Win32 error code and leaves the thread's last error alone.
//
// Emulation notes (see platform/registry/internal/RegistryStore.h for where hives live):
// - Names of keys and values compare without regard to case; a value keeps the case it was
//   first written with. RegEnumKeyExW lists sub keys sorted by their case-folded names, as
//   Windows does; RegEnumValueW lists values in creation order (a rewrite keeps the place).
// - HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER persist in the machine root; HKEY_CURRENT_USER is
//   the hive of QvPlatform::CurrentUserName() at the time of each call. HKEY_USERS lists the
//   users that have a hive and opens "<user>\..." in that user's hive. HKEY_CLASSES_ROOT is
//   HKEY_LOCAL_MACHINE\SOFTWARE\Classes (no per-user merge).
// - Without administrator rights (QvEmu::SetAdministrator) keys of HKEY_LOCAL_MACHINE and
//   HKEY_CLASSES_ROOT open for reading only: asking for a write right, creating, changing or
//   deleting there answers ERROR_ACCESS_DENIED.
// - Access rights of a handle are checked as Windows checks them: values need KEY_QUERY_VALUE
//   or KEY_SET_VALUE, listing sub keys KEY_ENUMERATE_SUB_KEYS, creating a new sub key
//   KEY_CREATE_SUB_KEY on the handle it is created under.
// - Volatile keys are kept in the hive file too (the machine never reboots); only the rule
//   that a volatile key has volatile children (ERROR_CHILD_MUST_BE_VOLATILE) applies.
// - A handle to a deleted key answers ERROR_KEY_DELETED, also across processes.
// - Keys have no class and no security descriptor: classes are empty, descriptor sizes 0.

using REGSAM = DWORD;
using ACCESS_MASK = DWORD;
using LSTATUS = LONG;

// Windows sign-extends the predefined keys to pointer width.
#define QVPF_PREDEFINED_HKEY(v)                                                                    \
    (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<LONG>(v)))))
#define HKEY_CLASSES_ROOT QVPF_PREDEFINED_HKEY(0x80000000u)
#define HKEY_CURRENT_USER QVPF_PREDEFINED_HKEY(0x80000001u)
#define HKEY_LOCAL_MACHINE QVPF_PREDEFINED_HKEY(0x80000002u)
#define HKEY_USERS QVPF_PREDEFINED_HKEY(0x80000003u)

// Value types.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_RESOURCE_LIST 8
#define REG_FULL_RESOURCE_DESCRIPTOR 9
#define REG_RESOURCE_REQUIREMENTS_LIST 10
#define REG_QWORD 11
#define REG_QWORD_LITTLE_ENDIAN 11

// RegCreateKeyExW options and dispositions.
#define REG_OPTION_RESERVED 0x00000000
#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_OPTION_VOLATILE 0x00000001
#define REG_OPTION_CREATE_LINK 0x00000002
#define REG_OPTION_BACKUP_RESTORE 0x00000004
#define REG_OPTION_OPEN_LINK 0x00000008
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

// Standard rights, shared with the other securable objects (spelt as platform/WinFile.h does).
#ifndef DELETE
#define DELETE 0x00010000u
#endif
#ifndef READ_CONTROL
#define READ_CONTROL 0x00020000u
#endif
#ifndef WRITE_DAC
#define WRITE_DAC 0x00040000u
#endif
#ifndef WRITE_OWNER
#define WRITE_OWNER 0x00080000u
#endif
#ifndef SYNCHRONIZE
#define SYNCHRONIZE 0x00100000u
#endif
#ifndef STANDARD_RIGHTS_REQUIRED
#define STANDARD_RIGHTS_REQUIRED 0x000F0000u
#endif
#ifndef STANDARD_RIGHTS_READ
#define STANDARD_RIGHTS_READ READ_CONTROL
#endif
#ifndef STANDARD_RIGHTS_WRITE
#define STANDARD_RIGHTS_WRITE READ_CONTROL
#endif
#ifndef STANDARD_RIGHTS_EXECUTE
#define STANDARD_RIGHTS_EXECUTE READ_CONTROL
#endif
#ifndef STANDARD_RIGHTS_ALL
#define STANDARD_RIGHTS_ALL 0x001F0000u
#endif
#ifndef MAXIMUM_ALLOWED
#define MAXIMUM_ALLOWED 0x02000000u
#endif

// Key rights.
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_WOW64_RES 0x0300
#define KEY_READ                                                                                   \
    ((STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY) &              \
     (~SYNCHRONIZE))
#define KEY_WRITE ((STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY) & (~SYNCHRONIZE))
#define KEY_EXECUTE ((KEY_READ) & (~SYNCHRONIZE))
#define KEY_ALL_ACCESS                                                                             \
    ((STANDARD_RIGHTS_ALL | KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY |                 \
      KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | KEY_CREATE_LINK) &                                     \
     (~SYNCHRONIZE))

// RegGetValueW flags.
#define RRF_RT_REG_NONE 0x00000001
#define RRF_RT_REG_SZ 0x00000002
#define RRF_RT_REG_EXPAND_SZ 0x00000004
#define RRF_RT_REG_BINARY 0x00000008
#define RRF_RT_REG_DWORD 0x00000010
#define RRF_RT_REG_MULTI_SZ 0x00000020
#define RRF_RT_REG_QWORD 0x00000040
#define RRF_RT_DWORD (RRF_RT_REG_BINARY | RRF_RT_REG_DWORD)
#define RRF_RT_QWORD (RRF_RT_REG_BINARY | RRF_RT_REG_QWORD)
#define RRF_RT_ANY 0x0000FFFF
#define RRF_SUBKEY_WOW6464KEY 0x00010000
#define RRF_SUBKEY_WOW6432KEY 0x00020000
#define RRF_NOEXPAND 0x10000000
#define RRF_ZEROONFAILURE 0x20000000

#ifndef ERROR_DATATYPE_MISMATCH
#define ERROR_DATATYPE_MISMATCH 1629
#endif
#ifndef ERROR_UNSUPPORTED_TYPE
#define ERROR_UNSUPPORTED_TYPE 1630
#endif

extern "C" {

LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass,
                               DWORD dwOptions, REGSAM samDesired,
                               LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                               LPDWORD lpdwDisposition);
LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                             PHKEY phkResult);
LSTATUS WINAPI RegCloseKey(HKEY hKey);
LSTATUS WINAPI RegFlushKey(HKEY hKey);

// lpData null: *lpcbData receives the size. A buffer too small: ERROR_MORE_DATA with the size
// in *lpcbData, the buffer untouched. Data come back as stored (no NUL added).
LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData);
// As RegQueryValueExW, from an optional sub key, filtered by the RRF_RT_ types of dwFlags
// (ERROR_UNSUPPORTED_TYPE otherwise, ERROR_DATATYPE_MISMATCH for a number of the wrong size);
// strings come back NUL-terminated, REG_EXPAND_SZ expanded as REG_SZ unless RRF_NOEXPAND.
LSTATUS WINAPI RegGetValueW(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags,
                            LPDWORD pdwType, PVOID pvData, LPDWORD pcbData);
LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                              const BYTE* lpData, DWORD cbData);
LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);

// Names in characters; *lpcchName (in: buffer size with the NUL; out: length without it). A
// short buffer answers ERROR_MORE_DATA and leaves buffer and count as they were.
LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName,
                             LPDWORD lpReserved, LPWSTR lpClass, LPDWORD lpcchClass,
                             PFILETIME lpftLastWriteTime);
// A short name buffer answers ERROR_MORE_DATA and changes nothing; a short data buffer answers
// ERROR_MORE_DATA with the size needed in *lpcbData and the type in *lpType, nothing copied.
LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                             LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
// Longest names in characters without the NUL, longest data in bytes.
LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen,
                                LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                                LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime);

// Deletes a key without sub keys (ERROR_ACCESS_DENIED when it has some); an empty lpSubKey
// deletes hKey itself.
LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
LSTATUS WINAPI RegDeleteKeyExW(HKEY hKey, LPCWSTR lpSubKey, REGSAM samDesired, DWORD Reserved);
// Deletes the sub key with everything below it; a null lpSubKey empties hKey (its values and
// sub keys) and keeps the key.
LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey);

// The ANSI forms: names taken, and texts (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) handed out, in the
// ANSI code page (GetACP), sizes counting the converted bytes; other data come back as stored.
// The key views of KEY_WOW64_32KEY and KEY_WOW64_64KEY are one (the machine keeps one registry).
LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                             PHKEY phkResult);
LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData);
// The default (unnamed) value of a sub key (null or empty: of hKey), a text always terminated;
// *lpcbData in bytes with the NUL. ERROR_FILE_NOT_FOUND when there is none, ERROR_INVALID_DATA
// when it is no text, ERROR_MORE_DATA (with the size) for a short buffer.
LSTATUS WINAPI RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData);

// Shell helpers: the sub key with everything below it; one value of a sub key; a value read or
// written (the key created) through a sub key path. SHGetValueW expands REG_EXPAND_SZ and
// answers it as REG_SZ.
LSTATUS WINAPI SHDeleteKeyW(HKEY hkey, LPCWSTR pszSubKey);
LSTATUS WINAPI SHDeleteValueW(HKEY hkey, LPCWSTR pszSubKey, LPCWSTR pszValue);
LSTATUS WINAPI SHGetValueW(HKEY hkey, LPCWSTR pszSubKey, LPCWSTR pszValue, DWORD* pdwType,
                           void* pvData, DWORD* pcbData);
LSTATUS WINAPI SHSetValueW(HKEY hkey, LPCWSTR pszSubKey, LPCWSTR pszValue, DWORD dwType,
                           LPCVOID pvData, DWORD cbData);

} // extern "C"
