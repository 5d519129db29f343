// Community and USM targets: defaults, copies, equality and faces.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devmgmt/snmp/CPmsTarget.h"
#include "devmgmt/net/CPmcNetworkAddress.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "tests/devmgmt/snmp/PmsTestSupport.h"

using namespace NPmsTest;

namespace {

// A loopback address of port 161.
std::unique_ptr<IPmcNetworkAddress> loopback()
{
    // The address object is freed by plain delete through unique_ptr, not by release() as OIDs and
    // values are. Its set_address returns 0 on success.
    IPmcNetworkAddress* address = pmc_create_network_address(nullptr);
    EXPECT_EQ(address->set_address("127.0.0.1", IPmcNetworkAddress::EProtocol::IPv4, 161), 0);
    return std::unique_ptr<IPmcNetworkAddress>(address);
}

} // namespace

TEST(CPmsTargetTest, NewCommunityTargetHasTheDefaults)
{
    Owned<CPmsCommunityTarget> target(pms_create_community_target(nullptr));
    // Version and timeout start at -1 because 0 is a real version number: it stands for SNMP
    // version 1.
    EXPECT_EQ(target->get_version(), -1);
    EXPECT_EQ(target->get_timeout(), -1);
    EXPECT_EQ(target->get_retries(), 0);
    EXPECT_EQ(target->get_max_message_size(), 0u);
    EXPECT_EQ(target->get_local_port(), 0);
    EXPECT_EQ(target->get_address(), nullptr);
    // A new target has a null community, not an empty string, so readers must check it before use
    // as text.
    EXPECT_EQ(target->get_community(), nullptr);
    EXPECT_EQ(target->security_kind(), kPmsSecurityCommunity);

    int32_t err = 0;
    // This factory picks the target kind by number and knows 0 as community. Number 1 is refused
    // although USM targets exist; the tests make those with pms_create_usm_target.
    EXPECT_EQ(pms_create_target(1, &err), nullptr);
    EXPECT_EQ(err, kPmsBadArgument);
    Owned<IPmsSnmpTarget> made(pms_create_target(0, &err));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->security_kind(), kPmsSecurityCommunity);
}

TEST(CPmsTargetTest, CommunityEqualityIgnoresTheCommonPart)
{
    Owned<CPmsCommunityTarget> a(pms_create_community_target(nullptr));
    Owned<CPmsCommunityTarget> b(pms_create_community_target(nullptr));
    EXPECT_TRUE(a->equals(b.get())); // both without community
    ASSERT_EQ(a->set_community("public"), kPmsOk);
    EXPECT_FALSE(a->equals(b.get()));
    ASSERT_EQ(b->set_community("public"), kPmsOk);
    // The temporary address dies at the end of this statement. That is fine because the target
    // stores a copy of its own.
    ASSERT_EQ(b->set_address(loopback().get()), kPmsOk);
    b->set_version(1);
    b->set_timeout(500);
    // Only b has an address, a version and a timeout, yet the targets are equal: the community
    // string alone decides.
    EXPECT_TRUE(a->equals(b.get()));
    Owned<CPmsUsmTarget> usm(pms_create_usm_target(nullptr));
    // A target of the other kind, like null, compares unequal instead of raising an error.
    EXPECT_FALSE(a->equals(usm.get()));
    EXPECT_FALSE(a->equals(nullptr));
    a->clear();
    EXPECT_EQ(a->get_community(), nullptr);
}

TEST(CPmsTargetTest, CloneCopiesTheAddressObject)
{
    Owned<CPmsCommunityTarget> target(pms_create_community_target(nullptr));
    const auto address = loopback();
    ASSERT_EQ(target->set_address(address.get()), kPmsOk);
    ASSERT_NE(target->get_address(), nullptr);
    // The target holds a different object from the one passed in, so the caller keeps ownership of
    // its address.
    EXPECT_NE(target->get_address(), address.get());
    // The numbers are all different, so a clone that mixed up two fields would show.
    target->set_version(0);
    target->set_timeout(1000);
    target->set_retries(2);
    target->set_max_message_size(1400);
    target->set_local_port(5000);
    ASSERT_EQ(target->set_community("private"), kPmsOk);

    int32_t err = 1;
    Owned<IPmsSnmpTarget> copy(target->clone(&err));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_version(), 0);
    EXPECT_EQ(copy->get_timeout(), 1000);
    EXPECT_EQ(copy->get_retries(), 2);
    EXPECT_EQ(copy->get_max_message_size(), 1400u);
    EXPECT_EQ(copy->get_local_port(), 5000);
    ASSERT_NE(copy->get_address(), nullptr);
    // The clone copies the address once more; sharing the pointer would have two targets free one
    // object.
    EXPECT_NE(copy->get_address(), target->get_address());
    EXPECT_STREQ(copy->get_address()->get_text(), "127.0.0.1");
    EXPECT_EQ(copy->get_address()->get_port(), 161);
    // This equality looks at the community alone and proves nothing about the other fields, which
    // is why they are checked one by one above.
    EXPECT_TRUE(copy->equals(target.get()));
    // A null address is accepted and removes the stored one.
    ASSERT_EQ(target->set_address(nullptr), kPmsOk);
    EXPECT_EQ(target->get_address(), nullptr);
}

