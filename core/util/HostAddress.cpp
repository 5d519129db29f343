// The host's network address through Winsock, loaded by name so that the driver does not depend
// on it at load time.
#include "core/util/HostAddress.h"

#include <cstring>
#include <optional>
#include <string>

#include "core/util/CHandleOwner.h"
#include "platform/WinModule.h"
#include "platform/WinSock.h"

namespace Qvpf {
namespace {

using PfnWsaStartup = int(WINAPI*)(WORD, LPWSADATA);
using PfnWsaCleanup = int(WINAPI*)();
using PfnGetHostName = int(WINAPI*)(char*, int);
using PfnGetHostByName = hostent*(WINAPI*)(const char*);
using PfnInetNtoa = char*(WINAPI*)(in_addr);
using PfnInetAddr = ULONG(WINAPI*)(const char*);
using PfnGetAddrInfo = int(WINAPI*)(const char*, const char*, const ADDRINFOA*, PADDRINFOA*);
using PfnGetNameInfo = int(WINAPI*)(const sockaddr*, int, char*, DWORD, char*, DWORD, int);
using PfnFreeAddrInfo = void(WINAPI*)(PADDRINFOA);

// Takes the slot's own pointer type F from the argument, so each call needs only the export's
// name. False leaves the slot null; the callers test the results in an || chain, so the first
// missing export ends the search.
template <class F>
bool Resolve(HMODULE module, const char* name, F& function)
{
    // The detour through void (*)() turns the FARPROC into an unrelated function type by way of a
    // neutral one.
    function = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    return function != nullptr;
}

// Loads Winsock, starts it with 2.2 and undoes both on leaving.
class CWinsock
{
public:
    // Loads the library only; Winsock is not started before Begin, so a caller that gives up
    // earlier owes no WSACleanup.
    CWinsock() : m_module(LoadLibraryW(u"Ws2_32")) {}
    // A copy would call m_cleanup a second time for one start.
    CWinsock(const CWinsock&) = delete;
    CWinsock& operator=(const CWinsock&) = delete;
    ~CWinsock()
    {
        // Cleanup runs before the module owner frees the library.
        if (m_started)
            m_cleanup();
    }

    // A null handle and any value up to 32 count as a failed load.
    bool Loaded() const { return reinterpret_cast<uintptr_t>(m_module.Get()) > 32; }
    HMODULE Module() const { return m_module.Get(); }

    // Finds the start, cleanup and host-name entry points, starts Winsock and reads the host's
    // name; the caller has found its own entry points first.
    uint16_t Begin(char (&hostName)[260])
    {
        PfnWsaStartup startup = nullptr;
        PfnWsaCleanup cleanup = nullptr;
        PfnGetHostName getHostName = nullptr;
        // All three entry points are found before WSAStartup is called, so a missing WSACleanup
        // can't leave a start that nothing undoes.
        if (!Loaded() || !Resolve(m_module.Get(), "WSAStartup", startup) ||
            !Resolve(m_module.Get(), "WSACleanup", cleanup) ||
            !Resolve(m_module.Get(), "gethostname", getHostName))
            return kHostAddressNoLibrary;
        if (const uint16_t error = Start(startup, cleanup); error != kHostAddressOk)
            return error;
        // The parameter is a reference to an array, so sizeof gives 260 here and not the size of a
        // pointer.
        return getHostName(hostName, sizeof hostName) == 0 ? kHostAddressOk : kHostAddressHostName;
    }

private:
    uint16_t Start(PfnWsaStartup startup, PfnWsaCleanup cleanup)
    {
        m_cleanup = cleanup;
        WSADATA data = {};
        if (startup(MAKEWORD(2, 2), &data) != 0)
            return kHostAddressWinsockStart;
        // WSAStartup can succeed and still grant a lower version than the one asked for; wVersion
        // holds what was granted.
        if (data.wVersion != MAKEWORD(2, 2)) {
            // A start is a start: it still needs its cleanup.
            cleanup();
            // m_started is still false here, so the destructor doesn't repeat the cleanup just
            // made.
            return kHostAddressWinsockStart;
        }
        m_started = true;
        return kHostAddressOk;
    }

