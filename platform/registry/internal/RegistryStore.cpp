// The machine's hives, the administrator switch and path-based registry access for services.
#include "platform/registry/internal/RegistryStore.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuSpooler.h"
#include "platform/kernel/internal/Machine.h"

namespace fs = std::filesystem;

namespace QvPlatform {
namespace {

// Keeps one shared CHive object per hive file and offers path-based reads and writes over them.
// Callers get a hive from MachineHive or UserHive, which look it up by name and fall back to
// HiveAt, keyed by file path; the read and write helpers then split the key path and work inside a
// Read or Write callback of that hive. The hive tables and the administrator switch share one
// mutex and are cleared on a machine reset, while the seed keys have their own mutex and stay.
struct CRegistryState
{
    // Guards all the fields below. It is not recursive, so code that calls HiveAt must have let go
    // of it first.
    std::mutex lock;
    // By whole file path, so that two callers of one file share one CHive. Entries of an earlier
    // root stay here until the machine is reset.
    std::map<fs::path, std::shared_ptr<CHive>> hives;
    // The hives by what callers name them, so that the hot calls (every printer-data and every
    // HKEY_CURRENT_USER call) build no file path: the machine hive once seeded, users by name,
    // both of the machine root they were found under.
    fs::path namedRoot;
    // Set only after the seed keys were written, so a hit in MachineHive needs no seeding.
    std::shared_ptr<CHive> machine;
    // Keyed by the name as the caller spelled it: "Ann" and "ann" are two entries for one hive,
    // since both fold to the same file. The transparent comparison lets a string view be looked up
    // without building a string.
    std::map<std::u16string, std::shared_ptr<CHive>, std::less<>> users;
    int administrator = -1; // -1: not set, take QVPF_ADMINISTRATOR
};

CRegistryState& State()
{
    // Lives to process exit; handles may close from atexit.
    static QvPlatform::NoDestructor<CRegistryState> state(QvPlatform::kSetUp,
                                                          [](CRegistryState* s) {
                                                              OnMachineReset([s] {
                                                                  std::lock_guard guard(s->lock);
                                                                  // Only the store's references go; whoever still
                                                                  // holds a hive keeps that object alive, while the
                                                                  // next request makes a new one.
                                                                  s->hives.clear();
                                                                  s->machine.reset();
                                                                  s->users.clear();
                                                                  s->administrator = -1;
                                                              });
                                                          });
    return *state;
}

fs::path RegistryFolder()
{
    return MachineRoot() / "registry";
}

// Under the lock: the hives kept by name belong to the root, and are let go when it moved (the
// reset hooks of a new machine may ask for hives before ours has run).
void NameHivesOf(CRegistryState& s, const fs::path& root)
{
    // Compares the plain strings, which costs less than the element-by-element == of paths.
    // Another spelling of the same folder counts as a move and merely costs a new look-up.
    if (s.namedRoot.native() == root.native())
        return;
    s.namedRoot = root;
    s.machine.reset();
    s.users.clear();
}

std::shared_ptr<CHive> HiveAt(const fs::path& file)
{
    CRegistryState& s = State();
    std::lock_guard guard(s.lock);
    // A new entry starts as a null pointer and is filled under the same lock, so no other thread
    // sees it empty.
    auto& hive = s.hives[file];
    if (!hive)
        hive = std::make_shared<CHive>(file);
    return hive;
}

// The keys of AddMachineSeedKey, each split into its names.
struct CSeedKeys
{
    std::mutex lock;
    std::vector<std::vector<std::u16string>> paths;
};

// A function-local static, so that statics of other source files can add their keys during
// start-up, whatever order they are initialized in.
CSeedKeys& SeedKeys()
{
    static QvPlatform::NoDestructor<CSeedKeys> keys;
    return *keys;
}

// Keys an installed system always has, whose absence no caller expects.
void SeedMachineKeys(CHive& hive)
{
    CSeedKeys& seeds = SeedKeys();
    // Held through the whole write, so that the list cannot change during the walk.
    std::lock_guard guard(seeds.lock);
    if (seeds.paths.empty())
        return;
    (void)hive.Write([&](CHiveEdit& edit) -> LONG {
        for (const auto& path : seeds.paths) {
            CHiveKey* key = &edit.Root();
            for (const auto& name : path) {
                // Goes down one name at a time and adds only what is missing: for "SYSTEM\Select"
                // it finds or adds SYSTEM, then Select below it. Seeding a hive again therefore
                // changes no key that is there.
                CHiveKey* sub = key->FindSubKey(name);
                key = sub ? sub : &edit.AddSubKey(*key, name, false);
            }
        }
        return ERROR_SUCCESS;
    });
}

// Works on the UTF-8 bytes, and folds only A to Z. "Ann.B" becomes "ann%2Eb". A lone "%" can stand
// for the empty name because an escape always has two digits after the sign.
std::string UserFileName(std::u16string_view user)
{
    std::string out;
    for (unsigned char c : Utf16ToUtf8(user)) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-') {
            out += static_cast<char>(c);
        } else {
            constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    // The empty name would be the folder itself.
    return out.empty() ? std::string("%") : out;
}

// Reverses UserFileName except for the folding: "ann%2Eb" gives "ann.b", and the lone "%" gives
// the empty name. A "%" without two hex digits after it is dropped and the characters behind it
// are kept.
std::u16string UserNameOfFile(const std::string& file)
{
    std::string bytes;
    for (size_t i = 0; i < file.size(); ++i) {
        if (file[i] != '%') {
            bytes += file[i];
        } else if (i + 2 < file.size() && HexDigitValue(file[i + 1]) >= 0 &&
                   HexDigitValue(file[i + 2]) >= 0) {
            bytes +=
                static_cast<char>(HexDigitValue(file[i + 1]) * 16 + HexDigitValue(file[i + 2]));
            // Skips the two digits; the loop's own step skips the "%".
            i += 2;
        }
    }
    return Utf8ToUtf16(bytes);
}

} // namespace

std::shared_ptr<CHive> MachineHive()
{
    CRegistryState& s = State();
    const fs::path& root = MachineRoot();
    {
        std::lock_guard guard(s.lock);
        // Must come before the look-up, or a hive of the previous root could be returned.
        NameHivesOf(s, root);
        if (s.machine)
            return s.machine;
    }
    // Done without the lock, because HiveAt takes it and seeding writes to the hive. Two threads
    // may both get here; the second finds the keys already there.
    std::shared_ptr<CHive> hive = HiveAt(root / "registry" / "HKLM");
    SeedMachineKeys(*hive);
    std::lock_guard guard(s.lock);
    // Checked again because the lock was free in between and the names may by now belong to
    // another root.
    NameHivesOf(s, root);
    s.machine = hive;
    return hive;
}

// A path that does not split is ignored. A key added once the machine hive is cached reaches it
// only when the hive is next looked up afresh, such as after a reset.
void AddMachineSeedKey(std::u16string_view path)
{
    std::vector<std::u16string> names;
    if (!SplitKeyPath(path, names))
        return;
    CSeedKeys& seeds = SeedKeys();
    std::lock_guard guard(seeds.lock);
    seeds.paths.push_back(std::move(names));
}

std::shared_ptr<CHive> UserHive(std::u16string_view user)
{
    CRegistryState& s = State();
    const fs::path& root = MachineRoot();
    {
        std::lock_guard guard(s.lock);
        NameHivesOf(s, root);
        if (auto it = s.users.find(user); it != s.users.end())
            return it->second;
    }
    std::shared_ptr<CHive> hive = HiveAt(root / "registry" / "users" / UserFileName(user));
    std::lock_guard guard(s.lock);
    NameHivesOf(s, root);
    // Leaves an entry that another thread may have added since the first look-up.
    s.users.emplace(std::u16string(user), hive);
    return hive;
}

std::vector<std::u16string> UserHiveNames()
{
    std::vector<std::u16string> names;
    std::error_code ec;
    // A missing folder sets ec and gives an empty list; an error on the way ends the list with the
    // names found so far. The order is that of the directory, not sorted.
    for (fs::directory_iterator it(RegistryFolder() / "users", ec), end; !ec && it != end;
         it.increment(ec)) {
        // Hive names escape their dots, so lock files and the temporary files of a save,
        // which have one, are never taken for hives.
        const std::string file = it->path().filename().string();
        if (it->is_regular_file(ec) && file.find('.') == std::string::npos)
            names.push_back(UserNameOfFile(file));
    }
    return names;
}

bool IsAdministrator()
{
    CRegistryState& s = State();
    {
        std::lock_guard guard(s.lock);
        // -1 falls through to the environment, which is read again on each call and not stored.
        if (s.administrator >= 0)
            return s.administrator != 0;
    }
    const char* env = std::getenv("QVPF_ADMINISTRATOR");
    if (env == nullptr)
        return true;
    const std::string value = env;
    // Only these exact spellings mean a normal user; "False" or "No" still counts as an
    // administrator.
    return !(value == "0" || value == "false" || value == "FALSE" || value == "no");
}

LONG ReadRegValue(CHive& hive, std::u16string_view path, std::u16string_view name,
                  CHiveValue& value)
{
    std::vector<std::u16string> names;
    if (!SplitKeyPath(path, names))
        return ERROR_BAD_PATHNAME;
    return hive.Read([&](const CHiveKey& root) -> LONG {
        const CHiveKey* key = FindKeyAt(root, names);
        const CHiveValue* found = key ? key->FindValue(name) : nullptr;
        if (found == nullptr)
            return ERROR_FILE_NOT_FOUND;
        // Copied inside the callback, since found points into the hive's own tree. On failure the
        // caller's value is left as it was.
        value = *found;
        return ERROR_SUCCESS;
    });
}

LONG ReadRegValues(CHive& hive, std::u16string_view path, std::vector<CHiveValue>& values)
{
    std::vector<std::u16string> names;
    if (!SplitKeyPath(path, names))
        return ERROR_BAD_PATHNAME;
    return hive.Read([&](const CHiveKey& root) -> LONG {
        const CHiveKey* key = FindKeyAt(root, names);
        // A missing key is an error and leaves values untouched; a key without values succeeds
        // with an empty list.
        if (key == nullptr)
            return ERROR_FILE_NOT_FOUND;
        values = key->values;
        return ERROR_SUCCESS;
    });
}

LONG ReadRegSubKeys(CHive& hive, std::u16string_view path, std::vector<std::u16string>& subKeys)
{
    std::vector<std::u16string> names;
    if (!SplitKeyPath(path, names))
        return ERROR_BAD_PATHNAME;
    return hive.Read([&](const CHiveKey& root) -> LONG {
        const CHiveKey* key = FindKeyAt(root, names);
        if (key == nullptr)
            return ERROR_FILE_NOT_FOUND;
        subKeys.clear();
        // Names of the direct sub keys only, not of those further down.
        for (const auto& sub : key->subKeys)
            subKeys.push_back(sub->name);
        return ERROR_SUCCESS;
    });
}

LONG WriteRegValues(CHive& hive, std::u16string_view path, std::span<const CHiveValue> values)
{
    std::vector<std::u16string> names;
    if (!SplitKeyPath(path, names))
        return ERROR_BAD_PATHNAME;
    return hive.Write([&](CHiveEdit& edit) -> LONG {
        CHiveKey* key = &edit.Root();
        for (const auto& name : names) {
            CHiveKey* sub = key->FindSubKey(name);
            // A new key takes over whether its parent is volatile. With an empty value list this
            // walk is all that happens, which is how a bare key is made.
            key = sub ? sub : &edit.AddSubKey(*key, name, key->isVolatile);
        }
        for (const CHiveValue& v : values)
            edit.SetValue(*key, v.name, v.type, v.data);
        return ERROR_SUCCESS;
    });
}

LONG DeleteRegValue(CHive& hive, std::u16string_view path, std::u16string_view name)
{
    std::vector<std::u16string> names;
    if (!SplitKeyPath(path, names))
        return ERROR_BAD_PATHNAME;
    return hive.Write([&](CHiveEdit& edit) -> LONG {
        CHiveKey* key = FindKeyAt(edit.Root(), names);
        // A missing key and a missing value give the same answer.
        if (key == nullptr || !edit.RemoveValue(*key, name))
            return ERROR_FILE_NOT_FOUND;
        return ERROR_SUCCESS;
    });
}

LONG DeleteRegTree(CHive& hive, std::u16string_view path)
{
    std::vector<std::u16string> names;
    // The root has no parent to be removed from, and with no names the size() - 1 below would wrap
    // around.
    if (!SplitKeyPath(path, names) || names.empty())
        return names.empty() ? ERROR_ACCESS_DENIED : ERROR_BAD_PATHNAME;
    return hive.Write([&](CHiveEdit& edit) -> LONG {
        // For "A\B\C" this finds A\B, from which C is then removed.
        CHiveKey* parent =
            FindKeyAt(edit.Root(), std::span<const std::u16string>(names).first(names.size() - 1));
        if (parent == nullptr || !edit.RemoveSubKey(*parent, names.back()))
            return ERROR_FILE_NOT_FOUND;
        return ERROR_SUCCESS;
    });
}

// The text needs no terminator of its own, as two zero bytes are added: n characters take 2 * n +
// 2 bytes.
CHiveValue RegString(std::u16string_view name, std::u16string_view text, DWORD type)
{
    CHiveValue v{std::u16string(name), type, {}};
    const auto* bytes = reinterpret_cast<const BYTE*>(text.data());
    v.data.assign(bytes, bytes + text.size() * 2);
    v.data.push_back(0);
    v.data.push_back(0);
    return v;
}

CHiveValue RegDword(std::u16string_view name, DWORD value)
{
    CHiveValue v{std::u16string(name), REG_DWORD, {}};
    // Lowest byte first, whatever the host's order: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        v.data.push_back(static_cast<BYTE>((value >> (8 * i)) & 0xFF));
    return v;
}

// Each text gets a NUL and the list one more: "a" and "b" make a, 0, b, 0, 0, which is 10 bytes.
// An empty text in the middle would end the list for RegTexts.
CHiveValue RegMultiString(std::u16string_view name, std::span<const std::u16string> texts)
{
    CHiveValue v{std::u16string(name), REG_MULTI_SZ, {}};
    for (const auto& text : texts) {
        const auto* bytes = reinterpret_cast<const BYTE*>(text.data());
        v.data.insert(v.data.end(), bytes, bytes + text.size() * 2);
        v.data.push_back(0);
        v.data.push_back(0);
    }
    v.data.push_back(0);
    v.data.push_back(0);
    return v;
}

std::u16string RegText(const CHiveValue& value)
{
    std::u16string text;
    // Testing i + 1 keeps an odd last byte out and holds for empty data too. Data without a NUL is
    // read to its end.
    for (size_t i = 0; i + 1 < value.data.size(); i += 2) {
        const auto c = static_cast<char16_t>(value.data[i] | (value.data[i + 1] << 8));
        if (c == 0)
            break;
        text += c;
    }
    return text;
}

std::vector<std::u16string> RegTexts(const CHiveValue& value)
{
    // Each text is made in one step once its end is found: a unit at a time cost more than the
    // rest of a driver record's read.
    std::vector<std::u16string> texts;
    const size_t units = value.data.size() / 2;
    auto unitAt = [&](size_t i) {
        return static_cast<char16_t>(value.data[2 * i] | (value.data[2 * i + 1] << 8));
    };
    size_t start = 0;
    while (start < units) {
        size_t end = start;
        while (end < units && unitAt(end) != 0)
            ++end;
        // An empty text is the list's closing NUL. For the units a, 0, b, 0, 0 the starts are 0, 2
        // and 4, and the scan stops at 4.
        if (end == start)
            break;
        std::u16string& text = texts.emplace_back(end - start, u'\0');
        for (size_t i = start; i < end; ++i)
            text[i - start] = unitAt(i);
        // Steps over the NUL. When the last text has none, end equals units, so the text is kept
        // and the loop ends.
        start = end + 1;
    }
    return texts;
}

} // namespace QvPlatform

namespace QvEmu {

// Takes precedence over QVPF_ADMINISTRATOR until the machine is reset.
void SetAdministrator(bool administrator)
{
    QvPlatform::CRegistryState& s = QvPlatform::State();
    std::lock_guard guard(s.lock);
    s.administrator = administrator ? 1 : 0;
}

} // namespace QvEmu
