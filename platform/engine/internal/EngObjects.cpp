// The engine's objects and the services that make and read them: surfaces, palettes, clips,
// paths, transforms, colour translations and brushes.
#include "platform/engine/internal/EngObjects.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include <sys/mman.h>

#include "platform/WinEng.h"
#include "platform/base/NoDestructor.h"
#include "platform/engine/internal/DdiDevice.h"
#include "platform/engine/internal/RenderRecord.h"
#include "platform/kernel/internal/Machine.h"

namespace QvPlatform {
namespace {

// One lock guards the live sets, the palettes and the totals together. The live sets hold bare
// addresses: IsObject compares a pointer with them and never follows it, so an unknown address can
// be asked about.
struct CRegistry
{
    std::mutex lock;
    std::unordered_map<int, std::unordered_set<const void*>> live;
    // Keyed by the handle, which is the palette's own address. This map holds the engine's owning
    // reference; the live set holds just the address.
    std::unordered_map<const void*, std::shared_ptr<CEngPalette>> palettes;
    // Counters kept by hand as things come and go. The surfaces, palettes and fonts fields are
    // filled in by EngineCounts from the live sets instead.
    QvEmu::CEngineObjects totals;
};

// Sizes the arrays that are indexed by kind. String must stay the highest enumerator: a kind after
// it would index past g_removals and lastFound.
constexpr int kObjectKinds = static_cast<int>(EEngObject::String) + 1;

// Counts the objects of each kind that went: a thread's last answer for a kind stands until one
// of that kind goes (paths and clips come and go by the call, translations by the blit).
std::atomic<uint64_t> g_removals[kObjectKinds];

// A thread's last object found live, per kind, and the registry's removals of the kind then.
struct CLastFound
{
    const void* object = nullptr;
    uint64_t removals = 0;
};
// The library is loaded with its program: its thread-local data is the fast kind.
[[gnu::tls_model("initial-exec")]] thread_local CLastFound lastFound[kObjectKinds];

// Built at the first call, under the language's guard for local statics, so objects constructed
// during static initialisation find it ready.
CRegistry& Registry()
{
    static QvPlatform::NoDestructor<CRegistry> registry; // objects may go from atexit handlers
    return *registry;
}

// Takes one channel out of a packed value and widens it to 0..255, rounding to nearest. With mask
// 0x7C00 the shift is 10 and max 31, so a field of 16 gives (16 * 255 + 15) / 31 = 132. The mask's
// bits must be contiguous, as max is simply the mask shifted down; an absent channel gives 0.
uint32_t Expand(uint32_t value, uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t max = mask >> shift;
    return static_cast<uint32_t>((((value & mask) >> shift) * 255 + max / 2) / max);
}

// The inverse of Expand for one channel of 0..255, rounded too, so a field of up to eight bits
// survives the round trip: 132 with mask 0x7C00 gives (132 * 31 + 127) / 255 = 16, shifted back to
// 0x4000.
uint32_t Compress(uint32_t channel, uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t max = mask >> shift;
    return ((channel * max + 127) / 255) << shift;
}

// Callers have already built both strings by the time the test is made, so an unrecorded call
// still pays for its formatting.
void EngineRecord(const char* name, std::string arguments, std::string result)
{
    if (InPluginCall() && RecordingOn())
        RecordEngineCall(name, std::move(arguments), std::move(result));
}

// Declared apart from its body to carry the attribute, with which the compiler checks the
// arguments against the format.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...)
{
    // Longer text is cut to 255 characters; vsnprintf still ends it with a zero.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

} // namespace

// Colour formats.

CColorFormat CColorFormat::Indexed(std::vector<uint32_t> rgbTable)
{
    CColorFormat f;
    f.mode = PAL_INDEXED;
    f.table = std::move(rgbTable);
    return f;
}

CColorFormat CColorFormat::Bitfields(uint32_t red, uint32_t green, uint32_t blue)
{
    CColorFormat f;
    f.mode = PAL_BITFIELDS;
    f.masks[0] = red;
    f.masks[1] = green;
    f.masks[2] = blue;
    return f;
}

// The colours assumed when nobody has named any: a grey ramp up to 8 bits, 5-5-5 at 16 bits, and
// Bgr for the rest, an unknown format included.
CColorFormat CColorFormat::DefaultFor(ULONG bitmapFormat)
{
    const int bits = BitsOfFormat(bitmapFormat);
    if (bits >= 1 && bits <= 8) {
        const uint32_t levels = 1u << bits;
        std::vector<uint32_t> table(levels);
        for (uint32_t i = 0; i < levels; ++i) {
            // Spreads the levels evenly from black to white. At 4 bits, index 8 gives 8 * 255 / 15
            // = 136, the grey 0x888888; at 1 bit the two entries are 0 and 255.
            const uint32_t g = i * 255 / (levels - 1);
            table[i] = (g << 16) | (g << 8) | g;
        }
        return Indexed(std::move(table));
    }
    if (bits == 16)
        return Bitfields(0x7C00, 0x03E0, 0x001F);
    return Bgr();
}

// Turns a raw pixel value into 0xRRGGBB, the common form through which formats are converted to
// each other.
uint32_t CColorFormat::ToRgb(uint32_t value) const
{
    switch (mode) {
    case PAL_INDEXED:
        // An index past the table reads as black instead of running off its end.
        return value < table.size() ? table[value] : 0;
    case PAL_BITFIELDS:
        return (Expand(value, masks[0]) << 16) | (Expand(value, masks[1]) << 8) |
               Expand(value, masks[2]);
    case PAL_RGB:
        return RgbOfColorref(value & 0xFFFFFF);
    default:
        return value & 0xFFFFFF;
    }
}

uint32_t CColorFormat::FromRgb(uint32_t rgb) const
{
    rgb &= 0xFFFFFF;
    switch (mode) {
    // The nearest entry by squared distance over the three channels. For 0x808080 in a table of
    // black and white, black is 3 * 128 * 128 = 49152 away and white 3 * 127 * 127 = 48387, so
    // index 1 wins. An empty table gives 0.
    case PAL_INDEXED: {
        uint32_t best = 0;
        int64_t bestDistance = std::numeric_limits<int64_t>::max();
        for (uint32_t i = 0; i < table.size(); ++i) {
            const int dr = static_cast<int>((table[i] >> 16) & 0xFF) - static_cast<int>(rgb >> 16);
            const int dg =
                static_cast<int>((table[i] >> 8) & 0xFF) - static_cast<int>((rgb >> 8) & 0xFF);
            const int db = static_cast<int>(table[i] & 0xFF) - static_cast<int>(rgb & 0xFF);
            const int64_t distance = dr * dr + dg * dg + db * db;
            // Strictly less, so among equal entries the lowest index wins. CEngXlate's identity
            // test depends on this.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
                if (distance == 0)
                    break;
            }
        }
        return best;
    }
    case PAL_BITFIELDS:
        return Compress(rgb >> 16, masks[0]) | Compress((rgb >> 8) & 0xFF, masks[1]) |
               Compress(rgb & 0xFF, masks[2]);
    case PAL_RGB:
        return ColorrefOfRgb(rgb);
    default:
        return rgb;
    }
}

// Compares the description, not the effect: a PAL_BITFIELDS format whose masks spell PAL_BGR's
// layout is not the same as PAL_BGR here, though ByteOrderOf gives 0 for both.
bool CColorFormat::SameAs(const CColorFormat& other) const
{
    if (mode != other.mode)
        return false;
    if (mode == PAL_INDEXED)
        return table == other.table;
    if (mode == PAL_BITFIELDS)
        return std::equal(std::begin(masks), std::end(masks), std::begin(other.masks));
    return true;
}

// Rows are padded to whole 32-bit words: 33 pixels at 1 bpp take (33 + 31) / 32 * 4 = 8 bytes, 5
// pixels at 24 bpp take 16. The bits are counted in 64 bits so that a wide row does not overflow
// before the division.
LONG RowBytesOf(ULONG bitmapFormat, LONG width)
{
    const int64_t bits = static_cast<int64_t>(BitsOfFormat(bitmapFormat)) * width;
    return static_cast<LONG>((bits + 31) / 32 * 4);
}

// The registry.

void RegisterObject(EEngObject kind, const void* object)
{
    CRegistry& r = Registry();
    std::lock_guard guard(r.lock);
    // The first object of a kind creates that kind's set. No removal counter moves, because
    // threads remember just positive answers and a new object cannot make one of those wrong.
    r.live[static_cast<int>(kind)].insert(object);
}

// Must run before the object's memory is released. Otherwise a new object could be given the same
// address and register, and this call would then strike out the newcomer.
void UnregisterObject(EEngObject kind, const void* object)
{
    CRegistry& r = Registry();
    std::lock_guard guard(r.lock);
    // Raised under the lock and only when something was really erased. The new count makes each
    // thread's remembered answer for this kind stale, so the next question goes back to the set.
    if (r.live[static_cast<int>(kind)].erase(object) != 0)
        g_removals[static_cast<int>(kind)].fetch_add(1, std::memory_order_release);
}

// Tells whether the address is a live engine object of this kind. The answer speaks for the moment
// of the call: nothing here keeps the object alive afterwards, so that remains the caller's job.
bool IsObject(EEngObject kind, const void* object)
{
    if (object == nullptr)
        return false;
    // Drivers ask about the same object for every pixel (XLATEOBJ_iXlate).
    CLastFound& last = lastFound[static_cast<int>(kind)];
    const std::atomic<uint64_t>& removals = g_removals[static_cast<int>(kind)];
    // The quick way, without the lock: same address as last time and no removal of the kind since.
    // Both must hold, because the address alone could belong to an object that has gone.
    if (last.object == object && last.removals == removals.load(std::memory_order_acquire))
        return true;
    CRegistry& r = Registry();
    std::lock_guard guard(r.lock);
    const auto it = r.live.find(static_cast<int>(kind));
    if (it == r.live.end() || it->second.count(object) == 0)
        return false;
    // Relaxed is enough here, because UnregisterObject raises the counter under the lock held now,
    // so the count belongs to the very state that was searched.
    last = {object, removals.load(std::memory_order_relaxed)};
    return true;
}

// Keeps one live count and two running totals: after three realizations and one release they stand
// at 2, 3 and 1. The calls must pair up, which CEngBrush and BRUSHOBJ_pvAllocRbrush ensure by
// testing whether the brush's buffer is empty.
void CountRealization(bool made)
{
    CRegistry& r = Registry();
    std::lock_guard guard(r.lock);
    if (made) {
        ++r.totals.realizedBrushes;
        ++r.totals.brushesRealized;
    } else {
        --r.totals.realizedBrushes;
        ++r.totals.realizationsFreed;
    }
}

// A snapshot taken under one lock, so its numbers belong together. A kind that never had an object
// has no set and counts as 0.
QvEmu::CEngineObjects EngineCounts()
{
    CRegistry& r = Registry();
    std::lock_guard guard(r.lock);
    QvEmu::CEngineObjects c = r.totals;
    auto count = [&](EEngObject kind) {
        const auto it = r.live.find(static_cast<int>(kind));
        return it == r.live.end() ? 0u : static_cast<uint32_t>(it->second.size());
    };
    c.surfaces = count(EEngObject::Surface);
    c.palettes = count(EEngObject::Palette);
    c.fonts = count(EEngObject::Font);
    // Paths and clips the engine makes for one call live on its stack; what counts is what a
    // driver asked for and has not given back (the totals keep those).
    return c;
}

// Surfaces.

CEngSurface* SurfaceOf(const SURFOBJ* pso)
{
    // The cast needs the SURFOBJ to lie at the very start of CEngSurface, so that both have one
    // address. The result is followed only once IsObject has found it live; ClipOf, PathOf,
    // XformOf and BrushOf work the same way.
    auto* surface = reinterpret_cast<CEngSurface*>(const_cast<SURFOBJ*>(pso));
    return IsObject(EEngObject::Surface, surface) ? surface : nullptr;
}

// A handle is the surface's address, as NewSurface sets it, so the handle and the SURFOBJ lead to
// the same registry entry.
CEngSurface* SurfaceOfHandle(HSURF hsurf)
{
    auto* surface = reinterpret_cast<CEngSurface*>(hsurf);
    return IsObject(EEngObject::Surface, surface) ? surface : nullptr;
}

// Tries the surface itself, then the engine surface its handle names, then the default for its
// depth. The second is believed only when both have the same bitmap format, since a colour table
// or masks of one depth mean nothing at another.
CColorFormat FormatOf(const SURFOBJ* pso)
{
    if (pso == nullptr)
        return CColorFormat::Bgr();
    if (const CEngSurface* own = SurfaceOf(pso))
        return own->format;
    // A driver's copy of an engine surface keeps the original's handle.
    if (const CEngSurface* original = SurfaceOf(reinterpret_cast<const SURFOBJ*>(pso->hsurf));
        original != nullptr && original->so.iBitmapFormat == pso->iBitmapFormat)
        return original->format;
    return CColorFormat::DefaultFor(pso->iBitmapFormat);
}

// What ReadRow and WriteRow take for granted. They test neither the bits nor the ranges they are
// given, so ask this first and cut x, y and count to the bitmap.
bool HasBits(const SURFOBJ* pso)
{
    return pso != nullptr && pso->iType == STYPE_BITMAP && pso->pvScan0 != nullptr &&
           BitsOfFormat(pso->iBitmapFormat) != 0 && pso->sizlBitmap.cx > 0 &&
           pso->sizlBitmap.cy > 0;
}

namespace {

// Works for both row orders: in a bottom-up bitmap pvScan0 is the last row in memory and lDelta is
// negative, so y counts from the top either way. The product is made in pointer width, as it can
// exceed 32 bits.
BYTE* RowOf(const SURFOBJ* pso, LONG y)
{
    return static_cast<BYTE*>(pso->pvScan0) + static_cast<ptrdiff_t>(y) * pso->lDelta;
}

} // namespace

// Gives raw pixel values, indices or packed channels, which mean colours only through a
// CColorFormat. values needs room for count entries.
void ReadRow(const SURFOBJ* pso, LONG y, LONG x, LONG count, uint32_t* values)
{
    const BYTE* row = RowOf(pso, y);
    switch (pso->iBitmapFormat) {
    case BMF_1BPP: {
        // Whole bytes eight pixels at once, the bits before and after them one by one.
        const auto one = [&](LONG i) {
            const LONG c = x + i;
            values[i] = (row[c >> 3] >> (7 - (c & 7))) & 1;
        };
        // The leftmost pixel is a byte's high bit. For x = 5 and count = 20, columns 5 to 7 go one
        // by one, 8 to 23 as two whole bytes, and column 24 one by one again.
        LONG i = 0;
        for (; i < count && ((x + i) & 7) != 0; ++i)
            one(i);
        for (; i + 8 <= count; i += 8) {
            const BYTE b = row[(x + i) >> 3];
            for (int k = 0; k < 8; ++k)
                values[i + k] = (b >> (7 - k)) & 1;
        }
        for (; i < count; ++i)
            one(i);
        break;
    }
    case BMF_4BPP:
        for (LONG i = 0; i < count; ++i) {
            const LONG c = x + i;
            // The even column sits in the high half of the byte, the odd one in the low half.
            values[i] = (c & 1) ? (row[c >> 1] & 0x0F) : (row[c >> 1] >> 4);
        }
        break;
    case BMF_8BPP:
        for (LONG i = 0; i < count; ++i)
            values[i] = row[x + i];
        break;
    case BMF_16BPP:
        for (LONG i = 0; i < count; ++i) {
            const BYTE* p = row + 2 * static_cast<ptrdiff_t>(x + i);
            // Put together from bytes, low byte first, so the result is the same whatever the
            // host's byte order.
            values[i] = p[0] | (p[1] << 8);
        }
        break;
    case BMF_24BPP: {
        LONG i = 0;
        if constexpr (std::endian::native == std::endian::little)
            // Four bytes a load, the fourth masked off: every pixel but the row's last.
            for (; i + 1 < count; ++i) {
                uint32_t v = 0;
                std::memcpy(&v, row + 3 * static_cast<ptrdiff_t>(x + i), 4);
                values[i] = v & 0xFFFFFF;
            }
        // The last pixel, or the whole run on a big-endian host. A four-byte load at the last
        // pixel would reach past the range asked for, and at the end of the last row past the bits
        // themselves.
        for (; i < count; ++i) {
            const BYTE* p = row + 3 * static_cast<ptrdiff_t>(x + i);
            values[i] = p[0] | (p[1] << 8) | (p[2] << 16);
        }
        break;
    }
    case BMF_32BPP:
        // The fourth byte of each pixel comes along unmasked; it has to be dropped when the value
        // is turned into a colour, as CRowColors::Convert does for its Low24 way.
        std::memcpy(values, row + 4 * static_cast<ptrdiff_t>(x), 4 * static_cast<size_t>(count));
        break;
    default:
        // An unknown format still leaves the caller's buffer with defined contents.
        std::fill(values, values + count, 0u);
        break;
    }
}

namespace {

constexpr int kWatchedBitmaps = 4;
// Records owned by those who watch; a slot is free while it is null.
std::atomic<CWrittenRows*> g_watched[kWatchedBitmaps];
// Lets a row written while nobody watches skip the search of the slots after one load.
std::atomic<int> g_watchedCount{0};

// Widens the noted span of the row to take in this write. Spans are half open, and first >= second
// means nothing is noted yet. A row at {10, 20} written at x = 30 for 5 pixels becomes {10, 35}:
// the columns between are included though they were not written.
void NoteWrite(const SURFOBJ* pso, LONG y, LONG x, LONG count)
{
    if (g_watchedCount.load(std::memory_order_acquire) == 0 || count <= 0)
        return;
    for (std::atomic<CWrittenRows*>& slot : g_watched) {
        CWrittenRows* written = slot.load(std::memory_order_acquire);
        // Matched by the address of the SURFOBJ, not by its bits, so writes through another
        // SURFOBJ over the same memory are not noted for this record.
        if (written == nullptr || written->so != pso)
            continue;
        // Rows beyond the record's list are ignored, so rows has to be sized for the bitmap before
        // the watch begins.
        if (y >= 0 && static_cast<size_t>(y) < written->rows.size()) {
            std::pair<LONG, LONG>& r = written->rows[static_cast<size_t>(y)];
            r = r.first < r.second ? std::pair{std::min(r.first, x), std::max(r.second, x + count)}
                                   : std::pair{x, x + count};
        }
        return;
    }
}

} // namespace

// The record is used in place until StopWatchingWrites, so it must outlive the watch. False means
// that all the slots are taken and nothing is being noted, which the caller has to handle.
bool WatchWrites(CWrittenRows& written)
{
    for (std::atomic<CWrittenRows*>& slot : g_watched) {
        CWrittenRows* none = nullptr;
        // The exchange succeeds just for a slot that is still empty, so two threads cannot claim
        // the same one.
        if (slot.compare_exchange_strong(none, &written)) {
            g_watchedCount.fetch_add(1);
            return true;
        }
    }
    return false;
}

void StopWatchingWrites(CWrittenRows& written)
{
    for (std::atomic<CWrittenRows*>& slot : g_watched) {
        CWrittenRows* mine = &written;
        // Clears a slot only if it holds this very record; other watchers' slots stay as they are,
        // and stopping a record that was never entered changes nothing.
        if (slot.compare_exchange_strong(mine, nullptr))
            g_watchedCount.fetch_sub(1);
    }
}

// The mirror of ReadRow: stores the low bits of raw values, with no colour conversion and no
// clipping. An unknown format writes nothing.
void WriteRow(SURFOBJ* pso, LONG y, LONG x, LONG count, const uint32_t* values)
{
    NoteWrite(pso, y, x, count);
    BYTE* row = RowOf(pso, y);
    switch (pso->iBitmapFormat) {
    case BMF_1BPP: {
        const auto one = [&](LONG i) {
            const LONG c = x + i;
            const BYTE bit = static_cast<BYTE>(0x80 >> (c & 7));
            row[c >> 3] = (values[i] & 1) ? (row[c >> 3] | bit) : (row[c >> 3] & ~bit);
        };
        // Pixels in a byte shared with columns outside the run are merged bit by bit, which keeps
        // their neighbours; bytes wholly inside the run are simply replaced.
        LONG i = 0;
        for (; i < count && ((x + i) & 7) != 0; ++i)
            one(i);
        for (; i + 8 <= count; i += 8) {
            BYTE b = 0;
            for (int k = 0; k < 8; ++k)
                b = static_cast<BYTE>(b | ((values[i + k] & 1) << (7 - k)));
            row[(x + i) >> 3] = b;
        }
        for (; i < count; ++i)
            one(i);
        break;
    }
    case BMF_4BPP:
        for (LONG i = 0; i < count; ++i) {
            const LONG c = x + i;
            BYTE& b = row[c >> 1];
            // Keeps the other half of the byte, which belongs to the neighbouring column.
            b = (c & 1) ? static_cast<BYTE>((b & 0xF0) | (values[i] & 0x0F))
                        : static_cast<BYTE>((b & 0x0F) | ((values[i] & 0x0F) << 4));
        }
        break;
    case BMF_8BPP:
        for (LONG i = 0; i < count; ++i)
            row[x + i] = static_cast<BYTE>(values[i]);
        break;
    case BMF_16BPP:
        for (LONG i = 0; i < count; ++i) {
            BYTE* p = row + 2 * static_cast<ptrdiff_t>(x + i);
            p[0] = static_cast<BYTE>(values[i]);
            p[1] = static_cast<BYTE>(values[i] >> 8);
        }
        break;
    case BMF_24BPP: {
        LONG i = 0;
        if constexpr (std::endian::native == std::endian::little)
            // Four bytes a store: the fourth is the next pixel's first, which it then writes.
            for (; i + 1 < count; ++i)
                std::memcpy(row + 3 * static_cast<ptrdiff_t>(x + i), values + i, 4);
        // The last pixel goes byte by byte, because a four-byte store there would overwrite the
        // first byte of the pixel after the run. The quick loop must also run left to right, since
        // each store spoils a byte that the next one repairs.
        for (; i < count; ++i) {
            BYTE* p = row + 3 * static_cast<ptrdiff_t>(x + i);
            p[0] = static_cast<BYTE>(values[i]);
            p[1] = static_cast<BYTE>(values[i] >> 8);
            p[2] = static_cast<BYTE>(values[i] >> 16);
        }
        break;
    }
    case BMF_32BPP:
        std::memcpy(row + 4 * static_cast<ptrdiff_t>(x), values, 4 * static_cast<size_t>(count));
        break;
    default:
        break;
    }
}

// Just a mapping needs returning by hand; small bitmaps live in m_small, which frees itself.
COwnBits::~COwnBits()
{
    if (m_map != nullptr)
        munmap(m_map, m_mapBytes);
}

// Gives zeroed memory that lives as long as this object, or null when the mapping fails. Meant for
// one call per object: m_map holds a single mapping, the one the destructor returns.
BYTE* COwnBits::Allocate(size_t bytes)
{
    constexpr size_t kHugePage = size_t{2} << 20;
    // Below 4 MiB an ordinary vector serves, where aligning to a huge page would waste much of the
    // mapping.
    if (bytes < 2 * kHugePage) {
        m_small.assign(bytes, 0);
        return m_small.data();
    }
    // Mapped a huge page more than asked, so that the bits may start on a huge page's boundary;
    // fresh anonymous memory is zero.
    const size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    // For 5 MiB asked, rounded is 6 MiB and the mapping 8 MiB. Aligning moves the start up by less
    // than 2 MiB, so the rounded size still fits behind it.
    const size_t mapBytes = rounded + kHugePage;
    void* map = mmap(nullptr, mapBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED)
        return nullptr;
    // The mapping's own start is kept, not the aligned one handed out, because munmap needs the
    // address and length that were mapped.
    m_map = map;
    m_mapBytes = mapBytes;
    // Rounds up to the next 2 MiB boundary: a mapping ending in 0x301000 gives bits starting at
    // 0x400000.
    const auto start = (reinterpret_cast<uintptr_t>(map) + kHugePage - 1) & ~(kHugePage - 1);
    auto* bits = reinterpret_cast<BYTE*>(start);
    (void)madvise(bits, rounded, MADV_HUGEPAGE);
    return bits;
}

namespace {

CEngSurface* NewSurface()
{
    auto* surface = new CEngSurface;
    // The handle is the object's own address. It is also what FormatOf follows when a driver has
    // copied the SURFOBJ.
    surface->so.hsurf = reinterpret_cast<HSURF>(surface);
    static std::atomic<ULONG> unique{1};
    surface->so.iUniq = unique++;
    RegisterObject(EEngObject::Surface, surface);
    return surface;
}

void FreeSurface(CEngSurface* surface)
{
    UnregisterObject(EEngObject::Surface, surface);
    delete surface;
}

// The bitmap's bits as EngCreateBitmap lays them out; false for bad arguments.
bool SetBits(CEngSurface& s, SIZEL size, LONG rowBytes, ULONG format, FLONG flags, PVOID bits)
{
    // Checked before any field is set, so a refusal leaves the surface without bits and the caller
    // just frees it. The limit on each side also keeps the products below within 64 bits.
    if (size.cx <= 0 || size.cy <= 0 || BitsOfFormat(format) == 0 || size.cx > 0x10000 ||
        size.cy > 0x10000)
        return false;
    const LONG minimum = RowBytesOf(format, size.cx);
    // The sign of the caller's row size is ignored: direction comes from BMF_TOPDOWN alone. Zero
    // asks for the usual padded rows.
    const LONG step = rowBytes != 0 ? std::abs(rowBytes) : minimum;
    // A caller's step need not be a multiple of four, but it must hold the pixels: 5 pixels at 24
    // bpp are accepted with 15 bytes, where the engine itself would choose 16.
    if (step < (BitsOfFormat(format) * static_cast<int64_t>(size.cx) + 7) / 8)
        return false;
    const size_t total = static_cast<size_t>(step) * static_cast<size_t>(size.cy);
    // Both sides may pass and the product still be too large: 65536 by 65536 at 32 bpp would be 16
    // GiB. The cap also lets the total fit cjBits.
    if (total > (size_t{1} << 31))
        return false;
    BYTE* data = static_cast<BYTE*>(bits);
    // Memory is allocated only when the caller brought none. Bits brought by the caller are used
    // in place and never freed here, so they must outlive the surface.
    if (data == nullptr && (data = s.ownBits.Allocate(total)) == nullptr)
        return false;
    s.so.sizlBitmap = size;
    s.so.cjBits = static_cast<ULONG>(total);
    s.so.pvBits = data;
    s.so.iBitmapFormat = format;
    s.so.iType = STYPE_BITMAP;
    s.so.fjBitmap = static_cast<USHORT>(flags & (BMF_TOPDOWN | BMF_NOZEROINIT | BMF_USERMEM));
    if (flags & BMF_TOPDOWN) {
        s.so.pvScan0 = data;
        s.so.lDelta = step;
    } else {
        // Bottom-up: the top row lies last in memory. With a step of 16 and 10 rows, pvScan0 is
        // data + 144 and lDelta is -16, which puts row 9 at data.
        s.so.pvScan0 = data + static_cast<size_t>(step) * static_cast<size_t>(size.cy - 1);
        s.so.lDelta = -step;
    }
    s.format = CColorFormat::DefaultFor(format);
    return true;
}

} // namespace

// For the engine's own bitmaps: as EngCreateBitmap with zeroed bits, but with the given colours in
// place of the depth's default, and neither recorded nor setting a last error. The caller releases
// the result with EngDeleteSurface.
HSURF NewEngineBitmap(SIZEL size, ULONG format, bool topDown, const CColorFormat& colors)
{
    CEngSurface* surface = NewSurface();
    if (!SetBits(*surface, size, 0, format, topDown ? BMF_TOPDOWN : 0, nullptr)) {
        FreeSurface(surface);
        return nullptr;
    }
    surface->format = colors;
    return surface->so.hsurf;
}

HSURF NewHatchBitmap(ULONG hatch, const CColorFormat& format)
{
    static constexpr BYTE kRows[HS_DDI_MAX][8] = {
        {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},
        {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},
        {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},
        {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
        {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},
        {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},
    };
    // format says which colours the 0 and 1 bits stand for.
    HSURF surface = NewEngineBitmap({8, 8}, BMF_1BPP, true, format);
    if (SURFOBJ* so = surface != nullptr ? EngLockSurface(surface) : nullptr) {
        // One byte holds a row's eight pixels, but rows lie lDelta apart, which is 4 bytes here
        // because of the padding. A hatch number above 5 is taken as 5.
        for (LONG y = 0; y < 8; ++y)
            static_cast<BYTE*>(so->pvScan0)[y * so->lDelta] = kRows[std::min<ULONG>(hatch, 5)][y];
        // Balances the lock above; with a lock left over, a later EngDeleteSurface would merely
        // mark the bitmap and not free it.
        EngUnlockSurface(so);
    }
    return surface;
}

// Palettes.

std::shared_ptr<const CEngPalette> FindPalette(HPALETTE palette)
{
    CRegistry& r = Registry();
    std::lock_guard guard(r.lock);
    const auto it = r.palettes.find(palette);
    // The reference is copied under the lock, so the palette stays usable for the caller even if
    // EngDeletePalette removes it meanwhile.
    return it == r.palettes.end() ? nullptr : it->second;
}

// Clips.

CEngClip::CEngClip()
{
    static std::atomic<ULONG> unique{1};
    co.iUniq = unique++;
    // A new clip cuts nothing until told otherwise; CEngClip::Of and EngCreateClip then set the
    // bounds.
    co.iDComplexity = DC_TRIVIAL;
    co.iFComplexity = FC_RECT;
    co.iMode = TC_RECTANGLES;
    RegisterObject(EEngObject::Clip, this);
}

CEngClip::~CEngClip()
{
    UnregisterObject(EEngObject::Clip, this);
}

// Builds the clip handed to a driver. No region means no clipping inside bounds; otherwise the
// region is cut to bounds and classed by the pieces left. With bounds of 0..100 both ways,
// {0,0,10,10} and {50,50,200,60} leave two pieces, the box {0,0,100,60}, DC_COMPLEX and FC_RECT4.
std::unique_ptr<CEngClip> CEngClip::Of(const std::vector<RECTL>* region, const RECTL& bounds)
{
    auto clip = std::make_unique<CEngClip>();
    clip->co.rclBounds = bounds;
    if (region == nullptr)
        return clip;
    for (const RECTL& r : *region) {
        RECTL cut{std::max(r.left, bounds.left), std::max(r.top, bounds.top),
                  std::min(r.right, bounds.right), std::min(r.bottom, bounds.bottom)};
        if (cut.left < cut.right && cut.top < cut.bottom)
            clip->rects.push_back(cut);
    }
    // This must not stay DC_TRIVIAL, which means draw without clipping: an empty region would then
    // let everything through.
    if (clip->rects.empty()) {
        // Nothing may be drawn: a rectangle clip of no area.
        clip->co.iDComplexity = DC_RECT;
        clip->co.rclBounds = {bounds.left, bounds.top, bounds.left, bounds.top};
        return clip;
    }
    // The bounds shrink to the box around the pieces, so a driver that looks at rclBounds alone
    // visits no more than it needs.
    RECTL box = clip->rects.front();
    for (const RECTL& r : clip->rects) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    clip->co.rclBounds = box;
    if (clip->rects.size() == 1) {
        clip->co.iDComplexity = DC_RECT;
    } else {
        clip->co.iDComplexity = DC_COMPLEX;
        clip->co.iFComplexity = clip->rects.size() <= 4 ? FC_RECT4 : FC_COMPLEX;
    }
    return clip;
}

CEngClip* ClipOf(const CLIPOBJ* pco)
{
    auto* clip = reinterpret_cast<CEngClip*>(const_cast<CLIPOBJ*>(pco));
    return IsObject(EEngObject::Clip, clip) ? clip : nullptr;
}

// The one place that turns any clip into plain rectangles, cut to bounds and without empty ones.
// No clip and a trivial clip both mean the whole of bounds; an empty result means nothing may be
// drawn.
std::vector<RECTL> ClipRects(const CLIPOBJ* pco, const RECTL& bounds)
{
    auto cut = [&](const RECTL& r) {
        return RECTL{std::max(r.left, bounds.left), std::max(r.top, bounds.top),
                     std::min(r.right, bounds.right), std::min(r.bottom, bounds.bottom)};
    };
    std::vector<RECTL> out;
    auto add = [&](const RECTL& r) {
        const RECTL c = cut(r);
        if (c.left < c.right && c.top < c.bottom)
            out.push_back(c);
    };
    if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) {
        add(bounds);
    } else if (pco->iDComplexity == DC_RECT) {
        // Needs nothing but the public fields, so it also serves a CLIPOBJ that the engine did not
        // make.
        add(pco->rclBounds);
    } else if (const CEngClip* clip = ClipOf(pco)) {
        for (const RECTL& r : clip->rects)
            add(r);
    } else {
        // A complex clip that is not the engine's has no rectangle list to read here, so its
        // bounds have to do.
        add(pco->rclBounds);
    }
    return out;
}

// Paths.

CEngPath::CEngPath()
{
    RegisterObject(EEngObject::Path, this);
}

CEngPath::~CEngPath()
{
    UnregisterObject(EEngObject::Path, this);
}

// Derives the public flags and the curve count from the records, so call it once they are complete
// and again after changing them.
void CEngPath::Finish(bool ellipse)
{
    po.fl = ellipse ? PO_ELLIPSE : 0;
    po.cCurves = 0;
    bool integers = true;
    for (const CRecord& r : records) {
        // The first point of a new subpath only sets the position and draws nothing. A rectangle
        // from PathOfRects has four points and so counts three lines; its closing side is not
        // counted.
        const size_t start = (r.flags & PD_BEGINSUBPATH) ? 1 : 0;
        const size_t n = r.points.size() > start ? r.points.size() - start : 0;
        if (r.flags & PD_BEZIERS) {
            po.fl |= PO_BEZIERS;
            // Each Bezier takes three further points: a record of 7 points that begins a subpath
            // holds two curves.
            po.cCurves += static_cast<ULONG>(n / 3);
        } else {
            po.cCurves += static_cast<ULONG>(n);
        }
        // Coordinates are fixed point with four fraction bits, so a whole pixel has its low four
        // bits clear. A path without points counts as all integers.
        for (const POINTFIX& p : r.points)
            integers = integers && (p.x & 15) == 0 && (p.y & 15) == 0;
    }
    if (integers)
        po.fl |= PO_ALL_INTEGERS;
}

CEngPath* PathOf(const PATHOBJ* ppo)
{
    auto* path = reinterpret_cast<CEngPath*>(const_cast<PATHOBJ*>(ppo));
    return IsObject(EEngObject::Path, path) ? path : nullptr;
}

std::unique_ptr<CEngPath> PathOfRects(const std::vector<RECTL>& rects)
{
    auto path = std::make_unique<CEngPath>();
    for (const RECTL& r : rects) {
        CEngPath::CRecord record;
        // Each rectangle is a closed figure of its own, its corners scaled by 16 into fixed point.
        record.flags = PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE;
        record.points = {{r.left * 16, r.top * 16},
                         {r.right * 16, r.top * 16},
                         {r.right * 16, r.bottom * 16},
                         {r.left * 16, r.bottom * 16}};
        path->records.push_back(std::move(record));
    }
    path->Finish(false);
    return path;
}

// Transforms.

CEngXform::CEngXform()
{
    RegisterObject(EEngObject::Xform, this);
}

CEngXform::CEngXform(const XFORML& matrix) : m(matrix)
{
    RegisterObject(EEngObject::Xform, this);
}

CEngXform::~CEngXform()
{
    UnregisterObject(EEngObject::Xform, this);
}

CEngXform* XformOf(const XFORMOBJ* pxo)
{
    auto* xform = reinterpret_cast<CEngXform*>(const_cast<XFORMOBJ*>(pxo));
    return IsObject(EEngObject::Xform, xform) ? xform : nullptr;
}

// Colour translations.

CEngXlate::CEngXlate(const CColorFormat& from, const CColorFormat& to)
    : source(from), destination(to)
{
    static std::atomic<ULONG> unique{1};
    xo.iUniq = unique++;
    xo.iSrcType = static_cast<USHORT>(from.mode);
    xo.iDstType = static_cast<USHORT>(to.mode);
    // Kept as COLORREFs, with red in the low byte, because that is the form XLATEOBJ_cGetPalette
    // hands out. Formats without a table leave these lists empty.
    for (uint32_t rgb : from.table)
        sourceEntries.push_back(ColorrefOfRgb(rgb));
    for (uint32_t rgb : to.table)
        destinationEntries.push_back(ColorrefOfRgb(rgb));
    // An indexed source has few possible values, so each is matched once here and later
    // translations are just lookups.
    if (from.mode == PAL_INDEXED) {
        table.reserve(from.table.size());
        for (uint32_t rgb : from.table)
            table.push_back(to.FromRgb(rgb));
        xo.flXlate = XO_TABLE;
        xo.cEntries = static_cast<ULONG>(table.size());
        // Points into the vector's own storage, so table must not be resized from here on.
        xo.pulXlate = table.data();
        // Trivial only if every index maps to itself. FromRgb prefers the lowest equal entry, so
        // even identical tables fail this when a colour repeats: with black at 0 and 1, index 1
        // maps to 0.
        bool identity = to.mode == PAL_INDEXED;
        for (size_t i = 0; identity && i < table.size(); ++i)
            identity = table[i] == i;
        if (identity)
            xo.flXlate |= XO_TRIVIAL;
    } else if (from.SameAs(to)) {
        xo.flXlate = XO_TRIVIAL;
    }
    RegisterObject(EEngObject::Xlate, this);
}

CEngXlate::~CEngXlate()
{
    UnregisterObject(EEngObject::Xlate, this);
}

// An index beyond the table gives 0. Direct values pass unchanged when both formats are the same
// and otherwise go through RGB: 0x0000FF in PAL_RGB is red, becomes 0xFF0000, and is stored in
// PAL_BGR as that.
ULONG CEngXlate::Translate(ULONG value) const
{
    if (source.mode == PAL_INDEXED)
        return value < table.size() ? table[value] : 0;
    if (xo.flXlate & XO_TRIVIAL)
        return value;
    return destination.FromRgb(source.ToRgb(value));
}

// Does the registry lookup once, so that a loop over pixels need not repeat it. The result borrows
// the translation and must not be used after it has gone.
CTranslation TranslationOf(const XLATEOBJ* pxlo)
{
    auto* own = reinterpret_cast<const CEngXlate*>(pxlo);
    return {pxlo, IsObject(EEngObject::Xlate, own) ? own : nullptr};
}

// Without any translation object the value comes back unchanged, the same as for a driver's
// translation that has no table.
ULONG CTranslation::operator()(ULONG value) const
{
    if (own != nullptr)
        return own->Translate(value);
    // A driver's own translation: its table when it has one, else nothing to do.
    if (xlo != nullptr && (xlo->flXlate & XO_TABLE) && xlo->pulXlate != nullptr)
        return value < xlo->cEntries ? xlo->pulXlate[value] : 0;
    return value;
}

ULONG TranslateColor(const XLATEOBJ* pxlo, ULONG value)
{
    return TranslationOf(pxlo)(value);
}

namespace {

// How a direct format's values hold RGB: 0 the low 24 bits as they are, 1 red and blue swapped,
// -1 another way (indexed, or channels of other widths).
int ByteOrderOf(const CColorFormat& f)
{
    switch (f.mode) {
    case PAL_INDEXED:
        return -1;
    case PAL_RGB:
        return 1;
    case PAL_BITFIELDS:
        if (f.masks[0] == 0xFF0000 && f.masks[1] == 0xFF00 && f.masks[2] == 0xFF)
            return 0;
        if (f.masks[0] == 0xFF && f.masks[1] == 0xFF00 && f.masks[2] == 0xFF0000)
            return 1;
        return -1;
    default:
        return 0;
    }
}

// The byte order of value -> RGB through the steps, or -1 when one step has none.
int ChainOrder(std::initializer_list<int> steps)
{
    int swaps = 0;
    for (int step : steps) {
        if (step < 0)
            return -1;
        // Two swaps undo each other, so exclusive or does the counting: the steps 1, 0, 1 give 0,
        // and 1, 0, 0 give 1.
        swaps ^= step;
    }
    return swaps;
}

} // namespace

// Picks once, for a whole blit, the cheapest way from source values to RGB. The ways must agree
// with operator(), which defines the answer; they differ in speed alone.
CRowColors::CRowColors(const XLATEOBJ* pxlo, int sourceBits, const CColorFormat& source,
                       const CColorFormat& target, size_t pixels)
    : m_xlo(pxlo), m_translate(TranslationOf(pxlo)), m_source(source), m_target(target)
{
    int order = -1;
    // No translation: the values are read directly in the source's format.
    if (pxlo == nullptr) {
        order = ByteOrderOf(source);
    } else if (const CEngXlate* own = m_translate.own; own != nullptr) {
        // An engine translation from an indexed source keeps order at -1 and gets a table below. A
        // trivial one leaves the value alone, so only the target's reading of it counts; any other
        // is followed through source, destination and target.
        if (own->source.mode != PAL_INDEXED)
            order = (own->xo.flXlate & XO_TRIVIAL)
                        ? ByteOrderOf(target)
                        : ChainOrder({ByteOrderOf(own->source), ByteOrderOf(own->destination),
                                      ByteOrderOf(target)});
    } else if ((pxlo->flXlate & XO_TABLE) == 0 || pxlo->pulXlate == nullptr) {
        order = ByteOrderOf(target); // a driver's translation without a table changes nothing
    }
    if (order >= 0) {
        m_way = order == 0 ? EWay::Low24 : EWay::Swap24;
        return;
    }
    // Up to 8 bits the table is always worth building. Above that, it is built only when there are
    // at least twice as many pixels as entries: at 16 bits that takes 131072 pixels, so 512 by 256
    // gets one and 400 by 300 goes pixel by pixel.
    if (sourceBits >= 1 &&
        (sourceBits <= 8 || (sourceBits <= 16 && pixels >= (2u << sourceBits)))) {
        m_table.resize(size_t{1} << sourceBits);
        for (uint32_t value = 0; value < m_table.size(); ++value)
            m_table[value] = (*this)(value);
        m_way = EWay::Table;
    }
}

// The reference answer for one value. A translation yields a value of the target, so the target's
// format must read it; without one the source's format does.
uint32_t CRowColors::operator()(uint32_t value) const
{
    return m_xlo != nullptr ? m_target.ToRgb(m_translate(value)) : m_source.ToRgb(value);
}

// Works in place: raw values go in, 0xRRGGBB comes out.
void CRowColors::Convert(uint32_t* values, size_t count) const
{
    switch (m_way) {
    case EWay::Low24:
        for (size_t i = 0; i < count; ++i)
            values[i] &= 0xFFFFFF;
        return;
    case EWay::Swap24:
        for (size_t i = 0; i < count; ++i)
            values[i] = RgbOfColorref(values[i]);
        return;
    case EWay::Table: {
        const uint32_t* table = m_table.data();
        const size_t size = m_table.size();
        // A value wider than the declared source depth falls outside the table and is worked out
        // singly.
        for (size_t i = 0; i < count; ++i)
            values[i] = values[i] < size ? table[values[i]] : (*this)(values[i]);
        return;
    }
    case EWay::PerPixel:
        break;
    }
    for (size_t i = 0; i < count; ++i)
        values[i] = (*this)(values[i]);
}

// Brushes.

CEngBrush::CEngBrush()
{
    RegisterObject(EEngObject::Brush, this);
}

CEngBrush::~CEngBrush()
{
    // Balances the count made in BRUSHOBJ_pvAllocRbrush, which likewise counts a brush by its
    // buffer being non-empty.
    if (!realization.empty())
        CountRealization(false);
    // The brush owns its pattern bitmap, so whoever sets pattern gives that surface up.
    if (pattern != nullptr)
        EngDeleteSurface(pattern);
    UnregisterObject(EEngObject::Brush, this);
}

CEngBrush* BrushOf(const BRUSHOBJ* pbo)
{
    auto* brush = reinterpret_cast<CEngBrush*>(const_cast<BRUSHOBJ*>(pbo));
    return IsObject(EEngObject::Brush, brush) ? brush : nullptr;
}

// The brush's RGB at a position counted from the brush origin. pattern is passed in by the caller
// so that it need not be looked up for each pixel; null means a solid colour.
uint32_t BrushPixel(const CEngBrush& brush, const CEngSurface* pattern, LONG x, LONG y,
                    const CColorFormat& target)
{
    if (pattern == nullptr)
        return brush.rgb;
    const LONG w = pattern->so.sizlBitmap.cx;
    const LONG h = pattern->so.sizlBitmap.cy;
    // The remainder of a negative number is negative in C++, so the width is added and the
    // remainder taken again: x = -3 with a width of 8 gives -3, then 5. The pattern thus continues
    // unbroken to the left of and above its origin.
    const LONG px = ((x % w) + w) % w;
    const LONG py = ((y % h) + h) % h;
    uint32_t value = 0;
    ReadRow(&pattern->so, py, px, 1, &value);
    // The translation produces values of the target, so the target's format reads them; otherwise
    // the pattern speaks in its own colours.
    if (brush.patternXlate)
        return target.ToRgb(brush.patternXlate->Translate(value));
    return pattern->format.ToRgb(value);
}

} // namespace QvPlatform

