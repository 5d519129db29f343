// The colour tables: worked values, the fixed grids, and ICC profiles against LittleCMS.
#include "render/color/ColorTables.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "render/base/RmPdev.h"
#include "tests/render/color/IccFixtures.h"
#include "tests/support/TestFiles.h"

using namespace Qvpf;

namespace {

using Pixel = std::array<uint8_t, 3>; // blue, green, red

// Runs one pixel through the table. The result starts as zeros, so a table that wrote nothing
// would show up as black.
Pixel Apply(const ColorTable& table, Pixel in)
{
    Pixel out{};
    ApplyColorTable(&table, in.data(), out.data(), 1);
    return out;
}

// Points into the string itself, so the string must outlive the pointer; a temporary passed here
// would dangle after the full expression.
const uint8_t* Bytes(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

} // namespace

TEST(ColorTablesTest, TemperatureAndGammaGiveTheWorkedValues)
{
    const struct
    {
        // The gamma code is ten times the exponent. The mid-grey rows agree with 128 / 255 = 0.502
        // raised to it and then put through the sRGB curve: 2.2 gives 0.2195 and so 129, while 1.0
        // leaves 0.502 and gives 188.
        int32_t kelvin, gamma;
        Pixel in, out;
    } cases[] = {
        {6500, 22, {128, 128, 128}, {129, 129, 129}}, {6500, 10, {128, 128, 128}, {188, 188, 188}},
        {9300, 22, {255, 255, 255}, {255, 255, 255}}, // the top cell ends at white
        {5000, 18, {255, 255, 255}, {255, 255, 255}}, {6500, 26, {0, 0, 0}, {0, 0, 0}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        ColorTable table;
        ASSERT_EQ(BuildTemperatureTable(&table, cases[i].kelvin, cases[i].gamma), 0);
        EXPECT_EQ(Apply(table, cases[i].in), cases[i].out);
    }
    // Without the top cell, 9300 K white is bluish: red falls short.
    ColorTable table;
    ASSERT_EQ(BuildTemperatureTable(&table, 9300, 22), 0);
    // keepWhite is what holds the top cell at white; clearing it after the build shows the plain
    // result of the table, with red at 236.
    table.keepWhite = 0;
    EXPECT_EQ(Apply(table, {255, 255, 255}), (Pixel{255, 255, 236}));
}

TEST(ColorTablesTest, UnknownTemperatureOrGammaLeavesTheTableUnusable)
{
    // One pair has an unknown temperature, one an unknown gamma, so each is shown to be checked by
    // itself. The zeros are what ReadColorSettings delivers for indexes past its table.
    for (const auto& [kelvin, gamma] :
         {std::pair{7000, 22}, std::pair{6500, 20}, std::pair{0, 0}}) {
        ColorTable table;
        EXPECT_EQ(BuildTemperatureTable(&table, kelvin, gamma), -1);
        EXPECT_EQ(table.mode, -1);
        EXPECT_EQ(Apply(table, {1, 2, 3}), (Pixel{1, 2, 3})) << "an unusable table copies";
    }
}

TEST(ColorTablesTest, ToneMatrixAndGreyGain)
{
    ToneMatrix tone;
    ASSERT_EQ(BuildToneMatrix(&tone, 10, 0, 0), 0);
    const Pixel in = {0, 100, 250};
    Pixel out{};
    ApplyToneMatrix(&tone, in.data(), out.data(), 1);
    EXPECT_EQ(out, (Pixel{5, 105, 255})) << "brightness 10 adds 5, clamped at 255";
    // Saturation -100 (and below, clamped) halves a colour's distance from its luma grey.
    ASSERT_EQ(BuildToneMatrix(&tone, 0, -200, 0), 0);
    ApplyToneMatrix(&tone, Pixel{0, 0, 255}.data(), out.data(), 1);
    // Red's luma is 0.299 * 255, about 76. Half the distance to it leaves blue and green at 76 / 2
    // = 38 and brings red to (255 + 76) / 2, rounded to 166.
    EXPECT_EQ(out, (Pixel{38, 38, 166}));
    EXPECT_EQ(BuildToneMatrix(nullptr, 0, 0, 0), -1);

    GreyAdjust grey;
    ASSERT_EQ(BuildGreyAdjust(&grey, 0, 0), 0);
    // The ramp takes both ends, the first step above black and the middle, the places where a gain
    // or a rounding slip would show.
    const uint8_t ramp[] = {0, 1, 128, 255};
    uint8_t got[4] = {};
    ApplyGreyAdjust(&grey, ramp, got, 4);
    EXPECT_TRUE(std::equal(ramp, ramp + 4, got)) << "no gain keeps every value";
    ASSERT_EQ(BuildGreyAdjust(&grey, 0, 100), 0);
    ApplyGreyAdjust(&grey, ramp, got, 4);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[3], 255);
    EXPECT_LT(got[1], 1 + 1) << "contrast darkens the shadows";
}

TEST(ColorTablesTest, FixedGridsKeepTheirGivenNodesAndWhite)
{
    const struct
    {
        // Modes 0 and 1 share selection 0, and the other modes have their own. The variant changes
        // the nodes without changing the selection: mode 2 keeps selection 2, but its first node
        // goes from 9, 9, 10 to 13, 13, 13.
        int32_t mode, variant, selection;
        Pixel node1; // red, green, blue out for blue 1/16
    } cases[] = {
        {0, 0, 0, {10, 9, 9}},  {1, 0, 0, {10, 9, 9}},   {2, 0, 2, {9, 9, 10}},
        {3, 0, 1, {9, 10, 9}},  {4, 0, 3, {9, 10, 10}},  {5, 0, 4, {10, 9, 10}},
        {6, 0, 5, {10, 10, 9}}, {2, 1, 2, {13, 13, 13}}, {7, 1, 0, {13, 13, 13}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // A bare PDEV is enough: the builder gets what it needs from these two fields, and no
        // settings are cached.
        RmPdev pdev;
        pdev.specialColorMode = cases[i].mode;
        pdev.specialColorVariant = cases[i].variant;
        FixedLut lut;
        ASSERT_EQ(BuildFixedLut(&lut, &pdev), 0);
        EXPECT_EQ(lut.selection, cases[i].selection);
        EXPECT_EQ(lut.variant, cases[i].variant);
        ASSERT_EQ(lut.grid.size(), kGridNodes * 3);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(lut.grid[c], 0) << "black";
            // Blue varies fastest, so the second node is blue 1/16 with red and green at 0.
            // Multiplying by 257 spreads 8 bits over 16: 13 becomes 3341 and 255 becomes exactly
            // 65535.
            EXPECT_EQ(lut.grid[3 + c], cases[i].node1[c] * 257);
            EXPECT_EQ(lut.grid[(kGridNodes - 1) * 3 + c], 0xFFFF) << "white";
        }
        Pixel out{};
        // Grid entries are stored red, green, blue but pixels are blue, green, red. Black and
        // white read the same both ways, so these two checks cannot tell a swapped order; the node
        // check above fixes the order in the grid.
        ApplyFixedLut(lut.grid.data(), Pixel{255, 255, 255}.data(), out.data(), 1);
        EXPECT_EQ(out, (Pixel{255, 255, 255}));
        ApplyFixedLut(lut.grid.data(), Pixel{0, 0, 0}.data(), out.data(), 1);
        EXPECT_EQ(out, (Pixel{0, 0, 0}));
        // Smooth: neighbouring nodes along each axis differ by less than a third of the range.
        int worst = 0;
        // Each row of blue has 17 nodes. The test on n + 1 skips pairs such as 16 and 17, where
        // blue drops from full back to 0 and a large jump is expected.
        for (size_t n = 0; n + 1 < kGridNodes; ++n)
            if ((n + 1) % 17 != 0)
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(lut.grid[(n + 1) * 3 + c] / 257 -
                                                     lut.grid[n * 3 + c] / 257));
        EXPECT_LT(worst, 85);
    }
}

