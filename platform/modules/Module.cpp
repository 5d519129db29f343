// The module loader: system modules, ELF shared objects through dlopen, and resource modules.
#include "platform/WinModule.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/WinNls.h"
#include "platform/base/NoDestructor.h"
#include "platform/files/internal/HostFiles.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/modules/internal/MissingModules.h"
#include "platform/modules/internal/ModuleTable.h"

namespace fs = std::filesystem;

namespace QvPlatform {
namespace {

// Turns module names into handles of three sorts: rows of the system module table, ELF objects
// opened with dlopen, and files held only as data or resources. A load normalizes the name, tries
// the system table, then finds a host file, reuses a module with the same canonical path, and
// otherwise picks a loader by the file's first bytes. Loaded modules sit in one map under a
// recursive lock. Lookups by handle try the system table, then that map, then the objects the
// dynamic linker reports, so libraries the process mapped by other means are answered too.
constexpr DWORD kKnownFlags = DONT_RESOLVE_DLL_REFERENCES | LOAD_LIBRARY_AS_DATAFILE |
                              LOAD_WITH_ALTERED_SEARCH_PATH | LOAD_IGNORE_CODE_AUTHZ_LEVEL |
                              LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE;
// One of these bits is enough to make a load a data load; a newly loaded ELF file is then never
// passed to dlopen, so none of its code runs.
constexpr DWORD kDataFlags =
    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE;
constexpr std::u16string_view kSystemFolder = u"C:\\Windows\\System32";

// Only Elf has code and a dlopen handle. ElfData is an ELF file opened as data, and Resources is a
// file parsed into a resource image; both get a counted handle instead of a mapped address.
enum class EModuleKind
{
    Elf,
    ElfData,
    Resources
};

// A module loaded by LoadLibraryExW.
struct CModule
{
    EModuleKind kind = EModuleKind::Elf;
    HMODULE handle = nullptr;
    fs::path hostPath; // the file as it was found
    fs::path identity; // its canonical path
    // Set for the Elf kind alone. The module owns one dlopen count, given back by the last
    // FreeLibrary.
    void* dl = nullptr;
    bool attached = false; // DllMain saw DLL_PROCESS_ATTACH
    // Set by GetModuleHandleExW and not cleared again; FreeLibrary then leaves the count alone.
    bool pinned = false;
    bool asData = false; // loaded as a data file only: GetModuleHandleW does not see it
    // Starts at 1 for the load that creates the module.
    uint32_t references = 1;
    // Null when the module has no resource image, as for the ElfData kind.
    std::shared_ptr<const CResourceImage> resources;
};

struct CLoaderState
{
    // The loader lock, held across DllMain as on Windows; DllMain may load other modules.
    std::recursive_mutex lock;
    // Keyed by the handle's numeric value. The entries are shared pointers so that FreeLibrary can
    // erase one and still use the module for the detach call and dlclose.
    std::map<ULONG_PTR, std::shared_ptr<CModule>> modules;
    // Handles of modules without code: odd, so never an ELF base, and never reused.
    ULONG_PTR nextDataHandle = 0x10001;
};

CLoaderState& Loader()
{
    // Modules may be freed from atexit handlers.
    static QvPlatform::NoDestructor<CLoaderState> state(QvPlatform::kSetUp, [](CLoaderState* s) {
        // The hook may keep the plain pointer because the state is never destroyed.
        OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            // Files opened as data or resources belong to the machine being left and hold no
            // dlopen handle, so erasing them is enough. ELF modules stay, since their code is
            // still mapped and may be in use.
            std::erase_if(s->modules,
                          [](const auto& entry) { return entry.second->kind != EModuleKind::Elf; });
        });
    });
    return *state;
}

using DllMainProc = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

// An ELF object mapped into the process, whether or not the loader loaded it.
struct CElfObject
{
    ULONG_PTR base = 0; // where its ELF header is mapped: its HMODULE
    ULONG_PTR end = 0;
    fs::path path;
};

