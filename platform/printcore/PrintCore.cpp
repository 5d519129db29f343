// The machine's core driver: the helper objects of IPrintCoreHelperUni and IPrintCoreHelperPS over
// a GPD or PPD description, and the controls of platform/emu/EmuPrintCore.h.
#include "platform/emu/EmuPrintCore.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <new>
#include <set>

#include "platform/WinSpool.h"
#include "platform/base/BoundaryGuard.h"
#include "platform/base/ComObject.h"
#include "platform/emu/EmuMsXml.h"
#include "platform/emu/EmuSpooler.h"
#include "platform/files/internal/HostFiles.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/printcore/internal/GpdReader.h"
#include "platform/printcore/internal/PpdReader.h"
#include "platform/printcore/internal/PrintCoreCache.h"
#include "platform/printcore/internal/PrintCoreState.h"

namespace QvEmu {

using QvPlatform::CCoreDescription;
using QvPlatform::CCoreFeature;
using QvPlatform::CCoreSelections;
using QvPlatform::CPrintCoreState;
using QvPlatform::ECoreValueKind;

namespace {

// Records one helper call when it ends, with its result.
class CCallRecorder
{
public:
    // Keeps only a reference to the state, so a recorder must end before its helper does. It lives
    // on the stack of one method call, while the helper's shared pointer holds the state.
    CCallRecorder(CPrintCoreState& state, EPrintCoreMethod method, bool withDevmode)
        : m_state(state)
    {
        m_call.method = method;
        m_call.withDevmode = withDevmode;
    }
    // A null text is recorded as an empty one instead of being skipped, so the arguments after it
    // keep their positions in the record.
    void Argument(const char* text) { m_call.arguments.emplace_back(text == nullptr ? "" : text); }
    void Argument(const WCHAR* text)
    {
        m_call.arguments.push_back(QvPlatform::Utf16ToUtf8(
            text == nullptr ? std::u16string_view() : std::u16string_view(text)));
    }
    void Resolve(BOOL resolve) { m_call.resolveConflicts = resolve; }
    // Asks the state whether a failure is set for this method. The shared methods ask after they
    // clear their outputs and before they check their arguments, so a set failure wins over the
    // E_INVALIDARG of a bad argument.
    std::optional<HRESULT> Injected() const { return m_state.TakeFailure(m_call.method); }
    // Moves the record into the state and hands the result back, so that it fits in a return
    // statement. It must be the last use of the recorder, and must run once, because the record is
    // empty afterwards. A call that leaves by an exception is not recorded, as there is no
    // destructor to do it.
    HRESULT Finish(HRESULT result)
    {
        m_call.result = result;
        m_state.Record(std::move(m_call));
        return result;
    }

private:
    CPrintCoreState& m_state;
    CPrintCoreCall m_call;
};

// A constraint lists options that must not all be selected together, so one member that is not
// selected is enough to satisfy it. With the members Duplex=VERTICAL and PaperSize=A6, VERTICAL
// with A4 is fine and VERTICAL with A6 is a violation.
bool IsViolated(const QvPlatform::CCoreConstraint& constraint, const CCoreSelections& selections)
{
    for (const auto& [feature, option] : constraint.members)
        if (selections.options[feature] != option)
            return false;
    return true;
}

// The flags are indexed by feature, one for each feature of the description. The options of the
// members do not matter here: a constraint is involved as soon as it names a flagged feature.
bool Involves(const QvPlatform::CCoreConstraint& constraint, const std::vector<bool>& features)
{
    for (const auto& member : constraint.members)
        if (features[member.first])
            return true;
    return false;
}

// The methods both helpers share; each answers IPrintCoreHelper and its own interface (kOwnIid).
template <class TInterface, const IID& kOwnIid>
class CHelperBase : public QvPlatform::CUnknownImpl<TInterface, IID_IPrintCoreHelper, kOwnIid>
{
public:
    // The devmode is kept as a pointer and not copied, so its owner must keep it alive as long as
    // the helper. It serves the calls that pass a null devmode of their own.
    CHelperBase(std::shared_ptr<CPrintCoreState> state, DEVMODEW* devmode, DWORD size)
        : m_state(std::move(state)), m_devmode(devmode), m_devmodeSize(size)
    {}

    // The text handed out is not the caller's to free. For a feature with options it points into
    // the description, and for a text feature into a copy held by the helper.
    HRESULT STDMETHODCALLTYPE GetOption(const DEVMODEW* pDevmode, DWORD cbSize,
                                        PCSTR pszFeatureRequested, PCSTR* ppszOption) override
    {
        return QvPlatform::GuardHr([&]() -> HRESULT {
            CCallRecorder call(*m_state, EPrintCoreMethod::GetOption, pDevmode != nullptr);
            call.Argument(pszFeatureRequested);
            if (ppszOption != nullptr)
                *ppszOption = nullptr;
            // The output is already null at this point, so a caller that ignores the failure finds
            // no stale pointer.
            if (auto injected = call.Injected())
                return call.Finish(*injected);
            if (pszFeatureRequested == nullptr || ppszOption == nullptr)
                return call.Finish(E_INVALIDARG);
            const auto feature = Description().FindFeature(pszFeatureRequested);
            const auto selections = Selections(pDevmode, cbSize);
            if (!feature || !selections)
                return call.Finish(E_INVALIDARG);
            const CCoreFeature& entry = Description().features[*feature];
            if (entry.kind == ECoreValueKind::Text) {
                // The text lives in the helper until this feature is read again.
                std::string& kept = m_texts[*feature];
                // Reading the same feature again may move or overwrite the text handed out before.
                // Texts of other features stay valid, because a map does not move its entries when
                // others are added.
                kept = selections->texts[*feature];
                *ppszOption = kept.c_str();
            } else {
                *ppszOption = entry.optionNames[selections->options[*feature]];
            }
            return call.Finish(S_OK);
        });
    }

