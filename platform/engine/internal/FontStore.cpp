// The machine's fonts: the font folder, the machine's cache of what its faces describe, FreeType
// faces opened and IFIMETRICS and glyph sets made when first asked for, and glyph bitmaps through
// cairo.
#include "platform/engine/internal/FontStore.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include "platform/WinGdi.h"
#include "platform/base/NoDestructor.h"
#include "platform/files/internal/HostFiles.h"
#include "platform/kernel/internal/LeCodec.h"
#include "platform/kernel/internal/Machine.h"

namespace fs = std::filesystem;

namespace QvPlatform {
namespace {

// Debian's fonts-dejavu-core: the files a fresh machine's font folder receives.
constexpr const char* kHostFontFolder = "/usr/share/fonts/truetype/dejavu";
// These files supply the three families that MatchFont falls back on, so a folder without them
// leaves it only the first face listed.
constexpr const char* kCoreFonts[] = {
    "DejaVuSans.ttf",          "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
    "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf",     "DejaVuSerif-Bold.ttf",
};

// One FreeType library serves the whole process and is not released, since faces may live until
// exit. If it cannot start, that is not tried again and callers get null.
FT_Library Library()
{
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            return static_cast<FT_Library>(nullptr);
        return l;
    }();
    return library;
}

// The lock guards both fields. loaded says that the folder has been looked at, not that anything
// was found there.
struct CFontState
{
    std::mutex lock;
    bool loaded = false;
    std::vector<std::shared_ptr<CFontFace>> faces;
};

// A machine reset empties the list and clears loaded, so the next MachineFonts reads the folder
// again. Faces that fonts still hold live on through their shared pointers.
CFontState& State()
{
    // Faces may be held from atexit handlers.
    static QvPlatform::NoDestructor<CFontState> state(QvPlatform::kSetUp, [](CFontState* s) {
        OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->faces.clear();
            s->loaded = false;
        });
    });
    return *state;
}

// FreeType leaves a name null when the file has none, which becomes an empty string here.
std::u16string Ascii(const char* text)
{
    return text != nullptr ? Utf8ToUtf16(text) : std::u16string();
}

// Adds the text and one zero unit, which the resize supplies: "Sans" takes (4 + 1) * 2 = 10 bytes.
void Append(std::vector<BYTE>& block, std::u16string_view text)
{
    const size_t at = block.size();
    block.resize(at + (text.size() + 1) * 2, 0);
    std::memcpy(block.data() + at, text.data(), text.size() * 2);
}

// Values are clamped instead of cut, so an unsigned 40000 from a font table becomes 32767 and not
// a negative number.
FWORD Fword(long v)
{
    return static_cast<FWORD>(std::clamp<long>(v, -32768, 32767));
}

// The highest basic-plane character the face maps, given `first`, one it maps: a binary search
// on "does it map one in [c, 0xFFFF]", as walking a large cmap costs more than all the rest of
// the metrics.
FT_ULong LastBasicPlaneChar(FT_Face face, FT_ULong first)
{
    // FreeType answers the next character above the one given, hence c - 1 to include c itself. c
    // is at least 1 here, because middle lies above low.
    auto mapsFrom = [face](FT_ULong c) {
        FT_UInt index = 0;
        const FT_ULong next = FT_Get_Next_Char(face, c - 1, &index);
        return index != 0 && next <= 0xFFFF;
    };
    FT_ULong low = first; // maps a character at or above it
    FT_ULong high = 0x10000; // maps none at or above it
    // Each step halves the gap, so about 16 probes are enough. With 0xFFFD as the last mapped
    // character the loop ends at low = 0xFFFD and high = 0xFFFE.
    while (high - low > 1) {
        const FT_ULong middle = low + (high - low) / 2;
        if (mapsFrom(middle))
            low = middle;
        else
            high = middle;
    }
    // Something is mapped at or above low and nothing from low + 1 on, so low itself is the last
    // mapped character.
    return low;
}

