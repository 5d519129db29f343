// Fuzz target: conversations of application escapes (every code, any input and output size)
// with the layout overrides applied and put back after: each call answers one of the results,
// reads and writes stay inside the buffers given, and the owner record's texts stay terminated
// inside their fields.
//
// Input: records of {code (0x1071 + byte mod 24), flags (bit 0 query, bit 1 open page, bit 2
// document started), output size (u16), input size (u16), the input bytes}.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "render/base/RmPdev.h"
#include "render/job/RmPageSettingOverrides.h"
#include "render/escape/PescEscapes.h"
#include "tests/render/RmJobFixture.h"

namespace {

using namespace Qvpf;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

bool Terminated(const char* field, size_t size)
{
    return std::memchr(field, 0, size) != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto device = std::make_unique<QvTest::CJobDevice>();
    RmPdev& pdev = device->pdev;
    pdev.pesc.xlVersion = 0x2010000;
    device->core.options = {{"pfsst_FeatureSet", "QV"}, {"PDLKind", "PCLXL"}};
    device->Set(6, 0x1000);
    size_t at = 0;
    while (at + 6 <= size) {
        const ULONG code = 0x1071 + data[at] % 24;
        const uint8_t flags = data[at + 1];
        const size_t outSize = data[at + 2] | data[at + 3] << 8;
        size_t inSize = data[at + 4] | data[at + 5] << 8;
        at += 6;
        inSize = std::min(inSize, size - at);
        // Buffers of exactly the sizes given, so that a step past either end is caught.
        std::unique_ptr<uint8_t[]> in(inSize != 0 ? new uint8_t[inSize] : nullptr);
        if (inSize != 0)
            std::memcpy(in.get(), data + at, inSize);
        at += inSize;
        std::unique_ptr<uint8_t[]> out(outSize != 0 ? new uint8_t[outSize]() : nullptr);
        pdev.pageFlags = (flags & 2) != 0 ? kPageDocumentStarted | kPageJobOpen |
                                                kPagePhysicalOpen | kPageLogicalOpen
                                          : 0;
        pdev.shellFlags = (flags & 4) != 0 ? kShellDocumentOpen : 0;
        const ULONG result = RmPescEscape(&pdev, code, static_cast<ULONG>(inSize), in.get(),
                                          static_cast<ULONG>(outSize), out.get(), (flags & 1) != 0);
        Require(result <= 0x3FFF || result >= 0xFFFFFFFA);
    }
    const JobOwnerInfo& o = pdev.pesc.owner;
    Require(Terminated(o.jobOwner, sizeof(o.jobOwner)) &&
            Terminated(o.jobOwnerPassword, sizeof(o.jobOwnerPassword)) &&
            Terminated(o.billingId, sizeof(o.billingId)) &&
            Terminated(o.billingIdPassword, sizeof(o.billingIdPassword)) &&
            Terminated(o.accountId, sizeof(o.accountId)) &&
            Terminated(o.loginName, sizeof(o.loginName)) &&
            Terminated(o.documentName, sizeof(o.documentName)));
    Require(pdev.pesc.gmbData.size() <= 0xFFFC);
    Require(pdev.pesc.lastSequence <= 0x3FFF);

    // The overrides go into the settings and come back out.
    const auto before = device->core.ints;
    Require(ApplyPageSettingOverrides(&pdev, &pdev, &pdev.pesc) == 0);
    Require(RestorePageSettingOverrides(&pdev) == 0);
    for (const auto& [id, value] : before)
        Require(device->core.ints.at(id) == value);
    return 0;
}