using namespace QvPlatform;

extern "C" {

// Bits passed in pvBits stay the caller's and must outlive the bitmap. The handle returned is the
// surface handle under another type, so EngLockSurface and EngDeleteSurface accept it once cast.
HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits)
{
    CEngSurface* surface = NewSurface();
    if (!SetBits(*surface, sizl, lWidth, iFormat, fl, pvBits)) {
        FreeSurface(surface);
        SetLastError(ERROR_INVALID_PARAMETER);
        EngineRecord("EngCreateBitmap", Printf("%dx%d format=%u", sizl.cx, sizl.cy, iFormat),
                     "null");
        return nullptr;
    }
    EngineRecord("EngCreateBitmap", Printf("%dx%d format=%u", sizl.cx, sizl.cy, iFormat),
                 "surface");
    return reinterpret_cast<HBITMAP>(surface->so.hsurf);
}

// A surface without bits: the driver does the drawing and dhsurf is its own value, stored as
// given. HasBits is false for it, so it must not be passed to ReadRow or WriteRow.
HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat)
{
    if (sizl.cx <= 0 || sizl.cy <= 0 || BitsOfFormat(iFormatCompat) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CEngSurface* surface = NewSurface();
    surface->so.dhsurf = dhsurf;
    surface->so.sizlBitmap = sizl;
    surface->so.iBitmapFormat = iFormatCompat;
    surface->so.iType = STYPE_DEVICE;
    surface->format = CColorFormat::DefaultFor(iFormatCompat);
    EngineRecord("EngCreateDeviceSurface",
                 Printf("%dx%d format=%u", sizl.cx, sizl.cy, iFormatCompat), "surface");
    return surface->so.hsurf;
}

// Ties a surface to its device and notes which drawing calls the driver wants for itself, keeping
// just the bits in HOOK_FLAGS.
BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks)
{
    CEngSurface* surface = SurfaceOfHandle(hsurf);
    CDdiDevice* device = FindDevice(hdev);
    if (surface == nullptr || device == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    surface->so.hdev = hdev;
    surface->so.dhpdev = device->Pdev();
    surface->hooks = flHooks & HOOK_FLAGS;
    // A device surface takes the device's colours in place of the default for its depth; a bitmap
    // keeps those it has.
    if (surface->so.iType == STYPE_DEVICE)
        surface->format = device->Palette();
    EngineRecord("EngAssociateSurface", Printf("hooks=0x%X", flHooks), "TRUE");
    return TRUE;
}

BOOL APIENTRY EngDeleteSurface(HSURF hsurf)
{
    CEngSurface* surface = SurfaceOfHandle(hsurf);
    if (surface == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    EngineRecord("EngDeleteSurface", "", "TRUE");
    // A locked surface is still in use through its SURFOBJ, so it is only marked here; the unlock
    // that brings the count to zero frees it. The caller is told TRUE either way.
    if (surface->locks > 0) {
        surface->deletePending = true;
        return TRUE;
    }
    FreeSurface(surface);
    return TRUE;
}

SURFOBJ* APIENTRY EngLockSurface(HSURF hsurf)
{
    CEngSurface* surface = SurfaceOfHandle(hsurf);
    // A surface waiting to be deleted accepts no new locks, so its count can only fall.
    if (surface == nullptr || surface->deletePending) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++surface->locks;
    return &surface->so;
}

// The pointer may be dead on return, if this was the last lock of a surface already deleted.
// Unknown or unlocked surfaces are ignored.
VOID APIENTRY EngUnlockSurface(SURFOBJ* pso)
{
    CEngSurface* surface = SurfaceOf(pso);
    if (surface == nullptr || surface->locks == 0)
        return;
    if (--surface->locks == 0 && surface->deletePending)
        FreeSurface(surface);
}

HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                                   FLONG flGreen, FLONG flBlue)
{
    auto palette = std::make_shared<CEngPalette>();
    switch (iMode) {
    case PAL_INDEXED: {
        if (cColors == 0 || cColors > 65536 || pulColors == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            EngineRecord("EngCreatePalette", Printf("mode=%u colors=%u", iMode, cColors), "null");
            return nullptr;
        }
        std::vector<uint32_t> table;
        for (ULONG i = 0; i < cColors; ++i) {
            // The entries are kept exactly as given, top byte included, while the format's table
            // gets them as plain RGB.
            palette->entries.push_back(pulColors[i]);
            table.push_back(RgbOfColorref(pulColors[i] & 0xFFFFFF));
        }
        palette->format = CColorFormat::Indexed(std::move(table));
        break;
    }
    case PAL_BITFIELDS:
        // One or two absent channels are allowed and read as 0; with none at all there would be no
        // colour.
        if ((flRed | flGreen | flBlue) == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        palette->format = CColorFormat::Bitfields(flRed, flGreen, flBlue);
        break;
    case PAL_RGB:
    case PAL_BGR:
        palette->format.mode = iMode;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        EngineRecord("EngCreatePalette", Printf("mode=%u colors=%u", iMode, cColors), "null");
        return nullptr;
    }
    auto* handle = reinterpret_cast<HPALETTE>(palette.get());
    {
        // A scope of its own, so that the lock is released before RegisterObject takes it again:
        // the mutex is not recursive, and one thread locking it twice would hang or worse. The
        // other services that touch the totals keep to the same rule.
        CRegistry& r = Registry();
        std::lock_guard guard(r.lock);
        r.palettes.emplace(handle, palette);
        ++r.totals.palettesMade;
    }
    RegisterObject(EEngObject::Palette, handle);
    EngineRecord("EngCreatePalette", Printf("mode=%u colors=%u", iMode, cColors), "palette");
    return handle;
}

BOOL APIENTRY EngDeletePalette(HPALETTE hpal)
{
    CRegistry& r = Registry();
    {
        std::lock_guard guard(r.lock);
        // The erase decides: of two deletions of one handle, only the first finds it, and the
        // second fails without touching the counts.
        if (r.palettes.erase(hpal) == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        ++r.totals.palettesDeleted;
    }
    UnregisterObject(EEngObject::Palette, hpal);
    EngineRecord("EngDeletePalette", "", "TRUE");
    return TRUE;
}

CLIPOBJ* APIENTRY EngCreateClip()
{
    auto* clip = new CEngClip;
    // Marks the clip as one that EngDeleteClip may free and that the totals count.
    clip->madeByDriver = true;
    clip->co.rclBounds = {0, 0, 0, 0};
    {
        CRegistry& r = Registry();
        std::lock_guard guard(r.lock);
        ++r.totals.clips;
    }
    EngineRecord("EngCreateClip", "", "clip");
    return &clip->co;
}

VOID APIENTRY EngDeleteClip(CLIPOBJ* pco)
{
    CEngClip* clip = ClipOf(pco);
    // A clip the engine made for a call belongs to the engine; freeing it here would release it a
    // second time later.
    if (clip == nullptr || !clip->madeByDriver)
        return;
    {
        CRegistry& r = Registry();
        std::lock_guard guard(r.lock);
        --r.totals.clips;
    }
    EngineRecord("EngDeleteClip", "", "");
    delete clip;
}

// Has to come before CLIPOBJ_bEnum: it fills the list that the other walks through and sets it
// back to the start. Calling it again restarts the enumeration.
ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection,
                                  ULONG cLimit)
{
    CEngClip* clip = ClipOf(pco);
    if (clip == nullptr || iType != CT_RECTANGLES)
        return 0xFFFFFFFF;
    // A copy, so that sorting for one direction leaves the clip's own rectangles in their order.
    clip->order = ClipRects(pco, clip->co.rclBounds);
    // The region is kept top to bottom, left to right; other directions are its reversals.
    auto byRow = [](bool down, bool right) {
        return [down, right](const RECTL& a, const RECTL& b) {
            // Compares the tops first and the left edges only within one row; down and right
            // choose the sense of each.
            if (a.top != b.top)
                return down ? a.top < b.top : a.top > b.top;
            return right ? a.left < b.left : a.left > b.left;
        };
    };
    switch (iDirection) {
    case CD_LEFTDOWN:
        std::stable_sort(clip->order.begin(), clip->order.end(), byRow(true, false));
        break;
    case CD_RIGHTUP:
        std::stable_sort(clip->order.begin(), clip->order.end(), byRow(false, true));
        break;
    case CD_LEFTUP:
        std::stable_sort(clip->order.begin(), clip->order.end(), byRow(false, false));
        break;
    default:
        break;
    }
    clip->next = 0;
    // The number is given only when the caller wants everything and it fits cLimit; otherwise
    // 0xFFFFFFFF says it is not known. Ten rectangles with a limit of 5 answer 0xFFFFFFFF, with a
    // limit of 10 they answer 10.
    if (!bAll || cLimit == 0)
        return 0xFFFFFFFF;
    return clip->order.size() > cLimit ? 0xFFFFFFFF : static_cast<ULONG>(clip->order.size());
}

BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul)
{
    CEngClip* clip = ClipOf(pco);
    if (clip == nullptr || pul == nullptr || cj < sizeof(ULONG)) {
        // Even a refused call leaves a count of zero when there is room for it, so a caller that
        // reads the count without testing the result finds no rectangles.
        if (pul != nullptr && cj >= sizeof(ULONG))
            *pul = 0;
        return FALSE;
    }
    auto* out = reinterpret_cast<ENUMRECTS*>(pul);
    // How many rectangles fit behind the count: 84 bytes less a header of 4, divided by 16, make
    // 5.
    const size_t room = (cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL);
    const size_t n = std::min(room, clip->order.size() - std::min(clip->next, clip->order.size()));
    for (size_t i = 0; i < n; ++i)
        out->arcl[i] = clip->order[clip->next + i];
    out->c = static_cast<ULONG>(n);
    clip->next += n;
    // TRUE means that more remain. The last batch comes with FALSE, so a caller has to process the
    // rectangles it got before it looks at the result.
    return clip->next < clip->order.size() ? TRUE : FALSE;
}

// A trivial clip has no outline worth describing and gives null. Otherwise the caller owns the
// path and must return it through EngDeletePath.
PATHOBJ* APIENTRY CLIPOBJ_ppoGetPath(CLIPOBJ* pco)
{
    if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL)
        return nullptr;
    auto path = PathOfRects(ClipRects(pco, pco->rclBounds));
    {
        CRegistry& r = Registry();
        std::lock_guard guard(r.lock);
        ++r.totals.paths;
    }
    EngineRecord("CLIPOBJ_ppoGetPath", Printf("rects=%zu", path->records.size()), "path");
    // Ownership leaves the smart pointer here; PathOf later finds the whole object again from the
    // address of its po.
    return &path.release()->po;
}

