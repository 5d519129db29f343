// Finding, loading and reading resources of resource modules, string tables included.
#include "platform/WinModule.h"

#include <bit>
#include <cstring>
#include <vector>

#include "platform/WinNls.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/modules/internal/ModuleTable.h"

namespace {

// String tables hand out pointers into the image, so its UTF-16LE must be the host's order.
static_assert(std::endian::native == std::endian::little);

using QvPlatform::CResourceEntry;

constexpr LANGID kEnglishUs = 0x0409;

// Besides 0x0000, the neutral primary language counts with sublanguage 1 (0x0400) and 2 (0x0800).
// Other sublanguages, such as 3 (0x0C00), are handled as specific requests.
bool IsNeutralRequest(WORD language)
{
    return PRIMARYLANGID(language) == LANG_NEUTRAL &&
           (SUBLANGID(language) == SUBLANG_NEUTRAL || SUBLANGID(language) == SUBLANG_DEFAULT ||
            SUBLANGID(language) == SUBLANG_SYS_DEFAULT);
}

// The languages tried for a request, in order (see WinModule.h).
std::vector<LANGID> LanguagesFor(WORD language)
{
    // A specific request falls back only to its own primary language and then to neutral: 0x0407
    // tries 0x0407, 0x0007, 0x0000.
    if (!IsNeutralRequest(language))
        return {language, MAKELANGID(PRIMARYLANGID(language), SUBLANG_NEUTRAL),
                MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)};
    const LANGID ui = GetThreadUILanguage();
    return {ui,
            MAKELANGID(PRIMARYLANGID(ui), SUBLANG_NEUTRAL),
            MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
            MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
            MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT),
            kEnglishUs};
}

// T is the pointed-to type, so HRSRC results use HRSRC__ and HGLOBAL results use void.
template <class T>
T* Fail(DWORD error)
{
    SetLastError(error);
    return nullptr;
}

// The entry behind a resource handle, when it belongs to the module's image.
const CResourceEntry* EntryOf(const QvPlatform::CModuleResources& resources, HRSRC resource)
{
    if (!resources.image)
        return nullptr;
    const auto& entries = resources.image->Entries();
    // The handle is only compared with entry addresses, never dereferenced, so a handle from
    // another module yields null.
    for (const auto& entry : entries)
        if (reinterpret_cast<HRSRC>(const_cast<CResourceEntry*>(&entry)) == resource)
            return &entry;
    return nullptr;
}

} // namespace

// The returned handle is the address of the matching entry inside the image, which EntryOf later
// searches for. Entries must therefore stay in place while handles are in use.
extern "C" HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language)
{
    const QvPlatform::CModuleResources resources = QvPlatform::ResourcesOfModule(module);
    if (!resources.known)
        return Fail<HRSRC__>(ERROR_INVALID_HANDLE);
    if (!resources.image)
        return Fail<HRSRC__>(ERROR_RESOURCE_DATA_NOT_FOUND);
    const auto typeKey = QvPlatform::ResourceKeyOf(type);
    const auto nameKey = QvPlatform::ResourceKeyOf(name);

    std::vector<const CResourceEntry*> candidates;
    // Tracked apart from the candidates so that a missing type and a missing name report different
    // errors.
    bool typeFound = false;
    for (const auto& entry : resources.image->Entries()) {
        if (!typeKey || !entry.type.Matches(*typeKey))
            continue;
        typeFound = true;
        if (nameKey && entry.name.Matches(*nameKey))
            candidates.push_back(&entry);
    }
    if (!typeFound)
        return Fail<HRSRC__>(ERROR_RESOURCE_TYPE_NOT_FOUND);
    if (candidates.empty())
        return Fail<HRSRC__>(ERROR_RESOURCE_NAME_NOT_FOUND);

    auto asHandle = [](const CResourceEntry* entry) {
        return reinterpret_cast<HRSRC>(const_cast<CResourceEntry*>(entry));
    };
    // Languages form the outer loop, so their preference order wins over the order of entries in
    // the image.
    for (LANGID wanted : LanguagesFor(language))
        for (const CResourceEntry* entry : candidates)
            if (entry->language == wanted)
                return asHandle(entry);
    // A neutral request accepts any language as a last resort and takes the lowest ID; a specific
    // one fails instead.
    if (IsNeutralRequest(language)) {
        const CResourceEntry* lowest = candidates.front();
        for (const CResourceEntry* entry : candidates)
            if (entry->language < lowest->language)
                lowest = entry;
        return asHandle(lowest);
    }
    return Fail<HRSRC__>(ERROR_RESOURCE_LANG_NOT_FOUND);
}

