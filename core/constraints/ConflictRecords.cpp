// The four conflict records of the constraint engine.
#include <algorithm>

#include "core/constraints/CCstFeaturesInfo.h"
#include "core/constraints/CCstOptionsInfo.h"
#include "core/constraints/CFinalSolutionsInfo.h"
#include "core/constraints/CWhyCstInfo.h"

namespace Qvpf {

namespace {

// Levels of 6 and above say how a feature or option is shown; a resolution level (below 6)
// arriving later must not hide that.
bool MergeReplaces(int32_t listed, int32_t incoming)
{
    // Listed 7 with incoming 3 stays 7. Listed 7 with incoming 6 becomes 6, and listed 4 with
    // incoming 2 becomes 2, because apart from the guarded case the later level wins even when it
    // is lower.
    return !(incoming < 6 && listed > 5);
}

} // namespace

// Keeps one entry per feature and only raises its level: adding 3 and then 2 leaves 3. This
// differs from Merge, where a later level may also lower the listed one.
void CCstFeaturesInfo::Add(const std::string& feature, int32_t level)
{
    for (Entry& entry : m_entries) {
        if (entry.feature == feature) {
            entry.level = std::max(entry.level, level);
            return;
        }
    }
    m_entries.push_back({feature, level});
}

// Order matters here: merging A into B can give other levels than B into A, since the incoming
// side normally wins. Features not yet listed are appended in the order of the other record.
void CCstFeaturesInfo::Merge(const CCstFeaturesInfo& other)
{
    for (const Entry& incoming : other.GetList()) {
        auto listed = std::find_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& e) { return e.feature == incoming.feature; });
        if (listed == m_entries.end()) {
            m_entries.push_back(incoming);
        } else if (MergeReplaces(listed->level, incoming.level)) {
            listed->level = incoming.level;
        }
    }
}

void CCstOptionsInfo::Add(const std::string& key, int32_t level, const std::string& text)
{
    for (Entry& entry : m_entries) {
        if (entry.key == key) {
            // The comparison is strict, so with equal levels the text that came first stays.
            if (entry.level < level) {
                entry.level = level;
                entry.text = text;
            }
            return;
        }
    }
    m_entries.push_back({key, level, text});
}

void CCstOptionsInfo::Merge(const CCstOptionsInfo& other)
{
    for (const Entry& incoming : other.GetList()) {
        auto listed = std::find_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& e) { return e.key == incoming.key; });
        if (listed == m_entries.end()) {
            m_entries.push_back(incoming);
        } else if (MergeReplaces(listed->level, incoming.level)) {
            // Level and text change together, so that the text kept is the one that came with the
            // listed level.
            listed->level = incoming.level;
            listed->text = incoming.text;
        }
    }
}

void CWhyCstInfo::Clear()
{
    m_conflicts.clear();
    m_solutions.clear();
    m_switches.clear();
    m_maxAction = 0;
    m_messageName.clear();
}

// The first entry for a feature wins. A later call with the same feature is dropped, even when its
// option or action differs.
void CWhyCstInfo::AddChangedFeature(const std::string& feature, const std::string& option,
                                    int32_t action)
{
    for (const Entry& entry : m_conflicts) {
        if (entry.first == feature)
            return;
    }
    m_conflicts.push_back({feature, option, action});
}

void CWhyCstInfo::AddMacroSwitch(const std::string& subject, const std::string& value,
                                 int32_t action)
{
    // No duplicate check, unlike AddChangedFeature: repeated calls give repeated entries, in call
    // order.
    m_switches.push_back({subject, value, action});
}

void CWhyCstInfo::AddSolution(const std::string& feature, const std::string& option, int32_t action)
{
    m_solutions.push_back({feature, option, action});
}

// Both parts must match. A feature listed with another option gives false, as does an empty list.
bool CFinalSolutionsInfo::Contains(const std::string& feature, const std::string& option) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& e) { return e.feature == feature && e.option == option; });
}

// Holds one option per feature: a second call replaces the option in place, so the entry keeps its
// position and its third value. A new entry starts with 0 there.
void CFinalSolutionsInfo::SetSolution(const std::string& feature, const std::string& option)
{
    for (Entry& entry : m_entries) {
        if (entry.feature == feature) {
            entry.option = option;
            return;
        }
    }
    m_entries.push_back({feature, option, 0});
}

} // namespace Qvpf
