// The job-owner text library: its texts from the arguments and the machine, and its call record.
#include "tools/sample/jobowner/JobOwnerText.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinIpHlp.h"
#include "platform/WinNls.h"
#include "platform/WinSock.h"
#include "platform/WinSystem.h"

namespace {

// Builds short job-control texts for a printer driver and keeps a log of the calls made to it. An
// exported text call checks its arguments, makes a UTF-8 string from the entered name, the
// logged-on user or the network configuration, and passes it to Answer, which applies the one rule
// for buffer and size. It then adds a line to a process-wide record behind a mutex, on failure as
// well as success. A caller can ask for the size first, then call again with a large enough
// buffer.
constexpr WORD kForm = 5;
constexpr WORD kEncodingUtf8 = 1;
// Counted in UTF-16 units before encoding, so the percent-encoded UTF-8 text can be much longer
// than 32 bytes.
constexpr size_t kMaxOwnerUnits = 32;

// A function-local static is built on first use, so the lock exists however early the first call
// comes.
std::mutex& RecordLock()
{
    static std::mutex lock;
    return lock;
}

// Hold RecordLock for as long as the returned reference is used; the function itself takes no
// lock.
std::string& Record()
{
    static std::string record;
    return record;
}

// Takes the lock itself. Calling it with RecordLock already held would lock a non-recursive mutex
// twice.
void Note(const std::string& line)
{
    std::lock_guard guard(RecordLock());
    Record() += line;
    Record() += '\n';
}

// Converts in two passes, the first to learn the byte count. Empty input and a failed conversion
// both give an empty string, which DHGetMJCLStringOfJobOwnerFromInputW treats as a bad name.
std::string Utf8Of(const char16_t* text, size_t units)
{
    if (units == 0)
        return {};
    const int length = static_cast<int>(units);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string out(static_cast<size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), bytes, nullptr, nullptr) != bytes)
        return {};
    return out;
}