// The IFIMETRICS block of a face: the structure, then family, style, face and unique names.
std::vector<BYTE> MetricsOf(const CFontFace& f, FT_Face face)
{
    // Room for the structure is kept at the front while the names are added behind it. The
    // structure is filled in a local and copied in at the end, because the vector may move its
    // buffer as it grows.
    std::vector<BYTE> block(sizeof(IFIMETRICS), 0);
    IFIMETRICS m{};
    // Tables the file lacks, or a face that could not be opened, give null pointers here; the
    // fields below then fall back to the values kept in CFontFace or to fixed ones.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    // Each name's offset from the start of the block is the block's size just before the name is
    // added.
    m.dpwszFamilyName = static_cast<PTRDIFF>(block.size());
    Append(block, f.family);
    m.dpwszStyleName = static_cast<PTRDIFF>(block.size());
    Append(block, f.style);
    m.dpwszFaceName = static_cast<PTRDIFF>(block.size());
    Append(block, f.family);
    m.dpwszUniqueName = static_cast<PTRDIFF>(block.size());
    Append(block, f.fullName);
    // Padding comes before cjThis is taken, so the recorded size is the whole block's;
    // IsWholeMetrics compares the two, and WriteFontCache stores that many bytes.
    while (block.size() % 8 != 0)
        block.push_back(0);
    m.cjThis = static_cast<ULONG>(block.size());
    // The table holds degrees in 16.16 fixed point, and the metrics want tenths of a degree: -12.0
    // gives -12 and then -120. A fraction of a degree is lost.
    m.lItalicAngle = post != nullptr ? static_cast<LONG>(post->italicAngle >> 16) * 10 : 0;
    m.jWinCharSet = ANSI_CHARSET;
    m.jWinPitchAndFamily = f.pitchAndFamily;
    m.usWinWeight = f.weight;
    m.flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_RETURNS_OUTLINES |
               FM_INFO_RETURNS_BITMAPS | FM_INFO_1BPP | FM_INFO_RIGHT_HANDED;
    if (f.fixedPitch)
        m.flInfo |= FM_INFO_CONSTANT_WIDTH | FM_INFO_OPTICALLY_FIXED_PITCH;
    m.fsSelection =
        static_cast<USHORT>((f.bold ? FM_SEL_BOLD : 0) | (f.italic ? FM_SEL_ITALIC : 0));
    // Regular is set only when the face is neither bold nor italic.
    if (m.fsSelection == 0)
        m.fsSelection = FM_SEL_REGULAR;
    m.fsType = os2 != nullptr ? static_cast<USHORT>(os2->fsType) : 0;
    m.fwdUnitsPerEm = Fword(f.unitsPerEm);
    m.fwdLowestPPEm = head != nullptr ? Fword(head->Lowest_Rec_PPEM) : 9;
    m.fwdWinAscender = Fword(f.ascender);
    m.fwdWinDescender = Fword(f.descender);
    m.fwdMacAscender = hhea != nullptr ? Fword(hhea->Ascender) : Fword(f.ascender);
    // The hhea descender is negative below the baseline, while f.descender is kept as a positive
    // depth, so the fallback is negated.
    m.fwdMacDescender = hhea != nullptr ? Fword(hhea->Descender) : Fword(-f.descender);
    m.fwdMacLineGap = hhea != nullptr ? Fword(hhea->Line_Gap) : 0;
    if (os2 != nullptr) {
        m.fwdTypoAscender = Fword(os2->sTypoAscender);
        m.fwdTypoDescender = Fword(os2->sTypoDescender);
        m.fwdTypoLineGap = Fword(os2->sTypoLineGap);
        m.fwdCapHeight = Fword(os2->sCapHeight);
        m.fwdXHeight = Fword(os2->sxHeight);
        m.fwdSubscriptXSize = Fword(os2->ySubscriptXSize);
        m.fwdSubscriptYSize = Fword(os2->ySubscriptYSize);
        m.fwdSubscriptXOffset = Fword(os2->ySubscriptXOffset);
        m.fwdSubscriptYOffset = Fword(os2->ySubscriptYOffset);
        m.fwdSuperscriptXSize = Fword(os2->ySuperscriptXSize);
        m.fwdSuperscriptYSize = Fword(os2->ySuperscriptYSize);
        m.fwdSuperscriptXOffset = Fword(os2->ySuperscriptXOffset);
        m.fwdSuperscriptYOffset = Fword(os2->ySuperscriptYOffset);
        m.fwdStrikeoutSize = Fword(os2->yStrikeoutSize);
        m.fwdStrikeoutPosition = Fword(os2->yStrikeoutPosition);
        std::memcpy(m.achVendId, os2->achVendID, 4);
        std::memcpy(&m.panose, os2->panose, sizeof(m.panose));
    }
    // A face whose OS/2 table is too old to hold them: the heights of its 'H' and 'x'.
    auto heightOf = [&](char32_t c) -> FWORD {
        // The height is read from the face's shared glyph slot straight after loading, in font
        // units as the other metrics are. A face without the character, or one that fails to load
        // it, gives 0.
        const FT_UInt glyph = face != nullptr ? FT_Get_Char_Index(face, c) : 0;
        if (glyph == 0 || !f.LoadUnscaledGlyph(glyph, FT_LOAD_NO_HINTING))
            return 0;
        return Fword(face->glyph->metrics.horiBearingY);
    };
    if (m.fwdCapHeight == 0)
        m.fwdCapHeight = heightOf(U'H');
    if (m.fwdXHeight == 0)
        m.fwdXHeight = heightOf(U'x');
    m.fwdAveCharWidth = Fword(f.averageWidth);
    m.fwdMaxCharInc = Fword(f.maxAdvance);
    if (post != nullptr) {
        m.fwdUnderscoreSize = Fword(post->underlineThickness);
        m.fwdUnderscorePosition = Fword(post->underlinePosition);
    }
    m.chFirstChar = 0x20;
    m.chLastChar = 0xFF;
    m.chDefaultChar = 0x1F;
    m.chBreakChar = 0x20;
    // index stays 0 when the face maps no character. The search runs only for a first character
    // within the basic plane, which LastBasicPlaneChar needs as its starting point.
    FT_UInt index = 0;
    const FT_ULong first = face != nullptr ? FT_Get_First_Char(face, &index) : 0;
    m.wcFirstChar = static_cast<WCHAR>(first);
    m.wcLastChar = static_cast<WCHAR>(index == 0 || first > 0xFFFF ? first
                                                                    : LastBasicPlaneChar(face, first));
    m.wcDefaultChar = 0x2E;
    m.wcBreakChar = 0x20;
    m.ptlBaseline = {1, 0};
    m.ptlAspect = {300, 300};
    m.ptlCaret = {0, 1};
    // The box is in font units with y upward, so its top is yMax and is larger than its bottom.
    if (face != nullptr)
        m.rclFontBox = {static_cast<LONG>(face->bbox.xMin), static_cast<LONG>(face->bbox.yMax),
                        static_cast<LONG>(face->bbox.xMax), static_cast<LONG>(face->bbox.yMin)};
    // Copied last, now that the offsets, the size and all other fields are known.
    std::memcpy(block.data(), &m, sizeof(m));
    return block;
}

