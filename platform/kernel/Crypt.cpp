// CryptoAPI provider contexts and MD5/SHA-1 hashes over OpenSSL's plain digest functions.
// The EVP layer would load the provider set on the first hash of a process, millions of
// instructions for the one short hash a driver process usually asks for; the plain functions
// give the same digests without it.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "platform/WinCrypt.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include <openssl/md5.h>
#include <openssl/sha.h>

#include "platform/base/NoDestructor.h"
#include "platform/kernel/internal/Machine.h"

namespace {

// Hands out numeric handles for provider contexts and for running MD5 or SHA-1 digests, both kept
// in one process-wide CCryptState. A caller acquires a context, creates a hash on it, feeds it
// data, reads the value and destroys it. The context is needed only while the hash is created;
// releasing it leaves its hashes usable. One mutex guards the maps and the handle counter, while
// hashing runs outside it on a shared_ptr that FindHash returns. Reading the value closes a hash
// to further data.
struct CHash
{
    ALG_ID algorithm = 0; // CALG_MD5 or CALG_SHA1
    MD5_CTX md5{};
    SHA_CTX sha1{};
    bool finished = false; // the value was read; no more data
    // Sized for the longer digest: SHA-1 fills all 20 bytes, MD5 the first 16, and Size tells how
    // many count.
    unsigned char value[SHA_DIGEST_LENGTH] = {};

    DWORD Size() const { return algorithm == CALG_MD5 ? MD5_DIGEST_LENGTH : SHA_DIGEST_LENGTH; }
    bool Start() { return algorithm == CALG_MD5 ? MD5_Init(&md5) == 1 : SHA1_Init(&sha1) == 1; }
    bool Update(const BYTE* data, size_t size)
    {
        return algorithm == CALG_MD5 ? MD5_Update(&md5, data, size) == 1
                                     : SHA1_Update(&sha1, data, size) == 1;
    }
    // Must run once per hash, since the final step uses up the running context; CryptGetHashParam
    // guards this with finished.
    bool Finish()
    {
        return algorithm == CALG_MD5 ? MD5_Final(value, &md5) == 1
                                     : SHA1_Final(value, &sha1) == 1;
    }
};

struct CCryptState
{
    std::mutex lock;
    std::map<ULONG_PTR, DWORD> providers; // handle -> provider type
    std::map<ULONG_PTR, std::shared_ptr<CHash>> hashes;
    // Shared by both maps, so a context and a hash never get the same number: the first context is
    // 0x1000 and a hash made next is 0x1001. Zero is left to mean no handle.
    ULONG_PTR next = 0x1000;
};

CCryptState& State()
{
    static QvPlatform::NoDestructor<CCryptState> state(QvPlatform::kSetUp, [](CCryptState* s) {
        // A machine reset drops the contexts and hashes but does not rewind next, so a handle from
        // before the reset is refused instead of naming a newer object.
        QvPlatform::OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->providers.clear();
            s->hashes.clear();
        });
    });
    return *state;
}

constexpr std::u16string_view kProviderNames[] = {
    u"Microsoft Base Cryptographic Provider v1.0",
    u"Microsoft Strong Cryptographic Provider",
    u"Microsoft Enhanced Cryptographic Provider v1.0",
    u"Microsoft Enhanced RSA and AES Cryptographic Provider",
};

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// Returns a copy of the shared_ptr, so the hash outlives a CryptDestroyHash or reset on another
// thread until the caller is done. The lock covers the lookup, not the work on the hash.
std::shared_ptr<CHash> FindHash(HCRYPTHASH hash)
{
    CCryptState& s = State();
    std::lock_guard guard(s.lock);
    auto it = s.hashes.find(hash);
    return it == s.hashes.end() ? nullptr : it->second;
}

// The size protocol of CryptGetHashParam.
BOOL GiveBytes(const void* bytes, DWORD size, BYTE* data, DWORD* dataLength)
{
    // The room is read before the needed size overwrites it. For a SHA-1 value with room for 16,
    // the caller gets ERROR_MORE_DATA, a length of 20 and no bytes; a null buffer gets the length
    // and TRUE.
    const DWORD room = *dataLength;
    *dataLength = size;
    if (data == nullptr)
        return TRUE;
    if (room < size)
        return Fail(ERROR_MORE_DATA);
    std::memcpy(data, bytes, size);
    return TRUE;
}

} // namespace

