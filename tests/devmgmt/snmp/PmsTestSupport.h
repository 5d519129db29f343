// Small owners and helpers for the SNMP engine's tests.
#pragma once

#include <memory>
#include <string>

#include "devmgmt/net/CPmsOctetBuffer.h"
#include "devmgmt/net/PmcOwned.h"
#include "devmgmt/snmp/CPmsObjectId.h"
#include "devmgmt/snmp/IPmsValue.h"

namespace NPmsTest {

template <class T>
using Owned = CPmcOwned<T>;

inline Owned<IPmsValue> make_value(int32_t type)
{
    int32_t err = 1;
    Owned<IPmsValue> value(pms_create_value(type, &err));
    return err == 0 ? std::move(value) : nullptr;
}

inline Owned<CPmsObjectId> make_oid(const char* text)
{
    return Owned<CPmsObjectId>(pms_create_oid(text, nullptr));
}

// The text form, or "<status>" when it fails.
inline std::string text_of(const IPmsValue& value)
{
    int32_t err = 0;
    Owned<CPmsOctetBuffer> buffer(value.to_text(&err));
    if (err != 0)
        return "<" + std::to_string(err) + ">";
    return std::string(buffer->text() != nullptr ? buffer->text() : "", buffer->length());
}

} // namespace NPmsTest