// FD_GLYPHSET of the face's characters of the basic plane: runs of consecutive characters,
// each with its glyph indices.
std::vector<BYTE> GlyphSetOf(FT_Face face)
{
    struct CRun
    {
        char16_t low;
        std::vector<HGLYPH> glyphs;
    };
    std::vector<CRun> runs;
    FT_UInt index = 0;
    ULONG total = 0;
    // FreeType walks the characters in rising order and sets index to 0 after the last one, which
    // ends the loop. A null face leaves it at 0 from the start and gives a set without runs.
    for (FT_ULong c = face != nullptr ? FT_Get_First_Char(face, &index) : 0; index != 0;
         c = FT_Get_Next_Char(face, c, &index)) {
        if (c > 0xFFFF)
            break;
        // A run from 0x20 with 3 glyphs can only go on with 0x23; 0x25 would start a new one. A
        // run also ends at 0xFFFF glyphs, the most its 16-bit count can hold.
        if (runs.empty() || runs.back().low + runs.back().glyphs.size() != c ||
            runs.back().glyphs.size() == 0xFFFF)
            runs.push_back({static_cast<char16_t>(c), {}});
        runs.back().glyphs.push_back(index);
        ++total;
    }
    // One block holds the header, then all runs, then all glyph handles, so it is freed as a
    // whole.
    const size_t header = offsetof(FD_GLYPHSET, awcrun) + runs.size() * sizeof(WCRUN);
    std::vector<BYTE> block(header + total * sizeof(HGLYPH), 0);
    auto* set = reinterpret_cast<FD_GLYPHSET*>(block.data());
    set->cjThis = static_cast<ULONG>(block.size());
    set->flAccel = GS_16BIT_HANDLES;
    set->cGlyphsSupported = total;
    set->cRuns = static_cast<ULONG>(runs.size());
    auto* handles = reinterpret_cast<HGLYPH*>(block.data() + header);
    for (size_t r = 0; r < runs.size(); ++r) {
        set->awcrun[r].wcLow = runs[r].low;
        set->awcrun[r].cGlyphs = static_cast<USHORT>(runs[r].glyphs.size());
        // The run keeps an absolute address inside this very block. The vector may be moved, as
        // its buffer goes along, but a copy would point into the original.
        set->awcrun[r].phg = handles;
        std::copy(runs[r].glyphs.begin(), runs[r].glyphs.end(), handles);
        handles += runs[r].glyphs.size();
    }
    return block;
}

// Numbers come from one counter for the process, apart from the one CEngFont takes its iUniq from.
ULONG NextUniqueness()
{
    static std::atomic<ULONG> unique{1};
    return unique++;
}

// The face of a font file, described from its names and header tables: FreeType reads the
// rest of the file only when a glyph, the metrics or the glyph set is asked for.
std::shared_ptr<CFontFace> LoadFace(const fs::path& host, std::u16string windowsPath)
{
    if (Library() == nullptr)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(Library(), host.string().c_str(), 0, &face) != 0)
        return nullptr;
    // Only sfnt files with a valid em size are taken: the metrics are read from sfnt tables, and
    // glyph sizes are scaled by the em. The face has no owner yet, so it is released by hand.
    if (!FT_IS_SFNT(face) || face->units_per_EM == 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    auto f = std::make_shared<CFontFace>();
    // From here on the CFontFace owns the FreeType face and its destructor releases it; no later
    // path may do so.
    f->AdoptFtFace(face);
    f->hostFile = host.string();
    f->file = std::move(windowsPath);
    f->family = Ascii(face->family_name);
    f->style = Ascii(face->style_name);
    // A bold face of DejaVu Sans becomes "DejaVu Sans Bold", while its Book style keeps the bare
    // family name.
    f->fullName =
        f->style == u"Book" || f->style == u"Regular" ? f->family : f->family + u" " + f->style;
    f->bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    f->italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    f->fixedPitch = FT_IS_FIXED_WIDTH(face);
    f->unitsPerEm = face->units_per_EM;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    f->weight = os2 != nullptr ? os2->usWeightClass : (f->bold ? 700 : 400);
    f->ascender = os2 != nullptr ? os2->usWinAscent : face->ascender;
    // The OS/2 value is a positive depth and FreeType's own is negative, so the latter is negated
    // to keep one sign.
    f->descender = os2 != nullptr ? os2->usWinDescent : -face->descender;
    f->averageWidth = os2 != nullptr ? os2->xAvgCharWidth : face->max_advance_width / 2;
    f->maxAdvance = face->max_advance_width;
    // The fixed pitch test comes first, so a monospaced face is FF_MODERN whatever its name;
    // otherwise "Serif" in the family name makes it FF_ROMAN, and the rest stay FF_SWISS.
    BYTE family = FF_SWISS;
    if (f->fixedPitch)
        family = FF_MODERN;
    else if (f->family.find(u"Serif") != std::u16string::npos)
        family = FF_ROMAN;
    f->pitchAndFamily = static_cast<BYTE>(family | (f->fixedPitch ? FIXED_PITCH : VARIABLE_PITCH));
    f->uniqueness = NextUniqueness();
    return f;
}

