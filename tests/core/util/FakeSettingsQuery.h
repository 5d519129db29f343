// A settings query over fixed current options, option lists and option attributes.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/util/ISettingsQuery.h"

namespace QvTest {

class CFakeSettingsQuery : public Qvpf::ISettingsQuery
{
public:
    // Features not given read as failures.
    std::map<std::string, std::string> options;
    // (feature, selector) -> option list; a missing pair fails.
    std::map<std::pair<std::string, DWORD>, std::vector<std::string>> lists;
    // (feature, option, attribute) -> values; a missing one fails.
    std::map<std::tuple<std::string, std::string, std::string>, std::vector<std::string>>
        attributes;

    HRESULT GetCurrentOptionString(const std::string& keyword, std::string& option) override
    {
        const auto found = options.find(keyword);
        if (found == options.end())
            return E_FAIL;
        option = found->second;
        return S_OK;
    }
    HRESULT GetOptionNames(const std::string& keyword, std::vector<std::string>& names,
                           DWORD optionFlag) override
    {
        const auto found = lists.find({keyword, optionFlag});
        if (found == lists.end())
            return E_FAIL;
        names.insert(names.end(), found->second.begin(), found->second.end());
        return S_OK;
    }
    HRESULT GetOptionAttribute(const std::string& keyword, const std::string& option,
                               const std::string& attribute,
                               std::vector<std::string>& values) override
    {
        const auto found = attributes.find({keyword, option, attribute});
        if (found == attributes.end())
            return E_FAIL;
        values = found->second;
        return S_OK;
    }
};

} // namespace QvTest
