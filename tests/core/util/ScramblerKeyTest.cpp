// The obfuscation key taken from the driver's configuration file.
#include "core/util/Scrambler.h"

#include <gtest/gtest.h>

#include "core/util/HexText.h"
#include "tests/core/util/PrinterFixture.h"

using namespace Qvpf;

namespace {

// Loads the scrambler key through a printer handle and checks both the reported source and the key
// then in force. The tests shape what the driver offers, by rewriting QVOffice.cfg or by declaring
// the driver without it, and then call LoadScramblerKey. The key belongs to the whole process, so
// TearDown puts the built-in one back before the base class closes the printer.
class ScramblerKeyTest : public QvTest::CPrinterTest
{
protected:
    void TearDown() override
    {
        SetScramblerKey(kDefaultScramblerKey);
        CPrinterTest::TearDown();
    }
};

} // namespace

TEST_F(ScramblerKeyTest, ConfiguredKeyReplacesTheBuiltInOne)
{
    // Taken before the load, while the built-in key is still in force.
    const std::string builtIn = ScrambleToBase64("abcd");
    WriteDriverFile(u"QVOffice.cfg", "[Log]\r\nLevel=0\r\n[Obfuscation]\r\nKey = 01020304\r\n");
    EXPECT_EQ(LoadScramblerKey(Printer()), EScramblerKeySource::Configured);
    EXPECT_EQ(GetScramblerKey(), (ScramblerKey{0x01, 0x02, 0x03, 0x04}));
    // The bytes 61 62 63 64 XOR 01 02 03 04 give 60 60 60 60, which is YGBgYA== in base64.
    EXPECT_EQ(ScrambleToBase64("abcd"), "YGBgYA==");
    EXPECT_NE(builtIn, "YGBgYA==");
}

TEST_F(ScramblerKeyTest, BuiltInKeyWhenTheFileHasNoValidKey)
{
    // An absent or blank key counts as Default, a malformed one as Invalid: seven digits, an x
    // among eight characters, nine digits.
    const struct
    {
        std::string_view content;
        EScramblerKeySource source;
    } cases[] = {
        {"[Log]\r\nLevel=0\r\n", EScramblerKeySource::Default},
        {"[Obfuscation]\r\nKey=\r\n", EScramblerKeySource::Default},
        {"[Obfuscation]\r\nKey=0102030\r\n", EScramblerKeySource::Invalid},
        {"[Obfuscation]\r\nKey=0x010203\r\n", EScramblerKeySource::Invalid},
        {"[Obfuscation]\r\nKey=010203045\r\n", EScramblerKeySource::Invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.content));
        SetScramblerKey({9, 9, 9, 9}); // as left by another printer
        WriteDriverFile(u"QVOffice.cfg", c.content);
        EXPECT_EQ(LoadScramblerKey(Printer()), c.source);
        EXPECT_EQ(GetScramblerKey(), kDefaultScramblerKey);
    }
}

TEST_F(ScramblerKeyTest, BuiltInKeyForADriverWithoutConfigurationFile)
{
    SetScramblerKey({9, 9, 9, 9});
    // The file from SetUp stays in the folder; the driver just no longer lists it.
    RedeclareDriver({u"QVOFFICE.DXD"});
    EXPECT_EQ(LoadScramblerKey(Printer()), EScramblerKeySource::Default);
    EXPECT_EQ(GetScramblerKey(), kDefaultScramblerKey);
}