// Faces described once per process: every machine's folder holds copies of the same files. A
// face is known by its Windows path, its size and the hash of its first bytes.
std::shared_ptr<CFontFace> CachedFace(const fs::path& host)
{
    // The map has no lock of its own; MachineFonts calls this with FontLock held.
    static QvPlatform::NoDestructor<std::map<std::string, std::shared_ptr<CFontFace>>> cache;
    std::ifstream in(host, std::ios::binary);
    std::error_code ec;
    const auto size = fs::file_size(host, ec);
    if (!in || ec)
        return nullptr;
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than 4096 bytes leaves only what was read, so the hash does not cover
    // padding.
    head.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    // The Windows path goes into the key and not the host path, because two machines keep the same
    // font at different host places but under the same Windows name.
    const std::u16string windowsPath = WindowsPathOf(host);
    const std::string key = Utf16ToUtf8(windowsPath) + '|' + std::to_string(size) + '|' +
                            std::to_string(std::hash<std::string>{}(head));
    if (const auto it = cache->find(key); it != cache->end())
        return it->second;
    auto face = LoadFace(host, windowsPath);
    // A file that could not be loaded is not remembered, so it is tried again the next time it is
    // asked for.
    if (face)
        (*cache)[key] = face;
    return face;
}

// A font file's size and last-write time: an unchanged pair lets the machine's font cache
// describe the file.
struct CFileStamp
{
    uint64_t size = 0;
    int64_t written = 0;
    bool operator==(const CFileStamp&) const = default;
};

// Both from one status call; the time counts as the file clock's, as the cache has stored it.
std::optional<CFileStamp> FileStampOf(const fs::path& host)
{
    // Anything but a regular file gets no stamp, and MachineFonts then passes over it.
    struct stat st = {};
    if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    using namespace std::chrono;
    const sys_time<nanoseconds> modified{seconds(st.st_mtim.tv_sec) +
                                         nanoseconds(st.st_mtim.tv_nsec)};
    const auto written =
        time_point_cast<fs::file_time_type::duration>(file_clock::from_sys(modified));
    return CFileStamp{static_cast<uint64_t>(st.st_size),
                      static_cast<int64_t>(written.time_since_epoch().count())};
}

// The machine's font cache: one record a face, with the face's IFIMETRICS, all little-endian;
// the magic changes with the way the metrics are made, so that older ones are made again.
constexpr std::string_view kCacheMagic{"QVFONTS2", 8};
// Bounds for ReadFontCache: a count or length above them makes it treat the whole cache as
// damaged, before such a number can ask for much memory.
constexpr uint32_t kMaxCachedFaces = 1024;
constexpr uint32_t kMaxCachedText = 1024; // UTF-16 units
constexpr uint32_t kMaxCachedMetrics = 64 * 1024;

fs::path FontCachePath()
{
    return MachineRoot() / "fonts" / "faces.cache";
}

// An IFIMETRICS block the engine can hand out: its size recorded, each name inside it and ended.
bool IsWholeMetrics(const std::vector<BYTE>& block)
{
    // The block is copied into a local structure, so the bytes need no particular alignment. Its
    // recorded size must equal the real one, as later code relies on cjThis for the length.
    if (block.size() < sizeof(IFIMETRICS))
        return false;
    IFIMETRICS m{};
    std::memcpy(&m, block.data(), sizeof(m));
    if (m.cjThis != block.size())
        return false;
    for (const PTRDIFF at : {m.dpwszFamilyName, m.dpwszStyleName, m.dpwszFaceName,
                             m.dpwszUniqueName}) {
        // A name must start behind the structure, inside the block and on an even byte, as it is
        // read as UTF-16.
        if (at < static_cast<PTRDIFF>(sizeof(IFIMETRICS)) ||
            static_cast<size_t>(at) >= block.size() || at % 2 != 0)
            return false;
        // Looks for a zero unit before the end of the block; without one, whoever reads the name
        // would run past it.
        bool ended = false;
        for (size_t i = static_cast<size_t>(at); i + 1 < block.size() && !ended; i += 2)
            ended = block[i] == 0 && block[i + 1] == 0;
        if (!ended)
            return false;
    }
    return true;
}

// hostFile and uniqueness are not in the record. MachineFonts fills them in when it takes the face
// into its list.
struct CCachedFace
{
    CFileStamp stamp;
    std::shared_ptr<CFontFace> face; // described only: FreeType opens it on first use
};

// The cache's records by file name in the font folder; empty when there is none or it is
// damaged.
std::map<std::u16string, CCachedFace> ReadFontCache()
{
    std::map<std::u16string, CCachedFace> faces;
    DWORD error = 0;
    // The size limit is 1024 faces times 64 KiB, or 64 MiB. A missing file and one with another
    // magic are treated alike: no records, and every face is described from its file.
    const auto bytes =
        ReadRegularFile(FontCachePath(), error, kMaxCachedFaces * uint64_t{kMaxCachedMetrics});
    if (!bytes || !bytes->starts_with(kCacheMagic))
        return faces;
    CLeReader reader(std::string_view(*bytes).substr(kCacheMagic.size()));
    uint32_t count = 0;
    if (!reader.U32(count) || count > kMaxCachedFaces)
        return faces;
    for (uint32_t i = 0; i < count; ++i) {
        auto f = std::make_shared<CFontFace>();
        CCachedFace record;
        uint8_t flags = 0;
        std::vector<BYTE> metrics;
        std::u16string name;
        // The fields are read in exactly the order WriteFontCache writes them, so a change to one
        // needs the same change in the other and a new magic. Records have no marks between them,
        // so after one bad field the rest cannot be located and all are dropped.
        if (!reader.Wide(name, kMaxCachedText) || !reader.Wide(f->file, kMaxCachedText) ||
            !reader.U64(record.stamp.size) || !reader.I64(record.stamp.written) ||
            !reader.Wide(f->family, kMaxCachedText) || !reader.Wide(f->style, kMaxCachedText) ||
            !reader.Wide(f->fullName, kMaxCachedText) || !reader.U8(flags) ||
            !reader.U8(f->pitchAndFamily) || !reader.U16(f->weight) ||
            !reader.I32(f->unitsPerEm) || !reader.I32(f->ascender) ||
            !reader.I32(f->descender) || !reader.I32(f->averageWidth) ||
            !reader.I32(f->maxAdvance) || !reader.Block(metrics, kMaxCachedMetrics) ||
            f->unitsPerEm <= 0 || !IsWholeMetrics(metrics))
            return {};
        f->bold = (flags & 1) != 0;
        f->italic = (flags & 2) != 0;
        f->fixedPitch = (flags & 4) != 0;
        // With the metrics adopted, Metrics() answers without opening the font file.
        f->AdoptMetrics(std::move(metrics));
        record.face = std::move(f);
        faces[std::move(name)] = std::move(record);
    }
    return faces;
}

