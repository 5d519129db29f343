// The switch values that constraint macros looked at during one event evaluation, kept so that
// the messages can explain a conflict.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Qvpf {

// Subject (a feature keyword or "$" and a description keyword name) -> the value the switch read,
// in key order. Owned by the constraint handler; the facade only points at it.
// No virtual destructor, so nothing derives from it.
class CMacroSwitchMap final
{
public:
    using Map = std::map<std::string, std::string>;

    // Stores or replaces; always 0.
    virtual int32_t Set(const std::string& subject, const std::string& value)
    {
        m_map[subject] = value;
        return 0;
    }
    [[nodiscard]] virtual const Map& GetMap() const { return m_map; }
    virtual void Clear() { m_map.clear(); }

private:
    Map m_map;
};

} // namespace Qvpf
