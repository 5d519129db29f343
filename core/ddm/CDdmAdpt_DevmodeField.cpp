// The public DEVMODE field adapters.
#include "core/ddm/CDdmAdpt_DevmodeField.h"

#include <algorithm>
#include <cstring>

namespace Qvpf {

namespace {

constexpr DdmItemId kFieldsItem = 6;
constexpr DdmItemId kFormNameItem = 19;
constexpr DdmItemId kPaperWidthItem = 10;
constexpr DdmItemId kPaperLengthItem = 9;
constexpr DdmItemId kPrintQualityItem = 20;
constexpr DdmItemId kYResolutionItem = 21;
constexpr DdmItemId kQualityAndResolutionItem = 14;

constexpr size_t kFormNameChars = sizeof(DEVMODEW::dmFormName) / sizeof(WCHAR);

} // namespace

BYTE* CDdmAdpt_DevmodeField::FieldAt(DEVMODEW* devmode, DWORD devmodeSize, size_t offset,
                                     size_t bytes) const
{
    size_t reach = SIZE_MAX;
    if (devmode == nullptr) {
        devmode = Owner().GetPublicDevmode();
        if (devmode == nullptr)
            return nullptr;
    } else {
        reach = devmodeSize;
    }
    constexpr size_t kSizeEnd = offsetof(DEVMODEW, dmSize) + sizeof(WORD);
    if (reach < kSizeEnd)
        return nullptr;
    auto* base = reinterpret_cast<BYTE*>(devmode);
    WORD declared = 0;
    std::memcpy(&declared, base + offsetof(DEVMODEW, dmSize), sizeof(declared));
    reach = std::min<size_t>(reach, declared);
    return offset + bytes <= reach ? base + offset : nullptr;
}

template <typename T>
HRESULT CDdmAdpt_DevmodeField::ReadField(DEVMODEW* devmode, DWORD devmodeSize, size_t offset,
                                         T& value) const
{
    const BYTE* field = FieldAt(devmode, devmodeSize, offset, sizeof(T));
    if (field == nullptr)
        return E_FAIL;
    std::memcpy(&value, field, sizeof(T));
    return S_OK;
}

template <typename T>
HRESULT CDdmAdpt_DevmodeField::WriteField(DEVMODEW* devmode, DWORD devmodeSize, size_t offset,
                                          T value) const
{
    BYTE* field = FieldAt(devmode, devmodeSize, offset, sizeof(T));
    if (field == nullptr)
        return E_FAIL;
    std::memcpy(field, &value, sizeof(T));
    return S_OK;
}

// --- dmFields ---

void CDdmAdpt_DMFields::GetItemList(std::vector<DdmItemId>& items)
{
    items.push_back(kFieldsItem);
}

HRESULT CDdmAdpt_DMFields::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                      int32_t value)
{
    return WriteField(devmode, devmodeSize, offsetof(DEVMODEW, dmFields),
                      static_cast<DWORD>(value));
}

HRESULT CDdmAdpt_DMFields::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                      int32_t* value)
{
    DWORD fields = 0;
    if (value == nullptr ||
        FAILED(ReadField(devmode, devmodeSize, offsetof(DEVMODEW, dmFields), fields)))
        return E_FAIL;
    *value = static_cast<int32_t>(fields);
    return S_OK;
}

// --- dmFormName ---

void CDdmAdpt_FormName::GetItemList(std::vector<DdmItemId>& items)
{
    items.push_back(kFormNameItem);
}

HRESULT CDdmAdpt_FormName::GetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                          std::u16string& text)
{
    const BYTE* field =
        FieldAt(devmode, devmodeSize, offsetof(DEVMODEW, dmFormName), sizeof(DEVMODEW::dmFormName));
    if (field == nullptr)
        return E_FAIL;
    WCHAR name[kFormNameChars];
    std::memcpy(name, field, sizeof(name));
    text.assign(name, std::find(name, name + kFormNameChars, u'\0'));
    return S_OK;
}

