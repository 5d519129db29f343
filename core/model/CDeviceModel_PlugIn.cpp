// Model 0 over the plug-ins' own device description and the settings storage.
#include "core/model/CDeviceModel_PlugIn.h"

#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/description/CDDAttribute.h"
#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/description/CResourceHandler.h"
#include "core/description/DescriptionKeyword.h"
#include "core/storage/CPrinterDriverSettings.h"
#include "core/util/LanguageHelpers.h"
#include "core/util/NumberText.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

// Answers feature, option, font and attribute queries from a tree of description nodes, and
// current values from a settings object built over the same description. Calls that take names
// first find the node and then join the calls that take nodes, where made-up attributes such as
// DisplayName are sorted out before the plain text lookup. Texts that have to be built, such as
// resource strings and joined bitmap references, go into a cache owned by the model, so callers
// receive pointers they must not free and must not use after the model is gone.
constexpr char kCacheSeparator[] = "*%*";
constexpr char kStringResource[] = "RESDLL.StringRes.";
constexpr WCHAR kUnknown[] = u"unknown";
// Fixed bytes with static lifetime, so GetBoolAttribute can hand out a pointer without making a
// cache entry.
constexpr BYTE kTrueByte = 1;
constexpr BYTE kFalseByte = 0;

bool IsNull(const char* text)
{
    return text == nullptr;
}

// Null equals nothing, not even another null, so keywords can be compared without a check
// beforehand.
bool Equal(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

std::unique_ptr<BYTE[]> CopyBytes(const void* source, size_t size)
{
    auto block = std::make_unique<BYTE[]>(size);
    // memcpy needs valid pointers even for zero bytes, so an empty source skips it; the returned
    // block is still not null.
    if (size != 0)
        std::memcpy(block.get(), source, size);
    return block;
}

// A wide text with its terminating zero in a new block.
std::unique_ptr<BYTE[]> WideBlock(const std::u16string& text, DWORD& size)
{
    // In bytes with the terminating zero, which c_str() supplies: "Tray" gives (4 + 1) * 2 = 10.
    size = static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));
    return CopyBytes(text.c_str(), size);
}

// Turns a missing name into a successful answer. The text is static and is not put into the cache,
// so a later query tries the description again. The size is 16 bytes: seven characters and the
// zero, two bytes each.
HRESULT AnswerUnknown(DWORD* type, const BYTE** data, DWORD* size)
{
    *type = kADT_UNICODE;
    *data = reinterpret_cast<const BYTE*>(kUnknown);
    *size = sizeof(kUnknown);
    return S_OK;
}

} // namespace

CDeviceModel_PlugIn::CDeviceModel_PlugIn(const CDeviceDescription_PlugIn* description,
                                         SettingsBlob privatePart, HANDLE printer)
    : m_description(description)
{
    // Must come before the next lines, which use the description; the initializer above only
    // copied the pointer.
    if (description == nullptr)
        throw std::invalid_argument("CDeviceModel_PlugIn");
    m_settings = std::make_unique<CPrinterDriverSettings>(description, printer, privatePart);
    m_resources = std::make_unique<CResourceHandler>(description->GetBaseDirectory());
}

CDeviceModel_PlugIn::~CDeviceModel_PlugIn() = default;

// Joins the parts so that each keeps its place even when it is null. With no language, "Duplex",
// null and "DisplayName" give "*%*Duplex*%**%*DisplayName*%*", which differs from the key that has
// "Duplex" as its second part. Null and an empty text give the same key.
std::string CDeviceModel_PlugIn::MakeCacheKey(const char* first, const char* second,
                                              const char* third, LANGID language)
{
    std::string key = kCacheSeparator;
    for (const char* text : {first, second, third}) {
        if (text != nullptr)
            key += text;
        key += kCacheSeparator;
    }
    // Language 0 is replaced by CachedUiLanguage(), so an explicit request for that same language
    // finds the same entry. If that is 0 too, the key gets no language part.
    const LANGID effective = language != 0 ? language : CachedUiLanguage();
    if (effective != 0) {
        std::u16string suffix = UiLanguageSuffix(effective);
        // A language without a suffix is keyed as 1033, so the language part is not left empty.
        if (suffix.empty())
            suffix = u"_1033";
        key += WideToUtf8(suffix);
        key += kCacheSeparator;
    }
    return key;
}

// Wraps a bare name in the description's form: "DefaultOption" becomes "*DefaultOption:". Null
// gives an empty keyword, which the text lookups refuse with E_INVALIDARG.
std::string CDeviceModel_PlugIn::MakeKeyword(const char* name)
{
    if (name == nullptr)
        return {};
    return std::string("*") + name + ":";
}

// On a miss no output is touched, so the caller can go on and build the value. The type output may
// be null; data and size may not.
bool CDeviceModel_PlugIn::FindCached(const std::string& key, DWORD* type, const BYTE** data,
                                     DWORD* size) const
{
    int32_t cachedType = 0;
    int32_t cachedSize = 0;
    const BYTE* block = nullptr;
    if (!m_cache.Find(key, cachedType, block, cachedSize))
        return false;
    if (type != nullptr)
        *type = static_cast<DWORD>(cachedType);
    *data = block;
    *size = static_cast<DWORD>(cachedSize);
    return true;
}