    // Works on a copy of the selections: read them from the devmode, apply the pairs, settle the
    // conflicts, then write everything back at once. An unknown pair does not undo the pairs
    // before it; they are still written and counted, although the call returns E_INVALIDARG.
    HRESULT STDMETHODCALLTYPE SetOptions(DEVMODEW* pDevmode, DWORD cbSize, BOOL bResolveConflicts,
                                         const PRINT_FEATURE_OPTION* pFOPairs, DWORD cPairs,
                                         PDWORD pcPairsWritten, PDWORD pdwResult) override
    {
        return QvPlatform::GuardHr([&]() -> HRESULT {
            CCallRecorder call(*m_state, EPrintCoreMethod::SetOptions, pDevmode != nullptr);
            call.Resolve(bResolveConflicts);
            // The pairs are recorded before anything is checked, so the record also shows those of
            // a call that fails, including pairs after the first unknown one.
            if (pFOPairs != nullptr)
                for (DWORD i = 0; i < cPairs; ++i) {
                    call.Argument(pFOPairs[i].pszFeature);
                    call.Argument(pFOPairs[i].pszOption);
                }
            if (pcPairsWritten != nullptr)
                *pcPairsWritten = 0;
            if (pdwResult != nullptr)
                *pdwResult = SETOPTIONS_RESULT_NO_CONFLICT;
            if (auto injected = call.Injected())
                return call.Finish(*injected);
            // A null list with a count of zero is allowed. It applies nothing, and as no feature
            // is then touched, the answer is that there is no conflict.
            if (pFOPairs == nullptr && cPairs > 0)
                return call.Finish(E_INVALIDARG);
            // Pointer and size must come from the same source. When the caller passes no devmode,
            // its cbSize is ignored and the helper's own size counts.
            DEVMODEW* devmode = pDevmode != nullptr ? pDevmode : m_devmode;
            const DWORD size = pDevmode != nullptr ? cbSize : m_devmodeSize;
            auto selections = m_state->Read(devmode, size);
            if (!selections)
                return call.Finish(E_INVALIDARG);

            // Pairs apply in order up to the first that the core does not know.
            HRESULT result = S_OK;
            // Marks the features that the caller sets in this call. Resolve leaves them as they
            // are and changes only others to settle a conflict.
            std::vector<bool> pinned(Description().features.size(), false);
            DWORD written = 0;
            // The counter is also the index of the pair that failed. With three pairs of which the
            // second is unknown, the loop stops with written at 1: the first pair is in the
            // selections, and the third is not tried.
            for (; written < cPairs; ++written) {
                const PRINT_FEATURE_OPTION& pair = pFOPairs[written];
                if (!Apply(pair, *selections, pinned)) {
                    result = E_INVALIDARG;
                    break;
                }
            }
            // Runs even when the caller wants no resolving or a pair has failed. It then changes
            // nothing and only reports whether the features just set are in conflict.
            const DWORD conflict =
                Resolve(*selections, pinned, bResolveConflicts != FALSE && SUCCEEDED(result));
            // The counts are filled in after the write. If it fails, the caller sees zero pairs
            // written and no conflict, as set at the start.
            if (!m_state->Write(devmode, size, *selections))
                return call.Finish(E_INVALIDARG);
            if (pcPairsWritten != nullptr)
                *pcPairsWritten = written;
            if (pdwResult != nullptr)
                *pdwResult = conflict;
            return call.Finish(result);
        });
    }

    // Tries each option of the feature against what is selected for the other features, and lists
    // those that would break a constraint. The feature's own present option has no influence,
    // since Blockers replaces it for the trial.
    HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(const DEVMODEW* pDevmode, DWORD cbSize,
                                                     PCSTR pszFeatureKeyword,
                                                     const PCSTR** pConstrainedOptionList,
                                                     DWORD* pdwNumOptions) override
    {
        return QvPlatform::GuardHr([&]() -> HRESULT {
            CCallRecorder call(*m_state, EPrintCoreMethod::EnumConstrainedOptions,
                               pDevmode != nullptr);
            call.Argument(pszFeatureKeyword);
            if (pConstrainedOptionList != nullptr)
                *pConstrainedOptionList = nullptr;
            if (pdwNumOptions != nullptr)
                *pdwNumOptions = 0;
            if (auto injected = call.Injected())
                return call.Finish(*injected);
            if (pszFeatureKeyword == nullptr || pConstrainedOptionList == nullptr ||
                pdwNumOptions == nullptr)
                return call.Finish(E_INVALIDARG);
            const auto feature = Description().FindFeature(pszFeatureKeyword);
            const auto selections = Selections(pDevmode, cbSize);
            if (!feature || !selections)
                return call.Finish(E_INVALIDARG);
            // Ends the life of the list given out by the previous call of this method. The names
            // in it belong to the description and stay valid.
            m_constrained.clear();
            const CCoreFeature& entry = Description().features[*feature];
            // One blocker is enough to list an option; which options block it is the business of
            // WhyConstrained. If nothing is constrained, the call succeeds with a null list and a
            // count of zero.
            for (size_t option = 0; option < entry.options.size(); ++option)
                if (!Blockers(*selections, *feature, option).empty())
                    m_constrained.push_back(entry.optionNames[option]);
            *pConstrainedOptionList = m_constrained.empty() ? nullptr : m_constrained.data();
            *pdwNumOptions = static_cast<DWORD>(m_constrained.size());
            return call.Finish(S_OK);
        });
    }

    // Answers for one option which selections elsewhere forbid it, as pairs of feature and option.
    // An option that nothing forbids gives S_OK with a null list and a count of zero.
    HRESULT STDMETHODCALLTYPE WhyConstrained(const DEVMODEW* pDevmode, DWORD cbSize,
                                             PCSTR pszFeatureKeyword, PCSTR pszOptionKeyword,
                                             const PRINT_FEATURE_OPTION** ppFOConstraints,
                                             DWORD* pdwNumOptions) override
    {
        return QvPlatform::GuardHr([&]() -> HRESULT {
            CCallRecorder call(*m_state, EPrintCoreMethod::WhyConstrained, pDevmode != nullptr);
            call.Argument(pszFeatureKeyword);
            call.Argument(pszOptionKeyword);
            if (ppFOConstraints != nullptr)
                *ppFOConstraints = nullptr;
            if (pdwNumOptions != nullptr)
                *pdwNumOptions = 0;
            if (auto injected = call.Injected())
                return call.Finish(*injected);
            if (pszFeatureKeyword == nullptr || pszOptionKeyword == nullptr ||
                ppFOConstraints == nullptr || pdwNumOptions == nullptr)
                return call.Finish(E_INVALIDARG);
            const auto feature = Description().FindFeature(pszFeatureKeyword);
            // The option is looked up only when the feature is known, so the single test for a
            // missing option below covers an unknown feature too.
            const auto option =
                feature ? Description().FindOption(*feature, pszOptionKeyword) : std::nullopt;
            const auto selections = Selections(pDevmode, cbSize);
            if (!option || !selections)
                return call.Finish(E_INVALIDARG);
            // The array of the previous call ends here. Only the array belongs to the helper; both
            // strings of each pair point into the description.
            m_reasons.clear();
            for (const auto& [otherFeature, otherOption] : Blockers(*selections, *feature, *option))
                m_reasons.push_back(
                    {Description().featureNames[otherFeature],
                     Description().features[otherFeature].optionNames[otherOption]});
            *ppFOConstraints = m_reasons.empty() ? nullptr : m_reasons.data();
            *pdwNumOptions = static_cast<DWORD>(m_reasons.size());
            return call.Finish(S_OK);
        });
    }

    // Hands out the description's own array of names without a copy. It stays valid while the
    // helper lives, because the helper shares ownership of the state that holds the description.
    HRESULT STDMETHODCALLTYPE EnumFeatures(const PCSTR** pFeatureList,
                                           DWORD* pdwNumFeatures) override
    {
        return QvPlatform::GuardHr([&]() -> HRESULT {
            CCallRecorder call(*m_state, EPrintCoreMethod::EnumFeatures, false);
            if (pFeatureList != nullptr)
                *pFeatureList = nullptr;
            if (pdwNumFeatures != nullptr)
                *pdwNumFeatures = 0;
            if (auto injected = call.Injected())
                return call.Finish(*injected);
            if (pFeatureList == nullptr || pdwNumFeatures == nullptr)
                return call.Finish(E_INVALIDARG);
            *pFeatureList = Description().featureNames.data();
            *pdwNumFeatures = static_cast<DWORD>(Description().featureNames.size());
            return call.Finish(S_OK);
        });
    }

