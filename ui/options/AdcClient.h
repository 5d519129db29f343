// The client of the device-configuration library: loads it by path for each call, resolves its
// QVZADC_ entry points by name and forwards. The library is not ours; it is found beside the
// driver's files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/WinModule.h"
#include "platform/WinTypes.h"

namespace Qvpf {

// Opaque handle of the library; null is failure.
using AdcDevice = void*;

// What the client answers when the library or an entry point is not there.
constexpr int32_t kAdcMissing = 1;
// 0 and 8 both mean success.
constexpr int32_t kAdcSuccessAlso = 8;
inline bool AdcSucceeded(int32_t result)
{
    return result == 0 || result == kAdcSuccessAlso;
}

// The library writes up to 256 bytes (with the NUL) into a value text and is given no size.
constexpr size_t kAdcTextBytes = 256;
// The tray record: the caller's buffer, and the fields read from it.
constexpr size_t kAdcTrayRecordBytes = 576;
constexpr size_t kAdcTrayWidthAt = 8;
constexpr size_t kAdcTrayLengthAt = 12;
constexpr size_t kAdcTrayTypeAt = 424;
constexpr size_t kAdcTrayColourAt = 488;
constexpr size_t kAdcTrayNameBytes = 64;
constexpr size_t kAdcTrayMediumAt = 552;
// Room of the library path, NUL included.
constexpr size_t kAdcPathBytes = 260;

// One tray as the device reports it; the medium code is 0 for the plain record.
struct AdcTray
{
    int32_t width = 0;
    int32_t length = 0;
    std::string type;
    std::string colour;
    int32_t medium = 0;
};

// Reads the record's fields; both names end at their field's end whatever the library wrote.
AdcTray ReadAdcTrayRecord(const unsigned char* record, bool withMedium);

// The client's state; the process has one (AdcClient), tests may build their own.
class CAdcClient
{
public:
    CAdcClient() = default;
    CAdcClient(const CAdcClient&) = delete;
    CAdcClient& operator=(const CAdcClient&) = delete;

    // The first path set stays; a later one must be the same. A path without room is refused
    // rather than cut, as a cut path can name another library.
    BOOL SetAdcLibraryPath(const char* path);
    const char* AdcLibraryPath() const { return m_adcLibraryPath; }

    AdcDevice AdcOpenDevice(const char* resourceLibrary, const char* deviceLibrary);
    int32_t AdcCloseDevice(AdcDevice device);
    int32_t AdcSelectDevice(AdcDevice device, HWND owner, const char* port, const char* driver,
                            const char* objectId);
    int32_t AdcSetAttribute(AdcDevice device, const char* name, const void* value);
    int32_t AdcGetValueBoolean(AdcDevice device, const char* name, uint16_t index, uint16_t* flag);
    int32_t AdcGetValueInteger(AdcDevice device, const char* name, uint16_t index, int32_t* value);
    // text: kAdcTextBytes bytes; its last byte is set to NUL after the call.
    int32_t AdcGetValueString(AdcDevice device, const char* name, uint16_t index, char* text);
    int32_t AdcGetNumberOfInputTrayInfo(AdcDevice device, int32_t* count);
    // record: kAdcTrayRecordBytes bytes; the name fields are NUL-ended after the call.
    int32_t AdcGetInputTrayInfo(AdcDevice device, uint16_t tray, unsigned char* record);
    int32_t AdcGetNumberOfInputTrayInfoEx(AdcDevice device, int32_t* count);
    int32_t AdcGetInputTrayInfoEx(AdcDevice device, uint16_t tray, unsigned char* record);
    int32_t AdcGetCharSet(AdcDevice device, uint32_t selector, int32_t* charSet);

private:
    using LoadProc = HMODULE(WINAPI*)(LPCSTR, HANDLE, DWORD);
    using FreeProc = BOOL(WINAPI*)(HMODULE);
    using ProcAddressProc = FARPROC(WINAPI*)(HMODULE, LPCSTR);

    bool ResolveLoader();
    HMODULE Load();
    template <class R, class... A>
    R Call(const char* entry, R missing, A... args);

    char m_adcLibraryPath[kAdcPathBytes] = {};
    LoadProc m_load = nullptr;
    FreeProc m_free = nullptr;
    ProcAddressProc m_procAddress = nullptr;
    // The load reference each open handle holds on its library until it is closed.
    std::vector<std::pair<AdcDevice, HMODULE>> m_sessions;
};

// The process's client, destroyed when the module that holds it is unloaded.
CAdcClient& AdcClient();

BOOL SetAdcLibraryPath(const char* path);
AdcDevice AdcOpenDevice(const char* resourceLibrary, const char* deviceLibrary);
int32_t AdcCloseDevice(AdcDevice device);
int32_t AdcSelectDevice(AdcDevice device, HWND owner, const char* port, const char* driver,
                        const char* objectId);
int32_t AdcSetAttribute(AdcDevice device, const char* name, const void* value);
int32_t AdcGetValueBoolean(AdcDevice device, const char* name, uint16_t index, uint16_t* flag);
int32_t AdcGetValueInteger(AdcDevice device, const char* name, uint16_t index, int32_t* value);
int32_t AdcGetValueString(AdcDevice device, const char* name, uint16_t index, char* text);
int32_t AdcGetNumberOfInputTrayInfo(AdcDevice device, int32_t* count);
int32_t AdcGetInputTrayInfo(AdcDevice device, uint16_t tray, unsigned char* record);
int32_t AdcGetNumberOfInputTrayInfoEx(AdcDevice device, int32_t* count);
int32_t AdcGetInputTrayInfoEx(AdcDevice device, uint16_t tray, unsigned char* record);
int32_t AdcGetCharSet(AdcDevice device, uint32_t selector, int32_t* charSet);

} // namespace Qvpf
