// Strings and resources from the resource DLLs that a device description names.
#include "core/description/CResourceHandler.h"

#include <memory>

#include "core/description/CDXDAccess.h"
#include "core/description/CResourceAccess.h"
#include "core/description/internal/DefaultResourceDlls.h"
#include "core/util/TextConvert.h"
#include "platform/WinModule.h"

namespace Qvpf {

// Turns comma-separated DLL lists into loaded modules and takes strings or resources from the
// first DLL that can supply them. A default list is looked up in the description through
// CDXDAccess, kept in the process-wide lists returned here, and then copied into the handler that
// asked. Modules are loaded through the shared CResourceAccess, so a base directory set through
// one handler also affects the others. ResourceLock is held while a default list is filled and
// copied.
CDefaultResourceDlls& DefaultResourceDlls()
{
    static CDefaultResourceDlls lists;
    return lists;
}

namespace {

constexpr int kStringBufferSize = 8192;

// The DLL list of the RESDLL option named by the first top-level entry with the keyword.
bool FindResourceDllByKeyword(const CDXDAccess& access, const std::string& keyword,
                              std::u16string& dlls)
{
    std::string optionName;
    DxdNodeRef feature;
    DxdNodeRef option;
    std::string names;
    // Each lookup builds on the one before: the entry names the option, the RESDLL feature holds
    // that option, and the option's name is the list. A missing step ends the chain and leaves
    // `dlls` untouched.
    if (!access.GetValueOf(nullptr, keyword, 0, optionName) ||
        !access.FindNode(nullptr, "*Feature:", "RESDLL", feature) ||
        !access.FindNode(&feature, "*Option:", optionName, option) ||
        !access.GetValueOf(&option, "*Name:", 0, names))
        return false;
    dlls = Utf8ToWide(names);
    return true;
}

} // namespace

std::vector<std::u16string> SplitDllList(std::u16string_view dlls)
{
    std::vector<std::u16string> names;
    size_t start = 0;
    while (true) {
        const size_t comma = dlls.find(u',', start);
        std::u16string_view name = dlls.substr(
            start, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - start);
        while (!name.empty() && name.front() == u' ')
            name.remove_prefix(1);
        while (!name.empty() && name.back() == u' ')
            name.remove_suffix(1);
        // Empty names are kept, so "a.dll, b.dll," gives "a.dll", "b.dll" and "", and an empty
        // list gives one empty name.
        names.emplace_back(name);
        if (comma == std::u16string_view::npos)
            return names;
        start = comma + 1;
    }
}

bool FindDefaultResourceDll(const CDXDAccess& access, std::string_view kind, std::u16string& dlls)
{
    CDefaultResourceDlls& lists = DefaultResourceDlls();
    std::u16string* list = nullptr;
    std::string keyword;
    if (kind == "String") {
        list = &lists.strings;
        keyword = "*DefaultStringDLL:";
    } else if (kind == "Layout") {
        list = &lists.layouts;
        keyword = "*DefaultLayoutDLL:";
    } else {
        return false;
    }
    // Held over both the search and the copy, because another thread could be filling the same
    // string.
    CCriticalSectionLock lock(ResourceLock());
    // A failed search leaves the list empty, so the next call searches again; once filled, it is
    // returned without consulting `access`.
    if (list->empty() && !FindResourceDllByKeyword(access, keyword, *list))
        return false;
    dlls = *list;
    return true;
}

bool GetDescriptionResourceDll(const CDeviceDescription_PlugIn* description, std::string_view kind,
                               std::u16string& dlls)
{
    const CDXDAccess access(description);
    return FindDefaultResourceDll(access, kind, dlls);
}

CResourceHandler::CResourceHandler(const std::u16string& baseDirectory)
    : m_access(&CResourceAccess::Shared())
{
    m_access->SetBaseDirectory(baseDirectory);
}

CResourceHandler::~CResourceHandler() = default;

HMODULE CResourceHandler::FindModule(const std::u16string& dlls, UINT id, LPCWSTR type,
                                     LANGID language)
{
    for (const auto& name : SplitDllList(dlls)) {
        HMODULE module = m_access->LoadModule(name, language);
        if (module == nullptr)
            continue;
        // With id 0 the first module that loads is enough; otherwise a DLL that lacks the resource
        // is passed over for the next.
        if (id == 0 || FindResourceW(module, MAKEINTRESOURCEW(id), type) != nullptr)
            return module;
    }
    return nullptr;
}

void CResourceHandler::SetDirectory(const std::u16string& directory)
{
    m_access->SetBaseDirectory(directory);
}

bool CResourceHandler::LoadString(const CDeviceDescription_PlugIn* description, UINT id,
                                  std::u16string& text)
{
    // Once the handler holds a non-empty list, `description` is no longer read.
    if (m_defaultStrings.empty() &&
        !GetDescriptionResourceDll(description, "String", m_defaultStrings))
        return false;
    return LoadStringFromDlls(m_defaultStrings, id, text, 0);
}

bool CResourceHandler::LoadStringFromDlls(const std::u16string& dlls, UINT id, std::u16string& text,
                                          LANGID language)
{
    // Not cleared: LoadStringW ends what it copies, and clearing 16 KB costs more than the load.
    auto buffer = std::make_unique_for_overwrite<WCHAR[]>(kStringBufferSize);
    for (const auto& name : SplitDllList(dlls)) {
        // Id 0 skips the resource check, so LoadStringW below decides whether this DLL has the
        // string.
        HMODULE module = FindModule(name, 0, nullptr, language);
        if (module == nullptr)
            continue;
        const int length = LoadStringW(module, id, buffer.get(), kStringBufferSize);
        // Zero means the string is missing or empty here, so the next DLL is tried; `text` changes
        // only on success.
        if (length > 0) {
            text.assign(buffer.get(), static_cast<size_t>(length));
            return true;
        }
    }
    return false;
}

} // namespace Qvpf