// Walks the dynamic linker's list afresh on each call, because objects can come and go through
// dlopen outside this loader. The program is the first entry, and ExecutableHandle and
// ExecutablePath rely on that order.
std::vector<CElfObject> ProcessObjects()
{
    std::vector<CElfObject> objects;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& list = *static_cast<std::vector<CElfObject>*>(data);
            // The starting values make the first loadable segment set both bounds; high stays 0
            // when there is no such segment, and the object is then skipped.
            ULONG_PTR low = ~ULONG_PTR{0}, high = 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const auto& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_LOAD)
                    continue;
                low = std::min<ULONG_PTR>(low, info->dlpi_addr + ph.p_vaddr);
                high = std::max<ULONG_PTR>(high, info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
            }
            if (high == 0)
                return 0;
            const auto page = static_cast<ULONG_PTR>(::sysconf(_SC_PAGESIZE));
            CElfObject object;
            // A segment may start inside a page while its mapping starts at the page's edge. With
            // 4096-byte pages, 0x401234 becomes 0x401000.
            object.base = low & ~(page - 1);
            object.end = high;
            std::error_code ec;
            // The linker gives the program an empty name, so its path is read from /proc. Later
            // objects without a name are left out; returning 0 continues the walk.
            if (list.empty())
                object.path = fs::read_symlink("/proc/self/exe", ec); // the first is the program
            else if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                object.path = info->dlpi_name;
            else
                return 0;
            list.push_back(std::move(object));
            return 0;
        },
        &objects);
    return objects;
}

// Matches the base address exactly; an address further inside an object finds nothing.
std::optional<CElfObject> ProcessObjectAt(ULONG_PTR base)
{
    for (auto& object : ProcessObjects())
        if (object.base == base)
            return object;
    return std::nullopt;
}

HMODULE ExecutableHandle()
{
    const auto objects = ProcessObjects();
    return objects.empty() ? nullptr : reinterpret_cast<HMODULE>(objects.front().base);
}

// A system module's handle is the address of its table row. The value is compared with the rows
// and not dereferenced, so a foreign or null handle simply gives null.
const CSystemModule* SystemModuleOf(HMODULE module)
{
    const auto modules = SystemModules();
    const auto* row = reinterpret_cast<const CSystemModule*>(module);
    for (const auto& candidate : modules)
        if (&candidate == row)
            return row;
    return nullptr;
}

HMODULE HandleOf(const CSystemModule& module)
{
    return reinterpret_cast<HMODULE>(const_cast<CSystemModule*>(&module));
}

// Caller holds the loader lock.
std::shared_ptr<CModule> FindLoaded(CLoaderState& s, HMODULE module)
{
    auto it = s.modules.find(reinterpret_cast<ULONG_PTR>(module));
    return it == s.modules.end() ? nullptr : it->second;
}

// A drive prefix counts as a folder too, so "C:foo.dll" is treated as a path and not searched for
// by bare name.
bool HasFolder(std::u16string_view name)
{
    return name.find_first_of(u"\\/") != std::u16string_view::npos ||
           (name.size() >= 2 && name[1] == u':');
}

std::u16string_view FileNamePart(std::u16string_view name)
{
    const size_t sep = name.find_last_of(u"\\/");
    return sep == std::u16string_view::npos ? name : name.substr(sep + 1);
}

// ".dll" for a file name without extension; a trailing '.' means none.
std::u16string NormalizeName(std::u16string_view name)
{
    // Only the last component is examined, so a dot in a folder does not pass for an extension:
    // "C:\v1.2\foo" becomes "C:\v1.2\foo.dll", while "foo." becomes "foo".
    const std::u16string_view file = FileNamePart(name);
    if (!file.empty() && file.back() == u'.')
        return std::u16string(name.substr(0, name.size() - 1));
    if (file.find(u'.') == std::u16string_view::npos)
        return std::u16string(name) + u".dll";
    return std::u16string(name);
}

const CSystemModule* FindSystemModule(std::u16string_view name)
{
    const std::u16string_view file = FileNamePart(name);
    if (HasFolder(name)) {
        // For "C:foo.dll" there is no separator and file is the whole name. The length then wraps
        // to the largest size_t, folder becomes the whole name, and the comparison below fails as
        // it should.
        const std::u16string_view folder = name.substr(0, name.size() - file.size() - 1);
        if (!EqualsNoCase(folder, kSystemFolder))
            return nullptr;
    }
    // A module marked missing gives null just like an unknown name, so the callers go on to look
    // for a file or a loaded object of that name.
    for (const auto& module : SystemModules())
        if (EqualsNoCase(module.fileName, file))
            return IsSystemModuleMissing(module.fileName) ? nullptr : &module;
    return nullptr;
}