    // Like EnumFeatures, this gives a pointer into the description. It takes no devmode, so it
    // lists every option of the feature, whether or not a constraint forbids it at present.
    HRESULT STDMETHODCALLTYPE EnumOptions(PCSTR pszFeatureKeyword, const PCSTR** pOptionList,
                                          DWORD* pdwNumOptions) override
    {
        return QvPlatform::GuardHr([&]() -> HRESULT {
            CCallRecorder call(*m_state, EPrintCoreMethod::EnumOptions, false);
            call.Argument(pszFeatureKeyword);
            if (pOptionList != nullptr)
                *pOptionList = nullptr;
            if (pdwNumOptions != nullptr)
                *pdwNumOptions = 0;
            if (auto injected = call.Injected())
                return call.Finish(*injected);
            if (pszFeatureKeyword == nullptr || pOptionList == nullptr || pdwNumOptions == nullptr)
                return call.Finish(E_INVALIDARG);
            const auto feature = Description().FindFeature(pszFeatureKeyword);
            if (!feature)
                return call.Finish(E_INVALIDARG);
            const CCoreFeature& entry = Description().features[*feature];
            // A text feature takes free text and has no options to list. It answers E_NOTIMPL,
            // which a caller can tell from the E_INVALIDARG of an unknown keyword.
            if (entry.kind == ECoreValueKind::Text)
                return call.Finish(E_NOTIMPL);
            *pOptionList = entry.optionNames.data();
            *pdwNumOptions = static_cast<DWORD>(entry.optionNames.size());
            return call.Finish(S_OK);
        });
    }

    HRESULT STDMETHODCALLTYPE GetFontSubstitution(PCWSTR pszTrueTypeFontName,
                                                  PCWSTR* ppszDevFontName) override
    {
        return QvPlatform::GuardHr([&]() -> HRESULT {
            CCallRecorder call(*m_state, EPrintCoreMethod::GetFontSubstitution, false);
            call.Argument(pszTrueTypeFontName);
            if (ppszDevFontName != nullptr)
                *ppszDevFontName = nullptr;
            if (auto injected = call.Injected())
                return call.Finish(*injected);
            if (pszTrueTypeFontName == nullptr || ppszDevFontName == nullptr)
                return call.Finish(E_INVALIDARG);
            const auto device = m_state->FontSubstitution(pszTrueTypeFontName);
            // A font without a substitution is not an error. S_FALSE passes a SUCCEEDED test, so a
            // caller must compare the result with S_OK or test the pointer, which is null in this
            // case.
            if (!device)
                return call.Finish(S_FALSE);
            *ppszDevFontName = *device;
            return call.Finish(S_OK);
        });
    }

    // Changes the state that all helpers of one core share, so a substitution set through one
    // helper is seen by the others. The devmode is not involved.
    HRESULT STDMETHODCALLTYPE SetFontSubstitution(PCWSTR pszTrueTypeFontName,
                                                  PCWSTR pszDevFontName) override
    {
        return QvPlatform::GuardHr([&]() -> HRESULT {
            CCallRecorder call(*m_state, EPrintCoreMethod::SetFontSubstitution, false);
            call.Argument(pszTrueTypeFontName);
            call.Argument(pszDevFontName);
            if (auto injected = call.Injected())
                return call.Finish(*injected);
            if (pszTrueTypeFontName == nullptr || *pszTrueTypeFontName == 0)
                return call.Finish(E_INVALIDARG);
            // A null device font name reaches the state as an empty string, so the state does not
            // have to deal with null.
            m_state->SetFontSubstitution(pszTrueTypeFontName,
                                         pszDevFontName == nullptr ? u"" : pszDevFontName);
            return call.Finish(S_OK);
        });
    }

    // Passes the request on as it came and keeps its result in the record. The class, context and
    // interface are not recorded as arguments. A null ppv is not refused here but handed on with
    // the rest.
    HRESULT STDMETHODCALLTYPE CreateInstanceOfMSXMLObject(REFCLSID rclsid, LPUNKNOWN pUnkOuter,
                                                          DWORD dwClsContext, REFIID riid,
                                                          LPVOID* ppv) override
    {
        return QvPlatform::GuardHr([&]() -> HRESULT {
            CCallRecorder call(*m_state, EPrintCoreMethod::CreateInstanceOfMSXMLObject, false);
            if (ppv != nullptr)
                *ppv = nullptr;
            if (auto injected = call.Injected())
                return call.Finish(*injected);
            return call.Finish(
                QvEmu::CreateMsXmlObject(rclsid, pUnkOuter, dwClsContext, riid, ppv));
        });
    }

protected:
    const CCoreDescription& Description() const { return m_state->Description(); }
    // For the derived helpers, which need the state for their recorders but cannot reach the
    // private member.
    CPrintCoreState& State() { return *m_state; }

private:
    // Picks the devmode for the methods that only read. With a null devmode the given size is
    // ignored and the helper's own pair of pointer and size is used. The result is empty when the
    // state cannot read the block, which callers turn into E_INVALIDARG.
    std::optional<CCoreSelections> Selections(const DEVMODEW* devmode, DWORD size) const
    {
        if (devmode == nullptr)
            return m_state->Read(m_devmode, m_devmodeSize);
        return m_state->Read(devmode, size);
    }

    // Checks a pair completely before it changes anything, so a false result leaves selections and
    // pinned as they were. SetOptions relies on this when it writes the pairs that came before a
    // bad one.
    bool Apply(const PRINT_FEATURE_OPTION& pair, CCoreSelections& selections,
               std::vector<bool>& pinned) const
    {
        if (pair.pszFeature == nullptr || pair.pszOption == nullptr)
            return false;
        const auto feature = Description().FindFeature(pair.pszFeature);
        if (!feature)
            return false;
        if (Description().features[*feature].kind == ECoreValueKind::Text) {
            // Text has no list of options to be found in, so the state decides whether the value
            // is acceptable for this feature.
            if (!m_state->IsValidText(*feature, pair.pszOption))
                return false;
            selections.texts[*feature] = pair.pszOption;
        } else {
            const auto option = Description().FindOption(*feature, pair.pszOption);
            if (!option)
                return false;
            selections.options[*feature] = static_cast<uint16_t>(*option);
        }
        // Set even when the pair names the option already selected: the caller has asked for it,
        // so Resolve must not move it.
        pinned[*feature] = true;
        return true;
    }

    // The options selected elsewhere that forbid this one, each once.
    std::vector<std::pair<size_t, size_t>> Blockers(const CCoreSelections& selections,
                                                    size_t feature, size_t option) const
    {
        // Selects the option in a copy and then looks at which constraints are violated. The
        // caller's selections stay untouched, and an option can be tested without being chosen.
        CCoreSelections trial = selections;
        trial.options[feature] = static_cast<uint16_t>(option);
        std::set<std::pair<size_t, size_t>> seen;
        std::vector<std::pair<size_t, size_t>> blockers;
        for (size_t index : Description().constraintsOf[feature]) {
            const auto& constraint = Description().constraints[index];
            bool holds = false;
            // The constraint must name this very option. One that names another option of the same
            // feature says nothing about this one.
            for (const auto& member : constraint.members)
                holds = holds || member == std::pair{feature, option};
            if (!holds || !IsViolated(constraint, trial))
                continue;
            // The feature itself is left out, since an option is not its own blocker. A pair found
            // in two constraints is added only the first time, so the result follows the order of
            // the constraints.
            for (const auto& member : constraint.members)
                if (member.first != feature && seen.insert(member).second)
                    blockers.push_back(member);
        }
        return blockers;
    }

