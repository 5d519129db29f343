// The engine's row colour conversion gives what its per-pixel path gives, for every source
// format and every kind of translation a blit brings.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/WinEng.h"
#include "platform/engine/internal/EngObjects.h"

namespace {

using QvPlatform::CColorFormat;
using QvPlatform::CEngXlate;
using QvPlatform::CRowColors;

std::vector<uint32_t> Ramp(uint32_t levels)
{
    std::vector<uint32_t> table(levels);
    for (uint32_t i = 0; i < levels; ++i)
        table[i] = (i * 0x2F1B37u + 0x103050u) & 0xFFFFFF;
    return table;
}

struct CSource
{
    const char* name;
    int bits;
    CColorFormat format;
};

struct CTarget
{
    const char* name;
    CColorFormat format;
};

// Each pixel value the format can hold once, the edges among them, then random ones (the top
// byte of 32-bit values too, which a blit's alpha leaves there).
std::vector<uint32_t> ValuesOf(int bits)
{
    std::vector<uint32_t> values;
    if (bits <= 16) {
        for (uint32_t v = 0; v < (1u << bits); ++v)
            values.push_back(v);
        values.push_back(1u << bits); // past the table: the per-pixel answer
    } else {
        std::mt19937 random(bits);
        for (int i = 0; i < 5000; ++i)
            values.push_back(bits == 24 ? random() & 0xFFFFFF : random());
        values.push_back(0);
        values.push_back(bits == 24 ? 0xFFFFFF : 0xFFFFFFFF);
    }
    return values;
}

TEST(RowColorsTest, RowAnswersThePerPixelPathForEverySourceFormatAndTranslation)
{
    const std::vector<CSource> sources = {
        {"1bpp", 1, CColorFormat::Indexed({0x000000, 0xFFFFFF})},
        {"4bpp", 4, CColorFormat::Indexed(Ramp(16))},
        {"4bpp short palette", 4, CColorFormat::Indexed(Ramp(5))},
        {"8bpp", 8, CColorFormat::Indexed(Ramp(256))},
        {"16bpp 555", 16, CColorFormat::Bitfields(0x7C00, 0x03E0, 0x001F)},
        {"16bpp 565", 16, CColorFormat::Bitfields(0xF800, 0x07E0, 0x001F)},
        {"24bpp BGR", 24, CColorFormat::Bgr()},
        {"32bpp BGR", 32, CColorFormat::Bgr()},
        {"32bpp RGB", 32,
         [] {
             CColorFormat f;
             f.mode = PAL_RGB;
             return f;
         }()},
        {"32bpp fields BGR", 32, CColorFormat::Bitfields(0xFF0000, 0xFF00, 0xFF)},
        {"32bpp fields RGB", 32, CColorFormat::Bitfields(0xFF, 0xFF00, 0xFF0000)},
        {"32bpp fields 10-bit", 32, CColorFormat::Bitfields(0x3FF00000, 0xFFC00, 0x3FF)},
    };
    CColorFormat rgb;
    rgb.mode = PAL_RGB;
    const std::vector<CTarget> targets = {
        {"BGR", CColorFormat::Bgr()},
        {"RGB", rgb},
        {"555", CColorFormat::Bitfields(0x7C00, 0x03E0, 0x001F)},
        {"grey 8bpp", CColorFormat::DefaultFor(BMF_8BPP)},
        {"fields RGB", CColorFormat::Bitfields(0xFF, 0xFF00, 0xFF0000)},
    };
    for (const CSource& source : sources) {
        const std::vector<uint32_t> values = ValuesOf(source.bits);
        for (const CTarget& target : targets) {
            // No translation, the engine's own (trivial or not) and a driver's with and without
            // a table.
            CEngXlate own(source.format, target.format);
            std::vector<ULONG> driverTable = {0x000000, 0x00FF00, 0x123456};
            XLATEOBJ driverWithTable{};
            driverWithTable.flXlate = XO_TABLE;
            driverWithTable.cEntries = static_cast<ULONG>(driverTable.size());
            driverWithTable.pulXlate = driverTable.data();
            XLATEOBJ driverPlain{};
            const std::pair<const char*, const XLATEOBJ*> translations[] = {
                {"none", nullptr},
                {"engine", &own.xo},
                {"driver table", &driverWithTable},
                {"driver plain", &driverPlain}};
            for (const auto& [kind, xlo] : translations) {
                SCOPED_TRACE(std::string(source.name) + " to " + target.name + ", " + kind);
                // A one-pixel call (no table) and a whole one (a table where it pays).
                for (size_t pixels : {size_t{1}, values.size() * 4}) {
                    const CRowColors colors(xlo, source.bits, source.format, target.format, pixels);
                    std::vector<uint32_t> row = values;
                    colors.Convert(row.data(), row.size());
                    for (size_t i = 0; i < values.size(); ++i) {
                        const uint32_t v = values[i];
                        const uint32_t expected =
                            xlo != nullptr ? target.format.ToRgb(QvPlatform::TranslateColor(xlo, v))
                                           : source.format.ToRgb(v);
                        ASSERT_EQ(row[i], expected) << "value 0x" << std::hex << v;
                    }
                }
            }
        }
    }
}

} // namespace
