// The exported option object of the supported model: the option object with a check at Init
// that the device is that model, by its sysObjectID, which it keeps for prefix tests.
#pragma once

#include <cstdint>

#include "devmgmt/api/CPSWDevCommOption.h"

class QVPF_PSW_EXPORT CPSWBrisaPIBGOption : public CPSWDevCommOption
{
public:
    // The kept sysObjectID empty.
    CPSWBrisaPIBGOption();
    CPSWBrisaPIBGOption(const CPSWBrisaPIBGOption& other);
    CPSWBrisaPIBGOption& operator=(const CPSWBrisaPIBGOption& other);

    using CPSWDevCommOption::get_option;
    // The base's Init, then the model check: -2 for another model or an address text of
    // another kind than the protocol; a transport failure as it came.
    int32_t Init(EProtocol protocol, const char* address, IPSWPluginUSM* usm, uint32_t timeout_ms,
                 uint32_t retries, uint32_t max_message_size) override;
    // True for a null text, else when the kept sysObjectID begins with it (by characters).
    bool is_supported_OID(const char* oid) override;
    int32_t get_option(const char* name, const char** value, int32_t index) const override;
    int32_t get_option(const char* name, int32_t* value, int32_t index) const override;
    int32_t get_option(const char* name, bool* value, int32_t index) const override;
    ~CPSWBrisaPIBGOption() override;

    // The device's answer of the last check, matched or not; cut to 255 characters.
    [[nodiscard]] const char* sys_object_id() const { return m_sys_object_id; }

private:
    int32_t is_supported_device() const;

    // The check runs inside Init, on an object otherwise const.
    mutable char m_sys_object_id[256];
};
static_assert(sizeof(CPSWBrisaPIBGOption) == 18624);
