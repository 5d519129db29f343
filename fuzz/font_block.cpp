// Fuzz target: a device font's data block as the render device reads it: the header cursor, the
// width of every code through the code tables, and the font record with its metrics and kerning
// pairs.
//
// Input: the block's bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/FuzzSetUp.h"
#include "render/base/RmPdev.h"
#include "render/device/DeviceFonts.h"
#include "platform/WinMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Qvpf;
    if (size > 1 << 16)
        return 0;
    if (size > 6) {
        FontHeaderCursor cursor;
        if (ParseDeviceFontHeader(data + 6, &cursor, static_cast<uint32_t>(size - 6)) == 0)
            for (uint32_t code = 0; code < 0x10000; code += 97)
                (void)LookupCharWidth(&cursor, code);
    }
    RmPdev pdev;
    pdev.heap = HeapCreate(0, 8192, 0);
    QvFuzz::RequireSetUp(pdev.heap != nullptr, "no heap");
    (void)CreateDeviceFontInfo(&pdev, std::span<const uint8_t>(data, size));
    HeapDestroy(pdev.heap);
    return 0;
}
