// The machine's core driver: helpers over the sample GPD and PPD, the DEVMODE block, conflicts,
// PostScript attributes, the user-interface helper's option lists, failure injection and the
// call record.
#include "platform/emu/EmuPrintCore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"
#include "platform/printcore/internal/GpdReader.h"
#include "platform/printcore/internal/PrintCoreCache.h"
#include "tests/support/TestFiles.h"

namespace {

using QvEmu::CPrintCore;
using QvEmu::EPrintCoreKind;
using QvEmu::EPrintCoreMethod;

// Opens in binary mode so the sample's line ends reach the reader unchanged. A file that can't be
// opened gives an empty string rather than an error here.
std::string Sample(const char* name)
{
    std::ifstream in(QvTest::SourceDir() / "samples" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Picks the sample by kind, GPD text for Unidrv and PPD text for PostScript, and parses it in
// memory with no installed driver. The check is an EXPECT because ASSERT can't be used in a
// function that returns a value; on failure the reader's error text is printed and null is
// returned.
std::shared_ptr<CPrintCore> SampleCore(EPrintCoreKind kind)
{
    std::string error;
    auto core = CPrintCore::FromText(
        kind, Sample(kind == EPrintCoreKind::Unidrv ? "QVVantorC7.gpd" : "QVVantorC7.ppd"), error);
    EXPECT_TRUE(core) << error;
    return core;
}

// Reads a little-endian word a byte at a time, so the offset needs no alignment: bytes 0x34, 0x12
// give 0x1234. There is no range check, so offset + 1 must lie inside the vector.
uint16_t U16At(const std::vector<BYTE>& bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// A core, its default DEVMODE with a private part behind the block, and a helper bound to it.
struct CFixture
{
    // The default private size of 40 puts bytes behind the core's block, so a write past the
    // block's end can be noticed. A size of 0 makes the block end exactly where the buffer ends.
    explicit CFixture(EPrintCoreKind kind, WORD privateSize = 40)
        : core(SampleCore(kind)), devmode(core->DefaultDevmode(privateSize, u"QV Vantor Color 7")),
          helper(core->Helper(Devmode(), Size()))
    {}
    DEVMODEW* Devmode() { return reinterpret_cast<DEVMODEW*>(devmode.data()); }
    DWORD Size() const { return static_cast<DWORD>(devmode.size()); }

    // Leaving out the DEVMODE asks about the one the helper was bound to. A failure comes back as
    // the result code in angle brackets, so a comparison with an option name fails and shows the
    // code in its message.
    std::string Get(const char* feature, const DEVMODEW* other = nullptr, DWORD size = 0)
    {
        PCSTR option = nullptr;
        const HRESULT hr = helper->GetOption(other, size, feature, &option);
        return hr == S_OK && option != nullptr ? option : "<" + std::to_string(hr) + ">";
    }
    // Result code and conflict result of one SetOptions call without a DEVMODE.
    std::pair<HRESULT, DWORD> Set(std::vector<PRINT_FEATURE_OPTION> pairs, BOOL resolve,
                                  DWORD* written = nullptr)
    {
        // 99 is a marker: if SetOptions leaves the conflict result alone, the returned pair shows
        // 99 and matches no expected value.
        DWORD result = 99;
        DWORD count = 0;
        const HRESULT hr =
            helper->SetOptions(nullptr, 0, resolve, pairs.data(), static_cast<DWORD>(pairs.size()),
                               written != nullptr ? written : &count, &result);
        return {hr, result};
    }

    // The order of these three members matters, since C++ initialises them as declared: the core
    // makes the DEVMODE bytes, and the helper is bound to the address of those bytes. Tests may
    // change bytes in place but must not resize the vector, as that could move the storage the
    // helper was given.
    std::shared_ptr<CPrintCore> core;
    std::vector<BYTE> devmode;
    QvEmu::ComOwner<IPrintCoreHelper> helper;
};

TEST(PrintCoreTest, DefaultDevmodeHoldsTheBlockWhereTheSettingsLookForItsSize)
{
    const struct
    {
        EPrintCoreKind kind;
        // Offset, counted from the start of the core's block, of the 16-bit word that holds the
        // block's own size.
        size_t sizeWordOffset;
    } cases[] = {{EPrintCoreKind::Unidrv, 8}, {EPrintCoreKind::PostScript, 114}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sizeWordOffset);
        CFixture f(c.kind, 40);
        const WORD block = f.core->BlockSize();
        // The size word itself has to lie inside the block, with something after it.
        EXPECT_GT(block, c.sizeWordOffset + 2);
        EXPECT_EQ(block % 4, 0);
        ASSERT_EQ(f.devmode.size(), sizeof(DEVMODEW) + block + 40u);
        EXPECT_EQ(f.Devmode()->dmSize, sizeof(DEVMODEW));
        // dmDriverExtra covers both private parts, the core's block and the 40 bytes behind it,
        // while the size word checked next counts the block alone.
        EXPECT_EQ(f.Devmode()->dmDriverExtra, block + 40);
        EXPECT_EQ(U16At(f.devmode, sizeof(DEVMODEW) + c.sizeWordOffset), block);
        // The plug-in's part behind the block is left to the plug-in.
        for (size_t i = sizeof(DEVMODEW) + block; i < f.devmode.size(); ++i)
            EXPECT_EQ(f.devmode[i], 0) << i;

        // Public fields follow the defaults: A4, portrait, colour, one-sided, collated.
        const DEVMODEW& dm = *f.Devmode();
        EXPECT_EQ(std::u16string(dm.dmDeviceName), u"QV Vantor Color 7");
        EXPECT_EQ(dm.dmPaperSize, DMPAPER_A4);
        EXPECT_EQ(std::u16string(dm.dmFormName), u"A4");
        // Lengths are in tenths of a millimetre. A4 as 595 by 842 points gives 595 * 254 / 72 =
        // 2099.03 and 842 * 254 / 72 = 2970.4, hence 2099 and 2970 for the PPD. The GPD's length
        // comes out one tenth shorter, so the expected value depends on the core.
        EXPECT_EQ(dm.dmPaperWidth, 2099);
        EXPECT_EQ(dm.dmPaperLength, c.kind == EPrintCoreKind::Unidrv ? 2969 : 2970);
        EXPECT_EQ(dm.dmOrientation, DMORIENT_PORTRAIT);
        EXPECT_EQ(dm.dmColor, DMCOLOR_COLOR);
        EXPECT_EQ(dm.dmDuplex, DMDUP_SIMPLEX);
        EXPECT_EQ(dm.dmCollate, DMCOLLATE_TRUE);
        EXPECT_EQ(dm.dmPrintQuality, 600);
    }
}

TEST(PrintCoreTest, OptionsRoundTripThroughTheDevmode)
{
    const struct
    {
        EPrintCoreKind kind;
        const char* feature;
        const char* defaultOption;
        const char* option;
    } cases[] = {
        {EPrintCoreKind::Unidrv, "PaperSize", "A4", "LETTER"},
        {EPrintCoreKind::Unidrv, "Duplex", "NONE", "VERTICAL"},
        {EPrintCoreKind::Unidrv, "%MetafileSpooling", "True", "False"},
        {EPrintCoreKind::PostScript, "PageSize", "A4", "CustomPageSize"},
        {EPrintCoreKind::PostScript, "HardDisk", "False", "True"},
        {EPrintCoreKind::PostScript, "%PageOrientation", "Portrait", "Landscape"},
        {EPrintCoreKind::PostScript, "%CustomPageSize", "612 792 0 0 ShortEdge",
         "595 842 0 0 ShortEdge"},
        {EPrintCoreKind::PostScript, "%PSMemory", "8192", "16384"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feature);
        CFixture f(c.kind);
        // Taken before any option is set, so the loop at the end can tell which bytes the call
        // touched.
        const std::vector<BYTE> before = f.devmode;
        EXPECT_EQ(f.Get(c.feature), c.defaultOption);

        DWORD written = 0;
        // Asks for conflict resolution although none is expected; the result must say there was no
        // conflict, not that one was resolved.
        EXPECT_EQ(f.Set({{c.feature, c.option}}, TRUE, &written),
                  std::pair(S_OK, DWORD{SETOPTIONS_RESULT_NO_CONFLICT}));
        EXPECT_EQ(written, 1u);
        EXPECT_EQ(f.Get(c.feature), c.option);
        // The bytes travel: a copy of the DEVMODE read through another helper says the same.
        std::vector<BYTE> copy = f.devmode;
        // This helper has no DEVMODE of its own, so its answer can come only from the copied bytes
        // passed to it.
        auto other = f.core->Helper(nullptr, 0);
        PCSTR option = nullptr;
        ASSERT_EQ(other->GetOption(reinterpret_cast<DEVMODEW*>(copy.data()),
                                   static_cast<DWORD>(copy.size()), c.feature, &option),
                  S_OK);
        EXPECT_STREQ(option, c.option);
        // Only the core's block changed.
        for (size_t i = 0; i < before.size(); ++i) {
            // The block covers the bytes from sizeof(DEVMODEW) up to that plus BlockSize().
            // Everything outside it must be untouched, which includes the public fields: after
            // Duplex is set to VERTICAL, dmDuplex still says one-sided. SetOptions does not keep
            // the two in step.
            if (i < sizeof(DEVMODEW) || i >= sizeof(DEVMODEW) + f.core->BlockSize()) {
                ASSERT_EQ(before[i], f.devmode[i]) << i;
            }
        }
    }
}

// TakePublicFields carries settings the other way, from the public DEVMODE fields into the block.
// A bit in dmFields marks a field as asked for, and the matching feature then moves to an option
// that gives the field's value.
TEST(PrintCoreTest, PublicFieldsAskedForWinOverTheBlock)
{
    const struct
    {
        EPrintCoreKind kind;
        DWORD field;
        // A pointer to member lets one table drive duplex, colour, orientation and collation,
        // which are all SHORT fields.
        SHORT DEVMODEW::*member;
        SHORT value;
        const char* feature;
        const char* option; // after the public field is taken
    } cases[] = {
        {EPrintCoreKind::Unidrv, DM_DUPLEX, &DEVMODEW::dmDuplex, DMDUP_VERTICAL, "Duplex",
         "VERTICAL"},
        {EPrintCoreKind::Unidrv, DM_DUPLEX, &DEVMODEW::dmDuplex, DMDUP_HORIZONTAL, "Duplex",
         "HORIZONTAL"},
        {EPrintCoreKind::Unidrv, DM_COLOR, &DEVMODEW::dmColor, DMCOLOR_MONOCHROME, "ColorMode",
         "MONO"},
        {EPrintCoreKind::Unidrv, DM_ORIENTATION, &DEVMODEW::dmOrientation, DMORIENT_LANDSCAPE,
         "Orientation", "LANDSCAPE_CC90"},
        {EPrintCoreKind::Unidrv, DM_COLLATE, &DEVMODEW::dmCollate, DMCOLLATE_FALSE, "Collate",
         "OFF"},
        {EPrintCoreKind::PostScript, DM_DUPLEX, &DEVMODEW::dmDuplex, DMDUP_HORIZONTAL, "Duplex",
         "DuplexTumble"},
        // Without its dmFields bit the field is not asked for; an unknown value changes nothing.
        {EPrintCoreKind::Unidrv, 0, &DEVMODEW::dmDuplex, DMDUP_VERTICAL, "Duplex", "NONE"},
        {EPrintCoreKind::Unidrv, DM_DUPLEX, &DEVMODEW::dmDuplex, 9, "Duplex", "NONE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.feature) + " " + c.option);
        CFixture f(c.kind);
        DEVMODEW& dm = *f.Devmode();
        // Overwrites the default mask, so the single field of this case is the one asked for and
        // the other public values can't affect the outcome.
        dm.dmFields = c.field;
        dm.*c.member = c.value;
        // Success means the DEVMODE was accepted, not that something changed: the rows with no
        // field bit and with the unknown value 9 return true as well.
        ASSERT_TRUE(f.core->TakePublicFields(f.Devmode(), f.Size()));
        EXPECT_EQ(f.Get(c.feature), c.option);
    }

    // An option that already gives the field's value stays: either landscape is landscape.
    CFixture f(EPrintCoreKind::PostScript);
    // Starts from the less usual landscape option. If the public field were mapped blindly, it
    // would become plain Landscape and the user's finer choice would be lost.
    ASSERT_EQ(f.Set({{"%PageOrientation", "RotatedLandscape"}}, TRUE).first, S_OK);
    f.Devmode()->dmFields = DM_ORIENTATION;
    f.Devmode()->dmOrientation = DMORIENT_LANDSCAPE;
    ASSERT_TRUE(f.core->TakePublicFields(f.Devmode(), f.Size()));
    EXPECT_EQ(f.Get("%PageOrientation"), "RotatedLandscape");
    // Automatic colour is colour: an application's colour request keeps it, monochrome does not.
    for (const SHORT colour : {DMCOLOR_COLOR, DMCOLOR_MONOCHROME}) {
        // A new fixture for each colour, so both requests start from AUTO and the second does not
        // inherit the first one's result.
        CFixture c(EPrintCoreKind::Unidrv);
        ASSERT_EQ(c.Set({{"ColorMode", "AUTO"}}, TRUE).first, S_OK);
        c.Devmode()->dmFields = DM_COLOR;
        c.Devmode()->dmColor = colour;
        ASSERT_TRUE(c.core->TakePublicFields(c.Devmode(), c.Size()));
        EXPECT_EQ(c.Get("ColorMode"), colour == DMCOLOR_COLOR ? "AUTO" : "MONO");
    }
    // A DEVMODE without the core's block is refused.
    DEVMODEW bare{};
    // The structure is otherwise zeroed, so dmDriverExtra is 0 and there is no private part to
    // take the field into. The duplex bit is set so that the refusal can't be mistaken for having
    // nothing to do.
    bare.dmSize = sizeof(DEVMODEW);
    bare.dmFields = DM_DUPLEX;
    EXPECT_FALSE(f.core->TakePublicFields(&bare, sizeof(bare)));
}

TEST(PrintCoreTest, SetOptionsStopsAtTheFirstPairTheCoreDoesNotKnow)
{
    CFixture f(EPrintCoreKind::PostScript);
    // A value the call can't produce for three pairs, so the count checked below must have been
    // written by it.
    DWORD written = 9;
    EXPECT_EQ(
        f.Set({{"Duplex", "DuplexTumble"}, {"MediaType", "Glossy"}, {"Resolution", "1200dpi"}},
              TRUE, &written)
            .first,
        E_INVALIDARG);
    // Pairs are applied in order and the call is not undone on failure. Duplex was written, Glossy
    // was refused, and Resolution after it was not reached, so a caller has to use the count to
    // learn what took effect.
    EXPECT_EQ(written, 1u);
    EXPECT_EQ(f.Get("Duplex"), "DuplexTumble");
    EXPECT_EQ(f.Get("Resolution"), "600dpi");

    // Each row fails on its first and only pair, so the count must fall to 0. For the wide page,
    // the PPD's largest width is 297039 micrometres, which is 842 points, and 5000 is beyond that.
    const struct
    {
        const char* feature;
        const char* option;
    } refused[] = {
        {"NoSuchFeature", "A4"},
        {"%CustomPageSize", "595 842 0 0"},            // four words
        {"%CustomPageSize", "5000 842 0 0 ShortEdge"}, // wider than the PPD allows
        {"%CustomPageSize", "595 842 0 0 Sideways"},
        {"%PSMemory", "lots"},
        {"PageSize", nullptr},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.feature);
        EXPECT_EQ(f.Set({{r.feature, r.option}}, FALSE, &written).first, E_INVALIDARG);
        EXPECT_EQ(written, 0u);
    }
    // The three refused sizes left the stored one as it was; a value is not partly taken before
    // its last word has been checked.
    EXPECT_EQ(f.Get("%CustomPageSize"), "612 792 0 0 ShortEdge");
    EXPECT_EQ(f.Get("NoSuchFeature"), "<" + std::to_string(E_INVALIDARG) + ">");
}

TEST(PrintCoreTest, ResolvesConflictsFromTheFileConstraints)
{
    // Unidrv: a transparency forbids two-sided printing (*Constraints:) and the trays
    // (*InvalidCombination:); the feature not being set moves to its default.
    {
        CFixture f(EPrintCoreKind::Unidrv);
        // Both settings are legal together while the medium is still the default; they clash only
        // once the transparency is chosen.
        ASSERT_EQ(f.Set({{"Duplex", "VERTICAL"}, {"InputBin", "UPPER"}}, TRUE).first, S_OK);
        // One new pair can displace several older choices: VERTICAL falls back to NONE and UPPER
        // to AUTO in the same call.
        EXPECT_EQ(f.Set({{"MediaType", "TRANSPARENCY"}}, TRUE),
                  std::pair(S_OK, DWORD{SETOPTIONS_RESULT_CONFLICT_RESOLVED}));
        EXPECT_EQ(f.Get("MediaType"), "TRANSPARENCY");
        EXPECT_EQ(f.Get("Duplex"), "NONE");
        EXPECT_EQ(f.Get("InputBin"), "AUTO");
    }
    // Without the flag the conflict stays and is reported.
    {
        CFixture f(EPrintCoreKind::Unidrv);
        ASSERT_EQ(f.Set({{"Duplex", "VERTICAL"}}, TRUE).first, S_OK);
        // A remaining conflict still returns S_OK, so a caller that looks at the HRESULT alone
        // does not learn about it and must read the conflict result.
        EXPECT_EQ(f.Set({{"MediaType", "TRANSPARENCY"}}, FALSE),
                  std::pair(S_OK, DWORD{SETOPTIONS_RESULT_CONFLICT_REMAINED}));
        EXPECT_EQ(f.Get("Duplex"), "VERTICAL");
    }
    // Pairs set in the same call are never changed, so their own conflict remains.
    {
        CFixture f(EPrintCoreKind::Unidrv);
        // Resolution is asked for, yet both sides of the conflict were named by the caller, which
        // leaves nothing the core may move.
        EXPECT_EQ(f.Set({{"Duplex", "HORIZONTAL"}, {"PaperSize", "A6"}}, TRUE),
                  std::pair(S_OK, DWORD{SETOPTIONS_RESULT_CONFLICT_REMAINED}));
        EXPECT_EQ(f.Get("Duplex"), "HORIZONTAL");
    }
    // PostScript: *UIConstraints: with an open option, and a chain through an installable
    // option (no optional trays forbid tray 3).
    {
        CFixture f(EPrintCoreKind::PostScript);
        ASSERT_EQ(f.Set({{"Duplex", "DuplexTumble"}}, TRUE).first, S_OK);
        EXPECT_EQ(f.Set({{"PageSize", "A6"}}, TRUE),
                  std::pair(S_OK, DWORD{SETOPTIONS_RESULT_CONFLICT_RESOLVED}));
        EXPECT_EQ(f.Get("Duplex"), "None");

        // Here the default can't be the way out, because OptionalTrays starts as None and None is
        // what forbids the tray. The core moves it to another option that allows Tray3, namely
        // Tray2And3.
        EXPECT_EQ(f.Set({{"InputSlot", "Tray3"}}, TRUE),
                  std::pair(S_OK, DWORD{SETOPTIONS_RESULT_CONFLICT_RESOLVED}));
        EXPECT_EQ(f.Get("OptionalTrays"), "Tray2And3");
    }
}

TEST(PrintCoreTest, ExplainsConstrainedOptions)
{
    CFixture f(EPrintCoreKind::PostScript);
    // Sets up one constraint beyond those the defaults already bring, so the answers below mix a
    // chosen option with a default one.
    ASSERT_EQ(f.Set({{"MediaType", "Transparency"}}, TRUE).first, S_OK);

    const PCSTR* options = nullptr;
    DWORD count = 0;
    // Lists the options of Duplex that the current selections forbid. None is missing from the
    // list since it goes with a transparency.
    ASSERT_EQ(f.helper->EnumConstrainedOptions(nullptr, 0, "Duplex", &options, &count), S_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_STREQ(options[0], "DuplexNoTumble");
    EXPECT_STREQ(options[1], "DuplexTumble");

    const PRINT_FEATURE_OPTION* reasons = nullptr;
    // Each reason is a currently selected feature and option that rules out the one asked about.
    // Asking changes no selection.
    ASSERT_EQ(f.helper->WhyConstrained(nullptr, 0, "InputSlot", "Tray2", &reasons, &count), S_OK);
    ASSERT_EQ(count, 2u); // the transparency and the missing optional trays
    EXPECT_STREQ(reasons[0].pszFeature, "MediaType");
    EXPECT_STREQ(reasons[0].pszOption, "Transparency");
    EXPECT_STREQ(reasons[1].pszFeature, "OptionalTrays");
    EXPECT_STREQ(reasons[1].pszOption, "None");
    // An option with nothing against it is a success with an empty list. Both outputs still hold
    // the previous answer at this point, so the call has to reset them.
    ASSERT_EQ(f.helper->WhyConstrained(nullptr, 0, "InputSlot", "ManualFeed", &reasons, &count),
              S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(reasons, nullptr);
}

TEST(PrintCoreTest, EnumeratesFeaturesAndOptions)
{
    CFixture f(EPrintCoreKind::PostScript);
    const PCSTR* names = nullptr;
    DWORD count = 0;
    ASSERT_EQ(f.helper->EnumFeatures(&names, &count), S_OK);
    // Copied into strings at once, because names and count are reused for the next list.
    std::vector<std::string> features(names, names + count);
    EXPECT_EQ(features.front(), "HardDisk");
    EXPECT_NE(std::find(features.begin(), features.end(), "%PagePerSheet"), features.end());

    ASSERT_EQ(f.helper->EnumOptions("PageSize", &names, &count), S_OK);
    EXPECT_EQ(
        std::vector<std::string>(names, names + count),
        (std::vector<std::string>{"Letter", "Legal", "A3", "A4", "A5", "A6", "CustomPageSize"}));
    // The two errors differ: E_NOTIMPL means the feature exists but has no list of options, as its
    // value is free text such as a page size, while E_INVALIDARG means there is no such feature.
    EXPECT_EQ(f.helper->EnumOptions("%CustomPageSize", &names, &count), E_NOTIMPL);
    EXPECT_EQ(f.helper->EnumOptions("Nope", &names, &count), E_INVALIDARG);
    // A failed call clears its outputs, so the caller is not left with the pointer and count of
    // the page size list.
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(count, 0u);
}

TEST(PrintCoreTest, PostScriptAttributesPointIntoTheCore)
{
    CFixture f(EPrintCoreKind::PostScript);
    auto ps = f.core->HelperPS(f.Devmode(), f.Size());
    DWORD type = 0;
    PBYTE data = nullptr;
    DWORD size = 0;

    ASSERT_EQ(ps->GetFeatureAttribute("HardDisk", "OpenGroupType", &type, &data, &size), S_OK);
    EXPECT_EQ(type, kADT_ASCII);
    EXPECT_STREQ(reinterpret_cast<const char*>(data), "InstallableOptions");
    // Sizes are in bytes and include the terminator: InstallableOptions has 18 letters, plus one.
    EXPECT_EQ(size, 19u);
    ASSERT_EQ(ps->GetFeatureAttribute("PageSize", "OpenGroupType", &type, &data, &size), S_OK);
    // A feature outside any group still succeeds; its answer is an empty string, whose single byte
    // is the terminator.
    EXPECT_EQ(size, 1u);
    ASSERT_EQ(ps->GetFeatureAttribute("Duplex", "DefaultOption", &type, &data, &size), S_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(data), "None");
    ASSERT_EQ(ps->GetFeatureAttribute("InputSlot", "DisplayName", &type, &data, &size), S_OK);
    EXPECT_EQ(type, kADT_UNICODE);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data)), u"Paper Source");
    // Unicode sizes are in bytes too: 12 characters and a terminator make 13, at 2 bytes each 26.
    EXPECT_EQ(size, 26u);
    // The feature can be read and set through the helper, as the round trip test does, but it has
    // no display name to give here.
    EXPECT_EQ(ps->GetFeatureAttribute("%PageOrientation", "DisplayName", &type, &data, &size),
              E_INVALIDARG);

    ASSERT_EQ(ps->GetOptionAttribute("PageSize", "A4", "PaperDimension", &type, &data, &size),
              S_OK);
    ASSERT_EQ(type, kADT_SIZE);
    ASSERT_EQ(size, sizeof(SIZE));
    SIZE paper{};
    // The data arrives as a plain byte pointer, so it is copied into a typed object instead of
    // being read through a cast, which would rely on its alignment.
    std::memcpy(&paper, data, sizeof paper);
    // Micrometres from points: 595 * 25400 / 72 = 209902.8, rounded to 209903, and 842 points give
    // 297038.9, rounded to 297039.
    EXPECT_EQ(paper.cx, 209903);
    EXPECT_EQ(paper.cy, 297039);
    ASSERT_EQ(ps->GetOptionAttribute("PageSize", "A4", "ImageableArea", &type, &data, &size), S_OK);
    ASSERT_EQ(type, kADT_RECT);
    RECT area{};
    std::memcpy(&area, data, sizeof area);
    // The rectangle keeps the PostScript direction, with the origin at the bottom left, so top is
    // larger than bottom. The margins are 12 points, or 4233 micrometres; the top edge is 842 - 12
    // = 830 points, or 292806, and the right edge 595 - 12 = 583 points, or 205669.
    EXPECT_EQ(area.left, 4233);
    EXPECT_EQ(area.top, 292806);
    EXPECT_EQ(area.right, 205669);
    EXPECT_EQ(area.bottom, 4233);
    ASSERT_EQ(ps->GetOptionAttribute("PageSize", "CustomPageSize", "ParamCustomPageSize", &type,
                                     &data, &size),
              S_OK);
    ASSERT_EQ(type, kADT_CUSTOMSIZEPARAMS);
    // The attribute is an array with one entry for each custom size parameter; the copy below
    // takes the first entry, the width.
    ASSERT_EQ(size, sizeof(CUSTOMSIZEPARAM) * CUSTOMPARAM_MAX);
    CUSTOMSIZEPARAM width{};
    std::memcpy(&width, data, sizeof width);
    // The limits are converted like the paper sizes: 255 points become 89958 and 842 points become
    // 297039.
    EXPECT_EQ(width.lMinVal, 89958);
    EXPECT_EQ(width.lMaxVal, 297039);
    ASSERT_EQ(
        ps->GetOptionAttribute("PageSize", "CustomPageSize", "HWMargins", &type, &data, &size),
        S_OK);
    EXPECT_EQ(type, kADT_RECT);
    ASSERT_EQ(ps->GetOptionAttribute("Duplex", "DuplexTumble", "DisplayName", &type, &data, &size),
              S_OK);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data)), u"Short Edge");
    ASSERT_EQ(ps->GetBaseAttribute("LanguageLevel", &type, &data, &size), S_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(data), "3");
    EXPECT_EQ(size, 2u);

    // The rows are an unknown attribute, an unknown option, an attribute that does not apply to
    // the feature, and no attribute name at all.
    const struct
    {
        const char* feature;
        const char* option;
        const char* attribute;
    } refused[] = {
        {"PageSize", "A4", "Colour"},
        {"PageSize", "A9", "DisplayName"},
        {"Duplex", "None", "PaperDimension"},
        {"PageSize", "A4", nullptr},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.option);
        // Points data at something before each call, so the null seen afterwards shows that the
        // refused call cleared it.
        data = reinterpret_cast<PBYTE>(&type);
        EXPECT_EQ(ps->GetOptionAttribute(r.feature, r.option, r.attribute, &type, &data, &size),
                  E_INVALIDARG);
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size, 0u);
    }
    EXPECT_EQ(ps->GetBaseAttribute("NoSuchKeyword", &type, &data, &size), E_INVALIDARG);
    EXPECT_EQ(ps->GetBaseAttribute("LanguageLevel", &type, nullptr, &size), E_INVALIDARG);
}

