// The fax library proxy.
#include "ui/fax/CDFaxHandlerProxy.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/description/CDXDAccess.h"
#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/description/SharedFormFolder.h"
#include "core/interfaces/IDataMgr.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/storage/CCurrentUserRegAccess.h"
#include "core/util/FileHelpers.h"
#include "core/util/LanguageHelpers.h"
#include "core/util/TextConvert.h"
#include "ui/printer/CSystemUIInfo.h"
#include "ui/settings/UiQueries.h"
#include "platform/WinFile.h"
#include "platform/WinModule.h"

namespace Qvpf {

namespace {

// Loads the fax library that the device description names and runs its dialogs for the driver UI.
// The constructor loads the layout resources and then the library; the entry points found there
// stay in the binding for the life of the proxy. Each start call and the phonebook first pass the
// help file through SetHelp, whose non-zero answer also proves that the binding is loaded. They
// then prepare the phonebook folder and its registry key, build the option word from the current
// settings and call the library. A start call's text buffer carries the key in and the destination
// text out, which ReadFaxStartAnswer turns into a result.
constexpr UINT kPhonebookKeyString = 20835;
constexpr UINT kPhonebookFolderString = 26107;

// A missing export gives null, so callers test the pointer before they use it. The cast goes
// through void (*)() because GCC's function-cast warning accepts that type as a match for any
// other.
template <class F>
F ProcOf(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

HMODULE LoadBeside(const std::u16string& path)
{
    // The limit counts the closing NUL: 259 characters still load, 260 do not.
    if (path.size() >= kFaxLibraryPathChars)
        return nullptr;
    // With this flag Windows looks for the DLL's own dependencies in the DLL's folder instead of
    // the host program's. It is meant for full paths, which is why callers put a folder in front
    // of the name.
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The layout resource DLL of the description: its suffixed name first, then the plain one.
HMODULE LoadLayoutResources(const CDeviceDescription_PlugIn* description)
{
    if (description == nullptr)
        return nullptr;
    const CDXDAccess access(description);
    DxdNodeRef feature;
    DxdNodeRef option;
    std::string names;
    if (!access.FindNode(nullptr, "*Feature:", "RESDLL", feature) ||
        !access.FindNode(&feature, "*Option:", "LayoutRes", option) ||
        !access.GetValueOf(&option, "*Name:", 0, names))
        return nullptr;
    // The value may be a comma-separated list, of which the first entry counts: "a.dll,b.dll"
    // gives "a.dll". Without a comma, find returns npos and substr keeps the whole text.
    const std::u16string name = Utf8ToWide(names.substr(0, names.find(',')));
    if (!IsBareFileName(name))
        return nullptr;
    // The name is joined straight to the folder, so the folder has to bring its own trailing
    // separator.
    const std::u16string folder = description->GetBaseDirectory();
    if (HMODULE module = LoadBeside(folder + AddLanguageSuffixToFileName(name, 0)))
        return module;
    return LoadBeside(folder + name);
}

// A keyword the description lacks gives an empty string, so the c_str() of the result is still a
// valid pointer to a NUL.
std::u16string WideValue(IDataMgr& data, const char* keyword)
{
    std::string value;
    if (data.GetDescriptionValue(keyword, value) != S_OK)
        return {};
    return Utf8ToWide(value);
}

} // namespace

// An answer other than 0 or 1 is only passed on, with no text and no cancel flag. The default
// result also has answer 0 but leaves the flag false, so callers can tell a user's cancel from a
// call that was not made.
FaxStartResult ReadFaxStartAnswer(int32_t answer, std::string& buffer)
{
    FaxStartResult result;
    result.answer = answer;
    if (answer == 0)
        result.cancelled = true;
    if (answer == 1 && !buffer.empty()) {
        // assign reads up to a NUL, so one is forced into the last byte in case the library filled
        // the whole buffer. In a buffer of 25712 bytes that is index 25711.
        buffer.back() = '\0';
        result.text.assign(buffer.c_str());
    }
    return result;
}

CDFaxHandlerProxy::CDFaxHandlerProxy(CSystemUIInfo& info, IDataMgr& data)
    : m_info(info), m_data(data), m_binding(new (std::nothrow) FaxLibraryBinding)
{
    // Load's answer is dropped because a failure shows up in IsLoaded, which stays false when the
    // allocation or any step of the load fails.
    if (m_binding != nullptr)
        (void)Load();
}

CDFaxHandlerProxy::~CDFaxHandlerProxy()
{
    // The library goes before the resources it was shown.
    if (m_binding != nullptr)
        m_binding->library.Reset();
}

// Runs once, from the constructor, and needs a non-null m_binding. The flag `loaded` is set last,
// so after an early return every entry point is treated as absent, even if the layout resources
// did load.
bool CDFaxHandlerProxy::Load()
{
    const std::u16string folder = OwnModuleFolder();
    std::string value;
    if (folder.empty() || m_data.GetDescriptionValue("*DFaxDLL:", value) != S_OK)
        return false;
    const std::u16string name = Utf8ToWide(value);
    // The library sits beside the plug-in; a path that does not fit its buffer loads nothing.
    const std::u16string path = folder + name;
    if (name.empty() || path.size() >= kFaxLibraryPathChars)
        return false;
    const IDeviceModelMgr* model = m_data.GetDeviceModelMgr();
    // The layout resources are a precondition for the library: without them it is not loaded at
    // all, so a loaded binding always has a layout module to pass on.
    m_binding->layoutResources.Reset(
        LoadLayoutResources(model != nullptr ? model->GetDeviceDescription() : nullptr));
    if (!m_binding->layoutResources)
        return false;
    m_binding->library.Reset(LoadBeside(path));
    if (!m_binding->library)
        return false;
    const HMODULE library = m_binding->library.Get();
    FaxLibraryBinding& b = *m_binding;
    b.setHelpFax = ProcOf<FaxLibraryBinding::SetHelpProc>(library, "SetHelpFax");
    b.uiPhonebook = ProcOf<FaxLibraryBinding::PhonebookProc>(library, "uiPhonebook");
    b.uiPhonebookEx = ProcOf<FaxLibraryBinding::PhonebookProc>(library, "uiPhonebookEx");
    b.startDocFax = ProcOf<FaxLibraryBinding::StartProc>(library, "StartDocFax");
    b.startDocFaxEx = ProcOf<FaxLibraryBinding::StartExProc>(library, "StartDocFaxEx");
    b.startDocFaxEx3 = ProcOf<FaxLibraryBinding::StartEx3Proc>(library, "StartDocFaxEx3");
    b.freeAllocatedMemory = ProcOf<FaxLibraryBinding::FreeProc>(library, "FreeAllocatedMemory_Fax");
    b.loaded = 1;
    return true;
}

bool CDFaxHandlerProxy::HasStartDocFaxEx3() const
{
    return IsLoaded() && m_binding->startDocFaxEx3 != nullptr;
}

// Tests the binding but not `loaded`, so the module can be returned even when the library itself
// failed to load.
HMODULE CDFaxHandlerProxy::LayoutResources() const
{
    return m_binding != nullptr ? m_binding->layoutResources.Get() : nullptr;
}

// Serves as the gate for the start calls and Phonebook. Those read m_binding without a null test
// of their own, which holds only because a missing binding makes this return 0 first.
int32_t CDFaxHandlerProxy::SetHelp()
{
    if (!IsLoaded() || m_binding->setHelpFax == nullptr)
        return 0;
    std::u16string help;
    if (!m_info.GetHelpFile(help) || help.empty())
        return 0;
    const std::string ansi = WideToAnsi(help);
    return m_binding->setHelpFax(ansi.c_str());
}

bool CDFaxHandlerProxy::SettingIs(const char* feature, const char* value)
{
    return SettingEquals(m_data, feature, value);
}

uint32_t CDFaxHandlerProxy::GetOptionFlags()
{
    // Two bits are set whatever the settings say, so the word is never below 0x100020. With
    // "PDLKind" at "PS" and nothing else on, it is 0x100030.
    uint32_t flags = FaxOption::kAlways | FaxOption::kAlsoAlways;
    if (SettingIs("PhonebookExpansion", "True"))
        flags |= FaxOption::kPhonebookExpansion;
    if (SettingIs("PDLKind", "PS"))
        flags |= FaxOption::kPostScript;
    if (SettingIs("ReentryFaxAddress", "On"))
        flags |= FaxOption::kReentry;
    if (SettingIs("RestrictMultiaddressSend", "On"))
        flags |= FaxOption::kRestrictMultiaddress;
    if (SettingIs("AddressSpecifyingMethod", "MachineAddressbook"))
        flags |= FaxOption::kMachineAddressbook;
    if (SettingIs("AddressSpecifyingMethod", "Addressbook"))
        flags |= FaxOption::kAddressbook;
    if (IsPjlUtf8OnUi(m_data))
        flags |= FaxOption::kPjlUtf8;
    if (SettingIs("pfsst_DMP", "DMP_XII"))
        flags |= FaxOption::kDmpXii;
    return flags;
}

uint32_t CDFaxHandlerProxy::GetOptionFlagsEx()
{
    // Extends the base word: 0x100020 becomes 0x100024, and 0x10002C when the description's
    // default paper is Letter. The paper test reads the default option and not the user's current
    // choice.
    uint32_t flags = GetOptionFlags() | FaxOption::kExtended;
    std::vector<std::string> defaults;
    if (m_data.GetFeatureAttribute("PaperSize", "DefaultOption", defaults) == S_OK &&
        !defaults.empty() && defaults[0] == "Letter")
        flags |= FaxOption::kLetterDefault;
    return flags;
}

int32_t CDFaxHandlerProxy::GetAddressLimit()
{
    std::string value;
    if (m_data.GetSetting("PhonebookAddressMax", value) != S_OK)
        return 0;
    char* end = nullptr;
    const long long limit = std::strtoll(value.c_str(), &end, 10);
    // Text without leading digits leaves `end` at the start and counts as no limit. "2000" gives 0
    // and "2001" gives 2001. A number too large for long long is clamped by strtoll and then fails
    // the INT32_MAX test.
    if (end == value.c_str() || limit <= kFaxAddressLimitFloor || limit > INT32_MAX)
        return 0;
    return static_cast<int32_t>(limit);
}

// Has side effects on each call: it creates the folder and writes the registry value. The folder
// comes first, so the key never points to one that could not be made.
std::u16string CDFaxHandlerProxy::GetPhonebookKey()
{
    const IDeviceModelMgr* model = m_data.GetDeviceModelMgr();
    SharedFolderSpec spec;
    spec.handler = m_data.GetResourceHandler();
    spec.description = model != nullptr ? model->GetDeviceDescription() : nullptr;
    spec.subFolderId = kPhonebookFolderString;
    const std::u16string folder = GetSharedFormFolder(spec);
    if (folder.empty())
        return {};
    const int made = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    // The folder exists already on later calls, so that code counts as success.
    if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS)
        return {};
    std::u16string key;
    if (!m_data.LoadString(kPhonebookKeyString, key) || key.empty())
        return {};
    CCurrentUserRegAccess access(key);
    // The empty value name addresses the key's default value, where the folder path is stored.
    if (!access.WriteString(u"", folder))
        return {};
    return key;
}

bool CDFaxHandlerProxy::FillTextBuffer(const std::u16string& key, std::string& buffer) const
{
    // The buffer is cleared before the size test, so it has its full size and holds only NULs even
    // when false is returned. A key of 25711 bytes is the longest that fits, as one NUL must
    // remain.
    buffer.assign(kFaxTextBufferSize, '\0');
    const std::string ansi = WideToAnsi(key);
    if (ansi.size() >= kFaxTextBufferSize)
        return false;
    std::memcpy(buffer.data(), ansi.data(), ansi.size());
    return true;
}

FaxStartResult CDFaxHandlerProxy::StartDocFax(HWND owner)
{
    if (SetHelp() == 0 || m_binding->startDocFax == nullptr)
        return {};
    std::string buffer;
    // An empty key still asks the library, with an empty buffer.
    if (!FillTextBuffer(GetPhonebookKey(), buffer))
        buffer.assign(kFaxTextBufferSize, '\0');
    const int32_t answer = m_binding->startDocFax(0, owner, buffer.data(), GetOptionFlags());
    return ReadFaxStartAnswer(answer, buffer);
}

FaxStartResult CDFaxHandlerProxy::StartDocFaxEx(HWND owner, FaxCoverSheetData& holder)
{
    if (SetHelp() == 0 || m_binding->startDocFaxEx == nullptr)
        return {};
    std::string buffer;
    const std::u16string key = GetPhonebookKey();
    // Unlike StartDocFax, this call does not go ahead without a key.
    if (key.empty() || !FillTextBuffer(key, buffer))
        return {};
    BYTE record[kFaxAddressRecordSize] = {};
    const int32_t answer = m_binding->startDocFaxEx(0, owner, buffer.data(), GetOptionFlagsEx(),
                                                    m_info.printer, record);
    FaxStartResult result = ReadFaxStartAnswer(answer, buffer);
    // The record is filled only for an answer of 1. It is copied into `holder` before it goes to
    // the library's freeing entry, and that entry is called even when the copy failed. A failed
    // copy turns the result into answer 0 without the cancel flag.
    if (answer == 1) {
        if (!CopyFaxAddressRecord(record, holder))
            result = {};
        if (m_binding->freeAllocatedMemory != nullptr)
            (void)m_binding->freeAllocatedMemory(record);
    }
    return result;
}

FaxStartResult CDFaxHandlerProxy::StartDocFaxEx3(HWND owner, FaxCoverSheetData& holder,
                                                 bool coverSheet, bool accountingPopup)
{
    if (SetHelp() == 0 || m_binding->startDocFaxEx3 == nullptr)
        return {};
    std::string buffer;
    const std::u16string key = GetPhonebookKey();
    if (key.empty() || !FillTextBuffer(key, buffer))
        return {};
    // Stays null when no cover sheet is wanted, and the library then gets a null record pointer.
    // The trailing () zero-fills the allocated bytes.
    std::unique_ptr<BYTE[]> record;
    if (coverSheet) {
        record.reset(new (std::nothrow) BYTE[kFaxAddressRecordSize]());
        if (record == nullptr)
            return {};
    }
    // The device record's strings live for the call.
    const std::u16string sysObjectId = WideValue(m_data, "*SysObjectID:");
    const std::u16string exLibrary = WideValue(m_data, "*DFaxExDLL:");
    const std::u16string resourceLibrary = WideValue(m_data, "*AddResoDLL:");
    BYTE device[kFaxDeviceRecordSize] = {};
    device[kFaxDeviceAccountingAt] = accountingPopup ? 1 : 0;
    // Copies the pointer's own bytes, not what it points to. memcpy is used because the record is
    // a plain byte array and its offsets need not suit a pointer's alignment.
    const auto put = [&](size_t at, const void* pointer) {
        std::memcpy(device + at, &pointer, sizeof(pointer));
    };
    put(kFaxDeviceSysObjectIdAt, sysObjectId.c_str());
    put(kFaxDeviceExLibraryAt, exLibrary.c_str());
    put(kFaxDeviceResourceLibraryAt, resourceLibrary.c_str());
    put(kFaxDeviceLayoutModuleAt, m_binding->layoutResources.Get());
    const int32_t answer =
        m_binding->startDocFaxEx3(0, owner, buffer.data(), GetOptionFlagsEx(), m_info.printer,
                                  record.get(), device, GetAddressLimit());
    FaxStartResult result = ReadFaxStartAnswer(answer, buffer);
    if (answer == 1) {
        if (!CopyFaxAddressRecord(record.get(), holder))
            result = {};
        if (m_binding->freeAllocatedMemory != nullptr)
            (void)m_binding->freeAllocatedMemory(record.get());
    }
    return result;
}

void CDFaxHandlerProxy::Phonebook(HWND control)
{
    if (SetHelp() == 0)
        return;
    const std::u16string key = GetPhonebookKey();
    if (key.empty())
        return;
    const uint32_t flags = GetOptionFlagsEx();
    // The same bit that tells the library about this mode also picks the entry point. There is no
    // fallback from one to the other: if the chosen one is missing, no phonebook opens.
    const FaxLibraryBinding::PhonebookProc call =
        (flags & FaxOption::kDmpXii) != 0 ? m_binding->uiPhonebookEx : m_binding->uiPhonebook;
    if (call == nullptr)
        return;
    // Held in a local so that the pointer stays valid until the dialog call returns.
    const std::string ansi = WideToAnsi(key);
    (void)call(control, ansi.c_str(), flags);
}

} // namespace Qvpf
