// Constraint targets: the condition half of a rule, bound to one feature and holding an expression
// over its options; the same objects turn option expressions into option lists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Qvpf {

class CCstDMM;
class CDXDAccess;

// Ordered option keywords; may hold duplicates.
using OptionList = std::vector<std::string>;

// Target kinds, copied by the rules.
inline constexpr int32_t kTargetFeatureLevel = 0; // no target object
inline constexpr int32_t kTargetOption = 1;       // '.' or no known marker; logic and macros too
inline constexpr int32_t kTargetPreOption = 2;    // '&': the committed value
inline constexpr int32_t kTargetString = 3;       // '$': text length
inline constexpr int32_t kTargetValue = 4;        // '#': number
inline constexpr int32_t kTargetPairValue = 5;    // '^': paper dimensions
inline constexpr int32_t kTargetEvent = 6;        // ':': event names

// List modes of a target's leading '+', '-', '*'.
inline constexpr int32_t kListAdd = 0;
inline constexpr int32_t kListRemove = 1;
inline constexpr int32_t kListKeep = 2;

// Nested targets (logic pieces, macro cases and results) deeper than this are refused, so that a
// hostile description cannot run the stack out.
inline constexpr uint32_t kMaxTargetNesting = 64;
// Nested targets one top-level evaluation may create; past it the evaluation fails.
inline constexpr uint32_t kMaxTargetsPerEvaluation = 20000;

// Notes that an evaluation on this thread met a limit outside the targets it builds (a nested
// macro evaluation refused): every top-level evaluation running on the thread then fails too.
void NoteEvaluationLimitHit();
// Writes one debug-log line, the first time in the process an evaluation limit decides anything.
void LogEvaluationLimitOnce(const std::string& what);

// The first position at or after `start` holding one of the delimiters where at least as many
// ')' as '(' were seen from `start` on. The last character is never tested: length - 1 (or `start`
// when it is not below length - 1) means none was found. An empty text gives `start`.
[[nodiscard]] size_t FindTopLevel(std::string_view text, size_t start, std::string_view delimiters);

// Removes one pair of outer parentheses when the text starts with '(' and the scan for ')' ends at
// the last character; the last character goes even when it does not close.
void UnwrapParentheses(std::string& text);

// Whether the expression is a logic expression of pieces joined by '+', '-', '*'.
[[nodiscard]] bool IsLogicExpression(std::string_view expression);

class CTarget
{
public:
    CTarget(const CTarget&) = delete;
    CTarget& operator=(const CTarget&) = delete;
    virtual ~CTarget();

    // Picks the class, stores everything and parses. `parent` is the target whose evaluation
    // creates this one (null at the top); null past the nesting or work limits.
    [[nodiscard]] static std::unique_ptr<CTarget>
    Create(const std::string& feature, const std::string& expression, const CDXDAccess* accessor,
           CCstDMM* facade, const CTarget* parent = nullptr);

    // Merges GetOptions into the list by the list mode.
    virtual void ApplyToList(OptionList& list);
    // Text-length test; false but in text-length targets.
    virtual bool MatchText(const std::u16string& text);
    // Whether the option (or value text) satisfies the target, negation applied.
    virtual bool IsMatch(const std::string& option) = 0;
    // The feature and value a macro's first switch looks at; false when there is none.
    virtual bool GetSwitchSubject(std::string& subject, std::string& value);
    // "SameAsPaperSize" joins an OutputPaperSize list that holds the current paper size.
    virtual void AddSameAsPaperSize(OptionList& list);
    virtual void Parse();
    virtual void ParseListMode();
    virtual void StripSeparator();
    virtual void ParseNegation();
    // The option set with negation applied.
    virtual void GetOptions(OptionList& list);
    // Appends the options denoted, without negation; false when they cannot be found.
    virtual bool CollectOptions(OptionList& list) = 0;

    [[nodiscard]] const std::string& GetExpression() const { return m_expression; }
    [[nodiscard]] int32_t GetKind() const { return m_kind; }
    [[nodiscard]] const std::string& GetFeature() const { return m_feature; }
    [[nodiscard]] int32_t GetListMode() const { return m_listMode; }
    [[nodiscard]] bool IsNegated() const { return m_negated; }
    [[nodiscard]] const CTarget* GetParent() const { return m_parent; }

protected:
    CTarget() = default;