// Stores the block in the cache and answers with a pointer into it. Call it only after FindCached
// has missed for the same key, as the callers here do.
void CDeviceModel_PlugIn::Cache(const std::string& key, DWORD type, std::unique_ptr<BYTE[]> block,
                                DWORD size, DWORD* typeOut, const BYTE** data, DWORD* sizeOut)
{
    // Taken before the move, after which block is empty; moving a unique_ptr leaves the bytes
    // where they are.
    const BYTE* stored = block.get();
    m_cache.Insert(key, static_cast<int32_t>(type), std::move(block), static_cast<int32_t>(size));
    if (typeOut != nullptr)
        *typeOut = type;
    *data = stored;
    *sizeOut = size;
}

// Runs load only on a miss and stores only what load delivered successfully, so a failed text is
// tried again at the next query. load must hand over a block of wide text and its size in bytes.
HRESULT CDeviceModel_PlugIn::CachedWideText(
    const std::string& key, DWORD* type, const BYTE** data, DWORD* size,
    const std::function<HRESULT(std::unique_ptr<BYTE[]>*, DWORD*)>& load)
{
    if (FindCached(key, type, data, size))
        return S_OK;
    std::unique_ptr<BYTE[]> block;
    DWORD blockSize = 0;
    const HRESULT status = load(&block, &blockSize);
    if (FAILED(status))
        return status;
    Cache(key, kADT_UNICODE, std::move(block), blockSize, type, data, size);
    return S_OK;
}

// --- Lists ---

HRESULT CDeviceModel_PlugIn::EnumFeatureNodes(std::vector<DxdNodeRef>* nodes)
{
    if (nodes == nullptr)
        return E_INVALIDARG;
    // The null node starts the search at the top level of the description, where features and
    // device fonts are found.
    return m_description->FindNodes(nullptr, "*Feature:", *nodes);
}

HRESULT CDeviceModel_PlugIn::GetFeatureNames(const char* const** names, DWORD* count)
{
    if (names == nullptr || count == nullptr)
        return E_INVALIDARG;
    // Failures of any kind become E_FAIL and other success codes become S_OK, whereas
    // GetOptionNamesOfNode passes the description's status through.
    return FAILED(m_description->GetValues(nullptr, names, count, "*Feature:", false)) ? E_FAIL
                                                                                       : S_OK;
}

HRESULT CDeviceModel_PlugIn::GetOptionNamesOfNode(const DxdNodeRef* feature,
                                                  const char* const** names, DWORD* count)
{
    if (names == nullptr || count == nullptr)
        return E_FAIL;
    return m_description->GetValues(feature, names, count, "*Option:", false);
}

HRESULT CDeviceModel_PlugIn::GetOptionNames(const char* feature, const char* const** names,
                                            DWORD* count)
{
    if (feature == nullptr)
        return E_FAIL;
    DxdNodeRef node;
    if (FAILED(m_description->FindNode(nullptr, &node, "*Feature:", feature)))
        return E_FAIL;
    return GetOptionNamesOfNode(&node, names, count);
}

HRESULT CDeviceModel_PlugIn::GetDeviceFontNames(const char* const** names, DWORD* count)
{
    if (names == nullptr || count == nullptr)
        return E_INVALIDARG;
    return FAILED(m_description->GetValues(nullptr, names, count, "*DeviceFont:", false)) ? E_FAIL
                                                                                          : S_OK;
}

// --- Current values ---

HRESULT CDeviceModel_PlugIn::AnswerCurrent(const char* feature, HRESULT status,
                                           const std::string& text, const char** option)
{
    // Only a plain S_OK carries a value. Another status, even a successful one, goes back with
    // option left as it was.
    if (status != S_OK)
        return status;
    // The text passed in is a local of the calling method, while the caller of the model gets a
    // bare pointer, so a copy is kept under the feature. The next answer for the same feature
    // overwrites it; a caller that needs the old value must copy it first.
    std::string& kept = m_currentTexts[feature];
    kept = text;
    *option = kept.c_str();
    return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetCurrentOptionBytes(const char* feature, BYTE* buffer, DWORD* size)
{
    // Only the name and the size pointer are tested here; a null buffer goes on to the settings as
    // it is.
    if (feature == nullptr || size == nullptr)
        return E_FAIL;
    return m_settings->GetBinaryValue(feature, buffer, *size);
}

HRESULT CDeviceModel_PlugIn::GetCurrentOption(const char* feature, const char** option)
{
    return GetCurrentOptionEx(nullptr, 0, feature, option);
}

HRESULT CDeviceModel_PlugIn::GetCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                                const char* feature, const char** option)
{
    if (feature == nullptr || option == nullptr)
        return E_FAIL;
    std::string text;
    const HRESULT status = m_settings->GetValue(devmode, devmodeSize, feature, text);
    return AnswerCurrent(feature, status, text, option);
}

HRESULT CDeviceModel_PlugIn::SetCurrentOptionBytes(const char* feature, const BYTE* data,
                                                   DWORD size)
{
    // An empty value may come with a null pointer, a value with a positive size may not.
    if (feature == nullptr || (data == nullptr && size != 0))
        return E_FAIL;
    return m_settings->SetBinaryValue(feature, data, size);
}

HRESULT CDeviceModel_PlugIn::SetCurrentOption(const PRINT_FEATURE_OPTION* pair, DWORD* result)
{
    return SetCurrentOptionInDevmode(nullptr, 0, pair, result);
}

