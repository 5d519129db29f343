// The device model manager's option access and attribute queries: most go to the feature of the
// keyword; a few fall back to the core-driver model or go to a model directly.
#include <cstring>

#include "core/constraints/EvaluateConstraintMacro.h"
#include "core/description/CDDAttribute.h"
#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/description/DescriptionKeyword.h"
#include "core/features/CFeature.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/util/AttributeText.h"
#include "core/util/HexText.h"
#include "core/util/NumberText.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

// Either keyword form names a text limit ("MinMaxSb" or "*MinMaxSb:").
bool IsTextLimitAttribute(const std::string& attribute)
{
    // Only the starred form is listed, because DescriptionKeyword brings both forms to it first:
    // "MinMaxSb" becomes "*MinMaxSb:" and then matches. A new limit must be added here in the
    // starred form, or neither form will be found.
    constexpr const char* kTextLimits[] = {
        "*MinMaxSb:",       "*MinMaxDb:",      "*InhibitCharsSb:",
        "*InhibitCharsDb:", "*MinMaxUnicode:", "*ErrMsgID:"};
    const std::string keyword = DescriptionKeyword(attribute);
    for (const char* name : kTextLimits) {
        if (keyword == name)
            return true;
    }
    return false;
}

// The answer as text by its type, appended; E_FAIL, nothing appended, when it cannot be read.
HRESULT AppendAttributeText(DWORD type, const BYTE* data, DWORD size,
                            std::vector<std::string>& values)
{
    std::optional<std::string> text = AttributeText(type, data, size);
    if (!text)
        return E_FAIL;
    values.push_back(std::move(*text));
    return S_OK;
}

// Whether the block gives the limit at all. One it does not name is missing, not unreadable:
// the caller then reads it where else the description may write it, and a limit written
// nowhere is no limit.
bool NamesLimit(const CDDAttribute& block, const std::string& attribute)
{
    std::string value;
    return block.GetValue(DescriptionKeyword(attribute).c_str(), value) == S_OK;
}

// The index counts integers, not bytes: index 3 reads bytes 12 to 15. Nothing here knows the
// length of the data, so the caller must check the size first. The copy through memcpy keeps the
// read valid when the bytes are not aligned for an int32_t.
int32_t ReadInt32(const BYTE* data, size_t index)
{
    int32_t value = 0;
    std::memcpy(&value, data + index * sizeof(int32_t), sizeof(int32_t));
    return value;
}

} // namespace

// Gives the core-driver model that option reads and writes turn to when no feature has the
// keyword. It is null with a Unidrv core or before the manager is initialized, and it can also be
// null when Model has none, so callers test the result.
CDeviceModel* CDeviceModelMgr::PostScriptFallback() const
{
    if (m_container.IsUnidrvCore() || !m_initialized)
        return nullptr;
    return Model(kCoreDriverModel);
}

// Replaces a text that starts with '@' by the first value its macro evaluates to; further values
// are dropped. Other texts, the empty one included, pass unchanged and count as success. False
// means the evaluation failed, and then the text still holds the macro itself, which callers that
// ignore the result pass on as it stands.
bool CDeviceModelMgr::EvaluateMacroValue(std::string& text)
{
    if (text.empty() || text.front() != '@')
        return true;
    std::vector<std::string> values;
    if (!EvaluateConstraintMacro(text, std::string(), values))
        return false;
    // A macro that gives no value leaves the text as it was.
    if (!values.empty())
        text = values.front();
    return true;
}

// The member only supplies the description and this manager to the free function of the same name.
// The Qvpf:: qualifier is needed: without it the name would resolve to this member.
bool CDeviceModelMgr::EvaluateConstraintMacro(const std::string& macro, const std::string& feature,
                                              std::vector<std::string>& values)
{
    return Qvpf::EvaluateConstraintMacro(m_description, this, macro, feature, values);
}

// Current option, read.

HRESULT CDeviceModelMgr::GetCurrentOption(const char* keyword, const char** option)
{
    if (keyword == nullptr || option == nullptr)
        return E_FAIL;
    // Once a feature has the keyword its answer is final, even a failure. The core driver is asked
    // only for keywords that no feature has.
    if (CFeature* feature = FindFeature(keyword))
        return feature->GetCurrentOption(option);
    if (CDeviceModel* core = PostScriptFallback())
        return core->GetCurrentOption(keyword, option);
    return E_FAIL;
}

