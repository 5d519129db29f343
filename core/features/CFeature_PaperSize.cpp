// The paper-size feature: size list, custom forms, option groups, current value and attributes.
#include "core/features/CFeature_PaperSize.h"

#include <algorithm>
#include <cstring>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/model/CDeviceModel.h"
#include "core/util/LanguageHelpers.h"
#include "core/util/TextConvert.h"
#include "platform/WinNls.h"
#include "platform/WinSpool.h"
#include "platform/WinString.h"

namespace Qvpf {

namespace {

// Null on either side compares unequal, even null with null, so attribute names and table entries
// can be passed in unchecked.
bool Equal(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647, so an oversized number stays large
// and positive.
int32_t ToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Null text reads as 0, the same result as the text "0". Callers that must tell the two apart test
// the pointer first.
int32_t ReadInt(const char* text)
{
    return text != nullptr ? ToInt32(ReadLeadingDecimal(text)) : 0;
}

// These texts are stored as "SelectedFormType", and IsSelectedFormLocal compares against "Local",
// so the spelling there must stay in step. An unknown kind gives null, and StoreCurrentOptionEx
// then leaves the stored type as it was.
const char* FormTypeText(uint32_t kind)
{
    switch (kind) {
    case kFormKindDescription:
        return "Fixed";
    case kFormKindCommon:
        return "Common";
    case kFormKindLocal:
        return "Local";
    case kFormKindCustomSize:
        return "Custom";
    default:
        return nullptr;
    }
}

// The fields that make a custom-form entry one of the spooler's other forms (the display name
// and language do not count).
bool SameForm(const FormEntry& a, const FormEntry& b)
{
    return a.formNumber == b.formNumber && a.width == b.width && a.length == b.length &&
           a.area == b.area && a.kind == b.kind && a.key == b.key && a.formName == b.formName &&
           a.formFlags == b.formFlags && a.paperType == b.paperType;
}

// Hands out the address it is given without copying, so the value must outlive the call; that is
// why callers pass members such as m_textAnswer and never locals. Only data is required, while
// type and size may be null.
HRESULT Answer(DWORD typeCode, const void* value, DWORD bytes, DWORD* type, const BYTE** data,
               DWORD* size)
{
    if (data == nullptr)
        return E_INVALIDARG;
    if (type != nullptr)
        *type = typeCode;
    *data = static_cast<const BYTE*>(value);
    if (size != nullptr)
        *size = bytes;
    return S_OK;
}

// Where the "ModelSpecific" printable area reads its attributes instead.
const char* DeviceSpecificName(const char* name)
{
    // The table serves twice: GetOptionAttribute takes a non-null result as the sign that a name
    // is a printable-area attribute. A new row therefore also sends that attribute through
    // AnswerPrintableAttribute.
    constexpr struct
    {
        const char* plain;
        const char* device;
    } kRows[] = {
        {"*MaxPrintableWidth:", "*DevMaxPrintableWidth:"},
        {"*MaxSize:", "*DevMaxSize:"},
        {"*MinSize:", "*DevMinSize:"},
        {"*PrintableArea:", "*DevPrintableArea:"},
        {"*PrintableOrigin:", "*DevPrintableOrigin:"},
    };
    for (const auto& row : kRows) {
        if (Equal(name, row.plain))
            return row.device;
    }
    return nullptr;
}

} // namespace

CFeature_PaperSize::CFeature_PaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                       const char* keyword, const DxdNodeRef& entry)
    : CFeature_PaperSize_Common(manager, container, keyword, entry)
{}

CFeature_PaperSize::~CFeature_PaperSize() = default;

std::vector<LANGID> CFeature_PaperSize::LanguageOrder()
{
    // Worked out once and shared by all instances, so a later change of the UI language is not
    // seen. The user's language is always first and appears once; FindEntry, GetOptions and
    // BuildSizeList rely on front() being that language.
    static const std::vector<LANGID> order = [] {
        const LANGID user = CachedUiLanguage();
        std::vector<LANGID> languages{user};
        for (const LANGID language : kPaperSizeLanguages) {
            if (language != user)
                languages.push_back(language);
        }
        return languages;
    }();
    return order;
}

CForm* CFeature_PaperSize::GetFormsManager()
{
    return Manager() != nullptr ? CForm::GetInstance(Manager()) : nullptr;
}

CDeviceModel* CFeature_PaperSize::PublicModel() const
{
    return Model(kPublicModel);
}

// Numbers travel to the public model as decimal text. The pair only points at that text, so the
// string has to stay alive until the call returns.
HRESULT CFeature_PaperSize::SetPublicField(DEVMODEW* devmode, DWORD devmodeSize, const char* field,
                                           int32_t value)
{
    CDeviceModel* model = PublicModel();
    if (model == nullptr)
        return E_FAIL;
    const std::string text = std::to_string(value);
    const PRINT_FEATURE_OPTION pair{field, text.c_str()};
    DWORD result = 0;
    return model->SetCurrentOptionInDevmode(devmode, devmodeSize, &pair, &result);
}

// --- Size list ---

void CFeature_PaperSize::BuildSizeList(bool allLanguages)
{
    // The custom forms are told from the sizes by name: list them again over the new sizes.
    m_customFormsAt.reset();
    // Everything is emptied before the first early return, so a failed build leaves an empty list
    // marked None. EnsureSizeList treats an empty list as not built and tries again on the next
    // lookup.
    m_sizes.clear();
    m_sizeFormNames.clear();
    m_sizePositions.clear();
    m_sizesBuilt = ESizeLanguages::None;
    const char* const* options = nullptr;
    DWORD optionCount = 0;
    if (FAILED(EnumOptionsFromModel(&options, &optionCount)) || options == nullptr)
        return;
    IDeviceModelMgr* manager = Manager();
    if (manager == nullptr)
        return;
    const HANDLE printer = manager->GetPrinter();
    DWORD needed = 0;
    DWORD returned = 0;
    (void)EnumFormsW(printer, 1, nullptr, 0, &needed, &returned);
    // The first call passes no buffer and only asks for the space needed. Zero means there is
    // nothing to read, and the size list stays empty.
    if (needed == 0)
        return;
    std::vector<BYTE> buffer(needed);
    if (!EnumFormsW(printer, 1, buffer.data(), needed, &needed, &returned))
        return;
    // The spooler's count can be trusted only as far as the buffer holds records.
    const DWORD count =
        std::min<DWORD>(returned, static_cast<DWORD>(buffer.size() / sizeof(FORM_INFO_1W)));
    // The records' name pointers lead into this same buffer, so it must live through the whole
    // loop. Names are copied into the entries, which outlast it.
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
    std::vector<LANGID> languages = LanguageOrder();
    // Most lookups want the user's names only, and each further language costs a search for
    // its resource DLLs; the others are added when a lookup needs them.
    if (!allLanguages)
        languages.resize(1);

    for (DWORD i = 0; i < optionCount; ++i) {
        const char* option = options[i];
        if (option == nullptr)
            continue;
        // An index of count or more means that no spooler record belongs to the option. Such an
        // option is kept only when it is the custom size.
        const DWORD index = FindFormIndex(option, forms, count);
        const bool specifySize = Equal(option, kSpecifySize);
        std::u16string customName;
        bool customNameRead = false;
        for (const LANGID language : languages) {
            std::u16string name;
            if (!GetSizeDisplayName(option, name, language)) {
                // A size without the user's name would be found under another language first.
                if (!allLanguages && (index < count || specifySize)) {
                    // The nested call clears the lists and builds them for all languages, so this
                    // pass must stop here or it would append the same sizes again. With
                    // allLanguages true this branch cannot be taken, so the nesting is one level
                    // deep.
                    BuildSizeList(true);
                    return;
                }
                continue;
            }
            FormEntry entry;
            entry.key = option;
            entry.language = language;
            if (index < count) {
                const FORM_INFO_1W& form = forms[index];
                entry.kind = kFormKindDescription;
                // Form numbers count from 1 and indexes from 0. An option whose "*dmPaperSize:" is
                // 9 gets index 8 from FindFormIndex and form number 9 here, which is the number
                // MatchesDevmode later compares with the DEVMODE.
                entry.formNumber = index + 1;
                entry.formName =
                    name == u"unknown" && form.pName != nullptr ? std::u16string(form.pName) : name;
                // The size from the description wins; the spooler's own size is used only when the
                // description gives none.
                int32_t width = 0;
                int32_t length = 0;
                if (SUCCEEDED(GetSizeDimensions(option, width, length))) {
                    entry.width = width;
                    entry.length = length;
                } else {
                    entry.width = form.Size.cx;
                    entry.length = form.Size.cy;
                }
                // The spooler's rectangle order (left, top, right, bottom) with its second and
                // fourth values exchanged.
                entry.area = AreaFromFormRect(form.ImageableArea);
                entry.formFlags = form.Flags;
            } else if (specifySize) {
                // The custom size is named once per option with language 0, so its entries in all
                // languages share one form name. When no name can be read, the form name is empty.
                if (!customNameRead) {
                    if (!GetSizeDisplayName(kSpecifySize, customName, 0))
                        customName.clear();
                    customNameRead = true;
                }
                entry.kind = kFormKindCustomSize;
                entry.formNumber = GetCoreCustomPaperNumber();
                entry.formName = customName;
            } else {
                // A size that has a display name but neither a spooler record nor the custom-size
                // key is left out of the list.
                continue;
            }
            m_sizes.push_back(std::move(entry));
        }
    }
    // Indexed only after the list is complete. Positions are stored rather than pointers, and for
    // each key they follow the language order, the user's first. When several entries share a form
    // name, try_emplace keeps the flags of the first.
    for (size_t i = 0; i < m_sizes.size(); ++i) {
        m_sizeFormNames.try_emplace(m_sizes[i].formName, m_sizes[i].formFlags);
        m_sizePositions[m_sizes[i].key].push_back(i);
    }
    m_sizesBuilt = allLanguages ? ESizeLanguages::All : ESizeLanguages::User;
}

// A list for all languages also serves a request for the user's language, so a full list is never
// narrowed. An empty list is rebuilt on each call, whatever the flag.
void CFeature_PaperSize::EnsureSizeList(bool allLanguages)
{
    if (m_sizes.empty() || (allLanguages && m_sizesBuilt != ESizeLanguages::All))
        BuildSizeList(allLanguages);
}

// Widens a list built for the user's language to all languages and, unlike EnsureSizeList, leaves
// an empty one alone. The rebuild replaces m_sizes and resets m_customFormsAt, so no pointer to a
// size entry may be held across the first call.
void CFeature_PaperSize::CompleteSizeList()
{
    if (!m_sizes.empty() && m_sizesBuilt == ESizeLanguages::User)
        BuildSizeList(true);
}

// Zero stands for every kind of miss: no manager, no attribute, a type other than ASCII, or a
// number that is not positive or does not fit in 32 bits. FindFormIndex then goes on to search by
// name.
uint32_t CFeature_PaperSize::GetDmPaperSizeNumber(const char* option)
{
    IDeviceModelMgr* manager = Manager();
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (manager == nullptr ||
        manager->GetOptionAttributeRaw(GetName(), option, "*dmPaperSize:", &type, &data, &size,
                                       0) != S_OK ||
        data == nullptr || type != kADT_ASCII)
        return 0;
    const int64_t number = ReadLeadingDecimal(reinterpret_cast<const char*>(data));
    return number > 0 && number <= UINT32_MAX ? static_cast<uint32_t>(number) : 0;
}

// A paper number from the description decides at once, without a look at the records or at count.
// The result can therefore lie beyond count, and the caller must compare it before using it as an
// index.
DWORD CFeature_PaperSize::FindFormIndex(const char* option, const FORM_INFO_1W* forms, DWORD count)
{
    if (const uint32_t number = GetDmPaperSizeNumber(option); number != 0)
        return number - 1;
    if (forms == nullptr)
        return count;
    constexpr DWORD kBuiltinForms = 118;
    // Languages are the outer loop, so a match on the user's name beats any match in a later
    // language. With 120 records, indexes 118 and 119 are tried before 0 to 117. The comparison
    // ignores case.
    for (const LANGID language : LanguageOrder()) {
        std::u16string name;
        if (!GetSizeDisplayName(option, name, language))
            continue;
        // Forms added on the machine win over built-in ones of the same name.
        for (DWORD i = kBuiltinForms; i < count; ++i) {
            if (forms[i].pName != nullptr && lstrcmpiW(forms[i].pName, name.c_str()) == 0)
                return i;
        }
        for (DWORD i = 0; i < kBuiltinForms && i < count; ++i) {
            if (forms[i].pName != nullptr && lstrcmpiW(forms[i].pName, name.c_str()) == 0)
                return i;
        }
    }
    return count;
}

// True when a size in the list already bears this form name, in any language; the list is
// completed first because a name in another language would otherwise be missed. An empty name and
// "CUSTOMSIZE" never match. On false, formFlags is left untouched.
bool CFeature_PaperSize::IsCustomValue(const std::u16string& formName, int32_t* formFlags)
{
    CompleteSizeList();
    if (formName.empty() || formName == u"CUSTOMSIZE")
        return false;
    const auto found = m_sizeFormNames.find(formName);
    if (found == m_sizeFormNames.end())
        return false;
    if (formFlags != nullptr)
        *formFlags = static_cast<int32_t>(found->second);
    return true;
}

// --- Custom forms ---

void CFeature_PaperSize::RefreshCustomForms(bool force)
{
    // Has to come before the change count is recorded below. A rebuild resets m_customFormsAt, and
    // the IsCustomValue calls further down would otherwise set one off in the middle of the
    // refresh.
    CompleteSizeList();
    // Without force, a list that holds anything is kept as it is, even if the forms have changed
    // since. Force does not list again by itself; it only lets the change count and the emulation
    // state be compared.
    if (!m_customForms.empty() && !force)
        return;
    IDeviceModelMgr* manager = Manager();
    CForm* forms = GetFormsManager();
    // Dropping the mark along with the list makes the next call try again once the managers are
    // there.
    if (forms == nullptr || manager == nullptr) {
        m_customForms.clear();
        m_customFormsAt.reset();
        return;
    }
    // The lists are the forms manager's as long as its change count stays: an option list asked
    // for item after item lists the forms once.
    const uint64_t changes = forms->ChangeCount();
    const bool emulated = manager->IsDevmodeEmulationOn();
    if (m_customFormsAt == changes && m_customFormsEmulated == emulated)
        return;
    m_customFormsAt = changes;
    m_customFormsEmulated = emulated;
    m_customForms.clear();
    (void)forms->GetForms(m_customForms, kFormListCommon | kFormListLocal, false);
    // A form that a size already stands for is removed, so the same paper is not offered twice.
    std::erase_if(m_customForms,
                  [&](const FormEntry& entry) { return IsCustomValue(entry.formName, nullptr); });
    if (!emulated)
        return;
    // With emulation on, a second set of common forms is merged in. Those no size stands for are
    // appended; the others only lend their display name to the size entries of the same form name,
    // in all languages.
    std::vector<FormEntry> others;
    (void)forms->GetForms(others, kFormListCommon, true);
    for (FormEntry& other : others) {
        if (!IsCustomValue(other.formName, nullptr)) {
            m_customForms.push_back(std::move(other));
            continue;
        }
        for (FormEntry& size : m_sizes) {
            if (size.formName == other.formName)
                size.displayName = other.displayName;
        }
    }
}

// --- Option list ---

HRESULT CFeature_PaperSize::GetOptions(const char* const** names, DWORD* count)
{
    return GetOptions(names, count, 0);
}

// Appends the custom forms of one kind that fit the custom-size limits. The outer optional is
// empty until the limits have been read, and the inner one stays empty when that read failed. A
// failure is thus remembered across the groups of one list, and each of them then adds nothing.
void CFeature_PaperSize::AppendLimitedGroup(uint32_t kind, bool otherForms,
                                            std::optional<std::optional<SizeLimits>>& limits)
{
    // The limits are read once for all the groups of one list.
    if (!limits) {
        SizeLimits read;
        limits.emplace();
        if (GetCustomSizeLimits(Manager(), read.maxWidth, read.minWidth, read.maxLength,
                                read.minLength))
            limits->emplace(read);
    }
    if (!*limits)
        return;
    // The names bind by position, so the fields of SizeLimits must keep the order maximum width,
    // minimum width, maximum length, minimum length.
    const auto [maxWidth, minWidth, maxLength, minLength] = **limits;
    std::vector<FormEntry> others;
    // The manager is not null at this point: GetCustomSizeLimits fails without one, and the empty
    // limits have already ended the call.
    if (Manager()->IsDevmodeEmulationOn()) {
        if (CForm* forms = GetFormsManager())
            (void)forms->GetForms(others, kFormListCommon, true);
    }
    for (const FormEntry& entry : m_customForms) {
        if (entry.kind != kind)
            continue;
        // m_customForms holds both sets of common forms, and SameForm tells them apart, so a form
        // falls into only one of the two common groups. Without emulation the second set is empty,
        // and asking for the other forms adds nothing.
        const bool isOther = std::any_of(others.begin(), others.end(),
                                         [&](const FormEntry& o) { return SameForm(o, entry); });
        if (isOther != otherForms || IsCustomValue(entry.formName, nullptr))
            continue;
        // Both ends are allowed: with a maximum width of 320000, a form 320000 wide is offered and
        // one of 320001 is not.
        if (entry.width < minWidth || entry.width > maxWidth || entry.length < minLength ||
            entry.length > maxLength)
            continue;
        m_optionKeys.push_back(entry.key);
    }
}

HRESULT CFeature_PaperSize::GetOptions(const char* const** names, DWORD* count, DWORD selector)
{
    if (names == nullptr || count == nullptr)
        return E_INVALIDARG;
    // A selector of 0 asks for the lowest five bits together, 1 + 2 + 4 + 8 + 16 = 31.
    const DWORD bits = selector == 0 ? 31 : selector;
    // Both lists are brought up to date before anything is collected. The description group below
    // gathers pointers into m_sizes, and a list already complete is not rebuilt by the
    // IsCustomValue and CompleteSizeList calls that follow.
    EnsureSizeList(true);
    RefreshCustomForms(true);
    m_optionKeys.clear();
    IDeviceModelMgr* manager = Manager();
    const LANGID user = LanguageOrder().front();
    std::optional<std::optional<SizeLimits>> limits; // not read yet

    if ((bits & kPaperListDescription) != 0) {
        bool add = true;
        std::vector<std::string> blocked;
        // If oversized paper is to be hidden but the macro cannot be evaluated, the whole
        // description group is dropped instead of being shown unfiltered. Otherwise the macro
        // fills the list of keys to leave out.
        if (IsOversizedPaperHidden() &&
            (manager == nullptr || !manager->EvaluateConstraintMacro(
                                       "@CM_PaperSize_Fixed_CannotOutput", "PaperSize", blocked)))
            add = false;
        if (add) {
            std::vector<const char*> group;
            // The list has an entry per size and language; keeping only the user's language offers
            // each option once.
            for (const FormEntry& entry : m_sizes) {
                if (entry.kind == kFormKindDescription && entry.language == user &&
                    std::find(blocked.begin(), blocked.end(), entry.key) == blocked.end())
                    group.push_back(entry.key.c_str());
            }
            if ((bits & kPaperListNoMacroFilter) == 0)
                (void)RemoveForbiddenOptions(GetName(), group);
            m_optionKeys.insert(m_optionKeys.end(), group.begin(), group.end());
        }
    }

    std::string displayUserSize;
    // Only the stored value "On" shows the common groups; a failed read hides them. Local forms do
    // not depend on this setting.
    const bool showUserSizes =
        manager != nullptr &&
        manager->GetCurrentOptionString("pfsst_DisplayUserSize", displayUserSize) == S_OK &&
        displayUserSize == "On";
    if ((bits & kPaperListCommon) != 0 && showUserSizes)
        AppendLimitedGroup(kFormKindCommon, false, limits);
    if ((bits & kPaperListLocal) != 0 && manager != nullptr)
        AppendLimitedGroup(kFormKindLocal, false, limits);
    if ((bits & kPaperListCustomSize) != 0) {
        for (const FormEntry& entry : m_sizes) {
            if (entry.kind == kFormKindCustomSize && entry.language == user)
                m_optionKeys.push_back(entry.key);
        }
    }
    // showUserSizes is true only with a manager present, so testing it first is what makes the
    // call through manager valid.
    if ((bits & kPaperListOtherSpooler) != 0 && showUserSizes && manager->IsDevmodeEmulationOn())
        AppendLimitedGroup(kFormKindCommon, true, limits);

    // Pointers are taken only once m_optionKeys has stopped growing, because growth can move the
    // strings. The array handed out belongs to this object and lasts until the next GetOptions
    // call rebuilds it.
    m_options.clear();
    for (const std::string& key : m_optionKeys)
        m_options.push_back(key.c_str());
    *names = m_options.data();
    *count = static_cast<DWORD>(m_options.size());
    return S_OK;
}

// --- Lookups ---

FormEntry* CFeature_PaperSize::FindEntry(const std::string& key, LANGID language)
{
    // Language 0 means the user's. Sizes are searched before custom forms, so a size wins when
    // both have the key, and a custom form is returned whatever language was asked for. The
    // pointer leads into the member lists and is good only until one of them is rebuilt.
    const LANGID wanted = language != 0 ? language : LanguageOrder().front();
    EnsureSizeList(wanted != LanguageOrder().front());
    if (const auto positions = m_sizePositions.find(key); positions != m_sizePositions.end()) {
        for (const size_t position : positions->second) {
            if (m_sizes[position].language == wanted)
                return &m_sizes[position];
        }
    }
    RefreshCustomForms(false);
    for (FormEntry& entry : m_customForms) {
        if (entry.key == key && !IsCustomValue(entry.formName, nullptr))
            return &entry;
    }
    return nullptr;
}

// A common and a local form may bear the same name, so the flag picks the side. Sizes are searched
// only for a form that is not local, and a custom form counts as local when its number is
// kLocalFormNumber.
FormEntry* CFeature_PaperSize::FindEntryByFormName(const std::u16string& formName, bool local)
{
    EnsureSizeList(local);
    if (!local) {
        const LANGID user = LanguageOrder().front();
        for (FormEntry& entry : m_sizes) {
            if (entry.formName == formName && entry.language == user)
                return &entry;
        }
    }
    RefreshCustomForms(false);
    for (FormEntry& entry : m_customForms) {
        if (entry.formName == formName && (entry.formNumber == kLocalFormNumber) == local)
            return &entry;
    }
    return nullptr;
}

bool CFeature_PaperSize::MatchesDevmode(const FormEntry& entry, DevmodePaper& paper)
{
    // Both numbers are widened to 64 bits, so a negative paper number cannot equal a large
    // unsigned form number.
    if (static_cast<int64_t>(paper.number) != static_cast<int64_t>(entry.formNumber))
        return false;
    // Any other number identifies the paper by itself. These two can be shared by many forms,
    // which only their measurements tell apart.
    if (entry.formNumber != GetCoreCustomPaperNumber() && entry.formNumber != kLocalFormNumber)
        return true;
    // The custom-size entry accepts any measurements under its number, so FindEntryForDevmode must
    // try it last.
    if (entry.kind == kFormKindCustomSize)
        return true;
    // Read on first need and remembered in paper, including a failure, so a walk over many custom
    // forms asks the model only once.
    if (!paper.sizeRead) {
        paper.sizeRead = true;
        paper.sizeKnown =
            SUCCEEDED(GetDevmodePaperLength(paper.devmode, paper.devmodeSize, paper.length)) &&
            SUCCEEDED(GetDevmodePaperWidth(paper.devmode, paper.devmodeSize, paper.width));
    }
    // Without measurements the number alone has to do, and the first entry bearing it is taken.
    if (!paper.sizeKnown)
        return true;
    // Compared in tenths of a millimetre, the unit of the DEVMODE: an entry 215900 micrometres
    // wide matches a paper width of 2159.
    return MicronsToTenthsMm(entry.length) == paper.length &&
           MicronsToTenthsMm(entry.width) == paper.width;
}

FormEntry* CFeature_PaperSize::FindEntryForDevmode(const DEVMODEW* devmode, DWORD devmodeSize)
{
    EnsureSizeList(false);
    // The DEVMODE's fields are read once for the whole walk.
    if (!IsDevmodeFieldSet(devmode, devmodeSize, kDmPaperSizeBit))
        return nullptr;
    DevmodePaper paper;
    paper.devmode = devmode;
    paper.devmodeSize = devmodeSize;
    paper.number = GetDevmodePaperNumber(devmode, devmodeSize);
    // Each size's entries match alike in every language and the user's comes first, so a size
    // found among the user's names is the one the whole list finds.
    if (m_sizesBuilt == ESizeLanguages::User) {
        for (FormEntry& entry : m_sizes) {
            if (entry.kind != kFormKindCustomSize && MatchesDevmode(entry, paper))
                return &entry;
        }
        // The list must be completed before customSize is taken below. RefreshCustomForms
        // completes it as well, and a rebuild at that point would leave customSize pointing into
        // the old list.
        CompleteSizeList();
    }
    // Held back until the sizes and custom forms have been tried. It matches on the number alone
    // and would otherwise hide a custom form whose measurements fit exactly.
    FormEntry* customSize = nullptr;
    for (FormEntry& entry : m_sizes) {
        if (entry.kind == kFormKindCustomSize) {
            customSize = &entry;
            continue;
        }
        if (MatchesDevmode(entry, paper))
            return &entry;
    }
    RefreshCustomForms(false);
    for (FormEntry& entry : m_customForms) {
        if (MatchesDevmode(entry, paper))
            return &entry;
    }
    if (customSize != nullptr && MatchesDevmode(*customSize, paper))
        return customSize;
    return nullptr;
}

FormEntry* CFeature_PaperSize::FindSelectedFormEntry(const DEVMODEW* devmode, DWORD devmodeSize)
{
    // An empty name covers both a failed read and no selection, and the caller then falls back to
    // the DEVMODE fields. The stored type is needed because the name may belong to a local and to
    // a common form.
    const std::u16string name = GetSelectedFormName(devmode, devmodeSize);
    return name.empty() ? nullptr : FindEntryByFormName(name, IsSelectedFormLocal());
}

std::u16string CFeature_PaperSize::GetSelectedFormName(const DEVMODEW* devmode, DWORD devmodeSize)
{
    const char* option = nullptr;
    IDeviceModelMgr* manager = Manager();
    if (manager == nullptr ||
        manager->GetCurrentOptionEx(devmode, devmodeSize, "SelectedFormName", &option) != S_OK ||
        option == nullptr)
        return {};
    // The stored name is UTF-8, unlike "dmFormName", which GetDevmodeFormName converts from the
    // ANSI code page.
    return Utf8ToWide(option);
}

bool CFeature_PaperSize::IsSelectedFormLocal()
{
    std::string type;
    return Manager() != nullptr &&
           Manager()->GetCurrentOptionString("SelectedFormType", type) == S_OK && type == "Local";
}

// Only an explicit "Off" hides oversized paper; a missing manager, a failed read or any other
// value leaves it visible.
bool CFeature_PaperSize::IsOversizedPaperHidden()
{
    std::string value;
    return Manager() != nullptr &&
           Manager()->GetCurrentOptionString("DisplayOversizedPaper", value) == S_OK &&
           value == "Off";
}

// --- Current value ---

HRESULT CFeature_PaperSize::GetCoreCurrentOption(const DEVMODEW* devmode, DWORD devmodeSize,
                                                 const char** option)
{
    // The qualified call goes straight to the base class. Through the virtual call it would come
    // back to LoadCurrentOptionEx, which calls this method, and never end.
    return CFeature_PlugIn::LoadCurrentOptionEx(devmode, devmodeSize, option);
}

HRESULT CFeature_PaperSize::LoadCurrentOption(const char** option)
{
    return LoadCurrentOptionEx(nullptr, 0, option);
}

HRESULT CFeature_PaperSize::LoadCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                                const char** option)
{
    if (option == nullptr)
        return E_INVALIDARG;
    IDeviceModelMgr* manager = Manager();
    // A missing manager is treated as store kind 10, so it takes the base-class path below and
    // manager is not used again.
    const SettingsStoreKind storeKind = manager != nullptr ? manager->GetLastStoreKind() : 10;
    if (storeKind == 0 || storeKind == 10)
        return GetCoreCurrentOption(devmode, devmodeSize, option);
    FormEntry* entry = nullptr;
    // A DEVMODE passed in is the only source consulted, and so it is for store kinds 3 and 4 until
    // a value has been set through this object. Otherwise the selected form name goes first, since
    // it tells apart forms that share a paper number and size, and the DEVMODE fields are the
    // fallback.
    if (devmode != nullptr || (!m_setHere && (storeKind == 3 || storeKind == 4))) {
        entry = FindEntryForDevmode(devmode, devmodeSize);
    } else {
        entry = FindSelectedFormEntry(nullptr, 0);
        if (entry == nullptr)
            entry = FindEntryForDevmode(devmode, devmodeSize);
    }
    if (entry == nullptr)
        return GetCoreCurrentOption(devmode, devmodeSize, option);
    // The key is copied because the entry may vanish with the next rebuild. The returned pointer
    // lasts until the next value is loaded this way.
    m_currentOption = entry->key;
    *option = m_currentOption.c_str();
    return S_OK;
}