HRESULT CDeviceModel_PlugIn::SetCurrentOptionInDevmode(DEVMODEW* devmode, DWORD devmodeSize,
                                                       const PRINT_FEATURE_OPTION* pair,
                                                       DWORD* result)
{
    if (pair == nullptr || pair->pszFeature == nullptr || pair->pszOption == nullptr)
        return E_FAIL;
    const HRESULT status =
        m_settings->SetValue(devmode, devmodeSize, pair->pszFeature, pair->pszOption);
    // The write involves no conflict check in this model, so success is reported as free of
    // conflicts. After a failure result keeps its old value.
    if (SUCCEEDED(status) && result != nullptr)
        *result = SETOPTIONS_RESULT_NO_CONFLICT;
    return status;
}

HRESULT CDeviceModel_PlugIn::SetCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize,
                                                BOOL resolveConflicts,
                                                const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                                DWORD* pairsWritten, DWORD* result)
{
    // Resolving conflicts is accepted for a single pair only. Without it a longer list is accepted
    // too, but the call below takes just the first pair: for three pairs, pairsWritten becomes 1,
    // so the caller has to compare it with pairCount.
    if ((resolveConflicts && pairCount != 1) || pairs == nullptr || pairCount == 0)
        return E_FAIL;
    const HRESULT status = SetCurrentOptionInDevmode(devmode, devmodeSize, pairs, result);
    if (SUCCEEDED(status) && pairsWritten != nullptr)
        *pairsWritten = 1;
    return status;
}

bool CDeviceModel_PlugIn::SaveSettings(HANDLE printer, int32_t storeKind)
{
    return m_settings->Save(printer, storeKind);
}

bool CDeviceModel_PlugIn::LoadSettings(HANDLE printer, int32_t storeKind)
{
    return m_settings->Load(printer, storeKind);
}

void CDeviceModel_PlugIn::SetPrivateDevmode(SettingsBlob privatePart)
{
    // An empty part keeps whatever was attached before. The method has no result, so that of the
    // attach is dropped on purpose.
    if (!privatePart.empty())
        (void)m_settings->AttachPrivatePart(privatePart);
}

int32_t CDeviceModel_PlugIn::GetStoredValueState(int32_t row, std::string feature)
{
    return static_cast<int32_t>(m_settings->GetValueState(row, feature.c_str()));
}

std::optional<uint64_t> CDeviceModel_PlugIn::SettingsChangeCount() const
{
    return m_settings->ChangeCount();
}

// --- Texts ---

HRESULT CDeviceModel_PlugIn::GetAttributeText(const DxdNodeRef* node, const char* keyword,
                                              DWORD* type, const BYTE** data, DWORD* size)
{
    if (keyword == nullptr || data == nullptr || size == nullptr)
        return E_FAIL;
    // An empty keyword has its own status, apart from the E_FAIL given for missing pointers.
    if (*keyword == 0)
        return E_INVALIDARG;
    DxdNodeRef found;
    // Index 0 takes the first match when a keyword occurs more than once under the node.
    if (const HRESULT status = m_description->FindNthNode(node, &found, keyword, 0); FAILED(status))
        return status;
    // The status of GetNodeValueLen is ignored; a node without a value is recognized by this
    // pointer staying null.
    const char* value = nullptr;
    DWORD length = 0;
    (void)m_description->GetNodeValueLen(&found, &value, &length);
    if (value == nullptr)
        return E_FAIL;
    if (type != nullptr)
        *type = kADT_ASCII;
    // A value without a string resource is answered in place, with the pointer and length the
    // description gave. strstr finds the marker anywhere in the value, so text in front of it,
    // such as an equals sign, does not matter.
    if (std::strstr(value, kStringResource) == nullptr) {
        *data = reinterpret_cast<const BYTE*>(value);
        *size = length;
        return S_OK;
    }

    // A resource string is loaded once per model and kept under its reference.
    if (FindCached(value, type, data, size))
        return S_OK;
    std::u16string dlls;
    UINT id = 0;
    std::u16string text;
    // The order matters: the parse fills the DLL list and the id that the load then uses. A
    // failure is not cached.
    if (!ParseResourceReference(value, dlls, id) ||
        !m_resources->LoadStringFromDlls(dlls, id, text, 0))
        return E_FAIL;
    // Resource strings are wide, but this answer is typed kADT_ASCII like the plain values, so the
    // text is converted to UTF-8. The size counts bytes, not characters: "Größe" has 5 characters,
    // 7 bytes and a size of 8.
    const std::string utf8 = WideToUtf8(text);
    Cache(value, kADT_ASCII, CopyBytes(utf8.c_str(), utf8.size() + 1),
          static_cast<DWORD>(utf8.size() + 1), type, data, size);
    return S_OK;
}

// Does the same lookup as GetAttributeText but builds a new wide block that the caller owns. It
// leaves the cache alone; the callers that keep the text go through CachedWideText. The language
// matters only for resource strings, since plain text is converted as it stands.
HRESULT CDeviceModel_PlugIn::GetAttributeTextW(const DxdNodeRef* node, const char* keyword,
                                               std::unique_ptr<BYTE[]>* block, DWORD* size,
                                               LANGID language)
{
    if (keyword == nullptr || block == nullptr || size == nullptr)
        return E_FAIL;
    if (*keyword == 0)
        return E_INVALIDARG;
    DxdNodeRef found;
    if (const HRESULT status = m_description->FindNthNode(node, &found, keyword, 0); FAILED(status))
        return status;
    // No length is asked for, because the value is read up to its terminating zero.
    const char* value = nullptr;
    (void)m_description->GetNodeValueLen(&found, &value, nullptr);
    if (value == nullptr)
        return E_FAIL;
    std::u16string text;
    if (std::strstr(value, kStringResource) == nullptr) {
        text = Utf8ToWide(value);
    } else {
        std::u16string dlls;
        UINT id = 0;
        if (!ParseResourceReference(value, dlls, id) ||
            !m_resources->LoadStringFromDlls(dlls, id, text, language))
            return E_FAIL;
    }
    *block = WideBlock(text, *size);
    return S_OK;
}

