// Custom forms: the process-wide forms manager over the common forms of the spooler's forms
// database and the local forms of the current user's registry.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinSpool.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class CCurrentUserRegAccess;
class IDataMgr;
class IDeviceModelMgr;

// FormEntry::kind of the stores here; the paper-size feature uses other kinds for its own
// entries.
inline constexpr uint32_t kFormKindCommon = 1;
inline constexpr uint32_t kFormKindLocal = 2;

// Bits of the kinds argument of CForm::GetForms.
inline constexpr uint32_t kFormListLocal = 1;
inline constexpr uint32_t kFormListCommon = 2;

// The form number of every local form.
inline constexpr uint32_t kLocalFormNumber = 256;

// CForm::GetDBAccessState: 1 forms cannot be added, 2 added but not changed, 3 added and changed.
inline constexpr int32_t kFormDBNoAccess = 1;
inline constexpr int32_t kFormDBAddOnly = 2;
inline constexpr int32_t kFormDBFullAccess = 3;

// The mode of CanModify under which a common form may be changed.
inline constexpr int32_t kFormModifyMode = 3;

// One paper form. Lengths in micrometres.
struct FormEntry
{
    // Common forms: position in the spooler's enumeration plus 1; local forms: 256.
    uint32_t formNumber = 0;
    int32_t width = 0;
    int32_t length = 0;
    // Imageable area: left, bottom, right, top, from the top left corner of the sheet.
    std::array<int32_t, 4> area = {};
    uint32_t kind = 0;
    // "QVC_" or "QVL_" and a number: the paper-size option keyword.
    std::string key;
    std::u16string formName;
    // FORM_USER, FORM_BUILTIN or FORM_PRINTER; 0 for local forms.
    uint32_t formFlags = 0;
    std::u16string displayName;
    // "FormPaperType" of a local form; 0 for common forms.
    uint32_t paperType = 0;
    uint32_t language = 0;

    friend bool operator==(const FormEntry&, const FormEntry&) = default;
};

// The spooler's record of the entry. pName points into `entry`, which must outlive the result.
[[nodiscard]] FORM_INFO_1W ToFormInfo(FormEntry& entry);
// The size, area, flags and name of a spooler record; the other fields stay as they were.
void FromFormInfo(const FORM_INFO_1W& info, FormEntry& entry);

// The spooler's forms functions at level 1 on one printer handle (not owned). Each returns the
// spooler function's result.
class CFormDBAccess
{
public:
    explicit CFormDBAccess(HANDLE printer) : m_printer(printer) {}

    BOOL AddForm(FORM_INFO_1W& info);
    BOOL DeleteForm(const std::u16string& formName);
    BOOL EnumForms(BYTE* buffer, DWORD size, DWORD& needed, DWORD& returned);
    BOOL SetForm(const std::u16string& formName, FORM_INFO_1W& info);
    BOOL GetForm(const std::u16string& formName, BYTE* buffer, DWORD size, DWORD& needed);
    void SetPrinter(HANDLE printer) { m_printer = printer; }

private:
    HANDLE m_printer;
};

// One store of custom forms of one kind. Used only through CForm, under its lock.
class CAbstractForm
{
public:
    // The manager is not owned; the printer handle is not owned.
    CAbstractForm(int32_t kind, HANDLE printer, int32_t maxCount, std::u16string decimalComma,
                  IDeviceModelMgr* manager);
    CAbstractForm(const CAbstractForm&) = delete;
    CAbstractForm& operator=(const CAbstractForm&) = delete;
    virtual ~CAbstractForm();

