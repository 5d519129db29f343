// The feature base: the value search across the models, the option list and the customisation.
#include "core/features/CFeature.h"

#include <algorithm>
#include <cstring>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/model/CDeviceModel.h"
#include "core/model/CDeviceModelContainer.h"
#include "core/util/HexText.h"
#include "core/util/NumberText.h"

namespace Qvpf {

namespace {

// Answers for one named feature by passing questions to the device models and laying the
// customisation over their replies. The constructor reads the customisation once, and the later
// calls rely on it staying unchanged. Current values are searched for across the models, whereas
// attributes and option names come from the feature's own model alone. The public get and set
// calls test the lock and then hand over to the Load and Store methods. Text is returned as
// pointers into this object or the models, so callers neither free it nor keep it beyond their
// lifetime.
bool Equal(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

constexpr uint32_t kModelOrder[] = {0, 1, 2};

} // namespace

CFeature::CFeature(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                   uint32_t modelIndex, bool needOptionUpdate)
    : m_container(container), m_keyword(keyword), m_modelIndex(modelIndex), m_manager(manager),
      m_needOptionUpdate(needOptionUpdate ? 1 : 0)
{
    // Has to stay in the body: it uses the container, keyword, model index and manager, and fills
    // members that must already be constructed.
    LoadCustomizeState();
}

CFeature::~CFeature() = default;

// May return null, so callers test the result before using it.
CDeviceModel* CFeature::Model(uint32_t index) const
{
    return m_container != nullptr ? m_container->GetModel(static_cast<int32_t>(index)) : nullptr;
}

void CFeature::LoadCustomizeState()
{
    // Qualified calls: the state is the base's own view, whatever class is being built.
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    // The answer can also be the plain text "None", which is then stored and parsed like any other
    // flag text.
    if (FAILED(CFeature::GetAttribute("*CustomizeFlag:", &type, &data, &size)) || data == nullptr)
        return;
    // Copied because GetAttribute later hands out a pointer to this text. The data is taken to be
    // zero-terminated.
    m_customize.flagText = reinterpret_cast<const char*>(data);
    m_customize.state.Parse(m_customize.flagText.c_str());
    if (!m_customize.state.HasCustomizedDefault())
        return;

    type = 0;
    data = nullptr;
    size = 0;
    // GetAttribute falls back to the source's DefaultOption when this attribute cannot be read, so
    // a customised default without its own text takes the source's default.
    if (FAILED(CFeature::GetAttribute("*CustomizedDefault:", &type, &data, &size)))
        return;
    m_customizedDefaultType = type;
    m_customizedDefaultSize = size;
    std::string text = data != nullptr ? reinterpret_cast<const char*>(data) : "";

    DWORD securityType = 0;
    const BYTE* security = nullptr;
    DWORD securitySize = 0;
    // Read with GetAttributeValue to get the source's own entry without customisation. The text is
    // unscrambled only after an exact S_OK; otherwise it is kept as read.
    if (CFeature::GetAttributeValue(kSecurityAttribute, &securityType, &security, &securitySize) ==
            S_OK &&
        IsEncryptedSecurity(reinterpret_cast<const char*>(security)))
        text = Base64ToUnscramble(text);
    // The size stays the one read, also for an unscrambled text.
    m_customize.customizedDefault = std::move(text);
}

// One text for every feature: it is never written through the answer.
constexpr char kNoneText[] = "None";

HRESULT CFeature::AnswerNone(DWORD* type, const BYTE** data, DWORD* size) const
{
    if (type != nullptr)
        *type = kADT_ASCII;
    if (data != nullptr)
        *data = reinterpret_cast<const BYTE*>(kNoneText);
    // 5 bytes: the four letters and the terminating zero, the same way of counting as for the flag
    // text in GetAttribute.
    if (size != nullptr)
        *size = sizeof(kNoneText);
    return S_OK;
}

HRESULT CFeature::GetAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size)
{
    if (name == nullptr || data == nullptr)
        return E_INVALIDARG;
    const uint16_t flags = m_customize.state.Flags();
    // Answered from this object without asking a model. The pointer stays good as long as the
    // feature, since the text is not changed after construction.
    if (Equal(name, "DefaultOption") && m_customize.state.HasCustomizedDefault()) {
        if (type != nullptr)
            *type = m_customizedDefaultType;
        *data = reinterpret_cast<const BYTE*>(m_customize.customizedDefault.c_str());
        if (size != nullptr)
            *size = m_customizedDefaultSize;
        return S_OK;
    }
    const bool flagAsked = Equal(name, "*CustomizeFlag:");
    if (flagAsked) {
        // A nonzero flag returns the stored text. With zero flags a customised driver still asks
        // the source, and any other driver gets "None" at once.
        if (flags != 0) {
            if (type != nullptr)
                *type = kADT_ASCII;
            *data = reinterpret_cast<const BYTE*>(m_customize.flagText.c_str());
            if (size != nullptr)
                *size = static_cast<DWORD>(m_customize.flagText.size() + 1);
            return S_OK;
        }
        if (m_manager == nullptr || !m_manager->IsCustomizedDriver())
            return AnswerNone(type, data, size);
    }

    // The new name goes straight to GetAttributeValue, past the customised DefaultOption check
    // above, and so reaches the source's own default.
    const char* asked = Equal(name, "*FactoryDefault:") ? "DefaultOption" : name;
    // While the base is built this reaches the base's own GetAttributeValue, as intended.
    const HRESULT status = GetAttributeValue(asked, type, data, size);
    // For the flag even S_FALSE leads to "None", while the fallback for the customised default
    // below needs a real error code.
    if (status != S_OK && flagAsked)
        return AnswerNone(type, data, size);
    if (FAILED(status) && Equal(name, "*CustomizedDefault:"))
        return GetAttributeValue("DefaultOption", type, data, size);
    return status;
}

HRESULT CFeature::GetAttributeValue(const char* name, DWORD* type, const BYTE** data, DWORD* size)
{
    // Answered from a member, so it works without a model; other names go to the feature's own
    // model, with no search across the rest.
    if (Equal(name, "NeedOptionUpdate"))
        return GetNeedOptionUpdate(type, data, size);
    CDeviceModel* model = OwnModel();
    return model != nullptr ? model->GetFeatureAttributeByName(m_keyword, name, type, data, size)
                            : E_FAIL;
}

HRESULT CFeature::GetNeedOptionUpdate(DWORD* type, const BYTE** data, DWORD* size)
{
    if (type != nullptr)
        *type = kADT_BOOL;
    // Points at the member byte itself, so the answer is valid only while this feature exists.
    if (data != nullptr)
        *data = &m_needOptionUpdate;
    if (size != nullptr)
        *size = 1;
    return S_OK;
}

// Drops the type and size, so it suits attributes the caller already knows to be zero-terminated
// text.
HRESULT CFeature::GetAttributeText(const char* name, const BYTE** data)
{
    DWORD type = 0;
    DWORD size = 0;
    return GetAttributeValue(name, &type, data, &size);
}

HRESULT CFeature::GetAttributeReader(const char*, CDDAttribute*)
{
    return E_FAIL;
}

// The language is not used here; a derived class that needs it must override this method.
HRESULT CFeature::GetOptionAttribute(const char* option, const char* name, DWORD* type,
                                     const BYTE** data, DWORD* size, LANGID)
{
    CDeviceModel* model = OwnModel();
    return model != nullptr
               ? model->GetOptionAttributeByName(m_keyword, option, name, type, data, size)
               : E_FAIL;
}

bool CFeature::IsCustomValue(const std::u16string&, int32_t*)
{
    return false;
}

HRESULT CFeature::GetOptionAttributeReader(const char*, const char*, CDDAttribute*)
{
    return E_FAIL;
}

int32_t CFeature::GetFeatureType()
{
    return 0;
}

uint8_t CFeature::GetInputType()
{
    return 11;
}

const char* CFeature::GetName() const
{
    return m_keyword;
}

// --- Values ---

HRESULT CFeature::GetCurrentOptionBytes(BYTE* buffer, DWORD* size)
{
    return LoadCurrentOptionBytes(buffer, size);
}

// The value is loaded even when the feature is locked, so a source error still reaches the caller.
// Any answer that is not an error, S_FALSE included, is then replaced by the customised default
// with S_OK.
HRESULT CFeature::GetCurrentOption(const char** option)
{
    const HRESULT status = LoadCurrentOption(option);
    if (FAILED(status) || !IsLocked())
        return status;
    *option = m_customize.customizedDefault.c_str();
    return S_OK;
}

HRESULT CFeature::GetCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                     const char** option)
{
    // When locked, the option held in the given DEVMODE does not matter, but reading it must still
    // not fail.
    const HRESULT status = LoadCurrentOptionEx(devmode, devmodeSize, option);
    if (FAILED(status) || !IsLocked())
        return status;
    *option = m_customize.customizedDefault.c_str();
    return S_OK;
}

