// The cache of parsed GPD files: entries keyed on the bytes of every file a parse read and on the
// parser that made them, read through bounds and replaced atomically.
#include "platform/printcore/internal/PrintCoreCache.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <link.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/internal/HostFiles.h"
#include "platform/kernel/internal/LeCodec.h"
#include "platform/kernel/internal/Machine.h"

namespace fs = std::filesystem;

namespace QvPlatform {
namespace {

// Keeps parsed GPD files on disk, so that an unchanged file need not be parsed again.
// SerializeCoreCache writes a header, the list of source files and the parts; WriteCachedGpd
// stores that in a slot chosen by the main file's path. ReadCachedGpd takes the way back: it reads
// the slot, has ParseCoreCache check and decode it, then compares the size and hash of every
// source with its present text. Anything that does not fit gives no entry instead of an error. The
// writer and reader functions must keep the same field order.
constexpr char kMagic[8] = {'Q', 'V', 'P', 'F', 'G', 'P', 'D', 'C'};
constexpr uint32_t kFormatVersion = 1;
// Paths share these slots by hash, so two files can fall on the same one and replace each other's
// entry. The path stored in the entry tells them apart.
constexpr size_t kSlots = 16;                              // entries the cache holds at most
constexpr size_t kMaxEntryBytes = size_t{16} << 20;        // a larger file is no entry
constexpr size_t kMaxSources = kMaxCoreIncludes + 1;       // the main file and its includes
constexpr size_t kMaxCountedItems = size_t{1} << 16;       // attributes, font substitutions
constexpr size_t kMaxConstraintMembers = kMaxCoreFeatures; // one option per feature at most

// The platform library's file: the parser that made an entry is part of its key, so an entry a
// different build wrote is no entry.
struct CLibraryStamp
{
    // Compared field by field in ParseCoreCache; one difference is enough to refuse the entry.
    uint64_t device = 0, inode = 0, size = 0;
    int64_t writeNs = 0;
};

// The file of the loaded object that holds this code, found by its mapped range (dladdr would
// search symbol tables for a name we do not need).
std::string LibraryFile()
{
    // The lambda must be free of captures to serve as a C callback, so the address and the answer
    // travel through this struct.
    struct CQuery
    {
        uintptr_t address;
        std::string file;
        bool found;
    } query{reinterpret_cast<uintptr_t>(&CoreSourceHash), {}, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& q = *static_cast<CQuery*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const auto& ph = info->dlpi_phdr[i];
                const uintptr_t start = info->dlpi_addr + ph.p_vaddr;
                // A segment covers its memory size from its load address on, with the end
                // excluded. Returning 1 stops the walk at the first match.
                if (ph.p_type == PT_LOAD && q.address >= start && q.address < start + ph.p_memsz) {
                    q.found = true;
                    q.file = info->dlpi_name != nullptr ? info->dlpi_name : "";
                    return 1;
                }
            }
            return 0;
        },
        &query);
    if (!query.found)
        return {};
    // The loader reports an empty name for the main program, which is the case when this code is
    // linked into it directly.
    return query.file.empty() ? std::string("/proc/self/exe") : query.file; // the program itself
}

const std::optional<CLibraryStamp>& LibraryStamp()
{
    // Worked out once per process, on first use, and then shared. A failure is kept as well:
    // without a stamp nothing is read from or written to the cache for the rest of the run.
    static const std::optional<CLibraryStamp> stamp = []() -> std::optional<CLibraryStamp> {
        const std::string file = LibraryFile();
        struct stat st = {};
        if (file.empty() || ::stat(file.c_str(), &st) != 0)
            return std::nullopt;
        return CLibraryStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                             static_cast<uint64_t>(st.st_size),
                             st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    }();
    return stamp;
}

// Every text of an entry is bounded as one value of a description is.
class CEntryReader : public CLeReader
{
public:
    using CLeReader::CLeReader;

    // Hides the base class's reader of the same name, so that a call through CEntryReader cannot
    // leave out the bound.
    [[nodiscard]] bool Text(std::string& text) { return CLeReader::Text(text, kMaxCoreValueBytes); }
    [[nodiscard]] bool Wide(std::u16string& text)
    {
        return CLeReader::Wide(text, kMaxCoreValueBytes);
    }
};

void PutRect(CLeWriter& out, const RECT& r)
{
    out.I32(r.left);
    out.I32(r.top);
    out.I32(r.right);
    out.I32(r.bottom);
}

bool GetRect(CEntryReader& in, RECT& r)
{
    return in.I32(r.left) && in.I32(r.top) && in.I32(r.right) && in.I32(r.bottom);
}

