// The arithmetic evaluator of constraint targets on paper dimensions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Qvpf {

// One evaluation: the caller puts the expression in `text` and sets `position` to 0; `current`
// needs no initial value because every factor starts by reading a character.
struct ArithmeticState
{
    uint64_t position = 0; // index of the next character to read
    char current = 0;      // the character read last; 0 at the end
    std::string text;
};

// Groups nested deeper than this make the evaluation fail, so that a hostile formula cannot run
// the stack out.
constexpr uint32_t kMaxArithmeticNesting = 64;

// Doubles with '+', '-', '*', '/' (left to right, '*' and '/' first), parentheses, blanks (tab,
// space) and decimal numbers with '.' as the decimal point; the names of the formula are already
// replaced by numbers. Never an error for malformed text: it evaluates as far as it can be read
// and ignores the rest. Anything that is not a number or '(' where a factor is expected counts as
// 0 and stays current, so "-5" gives -5 but "3*-2" gives -2; ".5" gives 0; a missing ')' is
// tolerated; a division by exactly 0 keeps the left value ("7/0" gives 7).
// Nullopt only when groups nest deeper than kMaxArithmeticNesting.
[[nodiscard]] std::optional<double> EvaluateArithmetic(ArithmeticState& state);

} // namespace Qvpf
