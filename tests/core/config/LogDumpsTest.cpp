// Tests of the exact lines of the debug log's DEVMODE and private-settings dumps.
#include "core/config/LogDumps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "core/config/CLog.h"
#include "platform/WinPrintCore.h"
#include "platform/WinTime.h"
#include "tests/core/model/ModelTestSupport.h"
#include "tests/core/util/PrinterFixture.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace Qvpf;

// Runs the dump functions and compares what they leave in the log file with literal text, whole
// file against whole string except in the last test, which searches for single lines. A test
// starts the log through a configuration file with chosen flag bits, hands a CLog and a DEVMODE or
// a settings source to a dump function, and reads the file back once that CLog is gone. The log
// settings are process-wide, so they are reset before a new start. The private dumps accept both
// the real model and the unrelated fake source below, so they depend on matching member functions,
// not on a common base class.
constexpr char16_t kConfigLog[] = u"C:\\DEBUG_LOG\\DEBUG_LOG.txt";

// The log on in configuration-file mode with `flags`.
class LogDumpsTest : public QvTest::CPrinterTest
{
protected:
    // The order matters: the file has to hold the new flags before StartDebugLog runs, and the
    // reset between them drops the settings of an earlier start, which lets one test call this
    // twice with different flags. The flags go into the file as written, so callers pass text such
    // as "0x3". The log file itself is left alone here; a test that starts again removes it when
    // it wants an empty one.
    void StartLog(std::string_view flags)
    {
        WriteDriverFile(u"QVOffice.cfg", "[Log]\r\nLog=" + std::string(flags) + "\r\n");
        ResetLogSettings();
        StartDebugLog(Printer());
    }
    // Returns the file's raw bytes, so the expected strings must spell out CRLF line ends and
    // UTF-8 sequences.
    static std::string Logged() { return QvTest::ReadHostFile(kConfigLog); }
};

// A feature source for the private dump: options and ASCII attributes by name.
struct CFakeSource
{
    // A missing entry and an empty one are different cases: the first makes the lookup fail, the
    // second succeeds with an empty string, and the dump words them differently.
    std::map<std::string, std::string> options;
    std::map<std::string, std::string> attributes; // "feature/attribute" -> text

    // The returned pointer borrows the string in the map, so it is good until that entry is
    // changed or removed. On failure `option` is left untouched.
    HRESULT GetCurrentOption(const char* feature, const char** option)
    {
        const auto found = options.find(feature);
        if (found == options.end())
            return E_FAIL;
        *option = found->second.c_str();
        return S_OK;
    }
    // The size counts the terminating NUL, as for a C string in a byte buffer: "PS" is reported as
    // 3 bytes. The data is borrowed from the map, like the option text above.
    HRESULT GetFeatureAttributeRaw(const char* feature, const char* attribute, DWORD* type,
                                   const BYTE** data, DWORD* size)
    {
        const auto found = attributes.find(std::string(feature) + "/" + attribute);
        if (found == attributes.end())
            return E_INVALIDARG;
        *type = kADT_ASCII;
        *data = reinterpret_cast<const BYTE*>(found->second.c_str());
        *size = static_cast<DWORD>(found->second.size() + 1);
        return S_OK;
    }
    // Both lookups share one table, so a test need not care which of the two a dump uses. The
    // attribute part of the key must match the caller's spelling exactly: "*Security:" with star
    // and colon, but "DefaultOption" without.
    HRESULT GetFeatureAttributeByName(const char* feature, const char* attribute, DWORD* type,
                                      const BYTE** data, DWORD* size)
    {
        return GetFeatureAttributeRaw(feature, attribute, type, data, size);
    }
};

