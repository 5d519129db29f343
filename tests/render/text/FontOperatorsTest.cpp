// The font operators' bytes, the font state's skips and resends, and the font names and angles
// a run's transform and face give.
#include "render/xl/XlFontWriters.h"
#include "render/xl/XlOperators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/text/TextRun.h"
#include "tests/render/text/TextTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::CTextDevice;

std::string Hex(const std::string& bytes)
{
    std::string out;
    // Two hex digits, a space and the terminator fill the four bytes exactly. Reading bytes as
    // unsigned char keeps 0x80 and above from being sign-extended into longer text.
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof(b), "%02X ", c);
        out += b;
    }
    if (!out.empty())
        out.pop_back();
    return out;
}

TEST(FontOperatorsTest, WritersPutValuesBeforeTheirAttributes)
{
    const uint8_t data[2] = {0xAB, 0xCD};
    // Expected bytes show numbers low byte first: the character code 0x0102 appears as 02 01, and
    // symbol set 590, which is 0x024E, as 4E 02.
    struct Case
    {
        const char* what;
        std::function<int(RmPdev*)> write;
        const char* bytes;
    } cases[] = {
        {"BeginFontHeader", [](RmPdev* p) { return WriteXlBeginFontHeader(p, "F1"); },
         "C8 C0 02 46 31 F8 A8 C0 00 F8 A9 4F"},
        {"ReadFontHeader", [&](RmPdev* p) { return WriteXlReadFontHeader(p, 2, data); },
         "C1 02 00 F8 A7 50 FB 02 AB CD"},
        {"EndFontHeader", [](RmPdev* p) { return WriteXlEndFontHeader(p); }, "51"},
        {"BeginChar", [](RmPdev* p) { return WriteXlBeginChar(p, "F1"); },
         "C8 C0 02 46 31 F8 A8 52"},
        {"ReadChar", [&](RmPdev* p) { return WriteXlReadChar(p, 0x0102, 2, data); },
         "C1 02 01 F8 A2 C2 02 00 00 00 F8 A3 53 FB 02 AB CD"},
        {"EndChar", [](RmPdev* p) { return WriteXlEndChar(p); }, "54"},
        {"RemoveFont", [](RmPdev* p) { return WriteXlRemoveFont(p, "F1"); },
         "C8 C0 02 46 31 F8 A8 55"},
        {"SetFont", [](RmPdev* p) { return WriteXlSetFont(p, "F1", 1.0f, 590); },
         "C8 C0 02 46 31 F8 A8 C5 00 00 80 3F F8 A6 C1 4E 02 F8 AA 6F"},
    };
    for (const Case& c : cases) {
        // A new device for each case keeps the font state of one writer from affecting the next,
        // and the mark leaves out whatever the device wrote while being set up.
        CTextDevice device;
        const size_t mark = device.frame.Mark();
        EXPECT_EQ(c.write(device.Pdev()), 0) << c.what;
        EXPECT_EQ(Hex(device.frame.Since(mark)), c.bytes) << c.what;
    }
}

TEST(FontOperatorsTest, SetFontIsSkippedOnlyWhileTheStateIsKnown)
{
    CTextDevice device;
    RmPdev* p = device.Pdev();
    ASSERT_EQ(WriteXlSetFont(p, "Font", 12.0f, 590), 0);
    // While this flag is set the font is sent even if nothing changed. Clearing it tells the
    // writer that the remembered name, size and symbol set can be compared.
    p->xlState.font.fontStateReset = 0;
    size_t mark = device.frame.Mark();
    ASSERT_EQ(WriteXlSetFont(p, "Font", 12.0f, 590), 0);
    EXPECT_EQ(device.frame.Since(mark), "") << "unchanged";
    // The mark needn't be taken again, because the skipped call before it wrote nothing.
    ASSERT_EQ(WriteXlSetFont(p, "Font", 12.0f, 309), 0);
    EXPECT_NE(device.frame.Since(mark), "") << "a new symbol set";
    // After a page start the same font goes again.
    ResetFontState(p);
    mark = device.frame.Mark();
    ASSERT_EQ(WriteXlSetFont(p, "Font", 12.0f, 309), 0);
    EXPECT_NE(device.frame.Since(mark), "");
}