// Follows the same route as GetCurrentOption, but the option is read from the DEVMODE the caller
// passes. That pointer and its size are handed on unchecked.
HRESULT CDeviceModelMgr::GetCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                            const char* keyword, const char** option)
{
    if (keyword == nullptr || option == nullptr)
        return E_FAIL;
    if (CFeature* feature = FindFeature(keyword))
        return feature->GetCurrentOptionEx(devmode, devmodeSize, option);
    if (CDeviceModel* core = PostScriptFallback())
        return core->GetCurrentOptionEx(devmode, devmodeSize, keyword, option);
    return E_FAIL;
}

// Copies the option into a string the caller owns. A null value behind an S_OK counts as a failure
// too, since a string cannot be built from null. On failure the output is cleared, so a caller
// that ignores the status sees an empty option and not an old one.
HRESULT CDeviceModelMgr::GetCurrentOptionString(const std::string& keyword, std::string& option)
{
    const char* value = nullptr;
    if (GetCurrentOption(keyword.c_str(), &value) != S_OK || value == nullptr) {
        option.clear();
        return E_FAIL;
    }
    option = value;
    return S_OK;
}

// Sets the value to 0 on failure, so only the status tells a failed read from an option that
// converts to 0.
HRESULT CDeviceModelMgr::GetCurrentOptionInt(const std::string& keyword, int32_t& value)
{
    std::string option;
    if (GetCurrentOptionString(keyword, option) != S_OK) {
        value = 0;
        return E_FAIL;
    }
    value = StringToLong(option);
    return S_OK;
}

HRESULT CDeviceModelMgr::GetCurrentOptionW(const std::string& keyword, std::u16string& option)
{
    std::string text;
    if (GetCurrentOptionString(keyword, text) != S_OK)
        return E_FAIL;
    // An empty conversion is reported as a failure, so an option whose value is empty text cannot
    // be read through this method. The output is assigned only after this check and keeps its old
    // content on failure, unlike in GetCurrentOptionString.
    std::u16string wide = Utf8ToWide(text);
    if (wide.empty())
        return E_FAIL;
    option = std::move(wide);
    return S_OK;
}

// Only a feature can answer with bytes; there is no fallback to the core driver here. Buffer and
// size go to the feature as they are.
HRESULT CDeviceModelMgr::GetCurrentOptionBytes(const std::string& keyword, BYTE* buffer,
                                               DWORD* size)
{
    CFeature* feature = FindFeature(keyword.c_str());
    return feature != nullptr ? feature->GetCurrentOptionBytes(buffer, size) : E_FAIL;
}

// Current option, write.

HRESULT CDeviceModelMgr::SetCurrentOption(const char* keyword, const char* option, DWORD* result)
{
    // Only the keyword is checked. The option and the result pointer are passed on unchecked to
    // whichever side takes the write.
    if (keyword == nullptr)
        return E_FAIL;
    if (CFeature* feature = FindFeature(keyword))
        return feature->SetCurrentOption(option, result);
    if (CDeviceModel* core = PostScriptFallback()) {
        // The core driver takes keyword and option as one pair. The pair borrows both pointers and
        // lives only for this call.
        const PRINT_FEATURE_OPTION pair{keyword, option};
        return core->SetCurrentOption(&pair, result);
    }
    return E_FAIL;
}

HRESULT CDeviceModelMgr::SetCurrentOptionPair(const PRINT_FEATURE_OPTION* pair, DWORD* result)
{
    if (pair == nullptr)
        return E_FAIL;
    return SetCurrentOption(pair->pszFeature, pair->pszOption, result);
}

// Reduces every status other than S_OK to E_FAIL and drops the result word. SetCurrentOptionInt
// and SetCurrentOptionW hand the status of SetCurrentOption through unchanged.
HRESULT CDeviceModelMgr::SetCurrentOptionString(const std::string& keyword,
                                                const std::string& option)
{
    DWORD result = 0;
    return SetCurrentOption(keyword.c_str(), option.c_str(), &result) == S_OK ? S_OK : E_FAIL;
}

HRESULT CDeviceModelMgr::SetCurrentOptionInt(const std::string& keyword, int32_t value)
{
    DWORD result = 0;
    return SetCurrentOption(keyword.c_str(), std::to_string(value).c_str(), &result);
}

