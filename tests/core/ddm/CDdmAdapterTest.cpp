// The adapter base's text operations at their limits and the description-mapped adapter's
// integer, text and font items, through the manager's item operations.
#include "core/ddm/CDdmAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/util/TextConvert.h"
#include "platform/emu/EmuNls.h"
#include "tests/core/ddm/DdmTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::CDdmContext;
using QvTest::PickOneFeature;
using QvTest::PlainFeature;

// Tests address these features by their DdmMap number, not by name. Each has its own combination
// of data type, input type and default, so changing one moves the expected sizes and results
// below: STR(32) is where the capacity of 32 in the text tests comes from.
std::string ItemDescription()
{
    return PickOneFeature("PDLKind", {"PCL"}) +
           PlainFeature("Name", "*DataType: STR(32)\n*InputType: Text\n*DdmMap: 510\n"
                                "*DefaultOption: \"Start\"") +
           PlainFeature("Count", "*DataType: WORD\n*InputType: Integer\n*DdmMap: 511\n"
                                 "*MinValue: 1\n*MaxValue: 99\n*DefaultOption: 7") +
           PlainFeature("Empty", "*DataType: STR(2)\n*InputType: Integer\n*DdmMap: 512\n"
                                 "*DefaultOption: \"\"") +
           PlainFeature("Wide", "*DataType: DOUBLE\n*InputType: Integer\n*DdmMap: 513\n"
                                "*DefaultOption: 1") +
           PickOneFeature("Choice", {"A=1", "B=2"}, "*DdmMap: 514") +
           PlainFeature("Font", "*DataType: BYTE(92)\n*InputType: Logfont\n*DdmMap: 520\n"
                                "*DefaultOption: \"\"") +
           // More bytes than a LOGFONTW has: the record alone is read and written.
           PlainFeature("BigFont", "*DataType: BYTE(200)\n*InputType: Logfont\n*DdmMap: 521\n"
                                   "*DefaultOption: \"\"");
}

// Each test builds its own context from the description, so selected options and pooled texts do
// not carry over from one test to the next.
class CDdmAdapterTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_context.Ready()); }

    std::u16string Text(DdmItemId item)
    {
        const WCHAR* text = nullptr;
        if (Manager().GetDdmItemStringPtr(nullptr, 0, item, &text) != S_OK || text == nullptr)
            return u"<none>";
        return text;
    }
    CDeviceModelMgrDdm& Manager() { return m_context.Manager(); }

    CDdmContext m_context{ItemDescription()};
};

// Both the length passed in and the real length of the text must stay within 32. With 33
// characters the call fails whether the caller says 33 or 3, and nothing is stored.
TEST_F(CDdmAdapterTest, SetStringChecksTheCapacityAgainstLengthAndText)
{
    const std::string full(32, 'x');
    const struct
    {
        std::string text;
        DWORD length;
        HRESULT status;
        std::u16string after;
    } cases[] = {
        // The check passes; the storage keeps 31 characters and the terminator.
        {full, 32, S_OK, std::u16string(31, u'x')},
        {full + "y", 33, E_FAIL, u"Start"},
        // The length given does not vouch for the text.
        {full + "y", 3, E_FAIL, u"Start"},
        {"Short", 5, S_OK, u"Short"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.length);
        // Puts the known text back before each case, so reading "Start" after a failure proves
        // that the set wrote nothing.
        m_context.Select("Name", "Start");
        EXPECT_EQ(Manager().SetDdmItemString(nullptr, 0, 510, test.text.c_str(), test.length),
                  test.status);
        EXPECT_EQ(Text(510), test.after);
    }
    EXPECT_EQ(Manager().SetDdmItemString(nullptr, 0, 510, nullptr, 0), E_FAIL);
    // Only String items take text.
    EXPECT_EQ(Manager().SetDdmItemString(nullptr, 0, 511, "5", 1), E_FAIL);
}

// The buffer must hold the item's full capacity, even for a short text. "Start" needs 6 bytes, yet
// 31 is refused and the length becomes 32, the size to ask for. A larger length such as 64 is left
// as it is.
TEST_F(CDdmAdapterTest, StringBufferAnswersTheCapacityNotTheTextLength)
{
    char buffer[64];
    const struct
    {
        DWORD length;
        HRESULT status;
        DWORD lengthAfter;
        std::string text;
    } cases[] = {
        {31, E_FAIL, 32, "?"},
        {32, S_OK, 32, "Start"},
        {64, S_OK, 64, "Start"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.length);
        // After the fill and the early terminator an untouched buffer reads as "?", which is how
        // the refused case shows that nothing was copied.
        std::memset(buffer, '?', sizeof(buffer));
        buffer[1] = '\0';
        DWORD length = test.length;
        EXPECT_EQ(Manager().GetDdmItemStringBuf(nullptr, 0, 510, buffer, &length), test.status);
        EXPECT_EQ(length, test.lengthAfter);
        EXPECT_EQ(std::string(buffer), test.text);
    }
    // The length is sufficient here, so it is the null buffer that makes the call fail.
    DWORD length = 32;
    EXPECT_EQ(Manager().GetDdmItemStringBuf(nullptr, 0, 510, nullptr, &length), E_FAIL);

    // A text longer than the buffer is cut with its terminator.
    m_context.Select("Name", std::string(40, 'z').c_str());
    // Set again before the call because this variable is both input and output.
    length = 32;
    ASSERT_EQ(Manager().GetDdmItemStringBuf(nullptr, 0, 510, buffer, &length), S_OK);
    EXPECT_EQ(std::string(buffer), std::string(31, 'z'));
}

