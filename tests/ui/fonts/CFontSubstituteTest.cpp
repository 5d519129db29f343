// Font substitution in both forms over a scripted manager and a font list the test sets: the
// stored table's bytes, loading, saving, the defaults, the font lists and the core's calls.
#include "ui/fonts/CFontSubstitute.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/datamgr/CDataMgr.h"
#include "core/util/CHandleOwner.h"
#include "core/util/PrinterData.h"
#include "tests/ui/caps/CapsTestManager.h"
#include "ui/fonts/FontSubTable.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuFonts.h"
#include "tools/sample/SamplePrinter.h"

namespace {

using Qvpf::FontSubPairs;

// Drives font substitution from both ends: the test scripts what the manager, the font list and
// the core answer, then compares the returned maps, the stored bytes and the logged calls. The
// fixture installs and opens a sample printer, fills the font list and attaches the manager to the
// data manager; after that a test adjusts the manager and calls Make, because the manager's
// settings decide which form is created. Stored and Store read and write the printer's value
// directly, so loading and saving are checked against raw bytes. The table tests need no printer
// and call the build and parse functions alone.
struct CDeviceFont
{
    std::string name;
    std::string display; // empty: none
    // The name the Unidrv table stores on the printer, while the loaded map shows the display
    // name: HELVETICA.XFM in the bytes appears as Helvetica in the map.
    std::string internal;
    // TrueType names this device font may stand in for; the defaults use those that are installed.
    std::list<std::u16string> substitutes;
};

// Device fonts, display names, settings and the core's substitution table as the test sets them;
// every core call is logged.
class CFontManager : public QvTest::CCapsTestManager
{
public:
    std::vector<CDeviceFont> fonts;
    // A std::map keeps the features in name order, so GetFeatureNames lists them the same way on
    // each run and the call log stays comparable.
    std::map<std::string, int32_t> featureTypes;
    std::vector<std::string> calls;
    // GetFontSubstitution hands out a pointer into this string, so it must not be changed while a
    // caller still uses the answer.
    std::u16string coreAnswer;