    // The library must outlive m_cleanup, which points into it. Members are destroyed after the
    // destructor's body, so the cleanup call there still finds the code loaded.
    CModuleOwner m_module;
    PfnWsaCleanup m_cleanup = nullptr;
    bool m_started = false;
};

// The single exit of both address functions. `error` counts only when `text` is absent, which lets
// a caller pass a fallback that may be empty together with the code to report in that case.
int32_t Finish(std::span<char> buffer, const std::optional<std::string>& text, uint16_t error,
               uint16_t& code)
{
    if (!buffer.empty())
        buffer[0] = '\0';
    if (!text) {
        code = error;
        return 0;
    }
    if (text->size() + 1 > buffer.size()) {
        code = kHostAddressNone;
        return 0;
    }
    std::memcpy(buffer.data(), text->c_str(), text->size() + 1);
    code = kHostAddressOk;
    return 1;
}

// Both addresses are matched on all 16 bytes, so fe80::2, for example, is not excluded.
bool IsExcludedLinkLocal(const in6_addr& address)
{
    static constexpr BYTE kOne[16] = {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static constexpr BYTE kFffd[16] = {0xfe, 0x80, 0,    0,    0,    0,    0,    0,
                                       0,    0,    0xff, 0xff, 0xff, 0xff, 0xff, 0xfd};
    return std::memcmp(address.u.Byte, kOne, 16) == 0 ||
           std::memcmp(address.u.Byte, kFffd, 16) == 0;
}

} // namespace

int32_t GetHostIPv4Address(std::span<char> buffer, uint16_t& code)
{
    // Must live until the text is copied out: the hostent read below belongs to Winsock, not to
    // this function.
    CWinsock winsock;
    PfnGetHostByName getHostByName = nullptr;
    PfnInetNtoa inetNtoa = nullptr;
    PfnInetAddr inetAddr = nullptr;
    const HMODULE module = winsock.Module();
    // This function's own entry points come first, so that Winsock isn't started when one is
    // missing.
    if (!winsock.Loaded() || !Resolve(module, "gethostbyname", getHostByName) ||
        !Resolve(module, "inet_ntoa", inetNtoa) || !Resolve(module, "inet_addr", inetAddr))
        return Finish(buffer, std::nullopt, kHostAddressNoLibrary, code);
    char hostName[260] = {};
    if (const uint16_t error = winsock.Begin(hostName); error != kHostAddressOk)
        return Finish(buffer, std::nullopt, error, code);
    const hostent* host = getHostByName(hostName);
    if (host == nullptr)
        return Finish(buffer, std::nullopt, kHostAddressLookup, code);

    // A self-assigned 169.254 address serves only when nothing but loopback is left.
    std::optional<std::string> fallback;
    std::optional<std::string> text;
    for (char** entry = host->h_addr_list; entry != nullptr && *entry != nullptr; ++entry) {
        in_addr address = {};
        // The list holds char pointers to 4-byte addresses in network order; copying avoids
        // assuming their alignment.
        std::memcpy(&address, *entry, sizeof address);
        const bool linkLocal = address.S_un.S_un_b.s_b1 == 169 && address.S_un.S_un_b.s_b2 == 254;
        if (linkLocal && !fallback) {
            // inet_ntoa returns a buffer that its next call on the thread reuses, so the text is
            // copied into a string at once.
            fallback = inetNtoa(address);
            continue;
        }
        text = inetNtoa(address);
        if (*text != "127.0.0.1")
            break;
    }
    // Nothing went into `text`, so the answer is the fallback, or kHostAddressNone without one.
    if (!text)
        return Finish(buffer, fallback, kHostAddressNone, code);
    // The loop ran to its end with loopback as the last text taken; a fallback is still preferred
    // to it.
    if (*text == "127.0.0.1")
        return Finish(buffer, fallback, kHostAddressLoopback, code);
    return Finish(buffer, text, kHostAddressOk, code);
}

int32_t GetHostIPv6Address(std::span<char> buffer, uint16_t& code)
{
    CWinsock winsock;
    PfnGetAddrInfo getAddrInfo = nullptr;
    PfnGetNameInfo getNameInfo = nullptr;
    PfnFreeAddrInfo freeAddrInfo = nullptr;
    const HMODULE module = winsock.Module();
    if (!winsock.Loaded() || !Resolve(module, "getaddrinfo", getAddrInfo) ||
        !Resolve(module, "getnameinfo", getNameInfo) ||
        !Resolve(module, "freeaddrinfo", freeAddrInfo))
        return Finish(buffer, std::nullopt, kHostAddressNoLibrary, code);
    char hostName[260] = {};
    if (const uint16_t error = winsock.Begin(hostName); error != kHostAddressOk)
        return Finish(buffer, std::nullopt, error, code);
    ADDRINFOA hints = {};
    hints.ai_flags = AI_PASSIVE;
    // Asks for both families; the loop below picks out the IPv6 entries.
    hints.ai_family = AF_UNSPEC;
    PADDRINFOA list = nullptr;
    if (getAddrInfo(hostName, nullptr, &hints, &list) != 0)
        return Finish(buffer, std::nullopt, kHostAddressLookup6, code);

    // NI_NUMERICHOST formats the address without looking up a name. An entry that can't be
    // formatted gives nullopt and is passed over.
    auto numericText = [&](const addrinfo& entry) -> std::optional<std::string> {
        char text[NI_MAXHOST] = {};
        if (getNameInfo(entry.ai_addr, static_cast<int>(entry.ai_addrlen), text, sizeof text,
                        nullptr, 0, NI_NUMERICHOST) != 0)
            return std::nullopt;
        return std::string(text);
    };
    // Link-local addresses serve only when nothing but ::1 is left; fe80::1 and
    // fe80::ffff:ffff:fffd never do.
    std::optional<std::string> fallback;
    std::optional<std::string> text;
    bool excludedSeen = false;
    for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET6 || entry->ai_addr == nullptr ||
            entry->ai_addrlen < sizeof(sockaddr_in6))
            continue;
        const auto& address = reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr;
        // Tests the first 16 bits exactly, so an address starting with fe90 is treated as an
        // ordinary one.
        if (address.u.Byte[0] == 0xfe && address.u.Byte[1] == 0x80) {
            // The first usable link-local address wins; later ones, excluded or not, change
            // nothing.
            if (fallback)
                continue;
            if (IsExcludedLinkLocal(address)) {
                excludedSeen = true;
                continue;
            }
            // A usable address cancels an excluded one seen before it: fe80::1 and then fe80::5
            // leave fe80::5 as the fallback and the flag false. The flag and a fallback are
            // therefore never both set.
            if ((fallback = numericText(*entry)))
                excludedSeen = false;
            continue;
        }
        if (auto numeric = numericText(*entry)) {
            text = std::move(numeric);
            if (*text != "::1")
                break;
        }
    }
    // The texts are copies, so the list can go now, before `winsock` shuts the library down and
    // before `list` is reused.
    freeAddrInfo(list);