// Nearly every field gets a value that would look different if it were read with the wrong sign,
// width or radix, and the comparison of the whole file also pins the order of the lines and the
// padding of names to 25 columns.
TEST_F(LogDumpsTest, PublicDevmodeLines)
{
    StartLog("0x1");
    DEVMODEW dm{};
    // A full-width name without its NUL ends at the field.
    for (size_t i = 0; i < CCHDEVICENAME; ++i)
        dm.dmDeviceName[i] = u'N';
    // One character outside ASCII shows the encoding of the log: U+00DC must come out as the two
    // bytes C3 9C, followed by the 31 remaining letters of the 32-character field.
    dm.dmDeviceName[0] = u'\u00dc';
    // The literal's size is 6 bytes, two characters and the NUL, so the name ends properly inside
    // the larger field.
    std::memcpy(dm.dmFormName, u"A4", sizeof(u"A4"));
    // Entered in hexadecimal but logged in decimal: 0x401 is 4 * 256 + 1 = 1025.
    dm.dmSpecVersion = 0x401;
    dm.dmDriverVersion = 0xFFFF;
    dm.dmSize = 220;
    dm.dmDriverExtra = 1024;
    // The top bit is set to prove unsigned output: 2147483649, where a signed 32-bit format would
    // print a negative number.
    dm.dmFields = 0x80000001;
    dm.dmOrientation = 1;
    dm.dmPaperSize = 9;
    // Paper length and print quality are signed 16-bit fields, so -1 and -4 must keep their sign
    // and not appear as 65535 and 65532.
    dm.dmPaperLength = -1;
    dm.dmPaperWidth = 2100;
    dm.dmScale = 100;
    dm.dmCopies = 2;
    dm.dmDefaultSource = 7;
    dm.dmPrintQuality = -4;
    dm.dmColor = 2;
    dm.dmDuplex = 1;
    dm.dmYResolution = 600;
    dm.dmTTOption = 3;
    dm.dmCollate = 0;
    dm.dmLogPixels = 96;
    dm.dmBitsPerPel = 24;
    dm.dmPelsWidth = 1;
    dm.dmPelsHeight = 2;
    dm.dmDisplayFlags = 3;
    dm.dmDisplayFrequency = 4;
    dm.dmICMMethod = 5;
    dm.dmICMIntent = 6;
    dm.dmMediaType = 4294967295u;
    dm.dmDitherType = 8;
    dm.dmReserved1 = 9;
    dm.dmReserved2 = 10;
    dm.dmPanningWidth = 11;
    dm.dmPanningHeight = 12;
    {
        // The inner block ends the CLog's life before the file is read back; the other tests use
        // the same pattern.
        CLog log;
        DumpPublicDevmode(log, dm);
    }
    // The hex escape \x9C ends where it does because N is not a hexadecimal digit. With a letter
    // from A to F as filler the compiler would read it as part of the escape.
    EXPECT_EQ(Logged(), "<PublicDevmode>\r\n"
                        "dmDeviceName             =  \xC3\x9CNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN\r\n"
                        "dmSpecVersion            =  1025\r\n"
                        "dmDriverVersion          =  65535\r\n"
                        "dmSize                   =  220\r\n"
                        "dmDriverExtra            =  1024\r\n"
                        "dmFields                 =  2147483649\r\n"
                        "dmOrientation            =  1\r\n"
                        "dmPaperSize              =  9\r\n"
                        "dmPaperLength            =  -1\r\n"
                        "dmPaperWidth             =  2100\r\n"
                        "dmScale                  =  100\r\n"
                        "dmCopies                 =  2\r\n"
                        "dmDefaultSource          =  7\r\n"
                        "dmPrintQuality           =  -4\r\n"
                        "dmColor                  =  2\r\n"
                        "dmDuplex                 =  1\r\n"
                        "dmYResolution            =  600\r\n"
                        "dmTTOption               =  3\r\n"
                        "dmCollate                =  0\r\n"
                        "dmFormName               =  A4\r\n"
                        "dmLogPixels              =  96\r\n"
                        "dmBitsPerPel             =  24\r\n"
                        "dmPelsWidth              =  1\r\n"
                        "dmPelsHeight             =  2\r\n"
                        "dmDisplayFlags           =  3\r\n"
                        "dmDisplayFrequency       =  4\r\n"
                        "dmICMMethod              =  5\r\n"
                        "dmICMIntent              =  6\r\n"
                        "dmMediaType              =  4294967295\r\n"
                        "dmDitherType             =  8\r\n"
                        "dmReserved1              =  9\r\n"
                        "dmReserved2              =  10\r\n"
                        "dmPanningWidth           =  11\r\n"
                        "dmPanningHeight          =  12\r\n");
}

TEST_F(LogDumpsTest, FieldsLinesAndGroups)
{
    StartLog("0x3");
    DEVMODEW dm{};
    // Four bits are set but three lines read ON: 0x1 is the orientation, 0x100000 the height in
    // pixels and 0x20000000 the fixed output. 0x8000000 is DM_PANNINGWIDTH, which has no line in
    // this dump, so it must leave no trace.
    dm.dmFields = 0x1 | 0x100000 | 0x8000000 | 0x20000000;
    {
        CLog log;
        DumpDevmodeFields(log, dm);
    }
    // The labels are compared letter by letter, including their unusual capitals and shortened
    // names, so they must not be tidied here on their own. The string is kept in a variable
    // because the group dump below has to produce the same block again.
    const std::string fields = "<dmFields>\r\n"
                               "dmOrientation            =  ON\r\n"
                               "dmPaperSize              =  OFF\r\n"
                               "dmPaperLength            =  OFF\r\n"
                               "dmPaperWidth             =  OFF\r\n"
                               "dmScale                  =  OFF\r\n"
                               "dmPosition               =  OFF\r\n"
                               "dmNup                    =  OFF\r\n"
                               "dmDisplayOrientation     =  OFF\r\n"
                               "dmCopies                 =  OFF\r\n"
                               "dmDefaultSource          =  OFF\r\n"
                               "dmPrintQuality           =  OFF\r\n"
                               "dmColor                  =  OFF\r\n"
                               "dmDuplex                 =  OFF\r\n"
                               "dmYResolution            =  OFF\r\n"
                               "dmTTOption               =  OFF\r\n"
                               "dmCollate                =  OFF\r\n"
                               "dmFormName               =  OFF\r\n"
                               "dmLogPixels              =  OFF\r\n"
                               "dmBitsPerPel             =  OFF\r\n"
                               "dmPelsWidth              =  OFF\r\n"
                               "dmPelsheight             =  ON\r\n"
                               "dmDisplayFlags           =  OFF\r\n"
                               "dmDisplayFrequen         =  OFF\r\n"
                               "dmICMMetHod              =  OFF\r\n"
                               "dmICMintent              =  OFF\r\n"
                               "dmMediaType              =  OFF\r\n"
                               "dmDitherType             =  OFF\r\n"
                               "dmPanningHeight          =  OFF\r\n"
                               "dmDisplayFixedOutPut     =  ON\r\n";
    EXPECT_EQ(Logged(), fields);

    // Flags 0x2 without 0x1: the fields dump and its empty line; both lines for no DEVMODE.
    StartLog("0x2");
    // The lines of the first half are still in the file. Without the removal the comparison below
    // would see them in front of the group's output.
    std::filesystem::remove(QvTest::HostPath(kConfigLog));
    {
        CLog log;
        DumpDevmodeGroup(log, &dm);
        // A null DEVMODE is a valid argument and is reported by a line of its own.
        DumpDevmodeGroup(log, nullptr);
    }
    EXPECT_EQ(Logged(), fields + "\r\nlpDevmode = NULL\r\n");
}

