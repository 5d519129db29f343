// The run-time binding of Windows Sockets.
#include "devmgmt/net/NPmcSocketAPI.h"

#include <atomic>

#include "devmgmt/log/CPmcLock.h"
#include "devmgmt/log/CPmcLogCategoryHandle.h"
#include "devmgmt/log/CPmcLogTracer.h"
#include "devmgmt/net/PmcLibrary.h"
#include "devmgmt/net/PmcNetStatus.h"
#include "platform/WinSystem.h"

namespace NPmcSocketAPI {
namespace {

// Binds Windows Sockets at run time into one table of function pointers shared by the whole
// process. startup and has_winsock2 go through load_api, which loads a DLL under the lock, has
// set_api fill the table and publishes the module pointer last; functions() merely hands out the
// table and loads nothing. The two constants are the Windows errors that mark a name function as
// absent rather than failed. cleanup calls through the table while a module is loaded, and
// unload_api clears module, table and flag.
constexpr DWORD kModuleNotFound = 126;
constexpr DWORD kProcNotFound = 127;

std::atomic<HMODULE> g_module{nullptr};
std::atomic<bool> g_winsock2{false};
CFunctions g_functions;

CPmcLock& binding_lock()
{
    static CPmcLock lock;
    return lock;
}

void log_missing(const char* name)
{
    (void)CPmcLogCategoryHandle::socket().get()->write(
        kPmcLogError, "[NPmcSocketAPI::set_api] fail GetProcAddress \"%s\": GetLastError()=%d",
        name, static_cast<int>(GetLastError()));
}

template <class F>
bool bind_one(HMODULE module, const char* name, F& slot)
{
    FARPROC proc = GetProcAddress(module, name);
    slot = reinterpret_cast<F>(reinterpret_cast<void (*)()>(proc));
    return proc != nullptr;
}

int32_t startup(WORD version, const char* failure)
{
    // Binding comes first because the calls below go through the table, whose pointers are null
    // until then.
    if (const int32_t status = load_api(); status != kPmcOk)
        return status;
    WSADATA data{};
    if (g_functions.wsa_startup(version, &data) != 0) {
        (void)CPmcLogCategoryHandle::socket().get()->write(kPmcLogError, failure,
                                                           g_functions.wsa_get_last_error());
        return kPmcSocketFailed;
    }
    return kPmcOk;
}

} // namespace

const CFunctions& functions()
{
    return g_functions;
}

int32_t load_api()
{
    if (g_module.load(std::memory_order_acquire) != nullptr)
        return kPmcOk;
    CPmcLockGuard guard(binding_lock());
    // Tested again under the lock: a thread that waited here finds the work done and must not
    // rewrite a table others already read without a lock.
    if (g_module.load(std::memory_order_acquire) != nullptr)
        return kPmcOk;
    HMODULE module = pmc_load_library("ws2_32.dll");
    if (module == nullptr)
        module = pmc_load_library("wsock32.dll");
    if (module == nullptr)
        return kPmcLibraryMissing;
    if (const int32_t status = set_api(module); status != kPmcOk) {
        // A binding that failed halfway has left pointers into the module. They are cleared before
        // it is freed, so none points at unloaded code, and g_module is still null, so the next
        // call starts over.
        g_functions = CFunctions{};
        pmc_free_library(module);
        return status;
    }
    g_module.store(module, std::memory_order_release);
    return kPmcOk;
}

int32_t set_api(HMODULE module)
{
    const CPmcLogTracer trace(CPmcLogCategoryHandle::socket().get(), "NPmcSocketAPI::set_api");
    CFunctions& f = g_functions;
    // In the order they are looked up; the first one missing fails the binding.
#define QVPF_REQUIRE(name, slot)                                                                   \
    if (!bind_one(module, name, f.slot)) {                                                         \
        log_missing(name);                                                                         \
        return kPmcSocketFailed;                                                                   \
    }
    // Each of these lines returns from set_api on a miss and leaves the entries bound so far in
    // the table; load_api clears them.
    QVPF_REQUIRE("WSAStartup", wsa_startup)
    QVPF_REQUIRE("WSACleanup", wsa_cleanup)
    QVPF_REQUIRE("WSAGetLastError", wsa_get_last_error)
    QVPF_REQUIRE("socket", socket)
    QVPF_REQUIRE("bind", bind)
    QVPF_REQUIRE("htons", htons)
    QVPF_REQUIRE("ntohs", ntohs)
    QVPF_REQUIRE("getsockname", getsockname)
    QVPF_REQUIRE("gethostname", gethostname)
    QVPF_REQUIRE("gethostbyname", gethostbyname)
    QVPF_REQUIRE("getsockopt", getsockopt)
    QVPF_REQUIRE("setsockopt", setsockopt)
    QVPF_REQUIRE("inet_addr", inet_addr)
    QVPF_REQUIRE("inet_ntoa", inet_ntoa)
    QVPF_REQUIRE("sendto", sendto)
    QVPF_REQUIRE("recvfrom", recvfrom)
    QVPF_REQUIRE("select", select)
    QVPF_REQUIRE("closesocket", closesocket)
    QVPF_REQUIRE("gethostbyaddr", gethostbyaddr)
    QVPF_REQUIRE("getservbyname", getservbyname)
    QVPF_REQUIRE("htonl", htonl)
    QVPF_REQUIRE("ntohl", ntohl)
    QVPF_REQUIRE("connect", connect)
    QVPF_REQUIRE("listen", listen)
    QVPF_REQUIRE("ioctlsocket", ioctlsocket)
    QVPF_REQUIRE("recv", recv)
    QVPF_REQUIRE("send", send)
    QVPF_REQUIRE("accept", accept)
    QVPF_REQUIRE("__WSAFDIsSet", wsa_fd_is_set)
#undef QVPF_REQUIRE

    // Without the Winsock 2 name functions the older flavour serves; another failure is real.
    auto optional = [&](const char* name, auto& slot) {
        // Gives 1 for a bound entry, 0 for one the library lacks and -1 for another error. Error
        // 127, for example, gives 0, and the binding goes on without Winsock 2.
        if (bind_one(module, name, slot))
            return 1;
        const DWORD error = GetLastError();
        if (error == kModuleNotFound || error == kProcNotFound)
            return 0;
        log_missing(name);
        return -1;
    };
    g_winsock2.store(false, std::memory_order_release);
    int found = optional("getaddrinfo", f.getaddrinfo);
    if (found > 0)
        found = optional("getnameinfo", f.getnameinfo);
    if (found > 0)
        found = optional("freeaddrinfo", f.freeaddrinfo);
    // The three serve only as a set, since what getaddrinfo allocates has to go back through
    // freeaddrinfo. With getaddrinfo bound but getnameinfo absent, found is 0, all three become
    // null and the result is still kPmcOk.
    if (found <= 0) {
        f.getaddrinfo = nullptr;
        f.getnameinfo = nullptr;
        f.freeaddrinfo = nullptr;
        return found < 0 ? kPmcSocketFailed : kPmcOk;
    }
    g_winsock2.store(true, std::memory_order_release);
    return kPmcOk;
}

bool has_winsock2()
{
    // Loading has to come first: the flag is false until set_api has run.
    return load_api() == kPmcOk && g_winsock2.load(std::memory_order_acquire);
}

int32_t startup_1_1()
{
    return startup(0x0101, "fail WSAStartup(1.1). WSAGetLastError()=%d");
}

int32_t startup_2_2()
{
    return startup(0x0202, "fail WSAStartup(2.2). WSAGetLastError()=%d");
}

void cleanup()
{
    // Without a module the table entry is null and could not be called.
    if (g_module.load(std::memory_order_acquire) != nullptr)
        g_functions.wsa_cleanup();
}

void unload_api()
{
    CPmcLockGuard guard(binding_lock());
    HMODULE module = g_module.exchange(nullptr, std::memory_order_acq_rel);
    // The table is plain memory that callers read without the lock, so no other thread may still
    // be using it when this runs.
    g_functions = CFunctions{};
    g_winsock2.store(false, std::memory_order_release);
    pmc_free_library(module);
}

} // namespace NPmcSocketAPI