// The parts, every field a reader sets; the name arrays and the constraint index are
// FinishCoreDescription's and are made again after a read.
void PutParts(CLeWriter& out, const CCoreParts& parts)
{
    // GetParts reads these fields back in exactly this order and width, with no tags between them,
    // so a change here needs the same change there. Counts are written unchecked; one above the
    // reader's bound makes the entry unreadable, and the file is parsed again.
    const CCoreDescription& d = parts.description;
    out.U32(static_cast<uint32_t>(d.kind));
    out.U32(static_cast<uint32_t>(d.features.size()));
    for (const CCoreFeature& f : d.features) {
        out.Text(f.keyword);
        out.Wide(f.displayName);
        out.Text(f.uiType);
        out.Text(f.openGroup);
        // Only Text is told apart; GetFeature turns every other kind into PickOne.
        out.U8(f.kind == ECoreValueKind::Text ? 1 : 0);
        out.Text(f.defaultOption);
        out.U64(f.defaultIndex);
        out.Text(f.defaultText);
        out.U8(f.synthetic ? 1 : 0);
        out.U32(static_cast<uint32_t>(f.options.size()));
        for (const CCoreOption& o : f.options) {
            out.Text(o.keyword);
            out.Wide(o.displayName);
            out.U8(o.paperSize ? 1 : 0);
            if (o.paperSize) {
                out.I32(o.paperSize->cx);
                out.I32(o.paperSize->cy);
            }
            out.U8(o.imageableArea ? 1 : 0);
            if (o.imageableArea)
                PutRect(out, *o.imageableArea);
        }
    }
    out.U32(static_cast<uint32_t>(d.constraints.size()));
    for (const CCoreConstraint& c : d.constraints) {
        out.U32(static_cast<uint32_t>(c.members.size()));
        for (const auto& [feature, option] : c.members) {
            out.U64(feature);
            out.U64(option);
        }
    }
    out.U32(static_cast<uint32_t>(d.baseAttributes.size()));
    for (const auto& [name, value] : d.baseAttributes) {
        out.Text(name);
        out.Text(value);
    }
    out.U8(d.customSizeParams ? 1 : 0);
    if (d.customSizeParams)
        for (const CUSTOMSIZEPARAM& p : *d.customSizeParams) {
            out.I32(p.dwOrder);
            out.I32(p.lMinVal);
            out.I32(p.lMaxVal);
        }
    out.U8(d.hwMargins ? 1 : 0);
    if (d.hwMargins)
        PutRect(out, *d.hwMargins);
    out.U32(static_cast<uint32_t>(d.fontSubstitutions.size()));
    for (const auto& [trueType, device] : d.fontSubstitutions) {
        out.Wide(trueType);
        out.Wide(device);
    }
    out.U32(static_cast<uint32_t>(parts.constraints.size()));
    for (const CCoreConstraintText& text : parts.constraints) {
        out.U32(static_cast<uint32_t>(text.members.size()));
        for (const auto& [feature, option] : text.members) {
            out.Text(feature);
            out.Text(option);
        }
    }
}

// A part the entry may lack: a flag, then the part when the flag is set.
template <typename T, typename ReadPart>
bool GetOptional(CEntryReader& in, std::optional<T>& part, ReadPart read)
{
    bool present = false;
    if (!in.Flag(present))
        return false;
    if (!present)
        return true;
    // Filled on the side first, so a read that fails halfway leaves the part unset.
    T value{};
    if (!read(value))
        return false;
    part = value;
    return true;
}

bool GetOption(CEntryReader& in, CCoreOption& o)
{
    return in.Text(o.keyword) && in.Wide(o.displayName) &&
           GetOptional(in, o.paperSize,
                       [&](SIZE& size) { return in.I32(size.cx) && in.I32(size.cy); }) &&
           GetOptional(in, o.imageableArea, [&](RECT& area) { return GetRect(in, area); });
}

// A counted list: its count, at most bound, then each item as read adds it.
template <typename ReadItem>
bool GetList(CEntryReader& in, size_t bound, ReadItem read)
{
    // The count is checked before the first item, and items are added one at a time, so a large
    // count in a short file does not reserve memory ahead of the data.
    size_t count = 0;
    if (!in.Count(count, bound))
        return false;
    for (size_t i = 0; i < count; ++i)
        if (!read())
            return false;
    return true;
}

bool GetFeature(CEntryReader& in, CCoreFeature& f)
{
    bool isText = false;
    uint64_t defaultIndex = 0;
    if (!in.Text(f.keyword) || !in.Wide(f.displayName) || !in.Text(f.uiType) ||
        !in.Text(f.openGroup) || !in.Flag(isText) || !in.Text(f.defaultOption) ||
        !in.U64(defaultIndex) || !in.Text(f.defaultText) || !in.Flag(f.synthetic))
        return false;
    f.kind = isText ? ECoreValueKind::Text : ECoreValueKind::PickOne;
    // Limited before the cast, so a huge stored value becomes kMaxCoreOptions and cannot wrap to a
    // small index where size_t is narrower than 64 bits.
    f.defaultIndex = static_cast<size_t>(std::min<uint64_t>(defaultIndex, kMaxCoreOptions));
    return GetList(in, kMaxCoreOptions, [&] { return GetOption(in, f.options.emplace_back()); });
}