TEST_F(LogDumpsTest, PrivateSettingsLines)
{
    StartLog("0x4");
    CFakeSource source;
    // One setting for each outcome: OutputBin is readable and in clear, OutputMethod is left out
    // so that its lookup fails, OutputColor is encrypted with a value, and BypassPaperType is
    // encrypted and empty.
    source.options = {{"OutputBin", "Tray1"}, {"OutputColor", "Color"}, {"BypassPaperType", ""}};
    // "Encrypt" under a feature's security keyword makes the dump write "set" or "not set" in
    // place of the value. OutputBin has no such entry, so "Tray1" is printed as it is.
    source.attributes = {{"PDLKind/DefaultOption", "PCLXL"},
                         {"OutputColor/*Security:", "Encrypt"},
                         {"BypassPaperType/*Security:", "Encrypt"}};
    {
        CLog log;
        DumpPrivateDevmode(log, source);
    }
    EXPECT_EQ(Logged(), "<PrivateDevmode>\r\n"
                        "OutputBin                =  Tray1\r\n"
                        "Failed to get the setting of OutputMethod\r\n"
                        "OutputColor              =  set\r\n"
                        "BypassPaperType          =  not set\r\n");

    // Under the PostScript description the paper-type bypass is not dumped.
    std::filesystem::remove(QvTest::HostPath(kConfigLog));
    // The option and its security entry stay in the source, so the missing BypassPaperType line
    // can come from the changed page description language alone.
    source.attributes["PDLKind/DefaultOption"] = "PS";
    {
        CLog log;
        DumpPrivateDevmodeFromModel(log, source);
    }
    EXPECT_EQ(Logged(), "<PrivateDevmode>\r\n"
                        "OutputBin                =  Tray1\r\n"
                        "Failed to get the setting of OutputMethod\r\n"
                        "OutputColor              =  set\r\n");
}

// The description's own keyword decides, through the model that reads it: an encrypted setting
// never reaches the log in clear.
TEST_F(LogDumpsTest, EncryptedSettingOfTheDescriptionShowsOnlyWhetherItIsSet)
{
    // The two features differ in the security line: OutputMethod carries it and OutputBin does
    // not. Their defaults serve as the current values, so nothing has to be set first.
    constexpr std::string_view kDescription =
        "*Feature: OutputMethod\n{\n*OEMDataType: OEMDM_MUST\n*Security: Encrypt\n"
        "*DataType: CHAR(16)\n*DefaultOption: s3cr3t\n}\n"
        "*Feature: OutputBin\n{\n*OEMDataType: OEMDM_MUST\n*DataType: CHAR(16)\n"
        "*DefaultOption: Tray1\n}\n";
    constexpr std::string_view kGpd = "*GPDSpecVersion: \"1.0\"\n"
                                      "*Feature: Core\n{\n*DefaultOption: X\n*Option: X\n{\n}\n}\n";
    QvTest::CModelContext context(QvEmu::EPrintCoreKind::Unidrv, kDescription, kGpd);
    ASSERT_TRUE(context.Ready());
    CDeviceModel& model = context.Model(kDescriptionModel);
    const char* option = nullptr;
    // The model itself hands out the clear text. This proves that the secret was within the dump's
    // reach, so its absence from the log is the dump's doing. The assertion also keeps a null
    // pointer from reaching the string comparison.
    ASSERT_EQ(model.GetCurrentOption("OutputMethod", &option), S_OK);
    ASSERT_STREQ(option, "s3cr3t");

    StartLog("0x4");
    {
        CLog log;
        DumpPrivateDevmodeFromModel(log, model);
    }
    const std::string logged = Logged();
    // The two positive searches come first for a reason: an empty log would also pass the search
    // for the secret below. Lines of settings this description lacks are left open.
    EXPECT_NE(logged.find("OutputBin                =  Tray1\r\n"), std::string::npos) << logged;
    EXPECT_NE(logged.find("OutputMethod             =  set\r\n"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("s3cr3t"), std::string::npos) << logged;
}

} // namespace
