// The exported PSW functions: argument checks, then the handle's objects.
#include "devmgmt/api/PSW.h"

#include <cstring>
#include <exception>
#include <new>

#include "devmgmt/api/internal/CPSWContext.h"

namespace {

// Longest address text, without its terminator.
constexpr size_t kMaxAddressLength = 63;

// No exception leaves the library: memory shortage is -3, anything else too.
template <typename Work>
int32_t guard_status(Work work)
{
    try {
        return work();
    } catch (...) {
        return kPSWNoMemory;
    }
}

CPSWContext* context_of(PSWHandle handle)
{
    return static_cast<CPSWContext*>(handle);
}

bool fits_address(const char* address)
{
    size_t length = 0;
    while (length <= kMaxAddressLength && address[length] != '\0')
        ++length;
    return length <= kMaxAddressLength;
}

// The checks common to both discovery calls; 0 when the call may go on.
int32_t check_find(PSWHandle handle, const char* address, int32_t protocol,
                   const PSWSnmpV3Param* param, int32_t* count)
{
    if (!handle || !param || !count)
        return kPSWInvalidArgument;
    const std::optional<int32_t> kind = psw_address_kind(protocol);
    if (!kind)
        return kPSWInvalidArgument;
    if (address && !fits_address(address))
        return kPSWInvalidArgument;
    if (protocol == kPSWProtocolOther)
        return kPSWNotSupported;
    return kPSWOk;
}

int32_t check_bind(PSWHandle handle, const char* address, int32_t protocol,
                   const PSWSnmpV3Param* param)
{
    if (!handle || !address || !param)
        return kPSWInvalidArgument;
    if (!psw_address_kind(protocol) || !fits_address(address))
        return kPSWInvalidArgument;
    return kPSWOk;
}

// The information calls need the device-information object of a bind.
int32_t info_count(PSWHandle handle, const void* out)
{
    if (!handle || !out)
        return kPSWInvalidArgument;
    return kPSWNoDevice;
}

} // namespace

int32_t psw_init(PSWHandle* handle, const std::function<std::unique_ptr<CPSWContext>()>& make)
{
    if (!handle)
        return kPSWInvalidArgument;
    // A caller that ignores the 3 must not go on with a stale handle.
    *handle = nullptr;
    std::unique_ptr<CPSWContext> context;
    try {
        context = make();
    } catch (const std::bad_alloc&) {
        context = nullptr;
    }
    if (!context)
        return kPSWInitNoMemory;
    *handle = context.release();
    return kPSWOk;
}