    // Settles the conflicts that touch the features just set. Each other feature changes at
    // most once (to its default, else its first option that clears every conflict touching
    // it), so this ends after at most one pass per feature.
    DWORD Resolve(CCoreSelections& selections, std::vector<bool> touched, bool resolve) const
    {
        const auto& constraints = Description().constraints;
        // The two sets start equal but serve different ends. Features in fixed may not change any
        // more; features in touched decide which constraints count. A conflict between features
        // the caller did not touch is neither settled nor reported.
        std::vector<bool> fixed = touched;
        bool changed = false;
        // Each round that goes on fixes one more feature, so there are at most as many such rounds
        // as features, and one more to find nothing left to do. Without the resolve flag the loop
        // is skipped and only the check at the end runs.
        for (size_t round = 0; resolve && round <= Description().features.size(); ++round) {
            const QvPlatform::CCoreConstraint* violated = nullptr;
            size_t victim = SIZE_MAX;
            for (const auto& constraint : constraints) {
                if (!Involves(constraint, touched) || !IsViolated(constraint, selections))
                    continue;
                // The loop does not stop at the first match, so the last member that may still
                // change becomes the victim. If all members are fixed, the constraint cannot be
                // settled and the search moves on to the next one.
                for (const auto& member : constraint.members)
                    if (!fixed[member.first])
                        victim = member.first;
                if (victim != SIZE_MAX) {
                    violated = &constraint;
                    break;
                }
            }
            if (violated == nullptr)
                break;
            const CCoreFeature& entry = Description().features[victim];
            // The default is tried first and the rest follow in the order of the description. With
            // four options and the default at index 2, the order is 2, 0, 1, 3.
            std::vector<size_t> candidates{entry.defaultIndex};
            for (size_t i = 0; i < entry.options.size(); ++i)
                if (i != entry.defaultIndex)
                    candidates.push_back(i);
            const uint16_t before = selections.options[victim];
            for (size_t candidate : candidates) {
                selections.options[victim] = static_cast<uint16_t>(candidate);
                bool clear = true;
                // Checks all constraints listed for the victim, not only the one that is violated,
                // so a choice that cures one conflict and causes another is refused.
                for (size_t index : Description().constraintsOf[victim]) {
                    if (IsViolated(constraints[index], selections)) {
                        clear = false;
                        break;
                    }
                }
                if (clear)
                    break;
                // Puts the old option back after each failed try. When no candidate is clear, the
                // victim therefore ends as it began and the conflict stays for the check below.
                selections.options[victim] = before;
            }
            // Marked even when no option helped. Otherwise the same victim would be picked again
            // in each of the remaining rounds.
            fixed[victim] = true;
            // Brings the victim's other constraints into view for the next rounds and the final
            // check, so conflicts around a feature changed here are not overlooked.
            touched[victim] = true;
            changed = changed || selections.options[victim] != before;
        }
        // What remains in conflict outweighs what was settled. Example: the caller sets
        // Duplex=VERTICAL while PaperSize is A6, and the two exclude each other. PaperSize goes to
        // its default A4, the next round finds nothing, and the answer is RESOLVED. Had the caller
        // set both in one call, both would be fixed and the answer would be REMAINED.
        for (const auto& constraint : constraints)
            if (Involves(constraint, touched) && IsViolated(constraint, selections))
                return SETOPTIONS_RESULT_CONFLICT_REMAINED;
        return changed ? SETOPTIONS_RESULT_CONFLICT_RESOLVED : SETOPTIONS_RESULT_NO_CONFLICT;
    }

    // Shared with the core and its other helpers. It also keeps the description alive, into which
    // most answers of this class point.
    std::shared_ptr<CPrintCoreState> m_state;
    // Not owned. SetOptions writes to it when the caller passes no devmode, so the owner sees the
    // changes in its own block.
    DEVMODEW* m_devmode;
    DWORD m_devmodeSize;
    // Answers that the helper keeps for its caller until the next call of the same kind.
    std::map<size_t, std::string> m_texts;
    std::vector<PCSTR> m_constrained;
    std::vector<PRINT_FEATURE_OPTION> m_reasons;
};

// Adds nothing to the base: the shared methods are all that a Unidrv helper offers here.
class CHelperUni final : public CHelperBase<IPrintCoreHelperUni, IID_IPrintCoreHelperUni>
{
public:
    using CHelperBase::CHelperBase;
};

// Adds the attribute queries for PostScript. Each gives a type, a pointer and a size in bytes; the
// pointer leads into the description or into m_wideKeywords, so the caller must neither free nor
// change the data and may use it only while the helper lives.
class CHelperPS final : public CHelperBase<IPrintCoreHelperPS, IID_IPrintCoreHelperPS>
{
public:
    using CHelperBase::CHelperBase;

    HRESULT STDMETHODCALLTYPE GetBaseAttribute(PCSTR pszAttribute, DWORD* pdwDataType,
                                               PBYTE* ppbData, DWORD* pcbSize) override
    {
        return QvPlatform::GuardHr([&]() -> HRESULT {
            CCallRecorder call(State(), EPrintCoreMethod::GetBaseAttribute, false);
            call.Argument(pszAttribute);
            // Unlike in the shared methods, the outputs are checked before a set failure is asked
            // for. A call with a null output therefore gives E_INVALIDARG and does not ask for the
            // failure.
            if (!Start(pdwDataType, ppbData, pcbSize))
                return call.Finish(E_INVALIDARG);
            if (auto injected = call.Injected())
                return call.Finish(*injected);
            if (pszAttribute == nullptr)
                return call.Finish(E_INVALIDARG);
            // Attributes of the whole file are held as texts by name. An unknown name is an
            // invalid argument, not an empty answer.
            const auto found = Description().baseAttributes.find(std::string_view(pszAttribute));
            if (found == Description().baseAttributes.end())
                return call.Finish(E_INVALIDARG);
            return call.Finish(Text(found->second, pdwDataType, ppbData, pcbSize));
        });
    }