// Splits a reference and finds the DLLs behind it. For "=RESDLL.StringRes.1021" start is 1,
// optionStart 8 and dot 17, so the option is "StringRes" and the id 1021. The option must exist
// under the description's own RESDLL feature, whose entries name the DLLs.
bool CDeviceModel_PlugIn::ParseResourceReference(const char* reference, std::u16string& dlls,
                                                 UINT& id) const
{
    if (reference == nullptr)
        return false;
    const std::string_view text(reference);
    const size_t start = text.find("RESDLL.");
    if (start == std::string_view::npos)
        return false;
    // 7 is the length of "RESDLL.", so this is the first character of the option name.
    const size_t optionStart = start + 7;
    const size_t dot = text.find('.', optionStart);
    if (dot == std::string_view::npos)
        return false;
    const std::string option(text.substr(optionStart, dot - optionStart));
    DxdNodeRef feature;
    DxdNodeRef optionNode;
    if (FAILED(m_description->FindNode(nullptr, &feature, "*Feature:", "RESDLL")) ||
        FAILED(m_description->FindNode(&feature, &optionNode, "*Option:", option.c_str())))
        return false;
    const char* names = nullptr;
    // dlls belongs to the caller and may hold older text. An option without a *Name: is no failure
    // here: the list stays empty and the loader has to deal with it.
    dlls.clear();
    if (SUCCEEDED(m_description->GetValueOf(&optionNode, &names, nullptr, "*Name:", 0)) &&
        names != nullptr)
        dlls = Utf8ToWide(names);
    uint32_t number = 0;
    // If the tail does not parse as a number, id becomes 0 and the answer is still true, which
    // leaves the decision to the loader.
    id = ParseDecimalUInt(text.substr(dot + 1), number) ? number : 0;
    return true;
}

HRESULT CDeviceModel_PlugIn::GetNodeTextW(const DxdNodeRef* node, const char* keyword,
                                          std::unique_ptr<BYTE[]>* block, DWORD* size)
{
    if (keyword == nullptr || block == nullptr || size == nullptr)
        return E_FAIL;
    return GetAttributeTextW(node, keyword, block, size, 0);
}

HRESULT CDeviceModel_PlugIn::GetOptionTextW(const DxdNodeRef* feature, const char* option,
                                            const char* keyword, std::unique_ptr<BYTE[]>* block,
                                            DWORD* size, LANGID language)
{
    if (option == nullptr || keyword == nullptr || block == nullptr || size == nullptr)
        return E_FAIL;
    DxdNodeRef optionNode;
    if (const HRESULT status = m_description->FindNode(feature, &optionNode, "*Option:", option);
        FAILED(status))
        return status;
    // optionNode is a local, but the text is copied into the caller's block, so nothing refers to
    // the node afterwards.
    return GetAttributeTextW(&optionNode, keyword, block, size, language);
}

HRESULT CDeviceModel_PlugIn::GetOptionTextByName(const char* feature, const char* option,
                                                 const char* keyword, const BYTE** data,
                                                 DWORD* size)
{
    if (feature == nullptr || option == nullptr || keyword == nullptr || data == nullptr ||
        size == nullptr)
        return E_FAIL;
    DxdNodeRef featureNode;
    DxdNodeRef optionNode;
    if (const HRESULT status = m_description->FindNode(nullptr, &featureNode, "*Feature:", feature);
        FAILED(status))
        return status;
    if (const HRESULT status =
            m_description->FindNode(&featureNode, &optionNode, "*Option:", option);
        FAILED(status))
        return status;
    // GetAttributeText accepts a null type; its answer is kADT_ASCII on both of its successful
    // paths, so there is nothing to pass back.
    return GetAttributeText(&optionNode, keyword, nullptr, data, size);
}

// Gives one lasting pointer per distinct text; null counts as the empty text. Strings are not
// removed, and the pool must be a container that keeps its elements in place when it grows: a
// short string holds its characters inside the object, so moving it would break the pointers
// already given out.
const WCHAR* CDeviceModel_PlugIn::InternWideString(const char* text)
{
    std::u16string wide = Utf8ToWide(text != nullptr ? text : "");
    for (const std::u16string& pooled : m_stringPool) {
        if (pooled == wide)
            return pooled.c_str();
    }
    return m_stringPool.emplace_back(std::move(wide)).c_str();
}

