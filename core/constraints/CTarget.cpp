// Constraint targets: the expression grammar, the factory and the option, pre-option, text-length,
// number and logic targets.
#include "core/constraints/CTarget.h"

#include <algorithm>
#include <atomic>

#include "core/config/CLog.h"
#include "core/constraints/CCstDMM.h"
#include "core/constraints/CTarget_Macro.h"
#include "core/constraints/CTarget_PairValue.h"
#include "core/constraints/internal/CstText.h"
#include "core/util/NumberText.h"
#include "platform/WinTypes.h"

namespace Qvpf {

using CstText::Contains;
using CstText::IsBlank;
using CstText::ListHas;

// Turns a constraint expression into a tree of targets and tells which options it denotes or
// whether a value fits it. Create chooses a class from the text, fills the fields and runs Parse,
// which peels sign, separator, '!' and outer parentheses off m_expression. Simple targets work on
// what is left, while CTarget_Logic splits it at its top-level operators into children and folds
// their answers from left to right. The root holds the budget its descendants share, so a limit
// met deep in the tree settles the root's answer.
size_t FindTopLevel(std::string_view text, size_t start, std::string_view delimiters)
{
    // Guards the size() - 1 below, which would wrap for an empty text.
    if (text.empty())
        return start;
    const size_t last = text.size() - 1;
    size_t candidate = text.find_first_of(delimiters, start);
    uint32_t opening = 0;
    uint32_t closing = 0;
    // Parentheses before `start` are not counted, and the last character is never looked at:
    // existing descriptions rely on both.
    for (size_t pos = start; pos < last; ++pos) {
        if (text[pos] == '(')
            ++opening;
        else if (text[pos] == ')')
            ++closing;
        // In "(A+B)+C" the '+' at 2 is passed over with one parenthesis open, and the one at 5 is
        // returned. A ')' is counted before this test, so a search for ")" stops at the one that
        // closes the first '('.
        if (pos == candidate) {
            if (closing >= opening)
                return pos;
            candidate = text.find_first_of(delimiters, pos + 1);
        }
    }
    // The last index doubles as "not found", which is what callers compare with. A start at or
    // past the end comes back unchanged.
    return start < last ? last : start;
}

void UnwrapParentheses(std::string& text)
{
    // "(A+B)" is unwrapped because no ')' closes before the last index. In "(A)+(B)" the search
    // stops at 2, so the two outer characters are not a pair and stay.
    if (text.empty() || text.front() != '(' || FindTopLevel(text, 0, ")") != text.size() - 1)
        return;
    text.pop_back();
    // A lone "(" is already empty after pop_back.
    if (!text.empty())
        text.erase(0, 1);
}

// Decides whether Create builds a CTarget_Logic. Text with a '?' is judged by operators outside
// parentheses, so "@M(A-B?C)" stays one macro. Other text is judged by any operator after its
// first non-blank character, wherever it stands.
bool IsLogicExpression(std::string_view expression)
{
    if (Contains(expression, "?")) {
        std::string copy(expression);
        if (!copy.empty() && (copy[0] == '+' || copy[0] == '-' || copy[0] == '*' || copy[0] == '!'))
            copy.erase(0, 1);
        UnwrapParentheses(copy);
        if (copy.empty())
            return false;
        const size_t last = copy.size() - 1;
        // The search starts at 1 so that an operator in front is not taken for one between two
        // pieces.
        return FindTopLevel(copy, 1, "+-") != last || FindTopLevel(copy, 1, "*") != last;
    }
    size_t pos = 0;
    while (pos < expression.size() && IsBlank(expression[pos]))
        ++pos;
    if (pos >= expression.size())
        return false;
    // A '+' or '-' before a digit is the sign of a number, not an operator.
    for (pos = expression.find_first_of("-+*", pos + 1); pos != std::string_view::npos;
         pos = expression.find_first_of("-+*", pos + 1)) {
        const bool digitFollows =
            pos + 1 < expression.size() && expression[pos + 1] >= '0' && expression[pos + 1] <= '9';
        if (!digitFollows)
            return true;
    }
    return false;
}

// ---- CTarget ----

CTarget::~CTarget() = default;

// A null parent makes a root, which is exempt from the limits; a null result means that a limit
// was met. The caller owns the target, but a child keeps plain pointers to its parent and root and
// must not outlive them.
std::unique_ptr<CTarget> CTarget::Create(const std::string& feature, const std::string& expression,
                                         const CDXDAccess* accessor, CCstDMM* facade,
                                         const CTarget* parent)
{
    if (parent != nullptr) {
        const CTarget* root = parent->m_root;
        // Nesting needs a bound because a logic target without a top-level operator hands its
        // whole text to one child. "LIST(A,B+C)" would go on creating itself.
        if (parent->m_depth + 1 > kMaxTargetNesting || root->m_budget >= kMaxTargetsPerEvaluation) {
            parent->MarkLimitHit();
            return nullptr;
        }
        ++root->m_budget;
    }

    std::unique_ptr<CTarget> target;
    int32_t kind = kTargetOption;
    // Logic is tested before '@' so that "@M(A)+B" is split first and the macro target sees
    // "@M(A)" alone.
    if (IsLogicExpression(expression)) {
        target = std::make_unique<CTarget_Logic>();
    } else if (Contains(expression, "@")) {
        target = std::make_unique<CTarget_Macro>();
    } else {
        // Skips the list sign and blanks to reach the character that names the class: "-#>5" gives
        // a number target. Parse removes both characters later.
        const size_t marker = expression.find_first_not_of("-+* \t");
        const char c = marker == std::string::npos ? '\0' : expression[marker];
        switch (c) {
        case '#':
            target = std::make_unique<CTarget_Value>();
            kind = kTargetValue;
            break;
        case '^':
            target = std::make_unique<CTarget_PairValue>();
            kind = kTargetPairValue;
            break;
        case '$':
            target = std::make_unique<CTarget_String>();
            kind = kTargetString;
            break;
        case ':':
            target = std::make_unique<CTarget_Option>();
            kind = kTargetEvent;
            break;
        case '&':
            target = std::make_unique<CTarget_PreOption>();
            kind = kTargetPreOption;
            break;
        default:
            target = std::make_unique<CTarget_Option>();
            break;
        }
    }
    target->m_feature = feature;
    target->m_expression = expression;
    target->m_kind = kind;
    target->m_accessor = accessor;
    target->m_facade = facade;
    target->m_listMode = kListAdd;
    // ParseNegation only ever sets this flag to true, so it has to be false before Parse runs.
    target->m_negated = false;
    if (parent != nullptr) {
        target->m_parent = parent;
        target->m_root = parent->m_root;
        target->m_depth = parent->m_depth + 1;
    }
    // Parse comes last because it rewrites m_expression, and it runs on the finished object so
    // that the ParseNegation of CTarget_Logic takes effect.
    target->Parse();
    return target;
}

std::unique_ptr<CTarget> CTarget::CreateChild(const std::string& feature,
                                              const std::string& expression) const
{
    return Create(feature, expression, m_accessor, m_facade, this);
}

namespace {

// Limits met on this thread, by any target or nested macro evaluation; in the module's static TLS
// (see CDriverInfo.cpp).
[[gnu::tls_model("initial-exec")]] thread_local uint64_t t_limitHits = 0;

} // namespace

void NoteEvaluationLimitHit()
{
    // The counter only grows. An evaluation compares it with the value it saw at its start, so
    // nested evaluations need no reset and cannot hide each other's hits.
    ++t_limitHits;
}

void LogEvaluationLimitOnce(const std::string& what)
{
    static std::atomic<bool> logged{false};
    // exchange lets exactly one caller through, even with several threads, so the log names the
    // first expression that met a limit and no later ones.
    if (logged.exchange(true))
        return;
    CLog log;
    log << "Constraint evaluation past its limits: " << what << "\n";
}

void CTarget::BeginEvaluation() const
{
    // Children call this too, in the middle of the root's evaluation. Resetting there would hand
    // the tree a fresh budget and forget a limit already met.
    if (m_parent == nullptr) {
        m_budget = 0;
        m_limitHit = false;
        m_threadHitsAtBegin = t_limitHits;
    }
}

bool CTarget::EvaluationFailed() const
{
    // A child reports no failure itself; its partial answer travels up and the root discards it.
    // The thread counter also catches limits met under another root, as in a nested macro
    // evaluation, which m_limitHit does not see.
    return m_parent == nullptr && (m_limitHit || t_limitHits != m_threadHitsAtBegin);
}

void CTarget::MarkLimitHit() const
{
    m_root->m_limitHit = true;
    NoteEvaluationLimitHit();
}

// The answer is true whatever m_negated says, so a rule too large to evaluate counts as matching.
bool CTarget::HoldsPastLimit() const
{
    LogEvaluationLimitOnce("the rules of the target \"" + m_expression + "\" hold");
    return true;
}

// Applies this target as one step of a list computation. Starting from {A4, A3}, "+B5" appends B5,
// "-A3" then leaves {A4, B5}, and "*B5" leaves {B5}. The order of the surviving entries is kept
// and adding creates no duplicates.
void CTarget::ApplyToList(OptionList& list)
{
    OptionList own;
    GetOptions(own);
    switch (m_listMode) {
    case kListRemove:
        for (const std::string& option : own) {
            if (auto found = std::find(list.begin(), list.end(), option); found != list.end())
                list.erase(found);
        }
        break;
    case kListKeep:
        std::erase_if(list, [&](const std::string& entry) { return !ListHas(own, entry); });
        break;
    default:
        for (const std::string& option : own) {
            if (!ListHas(list, option))
                list.push_back(option);
        }
        break;
    }
}

bool CTarget::MatchText(const std::u16string&)
{
    return false;
}

bool CTarget::GetSwitchSubject(std::string&, std::string&)
{
    return false;
}

// Treats SameAsPaperSize as another name for the current paper: when the list holds that paper,
// the alias joins it. The early return keeps it from being added twice.
void CTarget::AddSameAsPaperSize(OptionList& list)
{
    if (m_feature != "OutputPaperSize" || ListHas(list, "SameAsPaperSize") || m_facade == nullptr)
        return;
    std::string paper;
    if (m_facade->GetCurrentOption("PaperSize", paper) == S_OK && ListHas(list, paper))
        list.emplace_back("SameAsPaperSize");
}

// The order fixes the grammar. "-#!(>5)" loses '-', then '#', then '!', then the parentheses, and
// ends as ">5" with remove mode and negation set.
void CTarget::Parse()
{
    ParseListMode();
    StripSeparator();
    ParseNegation();
    UnwrapParentheses(m_expression);
}

// The sign in front belongs to the whole expression: "-A+B" has remove mode and then splits into
// "A" and "+B", so applying it to a list removes both.
void CTarget::ParseListMode()
{
    m_listMode = kListAdd;
    if (m_expression.empty())
        return;
    switch (m_expression[0]) {
    case '*':
        m_listMode = kListKeep;
        break;
    case '-':
        m_listMode = kListRemove;
        break;
    case '+':
        break;
    default:
        return;
    }
    m_expression.erase(0, 1);
}

void CTarget::StripSeparator()
{
    // '.' selects no class of its own in Create; ".A4" becomes an ordinary option target and
    // merely loses the dot here.
    if (!m_expression.empty() && Contains(".#^$:&", std::string_view(&m_expression[0], 1)))
        m_expression.erase(0, 1);
}

void CTarget::ParseNegation()
{
    if (!m_expression.empty() && m_expression[0] == '!') {
        m_expression.erase(0, 1);
        m_negated = true;
    }
}

// For a negated target, yields the feature's options without the denoted ones: with A4, A3 and B5,
// "!A3" gives A4 and B5. Entries already in the list are filtered too, so ApplyToList passes an
// empty one.
void CTarget::GetOptions(OptionList& list)
{
    if (!m_negated) {
        (void)CollectOptions(list);
        return;
    }
    if (m_facade != nullptr)
        (void)m_facade->GetOptionNames(m_feature, list, 0);
    // For OutputPaperSize this set can include SameAsPaperSize, so "!A4" excludes the alias too
    // while A4 is the current paper.
    OptionList denoted;
    (void)CollectOptions(denoted);
    std::erase_if(list, [&](const std::string& entry) { return ListHas(denoted, entry); });
}

// ---- CTarget_Option ----

bool CTarget_Option::IsMatch(const std::string& option)
{
    OptionList list;
    (void)CollectOptions(list);
    // Comparing with m_negated flips the answer for a negated target, so the collected list stays
    // the plain, unnegated one.
    return ListHas(list, option) != m_negated;
}

bool CTarget_Option::CollectOptions(OptionList& list)
{
    const size_t word = m_expression.find("LIST");
    if (word == std::string::npos) {
        AddOptionByName(m_expression, list);
    } else {
        // Items run to each ',' or ')' after the opening parenthesis; nesting is not counted.
        size_t start = m_expression.find('(', word);
        if (start != std::string::npos) {
            ++start;
            for (size_t end = m_expression.find_first_of(",)", start); end != std::string::npos;
                 end = m_expression.find_first_of(",)", start)) {
                // Empty items are skipped and blanks are not trimmed. An item needs a ',' or ')'
                // after it to count: "LIST(A4,A3" yields A4 alone.
                if (end > start)
                    AddOptionByName(m_expression.substr(start, end - start), list);
                start = end + 1;
            }
        }
    }
    AddSameAsPaperSize(list);
    return true;
}

// Replaces reserved words by the values they stand for at the time of the call. When the lookup
// fails or finds nothing, the word adds no entry and is not taken as an option name. Without a
// facade every name is taken literally.
void CTarget_Option::AddOptionByName(const std::string& name, OptionList& list)
{
    if (m_facade == nullptr) {
        list.push_back(name);
        return;
    }
    std::vector<std::string> values;
    std::string value;
    if (name == "DEFAULT") {
        if (m_facade->GetFeatureAttribute(m_feature, "*FactoryDefault:", values) == S_OK &&
            !values.empty())
            list.push_back(values.front());
    } else if (name == "CURRENT") {
        if (m_facade->GetModelOption(m_feature, value) == S_OK)
            list.push_back(value);
    } else if (name == "DEFAULT_PAPERSIZE") {
        // Asks for PaperSize whatever m_feature is, so a rule on another feature can follow the
        // paper size.
        if (m_facade->GetFeatureAttribute("PaperSize", "*FactoryDefault:", values) == S_OK &&
            !values.empty())
            list.push_back(values.front());
    } else if (name == "CURRENT_PAPERSIZE") {
        if (m_facade->GetModelOption("PaperSize", value) == S_OK)
            list.push_back(value);
    } else if (name == "CURRENT_OUTPUTPAPERSIZE") {
        if (m_facade->GetModelOption("OutputPaperSize", value) == S_OK)
            list.push_back(value);
    } else if (name == "USER_PAPERSIZE") {
        if (m_facade->GetOptionNames("PaperSize", values, 28) == S_OK)
            list.insert(list.end(), values.begin(), values.end());
    } else if (name == "ENDOPENING_PAPERSIZE") {
        AddPaperSizesByOpening(1, list);
    } else if (name == "SIDEOPENING_PAPERSIZE") {
        AddPaperSizesByOpening(2, list);
    } else {
        list.push_back(name);
    }
}

// Needs a facade; AddOptionByName returns before this call when there is none.
void CTarget_Option::AddPaperSizesByOpening(uint32_t kind, OptionList& list)
{
    std::vector<std::string> papers;
    if (m_facade->GetOptionNames("PaperSize", papers, 10) == S_OK) {
        for (const std::string& paper : papers) {
            std::vector<std::string> type;
            if (m_facade->GetOptionAttribute("PaperSize", paper, "FormPaperType", type) == S_OK &&
                !type.empty() && StringToULong(type.front()) == kind)
                list.push_back(paper);
        }
    }
    // The custom size counts only while it is the paper size chosen.
    std::string current;
    // Looks at the whole list, so a SpecifySize named earlier in the same LIST is dropped too. It
    // stays when the current paper cannot be read.
    if (ListHas(list, "SpecifySize") && m_facade->GetCurrentOption("PaperSize", current) == S_OK &&
        current != "SpecifySize")
        list.erase(std::find(list.begin(), list.end(), "SpecifySize"));
}

// ---- CTarget_PreOption ----

bool CTarget_PreOption::IsMatch(const std::string&)
{
    std::string committed;
    if (m_facade == nullptr || m_facade->GetModelOption(m_feature, committed) != S_OK)
        committed.clear();
    return CTarget_Option::IsMatch(committed);
}

// ---- CTarget_String ----

bool CTarget_String::MatchText(const std::u16string& text)
{
    ParseOperator();
    // Operator 5 stands for "no comparison found", and such a target accepts a text of any length.
    if (m_operator == 5)
        return true;
    ParseLimit();
    // Counts UTF-16 units, so a character outside the basic plane counts as two. With ">=8" the
    // operator is 2 and the limit 8: 8 units match, 7 do not.
    const uint64_t length = text.size();
    switch (m_operator) {
    case 1:
        return length > m_limit;
    case 2:
        return length >= m_limit;
    case 3:
        return length < m_limit;
    default:
        return length <= m_limit;
    }
}

// A length rule says nothing about option keywords, so it matches none and collects none;
// MatchText carries its answer.
bool CTarget_String::IsMatch(const std::string&)
{
    return false;
}

bool CTarget_String::CollectOptions(OptionList&)
{
    return true;
}

void CTarget_String::ParseOperator()
{
    const bool orEqual = m_expression.size() > 1 && m_expression[1] == '=';
    if (!m_expression.empty() && m_expression[0] == '>')
        m_operator = orEqual ? 2 : 1;
    else if (!m_expression.empty() && m_expression[0] == '<')
        m_operator = orEqual ? 4 : 3;
    else
        m_operator = 5;
}

void CTarget_String::ParseLimit()
{
    const size_t digits = m_expression.find_first_not_of("<>=");
    const std::string_view rest = digits == std::string::npos
                                      ? std::string_view()
                                      : std::string_view(m_expression).substr(digits);
    m_limit = static_cast<uint32_t>(CstText::ReadInt32(rest));
}

// ---- CTarget_Value ----

bool CTarget_Value::IsMatch(const std::string& option)
{
    const double x = CstText::ReadDouble(option);
    // Parses on first use: 5 means "no operator known", and a recognized one is kept for later
    // calls. An unrecognized expression is parsed again each time and gives false, or true when
    // negated.
    if (m_operator == 5)
        ParseLimits();
    bool result = false;
    switch (m_operator) {
    case 0:
        result = x > m_low;
        break;
    case 1:
        result = x >= m_low;
        break;
    case 2:
        result = x < m_low;
        break;
    case 3:
        result = x <= m_low;
        break;
    case 4:
        // Both ends belong to the range: RANGE(10,20) accepts 10 and 20 but not 21.
        result = m_low <= x && x <= m_high;
        break;
    default:
        result = false;
        break;
    }
    return result != m_negated;
}

bool CTarget_Value::CollectOptions(OptionList&)
{
    return true;
}

// These codes start at 0 for '>' and differ from those of CTarget_String, where '>' is 1, so the
// two switches cannot share them.
void CTarget_Value::ParseOperator()
{
    const bool orEqual = m_expression.size() > 1 && m_expression[1] == '=';
    if (!m_expression.empty() && m_expression[0] == '>')
        m_operator = orEqual ? 1 : 0;
    else if (!m_expression.empty() && m_expression[0] == '<')
        m_operator = orEqual ? 3 : 2;
    else if (Contains(m_expression, "RANGE"))
        m_operator = 4;
    else
        m_operator = 5;
}

void CTarget_Value::ParseLimits()
{
    ParseOperator();
    if (m_operator == 4) {
        ParseRange(m_low, m_high);
    } else if (m_operator != 5) {
        // Only operator characters are skipped, so the sign stays with the number: ">=-5" reads
        // "-5".
        const size_t number = m_expression.find_first_not_of("<>=");
        m_low = number == std::string::npos
                    ? 0
                    : CstText::ReadDouble(std::string_view(m_expression).substr(number));
    }
}

void CTarget_Value::ParseRange(double& low, double& high)
{
    const std::string_view text(m_expression);
    const size_t open = text.find('(');
    // Each search starts from the previous hit, so a missing '(' makes both limits 0 and a missing
    // ',' makes the upper one 0. In "RANGE(10,20)" the hits are 5, 8 and 11.
    const size_t comma =
        open == std::string_view::npos ? std::string_view::npos : text.find(',', open);
    const size_t close =
        comma == std::string_view::npos ? std::string_view::npos : text.find(')', comma);
    low = open == std::string_view::npos
              ? 0
              : CstText::ReadDouble(CstText::Slice(text, open + 1, comma));
    high = comma == std::string_view::npos
               ? 0
               : CstText::ReadDouble(CstText::Slice(text, comma + 1, close));
}

// ---- CTarget_Logic ----

bool CTarget_Logic::IsMatch(const std::string& option)
{
    BeginEvaluation();
    std::vector<std::unique_ptr<CTarget>> pieces;
    // In a child EvaluationFailed is false, so this returns false and the root gives the final
    // answer.
    if (!Split(pieces))
        return EvaluationFailed() && HoldsPastLimit();
    bool result = false;
    for (const auto& piece : pieces) {
        const bool matches = piece->IsMatch(option);
        switch (piece->GetListMode()) {
        case kListRemove:
            if (matches)
                result = false;
            break;
        case kListKeep:
            result = result && matches;
            break;
        default:
            if (matches)
                result = true;
            break;
        }
    }
    // Checked before the negation, which would otherwise turn the answer for an exceeded limit
    // into false.
    if (EvaluationFailed())
        return HoldsPastLimit();
    return result != m_negated;
}

bool CTarget_Logic::GetSwitchSubject(std::string& subject, std::string& value)
{
    BeginEvaluation();
    std::vector<std::unique_ptr<CTarget>> pieces;
    if (!Split(pieces))
        return false;
    // The first piece with a subject wins. After a limit the result is false even if the outputs
    // were filled.
    for (const auto& piece : pieces) {
        if (piece->GetSwitchSubject(subject, value))
            return !EvaluationFailed();
    }
    return false;
}

void CTarget_Logic::ParseNegation()
{
    // The '!' negates the whole only when its parentheses enclose all the rest; otherwise it
    // belongs to the first piece.
    if (m_expression.empty() || m_expression[0] != '!')
        return;
    // "!(A+B)" is negated as a whole. In "!(A)+B" the matching ')' is at 3, not at the end, so the
    // '!' stays and Split passes it on with "!(A)".
    const size_t open = m_expression.find_first_not_of(" \t", 1);
    if (open == std::string::npos || m_expression[open] != '(' ||
        FindTopLevel(m_expression, open, ")") != m_expression.size() - 1)
        return;
    m_expression.erase(0, 1);
    m_negated = true;
}

bool CTarget_Logic::CollectOptions(OptionList& list)
{
    BeginEvaluation();
    std::vector<std::unique_ptr<CTarget>> pieces;
    if (!Split(pieces))
        return false;
    // The pieces work on a copy, so a limit met halfway leaves the caller's list as it was.
    OptionList merged = list;
    for (const auto& piece : pieces)
        piece->ApplyToList(merged);
    if (EvaluationFailed())
        return false;
    list = std::move(merged);
    AddSameAsPaperSize(list);
    return true;
}

bool CTarget_Logic::Split(std::vector<std::unique_ptr<CTarget>>& pieces)
{
    const std::string& text = m_expression;
    if (text.empty())
        return true;
    const size_t last = text.size() - 1;
    std::string_view delimiters = "+-";
    size_t pos = FindTopLevel(text, 0, delimiters);
    // '*' is tried only when no '+' or '-' is found at this level, so it binds tighter: "A+B*C"
    // gives "A" and "+B*C", and the second is split again by its own logic target.
    if (pos == last) {
        delimiters = "*";
        pos = FindTopLevel(text, 0, delimiters);
    }
    std::vector<std::string> texts;
    if (pos == last) {
        texts.push_back(text);
    } else {
        texts.push_back(text.substr(0, pos));
        for (;;) {
            const size_t next = FindTopLevel(text, pos + 1, delimiters);
            if (next == last || next <= pos) {
                texts.push_back(text.substr(pos));
                break;
            }
            // Each piece keeps the operator in front of it, which the child's ParseListMode turns
            // into its list mode.
            texts.push_back(text.substr(pos, next - pos));
            pos = next;
        }
    }
    for (const std::string& piece : texts) {
        std::unique_ptr<CTarget> target = CreateChild(m_feature, piece);
        // Null means a limit was met. The pieces made so far stay in the vector, and callers give
        // up without using them.
        if (!target)
            return false;
        pieces.push_back(std::move(target));
    }
    return true;
}

} // namespace Qvpf
