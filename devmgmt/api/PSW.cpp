// The exported PSW functions: argument checks, then the handle's objects.
#include "devmgmt/api/PSW.h"

#include <cstring>
#include <exception>
#include <new>

#include "devmgmt/api/internal/CPSWContext.h"
#include "devmgmt/api/internal/PSWModelTable.h"
#include "devmgmt/api/internal/PSWText.h"
#include "devmgmt/net/CPmcSocketService.h"

namespace {

// Longest address text, without its terminator.
constexpr size_t kMaxAddressLength = 63;

// No exception leaves the library: memory shortage is -3, anything else too.
template <typename Work>
int32_t guard_status(Work work)
{
    // Work runs inside the try block, so a throw from the objects below becomes a status code
    // instead of crossing the C interface.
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

// Reads at most 64 characters. A text of 63 stops at its terminator with length 63 and fits; a
// longer one drives length to 64 and fails, without a look at what follows. The address must not
// be null.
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
    // The address is not among the required arguments: discovery may be called without one, and
    // psw_find_address then gets the null.
    if (!handle || !param || !count)
        return kPSWInvalidArgument;
    const std::optional<int32_t> kind = psw_address_kind(protocol);
    if (!kind)
        return kPSWInvalidArgument;
    if (address && !fits_address(address))
        return kPSWInvalidArgument;
    // Tested last, so a bad address or an unknown code gives the invalid-argument code even where
    // the protocol itself is not supported.
    if (protocol == kPSWProtocolOther)
        return kPSWNotSupported;
    return kPSWOk;
}

// The counterpart of check_find for binding to one device: here the address is required, as there
// is a single device to reach.
int32_t check_bind(PSWHandle handle, const char* address, int32_t protocol,
                   const PSWSnmpV3Param* param)
{
    if (!handle || !address || !param)
        return kPSWInvalidArgument;
    if (!psw_address_kind(protocol) || !fits_address(address))
        return kPSWInvalidArgument;
    return kPSWOk;
}

using EProtocol = IPmcNetworkAddress::EProtocol;

// The callers turn unknown codes away first, so the fallback to 0 is not what decides their
// result.
EProtocol protocol_kind(int32_t protocol)
{
    return static_cast<EProtocol>(psw_address_kind(protocol).value_or(0));
}

// The option calls need the option object of a bind.
CPSWBrisaPIBGOption* option_of(PSWHandle handle)
{
    // Null until a bind has put an option object into the context; the handle itself must have
    // been checked by the caller.
    return context_of(handle)->option();
}

// The information calls need the device-information object of a bind.
template <typename Work>
int32_t info_call(PSWHandle handle, const void* out, Work work)
{
    // Common path of the information calls. The second argument is only tested for null, which is
    // why PSWCancelJob can pass its job identifier through it.
    if (!handle || !out)
        return kPSWInvalidArgument;
    CPSWDevInfo* info = context_of(handle)->dev_info();
    // Without a bound device the work is not run and the caller's output stays as it was.
    return info != nullptr ? guard_status([&] { return work(*info); }) : kPSWNoDevice;
}

} // namespace

// Builds the context with make, lets it create its objects, and gives it to the caller only when
// both worked. Taking the maker as an argument lets a caller supply another way to build the
// context.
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
        // Only memory shortage is turned into the init code here; another exception passes on, and
        // PSWInit's guard turns it into kPSWNoMemory.
        context = nullptr;
    }
    if (!context)
        return kPSWInitNoMemory;
    // On failure the unique_ptr still owns the context and destroys it, while the caller's handle
    // stays null.
    if (const int32_t code = context->create_objects(); code != kPSWOk)
        return code;
    *handle = context.release();
    return kPSWOk;
}