TEST(FontOperatorsTest, DirectionsTruncateToWholeDegrees)
{
    // A y of 0.0174 is about 0.997 degrees and gives 0, while 0.01746 is just over 1 and gives 1.
    // The negative twin of the first gives 0, not 359, so truncation goes towards zero before the
    // turn into 0 to 359. Directions a hair off an axis, such as (1e-8, 1), still give the full
    // 90, and a zero vector gives 0.
    struct Case
    {
        double a, b;
        int32_t degrees;
    } cases[] = {
        {1, 0, 0},           {0, 1, 90},          {-1, 0, 180},         {0, -1, 270},
        {1, 1, 45},          {-1, 1, 135},        {-1, -1, 225},        {1, -1, 315},
        {1, 1e-8, 0},        {1e-8, 1, 90},       {-1, -1e-8, 180},     {1e-8, -1, 270},
        {1, 0.0174, 0},      {1, 0.01746, 1},     {1, -0.0174, 0},      {1, -0.01746, 359},
        {0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VectorDirection(c.a, c.b), c.degrees) << c.a << "," << c.b;
}

TEST(FontOperatorsTest, TransformsDecomposeIntoAngleScaleAndShear)
{
    // The expected scaleX is the length of (m11, m12), and scaleY is the determinant over that
    // length. Mirroring gives -0.0004 / 0.02 = -0.02, so the flip shows in the sign of scaleY and
    // not in the angle. With no height the determinant is 0, and the shear must come out as 0 too.
    struct Case
    {
        float m11, m12, m21, m22;
        int16_t angle;
        float scaleX, scaleY, shearX;
    } cases[] = {
        {0.02f, 0, 0, 0.02f, 0, 0.02f, 0.02f, 0},
        {0.02f, 0, 0, -0.02f, 0, 0.02f, -0.02f, 0},  // mirrored
        {0, -0.02f, 0.02f, 0, 90, 0.02f, 0.02f, 0},  // turned a quarter
        {-0.02f, 0, 0, -0.02f, 180, 0.02f, 0.02f, 0},
        {0.04f, 0, 0, 0.02f, 0, 0.04f, 0.02f, 0},    // widened
        {0.02f, 0, 0.02f, 0.02f, 0, 0.02f, 0.0199999f, -0.99999f}, // sheared 45 degrees
        {0.02f, 0, 0.02f, 0, 0, 0.02f, 0, 0},        // degenerate: no height
    };
    for (const Case& c : cases) {
        TextRunAttributes a;
        ASSERT_EQ(DecomposeFontTransform(c.m11, c.m12, c.m21, c.m22, &a), 0);
        EXPECT_EQ(a.charAngle, c.angle) << c.m11 << " " << c.m12 << " " << c.m21 << " " << c.m22;
        EXPECT_NEAR(a.charScaleX, c.scaleX, 1e-4);
        EXPECT_NEAR(a.charScaleY, c.scaleY, 1e-4);
        EXPECT_NEAR(a.charShearX, c.shearX, 1e-3);
        EXPECT_EQ(a.charShearY, 0);
    }
}

// The attributes and name a run of the face gets, as kind `kind`.
struct Named
{
    // Goes in as the kind asked for and comes back as the kind chosen, since
    // ComputeTextRunAttributes may change it.
    int kind;
    TextRunAttributes attributes;
};
Named RunOf(CTextDevice& device, const QvEmu::CTrueTypeText& call, int kind)
{
    const QvEmu::CTextCall made = QvEmu::MakeTrueTypeText(call);
    Named named{kind, {}};
    TrueTypeTableSet tables;
    const TextDeviceFonts none;
    // EXPECT is used because GoogleTest's ASSERT macros need a function returning void, and this
    // one returns a value.
    EXPECT_EQ(ComputeTextRunAttributes(device.Pdev(), made.font.get(), made.text.get(),
                                       &named.kind, kNoDeviceFont, &named.attributes, &tables,
                                       FONTOBJ_pifi(made.font.get()), none),
              0);
    return named;
}

TEST(FontOperatorsTest, FontNamesCarryStyleSizeAngleAndScale)
{
    CTextDevice device;
    QvEmu::CTrueTypeText call;
    call.text = u"Ab";
    call.ppem = 50;

    Named outline = RunOf(device, call, kRunTrueType);
    EXPECT_EQ(outline.kind, kRunTrueType);
    EXPECT_STREQ(outline.attributes.fontName, "DejaVu Sans:OL");
    EXPECT_EQ(outline.attributes.symbolSet, 590);
    EXPECT_FLOAT_EQ(outline.attributes.charSize, 50);
    call.bold = true;
    EXPECT_STREQ(RunOf(device, call, kRunTrueType).attributes.fontName, "DejaVu Sans:OL:B")
        << "the face's own bold";
    call.bold = false;

    Named bitmap = RunOf(device, call, kRunBitmap);
    // Bitmaps suit one size, turn and width, so the name carries them in hex: 42480000 is the
    // float 50, 0000 the angle and 3F800000 the float 1. An outline can be scaled, so its name
    // above has none of these.
    EXPECT_STREQ(bitmap.attributes.fontName, "DejaVu Sans:42480000:0000:3F800000:BM");
    EXPECT_EQ(bitmap.attributes.symbolSet, 309);
    // A quarter turn is 90 degrees, 005A in the name, and the doubled width is the float 2,
    // 40000000.
    call.angle = M_PI / 2;
    call.scaleX = 2;
    call.simulations = FO_SIM_BOLD | FO_SIM_ITALIC;
    bitmap = RunOf(device, call, kRunBitmap);
    EXPECT_STREQ(bitmap.attributes.fontName, "DejaVu Sans:42480000:005A:40000000:BM:B:I");
    // The glyph images were already drawn turned, widened, slanted and bold. Passing those values
    // on as well would apply them twice.
    EXPECT_EQ(bitmap.attributes.charAngle, 0) << "the bitmaps carry the turn";
    EXPECT_EQ(bitmap.attributes.charScaleX, 1.0f);
    EXPECT_EQ(bitmap.attributes.charShearX, 0.0f) << "and the slant";
    EXPECT_EQ(bitmap.attributes.charBoldValue, 0.0f);

    // Simulations reach outline fonts as shear and bold values.
    outline = RunOf(device, call, kRunTrueType);
    EXPECT_EQ(outline.attributes.charAngle, 90);
    EXPECT_NEAR(outline.attributes.charShearX, 0.3162, 1e-4);
    EXPECT_FLOAT_EQ(outline.attributes.charBoldValue, 0.015f);

    // A vertical face always goes as bitmaps, in the vertical sub mode.
    call = {};
    call.text = u"Ab";
    call.vertical = true;
    const Named vertical = RunOf(device, call, kRunTrueType);
    EXPECT_EQ(vertical.kind, kRunBitmap);
    EXPECT_EQ(vertical.attributes.charSubMode, 1);
    EXPECT_EQ(vertical.attributes.writingMode, 1);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(std::string(vertical.attributes.fontName).rfind("@DejaVu Sans:", 0), 0u);
}

} // namespace
