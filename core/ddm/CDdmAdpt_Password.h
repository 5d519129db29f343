// Adapters of the job passwords and pass codes: one item set reads and writes them in their
// protected form, the other only takes them, as given.
#pragma once

#include <map>
#include <optional>

#include "core/ddm/CDdmAdapter.h"
#include "core/ddm/internal/SettingsCache.h"

namespace Qvpf {

// The password feature of an item of either adapter below; null for any other item. Both item
// sets name the same eight features in the same order.
[[nodiscard]] const char* PasswordItemFeature(DdmItemId item);

// A password item set: String items whose sizes follow their features' `*MaxLength:`.
class CDdmAdpt_PasswordItems : public CDdmAdpt_Listed
{
public:
    using CDdmAdpt_Listed::CDdmAdpt_Listed;
    // GetItemInfo's size in characters.
    uint32_t GetItemSize(DdmItemId item, DdmValueType* type) override;

protected:
    // The `*MaxLength:` of the item's feature in bytes; none when it is missing or negative.
    [[nodiscard]] std::optional<uint64_t> MaxLength(DdmItemId item);

private:
    // Each read asks the size twice: the lengths are kept until the settings change.
    CSettingsCache<std::map<DdmItemId, std::optional<uint64_t>>> m_maxLengths;
};

// Items 1858, 5159-5161, 5175, 5181, 5182 and 5185: the feature's plain text scrambled and
// Base64-encoded (ScrambleToBase64) both ways. Capacity: the Base64 length of the feature's
// `*MaxLength:` bytes plus a terminator; 0 without one.
class CDdmAdpt_Password : public CDdmAdpt_PasswordItems
{
public:
    CDdmAdpt_Password(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_Password"; }
    HRESULT GetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                           std::u16string& text) override;
    // A text that does not decode to any plain text is refused, so that a garbled value never
    // clears the password.
    HRESULT SetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                           const std::u16string& text) override;
    // The feature stays unnamed: the item's value is not the feature's.
    bool GetItemInfo(DdmItemId item, const char*& feature, DdmValueKind& kind,
                     uint32_t& size) override;
};

// Items 29185-29192, write-only: they read empty, take `*MaxLength:` + 1 characters (0 without
// one) and store the text as given, the feature's storage deciding on scrambling; an empty text
// changes nothing.
class CDdmAdpt_PasswordWithEncrypting : public CDdmAdpt_PasswordItems
{
public:
    CDdmAdpt_PasswordWithEncrypting(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override
    {
        return "CDdmAdpt_PasswordWithEncrypting";
    }
    HRESULT GetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                           std::u16string& text) override;
    HRESULT SetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                           const std::u16string& text) override;
    bool GetItemInfo(DdmItemId item, const char*& feature, DdmValueKind& kind,
                     uint32_t& size) override;
};

} // namespace Qvpf
