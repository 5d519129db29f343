// Number parsers and formatters: bounds, signs, prefixes, and outputs left alone on failure.
#include "core/util/NumberText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

using namespace Qvpf;

namespace {

// Strict parsers are run through one wrapper that turns success into a value and refusal into
// nullopt, and that also checks the output parameter. This constant is put there beforehand, so a
// write on failure shows up. The lenient converters, StringToULong and StringToLong, can't refuse:
// they return a number for any row here, clamped when it is too large, and are compared directly.
constexpr uint32_t kUntouched = 0xDEADBEEF;

// T can't be deduced and must be named in the call. For int32_t the marker converts to -559038737.
template <class T, class Parser>
std::optional<T> Parse(Parser parser, std::string_view text)
{
    T value = static_cast<T>(kUntouched);
    if (parser(text, value))
        return value;
    // The marker is checked only after a refusal, so a parser may still return 0xDEADBEEF as a
    // real result, as one hex row does.
    EXPECT_EQ(value, static_cast<T>(kUntouched)) << "output written on failure";
    return std::nullopt;
}

} // namespace

// Empty text counts as 0, also for a view with a null pointer. Blanks and signs are refused, not
// skipped, and one past the 32-bit maximum fails instead of wrapping.
TEST(NumberTextTest, DecimalUIntAcceptsDigitsUpToTheMaximum)
{
    const struct
    {
        std::string_view text;
        std::optional<uint32_t> value;
    } cases[] = {
        {{}, 0u}, // no text
        {"", 0u},
        {"0", 0u},
        {"007", 7u},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"12a", std::nullopt},
        {"-1", std::nullopt},
        {" 1", std::nullopt},
        {"+1", std::nullopt},
        {std::string_view("12\0x", 4), 12u}, // the text ends at a NUL
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(Parse<uint32_t>(ParseDecimalUInt, c.text), c.value);
    }
}

// The bound depends on the sign: 2147483648 is refused, but with a minus it is the smallest value.
// Leading zeros don't count towards overflow, and a minus alone reads as 0.
TEST(NumberTextTest, DecimalIntAcceptsTheSigned32BitRange)
{
    const struct
    {
        std::string_view text;
        std::optional<int32_t> value;
    } cases[] = {
        {{}, 0},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", INT32_MIN},
        {"-2147483649", std::nullopt},
        {"-000000000000000000042", -42},
        {"-", 0},
        {"-0", 0},
        {"--1", std::nullopt},
        {"-1x", std::nullopt},
        {"x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(Parse<int32_t>(ParseDecimalInt, c.text), c.value);
    }
}

// The limit is on digits, not on the value: "000000001" is only 1 and still refused. A 0x prefix
// is refused here as well.
TEST(NumberTextTest, HexUIntTakesAtMostEightDigits)
{
    const struct
    {
        std::string_view text;
        std::optional<uint32_t> value;
    } cases[] = {
        {"", 0u},
        {"1f", 0x1Fu},
        {"DeadBeef", 0xDEADBEEFu},
        {"FFFFFFFF", 0xFFFFFFFFu},
        {"000000001", std::nullopt}, // a ninth digit
        {"0x1", std::nullopt},
        {"1g", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(Parse<uint32_t>(ParseHexUInt, c.text), c.value);
    }
}

// Hex digits fill all 32 bits, so 0xFFFFFFFF reads as -1 when signed. A leading zero without x
// stays decimal, making "010" ten and not eight. A prefix without digits is refused, though empty
// text is 0.
TEST(NumberTextTest, AutoBaseReadsHexAfterThePrefixOnly)
{
    const struct
    {
        std::string_view text;
        std::optional<int32_t> signedValue;
        std::optional<uint32_t> unsignedValue;
    } cases[] = {
        {"0x1F", 31, 31u},
        {"0X1f", 31, 31u},
        {"0xFFFFFFFF", -1, 0xFFFFFFFFu},
        {"0x", std::nullopt, std::nullopt},
        {"0X", std::nullopt, std::nullopt},
        {"0x123456789", std::nullopt, std::nullopt},
        {"010", 10, 10u},
        {"-5", -5, std::nullopt},
        {"", 0, 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(Parse<int32_t>(ParseIntAutoBase, c.text), c.signedValue);
        EXPECT_EQ(Parse<uint32_t>(ParseUIntAutoBase, c.text), c.unsignedValue);
    }
}

// Reading stops at the first unit that doesn't fit and keeps what came before. A small negative
// wraps, so -1 gives 4294967295, while a magnitude beyond 32 bits gives the maximum whatever its
// sign. " 0x10" is read as decimal and stops at the x, leaving 0.
TEST(NumberTextTest, StringToULongFollowsTheLenientRules)
{
    const struct
    {
        std::string text;
        uint32_t value;
    } cases[] = {
        {"0x10", 16},
        {"0X1a", 26},
        {"010", 10},
        {"", 0},
        {"abc", 0},
        {"  42abc", 42},
        {"+7", 7},
        {"-1", 4294967295u},
        {"-2", 4294967294u},
        {"4294967295", 4294967295u},
        {"4294967296", 4294967295u},
        {"0x1FFFFFFFF", 4294967295u},
        {"-99999999999", 4294967295u},
        {" 0x10", 0}, // the prefix is looked for at the very start only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StringToULong(c.text), c.value);
    }
}

// There is no hex form here, so "0x10" stops after its 0. Values out of range are clamped to the
// nearer end.
TEST(NumberTextTest, StringToLongReadsSignedDecimalsLeniently)
{
    const struct
    {
        // The literal with a NUL is split so that \0 doesn't take the 3 as another octal digit;
        // its explicit length keeps the text after the NUL.
        std::string text;
        int32_t value;
    } cases[] = {
        {"", 0},
        {"x1", 0},
        {" \t-42abc", -42},
        {"+7", 7},
        {"0x10", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999", -2147483647 - 1},
        {std::string("12\0"
                     "3",
                     4),
         12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StringToLong(c.text), c.value);
    }
}

// INT32_MIN has no positive counterpart in 32 bits, so its digits can't come from simple negation.
// Upper-casing touches only a to z: bytes above 0x7F pass through unchanged.
TEST(NumberTextTest, FormatsAndUpperCases)
{
    EXPECT_EQ(IntToString(0), "0");
    EXPECT_EQ(IntToString(-42), "-42");
    EXPECT_EQ(IntToString(INT32_MIN), "-2147483648");
    EXPECT_EQ(IntToString(INT32_MAX), "2147483647");
    EXPECT_EQ(ToUpperAscii("aZ09_z\xE4\xFF"), "AZ09_Z\xE4\xFF");
}
