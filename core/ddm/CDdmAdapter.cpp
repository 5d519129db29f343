// The adapter base: defaults, the text operations and the feature and item helpers.
#include "core/ddm/CDdmAdapter.h"

#include <algorithm>
#include <cstring>

#include "core/model/CForm.h"
#include "core/util/NumberText.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

// Provides the common base for adapters that map numbered devmode items to feature options. Item
// calls with no general answer return E_FAIL until a derived adapter replaces them. The ANSI text
// calls check the item through StringCapacity, then convert around GetItemWString and
// SetItemWString. Further helpers reach options and items through the owning manager, match
// options to numbers by "*DdmMap:" and cache the custom forms, while CDdmAdpt_Listed serves fixed
// lists of items and values.
constexpr DdmItemId kModelIdItem = 5137;

} // namespace

// An empty result keeps an unreadable "*ModelID:" apart from a real family, whereas
// ItemModelFamily reports a failed read as 0.
std::optional<uint16_t> DescriptionModelFamily(IDeviceModelMgr& manager)
{
    std::string modelId;
    if (manager.GetDescriptionValue("*ModelID:", modelId) != S_OK)
        return std::nullopt;
    return ModelFamilyOf(StringToULong(modelId));
}

CDdmAdapter::CDdmAdapter(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size)
    : m_owner(owner), m_kind(kind)
{
    switch (kind) {
    case DdmValueKind::Enumerated:
    case DdmValueKind::Integer:
        m_size = 4;
        break;
    case DdmValueKind::String:
        // The size arrives in bytes and is kept in UTF-16 units, so 64 becomes 32. GetItemInfo
        // doubles it again for its callers.
        m_size = size / 2;
        m_type = DdmValueType::String;
        break;
    case DdmValueKind::Font:
        m_size = sizeof(LOGFONTA);
        m_type = DdmValueType::Font;
        break;
    case DdmValueKind::PerItem:
        break;
    }
}

CDdmAdapter::~CDdmAdapter() = default;

// Builds the full list on each call, so a derived adapter only has to supply GetItemList.
bool CDdmAdapter::SupportsItem(DdmItemId item)
{
    std::vector<DdmItemId> items;
    GetItemList(items);
    return std::find(items.begin(), items.end(), item) != items.end();
}

HRESULT CDdmAdapter::SetItemInt(DEVMODEW*, DWORD, DdmItemId, int32_t)
{
    return E_FAIL;
}

HRESULT CDdmAdapter::GetItemInt(DEVMODEW*, DWORD, DdmItemId, int32_t*)
{
    return E_FAIL;
}

// Turns the byte size from GetItemInfo into UTF-16 units, and is false for an item that is not
// text. The three ANSI text calls rely on it to refuse such items.
bool CDdmAdapter::StringCapacity(DdmItemId item, uint32_t& capacity)
{
    const char* feature = nullptr;
    DdmValueKind kind = DdmValueKind::Enumerated;
    uint32_t size = 0;
    if (!GetItemInfo(item, feature, kind, size) || kind != DdmValueKind::String)
        return false;
    capacity = size / 2;
    return true;
}

HRESULT CDdmAdapter::SetItemString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                   const char* text, DWORD length)
{
    uint32_t capacity = 0;
    if (!StringCapacity(item, capacity) || text == nullptr || length > capacity)
        return E_FAIL;
    // The length is the caller's word; the text converted is what must fit.
    const std::u16string wide = AnsiToWide(text);
    // An empty result from text that was not empty means the conversion failed; storing it would
    // silently blank the item.
    if (wide.size() > capacity || (wide.empty() && *text != '\0'))
        return E_FAIL;
    return SetItemWString(devmode, devmodeSize, item, wide);
}

HRESULT CDdmAdapter::GetItemStringPtr(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                      const WCHAR** text)
{
    uint32_t capacity = 0;
    if (!StringCapacity(item, capacity) || text == nullptr)
        return E_FAIL;
    std::u16string wide;
    const HRESULT status = GetItemWString(devmode, devmodeSize, item, wide);
    if (FAILED(status))
        return status;
    // Texts read from DEVMODEs an application hands in are kept too: their number is bounded.
    auto pooled = m_stringPool.find(wide);
    if (pooled == m_stringPool.end()) {
        // Only a new text counts against the limit. One that is already pooled is still returned
        // when the pool is full.
        if (m_stringPool.size() >= kStringPoolLimit)
            return E_OUTOFMEMORY;
        // The caller receives a pointer into the stored string, so an entry must not be erased
        // while a caller may still hold it.
        pooled = m_stringPool.insert(std::move(wide)).first;
    }
    *text = pooled->c_str();
    return S_OK;
}