std::u16string ExecutablePath()
{
    const auto objects = ProcessObjects();
    return objects.empty() ? std::u16string() : WindowsPathOf(objects.front().path);
}

bool IsRegularFile(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The file a module name stands for (step 3 of the rule in WinModule.h).
std::optional<fs::path> FindModuleFile(std::u16string_view name)
{
    if (HasFolder(name)) {
        auto host = HostPathOf(name);
        if (host && IsRegularFile(*host))
            return host;
        return std::nullopt;
    }
    // A bare name is tried in the program's folder, then the system folder, then the folders of
    // QVPF_MODULE_PATH in their order; the first regular file wins.
    std::vector<std::u16string> folders;
    const std::u16string exe = ExecutablePath();
    if (const size_t sep = exe.find_last_of(u'\\'); sep != std::u16string::npos)
        folders.push_back(exe.substr(0, sep));
    folders.emplace_back(kSystemFolder);
    if (const char* env = std::getenv("QVPF_MODULE_PATH"); env != nullptr) {
        const std::u16string list = Utf8ToUtf16(env);
        size_t pos = 0;
        // Empty entries are skipped: "C:\a;;C:\b" adds two folders. When the last entry ends at
        // the list's end, pos becomes size + 1 and the loop stops.
        while (pos <= list.size()) {
            size_t end = list.find(u';', pos);
            if (end == std::u16string::npos)
                end = list.size();
            if (end > pos)
                folders.push_back(list.substr(pos, end - pos));
            pos = end + 1;
        }
    }
    for (const auto& folder : folders) {
        auto host = HostPathOf(folder + u"\\" + std::u16string(name));
        if (host && IsRegularFile(*host))
            return host;
    }
    return std::nullopt;
}

// Gives one path for a file however it was reached, through symbolic links or ".." components, so
// that two loads of it can be matched. A path that cannot be resolved comes back as it was given.
fs::path IdentityOf(const fs::path& path)
{
    // An existing file's canonical path is the one its open descriptor names: three calls, where
    // realpath reads the link of every component.
    if (const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC); fd >= 0) {
        char link[PATH_MAX];
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t length = ::readlink(self.c_str(), link, sizeof(link));
        ::close(fd);
        // A file removed meanwhile is named with " (deleted)" after it: realpath then decides.
        const std::string_view named(link, length > 0 ? static_cast<size_t>(length) : 0);
        // readlink cuts a long result without an error and adds no terminator, so a result that
        // fills the buffer is not trusted. The length test must stay ahead of front(), which needs
        // a non-empty view.
        if (length > 0 && static_cast<size_t>(length) < sizeof(link) && named.front() == '/' &&
            !named.ends_with(" (deleted)"))
            return fs::path(std::string(named));
    }
    // An existing file's canonical path in one call that reads each component's link once;
    // weakly_canonical checks every prefix's status first.
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        fs::path canonical(resolved);
        std::free(resolved);
        return canonical;
    }
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(path, ec);
    return ec ? path : canonical;
}

// The HMODULE of an object dlopen gave: where its ELF header is mapped.
ULONG_PTR BaseOf(void* dl)
{
    // Returns 0 when the linker gives no map or no object has the same load bias; LoadElf takes
    // that as a failed load.
    link_map* map = nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
        return 0;
    // The base is the lowest mapped address of the object whose load bias dlopen reports.
    struct CQuery
    {
        ULONG_PTR bias;
        ULONG_PTR base;
    } query{map->l_addr, 0};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& q = *static_cast<CQuery*>(data);
            if (info->dlpi_addr != q.bias)
                return 0;
            ULONG_PTR low = ~ULONG_PTR{0};
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_LOAD)
                    low = std::min<ULONG_PTR>(low, info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
            const auto page = static_cast<ULONG_PTR>(::sysconf(_SC_PAGESIZE));
            // The rounding must match the one in ProcessObjects. Both values serve as the handle
            // of the same object, and a difference would make lookups by handle miss it.
            q.base = low & ~(page - 1);
            return 1;
        },
        &query);
    return query.base;
}