HRESULT CDeviceModelMgr::SetCurrentOptionW(const std::string& keyword, const std::u16string& option)
{
    // A text that converts to nothing is refused before any write, so an option cannot be set to
    // empty text this way.
    const std::string text = WideToUtf8(option);
    if (text.empty())
        return E_FAIL;
    DWORD result = 0;
    return SetCurrentOption(keyword.c_str(), text.c_str(), &result);
}

HRESULT CDeviceModelMgr::SetCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize,
                                            BOOL resolveConflicts,
                                            const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                            DWORD* pairsWritten, DWORD* result)
{
    if (pairs == nullptr || pairCount == 0)
        return E_FAIL;
    // The keyword of the first pair alone chooses the feature, and that feature then receives the
    // whole array. There is no core-driver fallback, so a keyword without a feature fails.
    CFeature* feature = FindFeature(pairs[0].pszFeature);
    if (feature == nullptr)
        return E_FAIL;
    return feature->SetCurrentOptionEx(devmode, devmodeSize, resolveConflicts, pairs, pairCount,
                                       pairsWritten, result);
}

// Wraps one keyword and option as an array of length one and leaves conflict resolution off. The
// number of pairs written and the result word are dropped, so the status is all the caller learns.
HRESULT CDeviceModelMgr::SetOneOptionEx(DEVMODEW* devmode, DWORD devmodeSize, const char* keyword,
                                        const char* option)
{
    const PRINT_FEATURE_OPTION pair{keyword, option};
    DWORD written = 0;
    DWORD result = 0;
    return SetCurrentOptionEx(devmode, devmodeSize, FALSE, &pair, 1, &written, &result);
}

HRESULT CDeviceModelMgr::SetCurrentOptionBytes(const std::string& keyword, const BYTE* data,
                                               DWORD size)
{
    CFeature* feature = FindFeature(keyword.c_str());
    return feature != nullptr ? feature->SetCurrentOptionBytes(data, size) : E_FAIL;
}

// Lists.

HRESULT CDeviceModelMgr::GetFeatureList(const char* const** keywords, DWORD* count)
{
    // The caller gets a pointer into m_keywordList, not a copy. It must not free it, and must not
    // keep it across a change to that list. GetFeatureNames and GetFeatureNameList give copies
    // instead.
    if (keywords == nullptr || count == nullptr)
        return E_INVALIDARG;
    *keywords = m_keywordList.data();
    *count = static_cast<DWORD>(m_keywordList.size());
    return S_OK;
}

namespace {

// One body serves both the vector and the list variant. Names are added behind what the container
// already holds, so a caller who wants only the keywords must pass it empty.
template <typename Names>
HRESULT AppendFeatureNames(CDeviceModelMgr& manager, Names& names)
{
    const char* const* keywords = nullptr;
    DWORD count = 0;
    if (manager.GetFeatureList(&keywords, &count) != S_OK)
        return E_FAIL;
    names.insert(names.end(), keywords, keywords + count);
    return S_OK;
}

} // namespace

HRESULT CDeviceModelMgr::GetFeatureNames(std::vector<std::string>& names)
{
    return AppendFeatureNames(*this, names);
}

HRESULT CDeviceModelMgr::GetFeatureNameList(std::list<std::string>& names)
{
    return AppendFeatureNames(*this, names);
}

// Only features can list options; a keyword known to the core driver alone gives E_FAIL. Null
// arguments give E_INVALIDARG instead, so the two cases can be told apart.
HRESULT CDeviceModelMgr::GetOptionList(const char* keyword, const char* const** options,
                                       DWORD* count, DWORD optionFlag)
{
    if (keyword == nullptr || options == nullptr || count == nullptr)
        return E_INVALIDARG;
    CFeature* feature = FindFeature(keyword);
    return feature != nullptr ? feature->GetOptions(options, count, optionFlag) : E_FAIL;
}

HRESULT CDeviceModelMgr::GetOptionNames(const std::string& keyword, std::vector<std::string>& names,
                                        DWORD optionFlag)
{
    const char* const* options = nullptr;
    DWORD count = 0;
    if (GetOptionList(keyword.c_str(), &options, &count, optionFlag) != S_OK)
        return E_FAIL;
    // A null entry becomes an empty string and is not skipped, so when the output started empty,
    // position i in it matches position i in the feature's list.
    for (DWORD i = 0; i < count; ++i)
        names.emplace_back(options[i] != nullptr ? options[i] : "");
    return S_OK;
}