VOID APIENTRY EngDeletePath(PATHOBJ* ppo)
{
    CEngPath* path = PathOf(ppo);
    if (path == nullptr)
        return;
    {
        CRegistry& r = Registry();
        std::lock_guard guard(r.lock);
        // Any live engine path is accepted, including one that CLIPOBJ_ppoGetPath did not count,
        // so the counter is kept from going below zero.
        if (r.totals.paths > 0)
            --r.totals.paths;
    }
    EngineRecord("EngDeletePath", "", "");
    delete path;
}

VOID APIENTRY PATHOBJ_vEnumStart(PATHOBJ* ppo)
{
    if (CEngPath* path = PathOf(ppo))
        path->next = 0;
}

BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd)
{
    CEngPath* path = PathOf(ppo);
    if (ppd == nullptr)
        return FALSE;
    *ppd = PATHDATA{};
    // The caller's structure has been cleared by now, so a refusal leaves it with no points.
    if (path == nullptr || path->next >= path->records.size())
        return FALSE;
    CEngPath::CRecord& record = path->records[path->next++];
    ppd->flags = record.flags;
    ppd->count = static_cast<ULONG>(record.points.size());
    // Points into the path's own record, not at a copy: it is valid only while the path exists and
    // its records are unchanged.
    ppd->pptfx = record.points.data();
    // As with clips, the last record arrives together with FALSE and still has to be drawn.
    return path->next < path->records.size() ? TRUE : FALSE;
}