TEST(PrintCoreTest, RefusesDevmodesWithoutItsBlock)
{
    // No private part, so the buffer ends with the core's block and a size one byte smaller
    // already cuts into it.
    CFixture f(EPrintCoreKind::Unidrv, 0);
    const DWORD full = f.Size();
    // Runs one bad DEVMODE through both a read and a write. The bytes are taken by value, so each
    // case works on its own copy; the read must clear the option pointer and the write must leave
    // the copy as it was.
    const auto expectRefused = [&](std::vector<BYTE> bytes, DWORD size, const char* why) {
        SCOPED_TRACE(why);
        PCSTR option = "x";
        EXPECT_EQ(
            f.helper->GetOption(reinterpret_cast<DEVMODEW*>(bytes.data()), size, "Duplex", &option),
            E_INVALIDARG);
        EXPECT_EQ(option, nullptr);
        const PRINT_FEATURE_OPTION pair{"Duplex", "VERTICAL"};
        const std::vector<BYTE> before = bytes;
        EXPECT_EQ(f.helper->SetOptions(reinterpret_cast<DEVMODEW*>(bytes.data()), size, TRUE, &pair,
                                       1, nullptr, nullptr),
                  E_INVALIDARG);
        EXPECT_EQ(bytes, before);
    };
    expectRefused(f.devmode, full - 1, "size short of the block");
    expectRefused(f.devmode, 40, "size short of the public part");
    std::vector<BYTE> foreign = f.devmode;
    // Flipping every bit of the block's first byte is certain to change it, so the block's opening
    // no longer matches what this core writes.
    foreign[sizeof(DEVMODEW)] ^= 0xFF;
    expectRefused(foreign, full, "another core's block");
    std::vector<BYTE> small = f.devmode;
    // Writes 4 into the little-endian dmDriverExtra, low byte first. The buffer and the passed
    // size stay full, so the refusal has to come from the DEVMODE's own claim about its private
    // part.
    small[offsetof(DEVMODEW, dmDriverExtra)] = 4;
    small[offsetof(DEVMODEW, dmDriverExtra) + 1] = 0;
    expectRefused(small, full, "driver extra short of the block");
    // The PostScript core's block is not the Unidrv core's.
    CFixture ps(EPrintCoreKind::PostScript, 0);
    expectRefused(ps.devmode, ps.Size(), "PostScript block");

    // A helper bound to nothing answers only calls with a DEVMODE.
    auto unbound = f.core->Helper(nullptr, 0);
    PCSTR option = nullptr;
    // With neither a bound DEVMODE nor one in the call there is nothing to read; passing one in
    // the next call is enough to get an answer.
    EXPECT_EQ(unbound->GetOption(nullptr, 0, "Duplex", &option), E_INVALIDARG);
    EXPECT_EQ(unbound->GetOption(f.Devmode(), full, "Duplex", &option), S_OK);

    // A damaged selection reads as the default.
    ASSERT_EQ(f.Set({{"Duplex", "VERTICAL"}}, TRUE).first, S_OK);
    // The selections are 16-bit words that start 16 bytes into the block, in the GPD's feature
    // order. Index 3 gives 16 + 2 * 3 = 22. Adding a feature ahead of Duplex in the sample would
    // move this offset.
    const size_t duplex = sizeof(DEVMODEW) + 16 + 2 * 3; // fourth feature of the GPD
    // Duplex was set to VERTICAL just before, so reading NONE shows the fallback to the default
    // and not the stored choice.
    f.devmode[duplex] = 0x77;
    EXPECT_EQ(f.Get("Duplex"), "NONE");
}