extern "C" HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    // Name and type trade places between the two functions.
    return FindResourceExW(module, type, name, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
}

extern "C" HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource)
{
    const QvPlatform::CModuleResources resources = QvPlatform::ResourcesOfModule(module);
    if (!resources.known)
        return Fail<void>(ERROR_INVALID_HANDLE);
    const CResourceEntry* entry = EntryOf(resources, resource);
    if (entry == nullptr)
        return Fail<void>(ERROR_RESOURCE_DATA_NOT_FOUND);
    // The handle is the data pointer itself, which is why LockResource returns its argument
    // unchanged and FreeResource has nothing to release.
    return const_cast<std::byte*>(resources.image->Data(*entry));
}

extern "C" LPVOID WINAPI LockResource(HGLOBAL resourceData)
{
    return resourceData;
}

extern "C" DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource)
{
    const QvPlatform::CModuleResources resources = QvPlatform::ResourcesOfModule(module);
    const CResourceEntry* entry = resources.known ? EntryOf(resources, resource) : nullptr;
    if (entry == nullptr) {
        SetLastError(resources.known ? ERROR_RESOURCE_DATA_NOT_FOUND : ERROR_INVALID_HANDLE);
        return 0;
    }
    return entry->size;
}

extern "C" BOOL WINAPI FreeResource(HGLOBAL)
{
    return FALSE;
}

extern "C" int WINAPI LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax)
{
    if (buffer == nullptr || bufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Done before any lookup, so later failures leave an empty string. With bufferMax 0 the buffer
    // receives a pointer and is left alone here.
    if (bufferMax > 0)
        buffer[0] = 0;
    if (id > 0xFFFF)
        return 0;
    // Strings come in bundles of 16, numbered from 1: id 37 is in bundle 3, at index 5.
    HRSRC resource = FindResourceW(instance, MAKEINTRESOURCEW((id >> 4) + 1), RT_STRING);
    if (resource == nullptr)
        return 0;
    const auto* data = static_cast<const std::byte*>(LoadResource(instance, resource));
    const DWORD size = SizeofResource(instance, resource);
    if (data == nullptr)
        return 0;

    // Walk the bundle's length-prefixed strings to ours, never past the resource's end.
    size_t pos = 0;
    uint16_t length = 0;
    for (UINT index = 0;; ++index) {
        // pos never exceeds size, because each length is checked before pos advances, so the
        // unsigned subtraction cannot wrap.
        if (size - pos < 2)
            return 0;
        std::memcpy(&length, data + pos, 2);
        // The length counts UTF-16 units: with size 10 and pos 0, at most (10 - 2) / 2 = 4 fit.
        // The check precedes the break, so it covers the requested string too.
        if ((size - pos - 2) / 2 < length)
            return 0;
        if (index == (id & 15))
            break;
        pos += 2 + size_t{length} * 2;
    }
    const auto* text = reinterpret_cast<const WCHAR*>(data + pos + 2);
    // The buffer must have room for a pointer here. The text stays in the image without a
    // terminator, so callers need the returned length.
    if (bufferMax == 0) {
        std::memcpy(buffer, &text, sizeof(text));
        return length;
    }
    // bufferMax is at least 1 here. One unit is kept for the terminator: length 10 with bufferMax
    // 4 copies 3.
    const size_t copied = std::min<size_t>(length, static_cast<size_t>(bufferMax) - 1);
    std::memcpy(buffer, text, copied * sizeof(WCHAR));
    buffer[copied] = 0;
    return static_cast<int>(copied);
}