TEST(ColorTablesTest, TetrahedralInterpolationIsExactOnALinearGrid)
{
    // v = 10a + 20b + 40c is linear, so every tetrahedron gives it back.
    double grid[3 * 3 * 3];
    // The first coordinate varies slowest and the last fastest, the index order
    // InterpolateTetrahedral is given here.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 3; ++c)
                grid[(a * 3 + b) * 3 + c] = 10.0 * a + 20.0 * b + 40.0 * c;
    // The points order their fractions differently, which is what selects the tetrahedron, and
    // include ties. {1, 1, 1} lies on the last node, with no cell beyond it, and {0.5, 0.5, 0.5}
    // lies exactly on the middle one.
    const double points[][3] = {
        {0.1, 0.7, 0.4}, {0.9, 0.2, 0.2}, {1, 1, 1}, {0.5, 0.5, 0.5}, {0.3, 0.3, 0.8}};
    for (const auto& p : points) {
        double out = 0;
        InterpolateTetrahedral(grid, 3, 1, p[0], p[1], p[2], &out);
        // Coordinates run from 0 to 1 over two cells, so each weight doubles, and the result is
        // rounded to a whole number. For the first point, 20 * 0.1 + 40 * 0.7 + 80 * 0.4 = 62.
        EXPECT_EQ(out, std::floor(20 * p[0] + 40 * p[1] + 80 * p[2] + 0.5));
    }
}