// The box around the stored points in fixed point, with the right and bottom edges on the
// outermost points, not one past them. Control points of Beziers count too, so the box may be
// larger than the curve. An unknown or empty path gives all zeros.
VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx)
{
    if (prectfx == nullptr)
        return;
    *prectfx = RECTFX{};
    CEngPath* path = PathOf(ppo);
    if (path == nullptr)
        return;
    bool first = true;
    for (const auto& record : path->records)
        for (const POINTFIX& p : record.points) {
            // Starts from the first point; growing from the zero rectangle would always take in
            // the origin.
            if (first) {
                *prectfx = {p.x, p.y, p.x, p.y};
                first = false;
            }
            prectfx->xLeft = std::min(prectfx->xLeft, p.x);
            prectfx->yTop = std::min(prectfx->yTop, p.y);
            prectfx->xRight = std::max(prectfx->xRight, p.x);
            prectfx->yBottom = std::max(prectfx->yBottom, p.y);
        }
}

PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj)
{
    CEngBrush* brush = BrushOf(pbo);
    if (brush == nullptr || cj == 0 || cj > (1u << 28)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Counted once a brush: a repeated call replaces the buffer without counting again, which
    // matches the single release in the destructor.
    if (brush->realization.empty())
        CountRealization(true);
    // Zeroes the memory, and may move it, so a pointer from an earlier call for this brush is no
    // longer good.
    brush->realization.assign(cj, 0);
    EngineRecord("BRUSHOBJ_pvAllocRbrush", Printf("%u bytes", cj), "memory");
    return brush->realization.data();
}

// Realizes the brush at the first request: the device is asked to realize it, the memory comes
// from BRUSHOBJ_pvAllocRbrush, and later calls return the pointer kept in pvRbrush. Solid and null
// brushes have nothing to realize and give null.
PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo)
{
    if (pbo == nullptr)
        return nullptr;
    if (pbo->pvRbrush != nullptr)
        return pbo->pvRbrush;
    CEngBrush* brush = BrushOf(pbo);
    if (brush == nullptr || brush->kind == CEngBrush::EKind::Solid ||
        brush->kind == CEngBrush::EKind::Null || brush->realizeTried || brush->device == nullptr)
        return nullptr;
    // Set before the attempt, so a failure is not repeated at each request and a request made from
    // within the realization ends here.
    brush->realizeTried = true;
    // Success needs both: the device's consent and a buffer that was really allocated.
    if (!brush->device->RealizeBrush(*brush, brush->target) || brush->realization.empty())
        return nullptr;
    pbo->pvRbrush = brush->realization.data();
    return pbo->pvRbrush;
}

