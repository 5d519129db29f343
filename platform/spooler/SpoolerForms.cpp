// The forms database: the built-in forms and the forms added on the machine.
#include "platform/WinSpool.h"

#include <atomic>
#include <iterator>
#include <optional>

#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuSpooler.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/registry/internal/RegistryStore.h"
#include "platform/spooler/internal/BuiltinForms.h"
#include "platform/spooler/internal/InfoPacker.h"
#include "platform/spooler/internal/SpoolerStore.h"

using QvPlatform::CHiveEdit;
using QvPlatform::CHiveKey;
using QvPlatform::CHiveValue;
using QvPlatform::CInfoPacker;

namespace {

// An added form is a REG_BINARY value of the forms key named after the form: seven 32-bit
// little-endian numbers, width, height, area left, top, right, bottom, and the flags.
constexpr size_t kFormRecordSize = 7 * 4;

// The forms database is a key of every installed system, even before a form is added (its
// last-write time dates the forms).
[[maybe_unused]] const bool kFormsKeySeeded =
    (QvPlatform::AddMachineSeedKey(QvPlatform::kFormsKey), true);

// One added form in memory, between the caller's FORM_INFO_1W and the stored record. Decode,
// AddFormW and SetFormW fill it by position, so the order of the fields must match their
// initializer lists.
struct CForm
{
    std::u16string name;
    DWORD flags = FORM_USER;
    SIZEL size = {};
    RECTL area = {};
};

// Sets the last error and yields FALSE, so that an entry point can end with one return statement.
BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// Writes each number byte by byte, lowest first, so the record doesn't depend on the byte order of
// the host. A width of 210000 (0x00033450) becomes 50 34 03 00. Seven numbers give 28 bytes, the
// only length Decode accepts; the order here must stay the order Decode reads.
std::vector<BYTE> Encode(const CForm& form)
{
    const LONG numbers[] = {form.size.cx,
                            form.size.cy,
                            form.area.left,
                            form.area.top,
                            form.area.right,
                            form.area.bottom,
                            static_cast<LONG>(form.flags)};
    std::vector<BYTE> data;
    for (LONG n : numbers)
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<BYTE>((static_cast<DWORD>(n) >> (8 * i)) & 0xFF));
    return data;
}

// The reverse of Encode. A value of another type or length yields nothing, so it is skipped in
// listings and counts as an unknown form for SetFormW and DeleteFormW. The form's name is the
// value's name, as the record doesn't hold it.
std::optional<CForm> Decode(const CHiveValue& value)
{
    if (value.type != REG_BINARY || value.data.size() != kFormRecordSize)
        return std::nullopt;
    LONG n[7];
    for (int k = 0; k < 7; ++k) {
        DWORD v = 0;
        // Byte i of number k lies at offset 4 * k + i, so the flags, number 6, are bytes 24 to 27.
        // The bytes are joined as unsigned so that shifting into the top bit is well defined.
        for (int i = 0; i < 4; ++i)
            v |= static_cast<DWORD>(value.data[4 * k + i]) << (8 * i);
        n[k] = static_cast<LONG>(v);
    }
    return CForm{value.name, static_cast<DWORD>(n[6]), {n[0], n[1]}, {n[2], n[3], n[4], n[5]}};
}

// A form's record, its name packed behind the records.
void PackForm(FORM_INFO_1W& r, CInfoPacker& pack, DWORD flags, std::u16string_view name,
              const SIZEL& size, const RECTL& area)
{
    r.Flags = flags;
    r.pName = pack.String(name);
    r.Size = size;
    r.ImageableArea = area;
}

void PackForm(FORM_INFO_1W& r, CInfoPacker& pack, const CForm& f)
{
    PackForm(r, pack, f.flags, f.name, f.size, f.area);
}

// A built-in form's record, from its table without a copy: the whole sheet is its imageable area.
void PackForm(FORM_INFO_1W& r, CInfoPacker& pack, const QvPlatform::CBuiltinForm& f)
{
    PackForm(r, pack, FORM_BUILTIN, f.name, {f.width, f.height}, {0, 0, f.width, f.height});
}

