// One registry hive: a tree of keys with typed values, kept in one file under the machine root.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

struct stat;

namespace QvPlatform {

struct CHiveValue
{
    std::u16string name; // case kept as first written
    DWORD type = 0;
    std::vector<BYTE> data;
};

// A key. Sub keys are kept sorted by their case-folded names, as Windows lists them; values
// stay in the order they were created (a rewrite keeps a value's place and its name's case).
struct CHiveKey
{
    std::u16string name;
    uint64_t id = 0; // unique within the hive for its whole life; never reused
    bool isVolatile = false;
    uint64_t lastWriteTime = 0; // FILETIME count
    std::vector<CHiveValue> values;
    std::vector<std::unique_ptr<CHiveKey>> subKeys;

    CHiveKey* FindSubKey(std::u16string_view subName);
    const CHiveKey* FindSubKey(std::u16string_view subName) const;
    CHiveValue* FindValue(std::u16string_view valueName);
    const CHiveValue* FindValue(std::u16string_view valueName) const;
    // Index in subKeys where a key of that name is or would be inserted.
    size_t SubKeySlot(std::u16string_view subName) const;
};

// Splits a relative key path "A\B\C" into its names. A single trailing separator is allowed;
// a leading or doubled one is not (false). The empty path gives no names.
[[nodiscard]] bool SplitKeyPath(std::u16string_view path, std::vector<std::u16string>& names);

// The key at the path below root, or null.
const CHiveKey* FindKeyAt(const CHiveKey& root, std::span<const std::u16string> path);
CHiveKey* FindKeyAt(CHiveKey& root, std::span<const std::u16string> path);

// Whether SplitKeyPath takes the path; and the key at such a path, found without splitting it.
[[nodiscard]] bool IsKeyPath(std::u16string_view path);
const CHiveKey* FindKeyAtPath(const CHiveKey& root, std::u16string_view path);

// The changes one write makes to a hive: new keys get fresh ids and every change stamps the
// changed key's last-write time.
class CHiveEdit
{
public:
    CHiveEdit(CHiveKey& root, uint64_t& nextId) : m_root(root), m_nextId(nextId) {}

    CHiveKey& Root() { return m_root; }
    // Adds a sub key (the caller made sure the name is free).
    CHiveKey& AddSubKey(CHiveKey& parent, std::u16string_view subName, bool isVolatile);
    // Removes a sub key with everything below it; false when there is none of that name.
    bool RemoveSubKey(CHiveKey& parent, std::u16string_view subName);
    // Sets a value, keeping its place and name when it exists.
    void SetValue(CHiveKey& key, std::u16string_view valueName, DWORD type,
                  std::span<const BYTE> data);
    // Removes a value; false when there is none of that name.
    bool RemoveValue(CHiveKey& key, std::u16string_view valueName);
    // Records a change made to the key directly.
    void Touch(CHiveKey& key);
    bool Dirty() const { return m_dirty; }

private:
    CHiveKey& m_root;
    uint64_t& m_nextId;
    bool m_dirty = false;
};

// One call of the layer's API over the hives: while it lives on a thread, each hive checks its
// file once, at the first read, and the call's later reads use what that check found (a change
// another process makes meanwhile is seen at the next call, as if it had come after this one).
// Writes check the file whatever the scope. Scopes nest: the outermost one counts. Only calls that
// do not run outside code (a plug-in, a callback) hold one.
class CHiveCallScope
{
public:
    CHiveCallScope();
    ~CHiveCallScope();
    CHiveCallScope(const CHiveCallScope&) = delete;
    CHiveCallScope& operator=(const CHiveCallScope&) = delete;

private:
    bool m_outermost;
};

// The hive behind one file. Every call first reloads the file when another process replaced
// it (device, inode, size and times compared; the hive keeps the file it loaded open, so that
// its inode cannot be reused by a later file and pass for it); a write holds an exclusive lock on
// the file
// "<file>.lock" across reload, change and save, so that two processes never lose each other's
// changes, and saves through a temporary file and a rename, so that a reader never sees a torn
// file. Results are Win32 error codes; a file that cannot be parsed answers
// ERROR_REGISTRY_CORRUPT and is never overwritten.
//
// File format (little endian):
//   "QVPFHIVE"  8 bytes magic
//   u32         format version, 1
//   u64         next key id
//   key         the root key, where a key is:
//     u32 n, n UTF-16 units   name
//     u64                     id
//     u32                     flags: bit 0 volatile
//     u64                     last write time (FILETIME count)
//     u32                     value count, then per value:
//                               u32 n, n UTF-16 units name; u32 type; u32 size, size bytes
//     u32                     sub key count, then each sub key as a key
class CHive
{
public:
    explicit CHive(std::filesystem::path file);
    ~CHive();
    CHive(const CHive&) = delete;
    CHive& operator=(const CHive&) = delete;

    using CReader = std::function<LONG(const CHiveKey& root)>;
    using CWriter = std::function<LONG(CHiveEdit& edit)>;

    // Runs the reader on the current content.
    LONG Read(const CReader& reader);
    // Runs the reader only when the content is not the one `generation` names, and names the
    // current one there: callers keep what they read from an unchanged hive. Generations are
    // unique across every hive of the process; 0 names none.
    LONG ReadIfChanged(uint64_t& generation, const CReader& reader);
    // Runs the writer on the current content and saves when it succeeded and changed something.
    // A writer that fails must leave the content unchanged (or the hive reloads it).
    LONG Write(const CWriter& writer);

    const std::filesystem::path& File() const { return m_file; }
    // Only inside a reader: the generation of the content it runs on. Keys found in it stay where
    // they are while the generation does, so a reader may keep pointers to them by it.
    [[nodiscard]] uint64_t GenerationInRead() const { return m_generation; }

    // The bytes of a hive file and their parse; exposed for tests of the format.
    static std::string Serialize(const CHiveKey& root, uint64_t nextId);
    [[nodiscard]] static bool Parse(std::string_view bytes, CHiveKey& root, uint64_t& nextId);

private:
    struct CFileStamp
    {
        bool present = false;
        uint64_t device = 0, inode = 0, size = 0;
        int64_t mtimeNs = 0, ctimeNs = 0;
        bool operator==(const CFileStamp&) const = default;
    };

    static CFileStamp StampOf(const struct stat& st);
    // Keeps the descriptor of the loaded file open (closing the one before); -1 keeps none.
    void Hold(int fd);
    // Reloads the file when it changed; a read inside a call scope that already checked this hive
    // trusts that check (mayTrustScope), a write never does.
    LONG SyncLocked(bool mayTrustScope);
    LONG CheckFileLocked();
    void ResetContent();

    std::mutex m_lock;
    std::filesystem::path m_file;
    CHiveKey m_root;
    uint64_t m_nextId = 2;
    bool m_loaded = false;
    bool m_corrupt = false;
    CFileStamp m_stamp;
    int m_heldFd = -1;
    uint64_t m_generation = 0;     // changes with every content loaded, reset or saved
    uint64_t m_checkedInScope = 0; // the call scope whose check found the content current
};

} // namespace QvPlatform
