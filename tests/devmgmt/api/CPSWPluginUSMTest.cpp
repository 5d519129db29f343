// The SNMPv3 parameters of a handle: the deployment's defaults, the caller's record over them,
// and what happens to the secrets.
#include "devmgmt/api/internal/CPSWPluginUSM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "devmgmt/api/internal/PSWDeployment.h"
#include "devmgmt/snmp/CPmcGetData.h"
#include "devmgmt/snmp/IPmsValue.h"
#include "tests/devmgmt/snmp/PmsTestSupport.h"
#include "tests/devmgmt/api/PSWTestSupport.h"
#include "tests/devmgmt/snmp/SwitchAgentSupport.h"

using namespace NPswTest;

namespace {

// Members stand in the order in which the test tables list them, so a case can be written as one
// brace list.
struct CExpected
{
    int32_t mode;
    std::string user;
    int32_t level, auth, priv;
    std::string auth_phrase, priv_phrase, context;
};

// Reads through the interface rather than the class. The expected texts are std::string, so the
// comparison is by content and not by pointer.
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

// Searches raw bytes, so zero bytes in the storage or in a binary key do not end the search early.
// An empty secret would count as held in any non-empty memory, so callers must make sure that what
// they look for is not empty.
bool Holds(const void* memory, size_t size, std::string_view secret)
{
    const auto* begin = static_cast<const char*>(memory);
    return std::search(begin, begin + size, secret.begin(), secret.end()) != begin + size;
}

// The record starts zeroed, which leaves the context name empty. The phrases are copied without a
// length check and must fit their fields with the terminator.
PSWSnmpV3Param AuthPrivRecord(const char* auth_phrase, const char* priv_phrase)
{
    PSWSnmpV3Param record{};
    std::strcpy(record.user_name, "operator");
    record.security_level = 2;
    record.auth_protocol = 2;
    record.priv_protocol = 2;
    std::strcpy(record.auth_pass_phrase, auth_phrase);
    std::strcpy(record.priv_pass_phrase, priv_phrase);
    return record;
}

// Both keys of the plug-in's pass phrases, as its cache holds them after a request made from its
// texts, sent where nobody answers (the keys are derived before anything is sent); empty when
// not there.
std::pair<std::string, std::string> DeriveKeys(const CPSWPluginUSM& usm)
{
    const PmcUsmData data{usm.get_user_name(),       usm.get_security_level(),
                          usm.get_auth_protocol(),   usm.get_priv_protocol(),
                          usm.get_auth_passphrase(), usm.get_priv_passphrase(),
                          usm.get_context_name()};
    NPmsTest::Owned<CPmcGetData> get(pmc_create_get_data());
    char text[64] = {};
    // The port is a free one, so the request below is expected to fail and its result is ignored;
    // what counts is the key derivation on the way. If the set-up itself fails, both returned keys
    // are empty and the caller's size checks stop the test.
    if (get->init("127.0.0.1", IPmcNetworkAddress::EProtocol::IPv4, NPmsTest::free_port(), 2, &data,
                  100, 0, 0) != 0 ||
        get->add_oid_string("1.3.6.1.2.1.1.1", true) != 0)
        return {};
    (void)get->get_string(text, sizeof text);
    // Looks a key up by protocol and phrase, without deriving it. The length is passed to the
    // string explicitly because a key may contain zero bytes.
    auto key_of = [&usm](const char* phrase) {
        uint8_t key[CPmsKeyCache::kMaxKey] = {};
        size_t length = 0;
        if (!usm.key_cache().find(usm.get_auth_protocol(), phrase, key, &length))
            return std::string();
        return std::string(reinterpret_cast<const char*>(key), length);
    };
    return {key_of(usm.get_auth_passphrase()), key_of(usm.get_priv_passphrase())};
}

} // namespace

