// The PSW C interface of the printer-management library: handles, communities, discovery,
// binding, option values and information records. Every status is a code of PSWStatus.h.
#pragma once

#include <cstdint>

#include "devmgmt/api/PSWRecords.h"
#include "devmgmt/api/PSWStatus.h"

#if defined(__GNUC__)
#define QVPF_PSW_EXPORT __attribute__((visibility("default")))
#else
#define QVPF_PSW_EXPORT
#endif

// Opaque to callers.
typedef void* PSWHandle;

// Protocol codes: 1 IPv4, 2 IPX, 3 accepted but not served, 5 IPv6.
constexpr int32_t kPSWProtocolIPv4 = 1;
constexpr int32_t kPSWProtocolIPX = 2;
constexpr int32_t kPSWProtocolOther = 3;
constexpr int32_t kPSWProtocolIPv6 = 5;

extern "C" {

// 0 and the new handle in *handle; -2 for a null pointer; 3 when the handle cannot be allocated
// (*handle is then null); -3 when an object of the handle cannot be created.
QVPF_PSW_EXPORT int32_t PSWInit(PSWHandle* handle);
// Destroys the handle and everything it owns; nothing for null.
QVPF_PSW_EXPORT void PSWUnInit(PSWHandle handle);

// "CmdSetCommunityGetOption", "CmdSetCommunityFind" or "CmdSetCommunityWrite" (exact, case
// sensitive): 0 and the community kept (at most 255 characters, -2 for a longer one); -5 for
// any other name.
QVPF_PSW_EXPORT int32_t PSWCommandString(PSWHandle handle, const char* name, const char* value);
// -5 for every name (there is no integer command).
QVPF_PSW_EXPORT int32_t PSWCommandInteger(PSWHandle handle, const char* name, int32_t* value);

// 0, also when the 50 filters are taken and the prefix is dropped; -2 for a prefix of 64
// characters or more.
QVPF_PSW_EXPORT int32_t PSWFindAddFilter(PSWHandle handle, const char* oid_prefix);
QVPF_PSW_EXPORT void PSWFindClearFilter(PSWHandle handle);
QVPF_PSW_EXPORT void PSWFindResetPosition(PSWHandle handle);
// 1 when a found device was copied (texts of kPSWDeviceTextSize bytes; the flag is set to 0),
// 0 when none is left or an argument is null.
QVPF_PSW_EXPORT int16_t PSWGetDeviceNext(PSWHandle handle, char* address, char* model_name,
                                         uint8_t* flag, char* sys_object_id);
// 1 when the bound device's sysObjectID begins with the text (or the text is null or empty), 0
// without a bound device or when it does not; -2 for a null handle.
QVPF_PSW_EXPORT int16_t PSWIsSupportedOID(PSWHandle handle, const char* oid);

QVPF_PSW_EXPORT int32_t PSWRefreshOptions(PSWHandle handle);
QVPF_PSW_EXPORT int32_t PSWGetOptionValueBoolean(PSWHandle handle, const char* name, uint16_t index,
                                                 int16_t* value);
QVPF_PSW_EXPORT int32_t PSWGetOptionValueInteger(PSWHandle handle, const char* name, uint16_t index,
                                                 int32_t* value);
QVPF_PSW_EXPORT int32_t PSWGetOptionValueUInteger(PSWHandle handle, const char* name,
                                                  uint16_t index, uint32_t* value);
// buffer: at least 256 bytes.
QVPF_PSW_EXPORT int32_t PSWGetOptionValueString(PSWHandle handle, const char* name, uint16_t index,
                                                char* buffer);

// 1 when the transport of the protocol code is usable on this machine, else 0.
QVPF_PSW_EXPORT int16_t PSWTransportAvailable(int32_t protocol);

QVPF_PSW_EXPORT int32_t PSWGetNumberOfStorageInfo(PSWHandle handle, int32_t* count);
QVPF_PSW_EXPORT int32_t PSWGetStorageInfo(PSWHandle handle, int32_t index, PSWStorageInfo* info);
QVPF_PSW_EXPORT int32_t PSWGetNumberOfDeviceInfo(PSWHandle handle, int32_t* count);
QVPF_PSW_EXPORT int32_t PSWGetDeviceInfo(PSWHandle handle, int32_t index, PSWDeviceInfo* info);
QVPF_PSW_EXPORT int32_t PSWGetPrinterInfo(PSWHandle handle, PSWPrinterInfo* info);
QVPF_PSW_EXPORT int32_t PSWGetNumberOfInputTrayInfo(PSWHandle handle, int32_t* count);
QVPF_PSW_EXPORT int32_t PSWGetNumberOfInputTrayInfoEx(PSWHandle handle, int32_t* count);
QVPF_PSW_EXPORT int32_t PSWGetInputTrayInfo(PSWHandle handle, int32_t index,
                                            PSWInputTrayInfo* info);
QVPF_PSW_EXPORT int32_t PSWGetInputTrayInfoEx(PSWHandle handle, int32_t index,
                                              PSWInputTrayInfoEx* info);
QVPF_PSW_EXPORT int32_t PSWGetNumberOfOutputTrayInfo(PSWHandle handle, int32_t* count);
QVPF_PSW_EXPORT int32_t PSWGetOutputTrayInfo(PSWHandle handle, int32_t index,
                                             PSWOutputTrayInfo* info);
QVPF_PSW_EXPORT int32_t PSWGetNumberOfTonerInfo(PSWHandle handle, int32_t* count);
QVPF_PSW_EXPORT int32_t PSWGetTonerInfo(PSWHandle handle, int32_t index, PSWTonerInfo* info);
QVPF_PSW_EXPORT int32_t PSWGetNumberOfAlertInfo(PSWHandle handle, int32_t* count);
QVPF_PSW_EXPORT int32_t PSWGetAlertInfo(PSWHandle handle, int32_t index, PSWAlertInfo* info);
// kind: 0 to 2, else -2.
QVPF_PSW_EXPORT int32_t PSWGetNumberOfJobInfo(PSWHandle handle, uint32_t kind, int32_t* count);
QVPF_PSW_EXPORT int32_t PSWGetJobInfo(PSWHandle handle, int32_t index, PSWJobInfo* info);
QVPF_PSW_EXPORT int32_t PSWCancelJob(PSWHandle handle, const char* job_id);
// selector: 0 or 1, else -2.
QVPF_PSW_EXPORT int32_t PSWGetCharSet(PSWHandle handle, uint32_t selector, int32_t* value);

// address: null broadcasts; at most 63 characters. mode 2 selects SNMPv3 with the parameters.
QVPF_PSW_EXPORT int32_t PSWFindDeviceSNMPEx(PSWHandle handle, const char* address, int32_t protocol,
                                            int32_t mode, const PSWSnmpV3Param* param,
                                            int32_t timeout_ms, int32_t retries, int32_t* count);
QVPF_PSW_EXPORT int32_t PSWInitDeviceEx(PSWHandle handle, const char* address, int32_t protocol,
                                        int32_t mode, const PSWSnmpV3Param* param,
                                        int32_t timeout_ms, int32_t retries);
QVPF_PSW_EXPORT int32_t PSWFindDeviceSNMP(PSWHandle handle, const char* address, int32_t protocol,
                                          int32_t timeout_ms, int32_t retries, int32_t* count);
QVPF_PSW_EXPORT int32_t PSWInitDevice(PSWHandle handle, const char* address, int32_t protocol,
                                      int32_t timeout_ms, int32_t retries);

} // extern "C"