// --- Setting ---

HRESULT CFeature_PaperSize::StoreCurrentOption(const char* option, DWORD* result)
{
    const PRINT_FEATURE_OPTION pair{GetName(), option};
    return StoreCurrentOptionEx(nullptr, 0, TRUE, &pair, 1, nullptr, result);
}

HRESULT CFeature_PaperSize::StoreCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize,
                                                 BOOL resolveConflicts,
                                                 const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                                 DWORD* pairsWritten, DWORD* result)
{
    IDeviceModelMgr* manager = Manager();
    // Only the first pair decides the paper. The others are used only for a description size,
    // where the whole array goes on to the base class.
    if (pairs == nullptr || pairCount == 0 || pairs[0].pszOption == nullptr || manager == nullptr)
        return E_INVALIDARG;
    const FormEntry* found = FindEntry(pairs[0].pszOption, 0);
    if (found == nullptr)
        return E_FAIL;
    // The writes below may rebuild the lists.
    const FormEntry entry = *found;

    // The type is written only after the name was accepted, because FindSelectedFormEntry reads
    // the two together to find the form again.
    if (manager->SetCurrentOptionW("SelectedFormName", entry.formName) == S_OK) {
        if (const char* type = FormTypeText(entry.kind))
            (void)manager->SetCurrentOptionString("SelectedFormType", type);
    }

    HRESULT status = E_FAIL;
    switch (entry.kind) {
    case kFormKindDescription:
        status = CFeature_PlugIn::StoreCurrentOptionEx(devmode, devmodeSize, resolveConflicts,
                                                       pairs, pairCount, pairsWritten, result);
        break;
    // The measurements come from the custom page settings, since the list entry for the custom
    // size carries none. The width text is turned into a number before the length is read, so
    // nothing depends on the first pointer lasting past the second call.
    case kFormKindCustomSize: {
        const char* width = nullptr;
        const char* length = nullptr;
        if (manager->GetCurrentOptionEx(devmode, devmodeSize, "CustomPageWidth", &width) != S_OK ||
            width == nullptr)
            return E_FAIL;
        const int32_t widthTenths = ReadInt(width);
        if (manager->GetCurrentOptionEx(devmode, devmodeSize, "CustomPageLength", &length) !=
                S_OK ||
            length == nullptr)
            return E_FAIL;
        const int32_t lengthTenths = ReadInt(length);
        status = SetCustomSizeInCore(devmode, devmodeSize, TenthsMmToMicrons(widthTenths),
                                     TenthsMmToMicrons(lengthTenths), result);
        break;
    }
    // The number alone identifies a common form, so the kDmFormFields bits are cleared afterwards
    // to keep older field values from counting. The outcome reported is that of the number write.
    case kFormKindCommon: {
        const std::string number = std::to_string(entry.formNumber);
        status = manager->SetOneOptionEx(devmode, devmodeSize, "dmPaperSize", number.c_str());
        (void)ModifyDevmodeFields(PublicModel(), devmode, devmodeSize, kDmFormFields, false);
        break;
    }
    // A local form is written as a custom size from its own measurements, because kLocalFormNumber
    // does not say which form is meant.
    case kFormKindLocal:
        status = SetDevmodeCustomSize(devmode, devmodeSize, entry.width, entry.length);
        break;
    default:
        return E_FAIL;
    }
    // Only S_OK counts as set here; another success code does not. From then on
    // LoadCurrentOptionEx looks for the selected form name first, for store kinds 3 and 4 too.
    if (status == S_OK)
        m_setHere = true;
    return status;
}

