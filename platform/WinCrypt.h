// CryptoAPI hashing: MD5 and SHA-1 through a verify-only provider context.
//
// The machine has no key containers: a context is only ever a CRYPT_VERIFYCONTEXT one, and any
// other request fails with NTE_BAD_KEYSET. Errors are the NTE_ codes as last errors.
#pragma once

#include "platform/WinTypes.h"

using HCRYPTPROV = ULONG_PTR;
using HCRYPTHASH = ULONG_PTR;
using HCRYPTKEY = ULONG_PTR;
using ALG_ID = UINT;

#define PROV_RSA_FULL 1
#define PROV_RSA_AES 24

#define CRYPT_VERIFYCONTEXT 0xF0000000u
#define CRYPT_NEWKEYSET 0x00000008u
#define CRYPT_DELETEKEYSET 0x00000010u
#define CRYPT_MACHINE_KEYSET 0x00000020u
#define CRYPT_SILENT 0x00000040u

#define CALG_MD5 0x00008003u
#define CALG_SHA1 0x00008004u

// CryptGetHashParam parameters.
#define HP_ALGID 0x0001
#define HP_HASHVAL 0x0002
#define HP_HASHSIZE 0x0004

#define CRYPT_USERDATA 1

#define NTE_BAD_UID 0x80090001u
#define NTE_BAD_HASH 0x80090002u
#define NTE_BAD_KEY 0x80090003u
#define NTE_BAD_LEN 0x80090004u
#define NTE_BAD_ALGID 0x80090008u
#define NTE_BAD_FLAGS 0x80090009u
#define NTE_BAD_TYPE 0x8009000Au
#define NTE_BAD_HASH_STATE 0x8009000Cu
#define NTE_BAD_PROV_TYPE 0x80090014u
#define NTE_BAD_KEYSET 0x80090016u
#define NTE_PROV_TYPE_NOT_DEF 0x80090017u
#define NTE_KEYSET_NOT_DEF 0x80090019u

// Providers: null (the default for the type), or the names of the Microsoft base, strong,
// enhanced and AES providers. Types PROV_RSA_FULL and PROV_RSA_AES.
extern "C" BOOL WINAPI CryptAcquireContextW(HCRYPTPROV* provider, LPCWSTR container,
                                            LPCWSTR providerName, DWORD providerType, DWORD flags);
extern "C" BOOL WINAPI CryptReleaseContext(HCRYPTPROV provider, DWORD flags);

// CALG_MD5 or CALG_SHA1, without a key.
extern "C" BOOL WINAPI CryptCreateHash(HCRYPTPROV provider, ALG_ID algorithm, HCRYPTKEY key,
                                       DWORD flags, HCRYPTHASH* hash);
// NTE_BAD_HASH_STATE once the value has been read.
extern "C" BOOL WINAPI CryptHashData(HCRYPTHASH hash, const BYTE* data, DWORD dataLength,
                                     DWORD flags);
// HP_ALGID and HP_HASHSIZE (a DWORD each) and HP_HASHVAL (the digest; reading it ends the data).
// A null data pointer asks for the size; a short buffer fails with ERROR_MORE_DATA. Both give the
// size in *dataLength.
extern "C" BOOL WINAPI CryptGetHashParam(HCRYPTHASH hash, DWORD param, BYTE* data,
                                         DWORD* dataLength, DWORD flags);
extern "C" BOOL WINAPI CryptDestroyHash(HCRYPTHASH hash);