    // Looks up the feature first and then compares the attribute name, with exact case, against
    // the few it knows. A name that matches none of them ends in E_INVALIDARG at the bottom.
    HRESULT STDMETHODCALLTYPE GetFeatureAttribute(PCSTR pszFeatureKeyword, PCSTR pszAttribute,
                                                  DWORD* pdwDataType, PBYTE* ppbData,
                                                  DWORD* pcbSize) override
    {
        return QvPlatform::GuardHr([&]() -> HRESULT {
            CCallRecorder call(State(), EPrintCoreMethod::GetFeatureAttribute, false);
            call.Argument(pszFeatureKeyword);
            call.Argument(pszAttribute);
            if (!Start(pdwDataType, ppbData, pcbSize))
                return call.Finish(E_INVALIDARG);
            if (auto injected = call.Injected())
                return call.Finish(*injected);
            if (pszFeatureKeyword == nullptr || pszAttribute == nullptr)
                return call.Finish(E_INVALIDARG);
            const auto feature = Description().FindFeature(pszFeatureKeyword);
            if (!feature)
                return call.Finish(E_INVALIDARG);
            const CCoreFeature& entry = Description().features[*feature];
            const std::string_view attribute = pszAttribute;
            // The core's own '%' features have no display name; the others show their keyword
            // when the file gives no translation.
            if (attribute == "DisplayName" && entry.synthetic)
                return call.Finish(E_INVALIDARG);
            if (attribute == "DisplayName")
                return call.Finish(Wide(entry.displayName.empty() ? KeywordAsWide(entry.keyword)
                                                                  : entry.displayName,
                                        pdwDataType, ppbData, pcbSize));
            if (attribute == "DefaultOption") {
                // A text feature has no default option, so its default text is given instead. Both
                // are members of the description, so the pointer stays good after the return.
                const std::string& text =
                    entry.kind == ECoreValueKind::Text ? entry.defaultText : entry.defaultOption;
                return call.Finish(Text(text, pdwDataType, ppbData, pcbSize));
            }
            // An attribute that is empty in the description still succeeds. The caller gets an
            // empty string with a size of 1 for its terminator.
            if (attribute == "OpenGroupType")
                return call.Finish(Text(entry.openGroup, pdwDataType, ppbData, pcbSize));
            if (attribute == "OpenUIType")
                return call.Finish(Text(entry.uiType, pdwDataType, ppbData, pcbSize));
            return call.Finish(E_INVALIDARG);
        });
    }

    // The type of the answer depends on the attribute: a wide string for the display name, a
    // structure for sizes and areas, an array for the custom size parameters. An attribute that
    // the option does not have is treated like an unknown name.
    HRESULT STDMETHODCALLTYPE GetOptionAttribute(PCSTR pszFeatureKeyword, PCSTR pszOptionKeyword,
                                                 PCSTR pszAttribute, DWORD* pdwDataType,
                                                 PBYTE* ppbData, DWORD* pcbSize) override
    {
        return QvPlatform::GuardHr([&]() -> HRESULT {
            CCallRecorder call(State(), EPrintCoreMethod::GetOptionAttribute, false);
            call.Argument(pszFeatureKeyword);
            call.Argument(pszOptionKeyword);
            call.Argument(pszAttribute);
            if (!Start(pdwDataType, ppbData, pcbSize))
                return call.Finish(E_INVALIDARG);
            if (auto injected = call.Injected())
                return call.Finish(*injected);
            if (pszFeatureKeyword == nullptr || pszOptionKeyword == nullptr ||
                pszAttribute == nullptr)
                return call.Finish(E_INVALIDARG);
            const auto feature = Description().FindFeature(pszFeatureKeyword);
            const auto option =
                feature ? Description().FindOption(*feature, pszOptionKeyword) : std::nullopt;
            if (!option)
                return call.Finish(E_INVALIDARG);
            const QvPlatform::CCoreOption& entry =
                Description().features[*feature].options[*option];
            const std::string_view attribute = pszAttribute;
            // The custom size parameters and the hardware margins are stored once for the
            // description, not per option. Only the option CustomPageSize of the feature PageSize
            // gives them out; any other option gets E_INVALIDARG.
            const bool custom = entry.keyword == "CustomPageSize" &&
                                Description().features[*feature].keyword == "PageSize";
            if (attribute == "DisplayName")
                return call.Finish(Wide(entry.displayName.empty() ? KeywordAsWide(entry.keyword)
                                                                  : entry.displayName,
                                        pdwDataType, ppbData, pcbSize));
            // The test for a value is part of the condition, so an option without a paper size
            // falls through to the E_INVALIDARG at the end.
            if (attribute == "PaperDimension" && entry.paperSize)
                return call.Finish(Bytes(kADT_SIZE, &*entry.paperSize, sizeof(SIZE), pdwDataType,
                                         ppbData, pcbSize));
            if (attribute == "ImageableArea" && entry.imageableArea)
                return call.Finish(Bytes(kADT_RECT, &*entry.imageableArea, sizeof(RECT),
                                         pdwDataType, ppbData, pcbSize));
            // The whole array is given, one entry for each of the CUSTOMPARAM_MAX parameters, so
            // the caller can index it by parameter and must divide the size to get the count.
            if (attribute == "ParamCustomPageSize" && custom && Description().customSizeParams)
                return call.Finish(Bytes(
                    kADT_CUSTOMSIZEPARAMS, Description().customSizeParams->data(),
                    sizeof(CUSTOMSIZEPARAM) * CUSTOMPARAM_MAX, pdwDataType, ppbData, pcbSize));
            if (attribute == "HWMargins" && custom && Description().hwMargins)
                return call.Finish(Bytes(kADT_RECT, &*Description().hwMargins, sizeof(RECT),
                                         pdwDataType, ppbData, pcbSize));
            return call.Finish(E_INVALIDARG);
        });
    }

private:
    // Clears each output that is present, even when another is null, and only then reports whether
    // all three are there. Bytes writes through them without a check, so no query may go on after
    // a false result.
    static bool Start(DWORD* type, PBYTE* data, DWORD* size)
    {
        if (data != nullptr)
            *data = nullptr;
        if (size != nullptr)
            *size = 0;
        if (type != nullptr)
            *type = kADT_UNKNOWN;
        return type != nullptr && data != nullptr && size != nullptr;
    }

    // The data stay the core's: the description does not change while a helper lives.
    static HRESULT Bytes(DWORD kind, const void* bytes, size_t count, DWORD* type, PBYTE* data,
                         DWORD* size)
    {
        *type = kind;
        *data = const_cast<PBYTE>(static_cast<const BYTE*>(bytes));
        *size = static_cast<DWORD>(count);
        return S_OK;
    }
    // The size includes the terminating zero: "None" gives 5. The text must be a string that
    // outlives the call, as only its address is passed on.
    static HRESULT Text(const std::string& text, DWORD* type, PBYTE* data, DWORD* size)
    {
        return Bytes(kADT_ASCII, text.c_str(), text.size() + 1, type, data, size);
    }
    // The size counts bytes, not characters, and includes the terminator: "A4" gives (2 + 1) * 2 =
    // 6.
    static HRESULT Wide(const std::u16string& text, DWORD* type, PBYTE* data, DWORD* size)
    {
        return Bytes(kADT_UNICODE, text.c_str(), (text.size() + 1) * sizeof(char16_t), type, data,
                     size);
    }
    // Keywords are ASCII in practice; one copy per keyword for the helper's life.
    const std::u16string& KeywordAsWide(const std::string& keyword)
    {
        // Converts a keyword only when it is first asked for. The result is a reference into the
        // map, whose entries do not move, so pointers handed out earlier survive later additions.
        // A temporary string would leave the caller with a dangling pointer.
        auto [entry, added] = m_wideKeywords.try_emplace(keyword);
        if (added)
            entry->second = QvPlatform::Utf8ToUtf16(keyword);
        return entry->second;
    }