// --- DEVMODE fields ---

int32_t CFeature_PaperSize::GetDevmodePaperNumber(const DEVMODEW* devmode, DWORD devmodeSize)
{
    // Zero stands for no model, a failed read and missing text alike. Listed sizes are numbered
    // from 1, so zero matches none of them.
    CDeviceModel* model = PublicModel();
    const char* text = nullptr;
    if (model == nullptr ||
        model->GetCurrentOptionEx(devmode, devmodeSize, "dmPaperSize", &text) != S_OK)
        return 0;
    return ReadInt(text);
}

// Unlike the paper number, a missing length is reported as a failure and length stays untouched,
// so MatchesDevmode can tell unknown from zero. The value is in tenths of a millimetre.
HRESULT CFeature_PaperSize::GetDevmodePaperLength(const DEVMODEW* devmode, DWORD devmodeSize,
                                                  int32_t& length)
{
    CDeviceModel* model = PublicModel();
    const char* text = nullptr;
    if (model == nullptr ||
        model->GetCurrentOptionEx(devmode, devmodeSize, "PaperLength", &text) != S_OK ||
        text == nullptr)
        return E_FAIL;
    length = ReadInt(text);
    return S_OK;
}

HRESULT CFeature_PaperSize::GetDevmodePaperWidth(const DEVMODEW* devmode, DWORD devmodeSize,
                                                 int32_t& width)
{
    CDeviceModel* model = PublicModel();
    const char* text = nullptr;
    if (model == nullptr ||
        model->GetCurrentOptionEx(devmode, devmodeSize, "PaperWidth", &text) != S_OK ||
        text == nullptr)
        return E_FAIL;
    width = ReadInt(text);
    return S_OK;
}