// A pointer handed out stays valid and keeps its text after the option changes, because the
// adapter stores each different text once and answers a repeated one from that store.
TEST_F(CDdmAdapterTest, PooledTextsLiveWithTheirAdapter)
{
    const WCHAR* first = nullptr;
    const WCHAR* again = nullptr;
    ASSERT_EQ(Manager().GetDdmItemStringPtr(nullptr, 0, 510, &first), S_OK);
    ASSERT_EQ(Manager().GetDdmItemStringPtr(nullptr, 0, 510, &again), S_OK);
    // The pointers themselves are compared: the same text read twice must be one pooled entry, not
    // two equal copies.
    EXPECT_EQ(first, again);
    m_context.Select("Name", "Other");
    const WCHAR* other = nullptr;
    ASSERT_EQ(Manager().GetDdmItemStringPtr(nullptr, 0, 510, &other), S_OK);
    EXPECT_EQ(std::u16string(other), u"Other");
    // The earlier text is still there.
    EXPECT_EQ(std::u16string(first), u"Start");
    // An integer item has no text to hand out. The failed call must not use up a pool entry
    // either, since the loop below counts on exactly two being taken.
    EXPECT_EQ(Manager().GetDdmItemStringPtr(nullptr, 0, 511, &other), E_FAIL);

    // The pool is bounded: past its limit new texts fail, pooled ones are still answered.
    for (size_t i = 2; i < CDdmAdapter::kStringPoolLimit; ++i) {
        // "Start" and "Other" already take two entries, so counting from 2 and adding a different
        // number each time fills the pool exactly to its limit.
        m_context.Select("Name", std::to_string(i).c_str());
        ASSERT_EQ(Manager().GetDdmItemStringPtr(nullptr, 0, 510, &other), S_OK) << i;
    }
    m_context.Select("Name", "One more");
    EXPECT_EQ(Manager().GetDdmItemStringPtr(nullptr, 0, 510, &other), E_OUTOFMEMORY);
    m_context.Select("Name", "Start");
    ASSERT_EQ(Manager().GetDdmItemStringPtr(nullptr, 0, 510, &other), S_OK);
    // The first pointer is still the answer after the pool has filled, so adding entries does not
    // move earlier ones.
    EXPECT_EQ(other, first);
}

// Goes through integer items stored as decimal text, an empty one, one too wide to read, and a
// pick list whose options stand for numbers.
TEST_F(CDdmAdapterTest, DescriptionIntegersAndChoices)
{
    // No range check on a set; sizes of 5 bytes or more are not read.
    EXPECT_EQ(m_context.Set(511, 5000), S_OK);
    EXPECT_EQ(m_context.Option("Count"), "5000");
    EXPECT_EQ(m_context.Get(511), 5000);
    // The answer is the minimum and maximum from the description, and it does not change although
    // 5000 has just been stored.
    EXPECT_EQ(m_context.Values(511), (std::vector<int32_t>{1, 99}));
    // Reading and writing differ for the DOUBLE item: it gives no integer back, yet the set on the
    // next line succeeds.
    EXPECT_FALSE(m_context.Get(513));
    EXPECT_EQ(m_context.Set(513, 2), S_OK);

    // An empty option leaves the value as it was, with success.
    int32_t value = 77;
    EXPECT_EQ(Manager().GetDdmItemInt(nullptr, 0, 512, &value), S_OK);
    EXPECT_EQ(value, 77);

    // A number is translated to the option that carries it, so 2 selects "B". No option carries 3,
    // so that set fails and "B" stays selected.
    EXPECT_EQ(m_context.Set(514, 2), S_OK);
    EXPECT_EQ(m_context.Option("Choice"), "B");
    EXPECT_EQ(m_context.Get(514), 2);
    EXPECT_EQ(m_context.Set(514, 3), E_FAIL);
    EXPECT_EQ(m_context.Option("Choice"), "B");
    // Text items have no integer form.
    EXPECT_FALSE(m_context.Get(510));
    EXPECT_EQ(m_context.Set(510, 1), E_FAIL);

    const struct
    {
        DdmItemId item;
        uint32_t size;
        // For a font item the size is 60, that of a LOGFONTA: 28 bytes of fixed fields and 32 of
        // face name. It is not the 92 bytes declared in the description, which match a LOGFONTW
        // with its 64-byte face name.
        DdmValueType type;
    } sizes[] = {
        {510, 32, DdmValueType::String},
        {511, 4, DdmValueType::Integer},
        {514, 4, DdmValueType::Integer},
        {520, 60, DdmValueType::Font},
    };
    for (const auto& test : sizes) {
        SCOPED_TRACE(test.item);
        DdmValueType type = DdmValueType::Integer;
        EXPECT_EQ(Manager().GetDdmItemSize(test.item, &type), test.size);
        EXPECT_EQ(type, test.type);
    }
}

