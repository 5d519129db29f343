// A core device object for the render side's tests and benchmarks: it answers the data items a
// test sets and records what is written.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/ddm/CDeviceModelMgrDdm.h"

namespace QvTest {

class CCoreAnswers final : public Qvpf::CDeviceModelMgrDdm
{
public:
    std::map<Qvpf::DdmItemId, int32_t> ints;
    std::map<Qvpf::DdmItemId, std::u16string> strings;
    std::map<Qvpf::DdmItemId, int32_t> written;
    int intAsks = 0;

    HRESULT GetDdmItemInt(DEVMODEW*, DWORD, Qvpf::DdmItemId item, int32_t* value) override
    {
        ++intAsks;
        const auto it = ints.find(item);
        if (it == ints.end())
            return E_FAIL;
        *value = it->second;
        return S_OK;
    }
    HRESULT GetDdmItemStringPtr(DEVMODEW*, DWORD, Qvpf::DdmItemId item, const WCHAR** text) override
    {
        const auto it = strings.find(item);
        if (it == strings.end())
            return E_FAIL;
        *text = it->second.c_str();
        return S_OK;
    }
    HRESULT SetDdmItemInt(DEVMODEW*, DWORD, Qvpf::DdmItemId item, int32_t value) override
    {
        if (!ints.contains(item))
            return E_FAIL;
        written[item] = value;
        return S_OK;
    }
};

} // namespace QvTest
