// Adapters of items that are fields of the public DEVMODE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/ddm/CDdmAdapter.h"

namespace Qvpf {

// Works on the DEVMODE of the call, or the manager's own when it is null. A DEVMODE may come
// from an application: a field is touched only when it lies inside both the buffer size given
// (none for the manager's own) and the DEVMODE's dmSize; otherwise E_FAIL.
class CDdmAdpt_DevmodeField : public CDdmAdpt_Listed
{
public:
    // The field of each item.
    struct ItemField
    {
        DdmItemId item;
        size_t offset;
    };

    using CDdmAdpt_Listed::CDdmAdpt_Listed;

protected:
    // The field's bytes, or null when it is out of reach.
    [[nodiscard]] BYTE* FieldAt(DEVMODEW* devmode, DWORD devmodeSize, size_t offset,
                                size_t bytes) const;
    template <typename T>
    HRESULT ReadField(DEVMODEW* devmode, DWORD devmodeSize, size_t offset, T& value) const;
    template <typename T>
    HRESULT WriteField(DEVMODEW* devmode, DWORD devmodeSize, size_t offset, T value) const;
    // The item's field as a T widened to 32 bits, and the low bits of a value stored into it;
    // E_FAIL for an item not in the table.
    template <typename T>
    HRESULT ReadItemField(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                          std::span<const ItemField> fields, int32_t* value) const;
    template <typename T>
    HRESULT WriteItemField(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                           std::span<const ItemField> fields, int32_t value) const;
    // A WCHAR array field as text, up to its first NUL.
    HRESULT ReadTextField(DEVMODEW* devmode, DWORD devmodeSize, size_t offset, size_t chars,
                          std::u16string& text) const;
};

// Item 6: dmFields, whatever the item number.
class CDdmAdpt_DMFields : public CDdmAdpt_DevmodeField
{
public:
    CDdmAdpt_DMFields(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_DMFields"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

// Item 19: dmFormName, 31 characters and its terminator; a longer text is refused.
class CDdmAdpt_FormName : public CDdmAdpt_DevmodeField
{
public:
    CDdmAdpt_FormName(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_FormName"; }
    HRESULT GetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                           std::u16string& text) override;
    HRESULT SetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                           const std::u16string& text) override;
};

// Items 10 (dmPaperWidth) and 9 (dmPaperLength), unsigned 16-bit.
class CDdmAdpt_PaperWidthLength : public CDdmAdpt_DevmodeField
{
public:
    CDdmAdpt_PaperWidthLength(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override
    {
        return "CDdmAdpt_PaperWidthLength";
    }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

// Items 20 (dmPrintQuality) and 21 (dmYResolution), signed 16-bit.
class CDdmAdpt_ResolutionPQYR : public CDdmAdpt_DevmodeField
{
public:
    CDdmAdpt_ResolutionPQYR(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_ResolutionPQYR"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

// Item 14: dmPrintQuality * 65536 + dmYResolution; a set writes only dmPrintQuality.
class CDdmAdpt_PrintQuality : public CDdmAdpt_DevmodeField
{
public:
    CDdmAdpt_PrintQuality(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_PrintQuality"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

// A read-only item of one unsigned 16-bit field; a set succeeds and changes nothing.
class CDdmAdpt_DevmodeWord : public CDdmAdpt_DevmodeField
{
public:
    // `field` is static data: the one item and its field.
    CDdmAdpt_DevmodeWord(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size,
                         std::span<const DdmItemId> item, std::span<const ItemField> field);
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;

private:
    std::span<const ItemField> m_field;
};

// Item 3: dmDriverVersion.
class CDdmAdpt_DMDriverVersion : public CDdmAdpt_DevmodeWord
{
public:
    CDdmAdpt_DMDriverVersion(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_DMDriverVersion"; }
};

// Item 2: dmSpecVersion.
class CDdmAdpt_SpecVersion : public CDdmAdpt_DevmodeWord
{
public:
    CDdmAdpt_SpecVersion(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_SpecVersion"; }
};

// Item 1, read-only: dmDeviceName, up to its first NUL or all 32 characters.
class CDdmAdpt_DeviceName : public CDdmAdpt_DevmodeField
{
public:
    CDdmAdpt_DeviceName(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_DeviceName"; }
    HRESULT GetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                           std::u16string& text) override;
    HRESULT SetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                           const std::u16string& text) override;
};

} // namespace Qvpf