TEST(PrintCoreTest, FontSubstitutionTableStartsFromTheGpd)
{
    CFixture f(EPrintCoreKind::Unidrv);
    PCWSTR device = nullptr;
    ASSERT_EQ(f.helper->GetFontSubstitution(u"arial", &device), S_OK);
    EXPECT_EQ(std::u16string(device), u"Helvetica");
    // A font without a substitute gives S_FALSE, which counts as success for SUCCEEDED, so callers
    // must compare with S_OK or check the pointer for null.
    EXPECT_EQ(f.helper->GetFontSubstitution(u"Wingdings", &device), S_FALSE);
    EXPECT_EQ(device, nullptr);

    ASSERT_EQ(f.helper->SetFontSubstitution(u"Wingdings", u"Symbol"), S_OK);
    auto other = f.core->Helper(nullptr, 0); // the table is the core's, not the helper's
    ASSERT_EQ(other->GetFontSubstitution(u"Wingdings", &device), S_OK);
    EXPECT_EQ(std::u16string(device), u"Symbol");
    // A null device font removes the entry, including one that came from the GPD, whereas an empty
    // font name is refused.
    ASSERT_EQ(f.helper->SetFontSubstitution(u"Arial", nullptr), S_OK);
    EXPECT_EQ(f.helper->GetFontSubstitution(u"Arial", &device), S_FALSE);
    EXPECT_EQ(f.helper->SetFontSubstitution(u"", u"Symbol"), E_INVALIDARG);

    // Starts as a non-null pointer so that the failed creation can be seen to clear it.
    void* object = &device;
    EXPECT_EQ(f.helper->CreateInstanceOfMSXMLObject(GUID_NULL, nullptr, CLSCTX_INPROC_SERVER,
                                                    IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
}

TEST(PrintCoreTest, InjectedFailuresAndTheCallRecord)
{
    CFixture f(EPrintCoreKind::PostScript);
    // Empties the record so that the indexes used below count from this point.
    f.core->ClearCalls();
    // The last argument limits the failure to one call. The next line leaves it out, and that
    // failure stays until ClearFailures.
    f.core->FailCalls(EPrintCoreMethod::GetOption, PRINTCORE_E_ACCESS_VIOLATION, 1);
    f.core->FailCalls(EPrintCoreMethod::SetOptions, E_OUTOFMEMORY);

    PCSTR option = "stale";
    EXPECT_EQ(f.helper->GetOption(nullptr, 0, "Duplex", &option), PRINTCORE_E_ACCESS_VIOLATION);
    EXPECT_EQ(option, nullptr);
    // Passes the DEVMODE explicitly although the helper is bound to the same bytes, which is what
    // sets withDevmode in the second record.
    EXPECT_EQ(f.Get("Duplex", f.Devmode(), f.Size()), "None"); // the one failure is used up
    const std::vector<BYTE> before = f.devmode;
    EXPECT_EQ(f.Set({{"Duplex", "DuplexTumble"}}, TRUE).first, E_OUTOFMEMORY);
    EXPECT_EQ(f.Set({{"Duplex", "DuplexTumble"}}, TRUE).first, E_OUTOFMEMORY); // until cleared
    // An injected failure acts before any work is done, so both failed calls left the bytes alone.
    EXPECT_EQ(f.devmode, before);
    f.core->ClearFailures();
    EXPECT_EQ(f.Set({{"Duplex", "DuplexTumble"}}, FALSE).first, S_OK);

    const auto calls = f.core->Calls();
    // Two reads and three writes: failed and successful reads, two failed writes, and the write
    // after clearing. Calls that were made to fail are recorded with the code they returned.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].method, EPrintCoreMethod::GetOption);
    EXPECT_EQ(calls[0].result, PRINTCORE_E_ACCESS_VIOLATION);
    EXPECT_FALSE(calls[0].withDevmode);
    EXPECT_EQ(calls[0].arguments, std::vector<std::string>{"Duplex"});
    EXPECT_TRUE(calls[1].withDevmode);
    EXPECT_EQ(calls[1].result, S_OK);
    EXPECT_EQ(calls[4].method, EPrintCoreMethod::SetOptions);
    EXPECT_EQ(calls[4].resolveConflicts, FALSE);
    // Pairs are recorded flat, the feature followed by its option, so a call with two pairs would
    // give four strings.
    EXPECT_EQ(calls[4].arguments, (std::vector<std::string>{"Duplex", "DuplexTumble"}));
    EXPECT_EQ(calls[4].result, S_OK);
}

TEST(PrintCoreTest, HelpersAnswerTheirOwnInterfaces)
{
    auto unidrv = SampleCore(EPrintCoreKind::Unidrv);
    auto ps = SampleCore(EPrintCoreKind::PostScript);
    // Asking a core for the other kind's helper gives null and not a helper that fails later.
    EXPECT_EQ(unidrv->HelperPS(nullptr, 0), nullptr);
    EXPECT_EQ(ps->HelperUni(nullptr, 0), nullptr);

    auto helper = unidrv->HelperUni(nullptr, 0);
    void* object = nullptr;
    EXPECT_EQ(helper->QueryInterface(IID_IPrintCoreHelperPS, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(helper->QueryInterface(IID_IPrintCoreHelper, &object), S_OK);
    EXPECT_EQ(object, static_cast<IPrintCoreHelper*>(helper.get()));
    // QueryInterface added a reference, so releasing it must leave one, the reference that the
    // local owner holds.
    EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 1u);
    // The helper is a temporary that lets go of its reference when the statement ends. From then
    // on the pointer in object is the one thing keeping it alive.
    ASSERT_EQ(ps->HelperPS(nullptr, 0)->QueryInterface(IID_IPrintCoreHelperPS, &object), S_OK);
    // The core outlives its last handle through the helper.
    ps.reset();
    auto* psHelper = static_cast<IPrintCoreHelperPS*>(object);
    const PCSTR* names = nullptr;
    DWORD count = 0;
    EXPECT_EQ(psHelper->EnumFeatures(&names, &count), S_OK);
    // Zero shows that this was the last reference, so neither the temporary nor the core still
    // holds the helper.
    EXPECT_EQ(psHelper->Release(), 0u);
}

TEST(PrintCoreTest, OpensTheCoreOfAnInstalledDriver)
{
    const auto samples = QvTest::SourceDir() / "samples";
    const struct
    {
        const char16_t* driverPath;
        EPrintCoreKind kind;
        const char* feature;
    } cases[] = {{u"unidrv.dll", EPrintCoreKind::Unidrv, "PaperSize"},
                 {u"PSCRIPT5.DLL", EPrintCoreKind::PostScript, "PageSize"}};
    // Chooses the name suffix, so the two rounds install drivers and printers with different names
    // on the same machine.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feature);
        const std::u16string suffix = n++ == 0 ? u"U" : u"P";
        QvEmu::CDriverSpec driver;
        driver.name = u"Core Test " + suffix;
        // Both descriptions are installed for both drivers, and the data file is neither of them.
        // The core must therefore be chosen by the driver path, and its description found among
        // the driver's files.
        driver.filesToCopy = {samples / "QVVantorC7.gpd", samples / "QVVantorC7.ppd",
                              samples / "QVVantorC7.dxd"};
        driver.driverPath = c.driverPath;
        driver.dataFile = u"QVVantorC7.dxd";
        driver.dependentFiles = {u"QVVantorC7.dxd", u"QVVantorC7.gpd", u"QVVantorC7.ppd"};
        ASSERT_EQ(QvEmu::InstallDriver(driver), ERROR_SUCCESS);
        QvEmu::CPrinterSpec spec;
        spec.name = u"Core Printer " + suffix;
        spec.driverName = driver.name;
        spec.port = u"LPT1:";
        ASSERT_EQ(QvEmu::AddPrinter(spec), ERROR_SUCCESS);

        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterW(spec.name.data(), &printer, nullptr));
        std::string error;
        const auto core = CPrintCore::Open(printer, error);
        // The handle is closed before the core is used, so the core must have read what it needs
        // while opening.
        ClosePrinter(printer);
        ASSERT_TRUE(core) << error;
        EXPECT_EQ(core->Kind(), c.kind);
        std::vector<BYTE> devmode = core->DefaultDevmode(0);
        PCSTR option = nullptr;
        // The helper is a temporary, gone by the next statement, while the option text is still
        // compared after that; the string must not belong to the helper.
        EXPECT_EQ(core->Helper(reinterpret_cast<DEVMODEW*>(devmode.data()),
                               static_cast<DWORD>(devmode.size()))
                      ->GetOption(nullptr, 0, c.feature, &option),
                  S_OK);
        EXPECT_STREQ(option, "A4");
    }

    // A driver of another core, or without its description file, gives no core.
    QvEmu::CDriverSpec other;
    other.name = u"Core Test Other";
    // Lower case here and upper case in the table above: both are taken as the PostScript driver,
    // as the error about a missing PPD shows.
    other.driverPath = u"pscript5.dll";
    other.filesToCopy = {samples / "QVVantorC7.gpd"};
    other.dependentFiles = {u"QVVantorC7.gpd"};
    ASSERT_EQ(QvEmu::InstallDriver(other), ERROR_SUCCESS);
    QvEmu::CPrinterSpec spec;
    spec.name = u"Core Printer Other";
    spec.driverName = other.name;
    spec.port = u"LPT1:";
    ASSERT_EQ(QvEmu::AddPrinter(spec), ERROR_SUCCESS);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(spec.name.data(), &printer, nullptr));
    std::string error;
    // A GPD is present but is no substitute for the PPD. Failure is a null core plus an error
    // text, and the printer handle is still the caller's to close.
    EXPECT_EQ(CPrintCore::Open(printer, error), nullptr);
    EXPECT_NE(error.find("no ppd file"), std::string::npos) << error;
    ClosePrinter(printer);
}

