// Detection of a customised driver edition.
#include "core/model/CDriverCustomizeInfo.h"

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/model/CDMLiteAccess.h"
#include "core/util/PrinterData.h"

namespace Qvpf {

// Classifies the driver edition from description keywords, or from a stored number when no
// accessor was given, and keeps the outcome for later questions. IsCustomizedDriver starts the
// detection when it is first needed; Kind merely reports what is known and says kNotCustomized
// until a detection has run.
CDriverCustomizeInfo::CDriverCustomizeInfo(IDeviceModelMgr* manager, HANDLE printer)
    : m_manager(manager), m_printer(printer)
{}

CDriverCustomizeInfo::CDriverCustomizeInfo(IDeviceModelMgr* manager, CDMLiteAccess* light,
                                           HANDLE printer)
    : m_manager(manager), m_light(light), m_printer(printer)
{}

HRESULT CDriverCustomizeInfo::GetDescriptionValue(const std::string& keyword, std::string& value)
{
    if (m_manager != nullptr)
        return m_manager->GetDescriptionValue(keyword, value);
    if (m_light != nullptr)
        return m_light->GetDescriptionValue(keyword, value);
    return E_FAIL;
}

bool CDriverCustomizeInfo::DetectCustomizedDriver()
{
    m_kind = kNotCustomized;
    if (m_manager != nullptr || m_light != nullptr) {
        std::string value;
        // The product id takes precedence: with both keywords present the kind is kProductId and
        // the flag is not asked for.
        if (GetDescriptionValue("*PDCTID:", value) == S_OK && !value.empty()) {
            m_kind = kProductId;
        } else {
            value.clear();
            if (GetDescriptionValue("*CustomizedDriver:", value) == S_OK && value == "True")
                m_kind = kCustomizedFlag;
        }
    } else {
        // The user interface stored the kind it detected; the rendering side only reads it.
        DWORD stored = 0;
        if (!GetPrinterDataDword(m_printer, u"", u"CustomizedDriver", stored))
            return false;
        // Taken as it stands, so any non-zero number counts as customised.
        m_kind = stored;
    }
    m_detected = true;
    return true;
}

bool CDriverCustomizeInfo::IsCustomizedDriver(bool* detected)
{
    bool ok = m_detected;
    // A failed detection leaves m_detected false, so the next call tries again.
    if (!m_detected)
        ok = DetectCustomizedDriver();
    if (detected != nullptr)
        *detected = ok;
    return m_kind != kNotCustomized;
}

} // namespace Qvpf
