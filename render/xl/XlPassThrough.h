// The application's own printer bytes carried into the page by the PassThrough operator.
#pragma once

#include <cstdint>

namespace Qvpf {

struct RmPdev;

// The input is a little-endian u16 count and that many bytes. PassThrough with the count as its
// data length, then the bytes, into the job's sink: the count, or -1 for a count of 0, a count
// the input does not hold, or a failed write.
int64_t WriteXlPassThrough(RmPdev* pdev, uint32_t inputSize, const void* input);

} // namespace Qvpf