HRESULT CDeviceModelMgr::GetOptionNameList(const std::string& keyword,
                                           std::list<std::string>& names, DWORD optionFlag)
{
    // Filling a vector first lets GetOptionNames do the work for the list too. It appends nothing
    // when it fails, so the list then stays as it was and only the status is passed on.
    std::vector<std::string> found;
    const HRESULT status = GetOptionNames(keyword, found, optionFlag);
    names.insert(names.end(), found.begin(), found.end());
    return status;
}

// The comparison is exact and case-sensitive. With the options "A4" and "Letter", "Letter" gives
// 1, while "Legal" or a null option gives 2, the count, meaning not found. When there is no list
// or it is empty the answer is 0, so 0 alone does not prove that the first option matched.
uint32_t CDeviceModelMgr::GetOptionIndex(const char* keyword, const char* option)
{
    const char* const* options = nullptr;
    DWORD count = 0;
    if (keyword == nullptr || GetOptionList(keyword, &options, &count, 0) != S_OK ||
        options == nullptr || count == 0)
        return 0;
    for (DWORD i = 0; i < count; ++i) {
        if (option != nullptr && options[i] != nullptr && std::strcmp(options[i], option) == 0)
            return i;
    }
    return count;
}

uint32_t CDeviceModelMgr::GetOptionIndexStr(const std::string& keyword, const std::string& option)
{
    return GetOptionIndex(keyword.c_str(), option.c_str());
}

// Description values.

HRESULT CDeviceModelMgr::GetDescriptionValueRaw(const char* keyword, DWORD* type, const BYTE** data,
                                                DWORD* size)
{
    // Models are asked in a fixed order: description, core driver, public. The first S_OK ends the
    // search, so an earlier model hides the value of a later one. If none succeeds, the caller
    // gets the status of the last model that exists, or E_FAIL when there is no model at all.
    HRESULT status = E_FAIL;
    for (const int32_t index : {kDescriptionModel, kCoreDriverModel, kPublicModel}) {
        CDeviceModel* model = Model(index);
        if (model == nullptr)
            continue;
        status = model->GetDescriptionValue(keyword, type, data, size);
        if (status == S_OK)
            break;
    }
    return status;
}

HRESULT CDeviceModelMgr::GetDescriptionValue(const std::string& keyword, std::string& value)
{
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    const HRESULT status = GetDescriptionValueRaw(keyword.c_str(), &type, &data, &size);
    if (status != S_OK)
        return status;
    // Only ASCII values are accepted as text; a value of another type gives E_INVALIDARG although
    // it was found. Such values can be read through GetDescriptionValueRaw.
    if (type != kADT_ASCII)
        return E_INVALIDARG;
    // ASCII data that cannot be read as text becomes an empty string, and the call still succeeds.
    value = AttributeText(type, data, size).value_or(std::string());
    (void)EvaluateMacroValue(value);
    return S_OK;
}

HRESULT CDeviceModelMgr::GetDescriptionValues(const char* keyword, std::vector<std::string>& values)
{
    // The values come from m_description, but the description model must exist as well, or nothing
    // is read.
    if (Model(kDescriptionModel) == nullptr || m_description == nullptr || keyword == nullptr)
        return E_FAIL;
    std::vector<DxdNodeRef> nodes;
    const HRESULT status = m_description->FindNodes(nullptr, keyword, nodes);
    if (FAILED(status))
        return status;
    // Each node found gives one entry, in the order of the search. A node without a value gives an
    // empty string, so the number of entries added equals the number of nodes. Macros are left
    // unevaluated here, unlike in GetDescriptionValue.
    for (const DxdNodeRef& node : nodes) {
        const char* value = m_description->GetNodeValue(&node);
        values.emplace_back(value != nullptr ? value : "");
    }
    return S_OK;
}

// Attributes.

HRESULT CDeviceModelMgr::GetFeatureAttributeRaw(const char* keyword, const char* attribute,
                                                DWORD* type, const BYTE** data, DWORD* size)
{
    // When no feature has the keyword, the core-driver model is asked directly and not through
    // PostScriptFallback, so attributes can be read from a Unidrv core and before initialization,
    // where option access would fail.
    if (CFeature* feature = FindFeature(keyword))
        return feature->GetAttribute(attribute, type, data, size);
    CDeviceModel* core = Model(kCoreDriverModel);
    return core != nullptr ? core->GetFeatureAttributeByName(keyword, attribute, type, data, size)
                           : E_FAIL;
}

