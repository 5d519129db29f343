// The machine's environment block and the shell's standard folders.
#pragma once

#include "platform/WinTypes.h"

// Shell folders (SHGetFolderPathW).
#define CSIDL_PERSONAL 0x0005
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_PROFILE 0x0028
#define CSIDL_COMMON_DOCUMENTS 0x002e
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

// The environment is the emulated machine's, not the host's. Its defaults: SystemDrive "C:",
// SystemRoot and windir "C:\Windows", USERNAME, USERPROFILE "C:\Users\<user>", APPDATA and
// LOCALAPPDATA below it, TEMP and TMP "<LOCALAPPDATA>\Temp", PUBLIC "C:\Users\Public",
// ALLUSERSPROFILE and ProgramData "C:\ProgramData", ProgramFiles "C:\Program Files",
// COMPUTERNAME (as GetComputerNameW gives it) and OS "Windows_NT". The
// user's ones follow the machine's current user. The standard folders (those of the shell
// folders and the temporary folder) exist once the environment was first used on a machine.
extern "C" {
// Length without the NUL when it fits, else the size needed with the NUL;
// 0 and ERROR_ENVVAR_NOT_FOUND for an undefined variable.
DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
// A null value removes the variable.
BOOL WINAPI SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
// %NAME% is replaced when NAME is defined (any letter case) and left as it is otherwise. Returns
// the size of the result in characters with its NUL, which is copied only when it fits.
DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);
// The same for a user; the token is not looked at. FALSE with ERROR_INSUFFICIENT_BUFFER when the
// result does not fit.
BOOL WINAPI ExpandEnvironmentStringsForUserW(HANDLE token, LPCWSTR source, LPWSTR destination,
                                             DWORD size);

// path holds MAX_PATH characters. A folder that does not exist gives
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) unless CSIDL_FLAG_CREATE creates it or
// CSIDL_FLAG_DONT_VERIFY skips the test; an unknown folder gives E_INVALIDARG.
HRESULT WINAPI SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);

// "C:\Windows" and "C:\Windows\System32" (size in characters): the length without the NUL when
// the folder fits, else the size needed with the NUL and nothing copied.
UINT WINAPI GetWindowsDirectoryW(LPWSTR buffer, UINT size);
UINT WINAPI GetSystemDirectoryW(LPWSTR buffer, UINT size);
}
