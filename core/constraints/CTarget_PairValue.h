// Paper-dimension targets: decide by the physical size of a paper option, its range and aspect
// ratio, with limits that may be arithmetic over the edges of a current paper.
#pragma once

#include "core/constraints/CTarget.h"

namespace Qvpf {

// Kind 5 (marker '^'). Operators after the marker, e the short and f the long edge:
//   0-3   > >= < <=        e and f against the first and second limits
//   4-7   the same, "WIDTH"  e against the first limit
//   8-11  the same, "LENGTH" f against the second limit
//   12    RANGE(eLow,fLow,eHigh,fHigh)
//   13-16 the same, "RATIO"  f / e against the ratio limit
//   17    none: never holds, parsed again at the next use
// Limits are parsed at the first use and kept, also those read from current settings.
class CTarget_PairValue : public CTarget
{
public:
    bool IsMatch(const std::string& option) override;
    // Every "PaperSize" option that IsMatch accepts (so negation is already applied); false when
    // the option names cannot be read.
    bool CollectOptions(OptionList& list) override;

    virtual void ParseLimits();
    [[nodiscard]] virtual int32_t ParseOperator();
    virtual double ParseOneNumber();
    virtual void ParseTwoNumbers(double& first, double& second);
    virtual void ParseFourNumbers(double& first, double& second, double& third, double& fourth);

private:
    [[nodiscard]] double ReadNumber(std::string_view piece);
    void ReplaceEdges(std::string& piece, std::string_view word);

    double m_first = 0;
    double m_second = 0;
    double m_third = 0;
    double m_fourth = 0;
    double m_ratio = 0;
    int32_t m_operator = 17;
    bool m_expressionFlag = false;
};

} // namespace Qvpf