    std::map<std::string, std::u16string> m_wideKeywords;
};

// File name part of a Windows path.
std::u16string_view FileNameOf(std::u16string_view path)
{
    const size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// Ignores case, so "PRINTER.GPD" matches ".gpd". The path must be longer than the extension: a
// name that is nothing but ".gpd" does not count.
bool HasExtension(std::u16string_view path, std::u16string_view extension)
{
    return path.size() > extension.size() &&
           QvPlatform::EqualsNoCase(path.substr(path.size() - extension.size()), extension);
}

// The bound is checked against the file's status before a byte is read.
std::optional<std::string> ReadBounded(const std::filesystem::path& file, std::string& error)
{
    DWORD readError = 0;
    auto text = QvPlatform::ReadRegularFile(file, readError, QvPlatform::kMaxCoreFileBytes);
    if (!text) {
        // A file over the limit gets its own message, with the limit in it. The messages carry
        // only the file name and not the host path.
        error = readError == ERROR_FILE_TOO_LARGE
                    ? file.filename().string() + ": larger than " +
                          std::to_string(QvPlatform::kMaxCoreFileBytes) + " bytes"
                    : "cannot read " + file.filename().string();
    }
    return text;
}

// Reads a description without any cache, with the reader that fits the kind. On failure the result
// is null and the reader has been given error to explain it.
std::shared_ptr<CPrintCore> Parse(EPrintCoreKind kind, std::string_view text,
                                  std::string_view fileName,
                                  const QvPlatform::CoreIncludeReader& include, std::string& error)
{
    auto description = kind == EPrintCoreKind::Unidrv
                           ? QvPlatform::ReadGpd(text, fileName, include, error)
                           : QvPlatform::ReadPpd(text, fileName, include, error);
    if (!description)
        return nullptr;
    return std::make_shared<CPrintCore>(std::make_shared<CPrintCoreState>(std::move(*description)));
}

// A GPD's core: the parse is the machine's cached one while every file it read reads the same;
// otherwise the file is parsed, and the parse kept for the next process.
std::shared_ptr<CPrintCore> OpenGpd(
    const std::filesystem::path& hostFile, const std::string& text,
    const std::function<std::optional<std::string>(std::string_view, std::string&)>& readInclude,
    std::string& error)
{
    // Moves the description out of the parts, so the parts must not be used again after this call.
    auto made = [](QvPlatform::CCoreParts& parts) {
        return std::make_shared<CPrintCore>(
            std::make_shared<CPrintCoreState>(std::move(parts.description)));
    };
    // The cache asks for the present text of its source files by name to compare them. The empty
    // name stands for the main file, just as in the source list below, and its text is already at
    // hand.
    auto cached = QvPlatform::ReadCachedGpd(
        hostFile, [&](std::string_view name) -> std::optional<std::string> {
            if (name.empty())
                return text;
            // A failed include only matters for the cache here. If the cached form is not used,
            // the parse below reads the include again and reports the error itself.
            std::string ignored;
            return readInclude(name, ignored);
        });
    // What finished once finishes again; a cached form that does not is no cache.
    if (std::string ignored; cached && QvPlatform::FinishCoreDescription(
                                           cached->description, cached->constraints, ignored))
        return made(*cached);

    // The list of everything the parse depends on, with size and hash. It begins with the main
    // file under the empty name and grows with each include that is read.
    std::vector<QvPlatform::CCoreSourceFile> sources{
        {"", text.size(), QvPlatform::CoreSourceHash(text)}};
    const QvPlatform::CoreIncludeReader include =
        [&](std::string_view name, std::string& includeError) -> std::optional<std::string> {
        // Only includes that were read are listed. A failed one passes its error on to the parser.
        auto bytes = readInclude(name, includeError);
        if (bytes)
            sources.push_back(
                {std::string(name), bytes->size(), QvPlatform::CoreSourceHash(*bytes)});
        return bytes;
    };
    auto parts = QvPlatform::ReadGpdParts(text, hostFile.filename().string(), include, error);
    if (!parts)
        return nullptr;
    // Must come before the parts are finished. The cache holds the unfinished form, and the branch
    // above finishes it after reading; serialising later would store parts that
    // FinishCoreDescription has already worked on.
    const std::string entry = QvPlatform::SerializeCoreCache(hostFile.native(), sources, *parts);
    if (!QvPlatform::FinishCoreDescription(parts->description, parts->constraints, error))
        return nullptr;
    // Reached only when the description could be finished, so a file that parses but does not
    // finish leaves no entry behind.
    QvPlatform::WriteCachedGpd(hostFile, entry);
    return made(*parts);
}

// The public fields that the core's defaults imply.
struct CPaperRow
{
    // The same paper is spelled differently by the two kinds, such as LEGAL in a GPD and Legal in
    // a PPD. The comparison is exact, so each needs its own column.
    const char* gpd;
    const char* ppd;
    SHORT paper;
    // Copied into dmFormName without a length check or a terminator of its own. A new name must be
    // shorter than that field, whose zeroed rest ends the string.
    const char16_t* form;
};
constexpr CPaperRow kPapers[] = {
    // sorted by GPD keyword
    {"A3", "A3", DMPAPER_A3, u"A3"},
    {"A4", "A4", DMPAPER_A4, u"A4"},
    {"A5", "A5", DMPAPER_A5, u"A5"},
    {"A6", "A6", DMPAPER_A6, u"A6"},
    {"LEGAL", "Legal", DMPAPER_LEGAL, u"Legal"},
    {"LETTER", "Letter", DMPAPER_LETTER, u"Letter"},
};

struct CPublicRow
{
    // Of each pair of keywords the first serves a GPD core and the second a PPD core; the kind of
    // the core decides which column is read.
    const char* feature; // Unidrv, PostScript
    const char* psFeature;
    const char* option; // Unidrv, PostScript
    const char* psOption;
    DWORD field;   // its dmFields bit
    // Must be the offset of a 16-bit field, because the value is copied as a SHORT in both
    // directions. Rows with the same offset describe the same field, and TakePublicFields uses
    // this to group them.
    size_t offset; // SHORT field of DEVMODEW
    SHORT value;
};
// The enumerated public fields and the core options behind each value; of two options with one
// value the first the description has stands for it.
constexpr CPublicRow kPublicFields[] = {
    {"Collate", "Collate", "ON", "True", DM_COLLATE, offsetof(DEVMODEW, dmCollate), DMCOLLATE_TRUE},
    {"Collate", "Collate", "OFF", "False", DM_COLLATE, offsetof(DEVMODEW, dmCollate),
     DMCOLLATE_FALSE},
    {"ColorMode", "ColorModel", "COLOR", "CMYK", DM_COLOR, offsetof(DEVMODEW, dmColor),
     DMCOLOR_COLOR},
    {"ColorMode", "ColorModel", "MONO", "Gray", DM_COLOR, offsetof(DEVMODEW, dmColor),
     DMCOLOR_MONOCHROME},
    // Colour chosen page by page is a colour option: an application's colour keeps it.
    {"ColorMode", "ColorModel", "AUTO", "CMYK", DM_COLOR, offsetof(DEVMODEW, dmColor),
     DMCOLOR_COLOR},
    {"Duplex", "Duplex", "NONE", "None", DM_DUPLEX, offsetof(DEVMODEW, dmDuplex), DMDUP_SIMPLEX},
    {"Duplex", "Duplex", "HORIZONTAL", "DuplexTumble", DM_DUPLEX, offsetof(DEVMODEW, dmDuplex),
     DMDUP_HORIZONTAL},
    {"Duplex", "Duplex", "VERTICAL", "DuplexNoTumble", DM_DUPLEX, offsetof(DEVMODEW, dmDuplex),
     DMDUP_VERTICAL},
    {"Orientation", "%PageOrientation", "PORTRAIT", "Portrait", DM_ORIENTATION,
     offsetof(DEVMODEW, dmOrientation), DMORIENT_PORTRAIT},
    {"Orientation", "%PageOrientation", "LANDSCAPE_CC90", "Landscape", DM_ORIENTATION,
     offsetof(DEVMODEW, dmOrientation), DMORIENT_LANDSCAPE},
    {"Orientation", "%PageOrientation", "LANDSCAPE_CC270", "RotatedLandscape", DM_ORIENTATION,
     offsetof(DEVMODEW, dmOrientation), DMORIENT_LANDSCAPE},
};

// Reads the field that the row names by its offset, so one loop can serve all rows instead of a
// case for each field.
SHORT FieldOf(const DEVMODEW& devmode, const CPublicRow& row)
{
    SHORT value = 0;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(&devmode) + row.offset, sizeof(value));
    return value;
}

} // namespace

CPrintCore::CPrintCore(std::shared_ptr<QvPlatform::CPrintCoreState> state)
    : m_state(std::move(state))
{}

CPrintCore::~CPrintCore() = default;

// Meant for text already in memory: there is no folder, so the include reader is empty, and "GPD"
// or "PPD" takes the place of the file name. The cache is not used.
std::shared_ptr<CPrintCore> CPrintCore::FromText(EPrintCoreKind kind, std::string_view text,
                                                 std::string& error)
{
    return Parse(kind, text, kind == EPrintCoreKind::Unidrv ? "GPD" : "PPD", {}, error);
}

// Goes from the printer to its driver's file name, from that to the kind, then to the description
// file and its host path, and parses it. Each step that fails sets error and returns null.
std::shared_ptr<CPrintCore> CPrintCore::Open(HANDLE printer, std::string& error)
{
    DWORD needed = 0;
    // The first call has no room for an answer and only asks for the size. If needed is still 0
    // afterwards, there is nothing to read and the second call is skipped.
    GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 || !GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed)) {
        error = "the printer's driver cannot be read";
        return nullptr;
    }
    // The strings of the structure lie in the same buffer, so the buffer must live as long as
    // driver and info are in use.
    const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
    const std::u16string_view driver =
        FileNameOf(info->pDriverPath == nullptr ? u"" : info->pDriverPath);
    // The kind is decided by the driver's file name alone, without its folder and without regard
    // to case. It then also fixes which extension the description must have.
    EPrintCoreKind kind;
    if (QvPlatform::EqualsNoCase(driver, u"unidrv.dll"))
        kind = EPrintCoreKind::Unidrv;
    else if (QvPlatform::EqualsNoCase(driver, u"pscript5.dll"))
        kind = EPrintCoreKind::PostScript;
    else {
        error = "the printer's driver is neither Unidrv nor PostScript";
        return nullptr;
    }

    const std::u16string_view extension = kind == EPrintCoreKind::Unidrv ? u".gpd" : u".ppd";
    std::u16string file;
    // The driver's data file is preferred. If it has another extension, the dependent files are
    // searched, and the first that fits is taken.
    if (info->pDataFile != nullptr && HasExtension(info->pDataFile, extension))
        file = info->pDataFile;
    // The list holds strings one after the other, each with its zero, and ends with an empty one.
    // For "a.dll" followed by "x.gpd", the step is 5 + 1 = 6 characters and lands on the "x".
    for (const WCHAR* name = info->pDependentFiles; file.empty() && name != nullptr && *name != 0;
         name += QvPlatform::WideLength(name) + 1)
        if (HasExtension(name, extension))
            file = name;
    if (file.empty()) {
        error = "the driver has no " + QvPlatform::Utf16ToUtf8(extension.substr(1)) + " file";
        return nullptr;
    }
    // A bare file name is looked for in the driver folder. After this line the path holds a
    // backslash, which the cut for the include folder below relies on.
    if (file.find(u'\\') == std::u16string::npos)
        file = DriverFolder() + u"\\" + file;
    const auto hostFile = QvPlatform::HostPathOf(file);
    if (!hostFile) {
        error = "the description file is not on the machine";
        return nullptr;
    }
    const auto text = ReadBounded(*hostFile, error);
    if (!text)
        return nullptr;

    // Includes are looked up next to the description file, wherever that was found, and not in a
    // fixed folder.
    const std::u16string folder = file.substr(0, file.find_last_of(u'\\'));
    auto readInclude = [&folder](std::string_view name,
                                 std::string& includeError) -> std::optional<std::string> {
        const auto path = QvPlatform::HostPathOf(folder + u"\\" + QvPlatform::Utf8ToUtf16(name));
        if (!path) {
            includeError = "cannot read " + std::string(name);
            return std::nullopt;
        }
        // Each include has the same size limit as the main file; the limit is per file and not for
        // the sum.
        return ReadBounded(*path, includeError);
    };
    // Only a GPD goes through the cache; a PPD is parsed at each opening.
    if (kind == EPrintCoreKind::Unidrv)
        return OpenGpd(*hostFile, *text, readInclude, error);
    return Parse(kind, *text, hostFile->filename().string(), readInclude, error);
}