// Writes the cache beside its place and renames it over it, so that no process reads half of
// one; a cache that cannot be written is no error, the next process opens the files again.
void WriteFontCache(const std::vector<std::pair<CFileStamp, std::shared_ptr<CFontFace>>>& faces)
{
    std::string bytes{kCacheMagic};
    CLeWriter writer(bytes);
    writer.U32(static_cast<uint32_t>(faces.size()));
    for (const auto& [stamp, f] : faces) {
        // Builds the metrics now if the face has none yet, which may open its file; a later
        // process is then spared both.
        const IFIMETRICS* metrics = f->Metrics();
        // The bare file name is stored first, as it is the key under which MachineFonts looks the
        // record up.
        writer.Wide(Utf8ToUtf16(fs::path(f->hostFile).filename().string()));
        writer.Wide(f->file);
        writer.U64(stamp.size);
        writer.U64(static_cast<uint64_t>(stamp.written));
        writer.Wide(f->family);
        writer.Wide(f->style);
        writer.Wide(f->fullName);
        // Bits 1, 2 and 4 must stay as ReadFontCache tests them: a bold fixed pitch face is
        // written as 5.
        writer.U8((f->bold ? 1 : 0) | (f->italic ? 2 : 0) | (f->fixedPitch ? 4 : 0));
        writer.U8(f->pitchAndFamily);
        writer.U16(f->weight);
        writer.I32(f->unitsPerEm);
        writer.I32(f->ascender);
        writer.I32(f->descender);
        writer.I32(f->averageWidth);
        writer.I32(f->maxAdvance);
        writer.Block({reinterpret_cast<const BYTE*>(metrics), metrics->cjThis});
    }
    (void)QvPlatform::WriteFileAtomically(FontCachePath(), bytes);
}

// The font files of the folder, sorted.
std::vector<fs::path> FontFiles(const fs::path& folder)
{
    std::vector<fs::path> files;
    // A folder that is missing or cannot be opened ends the loop at once and gives an empty list.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::string extension = entry.path().extension().string();
        // The ending is compared in lower case, so a file named A.TTF is found too.
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (entry.is_regular_file() && (extension == ".ttf" || extension == ".otf"))
            files.push_back(entry.path());
    }
    // FillFontFolder searches this list with binary_search, so it must be sorted.
    std::sort(files.begin(), files.end());
    return files;
}

// Gives the folder the core fonts it lacks, and lists it. A core font listed as a file is there
// already: only the others are looked for.
std::vector<fs::path> FillFontFolder(const fs::path& folder)
{
    // Errors go into ec and are not thrown: a host without these fonts leaves the folder as it is.
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::vector<fs::path> files = FontFiles(folder);
    bool copied = false;
    for (const char* name : kCoreFonts) {
        const fs::path to = folder / name;
        if (std::binary_search(files.begin(), files.end(), to))
            continue;
        const fs::path from = fs::path(kHostFontFolder) / name;
        // Something of that name that was not listed, such as a directory, is left alone. The copy
        // stands before copied in the expression; the other way round, the first success would
        // skip all later copies.
        if (!fs::exists(to, ec) && fs::exists(from, ec))
            copied = fs::copy_file(from, to, ec) || copied;
    }
    // The folder is listed a second time only if a copy has changed it.
    return copied ? FontFiles(folder) : files;
}

} // namespace

// The cairo faces are made from the FreeType face and so go before it. FontLock is taken because
// releasing a face changes the library that all faces share.
CFontFace::~CFontFace()
{
    std::lock_guard guard(FontLock());
    if (m_cairoFace != nullptr)
        cairo_font_face_destroy(static_cast<cairo_font_face_t*>(m_cairoFace));
    if (m_cairoBoldFace != nullptr)
        cairo_font_face_destroy(static_cast<cairo_font_face_t*>(m_cairoBoldFace));
    if (m_ftFace != nullptr)
        FT_Done_Face(static_cast<FT_Face>(m_ftFace));
}

// The file is opened at most once. A failure is remembered as well and answers null from then on,
// so hostFile must be set before the first call, as MachineFonts does for faces from the cache.
// The lock is recursive, which lets Metrics, GlyphSet and the others call this while they hold it.
void* CFontFace::FtFace() const
{
    std::lock_guard guard(FontLock());
    if (!m_ftTried) {
        m_ftTried = true;
        FT_Face face = nullptr;
        if (Library() != nullptr && !hostFile.empty() &&
            FT_New_Face(Library(), hostFile.c_str(), 0, &face) == 0) {
            if (FT_IS_SFNT(face) && face->units_per_EM != 0)
                m_ftFace = face;
            else
                FT_Done_Face(face);
        }
    }
    return m_ftFace;
}

// Takes ownership of the face and releases the one held before. Marking it as tried keeps FtFace
// from opening the file again.
void CFontFace::AdoptFtFace(void* face)
{
    std::lock_guard guard(FontLock());
    if (m_ftFace != nullptr)
        FT_Done_Face(static_cast<FT_Face>(m_ftFace));
    m_ftFace = face;
    m_ftTried = true;
}