extern "C" {

int32_t PSWInit(PSWHandle* handle)
{
    return guard_status(
        [&] { return psw_init(handle, [] { return std::make_unique<CPSWContext>(); }); });
}

void PSWUnInit(PSWHandle handle)
{
    // The handle object was released to the caller by PSWInit; this takes it back.
    std::unique_ptr<CPSWContext> context(context_of(handle));
}

int32_t PSWCommandString(PSWHandle handle, const char* name, const char* value)
{
    if (!handle || !name || !value)
        return kPSWInvalidArgument;
    return context_of(handle)->command_string(name, value);
}

int32_t PSWCommandInteger(PSWHandle handle, const char*, int32_t* value)
{
    if (!handle || !value)
        return kPSWInvalidArgument;
    return kPSWNotSupported;
}

int32_t PSWFindAddFilter(PSWHandle handle, const char* oid_prefix)
{
    if (!handle || !oid_prefix)
        return kPSWInvalidArgument;
    return kPSWOk;
}

void PSWFindClearFilter(PSWHandle) {}

void PSWFindResetPosition(PSWHandle) {}

int16_t PSWGetDeviceNext(PSWHandle handle, char* address, char* model_name, uint8_t* flag,
                         char* sys_object_id)
{
    if (!handle || !address || !model_name || !flag || !sys_object_id)
        return 0;
    *flag = 0;
    return 0; // no discovery has kept a device
}

int16_t PSWIsSupportedOID(PSWHandle handle, const char*)
{
    if (!handle)
        return static_cast<int16_t>(kPSWInvalidArgument);
    return 0; // no option object before a bind
}

int32_t PSWRefreshOptions(PSWHandle handle)
{
    if (!handle)
        return kPSWInvalidArgument;
    return kPSWNoDevice;
}

int32_t PSWGetOptionValueBoolean(PSWHandle handle, const char* name, uint16_t, int16_t* value)
{
    if (!handle || !name || !value)
        return kPSWInvalidArgument;
    return kPSWNoDevice;
}

int32_t PSWGetOptionValueInteger(PSWHandle handle, const char* name, uint16_t, int32_t* value)
{
    if (!handle || !name || !value)
        return kPSWInvalidArgument;
    return kPSWNoDevice;
}

int32_t PSWGetOptionValueUInteger(PSWHandle handle, const char* name, uint16_t, uint32_t* value)
{
    if (!handle || !name || !value)
        return kPSWInvalidArgument;
    return kPSWNoDevice;
}

int32_t PSWGetOptionValueString(PSWHandle handle, const char* name, uint16_t, char* buffer)
{
    if (!handle || !name || !buffer)
        return kPSWInvalidArgument;
    return kPSWNoDevice;
}

int16_t PSWTransportAvailable(int32_t)
{
    // Code 3 and unknown codes are never available; the others need the socket service, which
    // this library does not have yet.
    return 0;
}

int32_t PSWGetNumberOfStorageInfo(PSWHandle handle, int32_t* count)
{
    return info_count(handle, count);
}

int32_t PSWGetStorageInfo(PSWHandle handle, int32_t, PSWStorageInfo* info)
{
    return info_count(handle, info);
}

int32_t PSWGetNumberOfDeviceInfo(PSWHandle handle, int32_t* count)
{
    return info_count(handle, count);
}

int32_t PSWGetDeviceInfo(PSWHandle handle, int32_t, PSWDeviceInfo* info)
{
    return info_count(handle, info);
}

int32_t PSWGetPrinterInfo(PSWHandle handle, PSWPrinterInfo* info)
{
    return info_count(handle, info);
}

int32_t PSWGetNumberOfInputTrayInfo(PSWHandle handle, int32_t* count)
{
    return info_count(handle, count);
}

int32_t PSWGetNumberOfInputTrayInfoEx(PSWHandle handle, int32_t* count)
{
    return info_count(handle, count);
}

int32_t PSWGetInputTrayInfo(PSWHandle handle, int32_t, PSWInputTrayInfo* info)
{
    return info_count(handle, info);
}

int32_t PSWGetInputTrayInfoEx(PSWHandle handle, int32_t, PSWInputTrayInfoEx* info)
{
    return info_count(handle, info);
}

int32_t PSWGetNumberOfOutputTrayInfo(PSWHandle handle, int32_t* count)
{
    return info_count(handle, count);
}

int32_t PSWGetOutputTrayInfo(PSWHandle handle, int32_t, PSWOutputTrayInfo* info)
{
    return info_count(handle, info);
}

int32_t PSWGetNumberOfTonerInfo(PSWHandle handle, int32_t* count)
{
    return info_count(handle, count);
}

int32_t PSWGetTonerInfo(PSWHandle handle, int32_t, PSWTonerInfo* info)
{
    return info_count(handle, info);
}

int32_t PSWGetNumberOfAlertInfo(PSWHandle handle, int32_t* count)
{
    return info_count(handle, count);
}

int32_t PSWGetAlertInfo(PSWHandle handle, int32_t, PSWAlertInfo* info)
{
    return info_count(handle, info);
}

int32_t PSWGetNumberOfJobInfo(PSWHandle handle, uint32_t kind, int32_t* count)
{
    if (kind > 2)
        return kPSWInvalidArgument;
    return info_count(handle, count);
}

int32_t PSWGetJobInfo(PSWHandle handle, int32_t, PSWJobInfo* info)
{
    return info_count(handle, info);
}

int32_t PSWCancelJob(PSWHandle handle, const char* job_id)
{
    return info_count(handle, job_id);
}

int32_t PSWGetCharSet(PSWHandle handle, uint32_t selector, int32_t* value)
{
    if (selector > 1)
        return kPSWInvalidArgument;
    return info_count(handle, value);
}

int32_t PSWFindDeviceSNMPEx(PSWHandle handle, const char* address, int32_t protocol, int32_t,
                            const PSWSnmpV3Param* param, int32_t, int32_t, int32_t* count)
{
    return guard_status([&] {
        const int32_t checked = check_find(handle, address, protocol, param, count);
        if (checked != kPSWOk)
            return checked;
        // Broadcasting (to psw_find_address) needs the discovery object, which this library
        // does not have yet.
        return kPSWNotSupported;
    });
}

int32_t PSWInitDeviceEx(PSWHandle handle, const char* address, int32_t protocol, int32_t,
                        const PSWSnmpV3Param* param, int32_t, int32_t)
{
    return guard_status([&] {
        const int32_t checked = check_bind(handle, address, protocol, param);
        if (checked != kPSWOk)
            return checked;
        // Binding needs the device objects, which this library does not have yet.
        return kPSWNotSupported;
    });
}

int32_t PSWFindDeviceSNMP(PSWHandle handle, const char* address, int32_t protocol,
                          int32_t timeout_ms, int32_t retries, int32_t* count)
{
    const PSWSnmpV3Param zero{};
    return PSWFindDeviceSNMPEx(handle, address, protocol, 0, &zero, timeout_ms, retries, count);
}

int32_t PSWInitDevice(PSWHandle handle, const char* address, int32_t protocol, int32_t timeout_ms,
                      int32_t retries)
{
    const PSWSnmpV3Param zero{};
    return PSWInitDeviceEx(handle, address, protocol, 0, &zero, timeout_ms, retries);
}

} // extern "C"