    // Each successful change refreshes the store; a failure changes nothing further.
    virtual bool Add(const FormEntry& entry) = 0;
    virtual bool Set(const FormEntry& entry) = 0;
    virtual bool Delete(const FormEntry& entry) = 0;
    // The first own form of that name (exact) or key (exact), copied into `out`.
    virtual bool FindByFormName(const std::u16string& formName, FormEntry& out) const;
    virtual bool FindByKey(const std::string& key, FormEntry& out) const;
    // Appends GetFormList(otherForms); true.
    virtual bool AppendForms(std::vector<FormEntry>& forms, bool otherForms) const;
    virtual bool IsKind(const FormEntry& entry) const;
    // Reads the forms again; false (lists kept) when they cannot be listed.
    virtual bool Refresh() = 0;
    virtual bool GetFormFlags(const std::u16string& formName, uint32_t kind, int32_t& flags) = 0;
    virtual bool CanModify(const FormEntry& entry, int32_t mode) const = 0;
    virtual void SetPrinter(HANDLE printer);
    virtual void SetDeviceModelMgr(IDeviceModelMgr* manager);
    virtual void SetDecimalComma(const std::u16string& decimalComma);
    // The own forms; the common store's other forms when `otherForms` is set.
    [[nodiscard]] virtual const std::vector<FormEntry>& GetFormList(bool otherForms) const;
    virtual void SetFormList(const std::vector<FormEntry>& forms);
    [[nodiscard]] virtual std::string MakeKey(uint32_t number) const = 0;
    [[nodiscard]] virtual int32_t GetMaxCount() const;
    [[nodiscard]] virtual std::u16string GetDecimalComma() const;

protected:
    // The display text of a form: name and size as the printer's paper-size texts show them.
    [[nodiscard]] std::u16string DisplayName(const std::u16string& formName, int32_t width,
                                             int32_t length) const;

    std::vector<FormEntry> m_forms;
    HANDLE m_printer;
    std::u16string m_decimalComma;
    int32_t m_kind;
    int32_t m_maxCount;
    IDeviceModelMgr* m_manager;
};

// The common forms: user and printer forms of the spooler's forms database.
class CFormCommon : public CAbstractForm
{
public:
    // Loads the reserved printer-form names (strings 20110 to 20129 of the description's String
    // DLL).
    CFormCommon(HANDLE printer, int32_t maxCount, std::u16string decimalComma,
                IDeviceModelMgr* manager);
    ~CFormCommon() override;

    bool Add(const FormEntry& entry) override;
    bool Set(const FormEntry& entry) override;
    bool Delete(const FormEntry& entry) override;
    bool Refresh() override;
    bool GetFormFlags(const std::u16string& formName, uint32_t kind, int32_t& flags) override;
    bool CanModify(const FormEntry& entry, int32_t mode) const override;
    void SetPrinter(HANDLE printer) override;
    [[nodiscard]] const std::vector<FormEntry>& GetFormList(bool otherForms) const override;
    [[nodiscard]] std::string MakeKey(uint32_t number) const override;

    [[nodiscard]] const std::vector<std::u16string>& ReservedNames() const
    {
        return m_reservedNames;
    }

private:
    // Every form of the database in enumeration order; false when there are none or they
    // cannot be read.
    [[nodiscard]] bool EnumAll(std::vector<FORM_INFO_1W>& forms, std::vector<BYTE>& buffer);
    [[nodiscard]] bool IsReservedName(const std::u16string& formName) const;

    std::vector<FormEntry> m_otherForms;
    std::unique_ptr<CFormDBAccess> m_dbAccess;
    std::vector<std::u16string> m_reservedNames; // 20 entries
};

// The local forms: one sub key per form below HKEY_CURRENT_USER\<driver's key>\CustomForms.
class CFormLocal : public CAbstractForm
{
public:
    // The forms key of the printer's driver (below HKEY_CURRENT_USER).
    [[nodiscard]] static std::u16string FormsKeyOf(HANDLE printer);

    // The store of the forms under `formsKey`.
    CFormLocal(HANDLE printer, int32_t maxCount, std::u16string decimalComma,
               IDeviceModelMgr* manager, std::u16string formsKey);
    ~CFormLocal() override;

    // Add and Set both write "FormLength", "FormWidth" and "FormPaperType". Refresh passes over
    // a sub key whose sizes cannot be read (what a failed Add leaves) and lists the rest.
    bool Add(const FormEntry& entry) override;
    bool Set(const FormEntry& entry) override;
    bool Delete(const FormEntry& entry) override;
    bool Refresh() override;
    bool GetFormFlags(const std::u16string& formName, uint32_t kind, int32_t& flags) override;
    bool CanModify(const FormEntry& entry, int32_t mode) const override;
    [[nodiscard]] std::string MakeKey(uint32_t number) const override;

