// Shared steps of the features that follow the paper size.
#include "core/features/internal/PaperFeatureHelpers.h"

#include <cstring>

#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/description/CResourceHandler.h"
#include "core/features/CFeature.h"
#include "core/features/CFeature_PaperSize.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/model/CForm.h"

namespace Qvpf {

// Null equals nothing, not even another null, so callers can pass optional names without testing
// them first.
bool IsText(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

bool EvaluateManagerMacro(IDeviceModelMgr* manager, const char* macro, const char* feature,
                          std::vector<std::string>& values)
{
    return manager != nullptr && manager->EvaluateConstraintMacro(macro, feature, values);
}

// Appends to `options` without clearing it, and leaves it untouched on failure.
bool CopyPaperSizeOptions(IDeviceModelMgr* manager, DWORD selector,
                          std::vector<std::string>& options)
{
    const char* const* names = nullptr;
    DWORD count = 0;
    // A null list with count 0 is a valid empty group; a null list with any other count is a
    // failure.
    if (manager == nullptr ||
        manager->GetOptionList("PaperSize", &names, &count, selector) != S_OK ||
        (names == nullptr && count != 0))
        return false;
    for (DWORD i = 0; i < count; ++i) {
        // Null entries are skipped, so fewer than `count` names may be added.
        if (names[i] != nullptr)
            options.emplace_back(names[i]);
    }
    return true;
}

// Width and length are written only on success; callers can tell a failed read only by the result.
bool ReadPaperDimension(IDeviceModelMgr* manager, const std::string& option, int32_t& width,
                        int32_t& length)
{
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (manager == nullptr ||
        manager->GetOptionAttributeRaw("PaperSize", option.c_str(), "PaperDimension", &type, &data,
                                       &size, 0) != S_OK ||
        data == nullptr || size < 2 * sizeof(int32_t))
        return false;
    // Copied bytewise because a BYTE pointer promises no alignment for int32_t. Width occupies the
    // first four bytes and length the next four, hence the minimum size of 8 above.
    std::memcpy(&width, data, sizeof(width));
    std::memcpy(&length, data + sizeof(width), sizeof(length));
    return true;
}

// Reads the group and the limits before it touches the cache or `options`, so E_FAIL leaves both
// as they were. An option whose dimension cannot be read is left out without failing the call.
HRESULT AppendOptionsWithinLimits(IDeviceModelMgr* manager, DWORD selector,
                                  std::vector<std::string>& options, CFormDimensionCache* cache)
{
    std::vector<std::string> group;
    int32_t maxWidth = 0;
    int32_t minWidth = 0;
    int32_t maxLength = 0;
    int32_t minLength = 0;
    // The limits are passed as maximum before minimum, width before length; all four have the same
    // type, so the compiler would not notice a swap.
    if (!CopyPaperSizeOptions(manager, selector, group) ||
        !GetCustomSizeLimits(manager, maxWidth, minWidth, maxLength, minLength))
        return E_FAIL;
    // A form's size changes only with the forms, and the lists ask for every form again.
    if (cache != nullptr) {
        // Without a change count nothing shows whether stored sizes are still valid, so the cache
        // is emptied and not used in this call. A new cache has no count either and therefore
        // starts with a clear.
        const std::optional<uint64_t> changes = CForm::ChangeCountFor(manager);
        const bool emulated = manager->IsDevmodeEmulationOn();
        if (!changes || cache->changes != changes || cache->emulated != emulated)
            cache->dimensions.clear();
        cache->changes = changes;
        cache->emulated = emulated;
    }
    const bool caching = cache != nullptr && cache->changes.has_value();
    const auto dimensionOf = [&](const std::string& option) {
        if (caching) {
            // An entry holding an empty optional means the read was tried and failed, and it is
            // returned as such; only a missing entry leads to a new read.
            if (const auto known = cache->dimensions.find(option); known != cache->dimensions.end())
                return known->second;
        }
        std::optional<std::pair<int32_t, int32_t>> read;
        int32_t width = 0;
        int32_t length = 0;
        if (ReadPaperDimension(manager, option, width, length))
            read.emplace(width, length);
        if (caching)
            cache->dimensions.emplace(option, read);
        return read;
    };
    for (std::string& option : group) {
        const std::optional<std::pair<int32_t, int32_t>> dimension = dimensionOf(option);
        // With widths from 90000 to 297000, an option 297000 wide stays and one 297001 wide is
        // dropped; the length must pass its own pair of limits as well.
        if (dimension && dimension->first >= minWidth && dimension->first <= maxWidth &&
            dimension->second >= minLength && dimension->second <= maxLength)
            options.push_back(std::move(option));
    }
    return S_OK;
}

HRESULT AskPaperSizeAttribute(IDeviceModelMgr* manager, const char* option, const char* attribute,
                              DWORD* type, const BYTE** data, DWORD* size, LANGID language)
{
    if (manager == nullptr)
        return E_FAIL;
    // Any other attribute, null included, goes to the manager unchanged.
    const char* asked = IsText(attribute, "DisplayName") ? "DisplayNameBase" : attribute;
    return manager->GetOptionAttributeRaw("PaperSize", option, asked, type, data, size, language);
}

// Narrows the list through an array of pointers, because the feature's filter works on C strings.
void RemoveForbidden(CFeature& feature, const char* name, std::vector<std::string>& options)
{
    std::vector<const char*> pointers;
    pointers.reserve(options.size());
    for (const std::string& option : options)
        pointers.push_back(option.c_str());
    (void)feature.RemoveForbiddenOptions(name, pointers);
    // The pointers refer to the strings inside `options`, so the survivors are copied out before
    // the old list is replaced. Assigning into `options` directly would overwrite text still being
    // read.
    std::vector<std::string> kept(pointers.begin(), pointers.end());
    options = std::move(kept);
}

// No text is copied: both `options` and `pointers` have to outlive the caller's use of the list.
// `names` and `count` must not be null, unlike the output arguments of the typed answers below.
HRESULT HandOutOptions(const std::vector<std::string>& options, std::vector<const char*>& pointers,
                       const char* const** names, DWORD* count)
{
    pointers.clear();
    for (const std::string& option : options)
        pointers.push_back(option.c_str());
    *names = pointers.data();
    *count = static_cast<DWORD>(pointers.size());
    return S_OK;
}

// An empty resource string counts as not loaded, and `text` changes only on success.
bool LoadDescriptionString(IDeviceModelMgr* manager, UINT id, std::u16string& text)
{
    const CDeviceDescription_PlugIn* description =
        manager != nullptr ? manager->GetDeviceDescription() : nullptr;
    if (description == nullptr)
        return false;
    CResourceHandler resources(description->GetBaseDirectory());
    std::u16string loaded;
    if (!resources.LoadString(description, id, loaded) || loaded.empty())
        return false;
    text = std::move(loaded);
    return true;
}

// The answer points into the caller's array, so the next call with the same array changes what
// earlier callers see. Each output pointer may be null when its part is not wanted.
HRESULT AnswerSize(int32_t (&answer)[2], int32_t width, int32_t length, DWORD* type,
                   const BYTE** data, DWORD* size)
{
    answer[0] = width;
    answer[1] = length;
    if (type != nullptr)
        *type = kADT_SIZE;
    if (data != nullptr)
        *data = reinterpret_cast<const BYTE*>(answer);
    // The array is taken by reference, so sizeof gives both values, 8 bytes; a plain pointer
    // parameter would give the pointer's size.
    if (size != nullptr)
        *size = sizeof(answer);
    return S_OK;
}

// The caller supplies the size and so decides whether the terminator is counted. The data points
// into `text`, which must stay alive and unchanged while the answer is used.
HRESULT AnswerWide(const std::u16string& text, DWORD byteSize, DWORD* type, const BYTE** data,
                   DWORD* size)
{
    if (type != nullptr)
        *type = kADT_UNICODE;
    if (data != nullptr)
        *data = reinterpret_cast<const BYTE*>(text.c_str());
    if (size != nullptr)
        *size = byteSize;
    return S_OK;
}

HRESULT AnswerDescriptionString(IDeviceModelMgr* manager, UINT id, std::u16string& cache,
                                DWORD* type, const BYTE** data, DWORD* size)
{
    // An empty cache means not loaded yet, so a failed load is tried again at the next ask. The
    // cache does not remember its id: each id needs a string of its own.
    if (cache.empty() && !LoadDescriptionString(manager, id, cache))
        return E_FAIL;
    // Two bytes per UTF-16 unit: a text of 5 units is answered as 10.
    return AnswerWide(cache, static_cast<DWORD>(cache.size() * 2), type, data, size);
}

// Hands out the caller's pointer itself, with a size the caller has worked out; nothing is
// measured here.
HRESULT AnswerAscii(const char* text, DWORD byteSize, DWORD* type, const BYTE** data, DWORD* size)
{
    if (type != nullptr)
        *type = kADT_ASCII;
    if (data != nullptr)
        *data = reinterpret_cast<const BYTE*>(text);
    if (size != nullptr)
        *size = byteSize;
    return S_OK;
}

} // namespace Qvpf
