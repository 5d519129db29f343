// The SNMPv3 parameters of a handle: the deployment's defaults, the caller's record over them,
// and what happens to the secrets.
#include "devmgmt/api/internal/CPSWPluginUSM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "devmgmt/api/internal/PSWDeployment.h"
#include "devmgmt/snmp/IPmsValue.h"
#include "tests/devmgmt/api/PSWTestSupport.h"
#include "tests/devmgmt/snmp/SwitchAgentSupport.h"

using namespace NPswTest;

namespace {

struct CExpected
{
    int32_t mode;
    std::string user;
    int32_t level, auth, priv;
    std::string auth_phrase, priv_phrase, context;
};

void ExpectParameters(const IPSWPluginUSM& usm, const CExpected& expected)
{
    EXPECT_EQ(usm.get_snmp_mode(), expected.mode);
    EXPECT_EQ(usm.get_user_name(), expected.user);
    EXPECT_EQ(usm.get_security_level(), expected.level);
    EXPECT_EQ(usm.get_auth_protocol(), expected.auth);
    EXPECT_EQ(usm.get_priv_protocol(), expected.priv);
    EXPECT_EQ(usm.get_auth_passphrase(), expected.auth_phrase);
    EXPECT_EQ(usm.get_priv_passphrase(), expected.priv_phrase);
    EXPECT_EQ(usm.get_context_name(), expected.context);
}

bool Holds(const void* memory, size_t size, const char* secret)
{
    const auto* begin = static_cast<const char*>(memory);
    return std::search(begin, begin + size, secret, secret + std::strlen(secret)) != begin + size;
}

} // namespace

TEST(CPSWPluginUSMTest, DefaultsComeFromTheDeploymentFile)
{
    WriteUsualDeployment();
    CPSWPluginUSM usm;
    const CExpected defaults{-1, "Mdrivers", 2, 1, 1, kAuthPhrase, kPrivPhrase, ""};
    ExpectParameters(usm, defaults);
    usm.set_v3_param(0, nullptr);
    ExpectParameters(usm, {0, "Mdrivers", 2, 1, 1, kAuthPhrase, kPrivPhrase, ""});
    char community[256];
    ASSERT_TRUE(psw_default_write_community(community, sizeof community));
    EXPECT_STREQ(community, "cancel-community");
}

TEST(CPSWPluginUSMTest, TheRecordOverridesWhatItSets)
{
    WriteUsualDeployment();
    PSWSnmpV3Param full{};
    std::strcpy(full.user_name, "operator");
    full.security_level = 1;
    full.auth_protocol = 2;
    full.priv_protocol = 0;
    std::strcpy(full.auth_pass_phrase, "caller-auth");
    std::strcpy(full.priv_pass_phrase, "caller-priv");
    std::strcpy(full.context_name, "ctx");
    // Codes out of range set nothing; 0 is a code of its own.
    PSWSnmpV3Param userOnly{};
    std::strcpy(userOnly.user_name, "operator");
    userOnly.security_level = userOnly.auth_protocol = userOnly.priv_protocol = -1;
    const PSWSnmpV3Param zero{};
    PSWSnmpV3Param outOfRange{};
    outOfRange.security_level = 3;
    outOfRange.auth_protocol = -1;
    outOfRange.priv_protocol = 7;
    PSWSnmpV3Param unterminated{};
    std::memset(unterminated.user_name, 'u', sizeof unterminated.user_name);
    std::memset(unterminated.auth_pass_phrase, 'a', sizeof unterminated.auth_pass_phrase);
    unterminated.security_level = unterminated.auth_protocol = unterminated.priv_protocol = 9;
    const struct
    {
        int32_t mode;
        const PSWSnmpV3Param* record;
        CExpected expected;
    } cases[] = {
        {2, &full, {2, "operator", 1, 2, 0, "caller-auth", "caller-priv", "ctx"}},
        {2, &userOnly, {2, "operator", 2, 1, 1, kAuthPhrase, kPrivPhrase, ""}},
        {1, &zero, {1, "Mdrivers", 0, 0, 0, kAuthPhrase, kPrivPhrase, ""}},
        {7, &outOfRange, {-1, "Mdrivers", 2, 1, 1, kAuthPhrase, kPrivPhrase, ""}},
        {-1,
         &unterminated,
         {-1, std::string(63, 'u'), 2, 1, 1, std::string(63, 'a'), kPrivPhrase, ""}},
    };
    CPSWPluginUSM usm;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Each record starts from the defaults, not from the one before.
        usm.set_v3_param(cases[i].mode, cases[i].record);
        ExpectParameters(usm, cases[i].expected);
    }
}