HRESULT CFeature_PaperSize::GetDevmodeFormName(std::u16string& name)
{
    CDeviceModel* model = PublicModel();
    const char* text = nullptr;
    if (model == nullptr || model->GetCurrentOption("dmFormName", &text) != S_OK)
        return E_FAIL;
    // Missing text gives an empty name and still succeeds. A name longer than 255 UTF-16 units is
    // cut, so 300 units become 255.
    name = text != nullptr ? MultiByteToWideString(text, CP_ACP) : std::u16string();
    if (name.size() > 255)
        name.resize(255);
    return S_OK;
}

bool CFeature_PaperSize::GetDevmodeCustomSize(int32_t& width, int32_t& length)
{
    // Both reads go into locals first, so on failure the caller's width and length are unchanged.
    int32_t widthTenths = 0;
    int32_t lengthTenths = 0;
    if (FAILED(GetDevmodePaperWidth(nullptr, 0, widthTenths)) ||
        FAILED(GetDevmodePaperLength(nullptr, 0, lengthTenths)))
        return false;
    width = TenthsMmToMicrons(widthTenths);
    length = TenthsMmToMicrons(lengthTenths);
    return true;
}

// Takes the size from the custom page settings, where GetDevmodeCustomSize takes it from the
// DEVMODE. LoadCustomSize chooses between the two, and both deliver micrometres.
bool CFeature_PaperSize::GetCustomPageSize(int32_t& width, int32_t& length)
{
    IDeviceModelMgr* manager = Manager();
    int32_t widthTenths = 0;
    int32_t lengthTenths = 0;
    if (manager == nullptr ||
        manager->GetCurrentOptionInt("CustomPageWidth", widthTenths) != S_OK ||
        manager->GetCurrentOptionInt("CustomPageLength", lengthTenths) != S_OK)
        return false;
    width = TenthsMmToMicrons(widthTenths);
    length = TenthsMmToMicrons(lengthTenths);
    return true;
}

