// The few queries of current settings that the setting utilities make of a device model manager.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

// The device model manager's own queries, with its signatures, so that the utilities below the
// model layer can read settings: IDeviceModelMgr derives from this. Keywords and options are
// 8-bit; results S_OK (0) on success, anything else a failure.
class ISettingsQuery
{
public:
    virtual ~ISettingsQuery() = default;

    // The feature's current option.
    virtual HRESULT GetCurrentOptionString(const std::string& keyword, std::string& option) = 0;
    // The option list of the feature chosen by the selector bits; appended to `names`.
    virtual HRESULT GetOptionNames(const std::string& keyword, std::vector<std::string>& names,
                                   DWORD optionFlag) = 0;
    // The values of an option's attribute, named as the description writes it ("*DdmMap:") or
    // by the manager's own names ("FormID", "PaperDimension").
    virtual HRESULT GetOptionAttribute(const std::string& keyword, const std::string& option,
                                       const std::string& attribute,
                                       std::vector<std::string>& values) = 0;
};

} // namespace Qvpf