HRESULT CDdmAdapter::GetItemStringBuf(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                      char* buffer, DWORD* length)
{
    uint32_t capacity = 0;
    if (!StringCapacity(item, capacity) || length == nullptr)
        return E_FAIL;
    // A short buffer is answered with the size to supply, not the length of the current text: with
    // a capacity of 32 and a length of 10, the length becomes 32 and the call fails.
    if (*length < capacity) {
        *length = capacity;
        return E_FAIL;
    }
    // The length can be 0 here only if the capacity is 0. Refusing it keeps the subtraction of 1
    // below from wrapping round.
    if (buffer == nullptr || *length == 0)
        return E_FAIL;
    std::u16string wide;
    const HRESULT status = GetItemWString(devmode, devmodeSize, item, wide);
    if (FAILED(status))
        return status;
    const std::string ansi = WideToAnsi(wide);
    // One byte is held back for the null, so a length of 32 copies at most 31 bytes and longer
    // text is cut.
    const size_t copied = std::min<size_t>(ansi.size(), *length - 1);
    std::memcpy(buffer, ansi.data(), copied);
    buffer[copied] = '\0';
    // Copying nothing from text that was not empty is a failure, even though the buffer now holds
    // a valid empty string. Otherwise the status of the read is passed on.
    return copied == 0 && !wide.empty() ? E_FAIL : status;
}

HRESULT CDdmAdapter::SetItemFontW(DdmItemId, const LOGFONTW&)
{
    return E_FAIL;
}

HRESULT CDdmAdapter::SetItemFontA(DdmItemId, const LOGFONTA&)
{
    return E_FAIL;
}

HRESULT CDdmAdapter::GetItemFontW(DdmItemId, LOGFONTW*)
{
    return E_FAIL;
}

HRESULT CDdmAdapter::GetItemFontA(DdmItemId, LOGFONTA*)
{
    return E_FAIL;
}

// Gives the same answer for each item. The size is in bytes for numbers and fonts but in UTF-16
// units for strings.
uint32_t CDdmAdapter::GetItemSize(DdmItemId, DdmValueType* type)
{
    if (type != nullptr)
        *type = m_type;
    return m_size;
}

bool CDdmAdapter::GetItemValues(DdmItemId, std::vector<int32_t>&)
{
    return false;
}

HRESULT CDdmAdapter::GetItemWString(DEVMODEW*, DWORD, DdmItemId, std::u16string&)
{
    return E_FAIL;
}

HRESULT CDdmAdapter::SetItemWString(DEVMODEW*, DWORD, DdmItemId, const std::u16string&)
{
    return E_FAIL;
}

// Succeeds for items the adapter does not list too, with an empty feature name. String sizes go
// back to bytes, so 32 units are reported as 64.
bool CDdmAdapter::GetItemInfo(DdmItemId, const char*& feature, DdmValueKind& kind, uint32_t& size)
{
    feature = "";
    kind = m_kind;
    size = m_kind == DdmValueKind::String ? m_size * 2 : m_size;
    return true;
}

bool CDdmAdapter::IsOptionAvailable(const std::string& feature, const std::string& option)
{
    std::vector<std::string> options;
    if (m_owner.GetOptionNames(feature, options, 0) != S_OK)
        return false;
    return std::find(options.begin(), options.end(), option) != options.end();
}

HRESULT CDdmAdapter::ReadOption(const DEVMODEW* devmode, DWORD devmodeSize, const char* feature,
                                std::string_view& option) const
{
    const char* text = nullptr;
    const HRESULT status = m_owner.GetCurrentOptionEx(devmode, devmodeSize, feature, &text);
    // This is a view of the manager's text, not a copy, so use it before the manager can change
    // that text. A null text gives an empty view even when the status is a success.
    option = text != nullptr && SUCCEEDED(status) ? std::string_view(text) : std::string_view();
    return status;
}

HRESULT CDdmAdapter::WriteOption(DEVMODEW* devmode, DWORD devmodeSize, const char* feature,
                                 const char* option) const
{
    return m_owner.SetOneOptionEx(devmode, devmodeSize, feature, option);
}