TEST(CPSWPluginUSMTest, MissingOrOverlongSettingsLeaveTheFieldsEmpty)
{
    {
        CPSWPluginUSM usm;
        ExpectParameters(usm, {-1, "", 2, 1, 1, "", "", ""});
    }
    CKeptLog log;
    const std::string tooLong(64, 'k');
    WriteDeployment("[SNMPv3]\r\nUserName=Mdrivers\r\nAuthPassPhrase=" + tooLong +
                    "\r\nPrivPassPhrase=" + std::string(63, 'p') + "\r\n");
    CPSWPluginUSM usm;
    ExpectParameters(usm, {-1, "Mdrivers", 2, 1, 1, "", std::string(63, 'p'), ""});
    EXPECT_TRUE(log.contains("AuthPassPhrase")) << "the setting is named";
    EXPECT_FALSE(log.contains("kkkk")) << "its value is not";
    char community[256] = "x";
    EXPECT_FALSE(psw_default_write_community(community, sizeof community));
    EXPECT_STREQ(community, "");
}

TEST(CPSWPluginUSMTest, SecretsAreWipedWhenTheObjectEnds)
{
    WriteUsualDeployment();
    PSWSnmpV3Param record{};
    std::strcpy(record.priv_pass_phrase, "caller-secret-phrase");
    alignas(CPSWPluginUSM) unsigned char storage[sizeof(CPSWPluginUSM)];
    auto* usm = new (storage) CPSWPluginUSM;
    ASSERT_TRUE(Holds(storage, sizeof storage, kAuthPhrase));
    usm->set_v3_param(2, &record);
    ASSERT_TRUE(Holds(storage, sizeof storage, "caller-secret-phrase"));
    usm->~CPSWPluginUSM();
    EXPECT_FALSE(Holds(storage, sizeof storage, kAuthPhrase));
    EXPECT_FALSE(Holds(storage, sizeof storage, "caller-secret-phrase"));
    EXPECT_FALSE(Holds(storage, sizeof storage, "Mdrivers"));
}

TEST(CPSWPluginUSMTest, SecretsNeverReachTheLog)
{
    // Every category at every level, through discovery and binds in both modes. Whatever
    // SNMPv3 answers, the pass phrases are not in a line.
    WriteUsualDeployment();
    CKeptLog log;
    NPmsTest::CSwitchSnmpAgent agent("127.0.0.51", 161,
                                     {{"1.3.6.1.2.1.1.2.0", kPmsObjectIdType, kModelOid}});
    CHandle handle;
    PSWSnmpV3Param record{};
    std::strcpy(record.auth_pass_phrase, "caller-secret-phrase");
    int32_t count = 0;
    for (const int32_t mode : {0, 2}) {
        (void)PSWFindDeviceSNMPEx(handle.get(), nullptr, kPSWProtocolIPv4, mode, &record, 100, 0,
                                  &count);
        (void)PSWInitDeviceEx(handle.get(), "127.0.0.51", kPSWProtocolIPv4, mode, &record, 100, 0);
        (void)PSWRefreshOptions(handle.get());
    }
    EXPECT_FALSE(log.lines().empty()) << "the log was on";
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find(kAuthPhrase), std::string::npos) << line;
        EXPECT_EQ(line.find(kPrivPhrase), std::string::npos) << line;
        EXPECT_EQ(line.find("caller-secret-phrase"), std::string::npos) << line;
    }
}
