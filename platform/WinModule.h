// Win32 modules: loading libraries and resource modules, their exports, names and resources.
//
// From a module name to a module (LoadLibraryW, LoadLibraryExW, GetModuleHandleW):
// 1. ".dll" is appended when the file name has no extension; a trailing '.' stands for "no
//    extension" and is dropped.
// 2. The system modules (kernel32.dll, user32.dll, advapi32.dll, shell32.dll, shlwapi.dll,
//    ole32.dll, oleaut32.dll, rpcrt4.dll, ws2_32.dll, iphlpapi.dll, winspool.drv, ...), named bare
//    or in C:\Windows\System32, are the layer's own: always loaded, never unloaded, their file
//    name in C:\Windows\System32, and GetProcAddress answers from the layer's table of its own
//    functions.
// 3. Any other name with a folder part ('\', '/' or a drive) is a Windows path of the machine
//    (QvPlatform::HostPathOf). A bare name is looked for in the executable's folder, then in
//    C:\Windows\System32, then in each folder of the host variable QVPF_MODULE_PATH (Windows
//    paths separated by ';'), and GetModuleHandleW matches it against the file names of loaded
//    modules.
// 4. A file loaded before answers with the same handle and one more reference. Otherwise the file
//    is either an ELF shared object, loaded with dlopen (its exported DllMain, if any, called for
//    DLL_PROCESS_ATTACH and, at the last FreeLibrary, DLL_PROCESS_DETACH), or a resource module
//    in the layer's format (platform/modules/internal/ResourceImage.h; written by
//    platform/emu/EmuResources.h), which holds resources and no code. Other files fail with
//    ERROR_BAD_EXE_FORMAT, a name that finds no file with ERROR_MOD_NOT_FOUND.
// ELF objects export no ordinals and carry no resources, unless they hold a resource image of the
// layer's format between the two symbols they export as QvResourceImage and QvResourceImageEnd
// (as the stand-ins of outside libraries carry their strings); resource modules export nothing.
// Switching the machine forgets its resource modules (their handles become invalid); loaded ELF
// objects are code of the process and stay.
#pragma once

#include "platform/WinTypes.h"

#ifndef ERROR_DLL_INIT_FAILED
#define ERROR_DLL_INIT_FAILED 1114
#endif

using FARPROC = INT_PTR(WINAPI*)();
using PROC = FARPROC;

// DllMain reasons.
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

// LoadLibraryExW flags. DONT_RESOLVE_DLL_REFERENCES loads without calling DllMain; the data-file
// flags load an ELF object's file without its code (no exports) and answer an already loaded
// module with its own handle. LOAD_WITH_ALTERED_SEARCH_PATH is accepted: dlopen finds an object's
// dependencies by itself.
#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_IGNORE_CODE_AUTHZ_LEVEL 0x00000010
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040

// The file must be null; unknown flags fail with ERROR_INVALID_PARAMETER.
extern "C" HMODULE WINAPI LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags);
extern "C" HMODULE WINAPI LoadLibraryW(LPCWSTR fileName);
// The ANSI form: the name is taken in the ANSI code page (GetACP), then loaded as above.
extern "C" HMODULE WINAPI LoadLibraryExA(LPCSTR fileName, HANDLE file, DWORD flags);
extern "C" HMODULE WINAPI LoadLibraryA(LPCSTR fileName);
// Drops one reference; the module goes with the last. ERROR_MOD_NOT_FOUND for no module.
extern "C" BOOL WINAPI FreeLibrary(HMODULE module);
// Ends the calling thread with the exit code and drops one reference of the module, as one step:
// on a thread of CreateThread the thread leaves its frames first (as Windows, without running
// their destructors), so the module's code may go while nothing runs in it. Another thread is
// ended through the host after the reference is dropped. Never returns.
extern "C" [[noreturn]] void WINAPI FreeLibraryAndExitThread(HMODULE module, DWORD exitCode);
// An export by name, or by ordinal (MAKEINTRESOURCE-style, only in the system modules' table).
// Null module: the executable. ERROR_PROC_NOT_FOUND when the module has no such export.
extern "C" FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);

// A loaded module, without a reference; null name: the executable.
extern "C" HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName);
// The ANSI form, the name taken in the ANSI code page.
extern "C" HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

// A loaded module by name or, with FROM_ADDRESS, the module holding an address (moduleName is
// then the address). Takes a reference unless UNCHANGED_REFCOUNT; PIN keeps the module loaded
// for good. FALSE with ERROR_MOD_NOT_FOUND and a null *module when none matches.
extern "C" BOOL WINAPI GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module);

// The Windows form of the module's file path (null: the executable's). The result is the length
// without the NUL; a short buffer receives size - 1 characters and a NUL, and the result is size
// with ERROR_INSUFFICIENT_BUFFER. 0 with ERROR_MOD_NOT_FOUND for no module.
extern "C" DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// No thread notifications are ever sent, so this only checks the module.
extern "C" BOOL WINAPI DisableThreadLibraryCalls(HMODULE module);

// Resource types.
#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_FONTDIR MAKEINTRESOURCEW(7)
#define RT_FONT MAKEINTRESOURCEW(8)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEW(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_DLGINCLUDE MAKEINTRESOURCEW(17)
#define RT_PLUGPLAY MAKEINTRESOURCEW(19)
#define RT_VXD MAKEINTRESOURCEW(20)
#define RT_ANICURSOR MAKEINTRESOURCEW(21)
#define RT_ANIICON MAKEINTRESOURCEW(22)
#define RT_HTML MAKEINTRESOURCEW(23)
#define RT_MANIFEST MAKEINTRESOURCEW(24)

// Finding resources. Types and names are MAKEINTRESOURCEW ids, "#123" for id 123, or names
// compared without regard to case. Languages, in the order tried:
// - the neutral language (LANG_NEUTRAL with SUBLANG_NEUTRAL, SUBLANG_DEFAULT or
//   SUBLANG_SYS_DEFAULT; FindResourceW and LoadStringW ask this): the thread's UI language
//   (GetThreadUILanguage), its primary language with SUBLANG_NEUTRAL, LANG_NEUTRAL 0x0000, 0x0400
//   and 0x0800, English (US) 0x0409, then the lowest language the resource has;
// - any other language: that language, its primary language with SUBLANG_NEUTRAL, then 0x0000.
// Failures: ERROR_RESOURCE_DATA_NOT_FOUND for a module without resources (the executable, ELF
// objects without an image, the system modules), ERROR_RESOURCE_TYPE_NOT_FOUND,
// ERROR_RESOURCE_NAME_NOT_FOUND, ERROR_RESOURCE_LANG_NOT_FOUND, ERROR_INVALID_HANDLE for a handle
// that is no module.
// A null module is the executable.
extern "C" HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
extern "C" HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
// The resource's bytes, valid while the module is loaded; FreeResource does nothing (FALSE).
extern "C" HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
extern "C" LPVOID WINAPI LockResource(HGLOBAL resourceData);
extern "C" DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);
extern "C" BOOL WINAPI FreeResource(HGLOBAL resourceData);

// String id from the module's string table in the neutral language (above). Copies at most
// bufferMax - 1 characters and a NUL and returns the number copied; with bufferMax 0, *buffer
// receives a read-only pointer to the string in the module (not NUL-terminated) and the result
// is its length. 0 for a missing or empty string.
extern "C" int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);
