// The system modules the layer serves and the functions they export by name.
#include "platform/modules/internal/ModuleTable.h"

#include <type_traits>

#include "platform/WinCom.h"
#include "platform/WinCommCtrl.h"
#include "platform/WinCommDlg.h"
#include "platform/WinCrypt.h"
#include "platform/WinFileDialog.h"
#include "platform/WinIpHlp.h"
#include "platform/WinMemory.h"
#include "platform/WinModule.h"
#include "platform/WinNls.h"
#include "platform/WinPrsht.h"
#include "platform/WinRpc.h"
#include "platform/WinSock.h"
#include "platform/WinSync.h"
#include "platform/WinSystem.h"
#include "platform/WinTime.h"
#include "platform/WinUser.h"
#include "platform/commctrl/internal/CommonControls.h"
#include "platform/kernel/internal/HandleTable.h"

namespace QvPlatform {
namespace {

// Each row is a module name in lower case and, where needed, a function to attach it; only
// comctl32.dll has one. Every module named in the export table below has a row here, and a new one
// there needs a row too. The reverse does not hold: gdi32.dll, ntdll.dll, oleaut32.dll,
// shlwapi.dll, version.dll and winspool.drv are listed without any export by name. Names are
// UTF-16 here but narrow strings in the export rows, so matching the two takes a conversion. The
// rows run in alphabetical order, left to right and then down.
constexpr CSystemModule kSystemModules[] = {
    {u"advapi32.dll"}, {u"comctl32.dll", AttachCommonControls},
    {u"comdlg32.dll"}, {u"gdi32.dll"},
    {u"hhctrl.ocx"},   {u"iphlpapi.dll"},
    {u"kernel32.dll"}, {u"ntdll.dll"},
    {u"ole32.dll"},    {u"oleaut32.dll"},
    {u"rpcrt4.dll"},   {u"shell32.dll"},
    {u"shlwapi.dll"},  {u"user32.dll"},
    {u"version.dll"},  {u"winspool.drv"},
    {u"ws2_32.dll"},   {u"wsock32.dll"},
};

// Through void (*)(), which converts to and from every function pointer type.
template <class F>
FARPROC Export(F* function)
{
    // The signature is lost here, so whoever calls the export must cast the pointer back to the
    // function's exact type. F is deduced from the argument, which works only if the name has a
    // single declaration; with overloads in sight the compiler could not choose. QVPF_EXPORT_AS
    // therefore casts first: for htons, USHORT(USHORT) becomes static_cast<USHORT
    // (*)(USHORT)>(&htons), which picks the overload with that signature and fails to compile if
    // there is none. std::type_identity_t is there because a * cannot be written straight after a
    // plain function type such as USHORT(USHORT).
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

// One row an export; the name is the function's own, so the two cannot drift apart.
#define QVPF_EXPORT(module, function)                                                              \
    {                                                                                              \
        module, #function, 0, Export(&function)                                                    \
    }

// For a name the host's C library declares as well.
#define QVPF_EXPORT_AS(module, function, type)                                                     \
    {                                                                                              \
        module, #function, 0, Export(static_cast<std::type_identity_t<type>*>(&function))          \
    }

} // namespace

// Built on first use: function addresses are not constant expressions, and a static
// initializer elsewhere may ask for an export before this file's statics are set.
std::span<const CSystemExport> SystemExports()
{
    // Sorted by module, then name; a test checks it.
    // clang-format off
    static const CSystemExport kSystemExports[] = {
        QVPF_EXPORT("advapi32.dll", CryptAcquireContextW),
        QVPF_EXPORT("advapi32.dll", CryptCreateHash),
        QVPF_EXPORT("advapi32.dll", CryptDestroyHash),
        QVPF_EXPORT("advapi32.dll", CryptGetHashParam),
        QVPF_EXPORT("advapi32.dll", CryptHashData),
        QVPF_EXPORT("advapi32.dll", CryptReleaseContext),
        QVPF_EXPORT("advapi32.dll", GetUserNameW),
        QVPF_EXPORT("comctl32.dll", CreatePropertySheetPageW),
        QVPF_EXPORT("comctl32.dll", DestroyPropertySheetPage),
        QVPF_EXPORT("comctl32.dll", ImageList_Add),
        QVPF_EXPORT("comctl32.dll", ImageList_AddMasked),
        QVPF_EXPORT("comctl32.dll", ImageList_Create),
        QVPF_EXPORT("comctl32.dll", ImageList_Destroy),
        QVPF_EXPORT("comctl32.dll", ImageList_Draw),
        QVPF_EXPORT("comctl32.dll", ImageList_GetIconSize),
        QVPF_EXPORT("comctl32.dll", ImageList_GetImageCount),
        QVPF_EXPORT("comctl32.dll", ImageList_ReplaceIcon),
        QVPF_EXPORT("comctl32.dll", InitCommonControlsEx),
        QVPF_EXPORT("comctl32.dll", LoadIconWithScaleDown),
        QVPF_EXPORT("comctl32.dll", PropertySheetW),
        QVPF_EXPORT("comctl32.dll", _TrackMouseEvent),
        QVPF_EXPORT("comdlg32.dll", ChooseColorW),
        QVPF_EXPORT("comdlg32.dll", ChooseFontW),
        QVPF_EXPORT("comdlg32.dll", CommDlgExtendedError),
        QVPF_EXPORT("comdlg32.dll", GetOpenFileNameW),
        QVPF_EXPORT("comdlg32.dll", GetSaveFileNameW),
        {"hhctrl.ocx", "HtmlHelpW", 15, Export(&HtmlHelpW)},
        QVPF_EXPORT("iphlpapi.dll", GetAdaptersAddresses),
        QVPF_EXPORT("iphlpapi.dll", GetAdaptersInfo),
        QVPF_EXPORT("iphlpapi.dll", GetBestInterfaceEx),
        QVPF_EXPORT("kernel32.dll", ActivateActCtx),
        QVPF_EXPORT("kernel32.dll", CloseHandle),
        QVPF_EXPORT("kernel32.dll", CompareFileTime),
        QVPF_EXPORT("kernel32.dll", CreateActCtxW),
        QVPF_EXPORT("kernel32.dll", CreateEventW),
        QVPF_EXPORT("kernel32.dll", CreateMutexW),
        QVPF_EXPORT("kernel32.dll", DeactivateActCtx),
        QVPF_EXPORT("kernel32.dll", DeleteCriticalSection),
        QVPF_EXPORT("kernel32.dll", DisableThreadLibraryCalls),
        QVPF_EXPORT("kernel32.dll", EnterCriticalSection),
        QVPF_EXPORT("kernel32.dll", FileTimeToLocalFileTime),
        QVPF_EXPORT("kernel32.dll", FileTimeToSystemTime),
        QVPF_EXPORT("kernel32.dll", FindResourceExW),
        QVPF_EXPORT("kernel32.dll", FindResourceW),
        QVPF_EXPORT("kernel32.dll", FreeLibrary),
        QVPF_EXPORT("kernel32.dll", FreeResource),
        QVPF_EXPORT("kernel32.dll", GetCommandLineW),
        QVPF_EXPORT("kernel32.dll", GetComputerNameW),
        QVPF_EXPORT("kernel32.dll", GetCurrentActCtx),
        QVPF_EXPORT("kernel32.dll", GetCurrentProcess),
        QVPF_EXPORT("kernel32.dll", GetCurrentProcessId),
        QVPF_EXPORT("kernel32.dll", GetCurrentThreadId),
        QVPF_EXPORT("kernel32.dll", GetLastError),
        QVPF_EXPORT("kernel32.dll", GetLocalTime),
        QVPF_EXPORT("kernel32.dll", GetModuleFileNameW),
        QVPF_EXPORT("kernel32.dll", GetModuleHandleA),
        QVPF_EXPORT("kernel32.dll", GetModuleHandleExW),
        QVPF_EXPORT("kernel32.dll", GetModuleHandleW),
        QVPF_EXPORT("kernel32.dll", GetNativeSystemInfo),
        QVPF_EXPORT("kernel32.dll", GetProcAddress),
        QVPF_EXPORT("kernel32.dll", GetProcessHeap),
        QVPF_EXPORT("kernel32.dll", GetSystemInfo),
        QVPF_EXPORT("kernel32.dll", GetSystemTime),
        QVPF_EXPORT("kernel32.dll", GetSystemTimeAsFileTime),
        QVPF_EXPORT("kernel32.dll", GetTickCount),
        QVPF_EXPORT("kernel32.dll", GetTickCount64),
        QVPF_EXPORT("kernel32.dll", GetUserPreferredUILanguages),
        QVPF_EXPORT("kernel32.dll", GetVersionExW),
        QVPF_EXPORT("kernel32.dll", GlobalAlloc),
        QVPF_EXPORT("kernel32.dll", GlobalFree),
        QVPF_EXPORT("kernel32.dll", GlobalLock),
        QVPF_EXPORT("kernel32.dll", GlobalReAlloc),
        QVPF_EXPORT("kernel32.dll", GlobalSize),
        QVPF_EXPORT("kernel32.dll", GlobalUnlock),
        QVPF_EXPORT("kernel32.dll", HeapAlloc),
        QVPF_EXPORT("kernel32.dll", HeapFree),
        QVPF_EXPORT("kernel32.dll", HeapReAlloc),
        QVPF_EXPORT("kernel32.dll", HeapSize),
        QVPF_EXPORT("kernel32.dll", InitializeCriticalSection),
        QVPF_EXPORT("kernel32.dll", InitializeCriticalSectionAndSpinCount),
        QVPF_EXPORT("kernel32.dll", InitializeCriticalSectionEx),
        QVPF_EXPORT("kernel32.dll", IsWow64Process),
        QVPF_EXPORT("kernel32.dll", LeaveCriticalSection),
        QVPF_EXPORT("kernel32.dll", LoadLibraryA),
        QVPF_EXPORT("kernel32.dll", LoadLibraryExA),
        QVPF_EXPORT("kernel32.dll", LoadLibraryExW),
        QVPF_EXPORT("kernel32.dll", LoadLibraryW),
        QVPF_EXPORT("kernel32.dll", LoadResource),
        QVPF_EXPORT("kernel32.dll", LocalAlloc),
        QVPF_EXPORT("kernel32.dll", LocalFileTimeToFileTime),
        QVPF_EXPORT("kernel32.dll", LocalFree),
        QVPF_EXPORT("kernel32.dll", LocalSize),
        QVPF_EXPORT("kernel32.dll", LockResource),
        QVPF_EXPORT("kernel32.dll", OpenMutexW),
        QVPF_EXPORT("kernel32.dll", QueryActCtxW),
        QVPF_EXPORT("kernel32.dll", QueryPerformanceCounter),
        QVPF_EXPORT("kernel32.dll", QueryPerformanceFrequency),
        QVPF_EXPORT("kernel32.dll", ReleaseActCtx),
        QVPF_EXPORT("kernel32.dll", ReleaseMutex),
        QVPF_EXPORT("kernel32.dll", ResetEvent),
        QVPF_EXPORT("kernel32.dll", SetEvent),
        QVPF_EXPORT("kernel32.dll", SetLastError),
        QVPF_EXPORT("kernel32.dll", SizeofResource),
        QVPF_EXPORT("kernel32.dll", Sleep),
        QVPF_EXPORT("kernel32.dll", SystemTimeToFileTime),
        QVPF_EXPORT("kernel32.dll", SystemTimeToTzSpecificLocalTime),
        QVPF_EXPORT("kernel32.dll", TlsAlloc),
        QVPF_EXPORT("kernel32.dll", TlsFree),
        QVPF_EXPORT("kernel32.dll", TlsGetValue),
        QVPF_EXPORT("kernel32.dll", TlsSetValue),
        QVPF_EXPORT("kernel32.dll", TryEnterCriticalSection),
        QVPF_EXPORT("kernel32.dll", VerSetConditionMask),
        QVPF_EXPORT("kernel32.dll", VerifyVersionInfoW),
        QVPF_EXPORT("kernel32.dll", WaitForSingleObject),
        QVPF_EXPORT("ole32.dll",    CLSIDFromString),
        QVPF_EXPORT("ole32.dll",    CoCreateGuid),
        QVPF_EXPORT("ole32.dll",    CoCreateInstance),
        QVPF_EXPORT("ole32.dll",    CoGetClassObject),
        QVPF_EXPORT("ole32.dll",    CoInitialize),
        QVPF_EXPORT("ole32.dll",    CoInitializeEx),
        QVPF_EXPORT("ole32.dll",    CoTaskMemAlloc),
        QVPF_EXPORT("ole32.dll",    CoTaskMemFree),
        QVPF_EXPORT("ole32.dll",    CoTaskMemRealloc),
        QVPF_EXPORT("ole32.dll",    CoUninitialize),
        QVPF_EXPORT("ole32.dll",    StringFromGUID2),
        QVPF_EXPORT("rpcrt4.dll",   RpcStringFreeW),
        QVPF_EXPORT("rpcrt4.dll",   UuidCreate),
        QVPF_EXPORT("rpcrt4.dll",   UuidFromStringW),
        QVPF_EXPORT("rpcrt4.dll",   UuidToStringW),
        QVPF_EXPORT("shell32.dll",  CommandLineToArgvW),
        QVPF_EXPORT("shell32.dll",  SHCreateItemFromParsingName),
        QVPF_EXPORT("user32.dll",   CallWindowProcW),
        QVPF_EXPORT("user32.dll",   CreateWindowExW),
        QVPF_EXPORT("user32.dll",   DefWindowProcW),
        QVPF_EXPORT("user32.dll",   DestroyWindow),
        QVPF_EXPORT("user32.dll",   DispatchMessageW),
        QVPF_EXPORT("user32.dll",   GetMessageW),
        QVPF_EXPORT("user32.dll",   GetSystemMetrics),
        QVPF_EXPORT("user32.dll",   GetWindowLongPtrW),
        QVPF_EXPORT("user32.dll",    LoadStringW),
        QVPF_EXPORT("user32.dll",   PeekMessageW),
        QVPF_EXPORT("user32.dll",   PostMessageW),
        QVPF_EXPORT("user32.dll",   RegisterClassExW),
        QVPF_EXPORT("user32.dll",   SendMessageW),
        QVPF_EXPORT("user32.dll",   SetWindowLongPtrW),
        QVPF_EXPORT("user32.dll",   SystemParametersInfoW),
        QVPF_EXPORT("user32.dll",   TranslateMessage),
        QVPF_EXPORT("user32.dll",   WinHelpW),
        QVPF_EXPORT("ws2_32.dll",   WSACleanup),
        QVPF_EXPORT("ws2_32.dll",   WSAGetLastError),
        QVPF_EXPORT("ws2_32.dll",   WSASetLastError),
        QVPF_EXPORT("ws2_32.dll",   WSAStartup),
        QVPF_EXPORT("ws2_32.dll",   __WSAFDIsSet),
        QVPF_EXPORT_AS("ws2_32.dll", accept, SOCKET(SOCKET, sockaddr*, int*)),
        QVPF_EXPORT_AS("ws2_32.dll", bind, int(SOCKET, const sockaddr*, int)),
        QVPF_EXPORT("ws2_32.dll",   closesocket),
        QVPF_EXPORT_AS("ws2_32.dll", connect, int(SOCKET, const sockaddr*, int)),
        QVPF_EXPORT("ws2_32.dll",   freeaddrinfo),
        QVPF_EXPORT("ws2_32.dll",   getaddrinfo),
        QVPF_EXPORT("ws2_32.dll",   gethostbyaddr),
        QVPF_EXPORT("ws2_32.dll",   gethostbyname),
        QVPF_EXPORT_AS("ws2_32.dll", gethostname, int(char*, int)),
        QVPF_EXPORT("ws2_32.dll",   getnameinfo),
        QVPF_EXPORT("ws2_32.dll",   getservbyname),
        QVPF_EXPORT_AS("ws2_32.dll", getsockname, int(SOCKET, sockaddr*, int*)),
        QVPF_EXPORT_AS("ws2_32.dll", getsockopt, int(SOCKET, int, int, char*, int*)),
        QVPF_EXPORT_AS("ws2_32.dll", htonl, ULONG(ULONG)),
        QVPF_EXPORT_AS("ws2_32.dll", htons, USHORT(USHORT)),
        QVPF_EXPORT("ws2_32.dll",   inet_addr),
        QVPF_EXPORT("ws2_32.dll",   inet_ntoa),
        QVPF_EXPORT("ws2_32.dll",   ioctlsocket),
        QVPF_EXPORT_AS("ws2_32.dll", listen, int(SOCKET, int)),
        QVPF_EXPORT_AS("ws2_32.dll", ntohl, ULONG(ULONG)),
        QVPF_EXPORT_AS("ws2_32.dll", ntohs, USHORT(USHORT)),
        QVPF_EXPORT_AS("ws2_32.dll", recv, int(SOCKET, char*, int, int)),
        QVPF_EXPORT_AS("ws2_32.dll", recvfrom, int(SOCKET, char*, int, int, sockaddr*, int*)),
        QVPF_EXPORT_AS("ws2_32.dll", select, int(int, fd_set*, fd_set*, fd_set*, const timeval*)),
        QVPF_EXPORT_AS("ws2_32.dll", send, int(SOCKET, const char*, int, int)),
        QVPF_EXPORT_AS("ws2_32.dll", sendto,
                       int(SOCKET, const char*, int, int, const sockaddr*, int)),
        QVPF_EXPORT_AS("ws2_32.dll", setsockopt, int(SOCKET, int, int, const char*, int)),
        QVPF_EXPORT_AS("ws2_32.dll", socket, SOCKET(int, int, int)),
        QVPF_EXPORT("wsock32.dll",  WSACleanup),
        QVPF_EXPORT("wsock32.dll",  WSAGetLastError),
        QVPF_EXPORT("wsock32.dll",  WSAStartup),
        QVPF_EXPORT("wsock32.dll",  __WSAFDIsSet),
        QVPF_EXPORT_AS("wsock32.dll", accept, SOCKET(SOCKET, sockaddr*, int*)),
        QVPF_EXPORT_AS("wsock32.dll", bind, int(SOCKET, const sockaddr*, int)),
        QVPF_EXPORT("wsock32.dll",  closesocket),
        QVPF_EXPORT_AS("wsock32.dll", connect, int(SOCKET, const sockaddr*, int)),
        QVPF_EXPORT("wsock32.dll",  gethostbyaddr),
        QVPF_EXPORT("wsock32.dll",  gethostbyname),
        QVPF_EXPORT_AS("wsock32.dll", gethostname, int(char*, int)),
        QVPF_EXPORT("wsock32.dll",  getservbyname),
        QVPF_EXPORT_AS("wsock32.dll", getsockname, int(SOCKET, sockaddr*, int*)),
        QVPF_EXPORT_AS("wsock32.dll", getsockopt, int(SOCKET, int, int, char*, int*)),
        QVPF_EXPORT_AS("wsock32.dll", htonl, ULONG(ULONG)),
        QVPF_EXPORT_AS("wsock32.dll", htons, USHORT(USHORT)),
        QVPF_EXPORT("wsock32.dll",  inet_addr),
        QVPF_EXPORT("wsock32.dll",  inet_ntoa),
        QVPF_EXPORT("wsock32.dll",  ioctlsocket),
        QVPF_EXPORT_AS("wsock32.dll", listen, int(SOCKET, int)),
        QVPF_EXPORT_AS("wsock32.dll", ntohl, ULONG(ULONG)),
        QVPF_EXPORT_AS("wsock32.dll", ntohs, USHORT(USHORT)),
        QVPF_EXPORT_AS("wsock32.dll", recv, int(SOCKET, char*, int, int)),
        QVPF_EXPORT_AS("wsock32.dll", recvfrom, int(SOCKET, char*, int, int, sockaddr*, int*)),
        QVPF_EXPORT_AS("wsock32.dll", select, int(int, fd_set*, fd_set*, fd_set*, const timeval*)),
        QVPF_EXPORT_AS("wsock32.dll", send, int(SOCKET, const char*, int, int)),
        QVPF_EXPORT_AS("wsock32.dll", sendto,
                       int(SOCKET, const char*, int, int, const sockaddr*, int)),
        QVPF_EXPORT_AS("wsock32.dll", setsockopt, int(SOCKET, int, int, const char*, int)),
        QVPF_EXPORT_AS("wsock32.dll", socket, SOCKET(int, int, int)),
    };
    // clang-format on
    return kSystemExports;
}

#undef QVPF_EXPORT
#undef QVPF_EXPORT_AS

// The view stays valid for the life of the process and its rows are read-only. Unlike
// SystemExports, it needs no table built on first use: the rows are constexpr, since the attach
// function is stored without a reinterpret_cast, so even a static initializer in another file
// finds them complete.
std::span<const CSystemModule> SystemModules()
{
    // The span takes its length from the array, so a row added to the table needs no count
    // changed.
    return kSystemModules;
}

} // namespace QvPlatform
