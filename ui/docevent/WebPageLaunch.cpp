// The web page with the user's name: its address, the user name rules and the shell call.
#include "ui/docevent/WebPageLaunch.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/jobcontrol/JobInfoBlock.h"
#include "core/util/TextConvert.h"
#include "ui/docevent/CDocEvent.h"
#include "platform/WinShell.h"

namespace Qvpf {

namespace {

constexpr uint32_t kAccountFlagCaptured = 0x80000000u; // credentials captured at print time
// Counted in UTF-16 units, so a name field spans 66 bytes of the record.
constexpr size_t kAccountNameChars = 33;

bool IsAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Only `text` is folded to lower case, so `prefix` must be passed in lower case or its capitals
// never match.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// A UTF-16 name of the account record, read only within its field.
std::u16string AccountName(const std::array<BYTE, kAccountRecordSize>& record, size_t offset)
{
    std::u16string name;
    // The loop ends at the first NUL or after 33 units, so a field filled to its end without a NUL
    // still gives a bounded name. The offset passed in must leave 66 bytes of the record after it.
    for (size_t i = 0; i < kAccountNameChars; ++i) {
        char16_t unit = 0;
        // Copied bytewise because the record is a plain byte array with no alignment promised for
        // 16-bit reads.
        std::memcpy(&unit, record.data() + offset + 2 * i, 2);
        if (unit == 0)
            break;
        name.push_back(unit);
    }
    return name;
}

std::u16string PrintingUserName(const JobInfoBlock& info)
{
    // The sources are tried in a fixed order: the popup's owner name wins over the captured or
    // entered one, and the job's own user name serves when there is no account record or none of
    // these flags is set. A flagged name is returned even when empty, with no fall back to the
    // next source; OpenSpecifiedUrl then opens nothing.
    if (std::array<BYTE, kAccountRecordSize> record{}; info.GetAccountRecord(record)) {
        uint32_t flags = 0;
        std::memcpy(&flags, record.data() + AccountRecordOffset::kFlags, 4);
        if ((flags & kAccountFlagPopup) != 0)
            return AccountName(record, AccountRecordOffset::kPopupJobOwnerName);
        if ((flags & (kAccountFlagCaptured | kAccountFlagEnteredOwner)) != 0)
            return AccountName(record, AccountRecordOffset::kJobOwnerName);
    }
    const std::string user = info.GetText(JobInfoId::kUserName);
    return info.IsUtf8() ? Utf8ToWide(user) : AnsiToWide(user);
}

} // namespace

std::string UrlFormEncode(std::string_view text)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // The worst case is three output characters for each input byte, so the string does not grow
    // again in the loop.
    out.reserve(text.size() * 3);
    for (const char c : text) {
        if (IsAsciiAlnum(c)) {
            out.push_back(c);
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            // Plain char may be signed, and a negative value would shift to a negative index into
            // the digits. As unsigned, 0xE9 gives 14 and 9, hence "%E9".
            const auto byte = static_cast<unsigned char>(c);
            out.push_back('%');
            out.push_back(kDigits[byte >> 4]);
            out.push_back(kDigits[byte & 0xF]);
        }
    }
    return out;
}

bool IsWebPageAddress(std::string_view address)
{
    // This covers the whole address, path and query included; the later checks look only at the
    // host and port.
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F)
            return false;
    }
    size_t at = 0;
    if (StartsWithNoCase(address, "http://"))
        at = 7;
    else if (StartsWithNoCase(address, "https://"))
        at = 8;
    else
        return false;
    const size_t end = std::min(address.find_first_of("/?#", at), address.size());
    std::string_view authority = address.substr(at, end - at);
    // User information is dropped up to the last "@", before the search for a colon: in
    // "user:pw@host" the colon would otherwise be taken for the start of the port.
    if (const size_t user = authority.rfind('@'); user != std::string_view::npos)
        authority.remove_prefix(user + 1);
    std::string_view host = authority;
    std::string_view port;
    if (host.starts_with('[')) {
        // `close` is at least 3 when two or more characters stand between the brackets: "[::]" has
        // it at 3 and passes, "[]" has it at 1 and is refused. Colons belong to the host here, so
        // the port is whatever follows the bracket.
        const size_t close = host.find(']');
        if (close == std::string_view::npos || close < 3)
            return false;
        for (const char c : host.substr(1, close - 1)) {
            if (!IsAsciiAlnum(c) && c != ':' && c != '.')
                return false;
        }
        port = host.substr(close + 1);
        host = host.substr(0, close + 1);
    } else {
        // The port keeps its leading colon, so "host:" arrives below as ":" and is refused, while
        // "host" has an empty port and passes. A second colon lands in the port and fails the
        // digit test.
        if (const size_t colon = host.find(':'); colon != std::string_view::npos) {
            port = host.substr(colon);
            host = host.substr(0, colon);
        }
        if (host.empty() || host.front() == '.' || host.front() == '-')
            return false;
        for (const char c : host) {
            if (!IsAsciiAlnum(c) && c != '-' && c != '.')
                return false;
        }
    }
    // Two to six characters mean the colon and one to five digits. After a bracketed host this
    // also refuses text that does not start with a colon.
    if (!port.empty()) {
        if (port.front() != ':' || port.size() < 2 || port.size() > 6)
            return false;
        for (const char c : port.substr(1)) {
            if (c < '0' || c > '9')
                return false;
        }
    }
    return true;
}

bool OpenSpecifiedUrl(CDocEvent& event)
{
    if (event.JobStarted())
        return false;
    CDeviceModelMgr& model = event.Model();
    std::string accounting;
    if (model.GetCurrentOptionString("AccountingSystem", accounting) != S_OK ||
        accounting == "None")
        return false;
    std::string selection;
    if (model.GetCurrentOptionString("AccountIDSelection", selection) != S_OK ||
        selection == "BillingID")
        return false;
    std::string page;
    // The page comes from a setting, so it is checked here before anything is built from it or
    // handed to the shell.
    if (model.GetCurrentOptionString("SpecifyURL", page) != S_OK || !IsWebPageAddress(page))
        return false;
    const std::u16string user = PrintingUserName(event.JobInfo());
    if (user.empty() || user == u"UnknownUser")
        return false;
    // The name is encoded from its UTF-8 bytes, so a letter outside ASCII becomes several escapes:
    // "Jo Ä" gives "Jo+%C3%84".
    const std::string address = page + "?qvid=" + UrlFormEncode(WideToUtf8(user));
    const std::u16string wide = Utf8ToWide(address);
    const HINSTANCE result = ShellExecuteW(nullptr, u"open", wide.c_str(), u"", u"", SW_SHOW);
    // ShellExecuteW returns a number dressed as a handle: above 32 means success, and values up to
    // 32 are error codes.
    return reinterpret_cast<intptr_t>(result) > 32;
}

} // namespace Qvpf