HRESULT CDdmAdapter::ReadItem(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                              int32_t& value) const
{
    // Asks the manager by item number, so the item need not be one that this adapter lists.
    return m_owner.GetDdmItemInt(devmode, devmodeSize, item, &value);
}

HRESULT CDdmAdapter::WriteItem(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                               int32_t value) const
{
    return m_owner.SetDdmItemInt(devmode, devmodeSize, item, value);
}

uint16_t CDdmAdapter::ItemModelFamily(DEVMODEW* devmode, DWORD devmodeSize) const
{
    int32_t modelId = 0;
    if (FAILED(ReadItem(devmode, devmodeSize, kModelIdItem, modelId)))
        return 0;
    return ModelFamilyOf(static_cast<uint32_t>(modelId));
}

HRESULT CDdmAdapter::OptionDdmNumber(const std::string& feature, const std::string& option,
                                     int32_t& number) const
{
    std::vector<std::string> map;
    const HRESULT status = m_owner.GetOptionAttribute(feature, option, "*DdmMap:", map);
    if (FAILED(status))
        return status;
    // Success with no values becomes a failure, so a caller never takes an unset number for a
    // mapped one.
    if (map.empty())
        return E_FAIL;
    number = static_cast<int32_t>(StringToULong(map.front()));
    return S_OK;
}

bool CDdmAdapter::FindOptionByDdmNumber(const std::string& feature, int32_t number,
                                        std::string& option, HRESULT& status,
                                        const char* skipped) const
{
    std::vector<std::string> options;
    status = m_owner.GetOptionNames(feature, options, 0);
    if (FAILED(status))
        return false;
    for (std::string& candidate : options) {
        if (skipped != nullptr && candidate == skipped)
            continue;
        int32_t mapped = 0;
        // Each candidate overwrites the status, so after a search without a match it describes
        // only the last lookup. Go by the returned bool to know whether an option was found.
        status = OptionDdmNumber(feature, candidate, mapped);
        // The first option in list order wins when several map to the same number.
        if (SUCCEEDED(status) && mapped == number) {
            option = std::move(candidate);
            return true;
        }
    }
    return false;
}

std::shared_ptr<const std::vector<FormEntry>> CDdmAdapter::CustomForms() const
{
    // Still bound to this manager at the count listed: the lists are the same, and binding
    // again (which reads the settings) can wait for a change.
    if (m_customForms != nullptr && CForm::ChangeCountFor(&m_owner) == m_customFormsListedAt)
        return m_customForms;
    CForm* manager = CForm::GetInstance(&m_owner);
    // This empty list is not cached, so the next call tries to get the form manager again.
    if (manager == nullptr)
        return std::make_shared<const std::vector<FormEntry>>();
    // Read before the lists: a change while they are copied makes the next call list again.
    const uint64_t changes = manager->ChangeCount();
    if (m_customForms != nullptr && m_customFormsListedAt == changes)
        return m_customForms;
    // Builds a new vector because earlier callers may still share the old one and must not see it
    // change.
    auto forms = std::make_shared<std::vector<FormEntry>>();
    // A failed listing is cached as empty and stays so until the change count moves.
    if (!manager->GetForms(*forms, kFormListCommon | kFormListLocal, false))
        forms->clear();
    m_customForms = std::move(forms);
    m_customFormsListedAt = changes;
    return m_customForms;
}

// The spans do not copy their elements, so the arrays behind them must outlive the adapter.
CDdmAdpt_Listed::CDdmAdpt_Listed(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size,
                                 std::span<const DdmItemId> items, std::span<const int32_t> values)
    : CDdmAdapter(owner, kind, size), m_items(items), m_values(values)
{}

void CDdmAdpt_Listed::GetItemList(std::vector<DdmItemId>& items)
{
    // Appends without clearing, so a derived class can add its own items to the same list.
    items.insert(items.end(), m_items.begin(), m_items.end());
}

bool CDdmAdpt_Listed::GetItemValues(DdmItemId item, std::vector<int32_t>& values)
{
    // Returns before touching the output if there are no values or the item is not listed; listed
    // items all share one set of values.
    if (m_values.empty() || std::find(m_items.begin(), m_items.end(), item) == m_items.end())
        return false;
    values.insert(values.end(), m_values.begin(), m_values.end());
    return true;
}

} // namespace Qvpf
