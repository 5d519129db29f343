// JPEG data an application hands in with the direct-blit escape, written straight into the page
// as a PCL XL image: placed by its rotation, clipped, declared gray or sRGB by its components and
// sent chunk by chunk.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace Qvpf {

struct RmPdev;

// Results of WriteDirectBltImage besides 0.
inline constexpr int kDirectBltWriteFailed = -1;
inline constexpr int kDirectBltInvalid = -5;

// The largest chunk the escape announces it takes in one call.
inline constexpr uint32_t kDirectBltChunkLimit = 65280;

// Writes the request's chunk (`request` of `size` bytes as the escape received it, its header at
// offset 4): the image's start with the first chunk, its end when no more chunks follow. An image
// left unfinished is ended by the next other write, its missing bytes filled. 0;
// kDirectBltInvalid before anything is written for a request whose records, sizes or rotation are
// invalid or pass its end; -1 for another format, a chunk past the image's length or after its
// end, or a write failure.
[[nodiscard]] int WriteDirectBltImage(RmPdev* pdev, const BYTE* request, const BYTE* header,
                                      ULONG size);

// Scans the JPEG markers for the frame header: 0 with its component count; 1 when the data ends
// (end of image or a second start of image) without one; -1 for data that is no JPEG or runs out.
[[nodiscard]] int FindJpegComponents(const BYTE* data, int* components, uint32_t length);

// True for a valid first chunk whose JPEG data has more than one component.
[[nodiscard]] bool IsColorDirectJpeg(const BYTE* request, const BYTE* header, ULONG size);

} // namespace Qvpf