// At most 32 characters are copied, so a longer face cannot overrun the record. A face of exactly
// 32 fills the field and leaves no terminator, which the cutting test makes use of. Shorter ones
// end in the zeros of the initializer.
LOGFONTW SampleFont(std::u16string_view face)
{
    LOGFONTW font{};
    font.lfHeight = -24;
    font.lfWeight = 700;
    font.lfItalic = 1;
    font.lfCharSet = 128;
    std::copy(face.begin(), face.begin() + std::min<size_t>(face.size(), LF_FACESIZE),
              font.lfFaceName);
    return font;
}

// Runs the same steps on a field of exactly 92 bytes and on one of 200, so the larger field must
// behave like the exact one. Each font is written in one width and read in the other.
TEST_F(CDdmAdapterTest, FontsRoundTripInBothWidths)
{
    for (const DdmItemId item : {520, 521}) {
        SCOPED_TRACE(item);
        const LOGFONTW font = SampleFont(u"Courier New");
        ASSERT_EQ(Manager().SetDdmItemFontW(item, font), S_OK);
        LOGFONTW back{};
        ASSERT_EQ(Manager().GetDdmItemFontW(item, &back), S_OK);
        // The whole record can be compared because SampleFont zeroes it first, including the part
        // of the face name behind the text.
        EXPECT_EQ(std::memcmp(&back, &font, sizeof(font)), 0);

        LOGFONTA ansi{};
        ASSERT_EQ(Manager().GetDdmItemFontA(item, &ansi), S_OK);
        EXPECT_EQ(ansi.lfHeight, -24);
        EXPECT_EQ(ansi.lfWeight, 700);
        EXPECT_EQ(ansi.lfCharSet, 128);
        EXPECT_STREQ(ansi.lfFaceName, "Courier New");

        // Copying "Arial" over "Courier New" leaves old characters behind the terminator. The
        // checks below therefore compare the name as text and not the record byte by byte.
        std::strcpy(ansi.lfFaceName, "Arial");
        ansi.lfItalic = 0;
        ASSERT_EQ(Manager().SetDdmItemFontA(item, ansi), S_OK);
        ASSERT_EQ(Manager().GetDdmItemFontW(item, &back), S_OK);
        EXPECT_EQ(std::u16string(back.lfFaceName), u"Arial");
        EXPECT_EQ(back.lfItalic, 0);
    }
    // Only the description-mapped adapter serves fonts, and only for font items.
    LOGFONTW font = SampleFont(u"X");
    EXPECT_EQ(Manager().SetDdmItemFontW(6, font), E_FAIL);
    EXPECT_EQ(Manager().GetDdmItemFontW(511, &font), E_FAIL);
}

// The stored and returned names must always end in a terminator, so 32 characters come back as 31.
// In a code page with two-byte characters the cut must also not split one.
TEST_F(CDdmAdapterTest, FaceNamesAreCutAtACharacterBoundary)
{
    // A full 32-character face name without its terminator, both ways.
    LOGFONTA ansi{};
    std::memset(ansi.lfFaceName, 'F', LF_FACESIZE);
    ASSERT_EQ(Manager().SetDdmItemFontA(520, ansi), S_OK);
    LOGFONTW wide{};
    ASSERT_EQ(Manager().GetDdmItemFontW(520, &wide), S_OK);
    EXPECT_EQ(std::u16string(wide.lfFaceName), std::u16string(31, u'F'));

    ASSERT_EQ(Manager().SetDdmItemFontW(520, SampleFont(std::u16string(32, u'W'))), S_OK);
    ASSERT_EQ(Manager().GetDdmItemFontA(520, &ansi), S_OK);
    EXPECT_EQ(std::string(ansi.lfFaceName), std::string(31, 'W'));

    // Two bytes a character under code page 932: 20 characters need 40, 15 fit.
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(932));
    // The field has 32 bytes, of which 31 can hold text. Fifteen characters take 30 bytes, and a
    // sixteenth would need 32 and leave no room for the terminator.
    ASSERT_EQ(Manager().SetDdmItemFontW(520, SampleFont(std::u16string(20, u'\u3042'))), S_OK);
    ASSERT_EQ(Manager().GetDdmItemFontA(520, &ansi), S_OK);
    // The conversion back has to happen while code page 932 is still set, or the bytes would be
    // read as other characters.
    EXPECT_EQ(AnsiToWide(ansi.lfFaceName), std::u16string(15, u'\u3042'));
    // The code page is set outside the fixture and would last beyond this test, so it is put back
    // to 0 for those that follow.
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(0));
}

} // namespace
