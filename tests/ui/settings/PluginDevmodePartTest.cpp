// The plug-in's part of a DEVMODE is found only inside the DEVMODE's driver-extra bytes.
#include "ui/settings/PluginDevmodePart.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/WinGdi.h"

namespace {

using namespace Qvpf;

// A DEVMODE with `extra` driver-extra bytes: a core part whose size word says `coreSize`, then a
// plug-in part of `partSize` bytes claimed in its header.
std::vector<BYTE> Devmode(uint16_t extra, bool postScript, uint16_t coreSize, uint32_t partSize,
                          size_t bufferSize = 0)
{
    // A `bufferSize` of its own gives fewer bytes than the DEVMODE's size fields claim, for the
    // case where those fields must not be believed.
    std::vector<BYTE> bytes(bufferSize != 0 ? bufferSize : sizeof(DEVMODEW) + extra, 0);
    auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
    devmode->dmSize = sizeof(DEVMODEW);
    devmode->dmDriverExtra = extra;
    // The size word's place depends on the core: 114 bytes into the extra bytes for PostScript, 8
    // for Unidrv.
    const size_t word = sizeof(DEVMODEW) + (postScript ? 114 : 8);
    if (word + 2 <= bytes.size())
        std::memcpy(bytes.data() + word, &coreSize, 2);
    // The plug-in part follows the core part directly. Its header is 8 bytes, the claimed size and
    // then the signature, and is left out when it would cross the buffer's end.
    const size_t part = sizeof(DEVMODEW) + coreSize;
    const uint32_t signature = 0x51565046;
    if (part + 8 <= bytes.size()) {
        std::memcpy(bytes.data() + part, &partSize, 4);
        std::memcpy(bytes.data() + part + 4, &signature, 4);
    }
    return bytes;
}

TEST(PluginDevmodePartTest, ThePartLiesInsideTheDriverExtraBytes)
{
    // With 64 extra bytes and a core part of 16, 48 remain: a claim of 48 fits and 49 finds
    // nothing. A claim of 4 is below the 8-byte header. With 10 or 116 extra bytes the size word
    // ends exactly at the last byte, and the size is still given as 0.
    const struct
    {
        const char* name;
        std::vector<BYTE> devmode;
        bool postScript;
        uint32_t coreSize; // what the size word gives
        size_t partSize;   // 0: none found
    } cases[] = {
        {"Unidrv", Devmode(64, false, 16, 48), false, 16, 48},
        {"PostScript", Devmode(200, true, 120, 80), true, 120, 80},
        {"the part fills less than the rest", Devmode(64, false, 16, 40), false, 16, 40},
        {"a part larger than the rest", Devmode(64, false, 16, 49), false, 16, 0},
        {"a core part past the extra bytes", Devmode(64, false, 60, 8), false, 60, 0},
        {"no room for the size word", Devmode(10, false, 4, 8), false, 0, 0},
        {"PostScript without room for its word", Devmode(116, true, 16, 8), true, 0, 0},
        {"sizes beyond the bytes given", Devmode(64, false, 16, 48, sizeof(DEVMODEW) + 32), false,
         0, 0},
        {"a part too small for its header", Devmode(64, false, 16, 4), false, 16, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the case is const and the located part is a writable span into the
        // buffer.
        std::vector<BYTE> devmode = c.devmode;
        const uint32_t coreSize = CoreDevmodePartSize(devmode, c.postScript);
        EXPECT_EQ(coreSize, c.coreSize);
        const std::span<BYTE> part = LocatePluginDevmodePart(devmode, coreSize);
        EXPECT_EQ(part.size(), c.partSize);
        if (c.partSize != 0) {
            EXPECT_EQ(part.data(), devmode.data() + sizeof(DEVMODEW) + coreSize);
        }
    }
}

} // namespace
