// Constraint rules: splitting the rule text, the target, the action and the solutions.
#include "core/constraints/CConstraint.h"

#include <algorithm>

#include "core/constraints/CCstDMM.h"
#include "core/constraints/CCstOptionsInfo.h"
#include "core/constraints/CMacroSwitchMap.h"
#include "core/constraints/CTarget.h"
#include "core/constraints/CTarget_Macro.h"
#include "core/constraints/CWhyCstInfo.h"
#include "core/constraints/internal/CstText.h"
#include "core/description/CDXDAccess.h"
#include "platform/WinTypes.h"

namespace Qvpf {

namespace {

// Turns the text of one rule into a target, an action, solutions and a message name, then answers
// queries about them. Loading cuts the text into four pieces and parses each; the action is a
// number, so that rules can be compared by strength. The matching methods test a feature and
// option against the target, while the collecting methods copy the rule's effects into the
// caller's result objects. Some solution words are replaced by real options at load time, others
// only when the solutions are collected, so that they follow the settings of that moment.
struct ActionWord
{
    const char* word;
    int32_t code;
};

// DIMOUTNOTALLOW is absent because its code depends on a description value; ParseAction handles it
// before searching here.
constexpr ActionWord kActionWords[] = {
    {"CHANGE", kActionChange},
    {"CHECKED", kActionChecked},
    {"DIMOUT", kActionDimout},
    {"HIDE", kActionHide},
    {"MARKED", kActionMarked},
    {"NORMAL", kActionNormal},
    {"NOTALLOW", kActionNotAllow},
    {"SELECTION", kActionSelection},
    {"SELECTIONCHANGE", kActionSelectionChange},
    {"SHOW", kActionShow},
    {"SILENTCHANGE", kActionSilentChange},
};

constexpr char kSeparators[] = ".#^$:&";

} // namespace

CConstraint::CConstraint(const CDXDAccess* accessor, CCstDMM* facade)
    : m_facade(facade), m_accessor(accessor)
{}

CConstraint::~CConstraint() = default;

// An entry that cannot be read is parsed as empty text, which leaves the action NORMAL.
void CConstraint::Load(const DxdNodeRef& entry)
{
    std::string text;
    if (m_accessor == nullptr || !m_accessor->GetNodeValue(entry, text))
        text.clear();
    LoadText(text);
}

// For LIST(A.B,HIDE,NONE) the last index is 18 and reading starts at 5. The commas at 8 and 13
// give A.B and HIDE, the third piece runs up to 18 as NONE, and the message name stays empty.
void CConstraint::LoadText(const std::string& text)
{
    // Pieces end at top-level commas counted from one past the first '('; a missing comma ends
    // the piece before the last character (the closing parenthesis) and leaves the rest empty.
    std::string pieces[4];
    if (!text.empty()) {
        const size_t last = text.size() - 1;
        const size_t open = text.find('(');
        size_t start = open == std::string::npos ? 0 : open + 1;
        for (std::string& piece : pieces) {
            if (start >= last)
                break;
            const size_t end = FindTopLevel(text, start, ",");
            piece = text.substr(start, end - start);
            // The piece reached the closing parenthesis, so there is nothing left to split.
            if (end == last)
                break;
            start = end + 1;
        }
    }
    ParseTarget(pieces[0]);
    ParseAction(pieces[1]);
    ParseSolutions(pieces[2]);
    m_messageName = pieces[3];
}

// The separator stays with the second part: PaperSize.A4 gives the feature PaperSize and the
// target text .A4. Without a separator, or when no target can be created, the rule is
// feature-level and IsMatch never accepts it.
void CConstraint::ParseTarget(const std::string& text)
{
    const size_t separator = text.find_first_of(kSeparators);
    m_targetFeature = text.substr(0, separator);
    // This name is an alias: the rule is filed under OutputPaperSize, and the flag makes matching
    // and option collection leave out SameAsPaperSize.
    if (m_targetFeature == "OutputPaperSize_NotSameAsPaperSize") {
        m_targetFeature = "OutputPaperSize";
        m_excludesSameAsPaperSize = true;
    }
    if (separator == std::string::npos) {
        m_targetKind = kTargetFeatureLevel;
        return;
    }
    m_target = CTarget::Create(m_targetFeature, text.substr(separator), m_accessor, m_facade);
    m_targetKind = m_target ? m_target->GetKind() : kTargetFeatureLevel;
}

void CConstraint::ParseAction(const std::string& word)
{
    m_action = kActionNormal;
    if (word == "DIMOUTNOTALLOW") {
        std::string policy;
        // Without a facade, or when the policy is missing or has another value, the weaker reading
        // DIMOUT is not in doubt: only an explicit NOTALLOW selects the refusal code.
        const bool notAllow =
            m_facade != nullptr &&
            m_facade->GetDescriptionValue("*DimoutNotAllowPolicy:", policy) == S_OK &&
            policy == "NOTALLOW";
        m_action = notAllow ? kActionNotAllow : kActionDimout;
        return;
    }
    // An unknown word leaves the rule NORMAL: it never applies itself, like a rule the
    // description meant only as a condition.
    for (const ActionWord& entry : kActionWords) {
        if (word == entry.word) {
            m_action = entry.code;
            return;
        }
    }
}

// Text without LIST is one single solution. LIST(A.B,C.D) yields A.B from 5 to 8 and C.D from 9 to
// 12; the search after the closing parenthesis finds nothing and ends the loop.
void CConstraint::ParseSolutions(const std::string& text)
{
    const size_t word = text.find("LIST");
    if (word == std::string::npos) {
        AddSolution(text);
        return;
    }
    size_t start = text.find('(', word);
    if (start == std::string::npos)
        return;
    ++start;
    for (size_t end = text.find_first_of(",)", start); end != std::string::npos;
         end = text.find_first_of(",)", start)) {
        AddSolution(text.substr(start, end - start));
        start = end + 1;
    }
}

// Splits at the first dot, so later dots belong to the option. An item without a dot serves as
// both feature and option.
void CConstraint::AddSolution(const std::string& item)
{
    if (item == "NONE")
        return;
    const size_t dot = item.find('.');
    const std::string feature = item.substr(0, dot);
    std::string option = dot == std::string::npos ? item : item.substr(dot + 1);
    std::vector<std::string> values;
    // DEFAULT reads the factory default of the solution's own feature, DEFAULT_PAPERSIZE that of
    // PaperSize whatever the feature is. If it cannot be read, the solution is dropped.
    if (option == "DEFAULT" || option == "DEFAULT_PAPERSIZE") {
        const std::string of = option == "DEFAULT" ? feature : "PaperSize";
        if (m_facade == nullptr ||
            m_facade->GetFeatureAttribute(of, "*FactoryDefault:", values) != S_OK || values.empty())
            return;
        option = values.front();
    } else if (option == "CURRENT") {
        std::string committed;
        // Reads the model's option, not GetCurrentOption as CollectWhy does, and fixes it for the
        // life of the rule.
        if (m_facade == nullptr || m_facade->GetModelOption(feature, committed) != S_OK)
            return;
        option = committed;
    }
    m_solutions.push_back({feature, option});
}

bool CConstraint::MatchText(const std::string& feature, const std::u16string& text)
{
    return feature == m_targetFeature && m_targetKind == kTargetString && m_target &&
           m_target->MatchText(text);
}

bool CConstraint::IsMatch(const std::string& feature, const std::string& option)
{
    if (feature != m_targetFeature || !m_target)
        return false;
    if (m_excludesSameAsPaperSize && option == "SameAsPaperSize")
        return false;
    return m_target->IsMatch(option);
}

// Returns true even when the rule has no target and nothing was added.
bool CConstraint::CollectTargetOptions(CCstOptionsInfo& options)
{
    OptionList list;
    if (m_target)
        m_target->ApplyToList(list);
    if (m_excludesSameAsPaperSize)
        std::erase(list, std::string("SameAsPaperSize"));
    for (const std::string& option : list)
        options.Add(option, m_action, m_messageName);
    return true;
}

// A value that cannot be read is recorded as empty, so the feature is still reported.
void CConstraint::RecordConditionSetting(CWhyCstInfo& why)
{
    std::string current;
    if (m_facade == nullptr || m_facade->GetCurrentOption(m_targetFeature, current) != S_OK)
        current.clear();
    why.AddChangedFeature(m_targetFeature, current, m_action);
}

void CConstraint::CollectWhy(CWhyCstInfo& why)
{
    // MARKED has code 5 and would otherwise outrank SELECTION at 4. With CHANGE (2) already
    // recorded, DIMOUT (9) raises the maximum, while MARKED leaves it at 2.
    if (m_action != kActionMarked && m_action > why.GetMaxAction())
        why.SetMaxAction(m_action);
    why.SetMessageName(m_messageName);
    for (const Solution& solution : m_solutions) {
        // Works on a copy so that the stored word survives and is resolved afresh at the next
        // call.
        std::string option = solution.option;
        if (option == "CURRENT_PAPERSIZE" || option == "CURRENT_OUTPUTPAPERSIZE") {
            const char* of = option == "CURRENT_PAPERSIZE" ? "PaperSize" : "OutputPaperSize";
            if (m_facade == nullptr || m_facade->GetCurrentOption(of, option) != S_OK)
                continue;
        } else if (!option.empty() && option[0] == '@') {
            const std::unique_ptr<CTarget> target =
                CTarget::Create(solution.feature, option, m_accessor, m_facade);
            auto* macro = dynamic_cast<CTarget_Macro*>(target.get());
            OptionList options;
            // A macro that gives no option skips only this solution; of several options the first
            // is used.
            if (macro == nullptr || !macro->EvaluateOptions(options) || options.empty())
                continue;
            option = options.front();
        }
        why.AddSolution(solution.feature, option, m_action);
    }
}

bool CConstraint::RecordMacroSwitches(CWhyCstInfo& why)
{
    const CMacroSwitchMap* record = m_facade != nullptr ? m_facade->GetMacroSwitchMap() : nullptr;
    if (record == nullptr || record->GetMap().empty())
        return false;
    for (const auto& [subject, value] : record->GetMap())
        why.AddMacroSwitch(subject, value, m_action);
    return true;
}

} // namespace Qvpf
