// Fuzz target: direct-blit requests of any bytes and size through the JPEG image writer, and the
// same bytes through the JPEG marker scan: reads stay inside the buffer given, the answers are
// the writer's and the scan's own, and the component count comes from inside the data.
//
// Input: one byte of flags (bit 0 an open page, bit 1 more chunks follow), then the request.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz/FuzzFile.h"
#include "render/base/RmPdev.h"
#include "render/graphics/DirectBltImage.h"
#include "tests/render/RmJobFixture.h"

using QvFuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    ++data;
    --size;
    // A buffer of exactly the size given, so that a step past its end is caught.
    std::unique_ptr<uint8_t[]> request(size != 0 ? new uint8_t[size] : nullptr);
    if (size != 0)
        std::memcpy(request.get(), data, size);

    int components = -1;
    const int scan = Qvpf::FindJpegComponents(request.get(), &components,
                                              static_cast<uint32_t>(size));
    Require(scan == 0 || scan == 1 || scan == -1);
    Require(scan != 0 || (components >= 0 && components <= 255));

    auto device = std::make_unique<QvTest::CJobDevice>();
    Qvpf::RmPdev& pdev = device->pdev;
    pdev.pageFlags = (flags & 1) != 0 ? Qvpf::kPageDocumentStarted | Qvpf::kPageJobOpen |
                                            Qvpf::kPagePhysicalOpen | Qvpf::kPageLogicalOpen
                                      : 0;
    pdev.pesc.currentSequence = (flags & 2) != 0 ? 1 : 0;
    const int result = Qvpf::WriteDirectBltImage(&pdev, request.get(),
                                                 size >= 4 ? request.get() + 4 : nullptr,
                                                 static_cast<ULONG>(size));
    Require(result == 0 || result == Qvpf::kDirectBltWriteFailed ||
            result == Qvpf::kDirectBltInvalid);
    return 0;
}