ULONG APIENTRY BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo)
{
    if (pbo == nullptr)
        return 0xFFFFFFFF;
    // With BR_ORIGCOLOR set, the engine's brush answers with its own colour as a COLORREF;
    // otherwise the answer is iSolidColor as it stands in the BRUSHOBJ.
    if (pbo->flColorType & BR_ORIGCOLOR)
        if (const CEngBrush* brush = BrushOf(pbo))
            return ColorrefOfRgb(brush->rgb);
    return pbo->iSolidColor;
}

ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor)
{
    // Drivers translate pixel by pixel, runs of one colour among them: a thread's last answer
    // for one of the engine's translations stands while no engine object has gone.
    struct CLast
    {
        const XLATEOBJ* xlo = nullptr;
        uint64_t removals = 0;
        ULONG color = 0;
        ULONG translated = 0;
    };
    [[gnu::tls_model("initial-exec")]] static thread_local CLast last;
    // Read before translating: should a translation be removed meanwhile, the answer is stored
    // with the older count and is not trusted next time.
    const uint64_t removals =
        g_removals[static_cast<int>(EEngObject::Xlate)].load(std::memory_order_acquire);
    if (pxlo != nullptr && last.xlo == pxlo && last.removals == removals && last.color == iColor)
        return last.translated;
    const CTranslation translation = TranslationOf(pxlo);
    const ULONG translated = translation(iColor);
    // A driver's own XLATEOBJ is not remembered, because the engine is not told when it changes or
    // goes.
    if (translation.own != nullptr)
        last = {pxlo, removals, iColor, translated};
    return translated;
}

ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal)
{
    auto* own = reinterpret_cast<CEngXlate*>(pxlo);
    if (!IsObject(EEngObject::Xlate, own))
        return 0;
    const std::vector<ULONG>* entries = nullptr;
    if (iPal == XO_SRCPALETTE)
        entries = &own->sourceEntries;
    else if (iPal == XO_DESTPALETTE || iPal == XO_DESTDCPALETTE)
        entries = &own->destinationEntries;
    if (entries == nullptr)
        return 0;
    // A null buffer asks for the number of entries, so a caller can size its buffer and call
    // again. A direct format has no entries and gives 0.
    if (pPal == nullptr)
        return static_cast<ULONG>(entries->size());
    const ULONG n = std::min<ULONG>(cPal, static_cast<ULONG>(entries->size()));
    std::copy_n(entries->begin(), n, pPal);
    return n;
}

