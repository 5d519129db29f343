// A data manager over a scripted device model for the installed-options query: settings, option
// lists, hidden options, description values, strings and the printer as a test sets them, and a
// record of every setting written in order.
#pragma once

#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/constraints/CConstraint.h"
#include "core/constraints/CCstOptionsInfo.h"
#include "core/constraints/CFinalSolutionsInfo.h"
#include "core/datamgr/CDataMgr.h"
#include "core/util/TextConvert.h"
#include "tests/ui/caps/CapsTestManager.h"

namespace QvpfTest {

// Scripts the model's answers from maps and keeps a log of what the query writes back. What it
// does not override is answered by the base class.
class CQueryTestManager : public QvTest::CCapsTestManager
{
public:
    // The settings map holds just the last value of a keyword; this list also keeps repeated
    // writes and their order.
    std::vector<std::pair<std::string, std::string>> writes;
    // Option attributes of more than one value ("PaperDimension").
    std::map<Key, std::vector<std::string>> values;

    // An attribute not listed in values goes to the base class, so a test fills this map just for
    // those with several values.
    HRESULT GetOptionAttribute(const std::string& keyword, const std::string& option,
                               const std::string& attribute,
                               std::vector<std::string>& list) override
    {
        const auto found = values.find({keyword, option, attribute});
        if (found == values.end())
            return CCapsTestManager::GetOptionAttribute(keyword, option, attribute, list);
        // Found values are appended, so whatever the caller's list already holds stays in front.
        list.insert(list.end(), found->second.begin(), found->second.end());
        return S_OK;
    }

    HRESULT SetCurrentOptionString(const std::string& keyword, const std::string& option) override
    {
        settings[keyword] = option;
        writes.emplace_back(keyword, option);
        return S_OK;
    }
    // Goes through the narrow setter, so wide and narrow writes land in the same map and the same
    // log, as UTF-8.
    HRESULT SetCurrentOptionW(const std::string& keyword, const std::u16string& option) override
    {
        return SetCurrentOptionString(keyword, Qvpf::WideToUtf8(option));
    }
    // An unknown keyword fails and leaves the list alone, while a known keyword with no options
    // succeeds and adds nothing. The flags argument has no effect.
    HRESULT GetOptionNameList(const std::string& keyword, std::list<std::string>& list,
                              DWORD) override
    {
        const auto found = options.find(keyword);
        if (found == options.end())
            return E_FAIL;
        list.insert(list.end(), found->second.begin(), found->second.end());
        return S_OK;
    }
};

class CQueryTestData : public Qvpf::CDataMgr
{
public:
    // Connects the base class to the manager below, so a test scripts the model through that
    // member and the query reaches it through the data manager.
    CQueryTestData() { SetDeviceModelMgr(&manager); }

    CQueryTestManager manager;
    std::map<std::string, std::string> description;
    std::map<UINT, std::u16string> strings;
    // Options to hide, by feature; CheckArraysEx reads them.
    std::map<std::string, std::vector<std::string>> hidden;
    // Settings that ApplyConstrainedChange hands back, in this order.
    std::vector<std::pair<std::string, std::string>> finals;
    bool stringDll = true;
    HANDLE printer = nullptr;

    // Clearing stringDll makes the lookup fail as if there were no string library; kinds other
    // than "String" fail either way.
    bool GetDefaultResourceDll(const std::string& kind, std::u16string& dlls) override
    {
        if (!stringDll || kind != "String")
            return false;
        dlls = u"QVVantorC7Res.dll";
        return true;
    }
    // The library names are ignored, so both ways of loading a string read the same map.
    bool LoadStringFromDlls(const std::u16string&, UINT id, std::u16string& text) override
    {
        return LoadString(id, text);
    }
    using CDataMgr::LoadString;
    // The using declaration above keeps the base class's other overloads visible, which this
    // override would hide. An unknown id leaves the text unchanged.
    bool LoadString(UINT id, std::u16string& text) override
    {
        const auto found = strings.find(id);
        if (found == strings.end())
            return false;
        text = found->second;
        return true;
    }
    HRESULT GetDescriptionValue(const std::string& keyword, std::string& value) override
    {
        const auto found = description.find(keyword);
        if (found == description.end())
            return E_FAIL;
        value = found->second;
        return S_OK;
    }
    HANDLE GetPrinter() const override { return printer; }
    // A feature with no entry returns false and leaves the options alone; an entry with an empty
    // list still returns true.
    bool CheckArraysEx(const std::string& feature, Qvpf::CCstOptionsInfo& options) override
    {
        const auto found = hidden.find(feature);
        if (found == hidden.end())
            return false;
        for (const std::string& option : found->second)
            options.Add(option, Qvpf::kActionHide, "");
        return true;
    }
    // Just the pair "AllProp" and "OPEN" is answered; a different change returns false and leaves
    // the result untouched.
    bool ApplyConstrainedChange(const std::string& feature, const std::string& option,
                                Qvpf::CFinalSolutionsInfo& result) override
    {
        if (feature != "AllProp" || option != "OPEN")
            return false;
        for (const auto& [name, value] : finals)
            result.SetSolution(name, value);
        return true;
    }
};

} // namespace QvpfTest
