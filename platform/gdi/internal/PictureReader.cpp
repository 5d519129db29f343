// BMP, ICO and icon-image readers that take nothing from outside the bytes they are given.
#include "platform/gdi/internal/PictureReader.h"

#include <algorithm>
#include <cstring>

#include "platform/engine/internal/EngObjects.h"
#include "platform/gdi/internal/GdiObjects.h"

namespace QvPlatform {
namespace {

// The most images an icon directory may list.
constexpr size_t kMaxIconEntries = 256;

// Little-endian, byte by byte, so the offset needs no alignment. The caller must have checked that
// both bytes lie inside the span.
uint16_t U16(std::span<const BYTE> b, size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

uint32_t U32(std::span<const BYTE> b, size_t at)
{
    // Each byte is widened before its shift; as a promoted int, a top byte of 0x80 or more would
    // overflow the sign bit.
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The DIB at the start of bytes, its rows at bitsAt (or right after its table), rowsWanted of
// them (0: the header's height).
std::optional<CDibPicture> ReadDib(std::span<const BYTE> bytes, std::optional<size_t> bitsAt,
                                   LONG rowsWanted)
{
    if (bytes.size() < sizeof(BITMAPINFOHEADER))
        return std::nullopt;
    BITMAPINFOHEADER h{};
    std::memcpy(&h, bytes.data(), sizeof(h));
    // A positive height may be twice the side limit because an icon's header counts its mask rows
    // too; the rows really read are held to the single limit below.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > bytes.size() || h.biPlanes != 1 ||
        h.biWidth <= 0 || h.biWidth > kMaxPictureSide || h.biHeight == 0 ||
        h.biHeight > 2 * kMaxPictureSide || h.biHeight < -kMaxPictureSide)
        return std::nullopt;
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return std::nullopt;
    const bool fields = h.biCompression == BI_BITFIELDS;
    if (h.biCompression != BI_RGB && !(fields && (bpp == 16 || bpp == 32)))
        return std::nullopt;
    // Moves past the header, then the table or masks, and ends as the earliest place the rows may
    // start.
    size_t at = h.biSize;
    std::vector<BYTE> table;
    uint32_t colors = 0;
    if (bpp <= 8) {
        const uint32_t most = 1u << bpp;
        colors = h.biClrUsed != 0 ? h.biClrUsed : most;
        // A count beyond the depth is refused here, not cut down as DibFormat does.
        if (colors > most)
            return std::nullopt;
        if (at + size_t{colors} * 4 > bytes.size())
            return std::nullopt;
        table.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + size_t{colors} * 4));
        at += size_t{colors} * 4;
    } else if (fields) {
        // The masks follow a plain header, or lie inside a longer one.
        const size_t masksAt = h.biSize >= 52 ? sizeof(BITMAPINFOHEADER) : at;
        if (masksAt + 12 > bytes.size())
            return std::nullopt;
        table.assign(bytes.begin() + static_cast<std::ptrdiff_t>(masksAt),
                     bytes.begin() + static_cast<std::ptrdiff_t>(masksAt + 12));
        // Only masks behind the header move the rows: a 40-byte header puts them at 52, while a
        // 108-byte one leaves them at 108.
        if (h.biSize < 52)
            at += 12;
    } else if (h.biClrUsed != 0) {
        // An optimisation table before true-colour rows: skipped, within bounds.
        if (h.biClrUsed > 256 || at + size_t{h.biClrUsed} * 4 > bytes.size())
            return std::nullopt;
        // The table is not copied and colors stays 0, so the rebuilt header does not announce one.
        at += size_t{h.biClrUsed} * 4;
    }
    const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const LONG rows = rowsWanted != 0 ? rowsWanted : height;
    // The caller may ask for fewer rows than the header has, as for the colour half of an icon,
    // but not for more.
    if (rows <= 0 || rows > kMaxPictureSide || rows > height)
        return std::nullopt;
    const size_t stride = (static_cast<size_t>(h.biWidth) * static_cast<size_t>(bpp) + 31) / 32 * 4;
    const size_t size = stride * static_cast<size_t>(rows);
    if (size > kMaxPictureBytes)
        return std::nullopt;
    const size_t from = bitsAt.value_or(at);
    // Rows may not begin inside the header or table. The size is compared with what remains after
    // from, so no sum can wrap.
    if (from < at || from > bytes.size() || size > bytes.size() - from)
        return std::nullopt;