// An installed GPD is parsed once and its parse kept for the next open, until the file or a file
// it includes reads differently; a damaged entry is no entry.
TEST(PrintCoreTest, AnInstalledGpdIsParsedAgainWhenItOrAnIncludedFileChanges)
{
    // The sources live apart from the driver folder, because installing copies them; later edits
    // have to go to the installed copies to be noticed.
    const auto setup = QvEmu::MachineRoot() / "gpd-setup";
    std::filesystem::create_directories(setup);
    // Builds a feature whose two versions differ only in the default. ONE and TWO are equally
    // long, so an edit does not change the file's size and a check of the size alone would miss
    // it.
    auto feature = [](const std::string& name, const std::string& defaultOption) {
        return "*Feature: " + name + "\n{\n    *DefaultOption: " + defaultOption +
               "\n    *Option: ONE\n    {\n    }\n    *Option: TWO\n    {\n    }\n}\n";
    };
    auto write = [](const std::filesystem::path& file, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed by the end of the statement
        // and the next open sees the whole text.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    };
    write(setup / "cached.gpd", feature("Main", "ONE") + "*Include: \"part.gpi\"\n");
    write(setup / "part.gpi", feature("Part", "ONE"));
    QvEmu::CDriverSpec driver;
    driver.name = u"Cached Core";
    driver.filesToCopy = {setup / "cached.gpd", setup / "part.gpi"};
    driver.driverPath = u"unidrv.dll";
    driver.dataFile = u"cached.gpd";
    ASSERT_EQ(QvEmu::InstallDriver(driver), ERROR_SUCCESS);
    ASSERT_EQ(QvEmu::AddPrinter({.name = u"Cached", .driverName = driver.name, .port = u"LPT1:"}),
              ERROR_SUCCESS);
    const auto folder = QvEmu::MachineRoot() / "drive_c/Windows/System32/spool/drivers/x64/3";
    const auto cacheFile = QvPlatform::CoreCacheFileOf(folder / "cached.gpd");

    // The defaults of both features, as a freshly opened core answers them.
    auto defaults = [] {
        HANDLE printer = nullptr;
        EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Cached"), &printer, nullptr));
        std::string error;
        const auto core = CPrintCore::Open(printer, error);
        ClosePrinter(printer);
        // Returns the error in brackets in place of the defaults, so a failed open shows up in the
        // comparison with its reason.
        if (!core)
            return "<" + error + ">";
        std::vector<BYTE> devmode = core->DefaultDevmode(0);
        auto helper = core->Helper(reinterpret_cast<DEVMODEW*>(devmode.data()),
                                   static_cast<DWORD>(devmode.size()));
        std::string both;
        for (const char* name : {"Main", "Part"}) {
            PCSTR option = nullptr;
            both += helper->GetOption(nullptr, 0, name, &option) == S_OK ? option : "?";
            both += ' ';
        }
        return both;
    };
    EXPECT_EQ(defaults(), "ONE ONE ");
    EXPECT_TRUE(std::filesystem::exists(cacheFile)) << "the parse is kept";
    EXPECT_EQ(defaults(), "ONE ONE ") << "the kept parse answers";

    // The edits build on one another, as the files are not put back in between: Part becomes TWO,
    // then Main does too, then Part returns to ONE.
    const struct
    {
        const char* file;
        std::string text;
        const char* expected;
    } changes[] = {
        {"part.gpi", feature("Part", "TWO"), "ONE TWO "},
        {"cached.gpd", feature("Main", "TWO") + "*Include: \"part.gpi\"\n", "TWO TWO "},
        {"part.gpi", feature("Part", "ONE"), "TWO ONE "},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.file);
        write(folder / change.file, change.text);
        EXPECT_EQ(defaults(), change.expected);
        // The first open has to notice the edit; the second asks again with nothing changed, so it
        // must not fall back to an answer from before the edit.
        EXPECT_EQ(defaults(), change.expected);
    }

    // Read after the last edit, so this entry matches the files as they now stand. The variants
    // cut from it are wrong only because of their length.
    const std::string kept = [&] {
        std::ifstream in(cacheFile, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    for (const std::string& damaged :
         {std::string("QVPFGPDC garbage"), kept.substr(0, kept.size() / 2), kept + "x"}) {
        write(cacheFile, damaged);
        // The files still say TWO ONE, so a damaged entry must neither make the open fail nor
        // alter the answer.
        EXPECT_EQ(defaults(), "TWO ONE ");
    }
}

// An entry's bytes read back as what was written, and nothing shorter, longer or for another
// file reads at all.
TEST(PrintCoreTest, CachedGpdEntriesRoundTripAndRefuseEveryTruncation)
{
    std::string error;
    auto parts = QvPlatform::ReadGpdParts(Sample("QVVantorC7.gpd"), "QVVantorC7.gpd", {}, error);
    ASSERT_TRUE(parts) << error;
    const std::vector<QvPlatform::CCoreSourceFile> sources = {{"", 10, 0x1234},
                                                              {"part.gpi", 20, 0x5678}};
    const std::string bytes = QvPlatform::SerializeCoreCache("/m/a.gpd", sources, *parts);
    ASSERT_FALSE(bytes.empty());
    const auto entry = QvPlatform::ParseCoreCache(bytes, "/m/a.gpd");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->sources, sources);
    // Serialising the parsed entry again and comparing the bytes checks the parts as a whole,
    // without comparing their members one by one.
    EXPECT_EQ(QvPlatform::SerializeCoreCache("/m/a.gpd", entry->sources, entry->parts), bytes);
    // The path is part of what is checked, so an entry stored for one GPD is not accepted for
    // another.
    EXPECT_FALSE(QvPlatform::ParseCoreCache(bytes, "/m/b.gpd"));
    // Appends a character, not a string: adding the literal "\0" would append nothing, and the
    // test would pass the unchanged bytes.
    EXPECT_FALSE(QvPlatform::ParseCoreCache(bytes + '\0', "/m/a.gpd"));
    // Tries each proper prefix, from the empty one to the one a single byte short, and stops at
    // the first that is accepted.
    for (size_t length = 0; length < bytes.size(); ++length)
        ASSERT_FALSE(QvPlatform::ParseCoreCache(bytes.substr(0, length), "/m/a.gpd")) << length;
}

// A constraint member is an option the entry's own feature has: one past its options, or a
// feature past the entry's, makes the entry none.
TEST(PrintCoreTest, CachedGpdEntryNamingAnOptionItLacksIsNoEntry)
{
    std::string error;
    auto parts = QvPlatform::ReadGpdParts(Sample("QVVantorC7.gpd"), "QVVantorC7.gpd", {}, error);
    ASSERT_TRUE(parts) << error;
    // Counts, not last indexes: with 7 options, index 6 is the last valid one and index 7 is the
    // first that must be refused.
    const size_t options = parts->description.features[0].options.size();
    const size_t features = parts->description.features.size();
    const struct
    {
        size_t feature;
        size_t option;
        bool kept;
    } cases[] = {{0, options - 1, true}, {0, options, false}, {features, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.feature) + "/" + std::to_string(c.option));
        QvPlatform::CCoreParts damaged = *parts;
        // Adds a constraint between the first option of the first feature, which is valid, and the
        // member under test. Working on a copy keeps one case's bad member out of the next.
        damaged.description.constraints.push_back({{{0, 0}, {c.feature, c.option}}});
        const std::string bytes = QvPlatform::SerializeCoreCache("/m/a.gpd", {{"", 1, 2}}, damaged);
        EXPECT_EQ(QvPlatform::ParseCoreCache(bytes, "/m/a.gpd").has_value(), c.kept);
    }
}