// The flag reaches a feature as a language id. The core-driver call has no such parameter, so the
// flag has no effect on that route.
HRESULT CDeviceModelMgr::GetOptionAttributeRaw(const char* keyword, const char* option,
                                               const char* attribute, DWORD* type,
                                               const BYTE** data, DWORD* size, DWORD flag)
{
    if (CFeature* feature = FindFeature(keyword))
        return feature->GetOptionAttribute(option, attribute, type, data, size,
                                           static_cast<LANGID>(flag));
    CDeviceModel* core = Model(kCoreDriverModel);
    return core != nullptr
               ? core->GetOptionAttributeByName(keyword, option, attribute, type, data, size)
               : E_FAIL;
}

// Strings read before a failure are still appended, so the status alone does not say whether the
// output has changed.
HRESULT CDeviceModelMgr::AppendCodeRangeStrings(CDDAttribute& block, const std::string& attribute,
                                                std::vector<std::string>& values)
{
    std::vector<std::string> strings;
    const HRESULT status = block.GetResourceStringsUtf8(attribute.c_str(), strings);
    values.insert(values.end(), strings.begin(), strings.end());
    return status;
}

HRESULT CDeviceModelMgr::GetFeatureAttribute(const std::string& keyword,
                                             const std::string& attribute,
                                             std::vector<std::string>& values)
{
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    CFeature* feature = FindFeature(keyword.c_str());
    if (feature == nullptr) {
        CDeviceModel* core = Model(kCoreDriverModel);
        if (core == nullptr)
            return E_FAIL;
        // The core driver's answer is only turned into text. The special cases further down, such
        // as splitting a bitmap name or evaluating a macro, apply to features alone.
        const HRESULT status = core->GetFeatureAttributeByName(keyword.c_str(), attribute.c_str(),
                                                               &type, &data, &size);
        if (status != S_OK)
            return status;
        return AppendAttributeText(type, data, size, values);
    }

    // A limit named in the "*CodeRange:" block wins over one written directly in the feature. Once
    // the block names it the answer is S_OK, even if its strings cannot be read and nothing is
    // appended. If the block is absent or does not name the limit, the ordinary attribute lookup
    // below takes over.
    if (IsTextLimitAttribute(attribute)) {
        CDDAttribute block;
        if (feature->GetAttributeReader("*CodeRange:", &block) == S_OK &&
            NamesLimit(block, attribute)) {
            (void)AppendCodeRangeStrings(block, attribute, values);
            return S_OK;
        }
    }

    const HRESULT status = feature->GetAttribute(attribute.c_str(), &type, &data, &size);
    if (status != S_OK)
        return status;
    std::optional<std::string> read = AttributeText(type, data, size);
    if (!read)
        return E_FAIL;
    std::string text = std::move(*read);

    if (DescriptionKeyword(attribute) == "*Action:") {
        // Only the two opening actions have a target to look up. Any other action is returned as a
        // single value, without macro evaluation.
        if (text != "OpenMenu" && text != "OpenDialog") {
            values.push_back(text);
            return S_OK;
        }
        CDDAttribute block;
        const HRESULT blockStatus = feature->GetAttributeReader("*Action:", &block);
        if (blockStatus != S_OK)
            return blockStatus;
        std::string target;
        std::string activePage;
        // The target's position is fixed, so a missing one is kept as an empty string. A feature
        // that opens a menu without a target gives "OpenMenu" and "".
        if (block.GetValue("*Target:", target) != S_OK)
            target.clear();
        if (block.GetValue("*ActivePage:", activePage) != S_OK)
            activePage.clear();
        (void)EvaluateMacroValue(target);
        (void)EvaluateMacroValue(activePage);
        values.push_back(text);
        values.push_back(target);
        // The page is the optional third value, added only if it is still non-empty after macro
        // evaluation. Callers must check the number of values before reading it.
        if (!activePage.empty())
            values.push_back(activePage);
        return S_OK;
    }

    if (const std::string keyword = DescriptionKeyword(attribute);
        keyword == "*Bitmap:" || keyword == "*Bitmap2:") {
        // The first '=' divides the text into two names: "a=b" gives "a" and "b", and "a=b=c"
        // gives "a" and "b=c". Without '=' the same name is given twice, so this branch adds
        // exactly two values in either case.
        const size_t equals = text.find('=');
        if (equals == std::string::npos) {
            values.push_back(text);
            values.push_back(text);
        } else {
            values.push_back(text.substr(0, equals));
            values.push_back(text.substr(equals + 1));
        }
        return S_OK;
    }

    // A default whose "*DataType:" splits into at least two words with BYTE first is given as hex
    // text built from the raw bytes. In other cases the text read above stays. The test takes the
    // bare name "DefaultOption" only, because the attribute is not normalized here.
    if (attribute == "DefaultOption" && m_description != nullptr) {
        // The data type is read into variables of its own, because data and size must still
        // describe the default option when it is turned into hex.
        DWORD dataTypeType = 0;
        const BYTE* dataType = nullptr;
        DWORD dataTypeSize = 0;
        std::vector<std::string> words;
        if (GetFeatureAttributeRaw(keyword.c_str(), "*DataType:", &dataTypeType, &dataType,
                                   &dataTypeSize) == S_OK &&
            dataType != nullptr &&
            m_description->SplitValue(
                AttributeText(dataTypeType, dataType, dataTypeSize).value_or(std::string()).c_str(),
                words) &&
            words.size() >= 2 && words.front() == "BYTE" && data != nullptr) {
            text = BytesToHex(std::as_bytes(std::span(data, size)));
        }
    }
    (void)EvaluateMacroValue(text);
    values.push_back(text);
    return S_OK;
}

