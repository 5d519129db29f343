// The forms manager, the store base and the conversions of form records.
#include "core/model/CForm.h"

#include <utility>

#include "core/description/CCriticalSection2.h"
#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/description/CResourceHandler.h"
#include "core/interfaces/IDataMgr.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/util/MeasurementText.h"
#include "core/util/NumberText.h"

namespace Qvpf {

namespace {

// The probe appends counters 0, 1, ... to its name while the name is taken, up to this many.
constexpr int32_t kProbeCounters = 100;

// In thousandths of a millimetre, the unit of FORM_INFO_1: 210 by 297 mm.
constexpr int32_t kProbeWidth = 210000;
constexpr int32_t kProbeLength = 297000;
// Each side is 2 mm longer than the probe's, so the trial update really alters the form.
constexpr int32_t kProbeChangedWidth = 212000;
constexpr int32_t kProbeChangedLength = 299000;

// One lock for all CForm operations, built on first use. They nest, as when GetDBAccessState calls
// AddForm or ReleaseManager calls GetInstance, so the same thread must be able to enter it again.
CCriticalSection2& FormsLock()
{
    static CCriticalSection2 lock;
    return lock;
}

// `*MaxCommonForm:` and the like as a count: decimal, 0 when missing, unreadable or negative.
template <class Source>
int32_t ReadMaxCount(Source* source, const char* keyword)
{
    // Source needs nothing but GetDescriptionValue, which lets the same code serve IDataMgr and
    // IDeviceModelMgr.
    std::string text;
    int32_t value = 0;
    if (source == nullptr || source->GetDescriptionValue(keyword, text) != S_OK ||
        !ParseDecimalInt(text, value) || value < 0)
        return 0;
    return value;
}

// Falls back to a point without a manager or when the option cannot be read.
std::u16string ReadDecimalComma(IDeviceModelMgr* manager)
{
    std::u16string separator;
    if (manager == nullptr || manager->GetCurrentOptionW("DecimalComma", separator) != S_OK)
        return u".";
    return separator;
}

} // namespace

// The record borrows the name: pName points into `entry`, so it must not be used after the entry
// is gone or its name has changed.
FORM_INFO_1W ToFormInfo(FormEntry& entry)
{
    FORM_INFO_1W info{};
    info.Flags = entry.formFlags;
    info.pName = entry.formName.data();
    info.Size = {entry.width, entry.length};
    // The area is kept as left, bottom, right, top, not in the order of the Windows rectangle.
    // Example: {0, 297000, 210000, 0} becomes left 0, top 0, right 210000, bottom 297000.
    // FromFormInfo must use the same order.
    info.ImageableArea.left = entry.area[0];
    info.ImageableArea.top = entry.area[3];
    info.ImageableArea.right = entry.area[2];
    info.ImageableArea.bottom = entry.area[1];
    return info;
}

// Copies the name, so the entry does not depend on the buffer behind the record. Key and kind have
// no place in FORM_INFO_1 and keep the values they had.
void FromFormInfo(const FORM_INFO_1W& info, FormEntry& entry)
{
    entry.formFlags = info.Flags;
    entry.formName = info.pName != nullptr ? std::u16string(info.pName) : std::u16string();
    entry.width = info.Size.cx;
    entry.length = info.Size.cy;
    entry.area = {info.ImageableArea.left, info.ImageableArea.bottom, info.ImageableArea.right,
                  info.ImageableArea.top};
}

// The store base.

CAbstractForm::CAbstractForm(int32_t kind, HANDLE printer, int32_t maxCount,
                             std::u16string decimalComma, IDeviceModelMgr* manager)
    : m_printer(printer), m_decimalComma(std::move(decimalComma)), m_kind(kind),
      m_maxCount(maxCount), m_manager(manager)
{}

CAbstractForm::~CAbstractForm() = default;

// Copies the first exact match; without one `out` stays as it was. FindByKey follows the same
// rule.
bool CAbstractForm::FindByFormName(const std::u16string& formName, FormEntry& out) const
{
    for (const FormEntry& form : m_forms) {
        if (form.formName == formName) {
            out = form;
            return true;
        }
    }
    return false;
}

bool CAbstractForm::FindByKey(const std::string& key, FormEntry& out) const
{
    for (const FormEntry& form : m_forms) {
        if (form.key == key) {
            out = form;
            return true;
        }
    }
    return false;
}

// Adds behind what the vector already holds, which lets CForm::GetForms gather common and local
// forms in one list.
bool CAbstractForm::AppendForms(std::vector<FormEntry>& forms, bool otherForms) const
{
    const std::vector<FormEntry>& list = GetFormList(otherForms);
    forms.insert(forms.end(), list.begin(), list.end());
    return true;
}

bool CAbstractForm::IsKind(const FormEntry& entry) const
{
    return entry.kind == static_cast<uint32_t>(m_kind);
}

void CAbstractForm::SetPrinter(HANDLE printer)
{
    m_printer = printer;
}

void CAbstractForm::SetDeviceModelMgr(IDeviceModelMgr* manager)
{
    m_manager = manager;
}

void CAbstractForm::SetDecimalComma(const std::u16string& decimalComma)
{
    m_decimalComma = decimalComma;
}

// Returns the live list, not a copy, so a later SetFormList changes what the reference shows. The
// flag makes no difference here.
const std::vector<FormEntry>& CAbstractForm::GetFormList(bool) const
{
    return m_forms;
}

void CAbstractForm::SetFormList(const std::vector<FormEntry>& forms)
{
    m_forms = forms;
}

int32_t CAbstractForm::GetMaxCount() const
{
    return m_maxCount;
}

std::u16string CAbstractForm::GetDecimalComma() const
{
    return m_decimalComma;
}

// Needs the manager for the description whose strings shape the text. Without either the result is
// empty, which is also the case after CForm::ReleaseManager has taken the manager away.
std::u16string CAbstractForm::DisplayName(const std::u16string& formName, int32_t width,
                                          int32_t length) const
{
    const CDeviceDescription_PlugIn* description =
        m_manager != nullptr ? m_manager->GetDeviceDescription() : nullptr;
    if (description == nullptr)
        return {};
    CResourceHandler resources(description->GetBaseDirectory());
    // Captures locals by reference, so it must not outlive this call. A string that cannot be
    // loaded becomes an empty text, not a failure.
    const MessageStringLoader load = [&](UINT id) {
        std::u16string text;
        return resources.LoadString(description, id, text) ? text : std::u16string();
    };
    return FormatPaperSizeText(load, formName, m_decimalComma, static_cast<uint32_t>(width),
                               static_cast<uint32_t>(length));
}

// The manager.

CForm::CForm() = default;

// m_stores holds plain pointers to objects owned by m_locals and m_common, so it is emptied before
// they are destroyed.
CForm::~CForm()
{
    CCriticalSectionLock lock(FormsLock());
    m_stores.clear();
    m_locals.clear();
    m_common.reset();
}

CForm* CForm::GetInstance(IDeviceModelMgr* manager)
{
    CCriticalSectionLock lock(FormsLock());
    // Created under the lock, after it, so that it goes before the lock at process exit.
    static CForm instance;
    // Binds the shared instance to the caller's manager; null leaves the binding alone. The lock
    // ends with this call, so another thread may bind a different manager before the returned
    // pointer is used.
    instance.Initialize(manager);
    return &instance;
}

// For a manager that is about to go away: the stores must not keep a pointer to it or its printer
// handle. Their form lists stay. A call for a manager that is not the bound one changes nothing.
void CForm::ReleaseManager(IDeviceModelMgr* manager)
{
    CCriticalSectionLock lock(FormsLock());
    CForm* instance = GetInstance(nullptr);
    if (manager == nullptr || instance->m_manager != manager)
        return;
    // This also forces the next Initialize to bind afresh, even if a new manager happens to get
    // the same address.
    instance->m_manager = nullptr;
    for (CAbstractForm* store : instance->m_stores) {
        store->SetDeviceModelMgr(nullptr);
        store->SetPrinter(nullptr);
    }
}

// Lets each store judge by IsKind and returns the first that accepts. Before the first binding
// there are no stores and the answer is null.
CAbstractForm* CForm::StoreOfKind(uint32_t kind) const
{
    FormEntry probe;
    probe.kind = kind;
    for (CAbstractForm* store : m_stores)
        if (store->IsKind(probe))
            return store;
    return nullptr;
}

bool CForm::AddForm(const FormEntry& entry)
{
    CCriticalSectionLock lock(FormsLock());
    // Counted before the attempt, so a failed one raises it too: whoever compares counts may
    // reload once too often but does not miss a change made here.
    ++m_changes;
    CAbstractForm* store = StoreOfKind(entry.kind);
    return store != nullptr && store->Add(entry);
}

bool CForm::SetForm(const FormEntry& entry)
{
    CCriticalSectionLock lock(FormsLock());
    ++m_changes;
    CAbstractForm* store = StoreOfKind(entry.kind);
    return store != nullptr && store->Set(entry);
}

bool CForm::DeleteForm(const FormEntry& entry)
{
    CCriticalSectionLock lock(FormsLock());
    ++m_changes;
    CAbstractForm* store = StoreOfKind(entry.kind);
    return store != nullptr && store->Delete(entry);
}

bool CForm::RefreshAll()
{
    CCriticalSectionLock lock(FormsLock());
    ++m_changes;
    for (CAbstractForm* store : m_stores)
        (void)store->Refresh(); // a store that cannot list keeps what it had
    return true;
}

bool CForm::FindFormByName(const std::u16string& formName, uint32_t kind, FormEntry& out)
{
    CCriticalSectionLock lock(FormsLock());
    // Written even when nothing is found.
    out.kind = kind;
    CAbstractForm* store = StoreOfKind(kind);
    return store != nullptr && store->FindByFormName(formName, out);
}

bool CForm::FindFormByKey(const std::string& key, FormEntry& out)
{
    CCriticalSectionLock lock(FormsLock());
    // The stores stand in binding order, common before local, so a key present in both gives the
    // common form.
    for (CAbstractForm* store : m_stores)
        if (store->FindByKey(key, out))
            return true;
    return false;
}

// `kinds` is a bit mask. A failure for the common forms skips the local ones, and entries already
// appended stay in the vector, so the content counts only when the result is true.
bool CForm::GetForms(std::vector<FormEntry>& forms, uint32_t kinds, bool otherForms)
{
    CCriticalSectionLock lock(FormsLock());
    if (m_stores.empty())
        return false;
    bool result = true;
    if ((kinds & kFormListCommon) != 0) {
        CAbstractForm* common = StoreOfKind(kFormKindCommon);
        result = common != nullptr && common->AppendForms(forms, otherForms);
    }
    if (result && (kinds & kFormListLocal) != 0) {
        CAbstractForm* local = StoreOfKind(kFormKindLocal);
        result = local != nullptr && local->AppendForms(forms, false);
    }
    return result;
}

// Unlike the name search this asks the stores in turn and hands them the kind, instead of picking
// one store by it.
bool CForm::GetFormFlags(const std::u16string& formName, uint32_t kind, int32_t& flags)
{
    CCriticalSectionLock lock(FormsLock());
    for (CAbstractForm* store : m_stores)
        if (store->GetFormFlags(formName, kind, flags))
            return true;
    return false;
}

bool CForm::CanModify(const FormEntry& entry, int32_t mode)
{
    CCriticalSectionLock lock(FormsLock());
    CAbstractForm* store = StoreOfKind(entry.kind);
    return store != nullptr && store->CanModify(entry, mode);
}

uint64_t CForm::ChangeCount() const
{
    CCriticalSectionLock lock(FormsLock());
    return m_changes;
}

// Looks without binding, since GetInstance gets null. No value means the shared instance is bound
// to another manager or printer, or to nothing yet, so its count says nothing about this caller's
// forms.
std::optional<uint64_t> CForm::ChangeCountFor(IDeviceModelMgr* manager)
{
    CCriticalSectionLock lock(FormsLock());
    const CForm* instance = GetInstance(nullptr);
    if (manager == nullptr || instance->m_manager != manager || instance->m_stores.empty() ||
        manager->GetPrinter() != instance->m_boundPrinter)
        return std::nullopt;
    return instance->m_changes;
}

// Finds out by trying what may be done with the form database: a failed add means no access, an
// add whose change fails means add only, and both succeeding means full access. The answer is kept
// for later calls; 0 stands for not probed yet.
int32_t CForm::GetDBAccessState()
{
    CCriticalSectionLock lock(FormsLock());
    if (m_dbAccessState != 0)
        return m_dbAccessState;
    // Without stores the probe cannot run; its answer is not kept then.
    if (StoreOfKind(kFormKindCommon) == nullptr)
        return kFormDBNoAccess;

    // A free name: the counters make it longer each round ("...0", "...01", ...). The name is
    // never one of a form that exists, so the delete below removes only the probe's own form.
    std::u16string name = kProbeFormName;
    int32_t flags = 0;
    int32_t counter = 0;
    while (GetFormFlags(name, kFormKindCommon, flags)) {
        // Reached only while the name is still taken, after the plain name and a hundred longer
        // ones: 101 names in all. Giving up is kept as the answer.
        if (counter == kProbeCounters) {
            m_dbAccessState = kFormDBNoAccess;
            return m_dbAccessState;
        }
        for (const char digit : IntToString(counter))
            name += static_cast<char16_t>(digit);
        ++counter;
    }

    FormEntry probe;
    probe.formName = name;
    probe.width = kProbeWidth;
    probe.length = kProbeLength;
    probe.area = {0, kProbeLength, kProbeWidth, 0};
    probe.formFlags = FORM_USER;
    probe.kind = kFormKindCommon;

    int32_t state = kFormDBNoAccess;
    if (AddForm(probe)) {
        // The form lies in the shared database: whatever the change does, it goes again.
        struct CRemoveProbe
        {
            CForm& forms;
            const FormEntry& entry;
            ~CRemoveProbe()
            {
                // A destructor is noexcept by default, so an exception leaving it would end the
                // process.
                try {
                    (void)forms.DeleteForm(entry);
                } catch (...) {
                    // Out of memory while refreshing: the form itself is gone already.
                }
            }
        } remove{*this, probe};
        // Changes a copy, because the guard above refers to `probe` and deletes by it.
        FormEntry changed = probe;
        changed.width = kProbeChangedWidth;
        changed.length = kProbeChangedLength;
        // Settled before the guard deletes the form at the end of this block, so the outcome of
        // the delete does not alter it.
        state = SetForm(changed) ? kFormDBFullAccess : kFormDBAddOnly;
    }
    m_dbAccessState = state;
    return m_dbAccessState;
}

// Counts a gathered copy of the list; before the first binding the result is 0.
int32_t CForm::GetLocalFormCount()
{
    std::vector<FormEntry> forms;
    (void)GetForms(forms, kFormListLocal, false);
    return static_cast<int32_t>(forms.size());
}

int32_t CForm::GetCommonFormCount()
{
    std::vector<FormEntry> forms;
    (void)GetForms(forms, kFormListCommon, false);
    return static_cast<int32_t>(forms.size());
}

int32_t CForm::GetMaxLocalForm(IDataMgr* dataMgr)
{
    return ReadMaxCount(dataMgr, "*MaxLocalForm:");
}

int32_t CForm::GetMaxCommonForm(IDataMgr* dataMgr)
{
    return ReadMaxCount(dataMgr, "*MaxCommonForm:");
}

// Binds the instance to a manager and its printer. The common store is created once and shared;
// local stores are created one per forms key and kept, so returning to an earlier key finds its
// list again without a new Refresh.
bool CForm::Initialize(IDeviceModelMgr* manager)
{
    CCriticalSectionLock lock(FormsLock());
    if (manager == nullptr)
        return true;
    // Read before the binding is compared, because the separator can change while manager and
    // printer stay the same.
    const std::u16string separator = ReadDecimalComma(manager);
    const HANDLE printer = manager->GetPrinter();
    // Bound to this manager's printer already: its forms key is the one found at binding, and
    // finding it again reads the printer's description.
    if (manager == m_manager && printer == m_boundPrinter && !m_stores.empty()) {
        for (CAbstractForm* store : m_stores)
            store->SetDecimalComma(separator);
        return true;
    }
    m_manager = manager;
    m_boundPrinter = printer;
    // A new binding can bring a different local store into view, so it counts as a change.
    ++m_changes;
    if (!m_common) {
        const int32_t maxCommon = ReadMaxCount(manager, "*MaxCommonForm:");
        m_common = std::make_unique<CFormCommon>(printer, maxCommon, separator, manager);
        (void)m_common->Refresh(); // a store that cannot list stays empty
    }
    // A printer of another model keeps its local forms under its own driver's key, with its
    // own description's maximum.
    const std::u16string formsKey = CFormLocal::FormsKeyOf(printer);
    // Inserts an empty pointer for a key not met before, which the test below takes as the sign to
    // create the store.
    std::unique_ptr<CAbstractForm>& local = m_locals[formsKey];
    if (!local) {
        const int32_t maxLocal = ReadMaxCount(manager, "*MaxLocalForm:");
        local = std::make_unique<CFormLocal>(printer, maxLocal, separator, manager, formsKey);
        (void)local->Refresh();
    }
    // The order is what FindFormByKey and GetFormFlags search by. Local stores of other keys stay
    // in m_locals but are out of reach until their key is bound again.
    m_stores = {m_common.get(), local.get()};
    for (CAbstractForm* store : m_stores) {
        // A reused store still has the printer, separator and manager of its last binding, or
        // nulls from ReleaseManager, so all three are renewed.
        store->SetPrinter(printer);
        store->SetDecimalComma(separator);
        store->SetDeviceModelMgr(manager);
    }
    return true;
}

} // namespace Qvpf