// Describes the paper by number, length and width, then marks the size fields as valid and the
// form name as not, so an older name does not compete. MatchesDevmode compares these three values
// with the same conversion, which is how a local form stored here is found again.
HRESULT CFeature_PaperSize::SetDevmodeCustomSize(DEVMODEW* devmode, DWORD devmodeSize,
                                                 int32_t width, int32_t length)
{
    CDeviceModel* model = PublicModel();
    if (model != nullptr) {
        (void)SetPublicField(devmode, devmodeSize, "dmPaperSize",
                             static_cast<int32_t>(kLocalFormNumber));
        (void)SetPublicField(devmode, devmodeSize, "PaperLength", MicronsToTenthsMm(length));
        (void)SetPublicField(devmode, devmodeSize, "PaperWidth", MicronsToTenthsMm(width));
    }
    (void)ModifyDevmodeFields(model, devmode, devmodeSize, kDmPaperSizeFields, true);
    (void)ModifyDevmodeFields(model, devmode, devmodeSize, kDmFormNameBit, false);
    return S_OK;
}

// --- Custom size ---

bool CFeature_PaperSize::PrepareCustomSize()
{
    // The size has to be loaded first, and the area is not computed when that fails.
    return LoadCustomSize() && ComputeCustomSizeArea();
}