void CFontFace::AdoptMetrics(std::vector<BYTE> metrics)
{
    std::lock_guard guard(FontLock());
    m_metrics = std::move(metrics);
}

// Made on first use and then kept, so the pointer stays good for the face's life as long as
// AdoptMetrics does not replace the block.
const IFIMETRICS* CFontFace::Metrics() const
{
    std::lock_guard guard(FontLock());
    if (m_metrics.empty())
        m_metrics = MetricsOf(*this, static_cast<FT_Face>(FtFace()));
    return reinterpret_cast<const IFIMETRICS*>(m_metrics.data());
}

// A face that cannot be opened still gives a set with a header and no runs. That block is not
// empty, so it is not built again on the next call.
const FD_GLYPHSET* CFontFace::GlyphSet() const
{
    std::lock_guard guard(FontLock());
    if (m_glyphSet.empty())
        m_glyphSet = GlyphSetOf(static_cast<FT_Face>(FtFace()));
    return reinterpret_cast<const FD_GLYPHSET*>(m_glyphSet.data());
}

const std::vector<BYTE>& CFontFace::Bytes() const
{
    std::lock_guard guard(FontLock());
    if (!m_bytesRead) {
        // Set before the attempt, so a file that cannot be read is asked for once and gives an
        // empty vector afterwards.
        m_bytesRead = true;
        // Tag 0 asks FreeType for the whole file, through the face's own open stream.
        auto face = static_cast<FT_Face>(FtFace());
        FT_ULong length = 0;
        // The first call, with no buffer and a length of 0, only answers the size; the second
        // fills the buffer.
        if (face != nullptr && FT_Load_Sfnt_Table(face, 0, 0, nullptr, &length) == 0 &&
            length > 0) {
            m_bytes.resize(length);
            if (FT_Load_Sfnt_Table(face, 0, 0, m_bytes.data(), &length) != 0)
                m_bytes.clear();
        }
    }
    return m_bytes;
}

// The returned cairo face stays owned by this object. Plain and bold are two cairo faces over one
// FreeType face, because the simulated weight is a setting of the cairo face and would otherwise
// show in plain text too.
void* CFontFace::CairoFace(bool bold) const
{
    std::lock_guard guard(FontLock());
    // A reference to the member itself, so that storing into it below keeps the face for later
    // calls.
    void*& made = bold ? m_cairoBoldFace : m_cairoFace;
    if (made == nullptr && FtFace() != nullptr) {
        auto* face = cairo_ft_font_face_create_for_ft_face(static_cast<FT_Face>(FtFace()),
                                                           FT_LOAD_NO_BITMAP);
        if (bold)
            cairo_ft_font_face_set_synthesize(face, CAIRO_FT_SYNTHESIZE_BOLD);
        made = face;
    }
    return made;
}

// Glyph index 0 is the font's missing glyph and is also the answer when the face cannot be opened.
uint32_t CFontFace::GlyphOf(char32_t c) const
{
    std::lock_guard guard(FontLock());
    auto face = static_cast<FT_Face>(FtFace());
    return face != nullptr ? FT_Get_Char_Index(face, c) : 0;
}

// Leaves the glyph in the face's shared slot, so the caller must hold FontLock until it has read
// what it needs there; this method does not keep it.
bool CFontFace::LoadUnscaledGlyph(uint32_t glyph, int32_t flags) const
{
    FT_Face face = static_cast<FT_Face>(FtFace());
    if (face == nullptr)
        return false;
    FT_Matrix matrix;
    FT_Vector delta;
    // cairo draws with this same FreeType face, and a transform set on it would distort the
    // outline, which is wanted in plain font units. It is put back afterwards, whether or not the
    // glyph loaded.
    FT_Get_Transform(face, &matrix, &delta);
    FT_Set_Transform(face, nullptr, nullptr);
    const bool loaded = FT_Load_Glyph(face, glyph, flags | FT_LOAD_NO_SCALE) == 0;
    FT_Set_Transform(face, &matrix, &delta);
    return loaded;
}

// The result is in font units, not pixels. A glyph whose advance cannot be had counts as wide as
// the average.
int CFontFace::Advance(uint32_t glyph) const
{
    std::lock_guard guard(FontLock());
    FT_Face face = static_cast<FT_Face>(FtFace());
    // Unscaled, FreeType reads the advance from the metrics tables without the outline.
    FT_Fixed advance = 0;
    if (face == nullptr ||
        FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &advance) != 0)
        return averageWidth;
    return static_cast<int>(advance);
}

// Recursive because the face methods call one another with it held. It is never destroyed, as a
// face released at exit still locks it in its destructor.
std::recursive_mutex& FontLock()
{
    static QvPlatform::NoDestructor<std::recursive_mutex> lock;
    return *lock;
}

