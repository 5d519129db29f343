// The device-configuration library client.
#include "ui/options/AdcClient.h"

#include <algorithm>
#include <cstring>

namespace Qvpf {

namespace {

using OpenProc = AdcDevice (*)(const char*, const char*, intptr_t);
using CloseProc = int32_t (*)(AdcDevice);
using SelectProc = int32_t (*)(AdcDevice, HWND, const char*, const char*, const char*);
using SetAttributeProc = int32_t (*)(AdcDevice, const char*, const void*);
using BooleanProc = int32_t (*)(AdcDevice, const char*, uint16_t, uint16_t*);
using IntegerProc = int32_t (*)(AdcDevice, const char*, uint16_t, int32_t*);
using StringProc = int32_t (*)(AdcDevice, const char*, uint16_t, char*);
using CountProc = int32_t (*)(AdcDevice, int32_t*);
using TrayProc = int32_t (*)(AdcDevice, uint16_t, unsigned char*);
using CharSetProc = int32_t (*)(AdcDevice, uint32_t, int32_t*);

// Casting by way of void (*)() keeps GCC's function-type cast warning silent. The cast checks
// nothing: F must match the real signature and calling convention of the entry, and a null proc
// stays null.
template <class F>
F ProcOf(FARPROC proc)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(proc));
}

// The library is given no size for these, so each ends at its field's end before it is read.
void EndTrayNames(unsigned char* record)
{
    // A null record is passed over. Otherwise the two writes land on bytes 487 (424 + 64 - 1) and
    // 551 (488 + 64 - 1), the last byte of each name field, so the medium code at 552 is
    // untouched.
    if (record == nullptr)
        return;
    record[kAdcTrayTypeAt + kAdcTrayNameBytes - 1] = 0;
    record[kAdcTrayColourAt + kAdcTrayNameBytes - 1] = 0;
}

// The record is a plain byte buffer, so the value is copied out with memcpy rather than read
// through an int32_t pointer, which would break the aliasing rules.
int32_t Int32At(const unsigned char* record, size_t at)
{
    int32_t value = 0;
    std::memcpy(&value, record + at, sizeof(value));
    return value;
}

// strnlen stops at the field's 64 bytes, so a name that fills its field without a NUL gives 64
// characters and never runs into the next field.
std::string NameAt(const unsigned char* record, size_t at)
{
    const char* name = reinterpret_cast<const char*>(record + at);
    return std::string(name, strnlen(name, kAdcTrayNameBytes));
}

} // namespace

// A null record gives a tray of zeros and empty names. The record must otherwise reach at least
// byte 551, or byte 555 when withMedium is set.
AdcTray ReadAdcTrayRecord(const unsigned char* record, bool withMedium)
{
    AdcTray tray;
    if (record == nullptr)
        return tray;
    tray.width = Int32At(record, kAdcTrayWidthAt);
    tray.length = Int32At(record, kAdcTrayLengthAt);
    tray.type = NameAt(record, kAdcTrayTypeAt);
    tray.colour = NameAt(record, kAdcTrayColourAt);
    // Without withMedium the answer is 0 whatever the buffer holds at 552, so leftover bytes are
    // not taken for a medium code.
    tray.medium = withMedium ? Int32At(record, kAdcTrayMediumAt) : 0;
    return tray;
}

BOOL CAdcClient::SetAdcLibraryPath(const char* path)
{
    if (path == nullptr)
        return FALSE;
    // An empty first byte means no path is set yet. Setting "" therefore answers TRUE but leaves
    // the client unset, and a later call can still fix the real path.
    if (m_adcLibraryPath[0] == 0) {
        const size_t length = std::strlen(path);
        // The NUL needs its place too: 259 characters fit in the 260 bytes, 260 are refused and
        // the path stays unset.
        if (length >= kAdcPathBytes)
            return FALSE;
        std::memcpy(m_adcLibraryPath, path, length + 1);
        return TRUE;
    }
    // The comparison is byte for byte, so the same file written in another letter case or with
    // other slashes answers FALSE.
    return std::strcmp(m_adcLibraryPath, path) == 0 ? TRUE : FALSE;
}