// The whole file in one read. Through the descriptor rather than a stream: setting up a stream
// cost more than the read itself.
bool ReadFileBytes(const fs::path& path, std::vector<std::byte>& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    // The file may shrink after fstat, so the buffer is cut to what was read; bytes added after
    // fstat are not read.
    const ssize_t got = ReadUpTo(fd, bytes.data(), bytes.size());
    ::close(fd);
    if (got < 0)
        return false;
    bytes.resize(static_cast<size_t>(got));
    return true;
}

// A short file gives a shorter string and one that cannot be opened an empty string, with no error
// reported, so the users must test the size before they index it.
std::string ReadPrefix(const fs::path& path, size_t count)
{
    std::string prefix(count, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t got = fd >= 0 ? ReadUpTo(fd, prefix.data(), count) : 0;
    if (fd >= 0)
        ::close(fd);
    prefix.resize(static_cast<size_t>(std::max<ssize_t>(got, 0)));
    return prefix;
}

HMODULE Fail(DWORD error)
{
    SetLastError(error);
    return nullptr;
}

// A name of the ANSI forms in UTF-16; nothing (with the last error set) when it does not convert.
std::optional<std::u16string> WideName(LPCSTR name)
{
    // The length -1 makes the terminator part of the count: "abc" gives 4 units. The buffer is
    // sized for all four, and pop_back removes the terminator at the end.
    const int units = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    // At least one unit is allocated, so a failed count (0) still gives a valid string size.
    std::u16string wide(static_cast<size_t>(std::max(units, 1)), u'\0');
    if (units <= 0 || MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), units) != units) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    wide.pop_back();
    return wide;
}

// Used for the detach call, whose result does not matter. An object without a DllMain is passed
// over.
void CallDllMain(const CModule& module, DWORD reason)
{
    if (auto entry = reinterpret_cast<DllMainProc>(dlsym(module.dl, "DllMain")))
        entry(module.handle, reason, nullptr);
}

// The caller holds the loader lock and has checked the ELF signature. The result is a new module
// with one reference, or one more reference on a module already in the map.
HMODULE LoadElf(CLoaderState& s, const fs::path& host, const fs::path& identity, DWORD flags,
                const std::string& prefix)
{
    if ((flags & kDataFlags) != 0) {
        auto module = std::make_shared<CModule>();
        module->kind = EModuleKind::ElfData;
        module->handle = reinterpret_cast<HMODULE>(s.nextDataHandle);
        // The even step keeps the handles odd: 0x10001, 0x20001, 0x30001.
        s.nextDataHandle += 0x10000;
        module->hostPath = host;
        module->identity = identity;
        module->asData = true;
        s.modules.emplace(reinterpret_cast<ULONG_PTR>(module->handle), module);
        return module->handle;
    }
    // The fifth byte of an ELF file tells 32-bit from 64-bit objects. Testing it before dlopen
    // lets a library of the wrong width report ERROR_BAD_EXE_FORMAT and not ERROR_MOD_NOT_FOUND.
    constexpr char kClass = sizeof(void*) == 8 ? 2 : 1; // ELFCLASS64 or ELFCLASS32
    if (prefix.size() < 5 || prefix[4] != kClass)
        return Fail(ERROR_BAD_EXE_FORMAT);
    // RTLD_NOW makes an unresolved function fail the load here and not at its first call;
    // RTLD_LOCAL keeps the library's symbols out of the scope used to resolve later ones.
    void* dl = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (dl == nullptr)
        return Fail(ERROR_MOD_NOT_FOUND);
    const ULONG_PTR base = BaseOf(dl);
    if (base == 0) {
        dlclose(dl);
        return Fail(ERROR_MOD_NOT_FOUND);
    }
    // The same object reached by another path (a link) is the same module.
    if (auto existing = FindLoaded(s, reinterpret_cast<HMODULE>(base))) {
        // This dlopen raised the linker's own count, while the module keeps only the one from its
        // first load. The extra count is given back and references is raised in its place.
        dlclose(dl);
        ++existing->references;
        return existing->handle;
    }
    auto module = std::make_shared<CModule>();
    module->kind = EModuleKind::Elf;
    module->handle = reinterpret_cast<HMODULE>(base);
    module->hostPath = host;
    module->identity = identity;
    module->dl = dl;
    // An object may carry resources: the layer's image between two symbols it exports.
    const auto* imageBegin = static_cast<const std::byte*>(dlsym(dl, "QvResourceImage"));
    const auto* imageEnd = static_cast<const std::byte*>(dlsym(dl, "QvResourceImageEnd"));
    // The comparison also rules out a missing end symbol. Parse gets a copy of the bytes, and an
    // image it refuses leaves the module loaded without resources.
    if (imageBegin != nullptr && imageEnd > imageBegin)
        if (auto image = CResourceImage::Parse(std::vector<std::byte>(imageBegin, imageEnd)))
            module->resources = std::make_shared<const CResourceImage>(std::move(*image));
    // The module is entered before DllMain runs, so calls DllMain makes with its own handle find
    // it; a refusal takes the entry out again.
    s.modules.emplace(base, module);
    if ((flags & DONT_RESOLVE_DLL_REFERENCES) == 0) {
        auto entry = reinterpret_cast<DllMainProc>(dlsym(dl, "DllMain"));
        // Set even when the object has no DllMain. With DONT_RESOLVE_DLL_REFERENCES it stays
        // false, and the last FreeLibrary then sends no detach call.
        module->attached = true;
        if (entry != nullptr && !entry(module->handle, DLL_PROCESS_ATTACH, nullptr)) {
            // Windows answers a refusing DllMain with the detach call and unloads the DLL.
            entry(module->handle, DLL_PROCESS_DETACH, nullptr);
            s.modules.erase(base);
            dlclose(dl);
            return Fail(ERROR_DLL_INIT_FAILED);
        }
    }
    return module->handle;
}