    HRESULT GetDeviceFontNames(std::vector<std::string>& names) override
    {
        for (const CDeviceFont& font : fonts)
            names.push_back(font.name);
        return S_OK;
    }
    // The pointer refers into the fonts vector and stops being valid when a test replaces or
    // resizes that vector.
    const CDeviceFont* Find(const std::string& name) const
    {
        for (const CDeviceFont& font : fonts)
            if (font.name == name)
                return &font;
        return nullptr;
    }
    HRESULT GetFontSubstitutes(const std::string& name, std::list<std::u16string>& list) override
    {
        const CDeviceFont* font = Find(name);
        if (font == nullptr)
            return E_FAIL;
        list = font->substitutes;
        return S_OK;
    }
    // Every attribute except "DisplayName" answers with the internal name. An empty string fails
    // like an absent attribute, which lets a test take a display name away by clearing it.
    HRESULT GetDeviceFontAttribute(const std::string& name, const std::string& attribute,
                                   std::vector<std::string>& values) override
    {
        const CDeviceFont* font = Find(name);
        const std::string& value = attribute == "DisplayName" ? font->display : font->internal;
        if (font == nullptr || value.empty())
            return E_FAIL;
        values.push_back(value);
        return S_OK;
    }
    // The text given here doubles as a choice: passing it to SetSubstitute removes a font's
    // substitution, so the tests compare against exactly this wording.
    bool GetDisplayNameStr(const std::string& keyword, std::u16string& name) override
    {
        if (keyword != "DontSubstiture")
            return false;
        name = u"Do not substitute";
        return true;
    }
    HRESULT SetCurrentOptionString(const std::string& keyword, const std::string& option) override
    {
        calls.push_back("set " + keyword + "=" + option);
        settings[keyword] = option;
        return S_OK;
    }
    HRESULT GetFeatureNames(std::vector<std::string>& names) override
    {
        for (const auto& [name, type] : featureTypes)
            names.push_back(name);
        return S_OK;
    }
    int32_t GetFeatureTypeStr(const std::string& keyword) override
    {
        const auto found = featureTypes.find(keyword);
        return found != featureTypes.end() ? found->second : 0;
    }
    HRESULT GetFontSubstitution(const WCHAR* trueType, const WCHAR** device) override
    {
        calls.push_back("get " + Narrow(trueType));
        *device = coreAnswer.c_str();
        return S_OK;
    }
    // A null device means that the font gets no substitution, and the log shows it as "(none)" so
    // that it differs from an empty name.
    HRESULT SetFontSubstitution(const WCHAR* trueType, const WCHAR* device) override
    {
        calls.push_back("set " + Narrow(trueType) + " -> " +
                        (device != nullptr ? Narrow(device) : std::string("(none)")));
        return S_OK;
    }
    // Keeps the low byte of each character, which is enough for the ASCII font names used here;
    // other characters would be logged wrongly.
    static std::string Narrow(const WCHAR* text)
    {
        std::string out;
        for (; *text != 0; ++text)
            out.push_back(static_cast<char>(*text));
        return out;
    }
};

QvEmu::CListedFont Face(std::u16string family, std::u16string full, DWORD type = TRUETYPE_FONTTYPE,
                        DWORD flags = 0)
{
    return {std::move(family), std::move(full), u"", type, flags};
}

class FontSubstituteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The Unidrv sample serves both forms. The PostScript test changes the manager's
        // "PluginType" setting and keeps this printer.
        const auto kind = QvSample::ESampleCore::Unidrv;
        ASSERT_EQ(QvSample::InstallSamplePrinter(QvSample::DefaultSamplesDir(),
                                                 QvSample::DefaultModulesDir(), kind),
                  DWORD{ERROR_SUCCESS});
        m_name = QvSample::PrinterNameOf(kind);
        // Writing printer data needs administrative access to the printer, so the handle is opened
        // with full access instead of the default.
        PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(m_name.data(), m_printer.Out(), &access));
        // The two Arial faces share one family, which separates a list of full names (four
        // entries) from a list of families (three). Symbol is a raster font and must appear in
        // neither.
        QvEmu::SetInstalledFonts(std::vector<QvEmu::CListedFont>{
            Face(u"Arial", u"Arial"),
            Face(u"Arial", u"Arial Bold"),
            Face(u"Courier New", u"Courier New"),
            Face(u"Times New Roman", u"Times New Roman"),
            Face(u"Symbol", u"Symbol", RASTER_FONTTYPE),
        });
        // Courier New is claimed by two device fonts, "Not Installed" matches no installed face,
        // and the last display name is far longer than "L.XFM", so a length taken from the
        // internal name would not fit it.
        m_manager.fonts = {
            {"HELV", "Helvetica", "HELVETICA.XFM", {u"Arial", u"Courier New"}},
            {"COUR", "Courier", "COURIER.XFM", {u"Courier New", u"Not Installed"}},
            {"LONG", "A display name longer than its internal one", "L.XFM", {}},
        };
        m_data.SetDeviceModelMgr(&m_manager);
    }

    // The read's result is dropped on purpose: a value that was never written comes back as an
    // empty vector, which the PostScript test relies on.
    std::vector<BYTE> Stored()
    {
        std::vector<BYTE> value;
        (void)Qvpf::GetPrinterDataBinaryVector(m_printer.Get(), u"", u"FontSubTable", value);
        return value;
    }
    // A failed ASSERT leaves just this helper, not the calling test, and needs the void return
    // type.
    void Store(const std::vector<BYTE>& value)
    {
        ASSERT_TRUE(Qvpf::SetPrinterDataBinaryVector(m_printer.Get(), u"", u"FontSubTable", value));
        // A size value that disagrees with the bytes is not believed.
        ASSERT_TRUE(Qvpf::SetPrinterDataDword(m_printer.Get(), u"", u"FontSubTableSize", 4096));
    }
    // The form is chosen at this call, so "PluginType" must be set on the manager beforehand.
    std::unique_ptr<Qvpf::CFontSubstitute> Make()
    {
        return Qvpf::CFontSubstitute::Create(m_data, m_printer.Get());
    }

    std::u16string m_name;
    Qvpf::CPrinterHandle m_printer;
    CFontManager m_manager;
    // Declared last and therefore destroyed first, while the manager and the printer handle still
    // exist.
    Qvpf::CDataMgr m_data;
};

