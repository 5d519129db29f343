// Shared set-up of the PSW tests: handles, the deployment's configuration file, an agent of the
// printer data sets on the printer's port, a log that keeps every line.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "devmgmt/api/PSW.h"
#include "devmgmt/api/internal/CPSWContext.h"
#include "devmgmt/log/CPmcLogManager.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSock.h"
#include "tests/devmgmt/log/LogTestSupport.h"
#include "tests/devmgmt/snmp/AgentProcessSupport.h"

namespace NPswTest {

// The model of the family, as discovery and the bind know it.
constexpr const char* kModelOid = "1.3.6.1.4.1.32473.2.1.11.93.1.41.1.2";

class CHandle
{
public:
    CHandle() { EXPECT_EQ(PSWInit(&m_handle), 0); }
    ~CHandle() { PSWUnInit(m_handle); }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    PSWHandle get() const { return m_handle; }
    CPSWContext& context() const { return *static_cast<CPSWContext*>(m_handle); }

private:
    PSWHandle m_handle = nullptr;
};

// Writes the deployment's configuration file of the current machine.
inline void WriteDeployment(const std::string& text)
{
    const std::filesystem::path folder = QvEmu::MachineRoot() / "drive_c" / "ProgramData" / "Qvpf";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "devmgmt.ini", std::ios::binary) << text;
}

// The defaults of a deployment, as the tests configure it.
constexpr const char* kAuthPhrase = "Q7w2Er9tY4u1I8o3P6a5";
constexpr const char* kPrivPhrase = "Z3x8C1v6B9n2M5k4L7j0";
inline void WriteUsualDeployment()
{
    WriteDeployment(std::string("[SNMPv3]\r\nUserName=Mdrivers\r\nAuthPassPhrase=") + kAuthPhrase +
                    "\r\nPrivPassPhrase=" + kPrivPhrase +
                    "\r\n[SNMP]\r\nWriteCommunity=cancel-community\r\n");
}

// Every line of every category, at every level, kept while the object lives.
class CKeptLog
{
public:
    CKeptLog() : m_sink("kept")
    {
        CPmcLogManager::instance().reset();
        CPmcLogManager::instance().root()->set_level_mask(kPmcLogAll);
        CPmcLogManager::instance().root()->add_sink(&m_sink);
    }
    ~CKeptLog() { CPmcLogManager::instance().reset(); }
    CKeptLog(const CKeptLog&) = delete;
    CKeptLog& operator=(const CKeptLog&) = delete;
    const std::vector<std::string>& lines() const { return m_sink.lines; }
    bool contains(const std::string& text) const
    {
        for (const std::string& line : m_sink.lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    QvTest::CKeepingSink m_sink;
};

// snmpsim over the data sets, shared by the tests of a suite; each test maps the printer's port
// 161 on 127.0.0.1 to it (the map goes with each test's machine).
class CDataSetAgentTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_agent = std::make_unique<NPmsTest::CSnmpSim>(QVPF_SOURCE_DIR "/tests/devmgmt/data");
        s_ready = false;
    }
    static void TearDownTestSuite() { s_agent.reset(); }
    void SetUp() override
    {
        if (!s_agent->started())
            GTEST_SKIP() << "snmpsim is not installed";
        ASSERT_TRUE(QvEmu::MapRemotePort("127.0.0.1", 161, s_agent->port()));
    }

    // Binds the handle to the data set of the community, waiting for the agent's start.
    static int32_t Bind(PSWHandle handle, const char* community)
    {
        EXPECT_EQ(PSWCommandString(handle, "CmdSetCommunityGetOption", community), 0);
        int32_t code = kPSWTimeout;
        for (int i = 0; i < (s_ready ? 1 : 60) && code == kPSWTimeout; ++i)
            code = PSWInitDevice(handle, "127.0.0.1", kPSWProtocolIPv4, 300, 1);
        s_ready = s_ready || code != kPSWTimeout;
        return code;
    }

    static inline std::unique_ptr<NPmsTest::CSnmpSim> s_agent;
    static inline bool s_ready = false;
};

} // namespace NPswTest
