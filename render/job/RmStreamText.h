// The text parts of a PCL XL job's frame: the universal exit, the booklet sheet count the header
// is made with, and the progress comments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace Qvpf {

struct RmPdev;

inline constexpr size_t kUelBytes = 9;
inline constexpr int kUelNoBuffer = -310;

// Progress comment flags.
inline constexpr uint32_t kProgressMark = 0x1;    // the mark becomes the current tick count
inline constexpr uint32_t kProgressElapsed = 0x2; // "[%ldms]" since the mark
inline constexpr uint32_t kProgressStamp = 0x4;   // local time, document and port

// ESC "%-12345X" into the buffer: kUelBytes, or kUelNoBuffer.
[[nodiscard]] int WriteUel(char* buffer);

// The booklet sheet count handed to the header maker when the device folds and staples the
// booklet in one step; 0 otherwise.
[[nodiscard]] int32_t BookletSheetCount(bool combinedFinishing, uint32_t spooledPages,
                                        bool coverTrayFlag);

// What a progress comment is made of.
struct RmProgressParts
{
    uint32_t flags = 0;
    SYSTEMTIME localTime{};
    std::u16string_view document; // the first 64 units are used
    std::u16string_view port;     // empty when it cannot be read
    int32_t elapsedMs = 0;
    std::u16string_view message;
};
// The comment text between its two double quotes: time stamp and names, elapsed time, message.
// The names and the message are in the ANSI code page without control bytes or double quotes, and
// never end in half a character.
[[nodiscard]] std::string ProgressCommentText(const RmProgressParts& parts);

} // namespace Qvpf