// The added forms in the order they were added.
std::vector<CForm> AddedForms()
{
    // Reads the key anew on each call, so a change shows in the next listing or lookup. When the
    // key can't be read the list is empty, and the callers go on with the built-in forms alone.
    std::vector<CForm> forms;
    std::vector<CHiveValue> values;
    if (QvPlatform::ReadRegValues(*QvPlatform::MachineHive(), QvPlatform::kFormsKey, values) ==
        ERROR_SUCCESS)
        for (const CHiveValue& v : values)
            if (auto form = Decode(v))
                forms.push_back(std::move(*form));
    return forms;
}

// The built-in form of the name, which is looked for before the added ones; null when none is.
const QvPlatform::CBuiltinForm* FindBuiltinForm(std::u16string_view name)
{
    // The result points into the constant table, not at a copy, so it stays valid after the call.
    // Case is ignored: "letter" finds "Letter".
    for (const auto& f : QvPlatform::BuiltinForms())
        if (QvPlatform::EqualsNoCase(f.name, name))
            return &f;
    return nullptr;
}

// The first added form of the name.
std::optional<CForm> FindAddedForm(std::u16string_view name)
{
    // The list is a temporary that lives until the loop ends, so the match is moved out of it and
    // returned by value.
    for (CForm& form : AddedForms())
        if (QvPlatform::EqualsNoCase(form.name, name))
            return std::move(form);
    return std::nullopt;
}

// Guards the three functions that change forms: a built-in name can't be added again, changed or
// deleted, however its letters are cased.
bool IsBuiltin(std::u16string_view name)
{
    for (const auto& f : QvPlatform::BuiltinForms())
        if (QvPlatform::EqualsNoCase(f.name, name))
            return true;
    return false;
}

// Any open handle of the spooler serves the forms: a printer's or the print server's.
DWORD CheckHandle(HANDLE hPrinter)
{
    auto handle = QvPlatform::FindPrinterHandle(hPrinter);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    // A print server handle stands for no single printer, so there is no printer to look up and it
    // is accepted at once.
    if (handle->server)
        return ERROR_SUCCESS;
    // OpenedPrinter needs both objects to fill, but only its error code matters here.
    std::shared_ptr<QvPlatform::CPrinterHandle> object;
    QvPlatform::CPrinterRecord printer;
    return QvPlatform::OpenedPrinter(hPrinter, object, printer);
}

// The access mode shared by CheckChange and SetFormsAccess. It is made on first use, starts as
// ByRights and goes back to ByRights on a machine reset. It is atomic because calls on several
// threads may read it while another sets it.
std::atomic<QvEmu::EFormsAccess>& FormsAccess()
{
    static QvPlatform::NoDestructor<std::atomic<QvEmu::EFormsAccess>> access(
        QvPlatform::kSetUp,
        [](std::atomic<QvEmu::EFormsAccess>* a) {
            QvPlatform::OnMachineReset([a] { a->store(QvEmu::EFormsAccess::ByRights); });
        },
        QvEmu::EFormsAccess::ByRights);
    return *access;
}

// Tells CheckChange which call is asking; it makes a difference only in the AddNotChange mode.
enum class EFormChange
{
    Add,
    Set,
    Delete
};