// Reads and parses the whole file, so the module does not need the file afterwards. The caller
// holds the loader lock.
HMODULE LoadResources(CLoaderState& s, const fs::path& host, const fs::path& identity, DWORD flags)
{
    std::vector<std::byte> bytes;
    if (!ReadFileBytes(host, bytes))
        return Fail(ERROR_ACCESS_DENIED);
    auto image = CResourceImage::Parse(std::move(bytes));
    if (!image)
        return Fail(ERROR_BAD_EXE_FORMAT);
    auto module = std::make_shared<CModule>();
    module->kind = EModuleKind::Resources;
    module->handle = reinterpret_cast<HMODULE>(s.nextDataHandle);
    s.nextDataHandle += 0x10000;
    module->hostPath = host;
    module->identity = identity;
    // Without a data flag the module is an ordinary one, and GetModuleHandleW can find it by name.
    module->asData = (flags & kDataFlags) != 0;
    module->resources = std::make_shared<const CResourceImage>(std::move(*image));
    s.modules.emplace(reinterpret_cast<ULONG_PTR>(module->handle), module);
    return module->handle;
}

// A loaded module (not a system one) by name, for GetModuleHandleW; caller holds the lock.
HMODULE FindByName(CLoaderState& s, std::u16string_view name)
{
    // A name with a folder is compared by canonical path, a bare one by host file name without
    // regard to case. The caller has already added ".dll" where it was due.
    const bool byPath = HasFolder(name);
    fs::path identity;
    if (byPath) {
        auto host = HostPathOf(name);
        if (!host)
            return nullptr;
        identity = IdentityOf(*host);
    }
    auto matches = [&](const fs::path& path) {
        if (byPath)
            return IdentityOf(path) == identity;
        return EqualsNoCase(Utf8ToUtf16(path.filename().string()), name);
    };
    // Modules of this loader come before the linker's list, and those loaded only as data are
    // passed over.
    for (const auto& [value, module] : s.modules)
        if (!module->asData && matches(module->hostPath))
            return module->handle;
    for (const auto& object : ProcessObjects())
        if (matches(object.path))
            return reinterpret_cast<HMODULE>(object.base);
    return nullptr;
}

