// The common custom forms: user and printer forms of the spooler's forms database.
#include "core/model/CForm.h"

#include <utility>

#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/description/CResourceHandler.h"
#include "core/interfaces/IDeviceModelMgr.h"

namespace Qvpf {

namespace {

// Strings of the default String DLL naming the printer forms that count as custom forms.
constexpr UINT kFirstReservedNameId = 20110;
constexpr size_t kReservedNameCount = 20;

// Forms may be added between the size query and the listing; a few rounds catch up.
constexpr int kEnumRounds = 3;

} // namespace

BOOL CFormDBAccess::AddForm(FORM_INFO_1W& info)
{
    return AddFormW(m_printer, 1, reinterpret_cast<LPBYTE>(&info));
}

// DeleteFormW takes a writable string pointer, so the const name is copied first; SetForm and
// GetForm do the same.
BOOL CFormDBAccess::DeleteForm(const std::u16string& formName)
{
    std::u16string name = formName;
    return DeleteFormW(m_printer, name.data());
}

BOOL CFormDBAccess::EnumForms(BYTE* buffer, DWORD size, DWORD& needed, DWORD& returned)
{
    return EnumFormsW(m_printer, 1, buffer, size, &needed, &returned);
}

BOOL CFormDBAccess::SetForm(const std::u16string& formName, FORM_INFO_1W& info)
{
    std::u16string name = formName;
    return SetFormW(m_printer, name.data(), 1, reinterpret_cast<LPBYTE>(&info));
}

BOOL CFormDBAccess::GetForm(const std::u16string& formName, BYTE* buffer, DWORD size, DWORD& needed)
{
    std::u16string name = formName;
    return GetFormW(m_printer, name.data(), 1, buffer, size, &needed);
}

// Sets up the handle wrapper and the reserved names but lists no forms: both lists stay empty
// until the first Refresh.
CFormCommon::CFormCommon(HANDLE printer, int32_t maxCount, std::u16string decimalComma,
                         IDeviceModelMgr* manager)
    : CAbstractForm(static_cast<int32_t>(kFormKindCommon), printer, maxCount,
                    std::move(decimalComma), manager),
      m_dbAccess(std::make_unique<CFormDBAccess>(printer))
{
    const CDeviceDescription_PlugIn* description =
        manager != nullptr ? manager->GetDeviceDescription() : nullptr;
    std::unique_ptr<CResourceHandler> resources;
    if (description != nullptr)
        resources = std::make_unique<CResourceHandler>(description->GetBaseDirectory());
    // A string that cannot be loaded repeats the one before it.
    std::u16string previous;
    // If the first ids fail to load, their entries are empty strings, which IsReservedName skips.
    // With a null manager or description all 20 entries are empty, so no printer form counts as
    // custom.
    for (size_t i = 0; i < kReservedNameCount; ++i) {
        std::u16string text;
        if (resources &&
            resources->LoadString(description, kFirstReservedNameId + static_cast<UINT>(i), text))
            previous = std::move(text);
        m_reservedNames.push_back(previous);
    }
}

CFormCommon::~CFormCommon() = default;

// The pName pointers in `forms` still point into `buffer`, so the caller must keep the buffer
// alive and unchanged while it reads the records.
bool CFormCommon::EnumAll(std::vector<FORM_INFO_1W>& forms, std::vector<BYTE>& buffer)
{
    DWORD needed = 0;
    DWORD returned = 0;
    (void)m_dbAccess->EnumForms(nullptr, 0, needed, returned);
    // `needed` stays 0 when the size query finds nothing or fails; the loop is then skipped and
    // the result is false.
    for (int round = 0; round < kEnumRounds && needed != 0; ++round) {
        buffer.assign(needed, 0);
        returned = 0;
        // `needed` goes in by value as the buffer size and comes back by reference, so a call that
        // fails for lack of space leaves the larger size for the next round.
        if (m_dbAccess->EnumForms(buffer.data(), needed, needed, returned)) {
            // The records lie at the start of the buffer; the spooler packs them there.
            if (size_t{returned} * sizeof(FORM_INFO_1W) > buffer.size())
                return false;
            const auto* records = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
            forms.assign(records, records + returned);
            return true;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return false;
    }
    return false;
}

bool CFormCommon::IsReservedName(const std::u16string& formName) const
{
    for (const std::u16string& name : m_reservedNames)
        if (!name.empty() && name == formName)
            return true;
    return false;
}

// Sorts every database form into the custom or the other list. Both are built in locals and
// replaced together at the end, so a failed listing leaves the old pair intact.
bool CFormCommon::Refresh()
{
    std::vector<FORM_INFO_1W> records;
    std::vector<BYTE> buffer;
    if (!EnumAll(records, buffer))
        return false;

    std::vector<FormEntry> custom;
    std::vector<FormEntry> other;
    for (size_t i = 0; i < records.size(); ++i) {
        // Numbers count all records, not just custom ones: if record 1 is built in and record 2 is
        // a custom user form, that form gets number 2 and key "QVC_2".
        const uint32_t number = static_cast<uint32_t>(i + 1);
        FormEntry entry;
        FromFormInfo(records[i], entry);
        entry.formNumber = number;
        entry.key = MakeKey(number);
        entry.kind = kFormKindCommon;
        entry.paperType = 0;
        entry.displayName = DisplayName(entry.formName, entry.width, entry.length);

        bool isCustom = false;
        // Once m_maxCount custom forms are found, every later form goes to the other list,
        // whatever its flags; a maximum of 0 leaves the custom list empty.
        if (static_cast<int32_t>(custom.size()) >= m_maxCount || entry.formFlags == FORM_BUILTIN) {
            isCustom = false;
        } else if (entry.formFlags == FORM_PRINTER) {
            isCustom = IsReservedName(entry.formName);
        } else if (entry.formFlags == FORM_USER && !entry.formName.empty() &&
                   entry.formName.front() == u'\\') {
            isCustom = false;
        } else {
            // A form whose name the manager reports as a custom paper size goes to the other list.
            // `flags` only satisfies the call; its value is not used here.
            int32_t flags = 0;
            isCustom =
                m_manager == nullptr || !m_manager->IsCustomPaperSize(entry.formName, &flags);
        }
        (isCustom ? custom : other).push_back(std::move(entry));
    }
    m_forms = std::move(custom);
    m_otherForms = std::move(other);
    return true;
}

bool CFormCommon::Add(const FormEntry& entry)
{
    // ToFormInfo needs a non-const entry and its record points into it, so the copy must live
    // until the spooler call returns.
    FormEntry copy = entry;
    FORM_INFO_1W info = ToFormInfo(copy);
    if (!m_dbAccess->AddForm(info))
        return false;
    (void)Refresh(); // the form is in; a failed listing keeps the lists as they were
    return true;
}

bool CFormCommon::Set(const FormEntry& entry)
{
    FormEntry copy = entry;
    FORM_INFO_1W info = ToFormInfo(copy);
    // The same name selects the form and fills the record, so this changes size and area but
    // cannot rename.
    if (!m_dbAccess->SetForm(entry.formName, info))
        return false;
    (void)Refresh();
    return true;
}

// Only the name of `entry` matters. Numbers and keys are reassigned by position on the refresh, so
// keys taken before a deletion may afterwards denote another form.
bool CFormCommon::Delete(const FormEntry& entry)
{
    if (!m_dbAccess->DeleteForm(entry.formName))
        return false;
    (void)Refresh();
    return true;
}

// Asks the spooler afresh instead of using the lists, so it also finds forms the last Refresh did
// not see. If the name is not found or the listing fails, the manager's custom paper sizes decide.
bool CFormCommon::GetFormFlags(const std::u16string& formName, uint32_t kind, int32_t& flags)
{
    if (kind != kFormKindCommon)
        return false;
    std::vector<FORM_INFO_1W> records;
    std::vector<BYTE> buffer;
    if (EnumAll(records, buffer)) {
        for (const FORM_INFO_1W& record : records) {
            // Comparing a string with a null pointer is undefined, so records without a name are
            // passed over first.
            if (record.pName != nullptr && formName == record.pName) {
                flags = static_cast<int32_t>(record.Flags);
                return true;
            }
        }
    }
    return m_manager != nullptr && m_manager->IsCustomPaperSize(formName, &flags);
}

// Judges by the flags in `entry`, without asking the spooler: user forms pass, printer forms only
// with a reserved name.
bool CFormCommon::CanModify(const FormEntry& entry, int32_t mode) const
{
    if (mode != kFormModifyMode || entry.formFlags == FORM_BUILTIN)
        return false;
    return entry.formFlags != FORM_PRINTER || IsReservedName(entry.formName);
}

// The base class and m_dbAccess each hold the handle, so both must change together. The lists
// still describe the former printer until Refresh runs.
void CFormCommon::SetPrinter(HANDLE printer)
{
    CAbstractForm::SetPrinter(printer);
    m_dbAccess->SetPrinter(printer);
}

// The reference is to the store's own list, whose contents the next successful Refresh replaces;
// copy it to keep it across a change.
const std::vector<FormEntry>& CFormCommon::GetFormList(bool otherForms) const
{
    return otherForms ? m_otherForms : m_forms;
}

std::string CFormCommon::MakeKey(uint32_t number) const
{
    return "QVC_" + std::to_string(number);
}

} // namespace Qvpf