// Looks up the three loader functions once and keeps them. They are kept all together or not at
// all, so Call and AdcCloseDevice can use m_procAddress and m_free unchecked after a successful
// Load.
bool CAdcClient::ResolveLoader()
{
    if (m_load != nullptr && m_free != nullptr && m_procAddress != nullptr)
        return true;
    // Found, not loaded: the system's loader module is always there.
    const HMODULE kernel = GetModuleHandleA("KERNEL32");
    if (kernel != nullptr) {
        m_load = ProcOf<LoadProc>(GetProcAddress(kernel, "LoadLibraryExA"));
        m_free = ProcOf<FreeProc>(GetProcAddress(kernel, "FreeLibrary"));
        m_procAddress = ProcOf<ProcAddressProc>(GetProcAddress(kernel, "GetProcAddress"));
    }
    if (m_load != nullptr && m_free != nullptr && m_procAddress != nullptr)
        return true;
    m_load = nullptr;
    m_free = nullptr;
    m_procAddress = nullptr;
    return false;
}

// Until a path is set this gives null, so every entry point answers kAdcMissing, or a null device.
// Each non-null result adds one load reference that must be given back through m_free.
HMODULE CAdcClient::Load()
{
    if (m_adcLibraryPath[0] == 0 || !ResolveLoader())
        return nullptr;
    // With a full path, this flag makes Windows look for the library's own dependencies in the
    // library's directory first.
    return m_load(m_adcLibraryPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The library's function type is built from R and the deduced argument types, so changing a
// parameter type in a wrapper changes the signature called. An absent library and an absent entry
// both give missing, and output arguments then keep the caller's values.
template <class R, class... A>
R CAdcClient::Call(const char* entry, R missing, A... args)
{
    const HMODULE module = Load();
    if (module == nullptr)
        return missing;
    R result = missing;
    if (const FARPROC proc = m_procAddress(module, entry); proc != nullptr)
        result = ProcOf<R (*)(A...)>(proc)(args...);
    (void)m_free(module);
    return result;
}

// For a library nobody else holds, the load count goes to 1 for the session, to 2 during the call
// and back to 1, where it stays until AdcCloseDevice. The library thus stays loaded between calls
// on an open device.
AdcDevice CAdcClient::AdcOpenDevice(const char* resourceLibrary, const char* deviceLibrary)
{
    // The session's own reference, taken first so the handle never outlives its library.
    const HMODULE session = Load();
    if (session == nullptr)
        return nullptr;
    const AdcDevice device =
        Call<AdcDevice>("QVZADC_OpenDevice", nullptr, resourceLibrary, deviceLibrary, intptr_t{0});
    // Null covers both a refused open and a missing entry point. No session is recorded then, so
    // the reference is returned at once.
    if (device == nullptr) {
        (void)m_free(session);
        return nullptr;
    }
    m_sessions.emplace_back(device, session);
    return device;
}

// The session's reference is dropped whatever the library answers. A handle not in the list is
// still forwarded but releases nothing.
int32_t CAdcClient::AdcCloseDevice(AdcDevice device)
{
    const int32_t result = Call<int32_t>("QVZADC_CloseDevice", kAdcMissing, device);
    const auto held =
        std::find_if(m_sessions.begin(), m_sessions.end(),
                     [device](const auto& session) { return session.first == device; });
    if (held != m_sessions.end()) {
        // The module is copied out first because erase invalidates the iterator. Freeing comes
        // last, after the library's close function has returned.
        const HMODULE module = held->second;
        m_sessions.erase(held);
        // The process's client is never destroyed while the plug-in is unloaded and loaded
        // again, so a list left empty gives its buffer back.
        if (m_sessions.empty())
            decltype(m_sessions)().swap(m_sessions);
        (void)m_free(module);
    }
    return result;
}

int32_t CAdcClient::AdcSelectDevice(AdcDevice device, HWND owner, const char* port,
                                    const char* driver, const char* objectId)
{
    return Call<int32_t>("QVZADC_SelectDevice", kAdcMissing, device, owner, port, driver, objectId);
}

// The value travels as an untyped pointer, so the caller must pass the type that the named
// attribute expects.
int32_t CAdcClient::AdcSetAttribute(AdcDevice device, const char* name, const void* value)
{
    return Call<int32_t>("QVZADC_SetAttribute", kAdcMissing, device, name, value);
}

int32_t CAdcClient::AdcGetValueBoolean(AdcDevice device, const char* name, uint16_t index,
                                       uint16_t* flag)
{
    return Call<int32_t>("QVZADC_GetValueBoolean", kAdcMissing, device, name, index, flag);
}

int32_t CAdcClient::AdcGetValueInteger(AdcDevice device, const char* name, uint16_t index,
                                       int32_t* value)
{
    return Call<int32_t>("QVZADC_GetValueInteger", kAdcMissing, device, name, index, value);
}

int32_t CAdcClient::AdcGetValueString(AdcDevice device, const char* name, uint16_t index,
                                      char* text)
{
    const int32_t result =
        Call<int32_t>("QVZADC_GetValueString", kAdcMissing, device, name, index, text);
    // This runs after a failed call too. When the library is absent only byte 255 is written and
    // the rest stays as the caller left it, so check the result before reading the text.
    if (text != nullptr)
        text[kAdcTextBytes - 1] = 0;
    return result;
}

int32_t CAdcClient::AdcGetNumberOfInputTrayInfo(AdcDevice device, int32_t* count)
{
    return Call<int32_t>("QVZADC_GetNumberOfInputTrayInfo", kAdcMissing, device, count);
}

int32_t CAdcClient::AdcGetInputTrayInfo(AdcDevice device, uint16_t tray, unsigned char* record)
{
    const int32_t result =
        Call<int32_t>("QVZADC_GetInputTrayInfo", kAdcMissing, device, tray, record);
    // The names are ended whatever the result, so the record can be non-null only if it has its
    // full size, even when the call fails.
    EndTrayNames(record);
    return result;
}

int32_t CAdcClient::AdcGetNumberOfInputTrayInfoEx(AdcDevice device, int32_t* count)
{
    return Call<int32_t>("QVZADC_GetNumberOfInputTrayInfoEx", kAdcMissing, device, count);
}

int32_t CAdcClient::AdcGetInputTrayInfoEx(AdcDevice device, uint16_t tray, unsigned char* record)
{
    const int32_t result =
        Call<int32_t>("QVZADC_GetInputTrayInfoEx", kAdcMissing, device, tray, record);
    EndTrayNames(record);
    return result;
}

int32_t CAdcClient::AdcGetCharSet(AdcDevice device, uint32_t selector, int32_t* charSet)
{
    return Call<int32_t>("QVZADC_GetCharSet", kAdcMissing, device, selector, charSet);
}

CAdcClient& AdcClient()
{
    // The module's data: the path stays fixed while the plug-in is loaded, and the client with
    // its session list goes when the plug-in is unloaded.
    static CAdcClient client;
    return client;
}

// The free functions from here on forward to the one shared client, so the path and the open
// sessions are common to all their callers. Set the path before using the others.
BOOL SetAdcLibraryPath(const char* path)
{
    return AdcClient().SetAdcLibraryPath(path);
}
AdcDevice AdcOpenDevice(const char* resourceLibrary, const char* deviceLibrary)
{
    return AdcClient().AdcOpenDevice(resourceLibrary, deviceLibrary);
}
int32_t AdcCloseDevice(AdcDevice device)
{
    return AdcClient().AdcCloseDevice(device);
}
int32_t AdcSelectDevice(AdcDevice device, HWND owner, const char* port, const char* driver,
                        const char* objectId)
{
    return AdcClient().AdcSelectDevice(device, owner, port, driver, objectId);
}
int32_t AdcSetAttribute(AdcDevice device, const char* name, const void* value)
{
    return AdcClient().AdcSetAttribute(device, name, value);
}
int32_t AdcGetValueBoolean(AdcDevice device, const char* name, uint16_t index, uint16_t* flag)
{
    return AdcClient().AdcGetValueBoolean(device, name, index, flag);
}
int32_t AdcGetValueInteger(AdcDevice device, const char* name, uint16_t index, int32_t* value)
{
    return AdcClient().AdcGetValueInteger(device, name, index, value);
}
int32_t AdcGetValueString(AdcDevice device, const char* name, uint16_t index, char* text)
{
    return AdcClient().AdcGetValueString(device, name, index, text);
}
int32_t AdcGetNumberOfInputTrayInfo(AdcDevice device, int32_t* count)
{
    return AdcClient().AdcGetNumberOfInputTrayInfo(device, count);
}
int32_t AdcGetInputTrayInfo(AdcDevice device, uint16_t tray, unsigned char* record)
{
    return AdcClient().AdcGetInputTrayInfo(device, tray, record);
}
int32_t AdcGetNumberOfInputTrayInfoEx(AdcDevice device, int32_t* count)
{
    return AdcClient().AdcGetNumberOfInputTrayInfoEx(device, count);
}
int32_t AdcGetInputTrayInfoEx(AdcDevice device, uint16_t tray, unsigned char* record)
{
    return AdcClient().AdcGetInputTrayInfoEx(device, tray, record);
}
int32_t AdcGetCharSet(AdcDevice device, uint32_t selector, int32_t* charSet)
{
    return AdcClient().AdcGetCharSet(device, selector, charSet);
}

} // namespace Qvpf