std::vector<BYTE> Bytes(std::u16string_view units)
{
    std::vector<BYTE> out;
    for (char16_t u : units) {
        // Low byte first, as in UTF-16LE: 'A' (0x0041) becomes 0x41, 0x00.
        out.push_back(static_cast<BYTE>(u & 0xFF));
        out.push_back(static_cast<BYTE>(u >> 8));
    }
    return out;
}

// Each name with its NUL, then `tail` as it is.
std::vector<BYTE> Names(std::vector<std::u16string> names, std::u16string tail = {})
{
    std::u16string units;
    for (const std::u16string& name : names)
        units += name + std::u16string(1, u'\0');
    return Bytes(units + tail);
}

TEST(FontSubTableTest, BytesOfAKnownTable)
{
    const FontSubPairs pairs = {{u"Arial", u"HV"}, {u"Cour", u""}};
    // Worked size: "Arial" and "HV" take 2 x 9 = 18 bytes, "Cour" and the empty name 2 x 6 = 12,
    // and the end mark 2, which makes 32.
    const std::vector<BYTE> bytes = Qvpf::BuildFontSubTable(pairs);
    const std::vector<BYTE> expected = {
        'A', 0, 'r', 0, 'i', 0, 'a', 0, 'l', 0, 0, 0, // "Arial"
        'H', 0, 'V', 0, 0,   0,                       // "HV"
        'C', 0, 'o', 0, 'u', 0, 'r', 0, 0,   0,       // "Cour"
        0,   0,                                       // "" (no device font)
        0,   0,                                       // end of the table
    };
    EXPECT_EQ(bytes, expected);
    // 2 x (characters of both names + 2) per pair, plus 2.
    EXPECT_EQ(bytes.size(), 2u * (5 + 2 + 2) + 2u * (4 + 0 + 2) + 2u);
    EXPECT_EQ(Qvpf::ParseFontSubTable(bytes), pairs);
    EXPECT_EQ(Qvpf::BuildFontSubTable({}), (std::vector<BYTE>{0, 0}));
}

TEST(FontSubTableTest, ReadingStopsInsideTheValue)
{
    // Literals with embedded NULs pass their length, since the constructor would otherwise stop at
    // the first NUL: u"A\0B\0" is 4 units, not 1. A pair counts when both of its names end with a
    // NUL inside the value; an unfinished pair is dropped and the earlier ones stay.
    const struct
    {
        const char* name;
        std::vector<BYTE> value;
        FontSubPairs pairs;
    } cases[] = {
        {"empty", {}, {}},
        {"no final NUL", Bytes(std::u16string(u"A\0B\0", 4)), {{u"A", u"B"}}},
        {"cut in the device name", Bytes(std::u16string(u"A\0B\0C\0DE", 8)), {{u"A", u"B"}}},
        {"cut in the TrueType name", Bytes(std::u16string(u"A\0B\0CD", 6)), {{u"A", u"B"}}},
        {"odd last byte",
         [] {
             auto v = Bytes(std::u16string(u"A\0B\0", 4));
             // Nine bytes hold four whole characters; the ninth is half a character and must be
             // ignored, not read past.
             v.push_back('x');
             return v;
         }(),
         {{u"A", u"B"}}},
        {"empty TrueType name ends it", Bytes(std::u16string(u"\0A\0B\0", 5)), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Qvpf::ParseFontSubTable(c.value), c.pairs);
    }
}