HRESULT CDeviceModelMgr::GetOptionAttribute(const std::string& keyword, const std::string& option,
                                            const std::string& attribute,
                                            std::vector<std::string>& values)
{
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;

    // The paper sizes answer these as numbers under their bare names, whatever form is asked.
    const std::string described = DescriptionKeyword(attribute);
    // Either form of the two size attributes is mapped to its bare name, the one the lookup below
    // uses. Null means the attribute is not one of them and takes the text route.
    const char* numbers = described == "*PaperDimension:"  ? "PaperDimension"
                          : described == "*ImageableArea:" ? "ImageableArea"
                                                           : nullptr;
    if (numbers != nullptr) {
        if (GetOptionAttributeRaw(keyword.c_str(), option.c_str(), numbers, &type, &data, &size,
                                  0) != S_OK ||
            data == nullptr)
            return E_FAIL;
        // Answers shorter than the integers they must hold are refused, not read past.
        if (numbers == std::string_view("PaperDimension")) {
            // Two integers take 8 bytes. The size is checked before the first value is appended,
            // so a short answer leaves the output untouched.
            if (size < 2 * sizeof(int32_t))
                return E_FAIL;
            values.push_back(std::to_string(ReadInt32(data, 0)));
            values.push_back(std::to_string(ReadInt32(data, 1)));
        } else {
            if (size < 4 * sizeof(int32_t))
                return E_FAIL;
            // The four integers are given out in another order than they are stored: stored 10,
            // 20, 30, 40 comes out as 20, 40, 30, 10. Callers depend on this order, since the
            // values carry no names.
            for (const size_t index : {1u, 3u, 2u, 0u})
                values.push_back(std::to_string(ReadInt32(data, index)));
        }
        return S_OK;
    }

    CFeature* feature = FindFeature(keyword.c_str());
    if (described == "*Action:") {
        // An option action without a feature is a success with no values; the core driver is not
        // asked. Callers must therefore check that something was appended before they use the
        // first value.
        if (feature == nullptr)
            return S_OK;
        const HRESULT status =
            feature->GetOptionAttribute(option.c_str(), "*Action:", &type, &data, &size, 0);
        if (status != S_OK)
            return status;
        const std::optional<std::string> read = AttributeText(type, data, size);
        if (!read)
            return E_FAIL;
        const std::string& text = *read;
        if (text != "OpenDialog" && text != "OpenMenu") {
            values.push_back(text);
            return S_OK;
        }
        CDDAttribute block;
        HRESULT blockStatus = feature->GetOptionAttributeReader(option.c_str(), "*Action:", &block);
        std::string target;
        // Here the target is required: if the block or its target cannot be read, that status is
        // returned and nothing is appended. This differs from GetFeatureAttribute, which puts an
        // empty target in its place. An option's action also has no active page, so it gives two
        // values at most.
        if (blockStatus == S_OK)
            blockStatus = block.GetValue("*Target:", target);
        if (blockStatus != S_OK)
            return blockStatus;
        (void)EvaluateMacroValue(target);
        values.push_back(text);
        values.push_back(target);
        return S_OK;
    }

    // Limits live in the option's "*CodeRange:" block or, as most descriptions write them,
    // directly in the option. A feature the plug-in does not have is the core's to answer.
    if (IsTextLimitAttribute(attribute) && feature != nullptr) {
        CDDAttribute block;
        if (feature->GetOptionAttributeReader(option.c_str(), "*CodeRange:", &block) == S_OK &&
            NamesLimit(block, attribute)) {
            (void)AppendCodeRangeStrings(block, attribute, values);
            return S_OK;
        }
    }

    // Either side may answer here, a feature or the core driver. Any status other than S_OK
    // becomes E_FAIL, whereas GetFeatureAttribute passes the original status on.
    if (GetOptionAttributeRaw(keyword.c_str(), option.c_str(), attribute.c_str(), &type, &data,
                              &size, 0) != S_OK)
        return E_FAIL;
    std::optional<std::string> text = AttributeText(type, data, size);
    if (!text)
        return E_FAIL;
    (void)EvaluateMacroValue(*text);
    values.push_back(std::move(*text));
    return S_OK;
}