bool CFeature_PaperSize::LoadCustomSize()
{
    IDeviceModelMgr* manager = Manager();
    if (manager == nullptr)
        return false;
    // While rendering, the size comes from the DEVMODE; in the other modes it comes from the
    // custom page settings.
    return manager->GetInitMode() != kInitModeRender
               ? GetCustomPageSize(m_customWidth, m_customLength)
               : GetDevmodeCustomSize(m_customWidth, m_customLength);
}

bool CFeature_PaperSize::ComputeCustomFormArea(FormEntry&)
{
    return true;
}

bool CFeature_PaperSize::ComputeSizeArea(FormEntry&)
{
    return true;
}

bool CFeature_PaperSize::ApplyNoMargins(FormEntry&)
{
    return true;
}

bool CFeature_PaperSize::ApplySpecifiedMargins(FormEntry&)
{
    return true;
}

// --- Attributes ---

HRESULT CFeature_PaperSize::AnswerText(const std::u16string& text, DWORD* type, const BYTE** data,
                                       DWORD* size)
{
    // The text is kept in a member so that the pointer handed out stays good until the next text
    // answer replaces it. The size is in bytes without the terminating null: "A4" answers 4.
    m_textAnswer = text;
    return Answer(kADT_UNICODE, m_textAnswer.c_str(),
                  static_cast<DWORD>(m_textAnswer.size() * sizeof(char16_t)), type, data, size);
}