TEST(CPmsTargetTest, AssignFromTheOtherKindCopiesTheCommonPartFirst)
{
    Owned<CPmsCommunityTarget> community(pms_create_community_target(nullptr));
    ASSERT_EQ(community->set_community("public"), kPmsOk);
    Owned<CPmsUsmTarget> usm(pms_create_usm_target(nullptr));
    usm->set_version(2);
    usm->set_retries(4);
    // The call fails but is not without effect: version 2 and retries 4 have already been taken
    // over, while the community stays "public". A caller must not assume that a failed assign left
    // the target unchanged.
    EXPECT_EQ(community->assign(usm.get()), kPmsBadArgument);
    EXPECT_EQ(community->get_version(), 2);
    EXPECT_EQ(community->get_retries(), 4);
    EXPECT_STREQ(community->get_community(), "public");
    EXPECT_EQ(community->assign(nullptr), kPmsBadArgument);
}

TEST(CPmsTargetTest, FacesBelongToTheirKind)
{
    Owned<CPmsCommunityTarget> community(pms_create_community_target(nullptr));
    Owned<CPmsUsmTarget> usm(pms_create_usm_target(nullptr));
    // Both kinds answer face 1. Face 2 is answered by the community target but not by the USM one,
    // and face 4 the other way round.
    const struct
    {
        IPmsSnmpTarget* target;
        uint32_t id;
        bool answered;
    } cases[] = {
        {community.get(), 0, true}, {community.get(), 1, true},  {community.get(), 2, true},
        {community.get(), 3, true}, {community.get(), 4, false}, {community.get(), 6, false},
        {usm.get(), 1, true},       {usm.get(), 2, false},       {usm.get(), 4, true},
        {usm.get(), 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The pointer starts as non-null on purpose. A refused face must be seen to write null,
        // otherwise an untouched pointer would pass as an answer.
        void* part = reinterpret_cast<void*>(1);
        c.target->query_face(c.id, &part);
        EXPECT_EQ(part != nullptr, c.answered);
    }
}

TEST(CPmsTargetTest, UsmFieldsAndEquality)
{
    Owned<CPmsUsmTarget> usm(pms_create_usm_target(nullptr));
    // Thirty-two characters are the longest user name accepted. The 33-character name is refused
    // and leaves the old one in place.
    const std::string name32(32, 'u');
    ASSERT_EQ(usm->set_user_name(name32.c_str()), kPmsOk);
    EXPECT_EQ(usm->set_user_name(std::string(33, 'v').c_str()), kPmsBadArgument);
    EXPECT_EQ(usm->get_user_name(), name32);
    // Null clears the name, which then reads as an empty string and not as null.
    ASSERT_EQ(usm->set_user_name(nullptr), kPmsOk);
    EXPECT_STREQ(usm->get_user_name(), "");

    const uint8_t engine[3] = {0x80, 0x00, 0x1F};
    ASSERT_EQ(usm->set_engine_id(engine, 3), kPmsOk);
    EXPECT_EQ(usm->get_engine_id().length(), 3u);
    // A length of 0 clears the engine ID even though the pointer is valid.
    ASSERT_EQ(usm->set_engine_id(engine, 0), kPmsOk);
    EXPECT_EQ(usm->get_engine_id().length(), 0u);

    ASSERT_EQ(usm->set_user_name("admin"), kPmsOk);
    ASSERT_EQ(usm->set_security_level(3), kPmsOk);
    ASSERT_EQ(usm->set_auth_protocol(1), kPmsOk);
    ASSERT_EQ(usm->set_priv_protocol(2), kPmsOk);
    ASSERT_EQ(usm->set_auth_pass_phrase("auth-phrase"), kPmsOk);
    ASSERT_EQ(usm->set_priv_pass_phrase("priv-phrase"), kPmsOk);
    ASSERT_EQ(usm->set_context_name(nullptr), kPmsOk);
    ASSERT_EQ(usm->set_engine_id(engine, 3), kPmsOk);

    int32_t err = 1;
    Owned<IPmsSnmpTarget> copy(usm->clone(&err));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->equals(usm.get()));
    void* part = nullptr;
    // The clone comes back as the general target type, and this face gives access to its USM part.
    // The pointer still belongs to copy, so it is not released separately.
    copy->query_face(kPmsTargetFaceUsm, &part);
    auto* copied = static_cast<CPmsUsmTarget*>(part);
    EXPECT_STREQ(copied->get_priv_pass_phrase(), "priv-phrase");
    EXPECT_EQ(copied->get_engine_id().length(), 3u);
    // The engine ID takes no part in equality; the pass phrases do.
    ASSERT_EQ(copied->set_engine_id(nullptr, 0), kPmsOk);
    EXPECT_TRUE(copy->equals(usm.get()));
    // One differing pass phrase is enough to break equality, although user name, level and
    // protocols still match.
    ASSERT_EQ(copied->set_auth_pass_phrase("other"), kPmsOk);
    EXPECT_FALSE(copy->equals(usm.get()));
}