// Our tables against LittleCMS converting the same profile to sRGB (relative colorimetric), in
// 8-bit levels: the largest and the mean difference over a spread of colours.
TEST(ColorTablesTest, ProfilesMatchLittleCms)
{
    // Red and blue are the sRGB ones; just green lies further out, so colours can fall outside
    // sRGB and the clamping is compared as well.
    const cmsCIExyYTRIPLE wide = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
    const struct
    {
        const char* name;
        std::string bytes;
        // Mode 0 is the matrix and curves form, mode 1 the lookup table. The table rows get a
        // wider tolerance, 4 levels against 1, because both sides interpolate between grid points.
        int32_t mode;
        int tolerance;
        double meanTolerance;
    } cases[] = {
        {"display, version 2", QvTest::DisplayProfile(), 0, 1, 0.1},
        {"display, version 2, a screen's D65 white",
         QvTest::WithD65MediaWhite(QvTest::DisplayProfile()), 0, 1, 0.1},
        {"display, version 4, parametric curves", QvTest::DisplayProfile(2.2, 4.3), 0, 1, 0.1},
        {"display, wide primaries, gamma 1.8", QvTest::DisplayProfile(1.8, 2.1, wide), 0, 1, 0.1},
        {"scanner, lut16 Lab", QvTest::ScannerProfile(true, true), 1, 4, 0.3},
        {"scanner, lut8 Lab", QvTest::ScannerProfile(false, true), 1, 4, 0.3},
        {"scanner, lut16 XYZ", QvTest::ScannerProfile(true, false), 1, 4, 0.3},
    };
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ColorTable table;
        ASSERT_EQ(ParseIccProfile(&table, Bytes(c.bytes), c.bytes.size()), 0);
        EXPECT_EQ(table.mode, c.mode);
        cmsHPROFILE profile = cmsOpenProfileFromMem(c.bytes.data(), c.bytes.size());
        ASSERT_NE(profile, nullptr);
        // TYPE_BGR_8 on both sides matches the byte order of Pixel, so the same bytes go to both
        // converters without swapping.
        cmsHTRANSFORM transform = cmsCreateTransform(profile, TYPE_BGR_8, srgb, TYPE_BGR_8,
                                                     INTENT_RELATIVE_COLORIMETRIC, 0);
        ASSERT_NE(transform, nullptr);
        int worst = 0;
        double total = 0;
        int samples = 0;
        Pixel worstIn{}, worstOurs{}, worstTheirs{};
        const auto compare = [&](const Pixel& in) {
            Pixel theirs{};
            cmsDoTransform(transform, in.data(), theirs.data(), 1);
            const Pixel ours = Apply(table, in);
            // samples counts channels, not pixels, so the mean below is the difference per
            // channel.
            for (int ch = 0; ch < 3; ++ch, ++samples) {
                const int d = std::abs(ours[ch] - theirs[ch]);
                total += d;
                if (d > worst) {
                    worst = d;
                    worstIn = in, worstOurs = ours, worstTheirs = theirs;
                }
            }
        };
        // The casts wrap at 256, which scatters the three channels: v = 7 gives blue 259 - 256 =
        // 3, green 77 and red 7. The first step, v = 0, is black, which is why the corners below
        // start at 1.
        for (int v = 0; v < 4096; v += 7)
            compare({static_cast<uint8_t>(v * 37), static_cast<uint8_t>(v * 11),
                     static_cast<uint8_t>(v)});
        // The primaries and their mixtures, where a wrong adaptation shows most.
        for (int corner = 1; corner < 8; ++corner)
            compare({static_cast<uint8_t>(corner & 1 ? 255 : 0),
                     static_cast<uint8_t>(corner & 2 ? 255 : 0),
                     static_cast<uint8_t>(corner & 4 ? 255 : 0)});
        EXPECT_LE(worst, c.tolerance)
            << "at " << int(worstIn[0]) << "," << int(worstIn[1]) << "," << int(worstIn[2])
            << ": ours " << int(worstOurs[0]) << "," << int(worstOurs[1]) << ","
            << int(worstOurs[2]) << ", LittleCMS " << int(worstTheirs[0]) << ","
            << int(worstTheirs[1]) << "," << int(worstTheirs[2]) << " (blue, green, red)";
        // The mean catches a small shift over many colours that would stay within the limit for
        // the worst one.
        EXPECT_LE(total / samples, c.meanTolerance);
        cmsDeleteTransform(transform);
        cmsCloseProfile(profile);
    }
    cmsCloseProfile(srgb);
}

