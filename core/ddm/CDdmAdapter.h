// The base of every data-item adapter: the operations the manager routes to, and the text
// operations built once over two per-class primitives (an item as wide text, read and written);
// with it the base of the adapters whose items are fixed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ddm/DdmValueKind.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "platform/WinTypes.h"

namespace Qvpf {

struct FormEntry;

// The model family of a model id: the id with its low four bits cleared.
[[nodiscard]] constexpr uint16_t ModelFamilyOf(uint32_t modelId)
{
    return static_cast<uint16_t>(modelId & 0xFFF0);
}

// The family of the description's `*ModelID:` as the manager reads it; none when it cannot be
// read.
[[nodiscard]] std::optional<uint16_t> DescriptionModelFamily(IDeviceModelMgr& manager);

// `devmode` and `devmodeSize` are the settings the manager was given for the call (null and 0:
// its own); results are S_OK or E_FAIL unless a feature operation's own failure passes. Owned by
// its manager, which must outlive it; used on the manager's thread.
class CDdmAdapter
{
public:
    // Different texts one adapter keeps for the pointers it hands out.
    static constexpr size_t kStringPoolLimit = 4096;

    // `size` is in bytes and matters for String only.
    CDdmAdapter(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    CDdmAdapter(const CDdmAdapter&) = delete;
    CDdmAdapter& operator=(const CDdmAdapter&) = delete;
    virtual ~CDdmAdapter();

    // The class name, as reports show who serves an item.
    [[nodiscard]] virtual std::string_view ClassName() const = 0;

    [[nodiscard]] virtual bool SupportsItem(DdmItemId item);
    virtual HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item, int32_t value);
    virtual HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                               int32_t* value);
    // ANSI text; `length` in characters must not pass the item's capacity, nor must the text.
    virtual HRESULT SetItemString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                  const char* text, DWORD length);
    // The text is pooled: equal texts share one copy, valid while the adapter lives. Past
    // kStringPoolLimit different texts, E_OUTOFMEMORY.
    virtual HRESULT GetItemStringPtr(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                     const WCHAR** text);
    // `*length` is the buffer's bytes; below the item's capacity it fails and receives the
    // capacity. The text is cut to the buffer; `*length` is not set to the text's length.
    virtual HRESULT GetItemStringBuf(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                     char* buffer, DWORD* length);
    virtual HRESULT SetItemFontW(DdmItemId item, const LOGFONTW& font);
    virtual HRESULT SetItemFontA(DdmItemId item, const LOGFONTA& font);
    virtual HRESULT GetItemFontW(DdmItemId item, LOGFONTW* font);
    virtual HRESULT GetItemFontA(DdmItemId item, LOGFONTA* font);
    // Appends the adapter's items.
    virtual void GetItemList(std::vector<DdmItemId>& items) = 0;
    // The size as the type counts it; `type` may be null.
    virtual uint32_t GetItemSize(DdmItemId item, DdmValueType* type);
    // Appends the values the item can take; false when it has no list.
    virtual bool GetItemValues(DdmItemId item, std::vector<int32_t>& values);
    virtual HRESULT GetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                   std::u16string& text);
    virtual HRESULT SetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                   const std::u16string& text);
    // The feature behind the item (empty here; a pointer the adapter or description keeps), the
    // kind and the size in bytes.
    virtual bool GetItemInfo(DdmItemId item, const char*& feature, DdmValueKind& kind,
                             uint32_t& size);
    // True when the option is in the feature's full option list.
    virtual bool IsOptionAvailable(const std::string& feature, const std::string& option);

protected:
    [[nodiscard]] IDeviceModelMgr& Owner() const { return m_owner; }

    // The feature's option in those settings, valid until the feature's next read; empty for a
    // read without text.
    HRESULT ReadOption(const DEVMODEW* devmode, DWORD devmodeSize, const char* feature,
                       std::string_view& option) const;
    HRESULT WriteOption(DEVMODEW* devmode, DWORD devmodeSize, const char* feature,
                        const char* option) const;
    // Another item, through the manager.
    HRESULT ReadItem(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item, int32_t& value) const;
    HRESULT WriteItem(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item, int32_t value) const;
    // The family of the model-identifier item 5137 in those settings; 0 when it cannot be read.
    [[nodiscard]] uint16_t ItemModelFamily(DEVMODEW* devmode, DWORD devmodeSize) const;
    // The option's `*DdmMap:` number; the attribute read's failure, or E_FAIL for no value.
    HRESULT OptionDdmNumber(const std::string& feature, const std::string& option,
                            int32_t& number) const;
    // The first option of the feature (other than `skipped`) whose `*DdmMap:` number is `number`.
    // Not found: false, with `status` the last attribute read's result, or the option listing's
    // failure (S_OK for an empty list).
    [[nodiscard]] bool FindOptionByDdmNumber(const std::string& feature, int32_t number,
                                             std::string& option, HRESULT& status,
                                             const char* skipped = nullptr) const;
    // The custom forms, common ones first, then local ones; empty when they cannot be listed.
    // Listed again only when the forms manager's lists changed, so the items of one pass share
    // one listing; the list handed out stays valid while its holder keeps it.
    [[nodiscard]] std::shared_ptr<const std::vector<FormEntry>> CustomForms() const;

private:
    // The item's capacity in characters, when it is a String item.
    [[nodiscard]] bool StringCapacity(DdmItemId item, uint32_t& capacity);

    IDeviceModelMgr& m_owner;
    mutable std::shared_ptr<const std::vector<FormEntry>> m_customForms;
    mutable uint64_t m_customFormsListedAt = 0; // the forms manager's change count then
    std::set<std::u16string> m_stringPool;
    DdmValueKind m_kind;
    uint32_t m_size = 0;
    DdmValueType m_type = DdmValueType::Integer;
};

// An adapter whose items and value list are fixed: static data, listed in that order. The value
// list is the same for each of its items; none means no list.
class CDdmAdpt_Listed : public CDdmAdapter
{
public:
    CDdmAdpt_Listed(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size,
                    std::span<const DdmItemId> items, std::span<const int32_t> values = {});

    void GetItemList(std::vector<DdmItemId>& items) override;
    bool GetItemValues(DdmItemId item, std::vector<int32_t>& values) override;

private:
    std::span<const DdmItemId> m_items;
    std::span<const int32_t> m_values;
};

} // namespace Qvpf