TEST(CPmsTargetTest, ReplacedSecretsAreWipedInPlace)
{
    // A shorter text reuses the block: nothing of the old one may stay behind the new end.
    const std::string secret = "old-secret-0123456789"; // fits a user name too
    using Setter = int32_t (CPmsUsmTarget::*)(const char*);
    using Getter = const char* (CPmsUsmTarget::*)() const;
    // Member pointers let one loop run the same steps over four setter and getter pairs, so a new
    // secret field needs just one more row.
    const struct
    {
        const char* what;
        Setter set;
        Getter get;
    } fields[] = {
        {"user name", &CPmsUsmTarget::set_user_name, &CPmsUsmTarget::get_user_name},
        {"auth", &CPmsUsmTarget::set_auth_pass_phrase, &CPmsUsmTarget::get_auth_pass_phrase},
        {"priv", &CPmsUsmTarget::set_priv_pass_phrase, &CPmsUsmTarget::get_priv_pass_phrase},
        {"context", &CPmsUsmTarget::set_context_name, &CPmsUsmTarget::get_context_name},
    };
    // Reads the full 21 bytes of the old secret and ignores the terminator, so it can see what
    // lies behind a shorter text. It may be used only while the block is known to be the old one.
    auto holds = [&](const char* block) {
        return std::string(block, secret.size()).find("0123456789") != std::string::npos;
    };
    for (const auto& field : fields) {
        SCOPED_TRACE(field.what);
        Owned<CPmsUsmTarget> target(pms_create_usm_target(nullptr));
        CPmsUsmTarget& t = *target;
        ASSERT_EQ((t.*field.set)(secret.c_str()), kPmsOk);
        const char* block = (t.*field.get)();
        // Shows that the search finds the digits while they are there; without this a later false
        // would mean little.
        ASSERT_TRUE(holds(block));
        // The new text taken from inside the old one is copied before the old is wiped.
        ASSERT_EQ((t.*field.set)(block + 4), kPmsOk);
        // Skipping the four characters of "old-" leaves 17, with the digits now at offsets 7 to
        // 16.
        EXPECT_STREQ((t.*field.get)(), "secret-0123456789");
        ASSERT_EQ((t.*field.set)("new"), kPmsOk);
        // This must stop the test before block is read again: had the setter moved the text, block
        // would point to freed memory.
        ASSERT_EQ((t.*field.get)(), block) << "the block is reused";
        EXPECT_STREQ(block, "new");
        // "new" and its terminator cover offsets 0 to 3, so without a wipe the digits from offset
        // 7 on would still be found.
        EXPECT_FALSE(holds(block));

        // Assign from a target with a shorter text, likewise.
        ASSERT_EQ((t.*field.set)(secret.c_str()), kPmsOk);
        // The pointer is fetched again, since setting the longer text may have moved the block.
        const char* again = (t.*field.get)();
        Owned<CPmsUsmTarget> shorter(pms_create_usm_target(nullptr));
        ASSERT_EQ(((*shorter).*field.set)("tiny"), kPmsOk);
        ASSERT_EQ(t.assign(shorter.get()), kPmsOk);
        // Assign, too, must keep the block, and again this is checked before the old pointer is
        // read.
        ASSERT_EQ((t.*field.get)(), again);
        EXPECT_STREQ(again, "tiny");
        EXPECT_FALSE(holds(again));
    }
}
