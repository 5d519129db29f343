// Base64 (RFC 4648 alphabet, '=' padding, no line breaks) into and out of caller buffers.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace Qvpf {

// Status codes shared with ScrambleXor4.
inline constexpr int32_t kCodecOk = 0;
inline constexpr int32_t kCodecMissingPointer = -1;
inline constexpr int32_t kCodecBadLength = -2; // length or capacity 0 or negative
inline constexpr int32_t kCodecCapacityTooSmall = -3;

// Encodes `length` bytes into `output` (capacity in bytes); writes 4 characters per started group
// of 3 bytes and no terminating NUL. -3 when capacity < 4 * ((length + 2) / 3). `written` is set
// only on success.
[[nodiscard]] int32_t Base64Encode(const BYTE* data, int32_t length, BYTE* output, int32_t* written,
                                   int32_t capacity);

// Decodes up to `length` characters of `text`. Bytes 9-13 and 32 are skipped before and between
// characters; decoding ends at a NUL, at '=', or at the end of the text. Characters outside the
// alphabet are not rejected (their table value 255 enters the arithmetic). -3 when
// capacity < 3 * ((length + 3) / 4). `written` (bytes produced) is set only on success.
[[nodiscard]] int32_t Base64Decode(const BYTE* text, int32_t length, BYTE* output, int32_t* written,
                                   int32_t capacity);

// True for the white-space bytes the decoder skips: 9-13 and 32.
[[nodiscard]] bool IsBase64Space(uint8_t c);

} // namespace Qvpf