HRESULT CFeature::SetCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                     const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                     DWORD* pairsWritten, DWORD* result)
{
    // Also protects the lock test below, which reads the first pair.
    if (pairs == nullptr || pairCount == 0)
        return E_INVALIDARG;
    // Writing the customised default itself is let through to the models. A null option never
    // compares equal, so a locked feature refuses it.
    if (IsLocked() && !Equal(pairs[0].pszOption, m_customize.customizedDefault.c_str()))
        return S_FALSE;
    return StoreCurrentOptionEx(devmode, devmodeSize, resolveConflicts, pairs, pairCount,
                                pairsWritten, result);
}

HRESULT CFeature::SetCurrentOptionBytes(const BYTE* data, DWORD size)
{
    // Raw bytes are not compared with the customised default as text options are, so a lock
    // refuses them all.
    if (IsLocked())
        return E_FAIL;
    return StoreCurrentOptionBytes(data, size);
}

HRESULT CFeature::SetCurrentOption(const char* option, DWORD* result)
{
    // On refusal the result is left unwritten, so a caller must check for S_FALSE before reading
    // it.
    if (IsLocked() && !Equal(option, m_customize.customizedDefault.c_str()))
        return S_FALSE;
    return StoreCurrentOption(option, result);
}

HRESULT CFeature::LoadCurrentOptionBytes(BYTE*, DWORD*)
{
    return E_FAIL;
}

