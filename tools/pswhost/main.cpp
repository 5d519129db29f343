// pswhost: finds the family's printers and shows one of them through the PSW interface of the
// printer-management library, loaded as devmgmt.dll.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "tools/pswhost/PswReport.h"

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: pswhost [--community <c>] [--timeout <ms>] [--agent-port <port>] "
                 "discover <address|first-last>\n"
                 "       pswhost [--community <c>] [--timeout <ms>] [--agent-port <port>] "
                 "show <address>\n"
                 "  first-last: a range of at most %u addresses in 127.0.0.0/8\n"
                 "  --timeout: per try, 1 to 60000 ms (default 1000)\n"
                 "  --agent-port: send what goes to port 161 of a loopback address to this\n"
                 "                port instead, where a simulated printer listens\n",
                 QvPswHost::kMaxRange);
    return QvPswHost::kExitUsage;
}

// A whole decimal number within the bounds.
bool ParseNumber(std::string_view text, long long low, long long high, long long* value)
{
    // from_chars takes no leading blank or plus sign and reports overflow as an error; the test of
    // the end refuses trailing text such as "100ms". A number out of bounds is still stored, so
    // the value counts only when the result is true.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && end == text.data() + text.size() && *value >= low &&
           *value <= high;
}

} // namespace

int main(int argc, char** argv)
{
    QvPswHost::CHostOptions options;
    int i = 1;
    // Options come in pairs of name and value, before the command. A last option without a value
    // ends the loop and then fails the count of arguments below.
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        const std::string_view name = argv[i];
        const std::string_view value = argv[i + 1];
        long long number = 0;
        // A known name with an unacceptable value also ends in the last branch and is reported as
        // a bad option. When an option is repeated, the last one wins.
        if (name == "--community" && !value.empty() && value.size() <= 255) {
            options.community = value;
        } else if (name == "--timeout" && ParseNumber(value, 1, 60000, &number)) {
            options.timeoutMs = static_cast<int32_t>(number);
        } else if (name == "--agent-port" && ParseNumber(value, 1, 65535, &number)) {
            options.agentPort = static_cast<uint16_t>(number);
        } else {
            std::fprintf(stderr, "pswhost: bad option %s\n", argv[i]);
            return Usage();
        }
    }
    // Exactly the command and its target must remain: with "--timeout 500 show <address>" argc is
    // 5 and i stops at 3.
    if (i + 2 != argc)
        return Usage();
    const std::string_view command = argv[i];
    // Checked before the library is loaded, so a mistyped command gives the usage text even where
    // the library cannot be loaded.
    if (command != "discover" && command != "show")
        return Usage();
    // As a management program does: the library is loaded, its functions found by name.
    QvPswHost::CPswLibrary library;
    // The library object is local to main and so outlives the call below that uses its exports.
    if (!library.Load(stderr))
        return QvPswHost::kExitFailed;
    if (command == "discover")
        return QvPswHost::Discover(library.Exports(), options, argv[i + 1], stdout, stderr);
    return QvPswHost::Show(library.Exports(), options, argv[i + 1], stdout, stderr);
}