HRESULT CDdmAdpt_FormName::SetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                          const std::u16string& text)
{
    BYTE* field =
        FieldAt(devmode, devmodeSize, offsetof(DEVMODEW, dmFormName), sizeof(DEVMODEW::dmFormName));
    // The item holds 32 characters, the field 31 and its terminator.
    if (field == nullptr || text.size() >= kFormNameChars)
        return E_FAIL;
    WCHAR name[kFormNameChars] = {};
    std::copy(text.begin(), text.end(), name);
    std::memcpy(field, name, sizeof(name));
    return S_OK;
}

// --- dmPaperWidth, dmPaperLength ---

void CDdmAdpt_PaperWidthLength::GetItemList(std::vector<DdmItemId>& items)
{
    items.insert(items.end(), {kPaperWidthItem, kPaperLengthItem});
}

namespace {

// The field of a paper item; 0 for another item.
size_t PaperFieldOf(DdmItemId item)
{
    if (item == kPaperWidthItem)
        return offsetof(DEVMODEW, dmPaperWidth);
    if (item == kPaperLengthItem)
        return offsetof(DEVMODEW, dmPaperLength);
    return 0;
}

size_t ResolutionFieldOf(DdmItemId item)
{
    if (item == kPrintQualityItem)
        return offsetof(DEVMODEW, dmPrintQuality);
    if (item == kYResolutionItem)
        return offsetof(DEVMODEW, dmYResolution);
    return 0;
}

} // namespace

HRESULT CDdmAdpt_PaperWidthLength::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                              int32_t value)
{
    const size_t field = PaperFieldOf(item);
    if (field == 0)
        return E_FAIL;
    return WriteField(devmode, devmodeSize, field, static_cast<uint16_t>(value));
}

HRESULT CDdmAdpt_PaperWidthLength::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                              int32_t* value)
{
    const size_t field = PaperFieldOf(item);
    uint16_t length = 0;
    if (value == nullptr || field == 0 || FAILED(ReadField(devmode, devmodeSize, field, length)))
        return E_FAIL;
    *value = length;
    return S_OK;
}

// --- dmPrintQuality, dmYResolution ---

void CDdmAdpt_ResolutionPQYR::GetItemList(std::vector<DdmItemId>& items)
{
    items.insert(items.end(), {kPrintQualityItem, kYResolutionItem});
}

HRESULT CDdmAdpt_ResolutionPQYR::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                            int32_t value)
{
    const size_t field = ResolutionFieldOf(item);
    if (field == 0)
        return E_FAIL;
    return WriteField(devmode, devmodeSize, field, static_cast<int16_t>(value));
}

HRESULT CDdmAdpt_ResolutionPQYR::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                            int32_t* value)
{
    const size_t field = ResolutionFieldOf(item);
    int16_t resolution = 0;
    if (value == nullptr || field == 0 ||
        FAILED(ReadField(devmode, devmodeSize, field, resolution)))
        return E_FAIL;
    *value = resolution;
    return S_OK;
}

// --- dmPrintQuality and dmYResolution packed ---

void CDdmAdpt_PrintQuality::GetItemList(std::vector<DdmItemId>& items)
{
    items.push_back(kQualityAndResolutionItem);
}

HRESULT CDdmAdpt_PrintQuality::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                          int32_t value)
{
    if (item != kQualityAndResolutionItem)
        return E_FAIL;
    return WriteField(devmode, devmodeSize, offsetof(DEVMODEW, dmPrintQuality),
                      static_cast<int16_t>(value >> 16));
}

HRESULT CDdmAdpt_PrintQuality::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                          int32_t* value)
{
    int16_t quality = 0;
    int16_t resolution = 0;
    if (value == nullptr || item != kQualityAndResolutionItem ||
        FAILED(ReadField(devmode, devmodeSize, offsetof(DEVMODEW, dmPrintQuality), quality)) ||
        FAILED(ReadField(devmode, devmodeSize, offsetof(DEVMODEW, dmYResolution), resolution)))
        return E_FAIL;
    // A negative resolution borrows from the quality's half; the sum wraps to 32 bits.
    *value = static_cast<int32_t>(int64_t{quality} * 65536 + resolution);
    return S_OK;
}

} // namespace Qvpf