    CDibPicture out;
    // The picture gets a plain header with its table or masks directly behind it, where DibFormat
    // looks for them. The sign of the height is kept, since it tells the row order.
    BITMAPINFOHEADER copy = h;
    copy.biSize = sizeof(BITMAPINFOHEADER);
    copy.biHeight = h.biHeight < 0 ? -rows : rows;
    copy.biSizeImage = static_cast<DWORD>(size);
    copy.biClrUsed = colors;
    // At least 4 bytes follow the header, so that the buffer covers a whole BITMAPINFO, with its
    // one colour entry, even when there is no table.
    out.info.resize(sizeof(copy) + std::max<size_t>(table.size(), 4));
    std::memcpy(out.info.data(), &copy, sizeof(copy));
    std::copy(table.begin(), table.end(), out.info.begin() + sizeof(copy));
    out.bits.assign(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                    bytes.begin() + static_cast<std::ptrdiff_t>(from + size));
    return out;
}

// Reads both directory layouts, which differ only in the end of each entry: a 32-bit file offset
// in an ICO file, a 16-bit id in a group resource. The leading words must be 0 and 1, the type for
// icons.
std::optional<std::vector<CIconEntry>> ReadDirectory(std::span<const BYTE> bytes, bool file)
{
    if (bytes.size() < 6 || U16(bytes, 0) != 0 || U16(bytes, 2) != 1)
        return std::nullopt;
    const size_t count = U16(bytes, 4);
    const size_t each = file ? 16 : 14;
    // Checked once for the whole list, so the reads in the loop need no checks of their own: two
    // file entries need 6 + 2 * 16 = 38 bytes.
    if (count == 0 || count > kMaxIconEntries || 6 + count * each > bytes.size())
        return std::nullopt;
    std::vector<CIconEntry> entries;
    for (size_t i = 0; i < count; ++i) {
        const size_t e = 6 + i * each;
        CIconEntry entry;
        // A side is one byte, so 256 is stored as 0.
        entry.width = bytes[e] == 0 ? 256 : bytes[e];
        entry.height = bytes[e + 1] == 0 ? 256 : bytes[e + 1];
        entry.bitCount = U16(bytes, e + 6);
        // When the depth is left out, it is derived from the colour count: 2 gives 1 bit, 16 gives
        // 4, and the rest, 0 included, 8.
        if (entry.bitCount == 0) {
            const int colorsCount = bytes[e + 2];
            entry.bitCount = colorsCount == 2    ? 1
                             : colorsCount == 16 ? 4
                             : colorsCount == 0  ? 8
                                                 : 8;
        }
        entry.bytes = U32(bytes, e + 8);
        if (file) {
            entry.offset = U32(bytes, e + 12);
            // One image that reaches outside the file, or is too short for a header, refuses the
            // whole directory.
            if (entry.offset > bytes.size() || entry.bytes > bytes.size() - entry.offset ||
                entry.bytes < sizeof(BITMAPINFOHEADER))
                return std::nullopt;
        } else {
            entry.id = U16(bytes, e + 12);
        }
        entries.push_back(entry);
    }
    return entries;
}

} // namespace

std::optional<CDibPicture> ReadPackedDib(std::span<const BYTE> bytes, LONG rowsWanted)
{
    return ReadDib(bytes, std::nullopt, rowsWanted);
}

std::optional<CDibPicture> ReadBmpFile(std::span<const BYTE> bytes)
{
    if (bytes.size() < 14 + sizeof(BITMAPINFOHEADER) || bytes[0] != 'B' || bytes[1] != 'M')
        return std::nullopt;
    const uint32_t offset = U32(bytes, 10);
    // An offset below 14 would wrap in the subtraction that follows.
    if (offset < 14 || offset > bytes.size())
        return std::nullopt;
    // The file counts the offset from its own start, ReadDib from the DIB behind the 14-byte file
    // header: 54 becomes 40, right after a plain header.
    return ReadDib(bytes.subspan(14), static_cast<size_t>(offset - 14), 0);
}

std::optional<std::vector<CIconEntry>> ReadIcoDirectory(std::span<const BYTE> bytes)
{
    return ReadDirectory(bytes, true);
}

// These entries carry an id instead of an offset, so nothing here checks that their images exist.
std::optional<std::vector<CIconEntry>> ReadGroupIconDirectory(std::span<const BYTE> bytes)
{
    return ReadDirectory(bytes, false);
}