TEST_F(FontSubstituteTest, UnidrvTableLoadsMapsAndSavesTheDeviceFontsNames)
{
    // Covers a repeated TrueType name, an internal name no device font has, and a last device name
    // without its NUL, so "Cut" must not reach the map.
    Store(Names({u"Arial", u"HELVETICA.XFM", u"Arial", u"COURIER.XFM", u"Zapf", u"UNKNOWN.XFM",
                 u"Long", u"L.XFM", u"Cut"},
                u"COURI"));
    auto fonts = Make();
    ASSERT_EQ(fonts->LoadTable(), S_OK);
    Qvpf::FontSubstitutionMap table;
    ASSERT_EQ(fonts->GetTable(table), S_OK);
    EXPECT_EQ(table, (Qvpf::FontSubstitutionMap{
                         {u"Arial", u"Helvetica"}, // the first of two wins
                         {u"Long", u"A display name longer than its internal one"},
                         {u"Zapf", u""}, // no device font carries the name
                     }));
    std::u16string device;
    // A font without an entry in the table answers with the do-not-substitute text, not with an
    // error or an empty string.
    EXPECT_EQ(fonts->GetSubstitute(u"Courier New", device), S_OK);
    EXPECT_EQ(device, u"Do not substitute");

    // The do-not-substitute choice takes the font out of the stored table.
    EXPECT_EQ(fonts->SetSubstitute(u"Long", u"Do not substitute"), S_OK);
    EXPECT_EQ(fonts->SetSubstitute(u"Courier New", u"Courier"), S_OK);
    ASSERT_EQ(fonts->SaveTable(), S_OK);
    const std::vector<BYTE> saved = Stored();
    // Entries are written in the map's order with display names turned back into internal ones.
    // Zapf keeps its entry, but UNKNOWN.XFM was lost on loading, so its device name is empty; the
    // last empty name is the end mark.
    EXPECT_EQ(saved, Names({u"Arial", u"HELVETICA.XFM", u"Courier New", u"COURIER.XFM", u"Zapf",
                            u"", u""}));
    // Store left 4096 here, so a matching size proves that saving rewrote it.
    DWORD size = 0;
    ASSERT_TRUE(Qvpf::GetPrinterDataDword(m_printer.Get(), u"", u"FontSubTableSize", size));
    EXPECT_EQ(size, saved.size());
}

TEST_F(FontSubstituteTest, UnidrvDefaultsMapInstalledSubstitutesToTheLaterDeviceFont)
{
    auto fonts = Make();
    std::vector<std::u16string> trueType;
    ASSERT_EQ(fonts->GetTrueTypeFonts(trueType), S_OK);
    // Every TrueType face by its full name, sorted; the raster font is left out.
    EXPECT_EQ(trueType, (std::vector<std::u16string>{u"Arial", u"Arial Bold", u"Courier New",
                                                     u"Times New Roman"}));
    // Courier New is listed by HELV and then by COUR, and the later one wins, giving Courier.
    // Faces that no device font lists get no entry.
    ASSERT_EQ(fonts->SetDefaults(), S_OK);
    Qvpf::FontSubstitutionMap table;
    ASSERT_EQ(fonts->GetTable(table), S_OK);
    EXPECT_EQ(table,
              (Qvpf::FontSubstitutionMap{{u"Arial", u"Helvetica"}, {u"Courier New", u"Courier"}}));
    // No SaveTable call came before this, so a second object finding the same map shows that the
    // defaults were also written to the printer.
    auto reloaded = Make();
    ASSERT_EQ(reloaded->LoadTable(), S_OK);
    Qvpf::FontSubstitutionMap stored;
    ASSERT_EQ(reloaded->GetTable(stored), S_OK);
    EXPECT_EQ(stored, table);

    std::vector<std::u16string> choices;
    ASSERT_EQ(fonts->GetDeviceFontChoices(choices), S_OK);
    // The do-not-substitute text leads, then the display names follow in the manager's order,
    // unsorted.
    EXPECT_EQ(choices,
              (std::vector<std::u16string>{u"Do not substitute", u"Helvetica", u"Courier",
                                           u"A display name longer than its internal one"}));
    // One device font without a display name makes the whole list fail instead of being skipped.
    m_manager.fonts[1].display.clear();
    EXPECT_EQ(fonts->GetDeviceFontChoices(choices), E_FAIL);

    // No TrueType font installed: the list fails and the defaults write nothing.
    QvEmu::SetInstalledFonts(std::vector<QvEmu::CListedFont>{});
    auto bare = Make();
    EXPECT_EQ(bare->GetTrueTypeFonts(trueType), E_FAIL);
}