bool GetParts(CEntryReader& in, CCoreParts& parts)
{
    CCoreDescription& d = parts.description;
    uint32_t kind = 0;
    // Only descriptions of the Unidrv kind are accepted back, though PutParts would write any
    // kind.
    if (!in.U32(kind) || kind != static_cast<uint32_t>(QvEmu::EPrintCoreKind::Unidrv))
        return false;
    d.kind = QvEmu::EPrintCoreKind::Unidrv;
    const auto getFeature = [&] { return GetFeature(in, d.features.emplace_back()); };
    const auto getConstraint = [&] {
        // The reference stays valid because the inner list adds to c.members and not to
        // d.constraints.
        CCoreConstraint& c = d.constraints.emplace_back();
        return GetList(in, kMaxConstraintMembers, [&] {
            uint64_t feature = 0, option = 0;
            // Both indexes are checked against the features already read, so with 3 features a
            // stored feature index of 3 is refused. The feature test comes first, because the
            // option test uses it as an index.
            if (!in.U64(feature) || !in.U64(option) || feature >= d.features.size() ||
                option >= d.features[feature].options.size())
                return false;
            c.members.emplace_back(static_cast<size_t>(feature), static_cast<size_t>(option));
            return true;
        });
    };
    const auto getAttribute = [&] {
        std::string name, value;
        if (!in.Text(name) || !in.Text(value))
            return false;
        // For a name stored twice the later value replaces the earlier one.
        d.baseAttributes[std::move(name)] = std::move(value);
        return true;
    };
    const auto getParams = [&](std::array<CUSTOMSIZEPARAM, CUSTOMPARAM_MAX>& params) {
        for (CUSTOMSIZEPARAM& p : params)
            if (!in.I32(p.dwOrder) || !in.I32(p.lMinVal) || !in.I32(p.lMaxVal))
                return false;
        return true;
    };
    const auto getFont = [&] {
        auto& [trueType, device] = d.fontSubstitutions.emplace_back();
        return in.Wide(trueType) && in.Wide(device);
    };
    const auto getConstraintText = [&] {
        CCoreConstraintText& text = parts.constraints.emplace_back();
        return GetList(in, kMaxConstraintMembers, [&] {
            auto& [feature, option] = text.members.emplace_back();
            return in.Text(feature) && in.Text(option);
        });
    };
    // The chain runs left to right and stops at the first failure. Features must come before
    // constraints, whose indexes are checked against them.
    return GetList(in, kMaxCoreFeatures, getFeature) &&
           GetList(in, kMaxCoreConstraints, getConstraint) &&
           GetList(in, kMaxCountedItems, getAttribute) &&
           GetOptional(in, d.customSizeParams, getParams) &&
           GetOptional(in, d.hwMargins, [&](RECT& margins) { return GetRect(in, margins); }) &&
           GetList(in, kMaxCountedItems, getFont) &&
           GetList(in, kMaxCoreConstraints, getConstraintText);
}

// An include name as a parse takes it: a file beside the including one.
bool IsPlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

} // namespace

uint64_t CoreSourceHash(std::string_view bytes)
{
    // Eight bytes at a time, each word mixed in by a multiply and a shift; the length last. Words
    // are taken in the host's order: an entry is only ever read by the build that wrote it.
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    uint64_t hash = 0x6A09E667F3BCC908ull;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word = 0;
        // Copied and not read through a cast pointer, since the text need not be aligned for
        // 64-bit access.
        std::memcpy(&word, bytes.data() + i, sizeof(word));
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 32;
    }
    // At most seven bytes are left, filling bits 0 to 55: "abc" gives 0x636261. The top byte stays
    // free for the length.
    uint64_t tail = 0;
    for (int k = 0; i + k < bytes.size(); ++k)
        tail |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i + k])) << (8 * k);
    // Only the low byte of the length survives the shift, so lengths 3 and 259 add the same here.
    // ReadCachedGpd compares the full size separately.
    hash = (hash ^ tail ^ (static_cast<uint64_t>(bytes.size()) << 56)) * kMultiplier;
    return hash ^ (hash >> 29);
}