extern "C" BOOL WINAPI CryptAcquireContextW(HCRYPTPROV* provider, LPCWSTR container,
                                            LPCWSTR providerName, DWORD providerType, DWORD flags)
{
    constexpr DWORD kFlags = CRYPT_VERIFYCONTEXT | CRYPT_NEWKEYSET | CRYPT_DELETEKEYSET |
                             CRYPT_MACHINE_KEYSET | CRYPT_SILENT;
    if (provider == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    *provider = 0;
    if ((flags & ~kFlags) != 0)
        return Fail(NTE_BAD_FLAGS);
    if (providerType == 0)
        return Fail(NTE_BAD_PROV_TYPE);
    if (providerType != PROV_RSA_FULL && providerType != PROV_RSA_AES)
        return Fail(NTE_PROV_TYPE_NOT_DEF);
    if (providerName != nullptr) {
        // Any known name goes with either provider type, compared without regard to case; a null
        // name skips the check.
        const std::u16string_view name(providerName, QvPlatform::WideLength(providerName));
        bool known = false;
        for (auto candidate : kProviderNames)
            known = known || QvPlatform::EqualsNoCase(candidate, name);
        if (!known)
            return Fail(NTE_KEYSET_NOT_DEF);
    }
    // CRYPT_VERIFYCONTEXT is several bits, so all of them are compared. CRYPT_NEWKEYSET and the
    // other accepted flags pass the mask above but fail here when they come without it.
    if ((flags & CRYPT_VERIFYCONTEXT) != CRYPT_VERIFYCONTEXT)
        return Fail(NTE_BAD_KEYSET); // the machine keeps no key containers
    // A context without stored keys cannot name a container; null and an empty string both mean
    // none.
    if (container != nullptr && *container != 0)
        return Fail(NTE_BAD_FLAGS);
    CCryptState& s = State();
    std::lock_guard guard(s.lock);
    const ULONG_PTR handle = s.next++;
    s.providers.emplace(handle, providerType);
    *provider = handle;
    return TRUE;
}

extern "C" BOOL WINAPI CryptReleaseContext(HCRYPTPROV provider, DWORD flags)
{
    if (flags != 0)
        return Fail(NTE_BAD_FLAGS);
    CCryptState& s = State();
    std::lock_guard guard(s.lock);
    if (s.providers.erase(provider) == 0)
        return Fail(NTE_BAD_UID);
    return TRUE;
}

// Checks the context before the other arguments, so a stale provider is reported ahead of bad
// flags. The key must be 0 because neither digest takes one.
extern "C" BOOL WINAPI CryptCreateHash(HCRYPTPROV provider, ALG_ID algorithm, HCRYPTKEY key,
                                       DWORD flags, HCRYPTHASH* hash)
{
    if (hash == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    *hash = 0;
    CCryptState& s = State();
    std::lock_guard guard(s.lock);
    if (s.providers.count(provider) == 0)
        return Fail(NTE_BAD_UID);
    if (flags != 0)
        return Fail(NTE_BAD_FLAGS);
    if (key != 0)
        return Fail(NTE_BAD_KEY);
    if (algorithm != CALG_MD5 && algorithm != CALG_SHA1)
        return Fail(NTE_BAD_ALGID);
    auto state = std::make_shared<CHash>();
    state->algorithm = algorithm;
    // The digest is started before it enters the map, so a handle always names one that is ready
    // for data, and a failure uses up no number.
    if (!state->Start())
        return Fail(NTE_BAD_ALGID);
    const ULONG_PTR handle = s.next++;
    s.hashes.emplace(handle, std::move(state));
    *hash = handle;
    return TRUE;
}

extern "C" BOOL WINAPI CryptHashData(HCRYPTHASH hash, const BYTE* data, DWORD dataLength,
                                     DWORD flags)
{
    auto state = FindHash(hash);
    if (!state)
        return Fail(NTE_BAD_HASH);
    if (flags != 0 && flags != CRYPT_USERDATA)
        return Fail(NTE_BAD_FLAGS);
    if (data == nullptr && dataLength != 0)
        return Fail(ERROR_INVALID_PARAMETER);
    // Tested before the length, so even an empty call fails once the value was read. Before that,
    // zero bytes succeed and change nothing.
    if (state->finished)
        return Fail(NTE_BAD_HASH_STATE);
    if (dataLength != 0 && !state->Update(data, dataLength))
        return Fail(NTE_BAD_HASH_STATE);
    return TRUE;
}

extern "C" BOOL WINAPI CryptGetHashParam(HCRYPTHASH hash, DWORD param, BYTE* data,
                                         DWORD* dataLength, DWORD flags)
{
    auto state = FindHash(hash);
    if (!state)
        return Fail(NTE_BAD_HASH);
    if (flags != 0)
        return Fail(NTE_BAD_FLAGS);
    if (dataLength == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    const DWORD digestSize = state->Size();
    switch (param) {
    case HP_ALGID: {
        // Copied into a DWORD so that the size reported and the bytes given agree.
        const DWORD value = state->algorithm;
        return GiveBytes(&value, sizeof(value), data, dataLength);
    }
    case HP_HASHSIZE:
        return GiveBytes(&digestSize, sizeof(digestSize), data, dataLength);
    case HP_HASHVAL:
        // Finishes only when the value will really be delivered. A size query or a buffer that is
        // too small leaves the hash open, and GiveBytes then returns before it copies the still
        // unset value. Later reads get the stored value again.
        if (data != nullptr && *dataLength >= digestSize && !state->finished) {
            if (!state->Finish())
                return Fail(NTE_BAD_HASH_STATE);
            state->finished = true;
        }
        return GiveBytes(state->value, digestSize, data, dataLength);
    default:
        return Fail(NTE_BAD_TYPE);
    }
}

// Drops the map's reference only; a call still working on the hash holds its own. A second destroy
// of the same handle gives NTE_BAD_HASH.
extern "C" BOOL WINAPI CryptDestroyHash(HCRYPTHASH hash)
{
    CCryptState& s = State();
    std::lock_guard guard(s.lock);
    if (s.hashes.erase(hash) == 0)
        return Fail(NTE_BAD_HASH);
    return TRUE;
}