// Missing models are skipped and leave the result as it was. If model 0 is missing, model 1 gives
// S_FALSE and model 2 gives E_FAIL, the answer is E_FAIL; had model 1 given S_OK, model 2 would
// not be asked.
template <typename Ask>
HRESULT CFeature::AskModelsInOrder(Ask ask) const
{
    HRESULT result = E_FAIL;
    for (const uint32_t index : kModelOrder) {
        if (CDeviceModel* model = Model(index)) {
            result = ask(*model);
            if (result == S_OK)
                break;
        }
    }
    return result;
}

HRESULT CFeature::LoadCurrentOption(const char** option)
{
    return AskModelsInOrder(
        [&](CDeviceModel& model) { return model.GetCurrentOption(m_keyword, option); });
}

HRESULT CFeature::LoadCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                      const char** option)
{
    return AskModelsInOrder([&](CDeviceModel& model) {
        return model.GetCurrentOptionEx(devmode, devmodeSize, m_keyword, option);
    });
}

// The pairs go on unchanged and this feature's keyword is not added, so each pair must already
// name its feature. The same pairs are offered to the next model until one returns S_OK.
HRESULT CFeature::StoreCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                       const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                       DWORD* pairsWritten, DWORD* result)
{
    return AskModelsInOrder([&](CDeviceModel& model) {
        return model.SetCurrentOptionEx(devmode, devmodeSize, resolveConflicts, pairs, pairCount,
                                        pairsWritten, result);
    });
}

HRESULT CFeature::StoreCurrentOptionBytes(const BYTE*, DWORD)
{
    return E_FAIL;
}