TEST(CPSWPluginUSMTest, DefaultsComeFromTheDeploymentFile)
{
    WriteUsualDeployment();
    CPSWPluginUSM usm;
    const CExpected defaults{-1, "Mdrivers", 2, 1, 1, kAuthPhrase, kPrivPhrase, ""};
    ExpectParameters(usm, defaults);
    // A null record changes the mode alone: it goes from -1 to 0 and the deployment's values stay.
    usm.set_v3_param(0, nullptr);
    ExpectParameters(usm, {0, "Mdrivers", 2, 1, 1, kAuthPhrase, kPrivPhrase, ""});
    char community[256];
    ASSERT_TRUE(psw_default_write_community(community, sizeof community));
    EXPECT_STREQ(community, "cancel-community");
}

// Texts and codes follow different rules. An empty text in the record keeps the deployment's
// value, while a code counts whenever it is in range, 0 included. So the all-zero record keeps the
// user name and both phrases but turns level and protocols from 2, 1, 1 to 0, 0, 0.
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
    // Needed because the zeroed record would otherwise override the three codes with 0.
    userOnly.security_level = userOnly.auth_protocol = userOnly.priv_protocol = -1;
    const PSWSnmpV3Param zero{};
    PSWSnmpV3Param outOfRange{};
    // None of these three codes is accepted, so 2, 1, 1 remain. The mode 7 passed with this record
    // is out of range too and is stored as -1.
    outOfRange.security_level = 3;
    outOfRange.auth_protocol = -1;
    outOfRange.priv_protocol = 7;
    PSWSnmpV3Param unterminated{};
    // Fills the whole array and leaves no terminator. The expected text is 63 characters, so the
    // copy has to stop by the size of the field and not by looking for a zero.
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
    // One object serves all cases, so a leftover would show: the first case sets the context
    // "ctx", and the second expects it empty again.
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
        // Made before this test writes a deployment: the texts are empty, while level and
        // protocols are still 2, 1, 1 and so do not depend on the file.
        ExpectParameters(usm, {-1, "", 2, 1, 1, "", "", ""});
    }
    CKeptLog log;
    // One character more than fits. The phrase is dropped whole, not cut to 63, whereas the
    // privacy phrase of exactly 63 characters is kept.
    const std::string tooLong(64, 'k');
    WriteDeployment("[SNMPv3]\r\nUserName=Mdrivers\r\nAuthPassPhrase=" + tooLong +
                    "\r\nPrivPassPhrase=" + std::string(63, 'p') + "\r\n");
    CPSWPluginUSM usm;
    ExpectParameters(usm, {-1, "Mdrivers", 2, 1, 1, "", std::string(63, 'p'), ""});
    EXPECT_TRUE(log.contains("AuthPassPhrase")) << "the setting is named";
    EXPECT_FALSE(log.contains("kkkk")) << "its value is not";
    // Starts as "x" so that the empty text below shows the buffer is cleared even when the
    // function returns false.
    char community[256] = "x";
    EXPECT_FALSE(psw_default_write_community(community, sizeof community));
    EXPECT_STREQ(community, "");
}

TEST(CPSWPluginUSMTest, SecretsAreWipedWhenTheObjectEnds)
{
    WriteUsualDeployment();
    PSWSnmpV3Param record{};
    std::strcpy(record.priv_pass_phrase, "caller-secret-phrase");
    // The object is built in a local buffer that outlives it, so the bytes can still be examined
    // after the explicit destructor call. The alignment is required for the placement new.
    alignas(CPSWPluginUSM) unsigned char storage[sizeof(CPSWPluginUSM)];
    auto* usm = new (storage) CPSWPluginUSM;
    // Shows that the search does find the phrase while the object lives; without this the checks
    // after the destructor could pass for the wrong reason.
    ASSERT_TRUE(Holds(storage, sizeof storage, kAuthPhrase));
    // The record sets just the privacy phrase, so the deployment's authentication phrase and user
    // name are still in the object when it ends.
    usm->set_v3_param(2, &record);
    ASSERT_TRUE(Holds(storage, sizeof storage, "caller-secret-phrase"));
    usm->~CPSWPluginUSM();
    EXPECT_FALSE(Holds(storage, sizeof storage, kAuthPhrase));
    EXPECT_FALSE(Holds(storage, sizeof storage, "caller-secret-phrase"));
    EXPECT_FALSE(Holds(storage, sizeof storage, "Mdrivers"));
}

