// Paper-dimension targets.
#include "core/constraints/CTarget_PairValue.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/constraints/CCstDMM.h"
#include "core/constraints/internal/CstText.h"
#include "core/util/ExpressionEvaluator.h"
#include "platform/WinTypes.h"

namespace Qvpf {

using CstText::Contains;
using CstText::Slice;

namespace {

// Edge references one number may hold; the rest stay in the text and read as 0.
constexpr uint32_t kMaxEdgeReferences = 64;

// Tests a paper's short edge e and long edge f against limits parsed from the target's expression.
// ParseLimits runs at first use: ParseOperator picks an operator number and notes whether the
// limits are formulas, then one of the number parsers fills the fields that operator compares.
// Formula limits go through ReplaceEdges, which puts in edges of currently selected papers, and
// then the arithmetic evaluator. IsMatch reads the tested paper's dimensions and compares, and
// CollectOptions runs it over the paper names. For operators 4 to 12 with formulas, edges on both
// sides are cut down to hundreds.
bool CutsToHundreds(int32_t op)
{
    return op >= 4 && op <= 12;
}

bool IsOwnPaperFeature(const std::string& feature)
{
    for (const char* name : {"OutputPaperSize", "FinishingSize", "BodyPaperSize", "CoverPaperSize",
                             "SPPaperSize", "SPPaperSize2nd"}) {
        if (feature == name)
            return true;
    }
    return false;
}

} // namespace

int32_t CTarget_PairValue::ParseOperator()
{
    const std::string& text = m_expression;
    // The '?' after a keyword marks its limits as formulas; ReadNumber and IsMatch both depend on
    // this flag.
    m_expressionFlag = Contains(text, "RANGE?") || Contains(text, "WIDTH?") ||
                       Contains(text, "LENGTH?") || Contains(text, "RATIO?");
    const bool greater = !text.empty() && text[0] == '>';
    const bool less = !text.empty() && text[0] == '<';
    // RANGE is looked for only when no comparison sign leads the text.
    if (!greater && !less)
        return Contains(text, "RANGE") ? 12 : 17;
    const bool orEqual = text.size() > 1 && text[1] == '=';
    // Gives 0 for '>', 1 for '>=', 2 for '<' and 3 for '<=', added to the base of the keyword.
    // ">=WIDTH(2100)" gives 4 + 1 = 5, tested as e >= 2100.
    const int32_t offset = greater ? (orEqual ? 1 : 0) : (orEqual ? 3 : 2);
    if (Contains(text, "WIDTH"))
        return 4 + offset;
    if (Contains(text, "LENGTH"))
        return 8 + offset;
    if (Contains(text, "RATIO"))
        return 13 + offset;
    return offset;
}

void CTarget_PairValue::ParseLimits()
{
    // Any operator but 17 means the limits are already parsed. They are then kept, even if the
    // current paper they were computed from changes later.
    if (m_operator != 17)
        return;
    // Must come before the numbers are read: it sets the formula flag for ReadNumber, and
    // ReplaceEdges looks at m_operator to decide on cutting.
    m_operator = ParseOperator();
    if (m_operator <= 3)
        ParseTwoNumbers(m_first, m_second);
    else if (m_operator <= 7)
        m_first = ParseOneNumber();
    else if (m_operator <= 11)
        m_second = ParseOneNumber();
    else if (m_operator == 12)
        ParseFourNumbers(m_first, m_second, m_third, m_fourth);
    else if (m_operator <= 16)
        m_ratio = ParseOneNumber();
}

double CTarget_PairValue::ParseOneNumber()
{
    const std::string_view text(m_expression);
    const size_t open = text.find('(');
    // The last ')' is taken so that inner parentheses stay in the piece:
    // ">WIDTH?(LONGEDGE(PaperSize)+10)" yields "LONGEDGE(PaperSize)+10".
    const size_t close = text.rfind(')');
    return ReadNumber(open == std::string_view::npos ? std::string_view()
                                                     : Slice(text, open + 1, close));
}

void CTarget_PairValue::ParseTwoNumbers(double& first, double& second)
{
    const std::string_view text(m_expression);
    const size_t open = text.find('(');
    if (open == std::string_view::npos) {
        first = ReadNumber({});
        second = ReadNumber({});
        return;
    }
    const size_t comma = text.find(',', open + 1);
    const size_t close = text.rfind(')');
    first = ReadNumber(Slice(text, open + 1, comma));
    second = comma == std::string_view::npos ? ReadNumber({})
                                             : ReadNumber(Slice(text, comma + 1, close));
}

void CTarget_PairValue::ParseFourNumbers(double& first, double& second, double& third,
                                         double& fourth)
{
    const std::string_view text(m_expression);
    // The order is e low, f low, e high, f high: RANGE(1000,1400,2200,3100) accepts e from 1000 to
    // 2200 and f from 1400 to 3100, ends included.
    double* const outs[] = {&first, &second, &third, &fourth};
    size_t start = text.find('(');
    if (start != std::string_view::npos)
        ++start;
    const size_t close = text.rfind(')');
    for (size_t i = 0; i < std::size(outs); ++i) {
        if (start == std::string_view::npos) {
            *outs[i] = ReadNumber({});
            continue;
        }
        // The fourth number looks for no comma and runs to the last ')'. If a comma is missing
        // earlier, that number takes the rest and the ones after it are read from an empty piece.
        const size_t comma =
            i + 1 < std::size(outs) ? text.find(',', start) : std::string_view::npos;
        *outs[i] = ReadNumber(Slice(text, start, comma == std::string_view::npos ? close : comma));
        start = comma == std::string_view::npos ? std::string_view::npos : comma + 1;
    }
}

double CTarget_PairValue::ReadNumber(std::string_view piece)
{
    if (!m_expressionFlag)
        return CstText::ReadDouble(piece);
    std::string text(piece);
    // Edge words must be replaced by digits before the text reaches the evaluator.
    ReplaceEdges(text, "LONGEDGE");
    ReplaceEdges(text, "SHORTEDGE");
    ArithmeticState state;
    state.text = std::move(text);
    state.position = 0;
    // A formula nested past the evaluator's limit gives a limit no edge compares with.
    return EvaluateArithmetic(state).value_or(std::numeric_limits<double>::quiet_NaN());
}

void CTarget_PairValue::ReplaceEdges(std::string& piece, std::string_view word)
{
    // Each round replaces the first reference left, so the bound also ends the loop if the
    // replaced text kept producing the word.
    for (uint32_t round = 0; round < kMaxEdgeReferences; ++round) {
        const size_t at = piece.find(word);
        if (at == std::string::npos || m_facade == nullptr)
            return;
        const size_t nameStart = piece.find_first_not_of(" \t(", at + word.size());
        const size_t close =
            nameStart == std::string::npos ? std::string::npos : piece.find(')', nameStart);
        const std::string feature(Slice(piece, nameStart, close));
        std::string option;
        (void)m_facade->GetCurrentOption(feature, option);
        std::vector<std::string> sides;
        // Without two dimensions the word stays in the text as it is.
        if (m_facade->GetOptionAttribute(feature, option, "PaperDimension", sides) != S_OK ||
            sides.size() < 2)
            return;
        const int32_t a = CstText::ReadInt32(sides[0]);
        const int32_t b = CstText::ReadInt32(sides[1]);
        int32_t edge = word == "LONGEDGE" ? std::max(a, b) : std::min(a, b);
        // Integer division drops the remainder, so 2970 becomes 2900 and "LONGEDGE(PaperSize)+10"
        // becomes "2900+10". IsMatch cuts the tested paper the same way, so sizes in the same
        // hundred compare as equal.
        if (CutsToHundreds(m_operator))
            edge = edge / 100 * 100;
        // The replaced span includes the closing parenthesis, or runs to the end of the text when
        // there is none.
        const size_t end = close == std::string::npos ? piece.size() : close + 1;
        piece.replace(at, end - at, std::to_string(edge));
    }
}

bool CTarget_PairValue::IsMatch(const std::string& option)
{
    if (m_facade == nullptr)
        return false;
    // Features other than the listed paper features have their option looked up as a "PaperSize"
    // option.
    const std::string paperFeature = IsOwnPaperFeature(m_feature) ? m_feature : "PaperSize";
    std::vector<std::string> sides;
    // A paper without two dimensions does not match, and negation does not turn that around.
    if (m_facade->GetOptionAttribute(paperFeature, option, "PaperDimension", sides) != S_OK ||
        sides.size() < 2)
        return false;
    const double a = CstText::ReadDouble(sides[0]);
    const double b = CstText::ReadDouble(sides[1]);
    // Sorting the sides makes orientation irrelevant: 2970 by 2100 and 2100 by 2970 both give e =
    // 2100 and f = 2970.
    double e = std::min(a, b);
    double f = std::max(a, b);
    ParseLimits();
    if (m_expressionFlag) {
        // Edges put into formulas are whole numbers, so the tested edges lose their fraction too.
        e = std::trunc(e);
        f = std::trunc(f);
        if (CutsToHundreds(m_operator)) {
            e = std::trunc(e / 100) * 100;
            f = std::trunc(f / 100) * 100;
        }
    }
    double ratio = 0;
    // Computed after the truncation above. With e = 0 the ratio is infinite, or NaN when f is 0
    // too; a NaN ratio fails all four comparisons.
    if (m_operator >= 13 && m_operator <= 16)
        ratio = e != 0 ? f / e
                       : (f != 0 ? std::numeric_limits<double>::infinity()
                                 : std::numeric_limits<double>::quiet_NaN());
    bool result = false;
    switch (m_operator) {
    case 0:
        result = e > m_first && f > m_second;
        break;
    case 1:
        result = e >= m_first && f >= m_second;
        break;
    case 2:
        result = e < m_first && f < m_second;
        break;
    case 3:
        result = e <= m_first && f <= m_second;
        break;
    case 4:
        result = e > m_first;
        break;
    case 5:
        result = e >= m_first;
        break;
    case 6:
        result = e < m_first;
        break;
    case 7:
        result = e <= m_first;
        break;
    case 8:
        result = f > m_second;
        break;
    case 9:
        result = f >= m_second;
        break;
    case 10:
        result = f < m_second;
        break;
    case 11:
        result = f <= m_second;
        break;
    case 12:
        result = m_first <= e && e <= m_third && m_second <= f && f <= m_fourth;
        break;
    case 13:
        result = ratio > m_ratio;
        break;
    case 14:
        result = ratio >= m_ratio;
        break;
    case 15:
        result = ratio < m_ratio;
        break;
    case 16:
        result = ratio <= m_ratio;
        break;
    default:
        result = false;
        break;
    }
    // Operator 17 and NaN limits give false before negation, so a negated target accepts the paper
    // there.
    return result != m_negated;
}

bool CTarget_PairValue::CollectOptions(OptionList& list)
{
    ParseLimits();
    std::vector<std::string> papers;
    if (m_facade == nullptr || m_facade->GetOptionNames("PaperSize", papers, 0) != S_OK)
        return false;
    // Names come from "PaperSize" whatever the target's feature, while IsMatch may read their
    // dimensions under m_feature.
    for (const std::string& paper : papers) {
        if (IsMatch(paper))
            list.push_back(paper);
    }
    AddSameAsPaperSize(list);
    return true;
}

} // namespace Qvpf