// The answer is kept after the first call that has a manager; without one nothing is remembered
// and the question is asked again later. Paper types show only if the feature can be read and is
// not hidden.
bool CFeature_PaperSize::ArePaperTypesShown()
{
    if (m_paperTypeKnown)
        return m_paperTypeShown;
    IDeviceModelMgr* manager = Manager();
    if (manager == nullptr)
        return m_paperTypeShown;
    std::string value;
    m_paperTypeShown = manager->GetCurrentOptionString("PaperType_CustomForm", value) == S_OK &&
                       !manager->IsFeatureHidden("PaperType_CustomForm");
    m_paperTypeKnown = true;
    return m_paperTypeShown;
}

// Expects a name that DeviceSpecificName knows. For "ModelSpecific" the device attribute is tried
// first, and an option that lacks it falls back to the plain one.
HRESULT CFeature_PaperSize::AnswerPrintableAttribute(const char* option, const char* name,
                                                     DWORD* type, const BYTE** data, DWORD* size,
                                                     LANGID language)
{
    std::string areaType;
    if (Manager() != nullptr &&
        Manager()->GetCurrentOptionString("PrintableAreaType", areaType) == S_OK &&
        areaType == "ModelSpecific") {
        const HRESULT status = CFeature_PlugIn::GetOptionAttribute(option, DeviceSpecificName(name),
                                                                   type, data, size, language);
        if (SUCCEEDED(status))
            return status;
    }
    return CFeature_PlugIn::GetOptionAttribute(option, name, type, data, size, language);
}

