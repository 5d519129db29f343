// The keys of a handle's SNMPv3 pass phrases through the PSW calls: derived once for the handle's
// parameters, and new parameters taking effect at once.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "devmgmt/api/PSW.h"
#include "devmgmt/api/internal/CPSWPluginUSM.h"
#include "tests/devmgmt/api/PSWTestSupport.h"
#include "tests/devmgmt/api/PSWV3TestSupport.h"

using namespace NPswTest;
using namespace NPswV3Test;

namespace {

// Follows the keys that a handle derives from SNMPv3 pass phrases, using one snmpd agent that
// forwards to snmpsim. The suite starts both processes once, each test sets the configuration and
// port map again, and the first test waits until the agent answers. One test reads the key cache's
// counters after a bind and several reads; the other changes the parameters on a single handle and
// judges by the status codes and device counts whether the new pass phrases were used.
constexpr const char* kAddress = "127.0.0.60";
constexpr int32_t kTimeoutMs = 2000;
constexpr int32_t kRetries = 1;

// Level 2 uses both authentication and privacy, so this user needs two keys.
const CUsmUser kOwner{"owner", 2, 2, 2, "owner-auth-phrase", "owner-priv-phrase"};

// The cache belongs to the handle's context, so the reference must not outlive the handle.
const CPmsKeyCache& KeysOf(const CHandle& handle)
{
    return static_cast<const CPSWPluginUSM*>(handle.context().usm())->key_cache();
}

// One snmpd agent with the owner's user, forwarding to snmpsim's colour printer.
class PSWV3KeyTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_sim = std::make_unique<CColourSims>(
            QVPF_SOURCE_DIR "/tests/devmgmt/data", 1,
            (std::filesystem::temp_directory_path() /
             ("qvpf-v3-keys-" + std::to_string(NPmsTest::free_port())))
                .string());
        // The simulator has to exist first, because the agent is given its port to forward to.
        s_agent = std::make_unique<CProxySnmpd>(kAddress, "qvpfkeys", "colour0", s_sim->port(),
                                                std::vector<CUsmUser>{kOwner});
    }
    static void TearDownTestSuite()
    {
        // The agent goes before the simulator it forwards to.
        s_agent.reset();
        s_sim.reset();
    }
    void SetUp() override
    {
        if (!s_sim->started())
            GTEST_SKIP() << "snmpsim is not installed";
        if (!s_agent->installed())
            GTEST_SKIP() << "snmpd is not installed";
        // A missing program skips the test, but one that is installed and does not start is a
        // failure.
        ASSERT_TRUE(s_agent->started()) << "snmpd did not start";
        WriteUsualDeployment();
        ASSERT_TRUE(QvEmu::MapRemotePort(kAddress, 161, s_agent->port()));
        // The agent and snmpsim take a moment to start.
        if (!s_ready) {
            int32_t code = kPSWTimeout;
            // 240 tries of 250 ms without a retry wait about a minute at most. Any code other than
            // a timeout ends the loop at once.
            for (int i = 0; i < 240 && code == kPSWTimeout; ++i) {
                CHandle handle;
                code = PSWInitDevice(handle.get(), kAddress, kPSWProtocolIPv4, 250, 0);
            }
            // s_ready is set only after this passes, so after a failure the next test waits again.
            ASSERT_EQ(code, 0);
            s_ready = true;
        }
    }

    static inline std::unique_ptr<CColourSims> s_sim;
    static inline std::unique_ptr<CProxySnmpd> s_agent;
    static inline bool s_ready = false;
};

} // namespace

TEST_F(PSWV3KeyTest, ABindTheRefreshAndATableReadDeriveEachKeyOnce)
{
    CHandle handle;
    const PSWSnmpV3Param record = RecordOf(kOwner);
    ASSERT_EQ(
        PSWInitDeviceEx(handle.get(), kAddress, kPSWProtocolIPv4, 2, &record, kTimeoutMs, kRetries),
        0);
    ASSERT_EQ(PSWRefreshOptions(handle.get()), 0);
    ASSERT_EQ(PSWRefreshOptions(handle.get()), 0);
    int32_t trays = 0;
    ASSERT_EQ(PSWGetNumberOfInputTrayInfo(handle.get(), &trays), 0);
    EXPECT_GT(trays, 0);
    char name[kPSWOptionTextSize] = {};
    ASSERT_EQ(PSWGetOptionValueString(handle.get(), "InputTrayName", 0, name), 0);
    EXPECT_STREQ(name, FirstTrayOf(0).c_str()) << "the records were read over SNMPv3";
    // One authentication key and one privacy key, although the bind, two refreshes and the table
    // read all needed them.
    EXPECT_EQ(KeysOf(handle).derived(), 2u);
    // At least the twice twelve readers found both keys.
    EXPECT_GE(KeysOf(handle).reused(), 2u * 24);
}

TEST_F(PSWV3KeyTest, NewParametersTakeEffectAtOnce)
{
    // The wrong phrases are long enough for key derivation to accept, so it is the agent that
    // turns them down.
    CUsmUser wrong_auth = kOwner;
    wrong_auth.auth_phrase = "not-the-auth-phrase";
    CUsmUser wrong_priv = kOwner;
    wrong_priv.priv_phrase = "not-the-priv-phrase";
    const struct
    {
        const char* what;
        bool bind; // else a discovery at the agent's address
        CUsmUser user;
        int32_t code;
        // Compared only in the discovery steps; the bind steps leave it at 0.
        int32_t found;
    } steps[] = {
        {"right bind", true, kOwner, 0, 0},
        {"wrong authentication after a right one", true, wrong_auth, -214, 0},
        {"right after a wrong one", true, kOwner, 0, 0},
        {"the agent drops what it cannot decrypt", true, wrong_priv, -203, 0},
        {"right after a wrong privacy pass phrase", true, kOwner, 0, 0},
        {"discovery with the wrong pass phrase", false, wrong_auth, 0, 0},
        {"discovery with the right one", false, kOwner, 0, 1},
        {"discovery with the wrong one again", false, wrong_auth, 0, 0},
    };
    // One handle serves all the steps on purpose: keys of the step before may still be cached, and
    // a wrong phrase that succeeded, or a right one that failed, would reveal their use.
    CHandle handle;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const PSWSnmpV3Param record = RecordOf(step.user);
        if (step.bind) {
            // With 500 ms and no retry, the step whose request the agent drops costs only that one
            // wait before its -203.
            EXPECT_EQ(PSWInitDeviceEx(handle.get(), kAddress, kPSWProtocolIPv4, 2, &record, 500, 0),
                      step.code);
            if (step.code == 0) {
                EXPECT_EQ(PSWRefreshOptions(handle.get()), 0);
            }
        } else {
            // Discovery with a wrong pass phrase still returns 0 and reports no device, where a
            // bind gives -214. Starting at -1 shows that the count was written.
            int32_t count = -1;
            EXPECT_EQ(PSWFindDeviceSNMPEx(handle.get(), kAddress, kPSWProtocolIPv4, 2, &record, 500,
                                          0, &count),
                      step.code);
            EXPECT_EQ(count, step.found);
        }
    }
}
