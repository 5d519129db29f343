// COM: IUnknown and IClassFactory, apartments, in-process object creation, GUID text and task
// memory.
//
// Classes come from the machine's in-process class registry (QvEmu::RegisterComClass in
// platform/emu/EmuCom.h); the registry under HKEY_CLASSES_ROOT is not consulted.
#pragma once

#include "platform/WinTypes.h"

#ifndef CO_E_CLASSSTRING
#define CO_E_CLASSSTRING (static_cast<HRESULT>(0x800401F3u))
#endif

using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

struct IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
using LPUNKNOWN = IUnknown*;

struct IClassFactory : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid,
                                                     void** object) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;
};
using LPCLASSFACTORY = IClassFactory*;

inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr CLSID CLSID_NULL = GUID_NULL;

// Class contexts.
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL                                                                                 \
    (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

// Apartment models.
#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_DISABLE_OLE1DDE 0x4
#define COINIT_SPEED_OVER_MEMORY 0x8

// Per thread: S_OK the first time, S_FALSE again with the same model (each success wants its
// CoUninitialize), RPC_E_CHANGED_MODE for the other model. A machine switch uninitialises every
// thread.
STDAPI CoInitializeEx(LPVOID reserved, DWORD coInit);
STDAPI CoInitialize(LPVOID reserved); // the apartment-threaded model
extern "C" void WINAPI CoUninitialize();

// The class object of a registered class (CLSCTX_INPROC_SERVER must be in the context).
// CO_E_NOTINITIALIZED on a thread without COM, REGDB_E_CLASSNOTREG for an unknown class,
// whatever the class's factory function answers otherwise.
STDAPI CoGetClassObject(REFCLSID clsid, DWORD clsContext, LPVOID serverInfo, REFIID riid,
                        LPVOID* object);
// CoGetClassObject for IClassFactory, then its CreateInstance (E_NOINTERFACE and
// CLASS_E_NOAGGREGATION come from the class). *object is null on any failure.
STDAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD clsContext, REFIID riid,
                        LPVOID* object);

// A new GUID from the machine's UUID source (platform/emu/EmuRpc.h).
STDAPI CoCreateGuid(GUID* guid);

// Task memory; freeing null does nothing.
extern "C" LPVOID WINAPI CoTaskMemAlloc(SIZE_T bytes);
extern "C" LPVOID WINAPI CoTaskMemRealloc(LPVOID memory, SIZE_T bytes);
extern "C" void WINAPI CoTaskMemFree(LPVOID memory);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case; returns 39 (the NUL counted), or 0
// when the buffer is shorter.
extern "C" int WINAPI StringFromGUID2(REFGUID guid, LPOLESTR text, int cchMax);
// Parses the braced form (either case); null gives CLSID_NULL. CO_E_CLASSSTRING otherwise (the
// machine has no ProgIDs).
STDAPI CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
