// Why a change conflicts: the settings that made rules apply, their solutions, the message and the
// macro switch values seen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Qvpf {

class CWhyCstInfo
{
public:
    // {feature, option, action} for conflicts and solutions; {subject, value, action} for macro
    // switches.
    struct Entry
    {
        std::string first;
        std::string second;
        int32_t action = 0;
    };

    virtual ~CWhyCstInfo() = default;

    // Empties the three sequences and the message name; the maximum action becomes 0.
    virtual void Clear();
    [[nodiscard]] virtual const std::vector<Entry>& GetConflicts() const { return m_conflicts; }
    [[nodiscard]] virtual const std::vector<Entry>& GetMacroSwitches() const { return m_switches; }
    [[nodiscard]] virtual const std::vector<Entry>& GetSolutions() const { return m_solutions; }
    [[nodiscard]] virtual int32_t GetMaxAction() const { return m_maxAction; }
    [[nodiscard]] virtual const std::string& GetMessageName() const { return m_messageName; }
    virtual void SetMaxAction(int32_t action) { m_maxAction = action; }
    virtual void SetMessageName(const std::string& name) { m_messageName = name; }
    // At most one entry per feature: a later one for a listed feature changes nothing.
    virtual void AddChangedFeature(const std::string& feature, const std::string& option,
                                   int32_t action);
    virtual void AddMacroSwitch(const std::string& subject, const std::string& value,
                                int32_t action);
    virtual void AddSolution(const std::string& feature, const std::string& option, int32_t action);

private:
    int32_t m_maxAction = 0;
    std::vector<Entry> m_conflicts;
    std::vector<Entry> m_solutions;
    std::string m_messageName;
    std::vector<Entry> m_switches;
};

} // namespace Qvpf
