// UUID creation, its text form and the injectable source.
#include "platform/WinRpc.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/WinCom.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuRpc.h"

namespace {

// All sixteen bytes differ, so swapped fields or a wrong byte order would change the text.
constexpr GUID kSample = {
    0x00112233, 0x4455, 0x6677, {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}};

std::u16string ToText(const GUID& guid)
{
    RPC_WSTR text = nullptr;
    EXPECT_EQ(UuidToStringW(&guid, &text), RPC_S_OK);
    // Copied before the release below, because the string belongs to the RPC runtime.
    // RpcStringFreeW also sets the pointer to null.
    std::u16string result = text;
    EXPECT_EQ(RpcStringFreeW(&text), RPC_S_OK);
    EXPECT_EQ(text, nullptr);
    return result;
}

} // namespace

TEST(RpcTest, NewUuidsAreRandomVersion4)
{
    UUID a{}, b{};
    ASSERT_EQ(UuidCreate(&a), RPC_S_OK);
    ASSERT_EQ(UuidCreate(&b), RPC_S_OK);
    EXPECT_FALSE(a == b);
    for (const UUID& u : {a, b}) {
        // The top four bits of Data3 hold the version.
        EXPECT_EQ(u.Data3 >> 12, 4);
        // The top two bits of this byte hold the variant and must be binary 10, so it lies between
        // 80 and BF.
        EXPECT_EQ(u.Data4[0] & 0xC0, 0x80);
    }
}

TEST(RpcTest, TextFormRoundTrips)
{
    EXPECT_EQ(ToText(kSample), u"00112233-4455-6677-8899-aabbccddeeff");
    // Kept in a string object because UuidFromStringW takes a pointer to non-const text. Upper
    // case is read, although ToText gives lower case.
    std::u16string upper = u"00112233-4455-6677-8899-AABBCCDDEEFF";
    UUID parsed{};
    ASSERT_EQ(UuidFromStringW(upper.data(), &parsed), RPC_S_OK);
    EXPECT_TRUE(parsed == kSample);

    UUID made{};
    ASSERT_EQ(UuidCreate(&made), RPC_S_OK);
    std::u16string text = ToText(made);
    ASSERT_EQ(UuidFromStringW(text.data(), &parsed), RPC_S_OK);
    EXPECT_TRUE(parsed == made);

    // A null string is not an error and yields the UUID of all zeros.
    ASSERT_EQ(UuidFromStringW(nullptr, &parsed), RPC_S_OK);
    EXPECT_TRUE(parsed == GUID{});
}

TEST(RpcTest, MalformedTextIsRefused)
{
    // One fault per row: empty, a digit short, a digit over, braces, an underscore, a letter
    // beyond f, a misplaced hyphen.
    const char16_t* cases[] = {
        u"",
        u"00112233-4455-6677-8899-aabbccddeef",
        u"00112233-4455-6677-8899-aabbccddeeff0",
        u"{00112233-4455-6677-8899-aabbccddeeff}",
        u"00112233-4455-6677-8899_aabbccddeeff",
        u"0011223g-4455-6677-8899-aabbccddeeff",
        u"00112233-4455-6677-88-99aabbccddeeff",
    };
    for (const char16_t* c : cases) {
        std::u16string text = c;
        // Preset to a known value, because a refused text must leave the output untouched.
        UUID parsed = kSample;
        EXPECT_EQ(UuidFromStringW(text.data(), &parsed), RPC_S_INVALID_STRING_UUID);
        EXPECT_TRUE(parsed == kSample);
    }
}

TEST(RpcTest, InjectedSourceFeedsUuidCreateAndCoCreateGuid)
{
    DWORD next = 1;
    // The source refers to the local counter, so it must not outlive this test. The fresh machine
    // below removes it.
    QvEmu::SetGuidSource([&next] { return GUID{next++, 0, 0, {}}; });
    UUID uuid{};
    GUID guid{};
    ASSERT_EQ(UuidCreate(&uuid), RPC_S_OK);
    ASSERT_EQ(CoCreateGuid(&guid), S_OK);
    EXPECT_EQ(uuid.Data1, 1u);
    EXPECT_EQ(guid.Data1, 2u);
    EXPECT_EQ(ToText(uuid), u"00000001-0000-0000-0000-000000000000");

    QvEmu::UseFreshMachine();
    ASSERT_EQ(UuidCreate(&uuid), RPC_S_OK);
    EXPECT_EQ(uuid.Data3 >> 12, 4);
    // Two UUIDs moved the counter from 1 to 3. It stands still afterwards, so the removed source
    // was not asked again.
    EXPECT_EQ(next, 3u);
}
