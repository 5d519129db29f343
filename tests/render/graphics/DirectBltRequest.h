// Direct-blit escape requests for the tests: real JPEGs made by libjpeg, and the request around
// one chunk of one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace QvTest {

// A JPEG of `components` (1 gray, 3 RGB) of a gradient, width x height.
inline std::vector<uint8_t> MakeTestJpeg(int components, int width, int height)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr error{};
    c.err = jpeg_std_error(&error);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = components;
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * components);
    for (int y = 0; y < height; ++y) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<JSAMPLE>((i * 7 + static_cast<size_t>(y) * 5) & 0xFF);
        JSAMPROW rows[] = {row.data()};
        (void)jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> jpeg(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return jpeg;
}

inline void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutLe16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// One chunk's request: the header, the image record at 40 (placed at 100, 200, drawn 300 x 150,
// of a 16 x 8 source), its format record at 72, the clip record (10, 20, 500, 400) at 92 when
// asked, and the chunk's bytes at 100. `offset` is the chunk's place in the image (0: the first
// chunk), `sequence` the escape's number for the image.
struct CDirectBltRequest
{
    static constexpr size_t kImage = 40, kFormat = 72, kClip = 92, kData = 100;
    std::vector<uint8_t> bytes;

    CDirectBltRequest(const std::vector<uint8_t>& chunk, uint32_t total, uint32_t offset,
                      uint16_t sequence = 0, uint16_t rotation = 0, bool clip = false,
                      uint32_t rop = 0x00CC0020)
        : bytes(kData + chunk.size(), 0)
    {
        PutLe32(bytes, 0, static_cast<uint32_t>(bytes.size()));
        PutLe32(bytes, 8, kImage);
        PutLe32(bytes, 12, total);
        PutLe32(bytes, 16, offset);
        PutLe32(bytes, 20, static_cast<uint32_t>(chunk.size()));
        PutLe16(bytes, 24, sequence);
        PutLe16(bytes, 26, rotation);
        PutLe32(bytes, 36, clip ? kClip : 0);
        PutLe16(bytes, kImage + 4, 100);
        PutLe16(bytes, kImage + 6, 200);
        PutLe16(bytes, kImage + 8, 300);
        PutLe16(bytes, kImage + 10, 150);
        PutLe16(bytes, kImage + 16, 16);
        PutLe16(bytes, kImage + 18, 8);
        PutLe32(bytes, kImage + 20, kData);
        PutLe32(bytes, kImage + 24, kFormat);
        PutLe32(bytes, kImage + 28, rop);
        PutLe32(bytes, kFormat + 4, 16);
        PutLe32(bytes, kFormat + 8, 8);
        PutLe32(bytes, kFormat + 16, 4);
        PutLe16(bytes, kClip, 10);
        PutLe16(bytes, kClip + 2, 20);
        PutLe16(bytes, kClip + 4, 500);
        PutLe16(bytes, kClip + 6, 400);
        if (!chunk.empty())
            std::memcpy(bytes.data() + kData, chunk.data(), chunk.size());
    }
};

} // namespace QvTest