// Works byte by byte on the UTF-8 form, so one character can give several escapes: "Jö Q" has the
// bytes 4A C3 B6 20 51 and becomes "J%C3%B6%20Q". Escaping '%' itself keeps the result decodable.
std::string Encoded(std::string_view utf8)
{
    std::string out;
    for (const char c : utf8) {
        // Through a signed char, 0xC3 would be negative: it would fall into the wrong range and
        // print as more than two hex digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte > 0x7E || c == '%' || c == '"' || c == '@' || c == '=') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// Copies the text and its terminator when they fit the size given; the size then holds the bytes
// written, else the bytes needed.
int Answer(const std::string& text, char* out, WORD* size)
{
    // The terminator counts: "@NUPS=4" has 7 characters and needs 8 bytes.
    const size_t needed = text.size() + 1;
    if (out == nullptr || size == nullptr || needed > *size) {
        // The size is a WORD, so a larger need is reported as 0xFFFF instead of wrapping to a
        // small number.
        if (size != nullptr)
            *size = static_cast<WORD>(needed > 0xFFFF ? 0xFFFF : needed);
        return 0;
    }
    std::memcpy(out, text.c_str(), needed);
    *size = static_cast<WORD>(needed);
    return 1;
}

// Takes the size by value from before the call because Answer overwrites *size; the record then
// shows both, such as "4->8" for a buffer that was too small.
std::string SizeText(WORD before, const WORD* size)
{
    return std::to_string(before) + "->" + (size != nullptr ? std::to_string(*size) : "null");
}

// The first usable address of a list: IPv4 first, then IPv6; loopback never, IPv6 link-local
// only when nothing else is left.
class CAddressChoice
{
public:
    // NI_NUMERICHOST makes getnameinfo format the address without a name lookup. An address it
    // cannot format is passed over.
    void Offer(const sockaddr* address, size_t length)
    {
        char text[64] = {};
        if (address == nullptr || getnameinfo(address, static_cast<int>(length), text, sizeof text,
                                              nullptr, 0, NI_NUMERICHOST) != 0)
            return;
        const std::string_view numeric = text;
        if (address->sa_family == AF_INET && !numeric.starts_with("127.")) {
            if (!m_four)
                m_four = text;
        } else if (address->sa_family == AF_INET6 && numeric != "::1") {
            // Each slot keeps the first address offered, so the order of the system's list decides
            // between equals.
            std::optional<std::string>& slot = numeric.starts_with("fe80") ? m_linkLocal : m_six;
            if (!slot)
                slot = text;
        }
    }
    [[nodiscard]] std::optional<std::string> Best(WORD& family) const
    {
        // The test order here must match the one in the return below, or the family would not
        // belong to the address returned. 0 means there is no address.
        family = m_four ? 4 : (m_six || m_linkLocal) ? 6 : 0;
        return m_four ? m_four : m_six ? m_six : m_linkLocal;
    }

private:
    std::optional<std::string> m_four;
    std::optional<std::string> m_six;
    std::optional<std::string> m_linkLocal;
};

// The machine's address: from its host name, else (a name that only resolves to loopback) from
// its network adapters that are up.
std::optional<std::string> MachineAddress(WORD& family)
{
    family = 0;
    WSADATA data{};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return std::nullopt;
    // Names and adapters use separate choices, so adapters are consulted only if the name gave no
    // usable address, not even a link-local one.
    CAddressChoice byName;
    char host[256] = {};
    addrinfo* list = nullptr;
    if (gethostname(host, sizeof host) == 0 && getaddrinfo(host, nullptr, nullptr, &list) == 0) {
        for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next)
            byName.Offer(entry->ai_addr, entry->ai_addrlen);
        freeaddrinfo(list);
    }
    std::optional<std::string> found = byName.Best(family);
    if (!found) {
        CAddressChoice byAdapter;
        ULONG size = 0;
        std::vector<BYTE> buffer;
        // With no buffer this call just reports the size needed.
        ULONG status = GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, nullptr, &size);
        // The adapter list can grow between the size query and the read, so an overflow is retried
        // with the new size, at most three times.
        for (int attempt = 0; attempt < 3 && status == ERROR_BUFFER_OVERFLOW; ++attempt) {
            buffer.assign(size, 0);
            status =
                GetAdaptersAddresses(AF_UNSPEC, 0, nullptr,
                                     reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data()), &size);
        }
        // An empty buffer means no read took place, even if the size query itself returned
        // success.
        if (status == ERROR_SUCCESS && !buffer.empty()) {
            for (auto* adapter = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data());
                 adapter != nullptr; adapter = adapter->Next) {
                if (adapter->OperStatus != IfOperStatusUp)
                    continue;
                for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress;
                     unicast != nullptr; unicast = unicast->Next)
                    byAdapter.Offer(unicast->Address.lpSockaddr,
                                    static_cast<size_t>(unicast->Address.iSockaddrLength));
            }
        }
        found = byAdapter.Best(family);
    }
    // Pairs with the successful WSAStartup; the code between them has no early return, and one
    // added there would have to clean up too.
    WSACleanup();
    return found;
}

bool OwnerArgumentsValid(WORD form, WORD encoding, const void* reserved)
{
    return form == kForm && encoding == kEncodingUtf8 && reserved == nullptr;
}

} // namespace

extern "C" int WINAPI DHIsValidJobOwnerStringCodeAndLengthW(WORD form, LPCWSTR name, DWORD* problem)
{
    DWORD found = 0;
    // A null name is handled as an empty one.
    const std::u16string_view text = name != nullptr ? name : u"";
    if (text.empty())
        found = 1;
    else if (text.size() > kMaxOwnerUnits)
        found = 2;
    else
        for (const char16_t c : text)
            if (c < 0x20 || c == 0x7F)
                found = 3;
    // Runs after the name checks and overrides them: a wrong form gives problem 1 even for a good
    // name.
    if (form != kForm)
        found = 1;
    if (problem != nullptr)
        *problem = found;
    Note("DHIsValidJobOwnerStringCodeAndLengthW form=" + std::to_string(form) +
         " name=" + Utf8Of(text.data(), text.size()) + " problem=" + std::to_string(found));
    return found == 0 ? 1 : 0;
}

