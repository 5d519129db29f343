// The output paper size: its option groups, the form checksum and the one-shot inheritance.
#include "core/features/CFeature_OutputPaperSize.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "core/features/CFeature_PaperSize.h"
#include "core/features/internal/PaperFeatureHelpers.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/util/FormNameCrc16.h"

namespace Qvpf {

namespace {

// Offers the output paper sizes and keeps, beside the chosen option, a checksum of its form name
// and, for a local form, its width and length. A store writes these extra values after the option
// itself was stored with S_OK. A load first takes over an inherited value, then compares the
// checksum and goes back to the factory default when the form's name no longer fits. In render
// mode a local form is reported as the custom size, and GetOptionAttribute answers that size's
// dimensions from the recorded width and length.
constexpr char kSameAsPaperSize[] = "SameAsPaperSize";
constexpr UINT kSameAsPaperSizeName = 23052;

bool Contains(const std::vector<std::string>& values, const std::string& value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace

CFeature_OutputPaperSize::CFeature_OutputPaperSize(IDeviceModelMgr* manager,
                                                   CDeviceModelContainer* container,
                                                   const char* keyword, const DxdNodeRef& entry)
    : CFeature_PaperSize_Common(manager, container, keyword, entry)
{}

CFeature_OutputPaperSize::~CFeature_OutputPaperSize() = default;

HRESULT CFeature_OutputPaperSize::GetOptions(const char* const** names, DWORD* count)
{
    if (names == nullptr || count == nullptr)
        return E_INVALIDARG;
    std::vector<std::string> options{kSameAsPaperSize};

    std::vector<std::string> sizes;
    if (!CopyPaperSizeOptions(Manager(), kPaperListDescription | kPaperListNoMacroFilter, sizes))
        return E_FAIL;
    std::vector<std::string> fixed;
    const bool evaluated =
        EvaluateManagerMacro(Manager(), "@CM_PaperSize_Fixed_CannotOutput", "PaperSize", fixed);
    // When the macro cannot be evaluated, no size is left out on its account.
    for (std::string& size : sizes) {
        if (!evaluated || !Contains(fixed, size))
            options.push_back(std::move(size));
    }
    // "SameAsPaperSize" is already in the list here and can be removed as well. The custom forms
    // are appended afterwards, so this filter does not touch them.
    RemoveForbidden(*this, GetName(), options);

    if (FAILED(AppendOptionsWithinLimits(Manager(), kPaperListCommon | kPaperListLocal, options,
                                         &m_formDimensions)))
        return E_FAIL;
    m_optionKeys = std::move(options);
    return HandOutOptions(m_optionKeys, m_options, names, count);
}

HRESULT CFeature_OutputPaperSize::GetAttributeValue(const char* name, DWORD* type,
                                                    const BYTE** data, DWORD* size)
{
    // "SameAsPaperSize" is the default only if the macro lists it; otherwise, or when the macro
    // fails, the base class answers.
    if (IsText(name, "DefaultOption")) {
        std::vector<std::string> listed;
        if (EvaluateManagerMacro(Manager(), "@CM_OutputPaperSize", "", listed) &&
            Contains(listed, kSameAsPaperSize))
            return AnswerAscii(kSameAsPaperSize, sizeof(kSameAsPaperSize), type, data, size);
    }
    return CFeature_PaperSize_Common::GetAttributeValue(name, type, data, size);
}

HRESULT CFeature_OutputPaperSize::GetOptionAttribute(const char* option, const char* name,
                                                     DWORD* type, const BYTE** data, DWORD* size,
                                                     LANGID language)
{
    IDeviceModelMgr* manager = Manager();
    if (manager == nullptr)
        return E_FAIL;
    if (IsText(option, kSameAsPaperSize)) {
        if (IsText(name, "DisplayName"))
            return AnswerDescriptionString(manager, kSameAsPaperSizeName, m_sameAsName, type, data,
                                           size);
        // This answer does not depend on the current `PaperSize`, so the checksum kept for
        // "SameAsPaperSize" does not stop fitting when the paper size changes.
        if (IsText(name, "FormName"))
            return AnswerWide(m_backslash, 2, type, data, size);
        // The remaining attributes are those of the paper chosen now: with `PaperSize` at A4, the
        // dimension answered is A4's.
        std::string paper;
        if (manager->GetCurrentOptionString("PaperSize", paper) != S_OK)
            return E_FAIL;
        return manager->GetOptionAttributeRaw("PaperSize", paper.c_str(), name, type, data, size,
                                              0);
    }

    // The counterpart of the swap in LoadCurrentOption. The stored value is read through the base
    // class, because this class's own load would answer the custom size and hide the "QVL_" name
    // that tells a local form from a real custom size.
    if (IsText(name, "PaperDimension") && IsText(option, kSpecifySize) &&
        manager->GetInitMode() == kInitModeRender) {
        const char* value = nullptr;
        if (CFeature_PlugIn::LoadCurrentOption(&value) == S_OK && value != nullptr &&
            std::strncmp(value, "QVL_", 4) == 0) {
            if (manager->GetCurrentOptionInt("SelectedLocalFormWidth", m_localFormWidth) != S_OK)
                m_localFormWidth = 0;
            if (manager->GetCurrentOptionInt("SelectedLocalFormLength", m_localFormLength) != S_OK)
                m_localFormLength = 0;
            return AnswerSize(m_sizeAnswer, m_localFormWidth, m_localFormLength, type, data, size);
        }
    }
    return AskPaperSizeAttribute(manager, option, name, type, data, size, language);
}

// Moves the value of the feature named by `*InheritFrom:` here and then sets that feature to
// "INITIAL", which makes later calls return early. If the source holds "A4", the first load makes
// A4 the output size, and a choice stored after that is not overwritten by the next load.
void CFeature_OutputPaperSize::InheritValue()
{
    IDeviceModelMgr* manager = Manager();
    std::vector<std::string> from;
    if (manager == nullptr ||
        manager->GetFeatureAttribute("OutputPaperSize", "*InheritFrom:", from) != S_OK ||
        from.empty() || from.front().empty())
        return;
    std::string value;
    if (manager->GetCurrentOptionString(from.front(), value) != S_OK || value == "INITIAL")
        return;
    (void)manager->SetCurrentOptionString("OutputPaperSize", value);
    (void)manager->SetCurrentOptionString(from.front(), "INITIAL");
}

// True tells the caller that the form has changed and the option must be read again.
bool CFeature_OutputPaperSize::CheckSelectedForm(const std::string& option)
{
    IDeviceModelMgr* manager = Manager();
    if (manager == nullptr)
        return false;
    // Stays 0 when the form name cannot be read, so a form that has disappeared counts as changed
    // if a checksum is on record.
    uint16_t formCrc = 0;
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (GetOptionAttribute(option.c_str(), "FormName", &type, &data, &size, 0) == S_OK &&
        data != nullptr)
        formCrc = FormNameCrc16(std::as_bytes(std::span(data, size)));
    int32_t stored = 0;
    if (manager->GetCurrentOptionInt("SelectedOutputFormCRC", stored) != S_OK)
        stored = 0;
    // A stored 0 means there is nothing to compare with. The checksum is stored as a signed 16-bit
    // value, so it is cast back first: 36864 is kept as -28672 and becomes 36864 again.
    if (stored == 0 || formCrc == static_cast<uint16_t>(stored))
        return false;

    std::vector<std::string> factoryDefault;
    if (manager->GetFeatureAttribute("OutputPaperSize", "*FactoryDefault:", factoryDefault) ==
            S_OK &&
        !factoryDefault.empty())
        (void)manager->SetCurrentOptionString("OutputPaperSize", factoryDefault.front());
    return true;
}

HRESULT CFeature_OutputPaperSize::LoadCurrentOption(const char** option)
{
    if (option == nullptr)
        return E_INVALIDARG;
    // Must come before the read, which would otherwise miss a value that is just being taken over.
    InheritValue();
    const char* stored = nullptr;
    HRESULT status = CFeature_PlugIn::LoadCurrentOption(&stored);
    if (FAILED(status))
        return status;
    m_value = stored != nullptr ? stored : "";

    // The rendering plug-in knows no local forms: they print as the custom size.
    if (Manager() != nullptr && Manager()->GetInitMode() == kInitModeRender &&
        m_value.starts_with("QVL_")) {
        *option = kSpecifySize;
        // Returning here also skips the checksum test, so rendering does not put a local form back
        // to the factory default.
        return S_OK;
    }
    if (CheckSelectedForm(m_value)) {
        // Reads what CheckSelectedForm has just stored. The new value is not checked again, so one
        // load resets the option at most once.
        status = CFeature_PlugIn::LoadCurrentOption(&stored);
        if (FAILED(status))
            return status;
        m_value = stored != nullptr ? stored : "";
    }
    *option = m_value.c_str();
    return status;
}

void CFeature_OutputPaperSize::StoreFormChecksum(const std::string& option)
{
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (Manager() == nullptr ||
        GetOptionAttribute(option.c_str(), "FormName", &type, &data, &size, 0) != S_OK ||
        data == nullptr)
        return;
    // Covers the whole answer, all `size` bytes, exactly as CheckSelectedForm does. If the two
    // covered different bytes, a load would take an unchanged form for a changed one.
    const uint16_t crc = FormNameCrc16(std::as_bytes(std::span(data, size)));
    (void)Manager()->SetCurrentOptionInt("SelectedOutputFormCRC", static_cast<int16_t>(crc));
}

// Acts on local forms only; for another kind of form the width and length recorded earlier stay as
// they are.
void CFeature_OutputPaperSize::StoreLocalFormSize(const std::string& option)
{
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    int32_t formType = 0;
    // The size is checked before the copy, and memcpy is used because a byte pointer promises no
    // alignment for an int32_t.
    if (Manager() == nullptr ||
        GetOptionAttribute(option.c_str(), "FormType", &type, &data, &size, 0) != S_OK ||
        data == nullptr || size < sizeof(formType))
        return;
    std::memcpy(&formType, data, sizeof(formType));
    if (static_cast<uint32_t>(formType) != kFormKindLocal)
        return;
    // Two 32-bit values are needed, 8 bytes in all: the width first, then the length.
    if (GetOptionAttribute(option.c_str(), "PaperDimension", &type, &data, &size, 0) != S_OK ||
        data == nullptr || size < 2 * sizeof(int32_t))
        return;
    int32_t dimension[2] = {};
    std::memcpy(dimension, data, sizeof(dimension));
    (void)Manager()->SetCurrentOptionInt("SelectedLocalFormWidth", dimension[0]);
    (void)Manager()->SetCurrentOptionInt("SelectedLocalFormLength", dimension[1]);
}

HRESULT CFeature_OutputPaperSize::StoreCurrentOption(const char* option, DWORD* result)
{
    // Copied before the store, since the caller's pointer may be one that LoadCurrentOption handed
    // out from m_value, and a later load overwrites that text.
    const std::string chosen = option != nullptr ? option : "";
    const HRESULT status = CFeature_PlugIn::StoreCurrentOption(option, result);
    // Any other status, even another success code, leaves the recorded checksum and dimensions
    // untouched.
    if (status == S_OK) {
        StoreFormChecksum(chosen);
        StoreLocalFormSize(chosen);
    }
    return status;
}

HRESULT CFeature_OutputPaperSize::StoreCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize,
                                                       BOOL resolveConflicts,
                                                       const PRINT_FEATURE_OPTION* pairs,
                                                       DWORD pairCount, DWORD* pairsWritten,
                                                       DWORD* result)
{
    if (pairs == nullptr || pairCount == 0)
        return E_INVALIDARG;
    const std::string chosen = pairs[0].pszOption != nullptr ? pairs[0].pszOption : "";
    const HRESULT status = CFeature_PlugIn::StoreCurrentOptionEx(
        devmode, devmodeSize, resolveConflicts, pairs, pairCount, pairsWritten, result);
    // The option goes into the given DEVMODE, but the checksum and the dimensions are set through
    // the manager, which is not passed that DEVMODE. They describe the first pair's option only.
    if (status == S_OK) {
        StoreFormChecksum(chosen);
        StoreLocalFormSize(chosen);
    }
    return status;
}

} // namespace Qvpf
