// Fuzz target: a form file as the overlay reads it, once measured and once copied with its page
// placement rescaled; both passes must agree on the outcome and the byte count.
//
// Input: the form file's bytes; the first two bytes pick the job's resolutions.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "render/job/RmFormOverlays.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Qvpf;
    if (size < 2 || size > 1 << 16)
        return 0;
    const auto targetX = static_cast<uint16_t>(data[0] * 10);
    const auto targetY = static_cast<uint16_t>(data[1] * 10);
    data += 2;
    size -= 2;
    auto source = [data, size](size_t& at) {
        return [data, size, &at](uint8_t* buffer, uint32_t count) -> int64_t {
            const size_t n = std::min<size_t>({count, size - at, 1 + at % 911});
            std::memcpy(buffer, data + at, n);
            at += n;
            return static_cast<int64_t>(n);
        };
    };
    size_t measureAt = 0;
    FormScale measureScale;
    measureScale.targetX = targetX;
    measureScale.targetY = targetY;
    uint64_t measured = 0;
    const bool measuredOk = ScanFormStream(source(measureAt), nullptr, measureScale, measured);

    size_t copyAt = 0;
    uint64_t written = 0;
    const FormByteSink sink = [&written](const uint8_t*, uint32_t count) {
        written += count;
        return true;
    };
    FormScale copyScale;
    copyScale.targetX = targetX;
    copyScale.targetY = targetY;
    uint64_t copied = 0;
    const bool copiedOk = ScanFormStream(source(copyAt), &sink, copyScale, copied);
    if (measuredOk != copiedOk || measured != copied || measured > size ||
        (copiedOk && written != copied) || measureScale.colourMode != copyScale.colourMode)
        std::abort();
    return 0;
}
