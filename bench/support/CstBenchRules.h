// The generated rules the constraint benchmarks run over: 200 features F0..F199 of 8 options,
// the macro CM_Bench and 1,000 arrays of two rules each, in the forms descriptions use.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "core/description/CDxdTree.h"
#include "core/description/DxdImage.h"
#include "core/util/CQvFile.h"

namespace QvBench {

inline constexpr int kRuleFeatures = 200;
inline constexpr int kRuleOptions = 8;
inline constexpr int kRuleArrays = 1000;

inline std::string RuleFeature(int f)
{
    return "F" + std::to_string(f % kRuleFeatures);
}

// The restricting rule of array a; with featureLevel, a feature-level rule stands where the
// paper-width rule would.
inline std::string RestrictingRule(int a, bool featureLevel)
{
    const std::string f = RuleFeature(a * 7 + 3);
    switch (a % 5) {
    case 0:
        return "LIST(" + f + ".!O0, DIMOUT, NONE)";
    case 1:
        return "LIST(" + f + ".LIST(O1, O2, O3), NOTALLOW, NONE, MSG_" + std::to_string(a) + ")";
    case 2:
        return "LIST(" + f + ".LIST(O1, O2, O3, O4)-O2*O3+O5, CHANGE, " + f + ".O0)";
    case 3:
        return featureLevel
                   ? "LIST(" + f + ", DIMOUT, NONE)"
                   : "LIST(PaperSize^<WIDTH(5000), CHANGE, LIST(" + f + ".O0, PaperSize.O7))";
    default:
        return "LIST(" + f + ".@CM_Bench, SELECTIONCHANGE, " + f + ".O0)";
    }
}

// The macro and the arrays, as description text.
inline std::string RuleArraysText(bool featureLevel)
{
    std::string text = "*ConstraintMacro: CM_Bench\r\n{\r\n    *Switch: F0\r\n    {\r\n";
    text += "        *Case: LIST(O0, O1)\r\n        {\r\n            *Return: LIST(O4, O5)\r\n";
    text += "        }\r\n    }\r\n    *Return: O6\r\n}\r\n";
    for (int a = 0; a < kRuleArrays; ++a) {
        text += "*ConstraintsArray: A" + std::to_string(a) + "\r\n{\r\n";
        text += "    *Constraint: LIST(" + RuleFeature(a) + ".LIST(O0, O2), NORMAL, NONE)\r\n";
        text += "    *Constraint: " + RestrictingRule(a, featureLevel) + "\r\n}\r\n";
    }
    return text;
}

// The description of the text, written to the path and built; null when it cannot be written.
inline std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin>
BuildRuleDescription(const char16_t* path, const std::string& text)
{
    {
        Qvpf::CQvFile file;
        if (!file.Open(path, Qvpf::CQvFile::kModeWrite) ||
            file.Write(std::as_bytes(std::span(text))) != text.size())
            return nullptr;
    }
    const Qvpf::CDxdTree tree{std::u16string(path)};
    return std::make_unique<Qvpf::CDeviceDescription_PlugIn_bin>(Qvpf::BuildDxdImage(tree));
}

} // namespace QvBench
