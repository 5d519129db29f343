// Readers of BMP files, ICO files and the DIBs inside icon resources, each checked against the
// bytes present: header sizes, offsets, palette counts, strides and the picture's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/WinGdi.h"

namespace QvPlatform {

// The most pixels a side a picture may have, and the most bytes of its bits.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr size_t kMaxPictureBytes = size_t{256} << 20;

// A DIB as GDI takes it: the header with its colour table (or masks), and the rows.
struct CDibPicture
{
    std::vector<BYTE> info; // BITMAPINFOHEADER, then the colour table or the three masks
    std::vector<BYTE> bits;
    [[nodiscard]] const BITMAPINFO* Info() const
    {
        return reinterpret_cast<const BITMAPINFO*>(info.data());
    }
};

// A packed DIB (a header of 40 bytes or more, the table, the rows), of the height given (0: the
// header's); nothing for one whose fields do not fit its bytes. 1, 4, 8, 24 bits BI_RGB, 16 and
// 32 bits BI_RGB or BI_BITFIELDS.
std::optional<CDibPicture> ReadPackedDib(std::span<const BYTE> bytes, LONG rowsWanted = 0);
// A BMP file: its 14-byte file header and the packed DIB at its offset.
std::optional<CDibPicture> ReadBmpFile(std::span<const BYTE> bytes);

// One image of an icon directory: its size and depth as the directory says, and where its bytes
// lie (an ICO file's offset or an RT_ICON resource's id).
struct CIconEntry
{
    int width = 0; // 256 for 0
    int height = 0;
    int bitCount = 0;
    uint32_t bytes = 0;
    uint32_t offset = 0; // ICO file: where the image starts
    WORD id = 0;         // RT_GROUP_ICON: the RT_ICON resource
};
// An ICO file's directory (type 1), each image inside the file; nothing for a bad one.
std::optional<std::vector<CIconEntry>> ReadIcoDirectory(std::span<const BYTE> bytes);
// An RT_GROUP_ICON resource's directory.
std::optional<std::vector<CIconEntry>> ReadGroupIconDirectory(std::span<const BYTE> bytes);
// The entry best for the size: the exact size at the deepest colours, else the smallest larger,
// else the largest; -1 for none.
int BestIconEntry(const std::vector<CIconEntry>& entries, int width, int height);

// An icon image (a DIB of twice the height: the colours, then the 1-bit AND mask) as its colour
// picture in 32 bits (alpha kept when the image has one) and its mask (0x00RRGGBB pixels, rows top
// down; mask pixels 0 or 0xFFFFFF); nothing for a bad one.
struct CIconImage
{
    int width = 0;
    int height = 0;
    bool alpha = false;
    std::vector<uint32_t> color; // 0xAARRGGBB
    std::vector<uint8_t> mask;   // 1: the screen shows through
};
std::optional<CIconImage> ReadIconImage(std::span<const BYTE> bytes);

} // namespace QvPlatform