HRESULT CFeature::StoreCurrentOption(const char* option, DWORD* result)
{
    // The pair lives on the stack and borrows both pointers, which is enough because the models
    // are asked before this method returns.
    const PRINT_FEATURE_OPTION pair{m_keyword, option};
    return AskModelsInOrder(
        [&](CDeviceModel& model) { return model.SetCurrentOption(&pair, result); });
}

// --- Options ---

HRESULT CFeature::EnumOptionsFromModel(const char* const** names, DWORD* count)
{
    CDeviceModel* model = OwnModel();
    return model != nullptr ? model->GetOptionNames(m_keyword, names, count) : E_FAIL;
}

HRESULT CFeature::GetOptions(const char* const** names, DWORD* count)
{
    if (names == nullptr || count == nullptr)
        return E_INVALIDARG;
    // An empty result is not remembered and is asked for again on the next call. Once names are
    // held, the macro is not evaluated again, and the array returned earlier stays in place.
    if (m_optionCache.empty()) {
        // A model's default answers S_OK without writing: start from an empty list.
        const char* const* listed = nullptr;
        DWORD listedCount = 0;
        // A null list with a count of 0 is a valid empty list; with any other count it is refused,
        // since the filter would index it.
        if (EnumOptionsFromModel(&listed, &listedCount) != S_OK ||
            (listed == nullptr && listedCount != 0))
            return E_FAIL;
        if (FilterOptionsByMacro(listed, listedCount, m_optionCache) != S_OK)
            return E_FAIL;
    }
    *names = m_optionCache.data();
    *count = static_cast<DWORD>(m_optionCache.size());
    return S_OK;
}

// For the keyword "InputBin" the macro is "@CM_InputBin". Names A, B, C with C and A allowed give
// A, C. A macro that evaluates to an empty list removes every name. The result holds the same
// pointers as the input, not copies.
HRESULT CFeature::FilterOptionsByMacro(const char* const* names, DWORD count,
                                       std::vector<const char*>& filtered)
{
    filtered.clear();
    std::vector<std::string> allowed;
    const bool evaluated =
        m_manager != nullptr &&
        m_manager->EvaluateConstraintMacro(std::string("@CM_") + m_keyword, std::string(), allowed);
    for (DWORD i = 0; i < count; ++i) {
        // Null entries are dropped even when the macro does not evaluate, and must not reach the
        // string comparison below.
        if (names[i] == nullptr)
            continue;
        if (!evaluated || std::find(allowed.begin(), allowed.end(), names[i]) != allowed.end())
            filtered.push_back(names[i]);
    }
    return S_OK;
}

HRESULT CFeature::RemoveForbiddenOptions(const char* name, std::vector<const char*>& options)
{
    std::vector<std::string> allowed;
    // Without a manager or an evaluated macro the list is left exactly as it was, null entries
    // included; that is still S_OK.
    if (m_manager == nullptr ||
        !m_manager->EvaluateConstraintMacro(std::string("@CM_") + (name != nullptr ? name : ""),
                                            std::string(), allowed))
        return S_OK;
    std::erase_if(options, [&](const char* option) {
        // The null test has to come first, because comparing a std::string with a null pointer is
        // undefined.
        return option == nullptr ||
               std::find(allowed.begin(), allowed.end(), option) == allowed.end();
    });
    return S_OK;
}

bool CFeature::IsDevmodeFieldSet(const DEVMODEW* devmode, DWORD devmodeSize, DWORD mask)
{
    // Asks the public model directly instead of searching, so no other model can answer for the
    // DMFields of the given DEVMODE. A missing model or a failed read counts as not set.
    CDeviceModel* model = Model(2);
    const char* text = nullptr;
    if (model == nullptr ||
        model->GetCurrentOptionEx(devmode, devmodeSize, "DMFields", &text) != S_OK ||
        text == nullptr)
        return false;
    // The public model writes dmFields as a signed number; the bits are the same.
    return (StringToULong(text) & mask) != 0;
}

} // namespace Qvpf
