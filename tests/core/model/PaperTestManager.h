// A scripted device model manager for the paper geometry and the features that follow the paper
// size: current options, option lists by selector, typed option attributes and feature
// attributes as the test sets them, with the manager's text forms worked out as the real one
// does. Constraint macros are scripted too while a CScriptedMacros lives.
#pragma once

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/util/TextConvert.h"
#include "tests/core/model/ModelTestSupport.h"

namespace QvTest {

// Answers the model manager's queries from public maps that a test fills directly or through the
// Set helpers, with feature, option and attribute joined by slashes into one key. The integer and
// wide option calls go through the plain string ones, so a read sees an earlier write and a write
// lands in the log whichever setter made it. GetOptionAttribute derives its texts from the same
// bytes that GetOptionAttributeRaw hands out, so the two forms cannot disagree. CScriptedMacros
// works beside it, routing macro evaluation to a static map between its construction and
// destruction.
class CPaperTestMgr : public CTestModelMgr
{
public:
    // The size reported to a caller is the size of bytes, so a terminator counts only if it is
    // stored there.
    struct Typed
    {
        DWORD type = 0;
        std::vector<BYTE> bytes;
    };

    std::map<std::string, std::string> options; // feature -> current option
    std::vector<std::string> writes;            // "feature=option"
    // The selector is part of the key: a list stored under selector 0 is not found when asked for
    // with 1.
    std::map<std::pair<std::string, DWORD>, std::vector<std::string>> lists; // (feature, selector)
    std::map<std::string, std::vector<std::string>> featureAttributes;       // "feature/attribute"
    // A null option is looked up as an empty one, so such an attribute needs a key of the form
    // "feature//attribute".
    std::map<std::string, Typed> optionAttributes;      // "feature/option/attribute"
    std::map<std::string, std::u16string> displayNames; // "feature/option"
    std::map<std::string, std::string> descriptionValues;
    Qvpf::InitMode initMode = Qvpf::kInitModeUserInterface;

    void SetText(const std::string& feature, const std::string& option,
                 const std::string& attribute, const std::string& text)
    {
        Typed typed{kADT_ASCII, std::vector<BYTE>(text.begin(), text.end())};
        // The terminator is part of the stored size, so "A4" gives 3 bytes. GetOptionAttribute
        // needs it, as it reads the bytes as a C string.
        typed.bytes.push_back(0);
        optionAttributes[feature + "/" + option + "/" + attribute] = std::move(typed);
    }
    // Stores the values as consecutive 4-byte integers in the machine's own byte order, so {2100,
    // 2970} becomes 8 bytes. The type is kept as given and not checked against the number of
    // values.
    void SetInts(const std::string& feature, const std::string& option,
                 const std::string& attribute, DWORD type, std::vector<int32_t> values)
    {
        Typed typed{type, std::vector<BYTE>(values.size() * sizeof(int32_t))};
        std::memcpy(typed.bytes.data(), values.data(), typed.bytes.size());
        optionAttributes[feature + "/" + option + "/" + attribute] = std::move(typed);
    }
    // Width and length, micrometres.
    void SetPaper(const std::string& option, int32_t width, int32_t length)
    {
        SetInts("PaperSize", option, "PaperDimension", kADT_SIZE, {width, length});
    }
    // Left, bottom, right, top, as the paper-size feature keeps an area.
    void SetArea(const std::string& option, int32_t left, int32_t bottom, int32_t right,
                 int32_t top)
    {
        SetInts("PaperSize", option, "ImageableArea", kADT_RECT, {left, bottom, right, top});
    }
    // Wide text without a terminator, as the paper-size feature answers names.
    void SetWide(const std::string& feature, const std::string& option,
                 const std::string& attribute, const std::u16string& text)
    {
        // Two bytes for each UTF-16 unit: "A4" gives 4 bytes, and the reader must take the length
        // from the size.
        Typed typed{kADT_UNICODE, std::vector<BYTE>(text.size() * 2)};
        std::memcpy(typed.bytes.data(), text.data(), typed.bytes.size());
        optionAttributes[feature + "/" + option + "/" + attribute] = std::move(typed);
    }

    HRESULT GetCurrentOptionString(const std::string& keyword, std::string& option) override
    {
        const auto found = options.find(keyword);
        // On a miss the caller's text stays as it was.
        if (found == options.end())
            return E_FAIL;
        option = found->second;
        return S_OK;
    }
    HRESULT GetCurrentOptionInt(const std::string& keyword, int32_t& value) override
    {
        std::string text;
        // Zeroed before the lookup, so a failure leaves 0 and not the caller's earlier number.
        value = 0;
        if (GetCurrentOptionString(keyword, text) != S_OK)
            return E_FAIL;
        // Text after the digits is ignored and text without a number gives 0, still with S_OK:
        // "12x" reads as 12.
        value = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
        return S_OK;
    }
    HRESULT GetCurrentOptionW(const std::string& keyword, std::u16string& option) override
    {
        std::string text;
        if (GetCurrentOptionString(keyword, text) != S_OK)
            return E_FAIL;
        option = Qvpf::Utf8ToWide(text);
        return S_OK;
    }
    HRESULT SetCurrentOptionString(const std::string& keyword, const std::string& option) override
    {
        // Logged even when the option is already current, so a test can see repeated writes and
        // their order. The option is not checked against the scripted lists.
        writes.push_back(keyword + "=" + option);
        options[keyword] = option;
        return S_OK;
    }
    HRESULT SetCurrentOptionInt(const std::string& keyword, int32_t value) override
    {
        return SetCurrentOptionString(keyword, std::to_string(value));
    }

