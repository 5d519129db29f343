// The watermark font: the default font from the string table, the round trip of a font through
// its 184 hexadecimal characters, and the "not set" forms in text and bytes.
#include "core/features/CFeature_LogFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/util/HexText.h"
#include "tests/core/features/SpecialFeatureTestSupport.h"

namespace {

using namespace Qvpf;
using QvSample::ESampleCore;
using QvTest::CSpecialMgr;

// The record is zeroed first, so the fields not set here and the rest of the face name are zero.
// The tests compare whole records, so stray bytes there would matter. The face must leave room for
// a terminator in the 32 units of lfFaceName.
LOGFONTW Font(int32_t height, int32_t weight, BYTE charSet, BYTE quality, std::u16string face)
{
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfCharSet = charSet;
    font.lfQuality = quality;
    std::copy(face.begin(), face.end(), font.lfFaceName);
    return font;
}

std::string Hex(const LOGFONTW& font)
{
    // Works on the record as it lies in memory: 92 bytes, two digits each, give 184 characters. A
    // height of 72 is the bytes 48 00 00 00.
    return BytesToHex(std::as_bytes(std::span(&font, 1)));
}

TEST(CFeature_LogFontTest, UnsetFontReadsAsTheDefaultFontOfTheStringTable)
{
    CSpecialMgr mgr(ESampleCore::PostScript);
    ASSERT_TRUE(mgr.Ready());
    // Strings 21090 "1" and 50109 "Arial".
    const std::string defaultText = Hex(Font(72, 400, 1, 2, u"Arial"));
    ASSERT_EQ(defaultText.size(), 184u);
    EXPECT_EQ(mgr.Current("wmLogfont"), defaultText);

    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    // The attribute hands out the default as the raw 92-byte record, while the option is read as
    // text, so the bytes are converted before they are compared.
    ASSERT_EQ(mgr.Feature("wmLogfont")->GetAttribute("DefaultOption", &type, &data, &size), S_OK);
    ASSERT_EQ(size, sizeof(LOGFONTW));
    EXPECT_EQ(BytesToHex(std::as_bytes(std::span(data, size))), defaultText);

    // A real font round-trips; the "not set" texts store the default font.
    const std::string courier = Hex(Font(-33, 700, 0, 0, u"Courier New"));
    const std::string zeros(184, '0');
    // The real font comes first, so the empty text that follows has something to replace. The
    // pointers in the table lead into courier and zeros, which must outlive it.
    const struct
    {
        const char* written;
        std::string read;
    } cases[] = {
        {courier.c_str(), courier},   {"", defaultText}, {"0", defaultText}, {"0000", defaultText},
        {zeros.c_str(), defaultText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        mgr.Set("wmLogfont", c.written);
        // The stored value is checked as well as the one read: the default font is written in
        // place of a "not set" text, not just substituted on reading.
        EXPECT_EQ(mgr.Stored("wmLogfont"), c.read);
        EXPECT_EQ(mgr.Current("wmLogfont"), c.read);
    }
}

TEST(CFeature_LogFontTest, ZeroBytesStandForTheDefaultRecord)
{
    CSpecialMgr mgr(ESampleCore::Unidrv);
    ASSERT_TRUE(mgr.Ready());
    CFeature* feature = mgr.Feature("wmLogfont");
    const LOGFONTW expected = Font(72, 400, 1, 2, u"Arial");
    const std::vector<BYTE> zeros(sizeof(LOGFONTW), 0);
    ASSERT_EQ(feature->SetCurrentOptionBytes(zeros.data(), sizeof(LOGFONTW)), S_OK);
    EXPECT_EQ(mgr.Stored("wmLogfont"), Hex(expected));

    // Filled with a value other than zero, so bytes that the read leaves alone would break the
    // comparison.
    std::vector<BYTE> read(sizeof(LOGFONTW), 0xEE);
    DWORD size = sizeof(LOGFONTW);
    ASSERT_EQ(feature->GetCurrentOptionBytes(read.data(), &size), S_OK);
    EXPECT_EQ(std::memcmp(read.data(), &expected, sizeof(LOGFONTW)), 0);

    // A negative height and character set 0 are ordinary values; only a record that is zero
    // throughout is replaced.
    const LOGFONTW courier = Font(-33, 700, 0, 0, u"Courier New");
    ASSERT_EQ(
        feature->SetCurrentOptionBytes(reinterpret_cast<const BYTE*>(&courier), sizeof(LOGFONTW)),
        S_OK);
    // The size is passed by address and may be changed by the call, so it is set again before each
    // read.
    size = sizeof(LOGFONTW);
    ASSERT_EQ(feature->GetCurrentOptionBytes(read.data(), &size), S_OK);
    EXPECT_EQ(std::memcmp(read.data(), &courier, sizeof(LOGFONTW)), 0);
}

TEST(CFeature_LogFontTest, MissingStringsGiveCharacterSetZeroAndNoFaceName)
{
    // BYTE(92) is the size of LOGFONTW. This description stands alone, without the strings that
    // supply the character set and the face name; height 72, weight 400 and quality 2 do not
    // depend on them.
    const std::string description =
        "*Feature: wmLogfont\r\n{\r\n    *OEMDataType: TEMPORARY\r\n    *DataType: BYTE(92)\r\n"
        "    *InputType: Binary\r\n    *DefaultOption: \"\"\r\n}\r\n";
    CSpecialMgr mgr(QvEmu::EPrintCoreKind::Unidrv, description,
                    "*GPDSpecVersion: \"1.0\"\r\n*Feature: ColorMode\r\n{\r\n"
                    "    *DefaultOption: COLOR\r\n    *Option: COLOR\r\n    {\r\n    }\r\n}\r\n");
    ASSERT_TRUE(mgr.Ready());
    EXPECT_EQ(mgr.Current("wmLogfont"), Hex(Font(72, 400, 0, 2, u"")));
}

} // namespace