TEST(ColorTablesTest, BadProfilesAreRefused)
{
    const std::string display = QvTest::DisplayProfile();
    const std::string scanner = QvTest::ScannerProfile(true, true);
    // Overwrites a four-character header field: 12 is the class, 16 the colour space, 20 the
    // connection space and 36 the signature. The text must have exactly four characters, or
    // everything behind it would move.
    const auto with = [](std::string b, size_t at, const char* four) {
        return b.replace(at, 4, four);
    };
    // Takes the profile by value, so each row damages its own copy. The offset 0xFFFFFF00 plus the
    // tag's 7498 bytes would wrap in 32 bits to 7242, inside the file, so the bounds check must
    // not add them that way. At lutAt + 48 stand two 16-bit entry counts: 0x00010100 means 1 input
    // and 256 output entries, 0x10010100 means 4097 and 256.
    const auto u32 = [](std::string b, size_t at, uint32_t v) {
        QvTest::PutU32(b, at, v);
        return b;
    };
    // The first tag's offset and size in the scanner profile: its A2B0.
    const uint32_t lutAt = 132 + 24;
    const struct
    {
        const char* name;
        std::string bytes;
        // kIccReadError stands for bytes that lie past the end of the file, kIccUnusable for a
        // profile whose bytes are there but whose content cannot be used.
        int result;
    } cases[] = {
        {"short header", display.substr(0, 131), kIccReadError},
        {"no signature", with(display, 36, "abcd"), kIccNotAProfile},
        {"CMYK", with(display, 16, "CMYK"), kIccNotRgbDisplayOrScanner},
        {"display with Lab", with(display, 20, "Lab "), kIccNotRgbDisplayOrScanner},
        {"printer class", with(display, 12, "prtr"), kIccNotRgbDisplayOrScanner},
        {"odd connection space", with(scanner, 20, "Luv "), kIccUnusable},
        {"no tags", u32(display.substr(0, 132), 128, 0), kIccUnusable},
        {"tag count past the file", u32(display, 128, 100000), kIccReadError},
        {"tag past the file", u32(scanner, 132 + 4, 0xFFFFFF00), kIccReadError},
        {"one grid point",
         [&] {
             std::string b = scanner;
             // Byte 10 of the tag is the number of grid points per axis. One point leaves no cell
             // to interpolate in.
             b[lutAt + 10] = 1;
             return b;
         }(),
         kIccUnusable},
        {"grid past the tag",
         [&] {
             std::string b = scanner;
             // 40 points per axis need 40 * 40 * 40 * 3 * 2 = 384000 bytes, where the tag holds
             // 4374 for its 9 points.
             b[lutAt + 10] = 40;
             return b;
         }(),
         kIccUnusable},
        {"lut16 entries 1", u32(scanner, lutAt + 48, 0x00010100), kIccUnusable},
        {"lut16 entries 4097", u32(scanner, lutAt + 48, 0x10010100), kIccUnusable},
        {"truncated tags", scanner.substr(0, scanner.size() - 30), kIccReadError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ColorTable table;
        EXPECT_EQ(ParseIccProfile(&table, Bytes(c.bytes), c.bytes.size()), c.result);
        // A refusal must leave no half-filled table, also when it comes after the tag has been
        // found, because a mode of -1 is what makes ApplyColorTable copy its input.
        EXPECT_EQ(table.mode, -1);
        EXPECT_TRUE(table.grid.empty());
    }
}

TEST(ColorTablesTest, ScannerWithoutLookupTableFallsBackToItsMatrix)
{
    // The display profile's tags under the scanner class: no A2B0, so the matrix form.
    std::string bytes = QvTest::DisplayProfile();
    // Just the class field changes, so the difference from a normal display profile is the missing
    // table that the scanner class would look for first.
    bytes.replace(12, 4, "scnr");
    ColorTable table;
    ASSERT_EQ(ParseIccProfile(&table, Bytes(bytes), bytes.size()), 0);
    EXPECT_EQ(table.mode, 0);
}

TEST(ColorTablesTest, ProfilePathsAndFiles)
{
    QvTest::WriteHostFile(u"C:\\Profiles\\display.icm", QvTest::DisplayProfile());
    // The upper-case PIPE row ends in the path of a profile that does exist, so dropping the
    // prefix would load it and fail the test. The other pipe row is in lower case, so the refusal
    // may not depend on case.
    const struct
    {
        const char* path;
        int result;
    } cases[] = {
        {"C:\\Profiles\\display.icm", 0},
        {"C:\\Profiles\\missing.icm", kIccCannotOpen},
        {"", kIccRefusedPath},
        {nullptr, kIccRefusedPath},
        {"\\\\.\\PIPE\\C:\\Profiles\\display.icm", kIccRefusedPath}, // never opened
        {"\\\\.\\pipe\\profile", kIccRefusedPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path != nullptr ? c.path : "null");
        ColorTable table;
        EXPECT_EQ(LoadIccProfile(&table, c.path), c.result);
        // Mode 0 is the matrix form of the display profile; each kind of failure leaves the table
        // at -1.
        EXPECT_EQ(table.mode, c.result == 0 ? 0 : -1);
    }
}