    // An ordinary address comes first, then the fallback, whether or not ::1 was seen. ::1 itself
    // is never chosen.
    std::optional<std::string> chosen;
    if (text && *text != "::1")
        chosen = text;
    else if (text)
        chosen = fallback;
    else if (!excludedSeen)
        chosen = fallback;
    if (!chosen) {
        // Tells a host with only ::1 or excluded addresses from one with no IPv6 address at all.
        const bool onlyLoopback = text.has_value() || excludedSeen;
        return Finish(buffer, std::nullopt, onlyLoopback ? kHostAddressLoopback : kHostAddressNone,
                      code);
    }

    // Back to the 16 bytes of the address, written as hexadecimal digits.
    hints = {};
    // AI_NUMERICHOST makes this call parse the text only, without a name lookup.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
    hints.ai_family = AF_INET6;
    list = nullptr;
    if (getAddrInfo(chosen->c_str(), nullptr, &hints, &list) != 0 || list == nullptr) {
        return Finish(buffer, std::nullopt, kHostAddressLookup6, code);
    }
    std::string digits;
    if (list->ai_addr != nullptr && list->ai_addrlen >= sizeof(sockaddr_in6)) {
        const auto& address = reinterpret_cast<const sockaddr_in6*>(list->ai_addr)->sin6_addr;
        static constexpr char kHex[] = "0123456789abcdef";
        for (const BYTE byte : address.u.Byte) {
            // High half first: 0xfe gives "f" (15) and then "e" (14). fe80::5 becomes "fe80", 27
            // zeros and "5", 32 digits in all.
            digits += kHex[byte >> 4];
            digits += kHex[byte & 0x0f];
        }
    }
    freeAddrInfo(list);
    // Reached with no digits when the parsed entry held no full IPv6 address.
    if (digits.empty())
        return Finish(buffer, std::nullopt, kHostAddressLookup6, code);
    return Finish(buffer, digits, kHostAddressOk, code);
}

} // namespace Qvpf
