// A device model manager of the constraint tests' own: features, options and current values over
// a description, held in memory, with overrides for what the paper-size feature answers.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/description/CDXDAccess.h"
#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/util/PaperUnits.h"
#include "core/util/TextConvert.h"
#include "tests/core/model/ModelTestSupport.h"

namespace QvTest {

// Answers questions about features from maps in memory. For attributes and description values,
// what a test has set comes first and the description is asked only when nothing is set. The
// getters that fill a list append to it and do not clear it, so a caller passes an empty list to
// get only the new values.
class CCstTestModel : public CTestModelMgr
{
public:
    // All that the model knows of one feature. AddFeature sets only the options and the current
    // value, and a test fills in the rest through the reference it gets back.
    struct Feature
    {
        std::vector<std::string> options;
        std::string current;
        bool unreadable = false; // listed, but its value cannot be read
        std::map<std::string, std::vector<std::string>> attributes;
        // Option name, then attribute name, then values. An option may have some attributes set
        // here and still take its others from the description.
        std::map<std::string, std::map<std::string, std::vector<std::string>>> optionAttributes;
        std::map<DWORD, std::vector<std::string>> groups; // option lists by filter other than 0
    };

    CCstTestModel() = default;
    // Every "*Feature:" of the description, its options and "*DefaultOption:" as current value;
    // attributes not set here are read from the description.
    explicit CCstTestModel(const Qvpf::CDeviceDescription_PlugIn* source)
    {
        // Only the pointer is kept, and later attribute reads go through it, so the description
        // must outlive the model.
        description = source;
        const Qvpf::CDXDAccess access(source);
        std::vector<std::string> names;
        (void)access.GetValues(nullptr, "*Feature:", names, false);
        for (const std::string& name : names) {
            Qvpf::DxdNodeRef node;
            if (!access.FindNode(nullptr, "*Feature:", name, node))
                continue;
            std::vector<std::string> options;
            std::vector<std::string> defaults;
            (void)access.GetValues(&node, "*Option:", options, false);
            (void)access.GetValues(&node, "*DefaultOption:", defaults, false);
            // Without a default the first option becomes the current one, and a feature with no
            // options at all gets an empty value.
            AddFeature(name, options,
                       !defaults.empty() ? defaults.front()
                                         : (options.empty() ? std::string() : options.front()));
        }
    }

    // Adding a known name again replaces its options and current value but keeps its place in the
    // order, its attributes and its unreadable mark. The reference stays valid when more features
    // are added, since std::map does not move its elements.
    Feature& AddFeature(const std::string& name, std::vector<std::string> options,
                        const std::string& current)
    {
        // Has to be asked before the line that uses operator[], which creates a missing entry and
        // would make every name look known.
        if (m_features.find(name) == m_features.end())
            m_order.push_back(name);
        Feature& feature = m_features[name];
        feature.options = std::move(options);
        feature.current = current;
        return feature;
    }
    // Throws std::out_of_range for a name that was never added, so a misspelt feature stops the
    // test instead of creating an empty one.
    Feature& At(const std::string& name) { return m_features.at(name); }
    // The option is not compared with the listed ones, so a test can also set a value that the
    // feature does not offer.
    void Set(const std::string& name, const std::string& option) { At(name).current = option; }
    // Sets the option attribute "PaperDimension" of PaperSize (and OutputPaperSize if listed).
    void SetDimension(const std::string& feature, const std::string& option, int width, int length)
    {
        // Takes precedence over the description's page size. The numbers are handed out as given,
        // so they should be in micrometres like those that GetOptionAttribute works out itself.
        At(feature).optionAttributes[option]["PaperDimension"] = {std::to_string(width),
                                                                  std::to_string(length)};
    }

    // Keyword to value, asked before the description, so a test can replace a single value or do
    // without a description.
    std::map<std::string, std::string> descriptionValues;

