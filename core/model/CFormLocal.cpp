// The local custom forms: one registry key per form below the user's forms key.
#include "core/model/CForm.h"

#include <limits>
#include <utility>

#include "core/description/CDXDSingleton.h"
#include "core/storage/CCurrentUserRegAccess.h"
#include "core/util/HexText.h"

namespace Qvpf {

namespace {

constexpr char16_t kFormLength[] = u"FormLength";
constexpr char16_t kFormWidth[] = u"FormWidth";
constexpr char16_t kFormPaperType[] = u"FormPaperType";

// Four digits a unit; key names the registry lists are at most 254 characters.
constexpr size_t kMaxLocalNameLength = 254 / 4;

bool IsStorableName(const std::u16string& formName)
{
    return !formName.empty() && formName.size() <= kMaxLocalNameLength;
}

// Sizes are signed in the form records; a stored value above that range or 0 is no form.
bool IsStorableSize(DWORD value)
{
    return value > 0 && value <= static_cast<DWORD>(std::numeric_limits<int32_t>::max());
}

} // namespace

std::u16string CFormLocal::FormsKeyOf(HANDLE printer)
{
    return GetDriverRegistryKey(printer) + u"\\CustomForms";
}

CFormLocal::CFormLocal(HANDLE printer, int32_t maxCount, std::u16string decimalComma,
                       IDeviceModelMgr* manager, std::u16string formsKey)
    : CAbstractForm(static_cast<int32_t>(kFormKindLocal), printer, maxCount,
                    std::move(decimalComma), manager),
      m_formsKey(std::move(formsKey))
{
    m_regAccess = std::make_unique<CCurrentUserRegAccess>(m_formsKey);
}

CFormLocal::~CFormLocal() = default;

bool CFormLocal::Refresh()
{
    std::vector<std::u16string> subKeys;
    if (!m_regAccess->EnumSubKeys(subKeys))
        return false;
    m_forms.clear();
    for (const std::u16string& subKey : subKeys) {
        if (static_cast<int32_t>(m_forms.size()) >= m_maxCount)
            break;
        // Keys this store did not write are passed over.
        const std::u16string name = Hex4ToWide(subKey);
        if (name.empty() || name.size() * 4 != subKey.size())
            continue;
        const std::u16string path = m_formsKey + u"\\" + subKey;
        DWORD length = 0;
        DWORD width = 0;
        // A key without its sizes (what a failed Add leaves) is no form; it must not hide the
        // forms listed after it.
        if (!ReadUserRegDword(path, kFormLength, length) ||
            !ReadUserRegDword(path, kFormWidth, width))
            continue;
        DWORD paperType = 0;
        if (!ReadUserRegDword(path, kFormPaperType, paperType))
            paperType = 0;
        // A size no sheet has is no form.
        if (!IsStorableSize(width) || !IsStorableSize(length))
            continue;

        FormEntry entry;
        entry.formNumber = kLocalFormNumber;
        entry.key = MakeKey(static_cast<uint32_t>(m_forms.size() + 1));
        entry.kind = kFormKindLocal;
        entry.formName = name;
        entry.formFlags = 0;
        entry.width = static_cast<int32_t>(width);
        entry.length = static_cast<int32_t>(length);
        entry.area = {0, entry.length, entry.width, 0};
        entry.paperType = paperType;
        entry.displayName = DisplayName(entry.formName, entry.width, entry.length);
        m_forms.push_back(std::move(entry));
    }
    return true;
}

bool CFormLocal::Add(const FormEntry& entry)
{
    if (!IsStorableName(entry.formName) || entry.width <= 0 || entry.length <= 0)
        return false;
    const std::u16string path = m_formsKey + u"\\" + WideToHex4(entry.formName);
    if (!WriteUserRegDword(path, kFormLength, static_cast<DWORD>(entry.length)) ||
        !WriteUserRegDword(path, kFormWidth, static_cast<DWORD>(entry.width)) ||
        !WriteUserRegDword(path, kFormPaperType, entry.paperType))
        return false;
    (void)Refresh();
    return true;
}

bool CFormLocal::Set(const FormEntry& entry)
{
    return Add(entry);
}

bool CFormLocal::Delete(const FormEntry& entry)
{
    if (!IsStorableName(entry.formName) || !m_regAccess->DeleteKey(WideToHex4(entry.formName)))
        return false;
    (void)Refresh();
    return true;
}

bool CFormLocal::GetFormFlags(const std::u16string& formName, uint32_t kind, int32_t& flags)
{
    if (kind != kFormKindLocal)
        return false;
    FormEntry found;
    if (!FindByFormName(formName, found))
        return false;
    flags = 0;
    return true;
}

bool CFormLocal::CanModify(const FormEntry&, int32_t) const
{
    return true;
}

std::string CFormLocal::MakeKey(uint32_t number) const
{
    return "QVL_" + std::to_string(number);
}

} // namespace Qvpf