EPrintCoreKind CPrintCore::Kind() const
{
    return m_state->Kind();
}

WORD CPrintCore::BlockSize() const
{
    return m_state->BlockSize();
}

// Builds a block of three parts: the public DEVMODEW, the core's own block, and privateSize bytes
// for the caller, which stay zero. Fixed values come first, and the defaults of the description
// then replace those they have an answer for.
std::vector<BYTE> CPrintCore::DefaultDevmode(WORD privateSize, std::u16string_view deviceName) const
{
    // The sum is formed in 32 bits and then capped, because dmDriverExtra is a WORD. A block of
    // 400 bytes with 65400 private ones makes 65800, which becomes 65535; in 16 bits it would wrap
    // to 264.
    const WORD extra = static_cast<WORD>(std::min<uint32_t>(
        uint32_t{m_state->BlockSize()} + privateSize, std::numeric_limits<WORD>::max()));
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + extra, 0);
    DEVMODEW devmode{};
    // Leaves room for the terminator, which is there because the structure starts zeroed. With
    // CCHDEVICENAME at 32, a longer name is cut to 31 characters.
    const size_t nameLength = std::min<size_t>(deviceName.size(), CCHDEVICENAME - 1);
    std::copy_n(deviceName.begin(), nameLength, devmode.dmDeviceName);
    devmode.dmSpecVersion = DM_SPECVERSION;
    devmode.dmDriverVersion = 0x0600;
    devmode.dmSize = sizeof(DEVMODEW);
    devmode.dmDriverExtra = extra;
    devmode.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES | DM_DEFAULTSOURCE |
                       DM_PRINTQUALITY | DM_COLOR | DM_DUPLEX | DM_YRESOLUTION | DM_TTOPTION |
                       DM_COLLATE | DM_FORMNAME;
    devmode.dmOrientation = DMORIENT_PORTRAIT;
    devmode.dmScale = 100;
    devmode.dmCopies = 1;
    devmode.dmDefaultSource = DMBIN_FORMSOURCE;
    devmode.dmPrintQuality = 600;
    devmode.dmYResolution = 600;
    devmode.dmColor = DMCOLOR_MONOCHROME;
    devmode.dmDuplex = DMDUP_SIMPLEX;
    devmode.dmTTOption = DMTT_SUBDEV;
    devmode.dmCollate = DMCOLLATE_FALSE;

    const CCoreDescription& description = m_state->Description();
    const bool unidrv = Kind() == EPrintCoreKind::Unidrv;
    // A feature that the description lacks gives an empty default, so callers need no test of
    // their own before they compare.
    const auto defaultOf = [&](const char* keyword) -> std::string {
        const auto feature = description.FindFeature(keyword);
        return feature ? description.features[*feature].defaultOption : std::string();
    };
    const std::string paper = defaultOf(unidrv ? "PaperSize" : "PageSize");
    // A default paper outside the table leaves dmPaperSize at 0 and the form name empty; its width
    // and length may still be filled in below.
    for (const CPaperRow& row : kPapers)
        if (paper == (unidrv ? row.gpd : row.ppd)) {
            devmode.dmPaperSize = row.paper;
            std::u16string_view form = row.form;
            std::copy(form.begin(), form.end(), devmode.dmFormName);
        }
    if (const auto feature = description.FindFeature(unidrv ? "PaperSize" : "PageSize")) {
        const CCoreFeature& entry = description.features[*feature];
        if (const auto& size = entry.options[entry.defaultIndex].paperSize) {
            // The public fields count in tenths of a millimetre and the description in
            // thousandths, so the width of A4, 210000, becomes 2100.
            devmode.dmPaperWidth = static_cast<SHORT>(size->cx / 100);
            devmode.dmPaperLength = static_cast<SHORT>(size->cy / 100);
        }
    }
    // Several rows may match one default. In a PPD, CMYK fits both the COLOR and the AUTO row,
    // which is harmless because both write the same value. Without a match, the value set above
    // stays.
    for (const CPublicRow& row : kPublicFields)
        if (defaultOf(unidrv ? row.feature : row.psFeature) == (unidrv ? row.option : row.psOption))
            std::memcpy(reinterpret_cast<BYTE*>(&devmode) + row.offset, &row.value, sizeof(SHORT));
    if (const std::string resolution = defaultOf("Resolution"); !resolution.empty()) {
        // Reads the leading digits only, so "600dpi" gives 600, and "1200x600dpi" gives 1200 for
        // both directions. A result outside 1 to 9600, or text without leading digits, keeps the
        // 600 set above.
        const auto dpi = std::atoi(resolution.c_str());
        if (dpi > 0 && dpi <= 9600)
            devmode.dmPrintQuality = devmode.dmYResolution = static_cast<SHORT>(dpi);
    }

    // The structure is filled as a local object and copied in at the end, before the core's block
    // is written directly behind it.
    std::memcpy(bytes.data(), &devmode, sizeof(DEVMODEW));
    if (extra >= m_state->BlockSize())
        m_state->WriteBlock(bytes.data() + sizeof(DEVMODEW), m_state->Defaults());
    return bytes;
}