// The sources must start with the main file under an empty include name, followed by the includes
// under theirs, or ParseCoreCache refuses the entry. Without a library stamp the result is empty,
// which WriteCachedGpd does not store.
std::string SerializeCoreCache(const std::string& mainHostPath,
                               const std::vector<CCoreSourceFile>& sources, const CCoreParts& parts)
{
    const auto& library = LibraryStamp();
    if (!library)
        return {};
    std::string bytes(kMagic, sizeof(kMagic));
    CLeWriter out(bytes);
    out.U32(kFormatVersion);
    out.U64(library->device);
    out.U64(library->inode);
    out.U64(library->size);
    out.U64(static_cast<uint64_t>(library->writeNs));
    out.Text(mainHostPath);
    out.U32(static_cast<uint32_t>(sources.size()));
    for (const CCoreSourceFile& source : sources) {
        out.Text(source.includeName);
        out.U64(source.size);
        out.U64(source.hash);
    }
    PutParts(out, parts);
    return bytes;
}

std::optional<CCoreCacheEntry> ParseCoreCache(std::string_view bytes,
                                              const std::string& mainHostPath)
{
    const auto& library = LibraryStamp();
    // The length is tested first, so that memcmp does not read past a short file.
    if (!library || bytes.size() < sizeof(kMagic) ||
        std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0)
        return std::nullopt;
    CEntryReader in(bytes.substr(sizeof(kMagic)));
    uint32_t version = 0;
    uint64_t device = 0, inode = 0, size = 0, written = 0;
    std::string path;
    size_t sources = 0;
    // The version is compared as soon as it is read, before any field whose layout could depend on
    // it. The path check catches another file's entry in the same slot, and an entry without
    // sources is refused since nothing could show that it is current.
    if (!in.U32(version) || version != kFormatVersion || !in.U64(device) || !in.U64(inode) ||
        !in.U64(size) || !in.U64(written) || device != library->device || inode != library->inode ||
        size != library->size || written != static_cast<uint64_t>(library->writeNs) ||
        !in.Text(path) || path != mainHostPath || !in.Count(sources, kMaxSources) || sources == 0)
        return std::nullopt;
    CCoreCacheEntry entry;
    for (size_t i = 0; i < sources; ++i) {
        CCoreSourceFile& source = entry.sources.emplace_back();
        // The empty name belongs to the first source, the main file, and to no other. Include
        // names are checked here because ReadCachedGpd passes them on to be opened.
        if (!in.Text(source.includeName) || !in.U64(source.size) || !in.U64(source.hash) ||
            source.includeName.empty() != (i == 0) ||
            (i > 0 && !IsPlainFileName(source.includeName)))
            return std::nullopt;
    }
    // Bytes left over after the last field mean that the entry does not have the layout this
    // reader expects.
    if (!GetParts(in, entry.parts) || in.Remaining() != 0)
        return std::nullopt;
    return entry;
}

fs::path CoreCacheFileOf(const fs::path& mainHostFile)
{
    static constexpr char kHex[] = "0123456789abcdef";
    // The remainder is 0 to 15, so the names run from gpd-00.cache to gpd-0f.cache; slot 11 gives
    // gpd-0b.cache.
    const size_t slot = CoreSourceHash(mainHostFile.native()) % kSlots;
    std::string name = "gpd-";
    name += kHex[slot / 16];
    name += kHex[slot % 16];
    name += ".cache";
    return MachineRoot() / "printcore" / name;
}

std::optional<CCoreParts> ReadCachedGpd(const fs::path& mainHostFile, const CCoreSourceReader& read)
{
    // Without a stamp no entry could match, so the disk is not touched at all.
    if (!LibraryStamp())
        return std::nullopt;
    DWORD error = 0;
    const auto bytes = ReadRegularFile(CoreCacheFileOf(mainHostFile), error, kMaxEntryBytes);
    if (!bytes)
        return std::nullopt;
    auto entry = ParseCoreCache(*bytes, mainHostFile.native());
    if (!entry)
        return std::nullopt;
    // Every source is read again through the caller's reader, the main file under its empty name.
    // One that is gone or changed makes the whole entry useless, because the parts were made from
    // all of them together.
    for (const CCoreSourceFile& source : entry->sources) {
        const auto text = read(source.includeName);
        // The size is compared first, which spares hashing a text whose length already differs.
        if (!text || text->size() != source.size || CoreSourceHash(*text) != source.hash)
            return std::nullopt;
    }
    // These are the parts as parsed; the caller still has to put them through
    // FinishCoreDescription.
    return std::move(entry->parts);
}

void WriteCachedGpd(const fs::path& mainHostFile, std::string_view entry)
{
    // Uses the same limit as the read, so no entry is stored that could not be read back for its
    // size. The result is dropped on purpose: a failed write only means that the file is parsed
    // again next time.
    if (!entry.empty() && entry.size() <= kMaxEntryBytes)
        (void)WriteFileAtomically(CoreCacheFileOf(mainHostFile), entry);
}

} // namespace QvPlatform