    // Below HKEY_CURRENT_USER.
    [[nodiscard]] const std::u16string& FormsKey() const { return m_formsKey; }

private:
    std::unique_ptr<CCurrentUserRegAccess> m_regAccess;
    std::u16string m_formsKey;
};

// The forms manager. Every operation but the maximum readers runs under one process-wide
// recursive lock. A CForm of one's own (tests) behaves like the process's, without the sharing.
class CForm
{
public:
    CForm();
    CForm(const CForm&) = delete;
    CForm& operator=(const CForm&) = delete;
    virtual ~CForm();

    // The process's forms manager, bound (Initialize) to `manager`, which it does not own; alive
    // until the process ends.
    static CForm* GetInstance(IDeviceModelMgr* manager);
    // Unbinds the process's forms manager from `manager` when it is bound to it: a manager going
    // away calls this, so that no store keeps a pointer to it.
    static void ReleaseManager(IDeviceModelMgr* manager);

    // By the store of the entry's kind; false when there is none (also before Initialize).
    virtual bool AddForm(const FormEntry& entry);
    virtual bool SetForm(const FormEntry& entry);
    virtual bool DeleteForm(const FormEntry& entry);
    // The common store, then the local one; true.
    virtual bool RefreshAll();
    // `out.kind` becomes `kind`, then the store of that kind copies its form of that name.
    virtual bool FindFormByName(const std::u16string& formName, uint32_t kind, FormEntry& out);
    virtual bool FindFormByKey(const std::string& key, FormEntry& out);
    // Appends: kFormListCommon the common custom forms (their other forms with `otherForms`),
    // then kFormListLocal the local forms. False before Initialize.
    virtual bool GetForms(std::vector<FormEntry>& forms, uint32_t kinds, bool otherForms);
    virtual bool GetFormFlags(const std::u16string& formName, uint32_t kind, int32_t& flags);
    virtual bool CanModify(const FormEntry& entry, int32_t mode);
    // Grows with every change the lists may have seen (a form added, changed or deleted, the
    // stores refreshed, a binding to another manager or printer): lists taken at the same count
    // are still the forms GetForms gives.
    [[nodiscard]] uint64_t ChangeCount() const;
    // The process's change count while its forms are bound to this manager and its printer;
    // empty otherwise. Binds nothing.
    [[nodiscard]] static std::optional<uint64_t> ChangeCountFor(IDeviceModelMgr* manager);
    // kFormDBNoAccess, kFormDBAddOnly or kFormDBFullAccess: probed on the first call, then kept.
    virtual int32_t GetDBAccessState();
    virtual int32_t GetLocalFormCount();
    virtual int32_t GetCommonFormCount();
    // `*MaxLocalForm:` and `*MaxCommonForm:` as decimal numbers; 0 when missing.
    virtual int32_t GetMaxLocalForm(IDataMgr* dataMgr);
    virtual int32_t GetMaxCommonForm(IDataMgr* dataMgr);
    // Binds the stores to the manager's printer and decimal separator; creates and fills the
    // common store on the first call, and the local store of the printer's driver key (with the
    // maximum of that printer's description) on the first call for that key. True.
    virtual bool Initialize(IDeviceModelMgr* manager);

private:
    [[nodiscard]] CAbstractForm* StoreOfKind(uint32_t kind) const;

    std::unique_ptr<CAbstractForm> m_common;
    // Local forms live under each driver's own key: one store per forms key.
    std::map<std::u16string, std::unique_ptr<CAbstractForm>> m_locals;
    std::vector<CAbstractForm*> m_stores; // common, then the local store of the bound printer
    int32_t m_dbAccessState = 0;          // 0 until probed
    IDeviceModelMgr* m_manager = nullptr;
    HANDLE m_boundPrinter = nullptr; // the manager's printer at binding
    uint64_t m_changes = 0;
};

// The name the probe of the forms database adds, changes and deletes.
inline constexpr char16_t kProbeFormName[] = u"FormForTryDBAccess";

} // namespace Qvpf