// Prefers an exact size, then one that covers the wanted size, then the nearest area, and lastly
// the depth. For 32x32 out of 16, 48 and 64, 48 wins. Ties keep the earlier entry, and an empty
// list gives -1.
int BestIconEntry(const std::vector<CIconEntry>& entries, int width, int height)
{
    int best = -1;
    auto better = [&](const CIconEntry& a, const CIconEntry& b) {
        const bool aExact = a.width == width && a.height == height;
        const bool bExact = b.width == width && b.height == height;
        if (aExact != bExact)
            return aExact;
        if (a.width != b.width || a.height != b.height) {
            const bool aLarger = a.width >= width && a.height >= height;
            const bool bLarger = b.width >= width && b.height >= height;
            if (aLarger != bLarger)
                return aLarger;
            // Larger ones: the smallest; smaller ones: the largest.
            return aLarger ? a.width * a.height < b.width * b.height
                           : a.width * a.height > b.width * b.height;
        }
        // Reached only for equal sizes: the deeper image wins, but one above 32 bits does not
        // displace another.
        return a.bitCount > b.bitCount && a.bitCount <= 32;
    };
    for (size_t i = 0; i < entries.size(); ++i)
        if (best < 0 || better(entries[i], entries[static_cast<size_t>(best)]))
            best = static_cast<int>(i);
    return best;
}

std::optional<CIconImage> ReadIconImage(std::span<const BYTE> bytes)
{
    if (bytes.size() < sizeof(BITMAPINFOHEADER))
        return std::nullopt;
    BITMAPINFOHEADER h{};
    std::memcpy(&h, bytes.data(), sizeof(h));
    // The header holds the colours and the mask: twice the picture's height, bottom up.
    if (h.biHeight <= 0 || h.biHeight % 2 != 0)
        return std::nullopt;
    const LONG height = h.biHeight / 2;
    // The colour rows are stored first, so half the height reads just them. This also validates
    // the header fields that the mask's position is worked out from below.
    auto colors = ReadDib(bytes, std::nullopt, height);
    if (!colors)
        return std::nullopt;
    // Must stay in step with where ReadDib ends its table, or the mask would be read from the
    // wrong place. For 32x32 at 4 bits: 40 + 64 = 104, then 512 bytes of colours put the mask at
    // 616.
    const size_t tableEnd = [&] {
        size_t at = h.biSize;
        if (h.biBitCount <= 8)
            at += size_t{h.biClrUsed != 0 ? h.biClrUsed : (1u << h.biBitCount)} * 4;
        else if (h.biCompression == BI_BITFIELDS && h.biSize < 52)
            at += 12;
        else if (h.biClrUsed != 0)
            at += size_t{h.biClrUsed} * 4;
        return at;
    }();
    const size_t maskAt = tableEnd + colors->bits.size();
    const size_t maskStride = (static_cast<size_t>(h.biWidth) + 31) / 32 * 4;
    const size_t maskSize = maskStride * static_cast<size_t>(height);
    // The mask is required at every depth, even where 32-bit pixels bring their own alpha.
    if (maskAt > bytes.size() || maskSize > bytes.size() - maskAt)
        return std::nullopt;

    // Going through a bitmap lets ReadRow and the colour format treat every depth alike.
    auto bitmap = NewGdiBitmap(colors->Info(), colors->bits.data(), colors->bits.size());
    if (!bitmap || bitmap->so == nullptr)
        return std::nullopt;
    CIconImage image;
    image.width = h.biWidth;
    image.height = height;
    image.color.resize(static_cast<size_t>(image.width) * static_cast<size_t>(height));
    image.mask.resize(image.color.size());
    const CColorFormat format = FormatOf(bitmap->so);
    std::vector<uint32_t> row(static_cast<size_t>(image.width));
    for (LONG y = 0; y < height; ++y) {
        ReadRow(bitmap->so, y, 0, image.width, row.data());
        for (LONG x = 0; x < image.width; ++x) {
            const uint32_t raw = row[static_cast<size_t>(x)];
            uint32_t argb = format.ToRgb(raw) & 0xFFFFFF;
            // Only 32-bit pixels have a top byte to pass on; at other depths it stays 0.
            if (h.biBitCount == 32)
                argb |= raw & 0xFF000000u;
            image.color[static_cast<size_t>(y) * image.width + x] = argb;
            // One nonzero top byte marks the whole picture as having alpha. A 32-bit picture whose
            // top bytes are all 0 is not marked.
            if ((raw >> 24) != 0 && h.biBitCount == 32)
                image.alpha = true;
        }
        // Mask rows are bottom up like the colours.
        const size_t maskRow = maskAt + maskStride * static_cast<size_t>(height - 1 - y);
        for (LONG x = 0; x < image.width; ++x) {
            const BYTE b = bytes[maskRow + static_cast<size_t>(x) / 8];
            // The leftmost pixel is the highest bit: x = 10 reads byte 1, bit 5. A 1 marks a pixel
            // where the screen shows through.
            image.mask[static_cast<size_t>(y) * image.width + x] = (b >> (7 - x % 8)) & 1;
        }
    }
    return image;
}

} // namespace QvPlatform