// The file path of any module; empty for no module.
std::u16string PathOfModule(HMODULE module)
{
    if (module == nullptr)
        return ExecutablePath();
    // The path of a system module is put together from its table row, without looking for a file.
    if (const CSystemModule* system = SystemModuleOf(module))
        return std::u16string(kSystemFolder) + u"\\" + std::u16string(system->fileName);
    CLoaderState& s = Loader();
    {
        std::lock_guard guard(s.lock);
        if (auto loaded = FindLoaded(s, module))
            return WindowsPathOf(loaded->hostPath);
    }
    if (auto object = ProcessObjectAt(reinterpret_cast<ULONG_PTR>(module)))
        return WindowsPathOf(object->path);
    return {};
}

// An exported function of an ELF object, only when it is that object's own.
FARPROC ElfExport(void* dl, ULONG_PTR base, const char* name)
{
    // dlsym also searches the libraries an object depends on, so asking a module for "malloc"
    // could find the C library's. dladdr tells which object holds the address, and only one mapped
    // at this base is accepted.
    void* symbol = dlsym(dl, name);
    Dl_info info{};
    if (symbol == nullptr || dladdr(symbol, &info) == 0 ||
        reinterpret_cast<ULONG_PTR>(info.dli_fbase) != base)
        return nullptr;
    return reinterpret_cast<FARPROC>(symbol);
}

} // namespace

// The known flag separates a valid module without resources from a handle that names no module. A
// null handle stands for the program and is known, without an image.
CModuleResources ResourcesOfModule(HMODULE module)
{
    if (module == nullptr || SystemModuleOf(module) != nullptr)
        return {true, nullptr};
    CLoaderState& s = Loader();
    {
        std::lock_guard guard(s.lock);
        if (auto loaded = FindLoaded(s, module))
            return {true, loaded->resources};
    }
    if (ProcessObjectAt(reinterpret_cast<ULONG_PTR>(module)))
        return {true, nullptr};
    return {};
}

} // namespace QvPlatform

using namespace QvPlatform;

extern "C" HMODULE WINAPI LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags)
{
    if (fileName == nullptr || file != nullptr || (flags & ~kKnownFlags) != 0)
        return Fail(ERROR_INVALID_PARAMETER);
    const std::u16string_view given(fileName, WideLength(fileName));
    if (given.empty())
        return Fail(ERROR_MOD_NOT_FOUND);
    const std::u16string name = NormalizeName(given);
    if (const CSystemModule* system = FindSystemModule(name)) {
        // attach runs on each load of a system module, not only the first. These handles carry no
        // reference count, and the load flags have no effect on them.
        if (system->attach != nullptr && !system->attach())
            return Fail(ERROR_DLL_INIT_FAILED);
        return HandleOf(*system);
    }

    CLoaderState& s = Loader();
    // The lock is held from the search to the insertion, so two threads loading the same file
    // cannot both miss the other's module.
    std::lock_guard guard(s.lock);
    const std::optional<fs::path> host = FindModuleFile(name);
    if (!host)
        return Fail(ERROR_MOD_NOT_FOUND);
    const fs::path identity = IdentityOf(*host);
    const bool asData = (flags & kDataFlags) != 0;

    // A file loaded before answers again; a data-file load also takes the loaded image.
    std::shared_ptr<CModule> reuse;
    for (const auto& [value, module] : s.modules) {
        if (module->identity != identity)
            continue;
        // A loaded image wins over a plain data entry whatever their order in the map. An ordinary
        // load skips ElfData entries: a file first opened as data is then loaded by dlopen as a
        // second module with its own handle.
        if (module->kind != EModuleKind::ElfData)
            reuse = module;
        else if (asData && !reuse)
            reuse = module;
    }
    if (reuse) {
        ++reuse->references;
        // An ordinary load of a file held as data makes the module visible to GetModuleHandleW
        // from now on.
        if (!asData)
            reuse->asData = false;
        return reuse->handle;
    }

    const std::string prefix = ReadPrefix(*host, 8);
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(prefix.data()),
                                           prefix.size());
    // The signature is split into two literals because the E would otherwise be read as a further
    // digit of the \x7F escape.
    if (prefix.size() >= 4 && prefix.compare(0, 4,
                                             "\x7F"
                                             "ELF") == 0)
        return LoadElf(s, *host, identity, flags, prefix);
    if (CResourceImage::HasSignature(bytes))
        return LoadResources(s, *host, identity, flags);
    return Fail(ERROR_BAD_EXE_FORMAT);
}

