// A device model manager of the tests' own with the current options, option lists and
// attributes the test sets; it records every string write.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/core/model/ModelTestSupport.h"

namespace QvTest {

// Answers a feature's reads from maps that the test fills in beforehand, so no printer description
// is needed. A keyword without an entry fails with E_FAIL, which lets a test tell a missing
// setting from an empty one. String writes go both into the log and into the options, so code that
// writes and then reads sees its own value.
class CSettingsMgr : public CTestModelMgr
{
public:
    std::map<std::string, std::string> options;
    std::map<std::string, std::vector<std::string>> optionLists;
    std::map<std::string, std::vector<std::string>>
        attributes; // "feature/attribute" or "feature/option/attribute"
    std::vector<std::string> writes;

    HRESULT GetCurrentOptionString(const std::string& keyword, std::string& option) override
    {
        const auto found = options.find(keyword);
        if (found == options.end())
            return E_FAIL;
        // Only a found entry touches the caller's string; after a failure it still holds what it
        // held before.
        option = found->second;
        return S_OK;
    }
    HRESULT GetCurrentOptionW(const std::string& keyword, std::u16string& option) override
    {
        std::string text;
        if (GetCurrentOptionString(keyword, text) != S_OK)
            return E_FAIL;
        // Widens char by char without decoding, so it is right for ASCII option names only.
        option.assign(text.begin(), text.end());
        return S_OK;
    }
    HRESULT SetCurrentOptionString(const std::string& keyword, const std::string& option) override
    {
        // Logged in call order, repeats included, so a test can compare the exact sequence, as in
        // "OutputBin=MainBin2".
        writes.push_back(keyword + "=" + option);
        options[keyword] = option;
        return S_OK;
    }
    HRESULT GetOptionNames(const std::string& keyword, std::vector<std::string>& names,
                           DWORD) override
    {
        const auto found = optionLists.find(keyword);
        if (found == optionLists.end())
            return E_FAIL;
        // Appends to the caller's list instead of replacing it, as Answer does for attributes.
        names.insert(names.end(), found->second.begin(), found->second.end());
        return S_OK;
    }
    HRESULT GetFeatureAttribute(const std::string& keyword, const std::string& attribute,
                                std::vector<std::string>& values) override
    {
        return Answer(keyword + "/" + attribute, values);
    }
    HRESULT GetOptionAttribute(const std::string& keyword, const std::string& option,
                               const std::string& attribute,
                               std::vector<std::string>& values) override
    {
        return Answer(keyword + "/" + option + "/" + attribute, values);
    }

private:
    HRESULT Answer(const std::string& key, std::vector<std::string>& values)
    {
        const auto found = attributes.find(key);
        if (found == attributes.end())
            return E_FAIL;
        values.insert(values.end(), found->second.begin(), found->second.end());
        return S_OK;
    }
};

} // namespace QvTest