// The checks shared by the calls that change forms, in the order handle, level, access. The
// callers look at their pointers and names only afterwards, so a bad handle is reported ahead of a
// null form.
DWORD CheckChange(HANDLE hPrinter, DWORD level, EFormChange change)
{
    if (const DWORD error = CheckHandle(hPrinter))
        return error;
    if (level != 1)
        return ERROR_INVALID_LEVEL;
    // In this mode the user's rights are not asked: adding and deleting succeed for everyone, and
    // only setting is refused, even for an administrator.
    if (FormsAccess().load() == QvEmu::EFormsAccess::AddNotChange)
        return change == EFormChange::Set ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
    return QvPlatform::IsAdministrator() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// The sheet must have a positive size and the imageable area must lie within it. Edges may touch:
// on a sheet of 210000 by 297000 an area of 0, 0, 210000, 297000 passes, while a right edge of
// 210001 is refused. An area of no width passes too, as left may equal right.
DWORD CheckSize(const FORM_INFO_1W& info)
{
    const RECTL& a = info.ImageableArea;
    if (info.Size.cx <= 0 || info.Size.cy <= 0 || a.left < 0 || a.top < 0 || a.left > a.right ||
        a.top > a.bottom || a.right > info.Size.cx || a.bottom > info.Size.cy)
        return ERROR_INVALID_FORM_SIZE;
    return ERROR_SUCCESS;
}

// Runs a change of the forms key in one save.
DWORD ChangeForms(const std::function<LONG(CHiveEdit&, CHiveKey&)>& change)
{
    std::vector<std::u16string> path;
    (void)QvPlatform::SplitKeyPath(QvPlatform::kFormsKey, path);
    // The change runs inside the Write call, so what it looks up and what it stores belong to the
    // same edit. The error code it returns is what the callers expect back.
    return static_cast<DWORD>(QvPlatform::MachineHive()->Write([&](CHiveEdit& edit) -> LONG {
        CHiveKey* key = &edit.Root();
        for (const auto& name : path) {
            CHiveKey* sub = key->FindSubKey(name);
            // Walks down from the root and creates each missing key on the way, so the change is
            // handed a key even when the forms key doesn't exist yet.
            key = sub ? sub : &edit.AddSubKey(*key, name, false);
        }
        return change(edit, *key);
    }));
}

} // namespace