    // Child targets of this one's evaluation; null past the limits.
    [[nodiscard]] std::unique_ptr<CTarget> CreateChild(const std::string& feature,
                                                       const std::string& expression) const;
    // A top-level target starts a new work budget for its children at each evaluation.
    void BeginEvaluation() const;
    // Whether this is the top-level target and a nested evaluation met a limit (nesting, work, a
    // macro reaching itself, or a limit of an evaluation nested on this thread) since
    // BeginEvaluation: the whole evaluation then fails.
    [[nodiscard]] bool EvaluationFailed() const;
    void MarkLimitHit() const;
    // What a top-level match that met a limit answers: the rules it serves hold (a constraint
    // fails closed rather than being lifted by a description too deep to work out). True.
    [[nodiscard]] bool HoldsPastLimit() const;

    std::string m_expression;
    int32_t m_kind = kTargetOption;
    std::string m_feature;
    CCstDMM* m_facade = nullptr;
    const CDXDAccess* m_accessor = nullptr;
    int32_t m_listMode = kListAdd;
    bool m_negated = false;

private:
    const CTarget* m_parent = nullptr;
    const CTarget* m_root = this;
    uint32_t m_depth = 0;
    mutable uint32_t m_budget = 0;            // used in the root only
    mutable bool m_limitHit = false;          // used in the root only
    mutable uint64_t m_threadHitsAtBegin = 0; // the thread's limit count at BeginEvaluation
};

// Kinds 1 and 6: the option is one of the listed options (or event names).
class CTarget_Option : public CTarget
{
public:
    bool IsMatch(const std::string& option) override;
    bool CollectOptions(OptionList& list) override;
    // Resolves DEFAULT, CURRENT and the *_PAPERSIZE words; other words are appended as they are.
    virtual void AddOptionByName(const std::string& name, OptionList& list);
    // Paper sizes of list kind 10 whose "FormPaperType" is `kind` (1 end, 2 side opening).
    virtual void AddPaperSizesByOpening(uint32_t kind, OptionList& list);
};

// Kind 2: tests the committed value, whatever option is passed.
class CTarget_PreOption : public CTarget_Option
{
public:
    bool IsMatch(const std::string& option) override;
};

// Kind 3: the length of a text (UTF-16 units) against a limit. Negation is not applied.
class CTarget_String : public CTarget
{
public:
    bool MatchText(const std::u16string& text) override;
    bool IsMatch(const std::string& option) override;
    bool CollectOptions(OptionList& list) override;
    virtual void ParseOperator();
    virtual void ParseLimit();

private:
    int32_t m_operator = 5; // 1 >, 2 >=, 3 <, 4 <=, 5 none
    uint32_t m_limit = 0;
};

// Kind 4: the option read as a number against a limit or a RANGE(low,high).
class CTarget_Value : public CTarget
{
public:
    bool IsMatch(const std::string& option) override;
    bool CollectOptions(OptionList& list) override;
    virtual void ParseOperator();
    virtual void ParseLimits();
    virtual void ParseRange(double& low, double& high);

private:
    double m_low = 0;
    double m_high = 0;
    int32_t m_operator = 5; // 0 >, 1 >=, 2 <, 3 <=, 4 range, 5 none
};

// Pieces joined by '+' (union), '-' (difference) and '*' (intersection), left to right, '+' and
// '-' binding more loosely; a '!' before parentheses around the whole negates it.
class CTarget_Logic : public CTarget
{
public:
    bool IsMatch(const std::string& option) override;
    bool GetSwitchSubject(std::string& subject, std::string& value) override;
    void ParseNegation() override;
    bool CollectOptions(OptionList& list) override;
    // The pieces as targets of this one's feature, made afresh at each call; false when one
    // cannot be made (nesting or work limits).
    virtual bool Split(std::vector<std::unique_ptr<CTarget>>& pieces);
};

} // namespace Qvpf
