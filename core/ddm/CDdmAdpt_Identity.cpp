// The identity adapters.
#include "core/ddm/CDdmAdpt_Identity.h"

#include <algorithm>
#include <string>

#include "core/storage/PrivateDevmodePart.h"
#include "core/util/NumberText.h"
#include "core/util/SpoolerInfo.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

constexpr DdmItemId kModelIdItems[] = {5137};
constexpr DdmItemId kDriverVersionItem = 258;
constexpr DdmItemId kDriverVersionItems[] = {kDriverVersionItem};
constexpr DdmItemId kStructVersionItems[] = {257, 8204, 1793};
constexpr DdmItemId kModelNameItems[] = {259};
constexpr DdmItemId kIPv6AddressItem = 8213;
constexpr DdmItemId kAddressItems[] = {8209, kIPv6AddressItem};

constexpr size_t kModelNameChars = 32;

} // namespace

uint32_t PackItemVersion(std::string_view version)
{
    // The first three dotted fields; a missing one counts as 0 and a fourth is never read.
    uint32_t parts[3] = {};
    size_t start = 0;
    for (uint32_t& part : parts) {
        if (start > version.size())
            break;
        const size_t dot = std::min(version.find('.', start), version.size());
        part = static_cast<uint32_t>(StringToLong(version.substr(start, dot - start)));
        start = dot + 1;
    }
    return (parts[0] & 0xF) << 12 | (parts[1] & 0x3F) << 6 | (parts[2] & 0x3F);
}

// --- Model id ---

CDdmAdpt_ModelID::CDdmAdpt_ModelID(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kModelIdItems)
{}

HRESULT CDdmAdpt_ModelID::GetItemInt(DEVMODEW*, DWORD, DdmItemId item, int32_t* value)
{
    std::string modelId;
    if (value == nullptr || item != kModelIdItems[0] ||
        Owner().GetDescriptionValue("*ModelID:", modelId) != S_OK)
        return E_FAIL;
    *value = static_cast<int32_t>(StringToULong(modelId));
    return S_OK;
}

HRESULT CDdmAdpt_ModelID::SetItemInt(DEVMODEW*, DWORD, DdmItemId, int32_t)
{
    return S_OK;
}

// --- Driver version ---

CDdmAdpt_DriverVersion::CDdmAdpt_DriverVersion(IDeviceModelMgr& owner, DdmValueKind kind,
                                               uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kDriverVersionItems)
{}

HRESULT CDdmAdpt_DriverVersion::GetItemInt(DEVMODEW*, DWORD, DdmItemId, int32_t* value)
{
    if (value == nullptr)
        return E_FAIL;
    *value = static_cast<int32_t>(PackItemVersion(kDriverVersionText));
    return S_OK;
}

HRESULT CDdmAdpt_DriverVersion::SetItemInt(DEVMODEW*, DWORD, DdmItemId, int32_t)
{
    return S_OK;
}

// --- Versions from the driver version ---

CDdmAdpt_DMStructVersion::CDdmAdpt_DMStructVersion(IDeviceModelMgr& owner, DdmValueKind kind,
                                                   uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kStructVersionItems)
{}

HRESULT CDdmAdpt_DMStructVersion::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                             int32_t* value)
{
    int32_t version = 0;
    if (value == nullptr || FAILED(ReadItem(devmode, devmodeSize, kDriverVersionItem, version)))
        return E_FAIL;
    *value = version & 0xFFFF;
    return S_OK;
}

HRESULT CDdmAdpt_DMStructVersion::SetItemInt(DEVMODEW*, DWORD, DdmItemId, int32_t)
{
    return S_OK;
}

// --- Driver name ---

CDdmAdpt_ModelName::CDdmAdpt_ModelName(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kModelNameItems)
{}

HRESULT CDdmAdpt_ModelName::GetItemWString(DEVMODEW*, DWORD, DdmItemId, std::u16string& text)
{
    PrinterInfoBuffer info{{}, Owner().GetPrinter(), 2};
    if (!LoadPrinterInfo(info))
        return E_FAIL;
    const auto* record = info.As<PRINTER_INFO_2W>();
    if (record == nullptr || record->pDriverName == nullptr)
        return E_FAIL;
    std::u16string name(record->pDriverName);
    if (name.empty() || name.size() > kModelNameChars)
        return E_FAIL;
    text = std::move(name);
    return S_OK;
}

HRESULT CDdmAdpt_ModelName::SetItemWString(DEVMODEW*, DWORD, DdmItemId, const std::u16string&)
{
    return S_OK;
}

// --- Network address ---

CDdmAdpt_NetworkAddress::CDdmAdpt_NetworkAddress(IDeviceModelMgr& owner, DdmValueKind kind,
                                                 uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kAddressItems)
{}

HRESULT CDdmAdpt_NetworkAddress::GetItemWString(DEVMODEW* devmode, DWORD devmodeSize,
                                                DdmItemId item, std::u16string& text)
{
    std::string_view address;
    if (const HRESULT status = ReadOption(devmode, devmodeSize, "NetworkAddress", address);
        FAILED(status))
        return status;
    const bool colon = address.find(':') != std::string_view::npos;
    text = colon == (item == kIPv6AddressItem) ? Utf8ToWide(std::string(address)) : u"";
    return S_OK;
}

HRESULT CDdmAdpt_NetworkAddress::SetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                                const std::u16string& text)
{
    if (text.empty())
        return S_OK;
    return WriteOption(devmode, devmodeSize, "NetworkAddress", WideToUtf8(text).c_str());
}

} // namespace Qvpf