HRESULT CDeviceModel_PlugIn::GetBoolAttribute(const DxdNodeRef* node, const char* keyword,
                                              DWORD* type, const BYTE** data, DWORD* size)
{
    const BYTE* text = nullptr;
    DWORD length = 0;
    // Reads into locals, so on failure the caller's outputs keep their values. A missing attribute
    // is a failure, not a false.
    if (const HRESULT status = GetAttributeText(node, keyword, nullptr, &text, &length);
        FAILED(status))
        return status;
    // Only the spellings "FALSE" and "False" mean false. Other text, including "false" and an
    // empty value, answers true.
    const char* value = reinterpret_cast<const char*>(text);
    *type = kADT_BOOL;
    *data = Equal(value, "FALSE") || Equal(value, "False") ? &kFalseByte : &kTrueByte;
    *size = 1;
    return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetBinaryAttribute(const DxdNodeRef* node, const char* keyword,
                                                DWORD* type, const BYTE** data, DWORD* size)
{
    // Takes the text answer in place, without another copy, and then changes only its type and
    // size.
    if (const HRESULT status = GetAttributeText(node, keyword, nullptr, data, size); FAILED(status))
        return status;
    *type = kADT_BINARY;
    // Takes the terminating zero off, so 5 becomes 4. The test keeps a size of 0 from wrapping
    // round to the largest DWORD.
    if (*size != 0)
        --*size;
    return S_OK;
}

// --- Display names ---

HRESULT CDeviceModel_PlugIn::GetFeatureDisplayName(const DxdNodeRef* feature, DWORD* type,
                                                   const BYTE** data, DWORD* size)
{
    const char* keyword = m_description->GetNodeValue(feature);
    // The key holds "DisplayName" and not the keyword that supplied the text, so both sources
    // below share one entry. The lambda captures by reference, which works because CachedWideText
    // runs it before returning.
    const HRESULT status = CachedWideText(
        MakeCacheKey(keyword, nullptr, "DisplayName", 0), type, data, size,
        [&](std::unique_ptr<BYTE[]>* block, DWORD* blockSize) {
            // The resource name wins over the plain *Name:. If neither can be read, the failure
            // ends up as the unknown text.
            const HRESULT byId = GetNodeTextW(feature, "*rcNameID:", block, blockSize);
            return SUCCEEDED(byId) ? byId : GetNodeTextW(feature, "*Name:", block, blockSize);
        });
    return SUCCEEDED(status) ? S_OK : AnswerUnknown(type, data, size);
}

bool CDeviceModel_PlugIn::IsIntegerFeature(const DxdNodeRef* feature)
{
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    // The data is compared only after S_OK; before that it may still be null, which Equal would
    // take as no match.
    return GetFeatureAttribute(feature, "*InputType:", &type, &data, &size) == S_OK &&
           Equal(reinterpret_cast<const char*>(data), "Integer");
}

HRESULT CDeviceModel_PlugIn::GetOptionDisplayName(const DxdNodeRef* feature, const char* option,
                                                  DWORD* type, const BYTE** data, DWORD* size,
                                                  LANGID language)
{
    const char* keyword = m_description->GetNodeValue(feature);
    // The language goes into both the key and the load, so names of one option in several
    // languages are kept side by side.
    const HRESULT status = CachedWideText(
        MakeCacheKey(keyword, option, "DisplayName", language), type, data, size,
        [&](std::unique_ptr<BYTE[]>* block, DWORD* blockSize) {
            const HRESULT byId =
                GetOptionTextW(feature, option, "*rcNameID:", block, blockSize, language);
            return SUCCEEDED(byId)
                       ? byId
                       : GetOptionTextW(feature, option, "*Name:", block, blockSize, language);
        });
    if (SUCCEEDED(status))
        return S_OK;
    // For an integer feature the option is the value itself, so its own text can serve as the
    // name. Option "25" is shown as "25" with a size of (2 + 1) * 2 = 6 bytes.
    if (!IsIntegerFeature(feature))
        return AnswerUnknown(type, data, size);
    const WCHAR* text = InternWideString(option);
    *type = kADT_UNICODE;
    *data = reinterpret_cast<const BYTE*>(text);
    *size = static_cast<DWORD>((std::char_traits<char16_t>::length(text) + 1) * sizeof(WCHAR));
    return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetOptionRegisterName(const DxdNodeRef* feature, const char* option,
                                                   DWORD* type, const BYTE** data, DWORD* size,
                                                   LANGID language)
{
    const char* keyword = m_description->GetNodeValue(feature);
    // The keyword in the key keeps this text apart from the option's display name. There is no
    // fallback to *Name: here, so an option without a register name is answered with the unknown
    // text.
    const HRESULT status =
        CachedWideText(MakeCacheKey(keyword, option, "*rcRegisterNameID:", language), type, data,
                       size, [&](std::unique_ptr<BYTE[]>* block, DWORD* blockSize) {
                           return GetOptionTextW(feature, option, "*rcRegisterNameID:", block,
                                                 blockSize, language);
                       });
    return SUCCEEDED(status) ? S_OK : AnswerUnknown(type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetDeviceFontDisplayName(const char* font, DWORD* type,
                                                      const BYTE** data, DWORD* size)
{
    if (font == nullptr || type == nullptr || data == nullptr || size == nullptr)
        return E_FAIL;
    const HRESULT status = CachedWideText(
        MakeCacheKey(font, nullptr, "DisplayName", 0), type, data, size,
        [&](std::unique_ptr<BYTE[]>* block, DWORD* blockSize) {
            // The font is looked up inside the loader, so a cached name costs no search, and a
            // font that is not found becomes a failed load and thus the unknown text.
            DxdNodeRef node;
            if (const HRESULT found = m_description->FindNode(nullptr, &node, "*DeviceFont:", font);
                FAILED(found))
                return found;
            const HRESULT byId = GetNodeTextW(&node, "*rcNameID:", block, blockSize);
            return SUCCEEDED(byId) ? byId : GetNodeTextW(&node, "*Name:", block, blockSize);
        });
    return SUCCEEDED(status) ? S_OK : AnswerUnknown(type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetDefaultOption(const DxdNodeRef* feature, DWORD* type,
                                              const BYTE** data, DWORD* size)
{
    const HRESULT status =
        GetAttributeText(feature, MakeKeyword("DefaultOption").c_str(), type, data, size);
    if (SUCCEEDED(status))
        return status;
    // Without a *DefaultOption: the first *Option: under the feature is the default, so the order
    // of options in the description matters.
    return GetAttributeText(feature, MakeKeyword("Option").c_str(), type, data, size);
}

// --- Bitmaps and fixed geometry ---

namespace {

// "A.B.C": the feature, the option and the resource id of a bitmap reference.
bool SplitBitmapReference(std::string_view text, std::string& feature, std::string& option,
                          std::string& id)
{
    // For "RESDLL.BitmapRes.205" first is 6 and second is 16, so the option has 16 - 6 - 1 = 9
    // characters, "BitmapRes", and the id starts at 17. The outputs are written only when both
    // points are there.
    const size_t first = text.find('.');
    if (first == std::string_view::npos)
        return false;
    const size_t second = text.find('.', first + 1);
    if (second == std::string_view::npos)
        return false;
    feature = text.substr(0, first);
    option = text.substr(first + 1, second - first - 1);
    // Takes the whole rest, so further points stay in the id.
    id = text.substr(second + 1);
    return true;
}

} // namespace

HRESULT CDeviceModel_PlugIn::GetFeatureBitmap(const DxdNodeRef* feature, const char* attribute,
                                              DWORD* type, const BYTE** data, DWORD* size)
{
    // The null option makes GetOptionBitmap read the reference from the feature node itself.
    return GetOptionBitmap(feature, nullptr, attribute, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetOptionBitmap(const DxdNodeRef* feature, const char* option,
                                             const char* attribute, DWORD* type, const BYTE** data,
                                             DWORD* size)
{
    // Feature, option and attribute are all in the key, because an option can have several
    // pictures, such as *Bitmap: and *Icon:.
    const std::string key =
        MakeCacheKey(m_description->GetNodeValue(feature), option, attribute, 0);
    if (FindCached(key, type, data, size))
        return S_OK;

    // Resolve: the reference's option of its feature names the DLL that holds the bitmap.
    DxdNodeRef optionNode;
    // Starts at the feature and moves to the option only when one was given. optionNode is
    // declared outside the branch because this pointer refers to it further down.
    const DxdNodeRef* node = feature;
    if (option != nullptr) {
        if (const HRESULT status =
                m_description->FindNode(feature, &optionNode, "*Option:", option);
            FAILED(status))
            return status;
        node = &optionNode;
    }
    const BYTE* reference = nullptr;
    DWORD referenceSize = 0;
    if (FAILED(GetAttributeText(node, attribute, nullptr, &reference, &referenceSize)))
        return E_FAIL;
    std::string dllFeature, dllOption, id;
    if (!SplitBitmapReference(reinterpret_cast<const char*>(reference), dllFeature, dllOption, id))
        return E_FAIL;
    const BYTE* dll = nullptr;
    DWORD dllSize = 0;
    // The first two parts of the reference are names in the description again; the *Name: of that
    // option is the DLL.
    if (FAILED(
            GetOptionTextByName(dllFeature.c_str(), dllOption.c_str(), "*Name:", &dll, &dllSize)))
        return E_FAIL;
    // The answer is a text that names the bitmap, not the bitmap: "printres.dll" and "205" give
    // "printres.dll=205", 16 characters and a size of 17.
    const std::string joined = std::string(reinterpret_cast<const char*>(dll)) + "=" + id;
    Cache(key, kADT_ASCII, CopyBytes(joined.c_str(), joined.size() + 1),
          static_cast<DWORD>(joined.size() + 1), type, data, size);
    return S_OK;
}

// Answers with constants that depend on the attribute alone. They still go through the cache under
// the full key, because the caller needs a pointer that outlives this call.
HRESULT CDeviceModel_PlugIn::GetFixedGeometry(const char* feature, const char* option,
                                              const char* attribute, DWORD* type, const BYTE** data,
                                              DWORD* size)
{
    const std::string key = MakeCacheKey(feature, option, attribute, 0);
    if (FindCached(key, type, data, size))
        return S_OK;
    if (Equal(attribute, "ImageableArea") || Equal(attribute, "HWMargins")) {
        // CopyBytes takes the array off the stack into a block of 16 bytes, four values of 4
        // bytes.
        const int32_t rect[4] = {0, 0, 210000, 297000};
        Cache(key, kADT_RECT, CopyBytes(rect, sizeof(rect)), sizeof(rect), type, data, size);
    } else if (Equal(attribute, "PaperDimension")) {
        const int32_t dimension[2] = {210000, 297000};
        Cache(key, kADT_SIZE, CopyBytes(dimension, sizeof(dimension)), sizeof(dimension), type,
              data, size);
    } else {
        // Takes whatever is left. GetOptionAttribute sends only MaxMediaHeight and MaxMediaWidth
        // this far; a further attribute needs its own branch above, or it would be answered with
        // the width.
        const DWORD value = Equal(attribute, "MaxMediaHeight") ? 1116000 : 840000;
        Cache(key, kADT_DWORD, CopyBytes(&value, sizeof(value)), sizeof(value), type, data, size);
    }
    return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetWatermarkListAttribute(const DxdNodeRef* feature,
                                                       const char* option, const char* attribute,
                                                       DWORD* type, const BYTE** data, DWORD* size)
{
    // The option is found before the cache is asked, so an option missing from the description
    // gives an error and not a made-up name.
    DxdNodeRef optionNode;
    if (const HRESULT status = m_description->FindNode(feature, &optionNode, "*Option:", option);
        FAILED(status))
        return status;
    // These four are answered as wide text and cached; the remaining attributes come back as
    // kADT_ASCII from the plain lookup. Callers must therefore look at the type before they read
    // the data.
    if (Equal(attribute, "*Name:") || Equal(attribute, "*Text:") || Equal(attribute, "*Bitmap:") ||
        Equal(attribute, "*FontFaceName:")) {
        return CachedWideText(
            MakeCacheKey(m_description->GetNodeValue(feature), option, attribute, 0), type, data,
            size, [&](std::unique_ptr<BYTE[]>* block, DWORD* blockSize) {
                return GetAttributeTextW(&optionNode, attribute, block, blockSize, 0);
            });
    }
    return GetAttributeText(&optionNode, attribute, type, data, size);
}

// --- Attributes ---

HRESULT CDeviceModel_PlugIn::GetFeatureAttribute(const DxdNodeRef* feature, const char* attribute,
                                                 DWORD* type, const BYTE** data, DWORD* size)
{
    if (attribute == nullptr || type == nullptr || data == nullptr || size == nullptr)
        return E_FAIL;
    // These two names are tested in their bare form, before the keyword is built, because the
    // model works out their answers. "*DefaultOption:" does not match and goes to the plain
    // lookup, without the fallback to the first option.
    if (Equal(attribute, "DisplayName"))
        return GetFeatureDisplayName(feature, type, data, size);
    if (Equal(attribute, "DefaultOption"))
        return GetDefaultOption(feature, type, data, size);
    // Backs the keyword that attribute may point to after the next line, so it must live until the
    // method returns.
    std::string made;
    attribute = DescriptionKeyword(attribute, made);
    if (Equal(attribute, "*Bitmap:") || Equal(attribute, "*Bitmap2:"))
        return GetFeatureBitmap(feature, attribute, type, data, size);
    return GetAttributeText(feature, attribute, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetFeatureAttributeByName(const char* feature, const char* attribute,
                                                       DWORD* type, const BYTE** data, DWORD* size)
{
    if (feature == nullptr)
        return E_FAIL;
    DxdNodeRef node;
    // A feature that is not found gives E_FAIL, whatever status the search had.
    if (FAILED(m_description->FindNode(nullptr, &node, "*Feature:", feature)))
        return E_FAIL;
    return GetFeatureAttribute(&node, attribute, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetDescriptionValue(const char* keyword, DWORD* type,
                                                 const BYTE** data, DWORD* size)
{
    if (keyword == nullptr || type == nullptr || data == nullptr || size == nullptr)
        return E_FAIL;
    // Only the bare names get a typed answer. "*Product:" written as a keyword goes to the plain
    // lookup and comes back as kADT_ASCII, with no byte taken off its size.
    if (Equal(keyword, "ColorDevice"))
        return GetBoolAttribute(nullptr, "*ColorDevice:", type, data, size);
    if (Equal(keyword, "Product"))
        return GetBinaryAttribute(nullptr, "*Product:", type, data, size);
    return GetAttributeText(nullptr, keyword, type, data, size);
}

// Works through the special cases from the narrowest to the plain lookup, and the order counts:
// the made-up names have to be compared before the attribute is turned into a description keyword,
// since they are tested in bare form.
HRESULT CDeviceModel_PlugIn::GetOptionAttribute(const DxdNodeRef* feature, const char* option,
                                                const char* attribute, DWORD* type,
                                                const BYTE** data, DWORD* size, LANGID language)
{
    if (option == nullptr || attribute == nullptr || type == nullptr || data == nullptr ||
        size == nullptr)
        return E_FAIL;
    const char* keyword = m_description->GetNodeValue(feature);
    std::string made;
    // Stands before the DisplayName test, so for this feature even DisplayName is looked up as a
    // description keyword.
    if (Equal(keyword, "WaterMarkDefaultList"))
        return GetWatermarkListAttribute(feature, option, DescriptionKeyword(attribute, made), type,
                                         data, size);
    if (Equal(attribute, "DisplayName"))
        return GetOptionDisplayName(feature, option, type, data, size, language);
    if (Equal(keyword, "PageSize")) {
        // The two kinds of page size swap roles: the custom size gets a fixed ImageableArea and
        // PaperDimension, the others get fixed HWMargins and maximum media sizes. The opposite
        // pairs, such as HWMargins of CustomPageSize, are read from the description.
        const bool custom = Equal(option, "CustomPageSize");
        if ((custom && (Equal(attribute, "ImageableArea") || Equal(attribute, "PaperDimension"))) ||
            (!custom && (Equal(attribute, "HWMargins") || Equal(attribute, "MaxMediaHeight") ||
                         Equal(attribute, "MaxMediaWidth"))))
            return GetFixedGeometry(keyword, option, attribute, type, data, size);
    }
    // Past the names the model makes up, an attribute is a description keyword in either form.
    attribute = DescriptionKeyword(attribute, made);
    // For PageSize these keywords skip the special handling, so its *Bitmap: is answered with the
    // text of the reference and not with the joined DLL and id.
    if (!Equal(keyword, "PageSize")) {
        if (Equal(attribute, "*Bitmap:") || Equal(attribute, "*Bitmap2:") ||
            Equal(attribute, "*Icon:"))
            return GetOptionBitmap(feature, option, attribute, type, data, size);
        if (Equal(attribute, "*rcRegisterNameID:"))
            return GetOptionRegisterName(feature, option, type, data, size, language);
    }
    DxdNodeRef optionNode;
    if (const HRESULT status = m_description->FindNode(feature, &optionNode, "*Option:", option);
        FAILED(status))
        return status;
    return GetAttributeText(&optionNode, attribute, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetOptionAttributeByName(const char* feature, const char* option,
                                                      const char* attribute, DWORD* type,
                                                      const BYTE** data, DWORD* size)
{
    if (IsNull(feature) || IsNull(option) || IsNull(attribute) || type == nullptr ||
        data == nullptr || size == nullptr)
        return E_FAIL;
    DxdNodeRef node;
    if (FAILED(m_description->FindNode(nullptr, &node, "*Feature:", feature)))
        return E_FAIL;
    // Language 0 leaves the choice to the cache key and the resource loader, as for the other
    // queries by name.
    return GetOptionAttribute(&node, option, attribute, type, data, size, 0);
}

HRESULT CDeviceModel_PlugIn::GetDeviceFontAttribute(const char* font, const char* attribute,
                                                    DWORD* type, const BYTE** data, DWORD* size)
{
    if (font == nullptr || attribute == nullptr || type == nullptr || data == nullptr ||
        size == nullptr)
        return E_FAIL;
    // DisplayName goes through its own method, which answers an unknown font with S_OK and the
    // unknown text; for other attributes an unknown font is an error.
    if (Equal(attribute, "DisplayName"))
        return GetDeviceFontDisplayName(font, type, data, size);
    DxdNodeRef node;
    if (const HRESULT status = m_description->FindNode(nullptr, &node, "*DeviceFont:", font);
        FAILED(status))
        return status;
    return GetAttributeText(&node, attribute, type, data, size);
}

// --- Attribute readers ---

HRESULT CDeviceModel_PlugIn::AttachAttributeReader(const DxdNodeRef* parent, const char* keyword,
                                                   CDDAttribute* reader)
{
    if (keyword == nullptr || reader == nullptr)
        return E_FAIL;
    if (*keyword == 0)
        return E_INVALIDARG;
    DxdNodeRef node;
    if (const HRESULT status = m_description->FindNthNode(parent, &node, keyword, 0);
        FAILED(status))
        return status;
    // Reached only when the node was found, so after a failure the reader is as the caller passed
    // it.
    reader->Attach(m_description, node);
    return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetAttributeReader(const char* keyword, CDDAttribute* reader)
{
    // The null parent looks for the keyword at the top level of the description.
    return AttachAttributeReader(nullptr, keyword, reader);
}

HRESULT CDeviceModel_PlugIn::GetChildAttributeReader(const DxdNodeRef* parent, const char* keyword,
                                                     CDDAttribute* reader)
{
    return AttachAttributeReader(parent, keyword, reader);
}

// Shared by features and device fonts, which differ only in the kind keyword searched at the top
// level. The reader is not tested here, because AttachAttributeReader refuses a null one.
HRESULT CDeviceModel_PlugIn::AttachNamedNodeReader(const char* kind, const char* name,
                                                   const char* keyword, CDDAttribute* reader)
{
    if (name == nullptr || keyword == nullptr)
        return E_FAIL;
    DxdNodeRef node;
    if (const HRESULT status = m_description->FindNode(nullptr, &node, kind, name); FAILED(status))
        return status;
    return AttachAttributeReader(&node, keyword, reader);
}

HRESULT CDeviceModel_PlugIn::GetFeatureAttributeReader(const char* feature, const char* keyword,
                                                       CDDAttribute* reader)
{
    return AttachNamedNodeReader("*Feature:", feature, keyword, reader);
}

HRESULT CDeviceModel_PlugIn::GetOptionAttributeReaderOfNode(const DxdNodeRef* feature,
                                                            const char* option, const char* keyword,
                                                            CDDAttribute* reader)
{
    // Tested before the search, which needs the option name; the reader is left to
    // AttachAttributeReader.
    if (option == nullptr || keyword == nullptr)
        return E_FAIL;
    DxdNodeRef node;
    if (const HRESULT status = m_description->FindNode(feature, &node, "*Option:", option);
        FAILED(status))
        return status;
    return AttachAttributeReader(&node, keyword, reader);
}

HRESULT CDeviceModel_PlugIn::GetOptionAttributeReader(const char* feature, const char* option,
                                                      const char* keyword, CDDAttribute* reader)
{
    if (feature == nullptr || option == nullptr || keyword == nullptr)
        return E_FAIL;
    DxdNodeRef node;
    // Passes the status of the search through, unlike GetOptionAttributeByName, which turns it
    // into E_FAIL.
    if (const HRESULT status = m_description->FindNode(nullptr, &node, "*Feature:", feature);
        FAILED(status))
        return status;
    return GetOptionAttributeReaderOfNode(&node, option, keyword, reader);
}

HRESULT CDeviceModel_PlugIn::GetDeviceFontAttributeReader(const char* font, const char* keyword,
                                                          CDDAttribute* reader)
{
    return AttachNamedNodeReader("*DeviceFont:", font, keyword, reader);
}

} // namespace Qvpf
