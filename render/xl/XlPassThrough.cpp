// PassThrough into the job's sink.
#include "render/xl/XlPassThrough.h"

#include "render/base/RmPdev.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlOperators.h"
#include "render/xl/XlOutputSink.h"

namespace Qvpf {

// Checks the counted input against the size of its buffer, then copies it unchanged into the job's
// sink as the embedded data of a PassThrough operator.
int64_t WriteXlPassThrough(RmPdev* pdev, uint32_t inputSize, const void* input)
{
    if (pdev == nullptr || input == nullptr || inputSize < 2)
        return -1;
    const auto* bytes = static_cast<const uint8_t*>(input);
    const uint32_t count = bytes[0] | (bytes[1] << 8);
    if (count == 0 || count > inputSize - 2)
        return -1;
    // The data length is a little-endian 32-bit value, so the two count bytes are copied as they
    // are and two zero bytes complete it.
    const uint8_t header[6] = {XlOp::PassThrough, kXlDataLength, bytes[0], bytes[1], 0, 0};
    XlOutputSink* sink = pdev->outputSink.get();
    if (WriteSinkBlock(sink, sizeof(header), header) != sizeof(header) ||
        WriteSinkBlock(sink, count, bytes + 2) != count)
        return -1;
    return count;
}

} // namespace Qvpf