// Carries the public fields that an application has set over into the core's own selections. A
// null devmode, or one whose block cannot be read, gives false and stays unchanged.
bool CPrintCore::TakePublicFields(DEVMODEW* devmode, DWORD size) const
{
    auto selections = devmode != nullptr ? m_state->Read(devmode, size) : std::nullopt;
    if (!selections)
        return false;
    const CCoreDescription& description = m_state->Description();
    const bool unidrv = Kind() == EPrintCoreKind::Unidrv;
    // Picks the keyword from the right column: option says whether the option or the feature is
    // wanted, and the kind of the core selects the Unidrv or PostScript spelling.
    const auto keyword = [unidrv](const CPublicRow& row, bool option) {
        return unidrv ? (option ? row.option : row.feature)
                      : (option ? row.psOption : row.psFeature);
    };
    for (const CPublicRow& row : kPublicFields) {
        const auto feature = description.FindFeature(keyword(row, false));
        const SHORT asked = FieldOf(*devmode, row);
        // A row acts only if the field is marked valid in dmFields and holds just this row's
        // value. Features that the description lacks, or that are not of the PickOne kind, are
        // passed over.
        if (!(devmode->dmFields & row.field) || !feature || asked != row.value ||
            description.features[*feature].kind != ECoreValueKind::PickOne)
            continue;
        // An option that already gives the field's value stays.
        const std::string& current =
            description.features[*feature].options[selections->options[*feature]].keyword;
        // Looks through all rows for the same field and value, not only the present one. If
        // ColorMode is AUTO and the application asks for colour, the AUTO row agrees, so the COLOR
        // row does not replace it.
        const bool agrees = std::any_of(
            std::begin(kPublicFields), std::end(kPublicFields), [&](const CPublicRow& other) {
                return other.offset == row.offset && other.value == asked &&
                       current == keyword(other, true);
            });
        const auto option = description.FindOption(*feature, keyword(row, true));
        // Once a row has set an option, later rows for the same value agree with it, so the first
        // available option wins. Asked for landscape from PORTRAIT, a description with only
        // LANDSCAPE_CC270 passes the CC90 row without a change and takes the next.
        if (!agrees && option)
            selections->options[*feature] = static_cast<uint16_t>(*option);
    }
    return m_state->Write(devmode, size, *selections);
}

// Gives null when the core is not a Unidrv one. The helper shares the state and may outlive this
// object, but it only points to the devmode, which the caller must keep alive.
ComOwner<IPrintCoreHelperUni> CPrintCore::HelperUni(DEVMODEW* devmode, DWORD size)
{
    if (Kind() != EPrintCoreKind::Unidrv)
        return nullptr;
    return ComOwner<IPrintCoreHelperUni>(new CHelperUni(m_state, devmode, size));
}

// The counterpart for PostScript, with the same rules for null, the shared state and the devmode.
ComOwner<IPrintCoreHelperPS> CPrintCore::HelperPS(DEVMODEW* devmode, DWORD size)
{
    if (Kind() != EPrintCoreKind::PostScript)
        return nullptr;
    return ComOwner<IPrintCoreHelperPS>(new CHelperPS(m_state, devmode, size));
}

// Chooses the helper by kind, for callers that need only the shared interface. release passes the
// pointer from the specific owner to the general one, so just one of them is responsible for it.
ComOwner<IPrintCoreHelper> CPrintCore::Helper(DEVMODEW* devmode, DWORD size)
{
    if (Kind() == EPrintCoreKind::Unidrv)
        return ComOwner<IPrintCoreHelper>(HelperUni(devmode, size).release());
    return ComOwner<IPrintCoreHelper>(HelperPS(devmode, size).release());
}

// The failures are kept in the shared state, so they reach all helpers of this core, including
// those made earlier.
void CPrintCore::FailCalls(EPrintCoreMethod method, HRESULT result, uint32_t times)
{
    m_state->FailCalls(method, result, times);
}

void CPrintCore::ClearFailures()
{
    m_state->ClearFailures();
}

// Holds the calls of all helpers of this core together, in one record, because each recorder
// writes to the same state.
std::vector<CPrintCoreCall> CPrintCore::Calls() const
{
    return m_state->Calls();
}

void CPrintCore::ClearCalls()
{
    m_state->ClearCalls();
}

} // namespace QvEmu
