// The installed-options query.
#include "ui/options/CADCInfomationControl.h"

#include "core/interfaces/IDataMgr.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/util/DeviceCodes.h"
#include "core/util/TextConvert.h"
#include "platform/WinNls.h"

namespace Qvpf {

namespace {

// Character-set numbers of the device.
constexpr int32_t kCharSetUtf8 = 106;
constexpr int32_t kCharSetShiftJis = 17;
constexpr int32_t kCharSetAnsi = 3;
constexpr UINT kCodePageShiftJis = 932;

} // namespace

int32_t CADCInfomationControl::OpenSession()
{
    m_device = nullptr;
    if (!SetAdcLibraryPath(m_libraryPath.c_str()))
        return kAdcMissing;
    m_device = AdcOpenDevice(m_resourceLibrary.c_str(), m_deviceLibrary.c_str());
    if (m_device == nullptr)
        return kAdcMissing;
    int32_t result = 0;
    if (m_languageId != 0)
        result = AdcSetAttribute(m_device, "_QVZADC_LangId", &m_languageId);
    if (AdcSucceeded(result))
        result = AdcSetAttribute(m_device, "_QVZADC_Mode", &m_mode);
    if (AdcSucceeded(result) && (m_mode == kAdcModeAddressOnly || m_mode == kAdcModeQuick) &&
        !m_networkAddress.empty())
        result = AdcSetAttribute(m_device, "_QVZADC_EWSTryAddress", m_networkAddress.c_str());
    if (AdcSucceeded(result) && m_mode == kAdcModeQuick) {
        const int32_t timeout = 1;
        const int32_t retries = 0;
        result = AdcSetAttribute(m_device, "_QVZADC_RetrTimeout", &timeout);
        if (AdcSucceeded(result))
            result = AdcSetAttribute(m_device, "_QVZADC_RetrRetries", &retries);
    }
    if (AdcSucceeded(result))
        result = AdcSetAttribute(m_device, "_QVZADC_CommunityName", m_communityName.c_str());
    if (AdcSucceeded(result)) {
        if (m_connectType != 0)
            (void)AdcSetAttribute(m_device, "_QVZADC_ADCConnectType", &m_connectType);
        result = AdcSelectDevice(m_device, m_owner, m_portName.c_str(), m_driverName.c_str(),
                                 m_objectId.c_str());
    }
    if (!AdcSucceeded(result)) {
        (void)AdcCloseDevice(m_device);
        m_device = nullptr;
    }
    return result;
}

void CADCInfomationControl::CloseDevice()
{
    if (m_device != nullptr)
        (void)AdcCloseDevice(m_device);
    m_device = nullptr;
}

bool CADCInfomationControl::ReadDeviceAddress(int32_t result)
{
    if (m_mode == kAdcModeAddressOnly && result != 0)
        return false;
    std::string address;
    if (AdcSucceeded(result)) {
        char text[kAdcTextBytes] = {};
        if (!AdcSucceeded(AdcGetValueString(m_device, "_QVZADC_NetworkAddress", 0, text))) {
            CloseDevice();
            return false;
        }
        address = text;
        if (m_mode == kAdcModeExplicit) {
            char community[kAdcTextBytes] = {};
            if (!AdcSucceeded(AdcGetValueString(m_device, "_QVZADC_CommunityName", 0, community))) {
                CloseDevice();
                return false;
            }
            if (m_communityName != community) {
                m_communityName = community;
                if (m_data != nullptr)
                    (void)m_data->SetCurrentOptionString("CommunityName",
                                                         AnsiToUtf8(m_communityName));
            }
        }
    }
    if (m_mode == kAdcModeExplicit && m_data != nullptr)
        (void)m_data->SetCurrentOptionString("NetworkAddress", address);
    m_networkAddress = address;
    return true;
}

UINT CADCInfomationControl::GetDeviceCodePage()
{
    int32_t charSet = 0;
    if (!AdcSucceeded(AdcGetCharSet(m_device, 0, &charSet))) {
        IDeviceModelMgr* manager = m_data != nullptr ? m_data->GetDeviceModelMgr() : nullptr;
        return manager != nullptr ? GetFeatureSetCodePage(*manager) : GetACP();
    }
    switch (charSet) {
    case kCharSetUtf8:
        return CP_UTF8;
    case kCharSetShiftJis:
        return kCodePageShiftJis;
    case kCharSetAnsi:
        return CP_ACP;
    default:
        return GetACP();
    }
}

} // namespace Qvpf
