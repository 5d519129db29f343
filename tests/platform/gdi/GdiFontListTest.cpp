// The fonts GDI enumerates from the lists a test sets: families and faces on a screen DC, a
// printer's own fonts before the installed TrueType families, and the graphics mode of a DC.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/WinGdi.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuFonts.h"
#include "tests/platform/printcore/RenderTestSupport.h"

namespace {

// Checks which fonts EnumFontFamiliesW reports and in what order, by setting the font lists itself
// and comparing formatted lines with literal ones. Enumerate passes a CSeen to Collect through the
// callback's LPARAM; Collect adds one line per font, and its return value decides whether the
// enumeration goes on. Both tests set kInstalled before opening their DC, and the second also
// gives the probe printer fonts of its own.
struct CSeen
{
    std::vector<std::u16string> faces; // "family/full name/type/flags"
    // Number of faces at which Collect answers zero; -1 never equals a size, so the enumeration
    // runs to its end.
    int stopAfter = -1;
};

int CALLBACK Collect(const LOGFONTW* font, const TEXTMETRICW* metric, DWORD type, LPARAM param)
{
    auto& seen = *reinterpret_cast<CSeen*>(param);
    // The LOGFONTW is the first member of an ENUMLOGFONTW, which is where the full name is kept.
    const auto& full = reinterpret_cast<const ENUMLOGFONTW*>(font)->elfFullName;
    std::u16string line = std::u16string(font->lfFaceName) + u"/" + full + u"/";
    line += type == TRUETYPE_FONTTYPE ? u"TT" : type == DEVICE_FONTTYPE ? u"DEV" : u"RAS";
    if ((reinterpret_cast<const NEWTEXTMETRICW*>(metric)->ntmFlags & NTM_PS_OPENTYPE) != 0)
        line += u"/OT";
    seen.faces.push_back(line);
    // Counted after the push, so a stopAfter of 1 ends at the first face. Any nonzero answer
    // continues; 7 is an unusual one, so a test can recognise it as the result of
    // EnumFontFamiliesW.
    return static_cast<int>(seen.faces.size()) == seen.stopAfter ? 0 : 7;
}

std::vector<std::u16string> Enumerate(HDC dc, const char16_t* family, int stopAfter = -1)
{
    CSeen seen;
    seen.stopAfter = stopAfter;
    (void)EnumFontFamiliesW(dc, family, Collect, reinterpret_cast<LPARAM>(&seen));
    return seen.faces;
}

// Two Arial faces must fold into one family, Courier New's empty full name must come out as its
// family name, and the raster System must be missing from the printer's list.
const std::vector<QvEmu::CListedFont> kInstalled = {
    {u"Arial", u"Arial", u"Regular", TRUETYPE_FONTTYPE, 0},
    {u"Arial", u"Arial Bold", u"Bold", TRUETYPE_FONTTYPE, 0},
    {u"Courier New", u"", u"", TRUETYPE_FONTTYPE, 0},
    {u"System", u"System", u"", RASTER_FONTTYPE, 0},
};

TEST(GdiFontListTest, ScreenDcListsFamiliesThenTheFacesOfOne)
{
    QvEmu::SetInstalledFonts(kInstalled);
    const HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Enumerate(screen, nullptr),
              (std::vector<std::u16string>{u"Arial/Arial/TT", u"Courier New/Courier New/TT",
                                           u"System/System/RAS"}));
    // A family name matches whatever its case, and naming one lists each of its faces.
    EXPECT_EQ(Enumerate(screen, u"ARIAL"),
              (std::vector<std::u16string>{u"Arial/Arial/TT", u"Arial/Arial Bold/TT"}));
    EXPECT_TRUE(Enumerate(screen, u"Missing").empty());
    // A zero answer stops the enumeration, which answers it.
    CSeen seen;
    seen.stopAfter = 1;
    EXPECT_EQ(EnumFontFamiliesW(screen, nullptr, Collect, reinterpret_cast<LPARAM>(&seen)), 0);
    EXPECT_EQ(seen.faces.size(), 1u);
    // Also puts stopAfter back to -1, so this run reaches the last family.
    seen = {};
    EXPECT_EQ(EnumFontFamiliesW(screen, nullptr, Collect, reinterpret_cast<LPARAM>(&seen)), 7);
    ReleaseDC(nullptr, screen);
}

TEST(GdiFontListTest, PrinterContextListsItsFontsBeforeTheInstalledTrueType)
{
    QvTest::InstallProbePrinter();
    QvEmu::SetInstalledFonts(kInstalled);
    QvEmu::SetPrinterFonts(u"probe",
                           {
                               {u"Helvetica", u"", u"", DEVICE_FONTTYPE, 0},
                               {u"Minion", u"Minion Pro", u"", DEVICE_FONTTYPE, NTM_PS_OPENTYPE},
                           });
    const HDC ic = CreateICW(nullptr, QvTest::kProbePrinter, nullptr, nullptr);
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(Enumerate(ic, nullptr),
              (std::vector<std::u16string>{u"Helvetica/Helvetica/DEV", u"Minion/Minion Pro/DEV/OT",
                                           u"Arial/Arial/TT", u"Courier New/Courier New/TT"}));

    // The answer is the mode being replaced, or zero on failure. The rejected 3 changes nothing:
    // the later switch back still reports GM_ADVANCED.
    EXPECT_EQ(SetGraphicsMode(ic, GM_ADVANCED), GM_COMPATIBLE);
    EXPECT_EQ(GetGraphicsMode(ic), GM_ADVANCED);
    EXPECT_EQ(SetGraphicsMode(ic, 3), 0);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
    EXPECT_EQ(SetGraphicsMode(ic, GM_COMPATIBLE), GM_ADVANCED);
    EXPECT_TRUE(DeleteDC(ic));
    EXPECT_EQ(SetGraphicsMode(ic, GM_ADVANCED), 0) << "a deleted DC";

    // A printer that is not installed has no context, list or not.
    QvEmu::SetPrinterFonts(u"Nowhere", {{u"Helvetica", u"", u"", DEVICE_FONTTYPE, 0}});
    EXPECT_EQ(CreateICW(nullptr, u"Nowhere", nullptr, nullptr), nullptr);
}

} // namespace