HRESULT CFeature_PaperSize::GetOptionAttribute(const char* option, const char* name, DWORD* type,
                                               const BYTE** data, DWORD* size, LANGID language)
{
    if (name == nullptr || option == nullptr)
        return CFeature_PlugIn::GetOptionAttribute(option, name, type, data, size, language);
    const std::string key = option;
    const bool specifySize = key == kSpecifySize;
    IDeviceModelMgr* manager = Manager();

    // The entry is looked up in the user's language only to learn its kind. Sizes and the custom
    // size take their name from the base class in baseLanguage, while common and local forms
    // answer their own display name whatever the language.
    const auto displayNameBase = [&](LANGID baseLanguage) -> HRESULT {
        const FormEntry* entry = FindEntry(key, 0);
        if (entry == nullptr)
            return E_FAIL;
        if (entry->kind == kFormKindDescription || entry->kind == kFormKindCustomSize)
            return CFeature_PlugIn::GetOptionAttribute(option, "DisplayName", type, data, size,
                                                       baseLanguage);
        if (entry->kind == kFormKindCommon || entry->kind == kFormKindLocal)
            return AnswerText(entry->displayName, type, data, size);
        return E_FAIL;
    };

    if (Equal(name, "DisplayName")) {
        // With emulation on, sizes and common forms answer their form name instead. Local forms
        // and the custom size go on to the ordinary display name.
        if (manager != nullptr && manager->IsDevmodeEmulationOn()) {
            const FormEntry* entry = FindEntry(key, 0);
            if (entry == nullptr)
                return E_FAIL;
            if (entry->kind == kFormKindDescription || entry->kind == kFormKindCommon)
                return AnswerText(entry->formName, type, data, size);
        }
        return displayNameBase(language);
    }
    if (Equal(name, "DisplayNameBase"))
        return displayNameBase(0);
    if (Equal(name, "PaperDimension")) {
        const FormEntry* entry = FindEntry(key, 0);
        if (entry == nullptr)
            return E_FAIL;
        // A listed entry carries its own size. The custom size has none in the list, so it is
        // loaded afresh on each request. Width comes first in the answer.
        if (!specifySize) {
            m_sizeAnswer[0] = entry->width;
            m_sizeAnswer[1] = entry->length;
        } else if (PrepareCustomSize()) {
            m_sizeAnswer[0] = m_customWidth;
            m_sizeAnswer[1] = m_customLength;
        } else {
            return E_FAIL;
        }
        return Answer(kADT_SIZE, m_sizeAnswer, sizeof(m_sizeAnswer), type, data, size);
    }
    if (Equal(name, "ImageableArea")) {
        const FormEntry* entry = FindEntry(key, 0);
        if (entry == nullptr)
            return E_FAIL;
        if (specifySize) {
            if (!PrepareCustomSize())
                return E_FAIL;
            m_areaAnswer = m_customArea;
        } else {
            // Worked on a copy: the margin reads go through other features, which may rebuild
            // the custom-form list under the entry.
            FormEntry work = *entry;
            if (work.kind != kFormKindDescription)
                (void)ComputeCustomFormArea(work);
            else
                (void)ComputeSizeArea(work);
            (void)ApplyNoMargins(work);
            (void)ApplySpecifiedMargins(work);
            // Looked up again, since the earlier pointer may no longer be valid. If the entry has
            // gone, the area is still answered from the copy and just not kept.
            if (FormEntry* stored = FindEntry(key, 0))
                stored->area = work.area;
            m_areaAnswer = work.area;
        }
        return Answer(kADT_RECT, m_areaAnswer.data(), sizeof(m_areaAnswer), type, data, size);
    }
    if (Equal(name, "FormID")) {
        const FormEntry* entry = FindEntry(key, 0);
        if (entry == nullptr)
            return E_FAIL;
        // Copied into a member so that the answer survives a rebuild of the list the entry lives
        // in.
        m_numberAnswer = entry->formNumber;
        return Answer(kADT_DWORD, &m_numberAnswer, sizeof(m_numberAnswer), type, data, size);
    }
    if (Equal(name, "FormType")) {
        const FormEntry* entry = FindEntry(key, 0);
        if (entry == nullptr)
            return E_FAIL;
        m_kindAnswer = static_cast<int32_t>(entry->kind);
        return Answer(kADT_INT, &m_kindAnswer, sizeof(m_kindAnswer), type, data, size);
    }
    if (Equal(name, "FormName")) {
        // The requested language goes into the lookup here, where the other attributes use the
        // user's. Any other language makes FindEntry build the list for all languages.
        const FormEntry* entry = FindEntry(key, language);
        if (entry == nullptr)
            return E_FAIL;
        return AnswerText(entry->formName, type, data, size);
    }
    if (Equal(name, "FormPaperType")) {
        // Zero is the answer while paper types are not shown, and the option is then not even
        // looked up, so an unknown one does not fail.
        m_numberAnswer = 0;
        if (ArePaperTypesShown()) {
            const FormEntry* entry = FindEntry(key, 0);
            if (entry == nullptr)
                return E_FAIL;
            m_numberAnswer = entry->paperType;
            std::string paperType;
            // The custom size can take its type from a setting: "EndopeningEnvelope" gives 1 and
            // "SideopeningEnvelope" gives 2. Any other value, or a failed read, leaves the entry's
            // own type.
            if (specifySize && manager != nullptr &&
                manager->GetCurrentOptionString("PaperType_CustomForm_For_SpecifySize",
                                                paperType) == S_OK) {
                if (paperType == "EndopeningEnvelope")
                    m_numberAnswer = 1;
                else if (paperType == "SideopeningEnvelope")
                    m_numberAnswer = 2;
            }
        }
        return Answer(kADT_DWORD, &m_numberAnswer, sizeof(m_numberAnswer), type, data, size);
    }
    if (DeviceSpecificName(name) != nullptr)
        return AnswerPrintableAttribute(option, name, type, data, size, language);
    return CFeature_PlugIn::GetOptionAttribute(option, name, type, data, size, language);
}

// --- Shared helpers ---

bool GetCustomSizeLimits(IDeviceModelMgr* manager, int32_t& maxWidth, int32_t& minWidth,
                         int32_t& maxLength, int32_t& minLength)
{
    if (manager == nullptr)
        return false;
    const auto read = [&](const char* feature, const char* attribute, int32_t& out) {
        std::vector<std::string> values;
        if (manager->GetFeatureAttribute(feature, attribute, values) != S_OK || values.empty())
            return false;
        // Only the first value of the attribute counts, and it is converted so that the limits can
        // be compared directly with the width and length of an entry.
        out = TenthsMmToMicrons(ReadLeadingDecimal(values.front()));
        return true;
    };
    // Reading stops at the first failure, and limits read before it are already written. The
    // outputs are valid only when the result is true, which is why AppendLimitedGroup reads into a
    // local.
    return read("CustomPageLength", "*MaxValue:", maxLength) &&
           read("CustomPageLength", "*MinValue:", minLength) &&
           read("CustomPageWidth", "*MaxValue:", maxWidth) &&
           read("CustomPageWidth", "*MinValue:", minWidth);
}

// Reads the whole field mask, changes the given bits and writes it back, so the other bits keep
// their values. If the mask cannot be read nothing is written, since a guess would lose those
// bits.
HRESULT ModifyDevmodeFields(CDeviceModel* publicModel, DEVMODEW* devmode, DWORD devmodeSize,
                            DWORD bits, bool set)
{
    const char* text = nullptr;
    if (publicModel == nullptr ||
        publicModel->GetCurrentOptionEx(devmode, devmodeSize, "DMFields", &text) != S_OK ||
        text == nullptr)
        return E_FAIL;
    DWORD fields = static_cast<DWORD>(ReadLeadingDecimal(text));
    // With a mask of 7 and bits 2, setting leaves 7 and clearing gives 5. Clearing a bit that is
    // not set changes nothing.
    fields = set ? (fields | bits) : (fields & ~bits);
    // Written as a signed 32-bit number, so a mask with the top bit set becomes negative text:
    // 0x80000000 is written as "-2147483648".
    const std::string written = std::to_string(static_cast<int32_t>(fields));
    const PRINT_FEATURE_OPTION pair{"DMFields", written.c_str()};
    DWORD result = 0;
    return publicModel->SetCurrentOptionInDevmode(devmode, devmodeSize, &pair, &result);
}

} // namespace Qvpf
