// Counting the socket layer's datagrams and sockets from its log lines, for the SNMP benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "devmgmt/log/CPmcLogManager.h"
#include "devmgmt/log/IPmcLogSink.h"

namespace QvBench {

// One line per datagram sent, one per socket opened.
class CCountingSink : public IPmcLogSink
{
public:
    int32_t query_interface(const char*, void**) override { return -4; }
    const char* kind_name() const override { return "counting"; }
    const char* display_name() const override { return "bench"; }
    int32_t write(const char* line) override
    {
        const std::string text(line);
        sent += text.find("[DataGramSocket::send] send packet.") != std::string::npos;
        opened += text.find("create socket. id:") != std::string::npos;
        return 0;
    }
    long sent = 0;
    long opened = 0;
};

// The datagrams sent and sockets opened by what `calls` does.
template <class Calls>
std::pair<long, long> CountSocketTraffic(Calls calls)
{
    CCountingSink sink;
    // Handles fetch their category again after a reset, and so find this one.
    CPmcLogManager::instance().reset();
    IPmcLogCategory* socket = CPmcLogManager::instance().create_category("socket", &sink);
    (void)socket->set_level_mask(kPmcLogAll);
    (void)socket->set_format_flags(0);
    calls();
    CPmcLogManager::instance().reset();
    return {sink.sent, sink.opened};
}

} // namespace QvBench