    // A fresh copy at every call, so that a caller keeping the previous answer reads freed memory.
    HRESULT GetOptionList(const char* keyword, const char* const** names, DWORD* count,
                          DWORD selector) override
    {
        const auto found = lists.find({keyword, selector});
        if (found == lists.end())
            return E_FAIL;
        // The new copy is allocated before the assignment frees the old one, so the two cannot
        // share an address. Pointers from the previous successful call are invalid from here on; a
        // failed call returns earlier and leaves them valid.
        m_listStrings = std::make_unique<std::vector<std::string>>(found->second);
        // Rebuilt after the strings are in place, because the entries point into their buffers.
        m_listPointers.clear();
        for (const std::string& name : *m_listStrings)
            m_listPointers.push_back(name.c_str());
        *names = m_listPointers.data();
        *count = static_cast<DWORD>(m_listPointers.size());
        return S_OK;
    }
    // Hands out a pointer into the map's own entry, not a copy. It holds until that entry is set
    // again or erased. The last argument is ignored.
    HRESULT GetOptionAttributeRaw(const char* keyword, const char* option, const char* attribute,
                                  DWORD* type, const BYTE** data, DWORD* size, DWORD) override
    {
        const auto found = optionAttributes.find(
            std::string(keyword) + "/" + (option != nullptr ? option : "") + "/" + attribute);
        if (found == optionAttributes.end())
            return E_FAIL;
        *type = found->second.type;
        *data = found->second.bytes.data();
        *size = static_cast<DWORD>(found->second.bytes.size());
        return S_OK;
    }
    // Appends to the caller's list without clearing it, and leaves it unchanged when the attribute
    // is missing.
    HRESULT GetOptionAttribute(const std::string& keyword, const std::string& option,
                               const std::string& attribute,
                               std::vector<std::string>& values) override
    {
        DWORD type = 0;
        const BYTE* data = nullptr;
        DWORD size = 0;
        if (GetOptionAttributeRaw(keyword.c_str(), option.c_str(), attribute.c_str(), &type, &data,
                                  &size, 0) != S_OK)
            return E_FAIL;
        // Reads the stored integer at an index, so the bytes must hold at least index + 1 of them:
        // two for a dimension, four for an area.
        const auto number = [&](size_t index) {
            int32_t value = 0;
            std::memcpy(&value, data + index * 4, 4);
            return std::to_string(value);
        };
        if (attribute == "PaperDimension") {
            values.push_back(number(0));
            values.push_back(number(1));
        } else if (attribute == "ImageableArea") {
            // Reorders the stored left, bottom, right, top into bottom, top, right, left. An area
            // set as 10, 20, 200, 280 comes out as "20", "280", "200", "10".
            for (const size_t index : {1u, 3u, 2u, 0u})
                values.push_back(number(index));
        } else {
            // The attribute's bytes must contain a NUL, since the length is not passed on.
            values.emplace_back(reinterpret_cast<const char*>(data));
        }
        return S_OK;
    }
    HRESULT GetFeatureAttribute(const std::string& keyword, const std::string& attribute,
                                std::vector<std::string>& values) override
    {
        const auto found = featureAttributes.find(keyword + "/" + attribute);
        if (found == featureAttributes.end())
            return E_FAIL;
        // Added behind what the caller already has.
        values.insert(values.end(), found->second.begin(), found->second.end());
        return S_OK;
    }
    bool GetOptionDisplayNameStr(const std::string& keyword, const std::string& option,
                                 std::u16string& name, DWORD) override
    {
        const auto found = displayNames.find(keyword + "/" + option);
        if (found == displayNames.end())
            return false;
        name = found->second;
        return true;
    }
    HRESULT GetDescriptionValue(const std::string& keyword, std::string& value) override
    {
        const auto found = descriptionValues.find(keyword);
        if (found != descriptionValues.end()) {
            value = found->second;
            return S_OK;
        }
        // Keywords the test has not scripted get the base manager's answer.
        return CTestModelMgr::GetDescriptionValue(keyword, value);
    }
    Qvpf::InitMode GetInitMode() const override { return initMode; }

private:
    // Held by pointer so that a new list means new storage, not a reused buffer.
    std::unique_ptr<std::vector<std::string>> m_listStrings;
    // Points into m_listStrings, so both must be replaced together.
    std::vector<const char*> m_listPointers;
};

// Constraint macros answer from the map while the object lives; a macro not in it does not
// evaluate.
class CScriptedMacros
{
public:
    // The map is static, so two live objects would share their macros and the first destroyed
    // would clear them for both. Keep one at a time.
    CScriptedMacros() { SetConstraintMacroEvaluator(&Evaluate); }
    ~CScriptedMacros()
    {
        // Unhooked and emptied, so that one test's macros do not answer in the next.
        SetConstraintMacroEvaluator(nullptr);
        Macros().clear();
    }
    // A copy's destructor would unhook the evaluator while the original is still in use.
    CScriptedMacros(const CScriptedMacros&) = delete;
    CScriptedMacros& operator=(const CScriptedMacros&) = delete;

    void Set(const std::string& macro, std::vector<std::string> values)
    {
        Macros()[macro] = std::move(values);
    }

private:
    // Static because Evaluate has no object through which it could reach a member.
    static std::map<std::string, std::vector<std::string>>& Macros()
    {
        static std::map<std::string, std::vector<std::string>> macros;
        return macros;
    }
    // Looks at the macro name alone; the description, the manager and the other string play no
    // part. On a miss the values stay untouched.
    static bool Evaluate(const Qvpf::CDeviceDescription_PlugIn*, Qvpf::IDeviceModelMgr*,
                         const std::string& macro, const std::string&,
                         std::vector<std::string>& values)
    {
        const auto found = Macros().find(macro);
        if (found == Macros().end())
            return false;
        values.insert(values.end(), found->second.begin(), found->second.end());
        return true;
    }
};

} // namespace QvTest
