// Real SNMP agents for the tests: Debian's snmpd and snmpsim, each started on a loopback port of
// its own by the test and stopped by the process id it wrote, never by name.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "devmgmt/net/DataGramSocket.h"

namespace NPmsTest {

// A free UDP port on loopback, as the system hands it out.
inline uint16_t free_port()
{
    DataGramSocket* socket = nullptr;
    if (pmc_create_datagram_socket(IPmcNetworkAddress::EProtocol::IPv4, 0, &socket) != 0)
        return 0;
    const uint16_t port = socket->get_local_address()->get_port();
    socket->destroy();
    return port;
}

// A folder of its own for one agent, removed with it; the agent stopped by its pid file.
class CAgentProcess
{
public:
    CAgentProcess(const CAgentProcess&) = delete;
    CAgentProcess& operator=(const CAgentProcess&) = delete;
    [[nodiscard]] bool installed() const { return m_installed; }
    [[nodiscard]] bool started() const { return m_started; }
    [[nodiscard]] uint16_t port() const { return m_port; }

protected:
    explicit CAgentProcess(const char* name)
    {
        m_folder = std::filesystem::temp_directory_path() /
                   (std::string("qvpf-") + name + "-" +
                    std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(m_folder);
        m_port = free_port();
    }
    ~CAgentProcess()
    {
        const std::string pid_file = (m_folder / "agent.pid").string();
        for (int i = 0;
             m_started && i < 50 && std::system(("test -s '" + pid_file + "'").c_str()) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        (void)std::system(
            ("test -s '" + pid_file + "' && kill \"$(cat '" + pid_file + "')\" > /dev/null 2>&1")
                .c_str());
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    [[nodiscard]] std::string folder() const { return m_folder.string(); }

    // Starts snmpd as a daemon with the command made for a port. snmpd binds its endpoint before
    // it detaches and exits 1 when the port is taken, which happens when another test's socket
    // picked the port free_port() saw free: then it tries a new one.
    void start_snmpd(const std::function<std::string(uint16_t port)>& command_for)
    {
        m_installed = true;
        for (int attempt = 0; attempt < 20 && !m_started; ++attempt) {
            if (attempt > 0)
                m_port = free_port();
            m_started = std::system((command_for(m_port) + " > /dev/null 2>&1").c_str()) == 0;
        }
    }
    // snmpd over the folder's snmpd.conf on 127.0.0.1.
    void start_loopback_snmpd()
    {
        const std::string dir = folder();
        start_snmpd([&dir](uint16_t port) {
            return "SNMP_PERSISTENT_DIR='" + dir + "' /usr/sbin/snmpd -Lf '" + dir +
                   "/snmpd.log' -C -c '" + dir + "/snmpd.conf' -p '" + dir +
                   "/agent.pid' udp:127.0.0.1:" + std::to_string(port);
        });
    }

    std::filesystem::path m_folder;
    uint16_t m_port = 0;
    bool m_installed = false;
    bool m_started = false;
};

// snmpd on 127.0.0.1 with a configuration of the test's own: "public" reads, "private" writes
// sysName.
class CSnmpd : public CAgentProcess
{
public:
    CSnmpd() : CAgentProcess("snmpd")
    {
        if (std::system("test -x /usr/sbin/snmpd") != 0)
            return;
        std::ofstream(m_folder / "snmpd.conf") << "rocommunity public 127.0.0.1\n"
                                                  "rwcommunity private 127.0.0.1 .1.3.6.1.2.1.1.5\n"
                                                  "sysDescr Qvpf test agent\n";
        start_loopback_snmpd();
    }
};

// snmpsim on 127.0.0.1 over the data files of tests/devmgmt/data: each file's name is the
// community that reads it ("public": the printer; "table1000": the benchmark's table).
class CSnmpSim : public CAgentProcess
{
public:
    explicit CSnmpSim(const std::string& data_folder) : CSnmpSim("snmpsim", data_folder)
    {
        start("--logging-method=null");
    }

protected:
    // Copies the data sets into the agent's folder; a subclass adds its own files, then starts.
    CSnmpSim(const char* name, const std::string& data_folder) : CAgentProcess(name)
    {
        m_installed = std::system("test -x /usr/bin/snmpsimd") == 0;
        if (!m_installed)
            return;
        std::filesystem::create_directories(m_folder / "data");
        std::filesystem::create_directories(m_folder / "cache");
        for (const auto& entry : std::filesystem::directory_iterator(data_folder)) {
            if (entry.path().extension() == ".snmprec")
                std::filesystem::copy_file(entry.path(),
                                           m_folder / "data" / entry.path().filename());
        }
    }

    // SNMPv3 needs snmpsim's full architecture (slower than its SNMPv2c one).
    void start(const std::string& options, bool v3 = false)
    {
        if (!m_installed)
            return;
        // As root it runs as nobody, which must write its index (and a log, if asked).
        std::filesystem::permissions(m_folder, std::filesystem::perms::all);
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            if (entry.is_directory())
                std::filesystem::permissions(entry.path(), std::filesystem::perms::all);
        const std::string dir = folder();
        const std::string user = std::system("test \"$(id -u)\" -eq 0") == 0
                                     ? " --process-user=nobody --process-group=nogroup"
                                     : "";
        const std::string command = std::string("/usr/bin/snmpsimd ") +
                                    (v3 ? "" : "--v2c-arch ") + "--data-dir='" + dir +
                                    "/data' --cache-dir='" + dir + "/cache' " + options +
                                    " --agent-udpv4-endpoint=127.0.0.1:" + std::to_string(m_port) +
                                    user + " > /dev/null 2>&1 & echo $! > '" + dir + "/agent.pid'";
        m_started = std::system(command.c_str()) == 0;
    }
};

} // namespace NPmsTest