ULONG* APIENTRY XLATEOBJ_piVector(XLATEOBJ* pxlo)
{
    // The table belongs to the translation and must not be used after it; null means that values
    // have to go through XLATEOBJ_iXlate.
    return pxlo != nullptr && (pxlo->flXlate & XO_TABLE) ? pxlo->pulXlate : nullptr;
}

ULONG APIENTRY XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform)
{
    const CEngXform* xform = XformOf(pxo);
    if (xform == nullptr)
        return DDI_ERROR;
    if (pxform != nullptr)
        *pxform = xform->m;
    const XFORML& m = xform->m;
    // Tested from the most general kind down, so the first match is the strongest statement
    // needed: a matrix that both scales and moves is GX_SCALE, and GX_OFFSET promises that there
    // is no scaling.
    if (m.eM12 != 0 || m.eM21 != 0)
        return GX_GENERAL;
    if (m.eM11 != 1 || m.eM22 != 1)
        return GX_SCALE;
    return (m.eDx != 0 || m.eDy != 0) ? GX_OFFSET : GX_IDENTITY;
}

BOOL APIENTRY XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn,
                                   PVOID pvOut)
{
    const CEngXform* xform = XformOf(pxo);
    if (xform == nullptr || pvIn == nullptr || pvOut == nullptr)
        return FALSE;
    XFORML m = xform->m;
    // The inverse is built once, before the points. A matrix with determinant 0 flattens the plane
    // and has none, so the call fails with the output untouched.
    if (iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL) {
        const double det =
            static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21;
        if (det == 0)
            return FALSE;
        const XFORML inv{static_cast<FLOATL>(m.eM22 / det),
                         static_cast<FLOATL>(-m.eM12 / det),
                         static_cast<FLOATL>(-m.eM21 / det),
                         static_cast<FLOATL>(m.eM11 / det),
                         0,
                         0};
        // The inverse's offset is the old one sent back through the inverse and negated. With a
        // scale of 2 and eDx = 10 the inverse scale is 0.5 and dx is -5, so 30 goes to 15 - 5 =
        // 10, and 10 * 2 + 10 is 30 again.
        const double dx = -(m.eDx * inv.eM11 + m.eDy * inv.eM21);
        const double dy = -(m.eDx * inv.eM12 + m.eDy * inv.eM22);
        m = inv;
        m.eDx = static_cast<FLOATL>(dx);
        m.eDy = static_cast<FLOATL>(dy);
    } else if (iMode != XF_LTOL && iMode != XF_LTOFX) {
        return FALSE;
    }
    const auto* in = static_cast<const POINTL*>(pvIn);
    auto* out = static_cast<POINTL*>(pvOut);
    // Fixed-point values count sixteenths of a pixel: for XF_INV_FXTOL an input of 24 is read as
    // 1.5, and for XF_LTOFX a result of 1.5 is written as 24.
    const double inScale = iMode == XF_INV_FXTOL ? 1.0 / 16 : 1.0;
    const double outScale = iMode == XF_LTOFX ? 16.0 : 1.0;
    for (ULONG i = 0; i < cPoints; ++i) {
        // Both coordinates are read before either is written, so pvIn and pvOut may be the same
        // array.
        const double x = in[i].x * inScale;
        const double y = in[i].y * inScale;
        const double tx = (m.eM11 * x + m.eM21 * y + m.eDx) * outScale;
        const double ty = (m.eM12 * x + m.eM22 * y + m.eDy) * outScale;
        // Rounds to nearest with halves away from zero: 2.5 gives 3 and -2.5 gives -3.
        out[i].x = static_cast<LONG>(std::lround(tx));
        out[i].y = static_cast<LONG>(std::lround(ty));
    }
    return TRUE;
}

} // extern "C"