extern "C" {

int32_t PSWInit(PSWHandle* handle)
{
    return guard_status(
        [&] { return psw_init(handle, [] { return std::make_unique<CPSWContext>(); }); });
}

// A null handle is harmless, as an empty unique_ptr deletes nothing. After the call the handle
// must not be used again.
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

// No integer command exists: with a handle and a value pointer the answer is always "not
// supported", the name is ignored and the value is not written.
int32_t PSWCommandInteger(PSWHandle handle, const char*, int32_t* value)
{
    if (!handle || !value)
        return kPSWInvalidArgument;
    return kPSWNotSupported;
}

// The filters belong to the handle's finder and stay through later searches until
// PSWFindClearFilter. A return of success does not tell whether there was still a free slot.
int32_t PSWFindAddFilter(PSWHandle handle, const char* oid_prefix)
{
    if (!handle || !oid_prefix)
        return kPSWInvalidArgument;
    return context_of(handle)->finder()->add_filter(oid_prefix);
}

void PSWFindClearFilter(PSWHandle handle)
{
    if (handle)
        context_of(handle)->finder()->clear_filter();
}

// Lets the caller read the same results again from the start, without a new broadcast.
void PSWFindResetPosition(PSWHandle handle)
{
    if (handle)
        context_of(handle)->finder()->reset_position();
}

// Returns 1 with one found device, or 0 at the end of the list or on a null argument. Each of the
// three text buffers must hold a full kTextSize field, the limit get_next copies with.
int16_t PSWGetDeviceNext(PSWHandle handle, char* address, char* model_name, uint8_t* flag,
                         char* sys_object_id)
{
    if (!handle || !address || !model_name || !flag || !sys_object_id)
        return 0;
    *flag = 0;
    return context_of(handle)->finder()->get_next(address, model_name, flag, sys_object_id) ? 1 : 0;
}

int16_t PSWIsSupportedOID(PSWHandle handle, const char* oid)
{
    // A null handle gives the error code, not 0, so a caller must compare with 1 and not merely
    // test for non-zero.
    if (!handle)
        return static_cast<int16_t>(kPSWInvalidArgument);
    CPSWBrisaPIBGOption* option = option_of(handle);
    if (option == nullptr)
        return 0;
    // With no identifier given the question is only whether a device is bound, and at this point
    // one is.
    if (oid == nullptr || oid[0] == '\0')
        return 1;
    return option->is_supported_OID(oid) ? 1 : 0;
}

// Asks the bound option object to refresh its values; without a bind the answer is kPSWNoDevice.
int32_t PSWRefreshOptions(PSWHandle handle)
{
    if (!handle)
        return kPSWInvalidArgument;
    CPSWBrisaPIBGOption* option = option_of(handle);
    return guard_status([&] { return option ? option->refresh_options() : kPSWNoDevice; });
}

int32_t PSWGetOptionValueBoolean(PSWHandle handle, const char* name, uint16_t index, int16_t* value)
{
    if (!handle || !name || !value)
        return kPSWInvalidArgument;
    const CPSWBrisaPIBGOption* option = option_of(handle);
    if (option == nullptr)
        return kPSWNoDevice;
    // The option object fills a local bool, so the caller's 16-bit value is written only on
    // success, and then as exactly 1 or 0.
    bool flag = false;
    const int32_t code = option->get_option(name, &flag, index);
    if (code == kPSWOk)
        *value = flag ? 1 : 0;
    return code;
}

// Unlike the Boolean call, this one passes the caller's pointer straight on, so what it holds
// after a failure is up to get_option.
int32_t PSWGetOptionValueInteger(PSWHandle handle, const char* name, uint16_t index, int32_t* value)
{
    if (!handle || !name || !value)
        return kPSWInvalidArgument;
    const CPSWBrisaPIBGOption* option = option_of(handle);
    return option ? option->get_option(name, value, index) : kPSWNoDevice;
}

int32_t PSWGetOptionValueUInteger(PSWHandle handle, const char* name, uint16_t index,
                                  uint32_t* value)
{
    if (!handle || !name || !value)
        return kPSWInvalidArgument;
    const CPSWBrisaPIBGOption* option = option_of(handle);
    return option ? option->get_option(name, value, index) : kPSWNoDevice;
}

int32_t PSWGetOptionValueString(PSWHandle handle, const char* name, uint16_t index, char* buffer)
{
    if (!handle || !name || !buffer)
        return kPSWInvalidArgument;
    const CPSWBrisaPIBGOption* option = option_of(handle);
    if (option == nullptr)
        return kPSWNoDevice;
    // The option object gives a pointer to its text, and the caller receives a copy; on failure
    // the buffer is left as it was.
    const char* text = nullptr;
    const int32_t code = option->get_option(name, &text, index);
    // The caller's buffer holds 256 bytes; every option text fits it.
    if (code == kPSWOk)
        psw_copy_text(buffer, kPSWOptionTextSize, text);
    return code;
}

int16_t PSWTransportAvailable(int32_t protocol)
{
    // Code 3 and unknown codes are never available.
    if (protocol == kPSWProtocolOther || !psw_address_kind(protocol))
        return 0;
    bool available = false;
    // Both answers are needed: a failed query counts as "not available", whatever the flag holds.
    const int32_t code = is_transport_available(protocol_kind(protocol), &available);
    return code == 0 && available ? 1 : 0;
}

// The counting calls and their indexed partners share one pattern: info_call tests handle, pointer
// and bind, then the device-information object does the work under the exception guard. Index
// ranges are left to that object.
int32_t PSWGetNumberOfStorageInfo(PSWHandle handle, int32_t* count)
{
    return info_call(handle, count,
                     [&](CPSWDevInfo& dev) { return dev.get_number_of_storage_info(count); });
}

int32_t PSWGetStorageInfo(PSWHandle handle, int32_t index, PSWStorageInfo* info)
{
    return info_call(handle, info,
                     [&](CPSWDevInfo& dev) { return dev.get_storage_info(index, info); });
}

int32_t PSWGetNumberOfDeviceInfo(PSWHandle handle, int32_t* count)
{
    return info_call(handle, count,
                     [&](CPSWDevInfo& dev) { return dev.get_number_of_device_info(count); });
}

int32_t PSWGetDeviceInfo(PSWHandle handle, int32_t index, PSWDeviceInfo* info)
{
    return info_call(handle, info,
                     [&](CPSWDevInfo& dev) { return dev.get_device_info(index, info); });
}

// Has no index or counting partner, as the record describes the printer as a whole.
int32_t PSWGetPrinterInfo(PSWHandle handle, PSWPrinterInfo* info)
{
    return info_call(handle, info, [&](CPSWDevInfo& dev) { return dev.get_printer_info(info); });
}

int32_t PSWGetNumberOfInputTrayInfo(PSWHandle handle, int32_t* count)
{
    return info_call(handle, count,
                     [&](CPSWDevInfo& dev) { return dev.get_number_of_input_tray_info(count); });
}

// Goes with PSWGetInputTrayInfoEx; the plain count is fetched by a different method, so the two
// should not be mixed when looping over indexes.
int32_t PSWGetNumberOfInputTrayInfoEx(PSWHandle handle, int32_t* count)
{
    return info_call(handle, count,
                     [&](CPSWDevInfo& dev) { return dev.get_number_of_input_tray_info_ex(count); });
}

int32_t PSWGetInputTrayInfo(PSWHandle handle, int32_t index, PSWInputTrayInfo* info)
{
    return info_call(handle, info,
                     [&](CPSWDevInfo& dev) { return dev.get_input_tray_info(index, info); });
}

int32_t PSWGetInputTrayInfoEx(PSWHandle handle, int32_t index, PSWInputTrayInfoEx* info)
{
    return info_call(handle, info,
                     [&](CPSWDevInfo& dev) { return dev.get_input_tray_info_ex(index, info); });
}

int32_t PSWGetNumberOfOutputTrayInfo(PSWHandle handle, int32_t* count)
{
    return info_call(handle, count,
                     [&](CPSWDevInfo& dev) { return dev.get_number_of_output_tray_info(count); });
}

int32_t PSWGetOutputTrayInfo(PSWHandle handle, int32_t index, PSWOutputTrayInfo* info)
{
    return info_call(handle, info,
                     [&](CPSWDevInfo& dev) { return dev.get_output_tray_info(index, info); });
}

// Without a bind the result is kPSWNoDevice and the count is not written, so test the code before
// using the count.
int32_t PSWGetNumberOfTonerInfo(PSWHandle handle, int32_t* count)
{
    return info_call(handle, count,
                     [&](CPSWDevInfo& dev) { return dev.get_number_of_toner_info(count); });
}

int32_t PSWGetTonerInfo(PSWHandle handle, int32_t index, PSWTonerInfo* info)
{
    return info_call(handle, info,
                     [&](CPSWDevInfo& dev) { return dev.get_toner_info(index, info); });
}

// Take the count before fetching alerts by index with PSWGetAlertInfo.
int32_t PSWGetNumberOfAlertInfo(PSWHandle handle, int32_t* count)
{
    return info_call(handle, count,
                     [&](CPSWDevInfo& dev) { return dev.get_number_of_alert_info(count); });
}

int32_t PSWGetAlertInfo(PSWHandle handle, int32_t index, PSWAlertInfo* info)
{
    return info_call(handle, info,
                     [&](CPSWDevInfo& dev) { return dev.get_alert_info(index, info); });
}

int32_t PSWGetNumberOfJobInfo(PSWHandle handle, uint32_t kind, int32_t* count)
{
    // Kinds 0, 1 and 2 are passed on. The test comes before info_call, so a kind of 3 is an
    // invalid argument even when no device is bound.
    if (kind > 2)
        return kPSWInvalidArgument;
    return info_call(handle, count,
                     [&](CPSWDevInfo& dev) { return dev.get_number_of_job_info(kind, count); });
}

// Takes no kind of its own, unlike the counting call; only the index and the record reach
// get_job_info.
int32_t PSWGetJobInfo(PSWHandle handle, int32_t index, PSWJobInfo* info)
{
    return info_call(handle, info, [&](CPSWDevInfo& dev) { return dev.get_job_info(index, info); });
}

// The job identifier is input here; a null one is refused by info_call before the device is asked.
int32_t PSWCancelJob(PSWHandle handle, const char* job_id)
{
    return info_call(handle, job_id, [&](CPSWDevInfo& dev) { return dev.cancel_job(job_id); });
}

int32_t PSWGetCharSet(PSWHandle handle, uint32_t selector, int32_t* value)
{
    // Selectors 0 and 1 are the only ones passed on; the others are refused before the handle is
    // looked at.
    if (selector > 1)
        return kPSWInvalidArgument;
    return info_call(handle, value,
                     [&](CPSWDevInfo& dev) { return dev.get_char_set(selector, value); });
}

int32_t PSWFindDeviceSNMPEx(PSWHandle handle, const char* address, int32_t protocol, int32_t mode,
                            const PSWSnmpV3Param* param, int32_t timeout_ms, int32_t retries,
                            int32_t* count)
{
    return guard_status([&] {
        const int32_t checked = check_find(handle, address, protocol, param, count);
        if (checked != kPSWOk)
            return checked;
        CPSWContext& context = *context_of(handle);
        CPSWFindDevice& finder = *context.finder();
        // Security parameters and community must be in place before prepare, which reads both
        // while it sets up the request object.
        context.usm()->set_v3_param(mode, param);
        // An empty community in the context does not clear the finder's; the one from an earlier
        // search stays in use.
        if (context.find_community()[0] != '\0')
            finder.set_community(context.find_community());
        const int32_t prepared =
            finder.prepare(protocol_kind(protocol), psw_find_address(protocol, address),
                           context.usm(), timeout_ms, retries, 0);
        if (prepared != kPSWOk)
            return prepared;
        // Reached only after a successful prepare, which emptied the result list, so the count
        // covers this search alone.
        return finder.find(PSWModelTable, count);
    });
}

// Binds the handle to one device in two stages: first the option object, then the
// device-information object, both with the same address, security parameters and time limits. The
// second stage begins only when the first has succeeded.
int32_t PSWInitDeviceEx(PSWHandle handle, const char* address, int32_t protocol, int32_t mode,
                        const PSWSnmpV3Param* param, int32_t timeout_ms, int32_t retries)
{
    return guard_status([&] {
        const int32_t checked = check_bind(handle, address, protocol, param);
        if (checked != kPSWOk)
            return checked;
        CPSWContext& context = *context_of(handle);
        auto* option = new (std::nothrow) CPSWBrisaPIBGOption;
        if (option == nullptr)
            return kPSWNoMemory;
        // The context has the object from here on, so the returns below do not delete it; the
        // local pointer is used just to finish the setup.
        context.replace_option(option);
        // Set before either Init, as both are given this same security object.
        context.usm()->set_v3_param(mode, param);
        if (context.get_option_community()[0] != '\0')
            option->SetCommunityStr(context.get_option_community());
        // A failed check leaves the new option object bound to the address.
        const int32_t code =
            option->Init(protocol_kind(protocol), address, context.usm(),
                         static_cast<uint32_t>(timeout_ms), static_cast<uint32_t>(retries), 0);
        if (code != kPSWOk)
            return code;
        auto dev_info = std::unique_ptr<CPSWDevInfo>(new (std::nothrow) CPSWDevInfo);
        if (!dev_info)
            return kPSWNoMemory;
        context.replace_dev_info(std::move(dev_info));
        // Fetched back from the context, because the local unique_ptr is empty after the move.
        CPSWDevInfo& bound = *context.dev_info();
        // The read community is the one the option object got; the write community is kept apart
        // in the context. Each is set only when not empty, and before init.
        if (context.get_option_community()[0] != '\0')
            bound.set_read_community(context.get_option_community());
        if (context.write_community()[0] != '\0')
            bound.set_write_community(context.write_community());
        // If this fails its code is returned, but the object stays in the context, so later
        // information calls reach it instead of giving kPSWNoDevice.
        return bound.init(protocol_kind(protocol), address, context.usm(),
                          static_cast<uint32_t>(timeout_ms), static_cast<uint32_t>(retries), 0);
    });
}

int32_t PSWFindDeviceSNMP(PSWHandle handle, const char* address, int32_t protocol,
                          int32_t timeout_ms, int32_t retries, int32_t* count)
{
    // A zero record with mode 0 means community access: level and both protocols become 0, while
    // the empty texts leave the deployment's defaults in place.
    const PSWSnmpV3Param zero{};
    return PSWFindDeviceSNMPEx(handle, address, protocol, 0, &zero, timeout_ms, retries, count);
}

int32_t PSWInitDevice(PSWHandle handle, const char* address, int32_t protocol, int32_t timeout_ms,
                      int32_t retries)
{
    // The record has to exist even though it sets no text, since check_bind refuses a null one.
    const PSWSnmpV3Param zero{};
    return PSWInitDeviceEx(handle, address, protocol, 0, &zero, timeout_ms, retries);
}

} // extern "C"
