// The registry hive: its key tree, its file format and its reload and save across processes.
#include "platform/registry/internal/Hive.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel/internal/FileLock.h"
#include "platform/kernel/internal/LeCodec.h"
#include "platform/kernel/internal/Machine.h"

namespace fs = std::filesystem;

namespace QvPlatform {
namespace {

// Every hive file starts with these eight bytes, unterminated, and Parse refuses a file that
// differs before it reads any count or length from it.
constexpr char kMagic[8] = {'Q', 'V', 'P', 'F', 'H', 'I', 'V', 'E'};
constexpr uint32_t kFormatVersion = 1;
constexpr uint32_t kFlagVolatile = 1;
// Windows refuses keys deeper than 512 levels; a file claiming more is corrupt.
constexpr int kMaxParseDepth = 520;

// Writes a key and, by recursion, everything below it. The field order must match GetKey exactly,
// since the stream carries no tags. Volatile keys are written like the others, told apart only by
// their flag.
void PutKey(CLeWriter& out, const CHiveKey& key)
{
    out.Wide(key.name);
    out.U64(key.id);
    out.U32(key.isVolatile ? kFlagVolatile : 0);
    out.U64(key.lastWriteTime);
    out.U32(static_cast<uint32_t>(key.values.size()));
    for (const CHiveValue& v : key.values) {
        out.Wide(v.name);
        out.U32(v.type);
        out.Block(v.data);
    }
    out.U32(static_cast<uint32_t>(key.subKeys.size()));
    for (const auto& sub : key.subKeys)
        PutKey(out, *sub);
}

// A key and the keys under it; names and data are bounded by the bytes left alone.
[[nodiscard]] bool GetKey(CLeReader& in, CHiveKey& key, int depth, uint64_t& maxId)
{
    uint32_t flags = 0, valueCount = 0, subCount = 0;
    // The root comes in at depth 0, so the deepest key accepted lies 520 levels below it. The
    // bound also limits the recursion, which otherwise follows whatever nesting the file claims.
    if (depth > kMaxParseDepth || !in.Wide(key.name, CLeReader::kAnyCount) || !in.U64(key.id) ||
        !in.U32(flags) || !in.U64(key.lastWriteTime) || !in.U32(valueCount))
        return false;
    key.isVolatile = (flags & kFlagVolatile) != 0;
    maxId = std::max(maxId, key.id);
    // Every value takes at least 12 bytes, every key at least 32: refuse counts that the
    // rest of the file cannot hold before reserving anything.
    if (valueCount > in.Remaining() / 12)
        return false;
    // The 12 bytes are the name count, type and data size at 4 each. With 59 bytes left at most 4
    // values pass (59 / 12 = 4), so this resize stays in proportion to the file.
    key.values.resize(valueCount);
    for (CHiveValue& v : key.values) {
        if (!in.Wide(v.name, CLeReader::kAnyCount) || !in.U32(v.type) ||
            !in.Block(v.data, CLeReader::kAnyCount))
            return false;
    }
    // A key with an empty name, no values and no sub keys takes 4 + 8 + 4 + 8 + 4 + 4 = 32 bytes,
    // so 100 bytes left allow at most 3 sub keys.
    if (!in.U32(subCount) || subCount > in.Remaining() / 32)
        return false;
    key.subKeys.reserve(subCount);
    for (uint32_t i = 0; i < subCount; ++i) {
        auto sub = std::make_unique<CHiveKey>();
        if (!GetKey(in, *sub, depth + 1, maxId))
            return false;
        key.subKeys.push_back(std::move(sub));
    }
    // SubKeySlot searches by halving, so the order must hold whatever order the file had. Sorting
    // also brings names that differ only in case next to each other, which lets the loop below
    // find duplicates by comparing neighbours.
    std::sort(key.subKeys.begin(), key.subKeys.end(),
              [](const auto& a, const auto& b) { return CompareNoCase(a->name, b->name) < 0; });
    for (size_t i = 1; i < key.subKeys.size(); ++i)
        if (CompareNoCase(key.subKeys[i - 1]->name, key.subKeys[i]->name) == 0)
            return false;
    return true;
}

} // namespace

// A binary search that relies on subKeys being sorted by CompareNoCase. With "Alpha" and "Gamma"
// present, "beta" and "GAMMA" both give 1 and "Zeta" gives 2, the size. The slot alone does not
// say that the name exists, so callers compare the name there too.
size_t CHiveKey::SubKeySlot(std::u16string_view subName) const
{
    auto it = std::lower_bound(subKeys.begin(), subKeys.end(), subName,
                               [](const auto& key, std::u16string_view name) {
                                   return CompareNoCase(key->name, name) < 0;
                               });
    return static_cast<size_t>(it - subKeys.begin());
}

const CHiveKey* CHiveKey::FindSubKey(std::u16string_view subName) const
{
    const size_t slot = SubKeySlot(subName);
    if (slot < subKeys.size() && CompareNoCase(subKeys[slot]->name, subName) == 0)
        return subKeys[slot].get();
    return nullptr;
}

CHiveKey* CHiveKey::FindSubKey(std::u16string_view subName)
{
    return const_cast<CHiveKey*>(std::as_const(*this).FindSubKey(subName));
}

const CHiveValue* CHiveKey::FindValue(std::u16string_view valueName) const
{
    // Values are in creation order, not sorted, so this has to be a linear search.
    for (const CHiveValue& v : values)
        if (EqualsNoCase(v.name, valueName))
            return &v;
    return nullptr;
}

CHiveValue* CHiveKey::FindValue(std::u16string_view valueName)
{
    return const_cast<CHiveValue*>(std::as_const(*this).FindValue(valueName));
}

// Cuts the path at each separator: "A\B\" gives A and B. A lone "\" loses its only character and
// then fails on the empty part. On failure names may already hold the parts before the bad one, so
// callers must not use it then.
bool SplitKeyPath(std::u16string_view path, std::vector<std::u16string>& names)
{
    names.clear();
    if (path.empty())
        return true;
    if (path.back() == u'\\')
        path.remove_suffix(1);
    size_t pos = 0;
    while (true) {
        const size_t next = path.find(u'\\', pos);
        const std::u16string_view part = path.substr(
            pos, next == std::u16string_view::npos ? std::u16string_view::npos : next - pos);
        if (part.empty())
            return false;
        names.emplace_back(part);
        if (next == std::u16string_view::npos)
            return true;
        pos = next + 1;
    }
}

const CHiveKey* FindKeyAt(const CHiveKey& root, std::span<const std::u16string> path)
{
    const CHiveKey* key = &root;
    for (const auto& name : path) {
        key = key->FindSubKey(name);
        if (key == nullptr)
            return nullptr;
    }
    return key;
}

CHiveKey* FindKeyAt(CHiveKey& root, std::span<const std::u16string> path)
{
    return const_cast<CHiveKey*>(FindKeyAt(std::as_const(root), path));
}

bool IsKeyPath(std::u16string_view path)
{
    if (path.empty())
        return true;
    if (path.back() == u'\\')
        path.remove_suffix(1);
    // Some name, and no leading, doubled or (beyond the one dropped) trailing separator.
    return !path.empty() && path.front() != u'\\' && path.back() != u'\\' &&
           path.find(u"\\\\") == std::u16string_view::npos;
}

// Walks the path one name at a time without allocating. For "A\B" it looks up A, drops two
// characters, then looks up B and drops the rest. The path must have passed IsKeyPath, because a
// doubled separator would be looked up here as an empty name. An empty path gives root itself.
const CHiveKey* FindKeyAtPath(const CHiveKey& root, std::u16string_view path)
{
    if (!path.empty() && path.back() == u'\\')
        path.remove_suffix(1);
    const CHiveKey* key = &root;
    while (key != nullptr && !path.empty()) {
        const size_t end = std::min(path.find(u'\\'), path.size());
        key = key->FindSubKey(path.substr(0, end));
        path.remove_prefix(std::min(end + 1, path.size()));
    }
    return key;
}

CHiveKey& CHiveEdit::AddSubKey(CHiveKey& parent, std::u16string_view subName, bool isVolatile)
{
    auto key = std::make_unique<CHiveKey>();
    key->name = subName;
    // m_nextId refers to the hive's own counter, which is saved with the file, so ids keep rising
    // across reloads and processes.
    key->id = m_nextId++;
    key->isVolatile = isVolatile;
    key->lastWriteTime = NowFileTime();
    // Taken before the pointer is moved into the vector. It stays valid because the vector owns
    // pointers, and an insertion shifts those, not the keys.
    CHiveKey& added = *key;
    parent.subKeys.insert(parent.subKeys.begin() +
                              static_cast<ptrdiff_t>(parent.SubKeySlot(subName)),
                          std::move(key));
    Touch(parent);
    return added;
}

bool CHiveEdit::RemoveSubKey(CHiveKey& parent, std::u16string_view subName)
{
    const size_t slot = parent.SubKeySlot(subName);
    if (slot >= parent.subKeys.size() || CompareNoCase(parent.subKeys[slot]->name, subName) != 0)
        return false;
    // Destroys the key and its whole subtree, so pointers to any of them end here. The ids are not
    // handed out again, since the counter is left as it is.
    parent.subKeys.erase(parent.subKeys.begin() + static_cast<ptrdiff_t>(slot));
    Touch(parent);
    return true;
}

void CHiveEdit::SetValue(CHiveKey& key, std::u16string_view valueName, DWORD type,
                         std::span<const BYTE> data)
{
    CHiveValue* value = key.FindValue(valueName);
    if (value == nullptr) {
        // The new entry may move the whole vector, so pointers to this key's other values do not
        // survive it, and value is taken afresh from the end.
        key.values.push_back({std::u16string(valueName), type, {}});
        value = &key.values.back();
    }
    value->type = type;
    value->data.assign(data.begin(), data.end());
    // Reached even when type and data equal the old ones, so setting a value again still stamps
    // the key and leads to a save.
    Touch(key);
}

bool CHiveEdit::RemoveValue(CHiveKey& key, std::u16string_view valueName)
{
    for (auto it = key.values.begin(); it != key.values.end(); ++it) {
        if (EqualsNoCase(it->name, valueName)) {
            key.values.erase(it);
            Touch(key);
            return true;
        }
    }
    return false;
}

// The dirty mark is what makes CHive::Write save. A writer that changes a key's fields directly
// has to call this, or Write returns without saving the change.
void CHiveEdit::Touch(CHiveKey& key)
{
    key.lastWriteTime = NowFileTime();
    m_dirty = true;
}

namespace {

// One sequence for every hive, so that a generation never names the content of another hive.
uint64_t NextGeneration()
{
    static std::atomic<uint64_t> last{0};
    // fetch_add gives the count before the addition, so the first generation is 1 and 0 stays free
    // to mean none. Only uniqueness matters, hence the relaxed order.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The call scope of this thread; 0 outside one. Ids are unique across threads, so a hive's
// record of the scope that checked it names no other thread's call.
thread_local uint64_t t_callScope = 0;

uint64_t NextCallScope()
{
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

CHiveCallScope::CHiveCallScope() : m_outermost(t_callScope == 0)
{
    // An inner scope finds a non-zero id and leaves it alone, so its destructor does not end the
    // outer scope either.
    if (m_outermost)
        t_callScope = NextCallScope();
}

CHiveCallScope::~CHiveCallScope()
{
    if (m_outermost)
        t_callScope = 0;
}

CHive::CFileStamp CHive::StampOf(const struct stat& st)
{
    // The values follow the field order of CFileStamp. The leading true sets a real file apart
    // from a default stamp, which stands for a missing one. Times are joined into nanoseconds: 2 s
    // and 5 ns give 2000000005.
    return {true,
            static_cast<uint64_t>(st.st_dev),
            static_cast<uint64_t>(st.st_ino),
            static_cast<uint64_t>(st.st_size),
            st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec};
}

CHive::CHive(fs::path file) : m_file(std::move(file))
{
    ResetContent();
}

CHive::~CHive()
{
    Hold(-1);
}

// Takes ownership of fd and closes the descriptor held before, so the caller must not close fd
// afterwards.
void CHive::Hold(int fd)
{
    if (m_heldFd >= 0)
        ::close(m_heldFd);
    m_heldFd = fd;
}

// The empty hive: a nameless root with id 1 and the next id 2. HiveRoot in RegistryKeys.cpp relies
// on the root's id being 1.
void CHive::ResetContent()
{
    m_root = CHiveKey();
    m_root.id = 1;
    m_nextId = 2;
}

std::string CHive::Serialize(const CHiveKey& root, uint64_t nextId)
{
    std::string bytes(kMagic, sizeof(kMagic));
    CLeWriter out(bytes);
    out.U32(kFormatVersion);
    out.U64(nextId);
    PutKey(out, root);
    return bytes;
}

// Builds the tree in a local key, so root is replaced only when the whole file is good, with no
// bytes left over. nextId is less protected: it may have been overwritten even when the result is
// false.
bool CHive::Parse(std::string_view bytes, CHiveKey& root, uint64_t& nextId)
{
    if (bytes.size() < sizeof(kMagic) || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0)
        return false;
    CLeReader in(bytes.substr(sizeof(kMagic)));
    uint32_t version = 0;
    uint64_t maxId = 0;
    CHiveKey parsed;
    if (!in.U32(version) || version != kFormatVersion || !in.U64(nextId) ||
        !GetKey(in, parsed, 0, maxId) || in.Remaining() != 0)
        return false;
    // Keeps new ids above every id in the tree: a file that says 5 but holds a key with id 9 gives
    // 10. A repeated id could make an old key reference match a different key.
    nextId = std::max(nextId, maxId + 1);
    root = std::move(parsed);
    return true;
}

// The caller holds m_lock. The shortcut needs loaded content as well as a matching scope, so a
// write that cleared m_loaded forces a new check even inside the same scope.
LONG CHive::SyncLocked(bool mayTrustScope)
{
    if (mayTrustScope && m_loaded && t_callScope != 0 && m_checkedInScope == t_callScope)
        return m_corrupt ? ERROR_REGISTRY_CORRUPT : ERROR_SUCCESS;
    // Cleared first, so that a check ending in ERROR_CANTREAD leaves no record and the next read
    // tries again. A corrupt file does count as checked, because its state is known.
    m_checkedInScope = 0;
    const LONG status = CheckFileLocked();
    if (status == ERROR_SUCCESS || status == ERROR_REGISTRY_CORRUPT)
        m_checkedInScope = t_callScope;
    return status;
}

// Brings m_root in line with the file. On ERROR_CANTREAD the content, stamp and generation stay as
// they were.
LONG CHive::CheckFileLocked()
{
    // Saves replace the file, so an unchanged status of the path means unchanged content; one
    // status call is all a read pays while nobody writes.
    if (struct stat current = {}; m_loaded && m_stamp.present &&
                                  ::stat(m_file.c_str(), &current) == 0 &&
                                  StampOf(current) == m_stamp)
        return m_corrupt ? ERROR_REGISTRY_CORRUPT : ERROR_SUCCESS;
    const int fd = ::open(m_file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file counts as an empty hive. Taking another failure, such as a denied
        // open, for emptiness would let the next write replace keys that were never read.
        if (errno != ENOENT)
            return ERROR_CANTREAD;
        // When the hive already stands for a missing file, nothing is reset, so the generation
        // stays and ReadIfChanged callers keep what they have.
        if (!m_loaded || m_stamp.present) {
            ResetContent();
            m_generation = NextGeneration();
            m_stamp = {};
            Hold(-1);
            m_corrupt = false;
            m_loaded = true;
        }
        return ERROR_SUCCESS;
    }
    struct stat st = {};
    // The status comes from the open descriptor, not the path, so the stamp belongs to the very
    // bytes read below even if a rename replaces the path meanwhile.
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return ERROR_CANTREAD;
    }
    const CFileStamp stamp = StampOf(st);
    if (m_loaded && stamp == m_stamp) {
        ::close(fd);
        return m_corrupt ? ERROR_REGISTRY_CORRUPT : ERROR_SUCCESS;
    }
    std::string bytes;
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    // One read may return less than asked for, so it repeats until the size is reached. An early
    // end or an error leaves done short, and the old content is kept.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (done != bytes.size()) {
        ::close(fd);
        return ERROR_CANTREAD;
    }
    Hold(fd);
    m_stamp = stamp;
    m_loaded = true;
    m_generation = NextGeneration();
    m_corrupt = !Parse(bytes, m_root, m_nextId);
    // A failed parse leaves the previous tree in m_root and perhaps a foreign m_nextId, so both
    // are reset.
    if (m_corrupt)
        ResetContent();
    return m_corrupt ? ERROR_REGISTRY_CORRUPT : ERROR_SUCCESS;
}

// The reader runs with m_lock held, and the mutex is not recursive, so it must not call Read or
// Write on the same hive. It does not run at all when the file is corrupt or unreadable.
LONG CHive::Read(const CReader& reader)
{
    std::lock_guard guard(m_lock);
    if (const LONG status = SyncLocked(true); status != ERROR_SUCCESS)
        return status;
    return reader(m_root);
}

LONG CHive::ReadIfChanged(uint64_t& generation, const CReader& reader)
{
    std::lock_guard guard(m_lock);
    if (const LONG status = SyncLocked(true); status != ERROR_SUCCESS)
        return status;
    if (generation == m_generation)
        return ERROR_SUCCESS;
    const LONG status = reader(m_root);
    // Stored whatever status the reader returned.
    generation = m_generation;
    return status;
}

LONG CHive::Write(const CWriter& writer)
{
    std::lock_guard guard(m_lock);
    std::error_code ec;
    // The lock file lies beside the hive file, so the directory must exist before the lock can be
    // taken.
    fs::create_directories(m_file.parent_path(), ec);
    CFileLock fileLock(fs::path(m_file) += ".lock");
    if (!fileLock.Held())
        return ERROR_CANTWRITE;
    // The check must come after the lock, since another process may have saved before it was
    // granted. Returning here on a corrupt file is also what keeps that file from being
    // overwritten.
    if (const LONG status = SyncLocked(false); status != ERROR_SUCCESS)
        return status;
    // The edit works on m_root itself, not on a copy, so there is nothing to roll back to except
    // the file.
    CHiveEdit edit(m_root, m_nextId);
    const LONG status = writer(edit);
    if (!edit.Dirty())
        return status;
    // Content has changed in memory even if the writer failed or the save will, so the old
    // generation must not go on naming it.
    m_generation = NextGeneration();
    if (status != ERROR_SUCCESS || !WriteFileAtomically(m_file, Serialize(m_root, m_nextId))) {
        m_loaded = false; // drop the unsaved change: the next call reads the file again
        return status != ERROR_SUCCESS ? status : ERROR_CANTWRITE;
    }
    // Hold the file just written, as if it had been read.
    const int fd = ::open(m_file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st = {};
    if (fd >= 0 && ::fstat(fd, &st) == 0) {
        Hold(fd);
        m_stamp = StampOf(st);
    } else {
        if (fd >= 0)
            ::close(fd);
        // The save itself succeeded, so the call still reports success; only the next call pays
        // for reading the file again.
        m_loaded = false;
    }
    return ERROR_SUCCESS;
}

} // namespace QvPlatform