extern "C" HMODULE WINAPI LoadLibraryW(LPCWSTR fileName)
{
    return LoadLibraryExW(fileName, nullptr, 0);
}

extern "C" HMODULE WINAPI LoadLibraryExA(LPCSTR fileName, HANDLE file, DWORD flags)
{
    if (fileName == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    const std::optional<std::u16string> name = WideName(fileName);
    return name ? LoadLibraryExW(name->c_str(), file, flags) : nullptr;
}

extern "C" HMODULE WINAPI LoadLibraryA(LPCSTR fileName)
{
    return LoadLibraryExA(fileName, nullptr, 0);
}

extern "C" BOOL WINAPI FreeLibrary(HMODULE module)
{
    if (SystemModuleOf(module) != nullptr)
        return TRUE;
    CLoaderState& s = Loader();
    std::lock_guard guard(s.lock);
    auto loaded = FindLoaded(s, module);
    if (!loaded) {
        // Objects of the process that the loader did not load stay loaded.
        if (module != nullptr && ProcessObjectAt(reinterpret_cast<ULONG_PTR>(module)))
            return TRUE;
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    // A pinned module skips the decrement altogether. After two loads the first call brings the
    // count from 2 to 1 and stops here; the second reaches 0 and unloads.
    if (loaded->pinned || --loaded->references > 0)
        return TRUE;
    // The entry goes before the detach call, so a FreeLibrary of the same handle from inside
    // DllMain cannot start a second unload. The local shared pointer keeps the module alive until
    // the end.
    s.modules.erase(reinterpret_cast<ULONG_PTR>(module));
    if (loaded->kind == EModuleKind::Elf) {
        if (loaded->attached)
            CallDllMain(*loaded, DLL_PROCESS_DETACH);
        // This must follow the detach call, since DllMain's code lies in the mapping that dlclose
        // may remove.
        dlclose(loaded->dl);
    }
    return TRUE;
}

extern "C" FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName)
{
    auto notFound = [](DWORD error) -> FARPROC {
        SetLastError(error);
        return nullptr;
    };
    if (procName == nullptr)
        return notFound(ERROR_PROC_NOT_FOUND);
    // For an ordinal the pointer is itself a number below 0x10000 and must not be read as a
    // string.
    const bool byOrdinal = IS_INTRESOURCE(procName);
    const auto ordinal = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(procName));

    if (const CSystemModule* system = SystemModuleOf(module)) {
        const std::string fileName = Utf16ToUtf8(system->fileName);
        for (const auto& row : SystemExports()) {
            if (row.module != fileName)
                continue;
            // Names are compared with their case. An export marked missing gives the same error as
            // one that is not in the table.
            if (byOrdinal ? (ordinal != 0 && row.ordinal == ordinal) : row.name == procName)
                return IsSystemExportMissing(row.module, row.name) ? notFound(ERROR_PROC_NOT_FOUND)
                                                                   : row.proc;
        }
        return notFound(ERROR_PROC_NOT_FOUND);
    }
    if (module == nullptr)
        module = ExecutableHandle();

    CLoaderState& s = Loader();
    {
        std::lock_guard guard(s.lock);
        if (auto loaded = FindLoaded(s, module)) {
            // Only the Elf kind has a dlopen handle to search, and ELF exports have no ordinals.
            if (loaded->kind != EModuleKind::Elf || byOrdinal)
                return notFound(ERROR_PROC_NOT_FOUND);
            if (FARPROC proc = ElfExport(loaded->dl, reinterpret_cast<ULONG_PTR>(module), procName))
                return proc;
            return notFound(ERROR_PROC_NOT_FOUND);
        }
    }
    const auto object = ProcessObjectAt(reinterpret_cast<ULONG_PTR>(module));
    if (!object)
        return notFound(ERROR_MOD_NOT_FOUND);
    if (byOrdinal)
        return notFound(ERROR_PROC_NOT_FOUND);
    const bool isProgram = module == ExecutableHandle();
    // RTLD_NOLOAD gives a handle only for an object already in the process and maps nothing new.
    // The program is opened as null, whose handle searches other global objects as well; the base
    // test in ElfExport filters those out.
    void* dl = dlopen(isProgram ? nullptr : object->path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (dl == nullptr)
        return notFound(ERROR_PROC_NOT_FOUND);
    FARPROC proc = ElfExport(dl, object->base, procName);
    // Even with RTLD_NOLOAD a successful dlopen raises the count, so it is given back here.
    dlclose(dl);
    return proc != nullptr ? proc : notFound(ERROR_PROC_NOT_FOUND);
}

extern "C" HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName)
{
    // The count stays unchanged, so the caller owes no FreeLibrary for this handle.
    HMODULE module = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, moduleName, &module)
               ? module
               : nullptr;
}