TEST(PrintCoreUI2Test, RefusesListsNotEndedWithinTheBytesSent)
{
    const auto core = SampleCore(EPrintCoreKind::PostScript);
    ASSERT_NE(core, nullptr);
    auto ui = core->HelperUI2();
    ASSERT_NE(ui, nullptr);
    // The first member gives the structure's size, as the interface expects; the second stays
    // null.
    OEMUIOBJ object{sizeof(OEMUIOBJ), nullptr};
    // The list is name, value, then an empty string as its end. That is 9 + 1 + 1 + 1 bytes, and
    // the literal's own terminator makes 13.
    const char good[] = "%PSMemory\0"
                        "8\0";
    // A size of 12 loses the closing terminator, and 9 loses even the one behind the name. The
    // NoSuch list is complete at 10 bytes, so it is refused for its name. Its literal is split
    // because \0 followed directly by 1 would be read as one octal escape.
    const struct
    {
        POEMUIOBJ object;
        DWORD flags;
        const char* buffer;
        DWORD size;
        HRESULT status;
    } cases[] = {
        {&object, SETOPTIONS_FLAG_KEEP_CONFLICT, good, sizeof(good), S_OK},
        {&object, SETOPTIONS_FLAG_KEEP_CONFLICT, good, sizeof(good) - 1, E_INVALIDARG},
        {&object, SETOPTIONS_FLAG_KEEP_CONFLICT, good, 9, E_INVALIDARG},
        {&object, SETOPTIONS_FLAG_KEEP_CONFLICT,
         "NoSuch\0"
         "1\0",
         10, E_INVALIDARG},
        {&object, 0, good, sizeof(good), E_INVALIDARG},
        {nullptr, SETOPTIONS_FLAG_KEEP_CONFLICT, good, sizeof(good), E_INVALIDARG},
        {&object, SETOPTIONS_FLAG_KEEP_CONFLICT, nullptr, 0, E_INVALIDARG},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ui->SetOptions(cases[i].object, cases[i].flags, cases[i].buffer, cases[i].size,
                                 nullptr),
                  cases[i].status);
    }
    // The core is new, so its record holds just these calls, and the refused ones are counted
    // along with the one that succeeded.
    EXPECT_EQ(core->Calls().size(), std::size(cases));
    std::string error;
    // A small GPD with one feature is enough to get a valid Unidrv core, so the null below is due
    // to the kind of core and not to a failed parse.
    const auto unidrv = CPrintCore::FromText(
        EPrintCoreKind::Unidrv,
        "*GPDSpecVersion: \"1.0\"\r\n*Feature: F\r\n{\r\n    *Option: X\r\n    {\r\n    }\r\n}\r\n",
        error);
    ASSERT_NE(unidrv, nullptr) << error;
    EXPECT_EQ(unidrv->HelperUI2(), nullptr);
}

} // namespace
