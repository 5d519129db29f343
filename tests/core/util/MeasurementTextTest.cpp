// Decimal display of measurements from the templates of a String DLL.
#include "core/util/MeasurementText.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/WinModule.h"
#include "platform/WinNls.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuResources.h"

using namespace Qvpf;

namespace {

// A String DLL with the three templates, and a loader over it that counts its calls.
class MeasurementTextTest : public testing::Test
{
protected:
    // The module is saved before it is loaded because LoadLibraryExW opens it by path. As a data
    // file it only serves resources and none of its code runs. A failed assertion here keeps the
    // test body from running.
    void SetUp() override
    {
        QvEmu::CResourceModuleBuilder builder;
        ASSERT_TRUE(builder.AddString(0x0409, kIdsPaperSizeMetric, u"%1 (%2 x %3 mm)"));
        ASSERT_TRUE(builder.AddString(0x0409, kIdsPaperSizeInch, u"%1 (%2 x %3 in.)"));
        ASSERT_TRUE(builder.AddString(0x0409, kIdsTenths, u"%1.%2"));
        ASSERT_TRUE(builder.Save(u"C:\\Drivers\\strings.dll"));
        m_module = LoadLibraryExW(u"C:\\Drivers\\strings.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(m_module, nullptr);
    }

    void TearDown() override { EXPECT_TRUE(FreeLibrary(m_module)); }

    // The returned loader captures this, so it may be called only while the fixture lives and the
    // module is loaded.
    MessageStringLoader Loader()
    {
        return [this](UINT id) {
            ++m_loads;
            LPCWSTR text = nullptr;
            // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself
            // instead of copying it. That text need not end in a NUL, so the returned length is
            // the only bound, and the string is copied before the module can go.
            const int length = LoadStringW(m_module, id, reinterpret_cast<LPWSTR>(&text), 0);
            return std::u16string(text, static_cast<size_t>(length));
        };
    }

    // ASSERT_TRUE needs a function returning void, and its failure leaves only this helper, not
    // the calling test.
    static void UseMeasure(std::u16string_view measure)
    {
        ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_IMEASURE, measure));
    }

    HMODULE m_module = nullptr;
    // Counts template loads, so a test can show that a path never asked for one.
    int m_loads = 0;
};

} // namespace

// A multiple of ten has no tenths to show: 2970 gives 297, and the template is left unloaded.
TEST_F(MeasurementTextTest, WholeValuesNeedNoTemplate)
{
    EXPECT_EQ(FormatTenths(Loader(), u",", 2970), u"297");
    EXPECT_EQ(FormatTenths(Loader(), u",", 0), u"0");
    EXPECT_EQ(FormatTenths(Loader(), u",", 4294967290u), u"429496729");
    EXPECT_EQ(m_loads, 0);
}

// 297 splits into 29 and 7, and the separator takes the place of the template's point. A separator
// that looks like an insert must come out literally: "%1" gives 29, then %1, then 7.
TEST_F(MeasurementTextTest, TenthsGoIntoTheTemplateWithTheSeparatorAsText)
{
    const struct
    {
        std::u16string separator, text;
    } cases[] = {
        {u".", u"29.7"},         {u",", u"29,7"},   {u"", u"297"},
        {u"%", u"29%7"},         {u"%1", u"29%17"}, // no insert: the whole part is not repeated
        {u"%3!s!", u"29%3!s!7"},                    // no insert beyond the two given
        {u"%n", u"29%n7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text.size());
        EXPECT_EQ(FormatTenths(Loader(), c.separator, 297), c.text);
    }
    EXPECT_EQ(FormatTenths(Loader(), u",", 4294967295u), u"429496729,5");
}

// 85 splits into 8 and 5. The point after "in" belongs to the unit and has to survive.
TEST_F(MeasurementTextTest, OnlyTheFirstPointOfTheTemplateIsReplaced)
{
    const MessageStringLoader loader = [](UINT) { return std::u16string(u"%1.%2 in."); };
    EXPECT_EQ(FormatTenths(loader, u",", 85), u"8,5 in.");
}

// Without its template the text is empty as a whole; neither the numbers nor the paper name appear
// alone.
TEST_F(MeasurementTextTest, AMissingTemplateGivesAnEmptyText)
{
    const MessageStringLoader none = [](UINT) { return std::u16string(); };
    EXPECT_EQ(FormatTenths(none, u".", 297), u"");
    EXPECT_EQ(FormatPaperSizeText(none, u"A4", u".", 210000, 297000), u"");
}

// Sizes come in micrometres and are cut, not rounded. In inches, 210000 × 10 / 25400 is 82.6, so
// 82 tenths and "8,2"; 279400 gives exactly 110 tenths, a whole value, and so "11".
TEST_F(MeasurementTextTest, PaperSizesInTheUsersMeasuringSystem)
{
    const struct
    {
        const char16_t* measure;
        const char16_t* name;
        uint32_t width, height;
        std::u16string text;
    } cases[] = {
        {u"0", u"A4", 210000, 297000, u"A4 (210 x 297 mm)"},
        {u"0", u"Odd", 100999, 50500, u"Odd (100 x 50 mm)"}, // whole millimetres, cut
        {u"1", u"Letter", 215900, 279400, u"Letter (8,5 x 11 in.)"},
        {u"1", u"A4", 210000, 297000, u"A4 (8,2 x 11,6 in.)"},
        {u"1", u"%1 %2", 25400, 25400, u"%1 %2 (1 x 1 in.)"}, // the name is an insert
        // Far beyond 32 bits on the way to tenths of an inch.
        {u"1", u"Banner", 4294967295u, 25400, u"Banner (169093,2 x 1 in.)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width);
        // The measure has to be set before formatting, as each row expects its own system: "0" for
        // metric, "1" for inches.
        UseMeasure(c.measure);
        EXPECT_EQ(FormatPaperSizeText(Loader(), c.name, u",", c.width, c.height), c.text);
    }
}

// No measure is set here, so the emulated default locale decides. The separator still comes from
// the caller, not from the locale.
TEST_F(MeasurementTextTest, TheDefaultUsLocaleMeasuresInInches)
{
    EXPECT_EQ(FormatPaperSizeText(Loader(), u"Letter", u".", 215900, 279400),
              u"Letter (8.5 x 11 in.)");
}
