// A device model manager of the job-control tests: current options, option attributes and
// description values as the test sets them, and a record of the features read.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/util/TextConvert.h"
#include "tests/core/model/ModelTestSupport.h"

namespace QvTest {

class CJobSettingsMgr : public CTestModelMgr
{
public:
    std::map<std::string, std::string> options;        // feature -> current option (UTF-8)
    std::map<std::string, std::string> defaultOptions; // feature -> "DefaultOption"
    std::map<std::string, std::string> descriptionValues;
    mutable std::vector<std::string> reads; // features read, in order
    int cstHandlerBuilds = 0;

    HRESULT GetCurrentOptionString(const std::string& keyword, std::string& option) override
    {
        reads.push_back(keyword);
        const auto found = options.find(keyword);
        if (found == options.end())
            return E_FAIL;
        option = found->second;
        return S_OK;
    }
    // As the real manager: an empty value does not convert.
    HRESULT GetCurrentOptionW(const std::string& keyword, std::u16string& option) override
    {
        std::string text;
        if (GetCurrentOptionString(keyword, text) != S_OK || text.empty())
            return E_FAIL;
        option = Qvpf::Utf8ToWide(text);
        return S_OK;
    }
    HRESULT SetCurrentOptionString(const std::string& keyword, const std::string& option) override
    {
        options[keyword] = option;
        return S_OK;
    }
    HRESULT GetFeatureAttribute(const std::string& keyword, const std::string& attribute,
                                std::vector<std::string>& values) override
    {
        const auto found = defaultOptions.find(keyword);
        if (attribute != "DefaultOption" || found == defaultOptions.end())
            return E_FAIL;
        values.push_back(found->second);
        return S_OK;
    }
    HRESULT GetDescriptionValue(const std::string& keyword, std::string& value) override
    {
        const auto found = descriptionValues.find(keyword);
        if (found == descriptionValues.end())
            return E_FAIL;
        value = found->second;
        return S_OK;
    }
    bool CreateCstHandler() override
    {
        ++cstHandlerBuilds;
        return false;
    }
    [[nodiscard]] bool WasRead(const std::string& keyword) const
    {
        for (const std::string& read : reads)
            if (read == keyword)
                return true;
        return false;
    }
};

} // namespace QvTest
