// Test profiles written with LittleCMS: a display profile (matrix and curves, D65, gamma 2.2) and
// scanner profiles whose A2B0 lookup table (lut8 or lut16, Lab or XYZ) samples sRGB.
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <string>
#include <vector>

namespace QvTest {

// Builds ICC profiles in memory as byte strings that tests can parse, damage or write to a file.
// Display profiles are made by LittleCMS and go through SaveProfile, which also closes the handle
// it is given, so a caller must not use or close it afterwards. Scanner profiles are put together
// byte by byte with the big-endian helpers, and LittleCMS just supplies the colour values of the
// grid. Tests patch fixed offsets in these strings, so the order and size of header, tag list and
// tags matter to them.
inline std::string SaveProfile(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    // With no buffer LittleCMS reports just the size needed; the second call then fills a string
    // of that length.
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::string bytes(size, '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// Each triple is x, y and Y for red, green and blue in that order.
inline constexpr cmsCIExyYTRIPLE kSrgbPrimaries = {
    {0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};

// A display profile of the primaries with a D65 white and one gamma curve, in the version given
// (4 writes parametric curves).
inline std::string DisplayProfile(double gamma = 2.2, double version = 2.1,
                                  const cmsCIExyYTRIPLE& primaries = kSrgbPrimaries)
{
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    // One curve serves all three channels. The profile keeps its own copy, so the curve is freed
    // once, right after the profile is made.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    // Has to come before saving, since the version decides in which form the curves are written.
    cmsSetProfileVersion(profile, version);
    return SaveProfile(profile);
}

// Overwrites four bytes in place, highest first as ICC files need: 0x02100000 becomes 02 10 00 00.
// The string must already reach at + 4.
inline void PutU32(std::string& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// The profile with its media white point tag holding D65, as version 2 display profiles often
// give their screen's own white (their colours still relative to D50).
inline std::string WithD65MediaWhite(std::string file)
{
    // Each char goes through uint8_t first; where char is signed, a byte of 0x80 or more would
    // otherwise spread ones over the higher bits.
    const auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(file[at])) << 24 |
               static_cast<uint32_t>(static_cast<uint8_t>(file[at + 1])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(file[at + 2])) << 8 |
               static_cast<uint8_t>(file[at + 3]);
    };
    for (uint32_t t = 0; t < u32(128); ++t) {
        // The tag count stands at 128 and the entries follow from 132, each with a signature, an
        // offset and a size of four bytes.
        const size_t entry = 132 + 12 * size_t{t};
        if (file.compare(entry, 4, "wtpt") != 0)
            continue;
        // The 8 skips the type signature and the reserved bytes in front of the three numbers.
        const size_t at = u32(entry + 4) + 8;
        // The numbers are 16.16 fixed point, rounded by the added 0.5: 0.9505 * 65536 gives 62292.
        // The file keeps its length, so no offset changes.
        PutU32(file, at, static_cast<uint32_t>(0.9505 * 65536 + 0.5));
        PutU32(file, at + 4, 0x10000);
        PutU32(file, at + 8, static_cast<uint32_t>(1.0891 * 65536 + 0.5));
    }
    return file;
}
inline void AppendU16(std::string& b, uint16_t v)
{
    b.push_back(static_cast<char>(v >> 8));
    b.push_back(static_cast<char>(v));
}
inline void AppendU32(std::string& b, uint32_t v)
{
    b.append(4, '\0');
    PutU32(b, b.size() - 4, v);
}

// A scanner profile: header, A2B0 (identity input and output tables, a grid of `points` per axis
// sampling sRGB into the connection space) and wtpt D50.
inline std::string ScannerProfile(bool lut16, bool lab, int points = 9)
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE pcs = lab ? cmsCreateLab2Profile(nullptr) : cmsCreateXYZProfile();
    cmsHTRANSFORM toPcs =
        cmsCreateTransform(srgb, TYPE_RGB_DBL, pcs, lab ? TYPE_Lab_DBL : TYPE_XYZ_DBL,
                           INTENT_RELATIVE_COLORIMETRIC, 0);
    std::string lut = lut16 ? "mft2" : "mft1";
    lut.append(4, '\0');
    // Three input channels, three output channels, the grid points per axis and a padding byte.
    lut.push_back(3);
    lut.push_back(3);
    lut.push_back(static_cast<char>(points));
    lut.push_back(0);
    // Entries 0, 4 and 8 are the diagonal of a 3 by 3 matrix, and 0x10000 is 1.0, so this writes
    // the identity.
    for (int i = 0; i < 9; ++i)
        AppendU32(lut, i % 4 == 0 ? 0x10000 : 0);
    constexpr int entries = 256;
    // The lut8 form always has 256 entries per table, so just lut16 stores the two counts.
    if (lut16) {
        AppendU16(lut, entries);
        AppendU16(lut, entries);
    }
    const auto table = [&] {
        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < entries; ++i) {
                // Multiplying by 257 takes 0 to 255 onto 0 to 65535 exactly, so the 16-bit table
                // is an identity too.
                if (lut16)
                    AppendU16(lut, static_cast<uint16_t>(i * 257));
                else
                    lut.push_back(static_cast<char>(i));
            }
    };
    table();
    // Red varies slowest and blue fastest, the order in which the format stores its grid.
    for (int r = 0; r < points; ++r)
        for (int g = 0; g < points; ++g)
            for (int b = 0; b < points; ++b) {
                const double in[3] = {r / double(points - 1), g / double(points - 1),
                                      b / double(points - 1)};
                double out[3];
                cmsDoTransform(toPcs, in, out, 1);
                double enc[3];
                if (lab) {
                    // The 16-bit Lab encoding of version 2 puts L 100 at 65280 (0xFF00) and a or b
                    // 0 at 128 * 256 = 32768.
                    enc[0] = out[0] * 652.8;
                    enc[1] = (out[1] + 128) * 256;
                    enc[2] = (out[2] + 128) * 256;
                } else {
                    for (int c = 0; c < 3; ++c)
                        enc[c] = out[c] * 32768;
                }
                for (double v : enc) {
                    // Clamps before the conversion to an unsigned type, which is undefined for a
                    // double outside its range.
                    const double c = v < 0 ? 0 : v > 65535 ? 65535 : v;
                    if (lut16)
                        AppendU16(lut, static_cast<uint16_t>(c + 0.5));
                    else
                        lut.push_back(static_cast<char>(static_cast<int>(c / 256 + 0.5) > 255
                                                            ? 255
                                                            : static_cast<int>(c / 256 + 0.5)));
                }
            }
    table();
    cmsDeleteTransform(toPcs);
    cmsCloseProfile(pcs);
    cmsCloseProfile(srgb);

    std::string wtpt = "XYZ ";
    wtpt.append(4, '\0');
    AppendU32(wtpt, static_cast<uint32_t>(0.9642 * 65536 + 0.5));
    AppendU32(wtpt, 0x10000);
    AppendU32(wtpt, static_cast<uint32_t>(0.8249 * 65536 + 0.5));

    std::string file(128, '\0');
    AppendU32(file, 2);
    const size_t tableEnd = file.size() + 24;
    // Tags start on multiples of four. With 9 points a lut16 table has 7498 bytes, so the white
    // point starts 7500 bytes after it; the tag list still gives the true 7498.
    const size_t lutAt = tableEnd, wtptAt = lutAt + ((lut.size() + 3) & ~size_t{3});
    // A2B0 stays the first entry, because the tests for bad profiles patch its offset and contents
    // at fixed places.
    file.append("A2B0");
    AppendU32(file, static_cast<uint32_t>(lutAt));
    AppendU32(file, static_cast<uint32_t>(lut.size()));
    file.append("wtpt");
    AppendU32(file, static_cast<uint32_t>(wtptAt));
    AppendU32(file, static_cast<uint32_t>(wtpt.size()));
    file += lut;
    file.resize(wtptAt, '\0');
    file += wtpt;
    // The header's size field can be filled in just now, when both tags are in place.
    PutU32(file, 0, static_cast<uint32_t>(file.size()));
    PutU32(file, 8, 0x02100000);
    file.replace(12, 4, "scnr");
    file.replace(16, 4, "RGB ");
    file.replace(20, 4, lab ? "Lab " : "XYZ ");
    file.replace(36, 4, "acsp");
    return file;
}

} // namespace QvTest