// The name is set only on S_OK and points at the data the feature answered with, not at a copy
// made here. GetDisplayNameStr gives the caller a string of its own.
HRESULT CDeviceModelMgr::GetDisplayName(const char* keyword, const WCHAR** name)
{
    if (keyword == nullptr || name == nullptr)
        return E_INVALIDARG;
    CFeature* feature = FindFeature(keyword);
    if (feature == nullptr)
        return E_FAIL;
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    const HRESULT status = feature->GetAttribute("DisplayName", &type, &data, &size);
    if (status == S_OK)
        *name = reinterpret_cast<const WCHAR*>(data);
    return status;
}

// Works as GetDisplayName does, for one option, with the flag passed to the feature as the
// language id.
HRESULT CDeviceModelMgr::GetOptionDisplayName(const char* keyword, const char* option,
                                              const WCHAR** name, DWORD flag)
{
    if (keyword == nullptr || option == nullptr || name == nullptr)
        return E_INVALIDARG;
    CFeature* feature = FindFeature(keyword);
    if (feature == nullptr)
        return E_FAIL;
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    const HRESULT status = feature->GetOptionAttribute(option, "DisplayName", &type, &data, &size,
                                                       static_cast<LANGID>(flag));
    if (status == S_OK)
        *name = reinterpret_cast<const WCHAR*>(data);
    return status;
}

bool CDeviceModelMgr::GetDisplayNameStr(const std::string& keyword, std::u16string& name)
{
    const WCHAR* text = nullptr;
    // A null pointer is tested even after S_OK, since a string cannot be assigned from null. On
    // false the caller's name keeps its old content.
    if (GetDisplayName(keyword.c_str(), &text) != S_OK || text == nullptr)
        return false;
    name = text;
    return true;
}

bool CDeviceModelMgr::GetOptionDisplayNameStr(const std::string& keyword, const std::string& option,
                                              std::u16string& name, DWORD flag)
{
    const WCHAR* text = nullptr;
    if (GetOptionDisplayName(keyword.c_str(), option.c_str(), &text, flag) != S_OK ||
        text == nullptr)
        return false;
    name = text;
    return true;
}

int32_t CDeviceModelMgr::GetFeatureType(const char* keyword)
{
    CFeature* feature = FindFeature(keyword);
    return feature != nullptr ? feature->GetFeatureType() : 0;
}

int32_t CDeviceModelMgr::GetFeatureTypeStr(const std::string& keyword)
{
    return GetFeatureType(keyword.c_str());
}

// Without a feature the answer is 11, while GetFeatureType answers 0, so a caller cannot test both
// for "no such feature" in the same way.
uint8_t CDeviceModelMgr::GetInputType(const char* keyword)
{
    CFeature* feature = FindFeature(keyword);
    return feature != nullptr ? feature->GetInputType() : 11;
}

