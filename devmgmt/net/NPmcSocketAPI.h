// The run-time binding of Windows Sockets ("ws2_32.dll", else "wsock32.dll"): the library imports
// nothing from it, and works with the older library where the Winsock 2 name functions are absent.
#pragma once

#include <cstdint>

#include "platform/WinModule.h"
#include "platform/WinSock.h"

namespace NPmcSocketAPI {

// Bound once under the binding lock and only read afterwards; read them after a successful
// load_api. The three Winsock 2 entries stay null without Winsock 2.
struct CFunctions
{
    int(WINAPI* wsa_startup)(WORD, LPWSADATA) = nullptr;
    int(WINAPI* wsa_cleanup)() = nullptr;
    int(WINAPI* wsa_get_last_error)() = nullptr;
    SOCKET(WINAPI* socket)(int, int, int) = nullptr;
    int(WINAPI* bind)(SOCKET, const sockaddr*, int) = nullptr;
    USHORT(WINAPI* htons)(USHORT) = nullptr;
    USHORT(WINAPI* ntohs)(USHORT) = nullptr;
    int(WINAPI* getsockname)(SOCKET, sockaddr*, int*) = nullptr;
    int(WINAPI* gethostname)(char*, int) = nullptr;
    hostent*(WINAPI* gethostbyname)(const char*) = nullptr;
    int(WINAPI* getsockopt)(SOCKET, int, int, char*, int*) = nullptr;
    int(WINAPI* setsockopt)(SOCKET, int, int, const char*, int) = nullptr;
    ULONG(WINAPI* inet_addr)(const char*) = nullptr;
    char*(WINAPI* inet_ntoa)(in_addr) = nullptr;
    int(WINAPI* sendto)(SOCKET, const char*, int, int, const sockaddr*, int) = nullptr;
    int(WINAPI* recvfrom)(SOCKET, char*, int, int, sockaddr*, int*) = nullptr;
    int(WINAPI* select)(int, fd_set*, fd_set*, fd_set*, const timeval*) = nullptr;
    int(WINAPI* closesocket)(SOCKET) = nullptr;
    hostent*(WINAPI* gethostbyaddr)(const char*, int, int) = nullptr;
    servent*(WINAPI* getservbyname)(const char*, const char*) = nullptr;
    ULONG(WINAPI* htonl)(ULONG) = nullptr;
    ULONG(WINAPI* ntohl)(ULONG) = nullptr;
    int(WINAPI* connect)(SOCKET, const sockaddr*, int) = nullptr;
    int(WINAPI* listen)(SOCKET, int) = nullptr;
    int(WINAPI* ioctlsocket)(SOCKET, LONG, ULONG*) = nullptr;
    int(WINAPI* recv)(SOCKET, char*, int, int) = nullptr;
    int(WINAPI* send)(SOCKET, const char*, int, int) = nullptr;
    SOCKET(WINAPI* accept)(SOCKET, sockaddr*, int*) = nullptr;
    int(WINAPI* wsa_fd_is_set)(SOCKET, fd_set*) = nullptr;
    int(WINAPI* getaddrinfo)(const char*, const char*, const ADDRINFOA*, PADDRINFOA*) = nullptr;
    int(WINAPI* getnameinfo)(const sockaddr*, int, char*, DWORD, char*, DWORD, int) = nullptr;
    void(WINAPI* freeaddrinfo)(PADDRINFOA) = nullptr;
};
[[nodiscard]] const CFunctions& functions();

// Loads and binds once per process: 0; -10 when neither library loads; the failure of set_api
// (the module is freed again, and a later call tries again).
int32_t load_api();
// Binds the entry points from a loaded module: -1 (logged) when a required one is missing; a
// missing Winsock 2 name function only clears the Winsock 2 flag. 0 otherwise.
int32_t set_api(HMODULE module);
// load_api, then the Winsock 2 flag; false when loading fails.
[[nodiscard]] bool has_winsock2();
// load_api (its failure is returned), then WSAStartup for 1.1 or 2.2: 0, or -1 (logged). Each
// success is matched by one cleanup.
int32_t startup_1_1();
int32_t startup_2_2();
// WSACleanup when the socket library is loaded.
void cleanup();
// Frees the module and forgets every entry point, when the library is unloaded.
void unload_api();

} // namespace NPmcSocketAPI