extern "C" {

// Lists the built-in and added forms as one run of records. An index below the table's size picks
// a built-in form, and the rest count on into the added ones: with 118 built-in forms, index 118
// is the first added form.
BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                       LPDWORD pcReturned)
{
    const QvPlatform::CHiveCallScope oneCheck; // its reads share one check of the hive
    if (pcbNeeded == nullptr || pcReturned == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    if (const DWORD error = CheckHandle(hPrinter))
        return Fail(error);
    if (Level != 1)
        return Fail(ERROR_INVALID_LEVEL);
    // The built-in forms, then the added ones in the order they were added; the built-in ones
    // are packed from their table without a copy of each.
    const auto builtins = QvPlatform::BuiltinForms();
    // Kept in a local list because the count and the packing must come from the same reading of
    // the key.
    const std::vector<CForm> added = AddedForms();
    const size_t count = builtins.size() + added.size();
    const DWORD error = QvPlatform::PackRecords<FORM_INFO_1W>(
        count,
        [&](size_t i, FORM_INFO_1W& r, CInfoPacker& pack) {
            if (i < builtins.size())
                PackForm(r, pack, builtins[i]);
            else
                PackForm(r, pack, added[i - builtins.size()]);
        },
        pForm, cbBuf, pcbNeeded);
    // The returned count stays at the 0 set above when packing fails, for example because the
    // buffer is too small.
    if (error != ERROR_SUCCESS)
        return Fail(error);
    *pcReturned = static_cast<DWORD>(count);
    return TRUE;
}

BOOL WINAPI GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf,
                     LPDWORD pcbNeeded)
{
    if (pcbNeeded == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    if (const DWORD error = CheckHandle(hPrinter))
        return Fail(error);
    if (Level != 1)
        return Fail(ERROR_INVALID_LEVEL);
    const std::u16string_view name = QvPlatform::ArgText(pFormName);
    const QvPlatform::CBuiltinForm* builtin = FindBuiltinForm(name);
    // The registry is read only when the table has no such name, so a stored value that shares a
    // built-in form's name can't hide it.
    const std::optional<CForm> added = builtin ? std::nullopt : FindAddedForm(name);
    if (!builtin && !added)
        return Fail(ERROR_INVALID_FORM_NAME);
    const DWORD error = QvPlatform::PackRecords<FORM_INFO_1W>(
        1,
        [&](size_t, FORM_INFO_1W& r, CInfoPacker& pack) {
            if (builtin)
                PackForm(r, pack, *builtin);
            else
                PackForm(r, pack, *added);
        },
        pForm, cbBuf, pcbNeeded);
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

// Checks the arguments first and opens the hive for writing last, so a refused form causes no
// write.
BOOL WINAPI AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm)
{
    if (const DWORD error = CheckChange(hPrinter, Level, EFormChange::Add))
        return Fail(error);
    if (pForm == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    const auto& info = *reinterpret_cast<const FORM_INFO_1W*>(pForm);
    // The name becomes the name of a registry value, where an empty one would mean the key's
    // default value.
    if (info.pName == nullptr || *info.pName == 0)
        return Fail(ERROR_INVALID_FORM_NAME);
    // A caller can't pass a form off as built in: FORM_BUILTIN is refused here and set only when
    // the table's forms are packed.
    if (info.Flags != FORM_USER && info.Flags != FORM_PRINTER)
        return Fail(ERROR_INVALID_PARAMETER);
    if (const DWORD error = CheckSize(info))
        return Fail(error);
    const CForm form{info.pName, info.Flags, info.Size, info.ImageableArea};
    if (IsBuiltin(form.name))
        return Fail(ERROR_FILE_EXISTS);
    const DWORD error = ChangeForms([&](CHiveEdit& edit, CHiveKey& key) -> LONG {
        // Looked up within the same edit as the store, so no other writer can add the name in
        // between. Any value of that name counts, even one that Decode would not take for a form.
        if (key.FindValue(form.name) != nullptr)
            return ERROR_FILE_EXISTS;
        edit.SetValue(key, form.name, REG_BINARY, Encode(form));
        return ERROR_SUCCESS;
    });
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

// Replaces the size and area of an added form. The name and flags in the caller's structure are
// not used; the form is chosen by pFormName alone.
BOOL WINAPI SetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm)
{
    if (const DWORD error = CheckChange(hPrinter, Level, EFormChange::Set))
        return Fail(error);
    if (pForm == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    const std::u16string_view name = QvPlatform::ArgText(pFormName);
    if (IsBuiltin(name))
        return Fail(ERROR_INVALID_PARAMETER);
    const auto& info = *reinterpret_cast<const FORM_INFO_1W*>(pForm);
    if (const DWORD error = CheckSize(info))
        return Fail(error);
    const DWORD error = ChangeForms([&](CHiveEdit& edit, CHiveKey& key) -> LONG {
        const CHiveValue* value = key.FindValue(name);
        // A decoded copy, so the old name and flags don't depend on the value that SetValue is
        // about to replace.
        const auto old = value ? Decode(*value) : std::nullopt;
        if (!old)
            return ERROR_INVALID_FORM_NAME;
        // The form keeps its name and whether it is a user's or a printer's form.
        const CForm form{old->name, old->flags, info.Size, info.ImageableArea};
        // Stored under the name as it was first spelled, not as this caller spelled it.
        edit.SetValue(key, form.name, REG_BINARY, Encode(form));
        return ERROR_SUCCESS;
    });
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

BOOL WINAPI DeleteFormW(HANDLE hPrinter, LPWSTR pFormName)
{
    // This call takes no level, so it passes 1, the one level CheckChange accepts.
    if (const DWORD error = CheckChange(hPrinter, 1, EFormChange::Delete))
        return Fail(error);
    const std::u16string_view name = QvPlatform::ArgText(pFormName);
    if (IsBuiltin(name))
        return Fail(ERROR_INVALID_PARAMETER);
    const DWORD error = ChangeForms([&](CHiveEdit& edit, CHiveKey& key) -> LONG {
        const CHiveValue* value = key.FindValue(name);
        // A value that is not a form record is reported as an unknown form and left in the key.
        if (value == nullptr || !Decode(*value))
            return ERROR_INVALID_FORM_NAME;
        return edit.RemoveValue(key, name) ? ERROR_SUCCESS : ERROR_INVALID_FORM_NAME;
    });
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

} // extern "C"

// Affects the next call that changes forms; listing and reading forms don't look at the mode. It
// holds until it is set again or the machine is reset.
void QvEmu::SetFormsAccess(EFormsAccess access)
{
    FormsAccess().store(access);
}