extern "C" int WINAPI DHGetMJCLStringOfJobOwnerFromInputW(WORD form, LPCWSTR name, WORD encoding,
                                                          void* reserved, char* out, WORD* size,
                                                          DWORD* status)
{
    // Read before Answer changes *size, for the record line.
    const WORD before = size != nullptr ? *size : 0;
    const std::u16string_view text = name != nullptr ? name : u"";
    const std::string utf8 = Utf8Of(text.data(), text.size());
    int result = 0;
    // Testing the converted text covers a null name, an empty name and a failed conversion at
    // once.
    if (!OwnerArgumentsValid(form, encoding, reserved) || utf8.empty()) {
        if (status != nullptr)
            *status = 1;
    } else {
        const std::string owner = Encoded(utf8);
        result = Answer(owner, out, size);
        // The length leaves out the terminator while *size includes it: "anna" gives status 4 and
        // size 5. Status 0 with result 0 means the buffer was too small, as opposed to 1 for bad
        // arguments.
        if (status != nullptr)
            *status = result != 0 ? static_cast<DWORD>(owner.size()) : 0;
    }
    Note("DHGetMJCLStringOfJobOwnerFromInputW form=" + std::to_string(form) +
         " encoding=" + std::to_string(encoding) + " name=" + utf8 +
         " size=" + SizeText(before, size) + " result=" + std::to_string(result));
    return result;
}

extern "C" int WINAPI DHGetMJCLStringOfJobOwnerStringFromUserHostName(WORD form, WORD encoding,
                                                                      void* reserved, char* out,
                                                                      WORD* size, DWORD* status)
{
    const WORD before = size != nullptr ? *size : 0;
    int result = 0;
    WCHAR user[UNLEN + 1] = {};
    DWORD userSize = UNLEN + 1;
    WCHAR computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD computerSize = MAX_COMPUTERNAME_LENGTH + 1;
    if (!OwnerArgumentsValid(form, encoding, reserved) || !GetUserNameW(user, &userSize) ||
        !GetComputerNameW(computer, &computerSize)) {
        if (status != nullptr)
            *status = 1;
    } else {
        const std::u16string_view userName = user;
        const std::u16string_view computerName = computer;
        // The parts are encoded separately, so an '@' inside a name becomes "%40" and the joining
        // '@' stays the one separator.
        const std::string owner = Encoded(Utf8Of(userName.data(), userName.size())) + "@" +
                                  Encoded(Utf8Of(computerName.data(), computerName.size()));
        result = Answer(owner, out, size);
        if (status != nullptr)
            *status = result != 0 ? static_cast<DWORD>(owner.size()) : 0;
    }
    Note("DHGetMJCLStringOfJobOwnerStringFromUserHostName form=" + std::to_string(form) +
         " encoding=" + std::to_string(encoding) + " size=" + SizeText(before, size) +
         " result=" + std::to_string(result));
    return result;
}

extern "C" int WINAPI DHGetMJCLStringOfHostAddress(char* out, WORD* size, WORD* status)
{
    const WORD before = size != nullptr ? *size : 0;
    WORD family = 0;
    int result = 0;
    if (const std::optional<std::string> address = MachineAddress(family))
        result = Answer("@HSAD=" + *address, out, size);
    // The family is reported only along with a delivered text; a buffer that is too small gives 0,
    // just as a missing address does.
    if (status != nullptr)
        *status = result != 0 ? family : 0;
    Note("DHGetMJCLStringOfHostAddress size=" + SizeText(before, size) +
         " result=" + std::to_string(result));
    return result;
}

extern "C" int WINAPI DHGetMJCLStringOfNup(WORD pagesPerSheet, char* out, WORD* size)
{
    const WORD before = size != nullptr ? *size : 0;
    int result = 0;
    // A count outside 1 to 32 leaves the buffer and *size untouched.
    if (pagesPerSheet >= 1 && pagesPerSheet <= 32)
        result = Answer("@NUPS=" + std::to_string(pagesPerSheet), out, size);
    Note("DHGetMJCLStringOfNup pages=" + std::to_string(pagesPerSheet) +
         " size=" + SizeText(before, size) + " result=" + std::to_string(result));
    return result;
}

extern "C" DWORD WINAPI DHCallRecord(char* out, DWORD size)
{
    // Held over both the measuring and the copying, so the record cannot grow in between. This
    // call adds no line of its own, so reading does not change the record.
    std::lock_guard guard(RecordLock());
    const std::string& record = Record();
    const DWORD needed = static_cast<DWORD>(record.size() + 1);
    if (out != nullptr && needed <= size)
        std::memcpy(out, record.c_str(), needed);
    return needed;
}

extern "C" void WINAPI DHClearCallRecord()
{
    std::lock_guard guard(RecordLock());
    Record().clear();
}
