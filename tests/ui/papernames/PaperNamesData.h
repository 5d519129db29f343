// A data manager whose paper answers come from tables: settings, display names, size base names,
// strings and constraint-hidden options; everything else goes to the managers it is given.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/constraints/CConstraint.h"
#include "core/constraints/CCstOptionsInfo.h"
#include "core/datamgr/CDataMgr.h"
#include "core/util/TextConvert.h"

namespace QvTest {

// Each override looks in its own table first and passes the call to CDataMgr when the key is
// absent, so a test fills in only what its case needs. LoadString is the exception and has no
// fallback. The tables are public and read at each call, so a change takes effect at once.
class CPaperNamesData : public Qvpf::CDataMgr
{
public:
    std::map<std::string, std::string> settings;        // feature -> current option
    std::map<std::string, std::u16string> wideSettings; // feature -> wide value
    // Serves both display name calls: a key without a dot names a feature, one with a dot names an
    // option.
    std::map<std::string, std::u16string> names;        // "feature" or "feature.option"
    std::map<std::string, std::u16string> sizeBases;    // PaperSize option -> DisplayNameBase
    std::map<UINT, std::u16string> strings;
    std::map<std::string, std::vector<std::string>> featureAttributes; // "feature.attribute"
    std::map<std::string, std::vector<std::string>> options;           // feature -> keywords
    std::map<std::string, std::vector<std::string>> hidden;            // feature -> options

    HRESULT GetSetting(const std::string& keyword, std::string& option) override
    {
        const auto found = settings.find(keyword);
        if (found == settings.end())
            return CDataMgr::GetSetting(keyword, option);
        // An entry holding an empty string is still an answer and keeps the base class from being
        // asked.
        option = found->second;
        return S_OK;
    }
    HRESULT GetCurrentOptionW(const std::string& keyword, std::u16string& option) override
    {
        const auto found = wideSettings.find(keyword);
        if (found == wideSettings.end())
            return CDataMgr::GetCurrentOptionW(keyword, option);
        option = found->second;
        return S_OK;
    }
    bool GetDisplayNameStr(const std::string& keyword, std::u16string& name) override
    {
        const auto found = names.find(keyword);
        if (found == names.end())
            return CDataMgr::GetDisplayNameStr(keyword, name);
        name = found->second;
        return true;
    }
    bool GetOptionDisplayNameStr(const std::string& keyword, const std::string& option,
                                 std::u16string& name, DWORD flag) override
    {
        // The option "A4" of "PaperSize" is found under "PaperSize.A4". The flag matters only to
        // the base class.
        const auto found = names.find(keyword + "." + option);
        if (found == names.end())
            return CDataMgr::GetOptionDisplayNameStr(keyword, option, name, flag);
        name = found->second;
        return true;
    }
    HRESULT GetOptionAttributeRaw(const char* keyword, const char* option, const char* attribute,
                                  DWORD* type, const BYTE** data, DWORD* size, DWORD flag) override
    {
        // The lookup makes a std::string of the option before the keyword is checked, so the
        // option must not be null, whatever the feature.
        const auto found = sizeBases.find(option);
        if (std::string_view(keyword) != "PaperSize" ||
            std::string_view(attribute) != "DisplayNameBase" || found == sizeBases.end())
            return CDataMgr::GetOptionAttributeRaw(keyword, option, attribute, type, data, size,
                                                   flag);
        *type = kADT_UNICODE;
        *data = reinterpret_cast<const BYTE*>(found->second.data());
        *size = static_cast<DWORD>(found->second.size() * sizeof(char16_t));
        // The caller gets a pointer into the table, good only until that entry is changed or
        // removed. The size is in bytes and leaves out the terminating null: "B5 (JIS)" has 8
        // characters and gives 16.
        return S_OK;
    }
    HRESULT GetFeatureAttribute(const std::string& keyword, const std::string& attribute,
                                std::vector<std::string>& values) override
    {
        // Feature and attribute are joined by a dot, as in "Units.DefaultOption".
        const auto found = featureAttributes.find(keyword + "." + attribute);
        if (found == featureAttributes.end())
            return CDataMgr::GetFeatureAttribute(keyword, attribute, values);
        values = found->second;
        return S_OK;
    }
    HRESULT GetOptionNames(const std::string& keyword, std::vector<std::string>& names,
                           DWORD flag) override
    {
        const auto found = options.find(keyword);
        if (found == options.end())
            return CDataMgr::GetOptionNames(keyword, names, flag);
        // Here "names" is the caller's list, which hides the member table of the same name.
        // Options marked hidden are returned too; leaving them out is up to whoever asks
        // CheckArraysEx.
        names = found->second;
        return S_OK;
    }
    bool CheckArraysEx(const std::string& feature, Qvpf::CCstOptionsInfo& info) override
    {
        const auto found = hidden.find(feature);
        if (found == hidden.end())
            return CDataMgr::CheckArraysEx(feature, info);
        // An entry with an empty list still answers true and hides nothing, whereas a missing
        // entry leaves the decision to the base class.
        for (const std::string& option : found->second)
            info.Add(option, Qvpf::kActionHide, {});
        return true;
    }
    // An id outside the table fails and leaves the text alone, which lets a test take a string
    // away by erasing it. The using declaration below keeps the base class's other overloads
    // visible, which this override would otherwise hide.
    bool LoadString(UINT id, std::u16string& text) override
    {
        const auto found = strings.find(id);
        if (found == strings.end())
            return false;
        text = found->second;
        return true;
    }
    using CDataMgr::LoadString;
};

} // namespace QvTest
