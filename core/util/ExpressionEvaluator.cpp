// The arithmetic evaluator of constraint targets: a recursive-descent reader over one state.
#include "core/util/ExpressionEvaluator.h"

#include <charconv>
#include <limits>
#include <string_view>

namespace Qvpf {

namespace {

bool IsBlank(char c)
{
    return c == '\t' || c == ' ';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Recursive descent with one character of look-ahead: Expression calls Term, Term calls Factor,
// and Factor calls Group, which starts again at Expression. Unless nesting gets too deep, each
// returns with `current` on the first non-blank character it did not use, where its caller looks
// for an operator.
class CArithmeticReader
{
public:
    explicit CArithmeticReader(ArithmeticState& state) : m_state(state) {}

    std::optional<double> Evaluate()
    {
        const double value = Expression();
        if (m_tooDeep)
            return std::nullopt;
        return value;
    }

private:
    // At the end `current` becomes 0, which is no blank, digit, operator or parenthesis, so every
    // loop here stops.
    void Read()
    {
        if (m_state.position < m_state.text.size())
            m_state.current = m_state.text[static_cast<size_t>(m_state.position++)];
        else
            m_state.current = 0;
    }

    void SkipBlanks()
    {
        while (IsBlank(m_state.current))
            Read();
    }

    double Expression()
    {
        double value = Term();
        // Once m_tooDeep is set, the loops here and in Term stop, and the whole recursion unwinds
        // without reading on.
        while (!m_tooDeep && (m_state.current == '+' || m_state.current == '-')) {
            // Kept in a local because Term moves `current` on. Taking one term at a time makes
            // "8-3-2" (8-3)-2 = 3.
            const char op = m_state.current;
            const double right = Term();
            value = op == '+' ? value + right : value - right;
        }
        return value;
    }

    double Term()
    {
        double value = Factor();
        while (!m_tooDeep && (m_state.current == '*' || m_state.current == '/')) {
            const char op = m_state.current;
            const double right = Factor();
            if (op == '*')
                value *= right;
            else if (right != 0.0)
                value /= right;
        }
        return value;
    }

    double Factor()
    {
        // Reading first steps over the operator or '(' that led here. In "3*-2" the second factor
        // stops on '-' and gives 0, Term makes 3*0 = 0, and Expression then finds the '-' and
        // subtracts 2.
        do
            Read();
        while (IsBlank(m_state.current));
        if (IsDigit(m_state.current))
            return Number();
        if (m_state.current == '(')
            return Group();
        return 0.0;
    }

    // Called only with a digit in `current`, so the text handed to from_chars starts with a digit
    // and only its range can fail.
    double Number()
    {
        std::string digits;
        while (IsDigit(m_state.current)) {
            digits += m_state.current;
            Read();
        }
        if (m_state.current == '.') {
            digits += '.';
            Read();
            while (IsDigit(m_state.current)) {
                digits += m_state.current;
                Read();
            }
        }
        SkipBlanks();

        // from_chars keeps '.' as the decimal point whatever the C locale says.
        double value = 0.0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(),
                                                  value, std::chars_format::fixed);
        // Beyond the range of a double: a long run of digits before the point overflows, one
        // after it underflows.
        if (error == std::errc::result_out_of_range) {
            // A whole part of zeros only means the value was too small, so it becomes 0; any other
            // digit there means it was too large. Without a point, find gives npos and the whole
            // text is tested.
            const std::string_view whole = std::string_view(digits).substr(0, digits.find('.'));
            value = whole.find_first_not_of('0') == std::string_view::npos
                        ? 0.0
                        : std::numeric_limits<double>::infinity();
        }
        return value;
    }

    double Group()
    {
        // m_depth counts the groups now open: 64 may be open at once, and the 65th sets the flag.
        if (m_depth == kMaxArithmeticNesting) {
            m_tooDeep = true;
            return 0.0;
        }
        ++m_depth;
        const double value = Expression();
        --m_depth;
        if (m_tooDeep)
            return 0.0;
        if (m_state.current == ')') {
            // Steps off the ')' so that the caller sees the operator behind it.
            Read();
            SkipBlanks();
        }
        return value;
    }

    ArithmeticState& m_state;
    uint32_t m_depth = 0;
    bool m_tooDeep = false;
};

} // namespace

std::optional<double> EvaluateArithmetic(ArithmeticState& state)
{
    // A new reader for each call, so depth and flag start fresh, while position and `current` stay
    // in the caller's state.
    return CArithmeticReader(state).Evaluate();
}

} // namespace Qvpf
