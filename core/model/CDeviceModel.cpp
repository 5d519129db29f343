// The answers of a device model for the operations it does not serve.
#include "core/model/CDeviceModel.h"

namespace Qvpf {

// Gives every virtual operation of the model interface a body that does no work, so a derived
// model overrides just what it serves. No body reads its arguments, calls another method or keeps
// state, so null pointers, empty names and any order of calls are harmless here. What differs is
// the answer: the name, value and option operations report success with outputs untouched, while
// attribute readers and device font queries report failure. A caller therefore can't take S_OK as
// proof that an output was filled or a setting stored.
CDeviceModel::~CDeviceModel() = default;

HRESULT CDeviceModel::EnumFeatureNodes(std::vector<DxdNodeRef>*)
{
    return S_OK;
}

HRESULT CDeviceModel::GetFeatureNames(const char* const**, DWORD*)
{
    return S_OK;
}

HRESULT CDeviceModel::GetOptionNamesOfNode(const DxdNodeRef*, const char* const**, DWORD*)
{
    return S_OK;
}

HRESULT CDeviceModel::GetOptionNames(const char*, const char* const**, DWORD*)
{
    return S_OK;
}

HRESULT CDeviceModel::GetFontSubstitution(const WCHAR*, const WCHAR**)
{
    return S_OK;
}

// The size is not set to 0 either: a caller that passes in a 16-byte buffer still sees 16
// afterwards, which must not be read as 16 bytes delivered.
HRESULT CDeviceModel::GetCurrentOptionBytes(const char*, BYTE*, DWORD*)
{
    return S_OK;
}

HRESULT CDeviceModel::GetCurrentOption(const char*, const char**)
{
    return S_OK;
}

HRESULT CDeviceModel::GetCurrentOptionEx(const DEVMODEW*, DWORD, const char*, const char**)
{
    return S_OK;
}

HRESULT CDeviceModel::SetFontSubstitution(const WCHAR*, const WCHAR*)
{
    return S_OK;
}

HRESULT CDeviceModel::SetCurrentOptionBytes(const char*, const BYTE*, DWORD)
{
    return S_OK;
}

// The result code stays as the caller set it, so it has to be initialised before the call.
HRESULT CDeviceModel::SetCurrentOption(const PRINT_FEATURE_OPTION*, DWORD*)
{
    return S_OK;
}

HRESULT CDeviceModel::SetCurrentOptionInDevmode(DEVMODEW*, DWORD, const PRINT_FEATURE_OPTION*,
                                                DWORD*)
{
    return S_OK;
}

// With three pairs passed in, S_OK comes back and the pairs-written count keeps its earlier value,
// not 0 or 3.
HRESULT CDeviceModel::SetCurrentOptionEx(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION*, DWORD,
                                         DWORD*, DWORD*)
{
    return S_OK;
}

HRESULT CDeviceModel::GetFeatureAttribute(const DxdNodeRef*, const char*, DWORD*, const BYTE**,
                                          DWORD*)
{
    return S_OK;
}

HRESULT CDeviceModel::GetFeatureAttributeByName(const char*, const char*, DWORD*, const BYTE**,
                                                DWORD*)
{
    return S_OK;
}

HRESULT CDeviceModel::GetDescriptionValue(const char*, DWORD*, const BYTE**, DWORD*)
{
    return S_OK;
}

HRESULT CDeviceModel::GetOptionAttribute(const DxdNodeRef*, const char*, const char*, DWORD*,
                                         const BYTE**, DWORD*, LANGID)
{
    return S_OK;
}

HRESULT CDeviceModel::GetOptionAttributeByName(const char*, const char*, const char*, DWORD*,
                                               const BYTE**, DWORD*)
{
    return S_OK;
}

// Unlike the typed attribute queries above, the reader variants fail, so a caller can tell that
// the reader was never set up.
HRESULT CDeviceModel::GetAttributeReader(const char*, CDDAttribute*)
{
    return E_FAIL;
}

HRESULT CDeviceModel::GetChildAttributeReader(const DxdNodeRef*, const char*, CDDAttribute*)
{
    return E_FAIL;
}

HRESULT CDeviceModel::GetFeatureAttributeReader(const char*, const char*, CDDAttribute*)
{
    return E_FAIL;
}

HRESULT CDeviceModel::GetOptionAttributeReaderOfNode(const DxdNodeRef*, const char*, const char*,
                                                     CDDAttribute*)
{
    return E_FAIL;
}

HRESULT CDeviceModel::GetOptionAttributeReader(const char*, const char*, const char*, CDDAttribute*)
{
    return E_FAIL;
}

// False means nothing was written to the printer, whatever the store kind.
bool CDeviceModel::SaveSettings(HANDLE, int32_t)
{
    return false;
}

bool CDeviceModel::LoadSettings(HANDLE, int32_t)
{
    return false;
}

void CDeviceModel::SetPublicDevmode(DEVMODEW*) {}

// The blob is not retained, so this default puts no lifetime demand on the caller's buffer.
void CDeviceModel::SetPrivateDevmode(SettingsBlob) {}

void CDeviceModel::SetCoreHelperPS(IPrintCoreHelperPS*) {}

void CDeviceModel::SetCoreHelperUni(IPrintCoreHelperUni*) {}

void CDeviceModel::SaveToFavorite(HANDLE, std::u16string) {}

void CDeviceModel::LoadFromFavorite(HANDLE, std::u16string) {}

HRESULT CDeviceModel::GetDeviceFontNames(const char* const**, DWORD*)
{
    return E_FAIL;
}

HRESULT CDeviceModel::GetDeviceFontAttribute(const char*, const char*, DWORD*, const BYTE**, DWORD*)
{
    return E_FAIL;
}

HRESULT CDeviceModel::GetDeviceFontAttributeReader(const char*, const char*, CDDAttribute*)
{
    return E_FAIL;
}

// The answer is 3 for any row and feature, including an empty name.
int32_t CDeviceModel::GetStoredValueState(int32_t, std::string)
{
    return kValueNotStored;
}

// An empty optional differs from a count of 0, which a caller comparing counts would take as
// "unchanged".
std::optional<uint64_t> CDeviceModel::SettingsChangeCount() const
{
    return std::nullopt;
}

} // namespace Qvpf
