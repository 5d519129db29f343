// CryptoAPI MD5 and SHA-1 hashing and its size protocol.
#include "platform/WinCrypt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each byte gives two lowercase digits, high half first, so 0xd4 becomes "d4". The case matters
// because the tests compare the result as text with lowercase literals.
std::string Hex(const BYTE* bytes, DWORD size)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (DWORD i = 0; i < size; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

// CRYPT_VERIFYCONTEXT asks for no key container, which is why this succeeds where the row without
// flags in ErrorsAreTheNteCodes gets NTE_BAD_KEYSET. A failure is recorded but does not stop the
// calling test. The caller releases the handle.
HCRYPTPROV Acquire()
{
    HCRYPTPROV provider = 0;
    EXPECT_TRUE(
        CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    return provider;
}

} // namespace

TEST(CryptTest, DigestsOfKnownTexts)
{
    const struct
    {
        ALG_ID algorithm;
        std::string first, second; // hashed in two calls
        const char* digest;
    } cases[] = {
        {CALG_MD5, "", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {CALG_MD5, "abc", "", "900150983cd24fb0d6963f7d28e17f72"},
        {CALG_MD5, "The quick brown fox ", "jumps over the lazy dog",
         "9e107d9d372bb6826bd81d3542a419d6"},
        {CALG_SHA1, "ab", "c", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    };
    HCRYPTPROV provider = Acquire();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digest);
        HCRYPTHASH hash = 0;
        ASSERT_TRUE(CryptCreateHash(provider, c.algorithm, 0, 0, &hash));
        // Both parts are hashed even when empty, so a call with zero bytes must succeed and leave
        // the digest unchanged. "ab" then "c" must give the digest of "abc".
        for (const std::string& part : {c.first, c.second})
            ASSERT_TRUE(CryptHashData(hash, reinterpret_cast<const BYTE*>(part.data()),
                                      static_cast<DWORD>(part.size()), 0));
        // 20 bytes hold a SHA-1 digest, the longer of the two kinds. For MD5 the call must lower
        // size to 16, or Hex would add the unused zero bytes and the comparison would fail.
        BYTE value[20] = {};
        DWORD size = sizeof(value);
        ASSERT_TRUE(CryptGetHashParam(hash, HP_HASHVAL, value, &size, 0));
        EXPECT_EQ(Hex(value, size), c.digest);
        EXPECT_TRUE(CryptDestroyHash(hash));
    }
    EXPECT_TRUE(CryptReleaseContext(provider, 0));
}

TEST(CryptTest, HashParametersFollowTheSizeProtocol)
{
    HCRYPTPROV provider = Acquire();
    HCRYPTHASH hash = 0;
    ASSERT_TRUE(CryptCreateHash(provider, CALG_MD5, 0, 0, &hash));
    ASSERT_TRUE(CryptHashData(hash, reinterpret_cast<const BYTE*>("abc"), 3, 0));

    // size goes in as the room in the buffer and comes out as the bytes written, so the second
    // query runs with what the first one left there.
    DWORD value = 0, size = sizeof(value);
    ASSERT_TRUE(CryptGetHashParam(hash, HP_HASHSIZE, reinterpret_cast<BYTE*>(&value), &size, 0));
    EXPECT_EQ(value, 16u);
    ASSERT_TRUE(CryptGetHashParam(hash, HP_ALGID, reinterpret_cast<BYTE*>(&value), &size, 0));
    EXPECT_EQ(value, CALG_MD5);

    size = 0;
    // A null buffer only asks for the size, so the call succeeds although size goes in as 0. It
    // must not finish the hash, since data is still added below.
    ASSERT_TRUE(CryptGetHashParam(hash, HP_HASHVAL, nullptr, &size, 0));
    EXPECT_EQ(size, 16u);
    BYTE digest[16] = {};
    // 8 bytes cannot hold the 16 of an MD5 digest. The call fails but still sets size to the room
    // needed, and the later read relies on that 16 without setting size again.
    size = 8;
    EXPECT_FALSE(CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(size, 16u);
    // The short buffer did not end the data.
    ASSERT_TRUE(CryptHashData(hash, reinterpret_cast<const BYTE*>(""), 0, 0));
    // This is the first read that delivers the digest, and it closes the hash to further data.
    ASSERT_TRUE(CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0));
    EXPECT_EQ(Hex(digest, size), "900150983cd24fb0d6963f7d28e17f72");

    // Once read, the value is fixed.
    EXPECT_FALSE(CryptHashData(hash, reinterpret_cast<const BYTE*>("d"), 1, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_HASH_STATE);
    // The value can be read again, and it is still the digest of "abc", so the refused "d" changed
    // nothing.
    ASSERT_TRUE(CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0));
    EXPECT_EQ(Hex(digest, size), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_FALSE(CryptGetHashParam(hash, 99, digest, &size, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_TYPE);
    EXPECT_TRUE(CryptDestroyHash(hash));
    EXPECT_TRUE(CryptReleaseContext(provider, 0));
}

TEST(CryptTest, ErrorsAreTheNteCodes)
{
    HCRYPTPROV provider = 0;
    const struct
    {
        const char16_t* name;
        DWORD type, flags;
        DWORD error;
    } acquire[] = {
        {nullptr, PROV_RSA_FULL, 0, NTE_BAD_KEYSET}, // no key containers on this machine
        {nullptr, 0, CRYPT_VERIFYCONTEXT, NTE_BAD_PROV_TYPE},
        {nullptr, 99, CRYPT_VERIFYCONTEXT, NTE_PROV_TYPE_NOT_DEF},
        {u"No Such Provider", PROV_RSA_FULL, CRYPT_VERIFYCONTEXT, NTE_KEYSET_NOT_DEF},
        {nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | 0x4, NTE_BAD_FLAGS},
    };
    // The rows share one provider variable that starts at 0, so a failing call that stored a
    // handle would be caught here.
    for (const auto& c : acquire) {
        SCOPED_TRACE(c.error);
        EXPECT_FALSE(CryptAcquireContextW(&provider, nullptr, c.name, c.type, c.flags));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(provider, 0u);
    }
    // A known provider name is accepted, as is CRYPT_SILENT beside CRYPT_VERIFYCONTEXT. The hash
    // calls below need this valid handle, so a failure ends the test.
    ASSERT_TRUE(CryptAcquireContextW(&provider, nullptr,
                                     u"Microsoft Base Cryptographic Provider v1.0", PROV_RSA_FULL,
                                     CRYPT_VERIFYCONTEXT | CRYPT_SILENT));

    HCRYPTHASH hash = 0;
    EXPECT_FALSE(CryptCreateHash(provider, 0x660E, 0, 0, &hash)); // an AES key algorithm
    EXPECT_EQ(GetLastError(), NTE_BAD_ALGID);
    EXPECT_FALSE(CryptCreateHash(provider + 1000, CALG_MD5, 0, 0, &hash));
    EXPECT_EQ(GetLastError(), NTE_BAD_UID);
    // MD5 takes no key, so a key handle other than 0 is refused.
    EXPECT_FALSE(CryptCreateHash(provider, CALG_MD5, 7, 0, &hash));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEY);

    // The hash is destroyed first and then used, so both adding data and destroying it again must
    // fail on the stale handle.
    ASSERT_TRUE(CryptCreateHash(provider, CALG_MD5, 0, 0, &hash));
    EXPECT_TRUE(CryptDestroyHash(hash));
    EXPECT_FALSE(CryptHashData(hash, reinterpret_cast<const BYTE*>("a"), 1, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_HASH);
    EXPECT_FALSE(CryptDestroyHash(hash));
    EXPECT_TRUE(CryptReleaseContext(provider, 0));
    // A second release gives the same error as the handle above that was never handed out.
    EXPECT_FALSE(CryptReleaseContext(provider, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_UID);
}