// Lists the folder once per machine and then answers copies of that list. Each file's description
// comes from the first source that has it: this process's table, the machine's cache file, or the
// font file itself.
std::vector<std::shared_ptr<CFontFace>> MachineFonts()
{
    CFontState& s = State();
    std::lock_guard guard(s.lock);
    if (s.loaded)
        return s.faces;
    // Set before anything can fail, so a machine without a font folder answers an empty list until
    // its next reset and is not looked at again on each call.
    s.loaded = true;
    const auto folder = HostPathOf(u"C:\\Windows\\Fonts");
    if (!folder)
        return s.faces;
    const std::vector<fs::path> files = FillFontFolder(*folder);
    // The state's lock is taken first and FontLock second, the order a reset follows too when it
    // drops faces. Code that holds FontLock must therefore not call in here, or two threads could
    // wait for each other.
    std::lock_guard fontGuard(FontLock());
    // Faces described in this process, by host file and stamp: a machine listed again after a
    // reset keeps its faces.
    static QvPlatform::NoDestructor<std::unordered_map<std::string, std::shared_ptr<CFontFace>>>
        described;
    std::map<std::u16string, CCachedFace> cached = ReadFontCache();
    std::vector<std::pair<CFileStamp, std::shared_ptr<CFontFace>>> listed;
    // A differing count catches files removed since the cache was written; files added or changed
    // are caught in the loop.
    bool cacheStale = cached.size() != files.size();
    for (const auto& file : files) {
        const std::optional<CFileStamp> stamp = FileStampOf(file);
        if (!stamp)
            continue;
        const std::string key = file.string() + '|' + std::to_string(stamp->size) + '|' +
                                std::to_string(stamp->written);
        std::shared_ptr<CFontFace> face;
        if (const auto it = described->find(key); it != described->end())
            face = it->second;
        const auto record = cached.find(Utf8ToUtf16(file.filename().string()));
        // Size and write time must both match the record exactly; otherwise the file is described
        // afresh.
        const bool inCache = record != cached.end() && record->second.stamp == *stamp;
        if (!face && inCache) {
            face = record->second.face;
            // The face from the cache has not been opened yet. Its host path must be there before
            // anything asks for a glyph, because FtFace tries only once.
            face->hostFile = file.string();
            face->uniqueness = NextUniqueness();
        }
        if (!face)
            face = CachedFace(file);
        if (!face)
            continue;
        // A face known from this process but absent from this machine's cache also makes the cache
        // stale, so a new machine gets a cache of its own.
        cacheStale = cacheStale || !inCache;
        (*described)[key] = face;
        listed.emplace_back(*stamp, face);
        s.faces.push_back(std::move(face));
    }
    if (cacheStale)
        WriteFontCache(listed);
    // Being stable, the sort keeps files of equal family and weight in file name order, so
    // MatchFont settles ties the same way each time.
    std::stable_sort(s.faces.begin(), s.faces.end(), [](const auto& a, const auto& b) {
        if (a->family != b->family)
            return a->family < b->family;
        return a->weight < b->weight;
    });
    return s.faces;
}

std::shared_ptr<CFontFace> MatchFont(std::u16string_view family, LONG weight, bool italic,
                                     BYTE pitchAndFamily)
{
    const auto faces = MachineFonts();
    if (faces.empty())
        return nullptr;
    // Picks the closest face of one family, or null when the family has none. On equal scores the
    // earlier face in the sorted list stays.
    auto pick = [&](std::u16string_view name) -> std::shared_ptr<CFontFace> {
        std::shared_ptr<CFontFace> best;
        int bestScore = 0;
        for (const auto& f : faces) {
            if (!EqualsNoCase(f->family, name))
                continue;
            // Each unit of weight costs 1 and a wrong slant costs 1000, so slant counts for more
            // than ordinary weight differences. Asked for upright 700, an upright 700 face scores
            // 100000, an upright 400 one 99700 and an italic 700 one 99000. A weight of 0 or less
            // is taken as 400.
            const int score = 100000 -
                              std::abs(static_cast<int>(f->weight) -
                                       static_cast<int>(weight <= 0 ? 400 : weight)) -
                              (f->italic != italic ? 1000 : 0);
            if (!best || score > bestScore) {
                best = f;
                bestScore = score;
            }
        }
        return best;
    };
    if (!family.empty())
        if (auto f = pick(family))
            return f;
    // The high four bits carry the family and the low two the pitch; either FIXED_PITCH or
    // FF_MODERN asks for a monospaced face.
    const BYTE fam = pitchAndFamily & 0xF0;
    const bool fixed = (pitchAndFamily & 0x03) == FIXED_PITCH || fam == FF_MODERN;
    if (auto f = pick(fixed             ? u"DejaVu Sans Mono"
                      : fam == FF_ROMAN ? u"DejaVu Serif"
                                        : u"DejaVu Sans"))
        return f;
    // The list is not empty here, so a machine with any font at all gets an answer.
    return faces.front();
}