extern "C" HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName)
{
    if (moduleName == nullptr)
        return GetModuleHandleW(nullptr);
    const std::optional<std::u16string> name = WideName(moduleName);
    return name ? GetModuleHandleW(name->c_str()) : nullptr;
}

extern "C" BOOL WINAPI GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module)
{
    constexpr DWORD kKnown = GET_MODULE_HANDLE_EX_FLAG_PIN |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT |
                             GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
    // Pinning and leaving the count unchanged exclude each other.
    if (module == nullptr || (flags & ~kKnown) != 0 ||
        ((flags & GET_MODULE_HANDLE_EX_FLAG_PIN) != 0 &&
         (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *module = nullptr;
    CLoaderState& s = Loader();
    std::lock_guard guard(s.lock);
    HMODULE found = nullptr;
    if ((flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) != 0) {
        // With this flag the argument is an address inside a module, not a name. Resource images
        // are tried first, then the mapped ranges, whose end is exclusive.
        const auto address = reinterpret_cast<ULONG_PTR>(moduleName);
        for (const auto& [value, loaded] : s.modules) {
            if (loaded->resources &&
                address >= reinterpret_cast<ULONG_PTR>(loaded->resources->Begin()) &&
                address < reinterpret_cast<ULONG_PTR>(loaded->resources->End()))
                found = loaded->handle;
        }
        for (const auto& object : ProcessObjects())
            if (found == nullptr && address >= object.base && address < object.end)
                found = reinterpret_cast<HMODULE>(object.base);
    } else if (moduleName == nullptr) {
        found = ExecutableHandle();
    } else {
        const std::u16string name = NormalizeName({moduleName, WideLength(moduleName)});
        if (const CSystemModule* system = FindSystemModule(name))
            found = HandleOf(*system);
        else
            found = FindByName(s, name);
    }
    if (found == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    // System modules and objects not loaded here have no entry, so pinning and counting do nothing
    // for them. Without either flag the caller gains a reference and must release it with
    // FreeLibrary.
    if (auto loaded = FindLoaded(s, found)) {
        if ((flags & GET_MODULE_HANDLE_EX_FLAG_PIN) != 0)
            loaded->pinned = true;
        else if ((flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) == 0)
            ++loaded->references;
    }
    *module = found;
    return TRUE;
}

extern "C" DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size)
{
    const std::u16string path = PathOfModule(module);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (size == 0 || fileName == nullptr) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The strict comparison leaves room for the terminator. A path of 10 units fits a buffer of 11
    // and returns 10; a buffer of 10 gets 9 units and a terminator, and returns 10 with
    // ERROR_INSUFFICIENT_BUFFER set.
    if (path.size() < size) {
        std::copy(path.begin(), path.end(), fileName);
        fileName[path.size()] = 0;
        return static_cast<DWORD>(path.size());
    }
    std::copy_n(path.begin(), size - 1, fileName);
    fileName[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

extern "C" BOOL WINAPI DisableThreadLibraryCalls(HMODULE module)
{
    // Only the handle is checked, because this loader calls DllMain for process attach and detach
    // and not for threads. Null is refused here, although ResourcesOfModule takes it for the
    // program.
    if (module == nullptr || !ResourcesOfModule(module).known) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}