    // An unknown feature and one marked as unreadable fail alike, and both clear the option so
    // that no old value is left in it.
    HRESULT GetCurrentOptionString(const std::string& keyword, std::string& option) override
    {
        const auto found = m_features.find(keyword);
        if (found == m_features.end() || found->second.unreadable) {
            option.clear();
            return E_FAIL;
        }
        option = found->second.current;
        return S_OK;
    }
    // The wide text is written even on failure. It is then empty, because the narrow read has
    // cleared its result.
    HRESULT GetCurrentOptionW(const std::string& keyword, std::u16string& option) override
    {
        std::string narrow;
        const HRESULT hr = GetCurrentOptionString(keyword, narrow);
        option = Qvpf::Utf8ToWide(narrow);
        return hr;
    }
    // Writes the value without looking at the options or at any rule, and also to a feature marked
    // as unreadable. Only an unknown feature fails.
    HRESULT SetCurrentOptionString(const std::string& keyword, const std::string& option) override
    {
        const auto found = m_features.find(keyword);
        if (found == m_features.end())
            return E_FAIL;
        found->second.current = option;
        return S_OK;
    }
    // Names come in the order in which they were added, not in the sorted order of the map.
    HRESULT GetFeatureNames(std::vector<std::string>& names) override
    {
        names.insert(names.end(), m_order.begin(), m_order.end());
        return S_OK;
    }
    // The caller gets pointers into this object and owns nothing. They hold until the next call,
    // which rebuilds the array, or until a feature is added, which may move the names.
    HRESULT GetFeatureList(const char* const** keywords, DWORD* count) override
    {
        if (keywords == nullptr || count == nullptr)
            return E_INVALIDARG;
        m_list.clear();
        for (const std::string& name : m_order)
            m_list.push_back(name.c_str());
        *keywords = m_list.data();
        *count = static_cast<DWORD>(m_list.size());
        return S_OK;
    }
    HRESULT GetOptionNames(const std::string& keyword, std::vector<std::string>& names,
                           DWORD filter) override
    {
        const auto found = m_features.find(keyword);
        if (found == m_features.end())
            return E_FAIL;
        // A filter without a group of its own falls back to all the options, as filter 0 does, so
        // a test defines only the groups it wants to differ.
        const auto group = found->second.groups.find(filter);
        const std::vector<std::string>& list = filter != 0 && group != found->second.groups.end()
                                                   ? group->second
                                                   : found->second.options;
        names.insert(names.end(), list.begin(), list.end());
        return S_OK;
    }
    // Goes through GetOptionNames, so both forms apply the same filter rule. On failure nothing is
    // added.
    HRESULT GetOptionNameList(const std::string& keyword, std::list<std::string>& names,
                              DWORD filter) override
    {
        std::vector<std::string> list;
        const HRESULT hr = GetOptionNames(keyword, list, filter);
        names.insert(names.end(), list.begin(), list.end());
        return hr;
    }
    HRESULT GetDescriptionValue(const std::string& keyword, std::string& value) override
    {
        if (const auto found = descriptionValues.find(keyword); found != descriptionValues.end()) {
            value = found->second;
            return S_OK;
        }
        if (description == nullptr)
            return E_FAIL;
        return Qvpf::CDXDAccess(description).GetValueOf(nullptr, keyword, 0, value) ? S_OK : E_FAIL;
    }
    HRESULT GetFeatureAttribute(const std::string& keyword, const std::string& attribute,
                                std::vector<std::string>& values) override
    {
        const auto found = m_features.find(keyword);
        if (found == m_features.end())
            return E_FAIL;
        // A value set here ends the search even if its list is empty: the call then succeeds and
        // adds nothing, while an empty list from the description is a failure.
        if (const auto own = found->second.attributes.find(attribute);
            own != found->second.attributes.end()) {
            values.insert(values.end(), own->second.begin(), own->second.end());
            return S_OK;
        }
        Qvpf::DxdNodeRef node;
        // The null check must come first, because FeatureNode uses the description without
        // checking it.
        if (description == nullptr || !FeatureNode(keyword, node))
            return E_FAIL;
        // Callers ask for the default by its plain name, while the description keeps it under a
        // keyword with star and colon. Other names are passed on as they are.
        const std::string name = attribute == "DefaultOption" ? "*DefaultOption:" : attribute;
        // Read into a list of its own, so the caller's values stay untouched when the read fails.
        std::vector<std::string> read;
        if (!Qvpf::CDXDAccess(description).GetValues(&node, name, read, false) || read.empty())
            return E_FAIL;
        values.insert(values.end(), read.begin(), read.end());
        return S_OK;
    }
    HRESULT GetOptionAttribute(const std::string& keyword, const std::string& option,
                               const std::string& attribute,
                               std::vector<std::string>& values) override
    {
        const auto found = m_features.find(keyword);
        if (found == m_features.end())
            return E_FAIL;
        if (const auto own = found->second.optionAttributes.find(option);
            own != found->second.optionAttributes.end()) {
            // If the option has other attributes set but not this one, the search goes on in the
            // description.
            if (const auto value = own->second.find(attribute); value != own->second.end()) {
                values.insert(values.end(), value->second.begin(), value->second.end());
                return S_OK;
            }
        }
        Qvpf::DxdNodeRef featureNode;
        Qvpf::DxdNodeRef optionNode;
        if (description == nullptr || !FeatureNode(keyword, featureNode))
            return E_FAIL;
        const Qvpf::CDXDAccess access(description);
        if (!access.FindNode(&featureNode, "*Option:", option, optionNode))
            return E_FAIL;
        std::vector<std::string> read;
        if (attribute == "PaperDimension") {
            // "(width,length)" of "*PageDimensions:" (1/1200 inch) as two decimal texts.
            if (!access.GetValues(&optionNode, "*PageDimensions:", read, false) || read.empty())
                return E_FAIL;
            // Digits build up the last entry, and another character starts a new one only if that
            // entry has digits. For "(10200,13200)" the opening bracket adds nothing, the comma
            // starts the second number and the closing bracket leaves an empty third one.
            std::vector<std::string> numbers(1);
            for (char c : read.front()) {
                if (c >= '0' && c <= '9')
                    numbers.back() += c;
                else if (!numbers.back().empty())
                    numbers.emplace_back();
            }
            // Removes the empty entry that a closing bracket leaves behind, since std::stoll
            // throws on a text without digits.
            if (numbers.back().empty())
                numbers.pop_back();
            // In micrometres, as the paper-size feature answers.
            for (std::string& number : numbers)
                number = std::to_string(Qvpf::Inch1200ToMicrons(std::stoll(number)));
            values.insert(values.end(), numbers.begin(), numbers.end());
            return S_OK;
        }
        if (!access.GetValues(&optionNode, attribute, read, false) || read.empty())
            return E_FAIL;
        values.insert(values.end(), read.begin(), read.end());
        return S_OK;
    }

private:
    // Needs a description that is not null, which both callers check first. It searches from the
    // top level, and the caller then reads the feature's own entries under the node.
    bool FeatureNode(const std::string& keyword, Qvpf::DxdNodeRef& node) const
    {
        return Qvpf::CDXDAccess(description).FindNode(nullptr, "*Feature:", keyword, node);
    }

    // Keeps the order of adding, which the map below loses by sorting. A name is added here once,
    // together with its first entry in the map.
    std::vector<std::string> m_order;
    std::map<std::string, Feature> m_features;
    // Backs the array that GetFeatureList returns, which is why it is a member and not a local.
    std::vector<const char*> m_list;
};

} // namespace QvTest