// Measures the glyph with cairo, draws it into an 8-bit mask and packs that into the one-bit rows
// of a GLYPHBITS. FontLock is held throughout, since cairo and FreeType work on the same face. The
// caller sets data.gdf.pgb once the image lies where it will stay.
CGlyphImage RasterizeGlyph(const CFontFace& face, uint32_t glyph, const FD_XFORM& matrix, bool bold,
                           bool italic)
{
    std::lock_guard guard(FontLock());
    CGlyphImage image;
    const double em = face.unitsPerEm;
    cairo_matrix_t fontMatrix;
    // The matrix maps font units to pixels and cairo's maps one em, hence the factor: 0.01 with an
    // em of 2048 is 20.48 pixels. cairo_matrix_init takes its values as xx, yx, xy, yy, so eXY
    // comes second on purpose.
    cairo_matrix_init(&fontMatrix, matrix.eXX * em, matrix.eXY * em, matrix.eYX * em,
                      matrix.eYY * em, 0, 0);
    if (italic) {
        // Slant in glyph space: x grows with the height above the baseline (y is down).
        cairo_matrix_t shear;
        cairo_matrix_init(&shear, 1, 0, -kItalicShear, 1, 0, 0);
        cairo_matrix_multiply(&fontMatrix, &shear, &fontMatrix);
    }
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    // Without antialiasing the mask is all or nothing, as one-bit glyphs need. Metrics hinting is
    // off so that advances are not rounded to whole pixels.
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    auto* cface = static_cast<cairo_font_face_t*>(face.CairoFace(bold));
    if (cface == nullptr) {
        // A file gone since it was listed draws nothing.
        cairo_font_options_destroy(options);
        // The zeroed block is one blank pixel with no advance, so callers need no special case.
        image.bits.assign(sizeof(GLYPHBITS), 0);
        auto* bits = reinterpret_cast<GLYPHBITS*>(image.bits.data());
        bits->sizlBitmap = {1, 1};
        image.data.hg = glyph;
        image.data.rclInk = {0, 0, 1, 1};
        return image;
    }
    cairo_scaled_font_t* font = cairo_scaled_font_create(cface, &fontMatrix, &identity, options);
    cairo_font_options_destroy(options);
    cairo_glyph_t g{glyph, 0, 0};
    cairo_text_extents_t extents{};
    cairo_scaled_font_glyph_extents(font, &g, 1, &extents);
    // The box is rounded outward and widened by one pixel on each side. A bearing of 0.6 and a
    // width of 5.2 give left = 0 - 1 = -1 and right = 6 + 1 = 7, so 8 columns.
    LONG left = static_cast<LONG>(std::floor(extents.x_bearing)) - 1;
    LONG top = static_cast<LONG>(std::floor(extents.y_bearing)) - 1;
    LONG right = static_cast<LONG>(std::ceil(extents.x_bearing + extents.width)) + 1;
    LONG bottom = static_cast<LONG>(std::ceil(extents.y_bearing + extents.height)) + 1;
    // A glyph without ink, such as a space, gets a box of one pixel, so its bitmap is never of
    // zero size.
    if (extents.width <= 0 || extents.height <= 0 || cairo_scaled_font_status(font) != 0) {
        left = top = 0;
        right = bottom = 1;
    }
    const int w = right - left, h = bottom - top;
    std::vector<uint8_t> alpha;
    if (extents.width > 0 && extents.height > 0 && w < 4096 && h < 4096) {
        // cairo sets the row length of the mask, which may be more than w; the packing below must
        // step by stride.
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
        alpha.assign(static_cast<size_t>(stride) * h, 0);
        cairo_surface_t* surface =
            cairo_image_surface_create_for_data(alpha.data(), CAIRO_FORMAT_A8, w, h, stride);
        cairo_t* cr = cairo_create(surface);
        cairo_set_scaled_font(cr, font);
        // The pen is moved by the box's corner so that the box starts at pixel (0, 0): a left of
        // -1 puts the pen at x = 1.
        cairo_glyph_t at{glyph, static_cast<double>(-left), static_cast<double>(-top)};
        cairo_show_glyphs(cr, &at, 1);
        cairo_destroy(cr);
        // Drawing must be flushed before the mask is read directly.
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
        // Rows of whole bytes, most significant bit first.
        const size_t rowBytes = static_cast<size_t>((w + 7) / 8);
        image.bits.assign(offsetof(GLYPHBITS, aj) + rowBytes * h, 0);
        // This is the layout EngTextOut reads back: pixel x = 9 sets bit 0x40 of the row's second
        // byte.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (alpha[static_cast<size_t>(y) * stride + x] >= 128)
                    image.bits[offsetof(GLYPHBITS, aj) + y * rowBytes + x / 8] |=
                        static_cast<BYTE>(0x80 >> (x % 8));
    } else {
        image.bits.assign(offsetof(GLYPHBITS, aj) + 1 * static_cast<size_t>(h), 0);
    }
    // The block is at least a whole GLYPHBITS, as it is written through that type next.
    image.bits.resize(std::max(image.bits.size(), sizeof(GLYPHBITS)));
    auto* bits = reinterpret_cast<GLYPHBITS*>(image.bits.data());
    // The origin leads from the glyph's position on the baseline to the bitmap's top left corner;
    // EngTextOut adds it to the position.
    bits->ptlOrigin = {left, top};
    bits->sizlBitmap = {w, h};
    // The advance along the baseline, from the unhinted metrics.
    const double advance = extents.x_advance;
    const double advanceY = extents.y_advance;
    image.data.hg = glyph;
    // FIX values count sixteenths of a pixel: an advance of 7.25 is 116. The length is taken from
    // both axes so that it also holds for a turned baseline.
    image.data.fxD = static_cast<FIX>(std::lround(std::hypot(advance, advanceY) * 16));
    image.data.fxA = static_cast<FIX>(std::lround(extents.x_bearing * 16));
    image.data.fxAB = static_cast<FIX>(std::lround((extents.x_bearing + extents.width) * 16));
    // cairo's y grows downward and these ink values grow upward, hence the minus: a y_bearing of
    // -10 gives 160, and with a height of 12 the bottom is -32.
    image.data.fxInkTop = static_cast<FIX>(std::lround(-extents.y_bearing * 16));
    image.data.fxInkBottom =
        static_cast<FIX>(std::lround(-(extents.y_bearing + extents.height) * 16));
    // This is the bitmap's box with its one-pixel margin, not the tight ink.
    image.data.rclInk = {left, top, right, bottom};
    // 4294967296 is 2 to the 32nd: the upper half holds whole pixels and the lower half the
    // fraction, so 7.25 is 7 and 0x40000000.
    image.data.ptqD.x.QuadPart = static_cast<LONGLONG>(advance * 4294967296.0);
    image.data.ptqD.y.QuadPart = static_cast<LONGLONG>(advanceY * 4294967296.0);
    cairo_scaled_font_destroy(font);
    return image;
}

} // namespace QvPlatform
