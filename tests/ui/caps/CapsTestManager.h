// A scripted device model for the capability tests: options, attributes, display names and
// settings as a test sets them; the rest answers as the models' test manager does.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/WinPrintCore.h"
#include "tests/core/model/ModelTestSupport.h"

namespace QvTest {

// Answers the model queries of a capability test from maps the test fills beforehand, so the test
// decides which lookups succeed. A key that was not added gives E_FAIL, or false for a display
// name, and leaves the caller's output as it was. Text and raw attributes sit in separate maps, so
// one attribute can exist in one form and be missing in the other. The raw and current-option
// queries hand out pointers into the maps, which hold only while that entry is unchanged.
class CCapsTestManager : public CTestModelMgr
{
public:
    using Key = std::tuple<std::string, std::string, std::string>;
    // One scripted answer of GetOptionAttributeRaw. `untouched` wins over `nulls`, and with
    // `nulls` the type and the size of `bytes` are still reported.
    struct Raw
    {
        DWORD type = 0;
        std::vector<BYTE> bytes;
        bool nulls = false;     // the answer sets the pointer to null
        bool untouched = false; // the answer succeeds without setting the pointer
    };

    std::map<std::string, std::vector<std::string>> options;
    std::map<Key, std::string> text;
    std::map<Key, Raw> raw;
    // The third part of the key is the language, matched exactly: a name stored under 0 is not
    // found for 1033.
    std::map<std::tuple<std::string, std::string, DWORD>, std::u16string> names;
    std::map<std::string, std::string> settings;
    std::map<std::pair<std::string, std::string>, std::string> featureAttributes;
    HANDLE printer = nullptr;
    DEVMODEW* devmode = nullptr;
    // Counts failed reads too, so a test can tell whether a list was read again.
    int optionListReads = 0;

    // Packs two 32-bit numbers into 8 bytes, width in bytes 0 to 3 and length in bytes 4 to 7.
    void SetDimension(const std::string& option, int32_t width, int32_t length)
    {
        Raw value{kADT_SIZE, std::vector<BYTE>(8)};
        std::memcpy(value.bytes.data(), &width, 4);
        std::memcpy(value.bytes.data() + 4, &length, 4);
        raw[{"PaperSize", option, "PaperDimension"}] = value;
    }
    void SetFormName(const std::string& option, const std::u16string& name)
    {
        // The size includes the terminating null: "A4" takes (2 + 1) * 2 = 6 bytes.
        Raw value{kADT_UNICODE, std::vector<BYTE>((name.size() + 1) * 2)};
        std::memcpy(value.bytes.data(), name.c_str(), value.bytes.size());
        raw[{"PaperSize", option, "FormName"}] = value;
    }
    // A paper option with every attribute the list reads.
    void AddPaper(const std::string& option, uint32_t formId, int32_t width, int32_t length,
                  const std::u16string& name)
    {
        // Options keep the order they were added in. Adding the same option twice lists it twice,
        // while its attributes are simply overwritten.
        options["PaperSize"].push_back(option);
        text[{"PaperSize", option, "FormID"}] = std::to_string(formId);
        names[{"PaperSize", option, 0}] = name;
        SetFormName(option, name);
        SetDimension(option, width, length);
    }

    HRESULT GetOptionNames(const std::string& keyword, std::vector<std::string>& list,
                           DWORD) override
    {
        ++optionListReads;
        const auto found = options.find(keyword);
        if (found == options.end())
            return E_FAIL;
        // Appends, so whatever the caller's list already held stays in front.
        list.insert(list.end(), found->second.begin(), found->second.end());
        return S_OK;
    }
    HRESULT GetOptionAttribute(const std::string& keyword, const std::string& option,
                               const std::string& attribute,
                               std::vector<std::string>& values) override
    {
        const auto found = text.find({keyword, option, attribute});
        if (found == text.end())
            return E_FAIL;
        values.push_back(found->second);
        return S_OK;
    }
    HRESULT GetOptionAttributeRaw(const char* keyword, const char* option, const char* attribute,
                                  DWORD* type, const BYTE** data, DWORD* size, DWORD) override
    {
        // The three pointers become std::string keys, so none may be null.
        const auto found = raw.find({keyword, option, attribute});
        if (found == raw.end())
            return E_FAIL;
        // Returns before any output is written, so the caller sees success together with its own
        // initial values.
        if (found->second.untouched)
            return S_OK;
        *type = found->second.type;
        *data = found->second.nulls ? nullptr : found->second.bytes.data();
        *size = static_cast<DWORD>(found->second.bytes.size());
        return S_OK;
    }
    HRESULT GetFeatureAttribute(const std::string& keyword, const std::string& attribute,
                                std::vector<std::string>& values) override
    {
        const auto found = featureAttributes.find({keyword, attribute});
        if (found == featureAttributes.end())
            return E_FAIL;
        values.push_back(found->second);
        return S_OK;
    }
    bool GetOptionDisplayNameStr(const std::string& keyword, const std::string& option,
                                 std::u16string& name, DWORD language) override
    {
        const auto found = names.find({keyword, option, language});
        if (found == names.end())
            return false;
        name = found->second;
        return true;
    }
    HRESULT GetCurrentOptionString(const std::string& keyword, std::string& option) override
    {
        const auto found = settings.find(keyword);
        if (found == settings.end())
            return E_FAIL;
        option = found->second;
        return S_OK;
    }
    HRESULT GetCurrentOption(const char* keyword, const char** option) override
    {
        // Reads the same map as GetCurrentOptionString, so both forms of the query agree.
        const auto found = settings.find(keyword);
        if (found == settings.end())
            return E_FAIL;
        *option = found->second.c_str();
        return S_OK;
    }
    HRESULT GetCurrentOptionEx(const DEVMODEW*, DWORD, const char* keyword,
                               const char** option) override
    {
        // The devmode and the number are ignored: `settings` answers for any devmode.
        return GetCurrentOption(keyword, option);
    }
    HANDLE GetPrinter() const override { return printer; }
    DEVMODEW* GetPublicDevmode() const override { return devmode; }
};

} // namespace QvTest