// Follows the derived() counter and the object's raw bytes together: the counter shows when keys
// are computed, the bytes show whether old ones remain.
TEST(CPSWPluginUSMTest, KeysAreKeptUntilThePassPhrasesAreReplacedAndThenWiped)
{
    WriteUsualDeployment();
    alignas(CPSWPluginUSM) unsigned char storage[sizeof(CPSWPluginUSM)];
    auto* usm = new (storage) CPSWPluginUSM;
    const PSWSnmpV3Param first = AuthPrivRecord("first-auth-phrase", "first-priv-phrase");
    usm->set_v3_param(2, &first);
    const auto [auth_key, priv_key] = DeriveKeys(*usm);
    ASSERT_EQ(auth_key.size(), 20u); // SHA1
    // An empty key would make the later searches meaningless, since an empty text is found
    // everywhere.
    ASSERT_FALSE(priv_key.empty());
    // The second request takes both keys from the cache, so the counter stays at 2.
    EXPECT_EQ(DeriveKeys(*usm), std::make_pair(auth_key, priv_key));
    EXPECT_EQ(usm->key_cache().derived(), 2u) << "each key derived once";
    ASSERT_TRUE(Holds(storage, sizeof storage, auth_key));
    ASSERT_TRUE(Holds(storage, sizeof storage, priv_key));

    // New parameters: the old pass phrases and their keys are gone, the new ones derived anew.
    const PSWSnmpV3Param second = AuthPrivRecord("second-auth-phrase", "second-priv-phrase");
    usm->set_v3_param(2, &second);
    // Checked before new keys are derived, so it is set_v3_param itself that must remove the old
    // ones, not a later overwrite.
    for (const std::string_view old :
         {std::string_view(auth_key), std::string_view(priv_key),
          std::string_view("first-auth-phrase"), std::string_view("first-priv-phrase")})
        EXPECT_FALSE(Holds(storage, sizeof storage, old));
    const auto [new_auth, new_priv] = DeriveKeys(*usm);
    EXPECT_NE(new_auth, auth_key);
    EXPECT_NE(new_priv, priv_key);
    // The counter runs on across the change of parameters: 2 for the first pair of phrases and 2
    // for the second.
    EXPECT_EQ(usm->key_cache().derived(), 4u);
    ASSERT_TRUE(Holds(storage, sizeof storage, new_auth));

    usm->~CPSWPluginUSM();
    EXPECT_FALSE(Holds(storage, sizeof storage, new_auth));
    EXPECT_FALSE(Holds(storage, sizeof storage, new_priv));
    EXPECT_FALSE(Holds(storage, sizeof storage, "second-auth-phrase"));
}

TEST(CPSWPluginUSMTest, SecretsNeverReachTheLog)
{
    // Every category at every level, through discovery and binds in both modes. Whatever
    // SNMPv3 answers, the pass phrases are not in a line.
    WriteUsualDeployment();
    // Created before the handle, so lines written while the handle is made are kept as well.
    CKeptLog log;
    NPmsTest::CSwitchSnmpAgent agent("127.0.0.51", 161,
                                     {{"1.3.6.1.2.1.1.2.0", kPmsObjectIdType, kModelOid}});
    CHandle handle;
    PSWSnmpV3Param record{};
    // Just the authentication phrase comes from the caller, so the deployment's privacy phrase is
    // used beside it and both kinds of secret are in play.
    std::strcpy(record.auth_pass_phrase, "caller-secret-phrase");
    int32_t count = 0;
    for (const int32_t mode : {0, 2}) {
        (void)PSWFindDeviceSNMPEx(handle.get(), nullptr, kPSWProtocolIPv4, mode, &record, 100, 0,
                                  &count);
        (void)PSWInitDeviceEx(handle.get(), "127.0.0.51", kPSWProtocolIPv4, mode, &record, 100, 0);
        (void)PSWRefreshOptions(handle.get());
    }
    // With no lines at all the loop below would check nothing and the test would pass.
    EXPECT_FALSE(log.lines().empty()) << "the log was on";
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(line.find(kAuthPhrase), std::string::npos) << line;
        EXPECT_EQ(line.find(kPrivPhrase), std::string::npos) << line;
        EXPECT_EQ(line.find("caller-secret-phrase"), std::string::npos) << line;
    }
}