uint8_t CDeviceModelMgr::GetInputTypeStr(const std::string& keyword)
{
    return GetInputType(keyword.c_str());
}

// The form name is checked against the "PaperSize" feature alone. Without that feature the answer
// is false and formFlags is not written, so the caller should initialize it.
bool CDeviceModelMgr::IsCustomPaperSize(const std::u16string& formName, int32_t* formFlags)
{
    CFeature* feature = FindFeature("PaperSize");
    return feature != nullptr && feature->IsCustomValue(formName, formFlags);
}

// Device fonts and font substitution.

HRESULT CDeviceModelMgr::GetDeviceFontNames(std::vector<std::string>& names)
{
    CDeviceModel* model = Model(kDescriptionModel);
    if (model == nullptr)
        return E_FAIL;
    const char* const* fonts = nullptr;
    DWORD count = 0;
    const HRESULT status = model->GetDeviceFontNames(&fonts, &count);
    if (status != S_OK)
        return E_FAIL;
    // The null test on the array sits in the loop condition, so an S_OK without an array counts as
    // an empty list. A null name becomes an empty string and keeps its position.
    for (DWORD i = 0; fonts != nullptr && i < count; ++i)
        names.emplace_back(fonts[i] != nullptr ? fonts[i] : "");
    return S_OK;
}

HRESULT CDeviceModelMgr::GetFontSubstitutes(const std::string& deviceFont,
                                            std::list<std::u16string>& substitutes)
{
    CDeviceModel* model = Model(kDescriptionModel);
    if (model == nullptr)
        return E_FAIL;
    CDDAttribute block;
    if (model->GetDeviceFontAttributeReader(deviceFont.c_str(), "*SubstFont:", &block) != S_OK)
        return E_FAIL;
    std::vector<std::u16string> strings;
    const HRESULT status = block.GetResourceStrings("*rcNameID:", strings);
    // The strings are appended before the status is returned, so names read ahead of a failure
    // still reach the caller.
    substitutes.insert(substitutes.end(), strings.begin(), strings.end());
    return status;
}

// Device font attributes come from the description model alone; the core driver is not asked for
// them, whereas the font substitution calls below go only to the core driver.
HRESULT CDeviceModelMgr::GetDeviceFontAttributeRaw(const char* deviceFont, const char* attribute,
                                                   DWORD* type, const BYTE** data, DWORD* size)
{
    CDeviceModel* model = Model(kDescriptionModel);
    return model != nullptr ? model->GetDeviceFontAttribute(deviceFont, attribute, type, data, size)
                            : E_FAIL;
}

HRESULT CDeviceModelMgr::GetDeviceFontAttribute(const std::string& deviceFont,
                                                const std::string& attribute,
                                                std::vector<std::string>& values)
{
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    const HRESULT status =
        GetDeviceFontAttributeRaw(deviceFont.c_str(), attribute.c_str(), &type, &data, &size);
    if (status != S_OK)
        return status;
    return AppendAttributeText(type, data, size, values);
}

// Reads the device font that stands in for a TrueType font. This goes straight to the core-driver
// model, whatever kind of core it is, and fails only here when there is none; both pointers pass
// unchecked.
HRESULT CDeviceModelMgr::GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont)
{
    CDeviceModel* core = Model(kCoreDriverModel);
    return core != nullptr ? core->GetFontSubstitution(trueTypeFont, deviceFont) : E_FAIL;
}

HRESULT CDeviceModelMgr::SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont)
{
    CDeviceModel* core = Model(kCoreDriverModel);
    return core != nullptr ? core->SetFontSubstitution(trueTypeFont, deviceFont) : E_FAIL;
}

bool CDeviceModelMgr::IsDevmodeEmulationOn()
{
    // The status can be ignored because GetCurrentOptionString leaves the text empty on failure.
    // An option that cannot be read therefore does not count as "Off", and the rules decide.
    std::string option;
    (void)GetCurrentOptionString("DevmodeEmulation", option);
    const CDmeRulesHolder* holder = GetDmeRules();
    const DmeRules* rules = holder != nullptr ? holder->Get() : nullptr;
    // Both conditions must hold: the option is not exactly "Off", and rules are loaded with
    // formdbMode equal to 1. Without a holder or without rules the answer is false, whatever the
    // option says.
    return option != "Off" && rules != nullptr && rules->formdbMode == 1;
}

} // namespace Qvpf