TEST_F(FontSubstituteTest, PostScriptFormAsksTheCoreAndListsThePrintersDeviceFonts)
{
    m_manager.settings["PluginType"] = "PScript";
    // Minion Pro carries the OpenType flag and is left out of DeviceFonts; the other two come back
    // sorted.
    QvEmu::SetPrinterFonts(m_name,
                           {
                               Face(u"Helvetica", u"Helvetica", DEVICE_FONTTYPE),
                               Face(u"Courier", u"Courier", DEVICE_FONTTYPE),
                               Face(u"Minion", u"Minion Pro", DEVICE_FONTTYPE, NTM_PS_OPENTYPE),
                           });
    // Just CPrinterFeature has type 2 together with a keyword map, so it alone is set again on
    // saving. ADocFeature fails on its type, BPrinterFeature on the absent map.
    m_manager.featureTypes = {{"ADocFeature", 1}, {"BPrinterFeature", 2}, {"CPrinterFeature", 2}};
    m_manager.featureAttributes[{"CPrinterFeature", "*PPDKeywordMap:"}] = "x";
    m_manager.featureAttributes[{"ADocFeature", "*PPDKeywordMap:"}] = "x";
    m_manager.settings["CPrinterFeature"] = "On";
    m_manager.coreAnswer = u"Courier";

    auto fonts = Make();
    auto* ps = dynamic_cast<Qvpf::CFontSubstitutePS*>(fonts.get());
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->DeviceFonts(), (std::vector<std::u16string>{u"Courier", u"Helvetica"}));
    std::vector<std::u16string> trueType;
    ASSERT_EQ(fonts->GetTrueTypeFonts(trueType), S_OK);
    // The families by their face names.
    EXPECT_EQ(trueType,
              (std::vector<std::u16string>{u"Arial", u"Courier New", u"Times New Roman"}));

    std::u16string device;
    EXPECT_EQ(fonts->GetSubstitute(u"Arial", device), S_OK);
    EXPECT_EQ(device, u"Courier");
    EXPECT_EQ(fonts->SetSubstitute(u"Arial", u"Helvetica"), S_OK);
    EXPECT_EQ(fonts->SetSubstitute(u"Courier New", u"Do not substitute"), S_OK);
    EXPECT_EQ(fonts->SaveTable(), S_OK);
    // The whole log is compared, so both the order and the absence of further calls count. The two
    // changes reach the core at once, and saving adds the feature's current value.
    EXPECT_EQ(m_manager.calls,
              (std::vector<std::string>{"get Arial", "set Arial -> Helvetica",
                                        "set Courier New -> (none)", "set CPrinterFeature=On"}));
    // The Unidrv-only operations do nothing.
    EXPECT_EQ(fonts->LoadTable(), S_OK);
    EXPECT_EQ(fonts->SetDefaults(), S_OK);
    // Starts with an entry so that the clearing done by SetTable can be seen.
    Qvpf::FontSubstitutionMap table{{u"a", u"b"}};
    EXPECT_EQ(fonts->SetTable(table), S_OK);
    EXPECT_TRUE(table.empty());
    EXPECT_TRUE(Stored().empty());
}

} // namespace
