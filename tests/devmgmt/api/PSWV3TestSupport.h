// Printers that speak SNMPv3 for the PSW tests: snmpd holds the USM users on a loopback address of
// its own and forwards the printer's subtrees to one snmpsim agent serving the colour data set.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devmgmt/api/PSWRecords.h"
#include "tests/devmgmt/snmp/AgentProcessSupport.h"

namespace NPswV3Test {

// One USM user of an agent, with the codes of PSWSnmpV3Param.
struct CUsmUser
{
    std::string name;
    int32_t level; // 0 noAuthNoPriv, 1 authNoPriv, 2 authPriv
    int32_t auth;  // 1 MD5, 2 SHA
    int32_t priv;  // 1 DES, 2 AES
    std::string auth_phrase;
    std::string priv_phrase;
};

// The caller's record of the user.
inline PSWSnmpV3Param RecordOf(const CUsmUser& user)
{
    PSWSnmpV3Param record{};
    std::strncpy(record.user_name, user.name.c_str(), sizeof record.user_name - 1);
    record.security_level = user.level;
    record.auth_protocol = user.auth;
    record.priv_protocol = user.priv;
    std::strncpy(record.auth_pass_phrase, user.auth_phrase.c_str(),
                 sizeof record.auth_pass_phrase - 1);
    std::strncpy(record.priv_pass_phrase, user.priv_phrase.c_str(),
                 sizeof record.priv_pass_phrase - 1);
    return record;
}

// What one agent's copy of the colour data set says of itself: every agent has its own name and
// its own first input tray, so that a record read from the wrong agent shows.
inline std::string SysNameOf(int agent)
{
    return "selvane-agent" + std::to_string(agent);
}
inline std::string FirstTrayOf(int agent)
{
    return "Tray 1 of agent " + std::to_string(agent);
}

// snmpsim over copies of the colour data set, one per agent, each read with the community
// "colour<agent>", and over the fully equipped data set when it is there, read with "full".
class CColourSims : public NPmsTest::CSnmpSim
{
public:
    CColourSims(const std::string& data_folder, int agents, const std::string& folder)
        : NPmsTest::CSnmpSim(MakeData(data_folder, agents, folder))
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

private:
    static std::string MakeData(const std::string& data_folder, int agents,
                                const std::string& folder)
    {
        std::filesystem::create_directories(folder);
        std::error_code missing;
        std::filesystem::copy_file(data_folder + "/fullcolour.snmprec", folder + "/full.snmprec",
                                   missing);
        const std::string colour_file = data_folder + "/colour.snmprec";
        std::vector<std::string> lines;
        std::ifstream in(colour_file);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        for (int agent = 0; agent < agents; ++agent) {
            std::ofstream out(folder + "/colour" + std::to_string(agent) + ".snmprec");
            for (const std::string& line : lines) {
                if (line.rfind("1.3.6.1.2.1.1.5.0|", 0) == 0)
                    out << "1.3.6.1.2.1.1.5.0|4|" << SysNameOf(agent) << "\n";
                else if (line.rfind("1.3.6.1.2.1.43.8.2.1.13.1.1|", 0) == 0)
                    out << "1.3.6.1.2.1.43.8.2.1.13.1.1|4|" << FirstTrayOf(agent) << "\n";
                else
                    out << line << "\n";
            }
        }
        return folder;
    }
};

// snmpd on address:port() with the engine ID, the users and the community "public" for SNMPv1,
// its own system group and host tables left out: the system group, the Host Resources, the
// Printer MIB and the private arcs come from snmpsim, read with the data community.
class CProxySnmpd : public NPmsTest::CAgentProcess
{
public:
    CProxySnmpd(const std::string& address, const std::string& engine_id,
                const std::string& data_community, uint16_t sim_port,
                const std::vector<CUsmUser>& users)
        : CAgentProcess("snmpd-proxy")
    {
        if (std::system("test -x /usr/sbin/snmpd") != 0)
            return;
        std::ofstream conf(m_folder / "agent.conf");
        conf << "engineID " << engine_id << "\n";
        for (const CUsmUser& user : users) {
            conf << "createUser " << user.name;
            if (user.level > 0)
                conf << (user.auth == 2 ? " SHA " : " MD5 ") << user.auth_phrase;
            if (user.level > 1)
                conf << (user.priv == 2 ? " AES " : " DES ") << user.priv_phrase;
            conf << "\nrouser " << user.name
                 << (user.level == 0   ? " noauth"
                     : user.level == 1 ? " auth"
                                       : " priv")
                 << "\n";
        }
        conf << "rocommunity public 127.0.0.1\nrocommunity6 public ::1\n";
        for (const char* subtree :
             {".1.3.6.1.2.1.1", ".1.3.6.1.2.1.25", ".1.3.6.1.2.1.43", ".1.3.6.1.4.1.32473"})
            conf << "proxy -v 2c -c " << data_community << " -t 2 -r 1 127.0.0.1:" << sim_port
                 << " " << subtree << "\n";
        conf.close();
        // The persistent folder apart from the configuration, which snmpd would overwrite.
        std::filesystem::create_directories(m_folder / "persist");
        std::filesystem::create_directories(m_folder / "mibs");
        const std::string dir = folder();
        const std::string endpoint =
            address.find(':') != std::string::npos ? "udp6:[" + address + "]" : "udp:" + address;
        start_snmpd([&dir, &endpoint](uint16_t port) {
            return "SNMP_PERSISTENT_DIR='" + dir + "/persist' MIBDIRS='" + dir +
                   "/mibs' /usr/sbin/snmpd -Lf '" + dir + "/snmpd.log' -C -c '" + dir +
                   "/agent.conf' -p '" + dir +
                   "/agent.pid' -I "
                   "-system_mib,sysORTable,hrh_storage,hrh_filesys,hrSWInstalledTable,hrSWRunTable,"
                   "hrSWRunPerfTable,hr_system,hr_device,hr_other,hr_proc,hr_network,hr_print,"
                   "hr_disk,hr_partition " +
                   endpoint + ":" + std::to_string(port);
        });
    }
};

} // namespace NPswV3Test
