// The font substitution table from printer data and from device data.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "render/devicedata/DeviceData.h"
#include "render/devicedata/FontSubstitution.h"
#include "tests/render/RendplugHarness.h"
#include "tests/support/TestFiles.h"
#include "tools/ddwriter/DdWriter.h"
#include "platform/WinMemory.h"
#include "platform/WinSpool.h"

namespace {

using namespace Qvpf;

// The sample printer of the rendering plug-in's harness, whose printer data holds a stored table.
class FontSubstitutionTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_plugin.Loaded()); }

    // The plug-in opened in the process itself; its printer handle is what the tests write printer
    // data to and load the table from.
    QvTest::CRendplug m_plugin{QvTest::EPluginSource::InProcess};
};

// The user interface's writer of the substitution table: the table's byte count, then its bytes.
void WriteFontSubstitution(HANDLE printer, const std::u16string& table, DWORD statedSize)
{
    // The stated size is passed apart from the table so that a case can make the two values
    // disagree. The local copy is needed because SetPrinterDataW takes a pointer to bytes it may
    // write.
    DWORD size = statedSize;
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"FontSubTableSize"), REG_DWORD,
                              reinterpret_cast<BYTE*>(&size), sizeof(size)),
              DWORD{ERROR_SUCCESS});
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"FontSubTable"), REG_BINARY,
                              reinterpret_cast<BYTE*>(const_cast<char16_t*>(table.data())),
                              static_cast<DWORD>(table.size() * 2)),
              DWORD{ERROR_SUCCESS});
}

// Flattens a table to "face=substitute;" text, so that a failed comparison prints something
// readable. Expects both strings of a pair to be NUL-terminated; an empty face ends the walk, and
// a null table gives an empty string.
std::u16string Pairs(LPCWSTR table)
{
    std::u16string out;
    for (LPCWSTR at = table; at != nullptr && *at != 0;) {
        const std::u16string face(at);
        const std::u16string substitute(at + face.size() + 1);
        out += face + u"=" + substitute + u";";
        // The 2 skips the NULs behind both strings: "Arial" and "Helvetica" advance 5 + 9 + 2 = 16
        // characters, to the next face.
        at += face.size() + substitute.size() + 2;
    }
    return out;
}

TEST_F(FontSubstitutionTest, ComesFromPrinterDataWhenItsSizeHolds)
{
    // The explicit length keeps the embedded NULs, at which a plain literal would end. The pairs
    // take 16 + 22 characters and the closing NUL makes 39, hence 78 bytes.
    const std::u16string table(u"Arial\0Helvetica\0Times New Roman\0Times\0\0", 39);
    // The pairs expected whenever the stored table is refused: loading then falls back to a built
    // table instead of returning null.
    const std::u16string built = u"QVSans-Regular=Sans;QVSans-Bold=Sans;QVMono-Regular=Mono;";
    // In characters, 40 bytes are 20 and end inside "Times", while 76 bytes are 38 and stop just
    // before the closing NUL. A lone NUL is a valid table without pairs, so it must not bring the
    // fallback.
    const struct
    {
        const char* name;
        std::u16string bytes;
        DWORD stated;
        std::u16string pairs;
    } cases[] = {
        {"whole table", table, 78, u"Arial=Helvetica;Times New Roman=Times;"},
        {"size 0", table, 0, built},
        {"size cuts a pair", table, 40, built},
        {"size misses the final NUL", table, 76, built},
        {"odd size", table, 77, built},
        {"empty table", std::u16string(1, u'\0'), 2, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFontSubstitution(m_plugin.Printer(), c.bytes, c.stated);
        LPWSTR loaded = LoadFontSubstitutionTable(m_plugin.Printer());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(Pairs(loaded), c.pairs);
        GlobalFree(loaded);
    }
    // The last case left an empty table behind, so the full one is stored again for the lookups.
    WriteFontSubstitution(m_plugin.Printer(), table, 78);
    LPWSTR loaded = LoadFontSubstitutionTable(m_plugin.Printer());
    // Checked before the next line builds a string from the pointer, which must not be null.
    ASSERT_NE(FindFontSubstitute(loaded, u"Arial"), nullptr);
    EXPECT_EQ(std::u16string(FindFontSubstitute(loaded, u"Arial")), u"Helvetica");
    EXPECT_EQ(FindFontSubstitute(loaded, u"arial"), nullptr) << "case matters";
    EXPECT_EQ(FindFontSubstitute(loaded, u"Courier"), nullptr);
    GlobalFree(loaded);
}

// The table built from font objects: each name of list 1 with the object's text, one growth step
// after another as far as a long pair needs; a device without fonts gives the final NUL alone.
TEST_F(FontSubstitutionTest, BuiltFromTheDeviceDataFonts)
{
    const std::string longName(700, 'x'); // 1402 bytes: longer than one growth step
    // The short pair after the long one shows that writing goes on at the right place once the
    // buffer has grown.
    const struct
    {
        const char* name;
        std::vector<std::pair<std::vector<std::string>, std::string>> fonts;
        std::u16string pairs;
    } cases[] = {
        {"no fonts", {}, u""},
        {"two names",
         {{{"Arial", "Arial Bold"}, "Helvetica"}},
         u"Arial=Helvetica;Arial Bold=Helvetica;"},
        {"long pair",
         {{{longName}, "Courier"}, {{"Symbol"}, "SymbolPS"}},
         std::u16string(longName.begin(), longName.end()) + u"=Courier;Symbol=SymbolPS;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QvTools::CDdWriter writer;
        writer.Header(QvTools::EDdFile::Ddd).identification = "fonts";
        writer.Header(QvTools::EDdFile::Cdd).identification = "fonts, companion";
        // Font numbers start at 1, and the fonts go into the companion file only, so the builder
        // has to look there to find them.
        for (size_t i = 0; i < c.fonts.size(); ++i) {
            QvTools::DdFontSpec font;
            font.name.text = "Font" + std::to_string(i);
            font.text.text = c.fonts[i].second;
            for (const std::string& face : c.fonts[i].first)
                font.list1.push_back({face});
            writer.AddFont(QvTools::kDdFileCdd, static_cast<uint16_t>(i + 1), font);
        }
        // Both files share folder and base name. Only the .DDD path is given to the open call,
        // which fills in the companion's handle as well.
        const std::u16string path = u"C:\\Plugin\\fonts.DDD";
        auto bytes = [](const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); };
        QvTest::WriteHostFile(path, bytes(writer.Build(QvTools::EDdFile::Ddd)));
        QvTest::WriteHostFile(u"C:\\Plugin\\fonts.cdd", bytes(writer.Build(QvTools::EDdFile::Cdd)));
        DeviceData set;
        ASSERT_EQ(OpenDeviceDataFiles(path.c_str(), &set.ddd, &set.cdd), kDdOk);
        LPWSTR table = BuildFontSubstitutionTable(&set);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(Pairs(table), c.pairs);
        // The caller owns the table and frees it with GlobalFree, here while the files it was
        // built from are still open.
        GlobalFree(table);
        (void)CloseDdFile(&set.cdd);
        (void)CloseDdFile(&set.ddd);
    }
}

} // namespace
