// The description's keyword form.
#include "core/description/DescriptionKeyword.h"

namespace Qvpf {

// Strips one leading '*' and one trailing ':' and then puts both back, so partly marked names end
// in the same form.
std::string DescriptionKeyword(std::string_view name)
{
    std::string_view bare = name;
    if (bare.starts_with('*'))
        bare.remove_prefix(1);
    if (bare.ends_with(':'))
        bare.remove_suffix(1);
    // A difference of 2 means both marks were present, so the name is already in form.
    if (bare.empty() || bare.size() + 2 == name.size())
        return std::string(name);
    std::string form;
    form.reserve(bare.size() + 2);
    form.append(1, '*').append(bare).append(1, ':');
    return form;
}

const char* DescriptionKeyword(const char* name, std::string& made)
{
    if (name == nullptr || *name == '\0')
        return name;
    const std::string_view text(name);
    // Avoids a copy; otherwise the returned pointer holds only while `made` stays unchanged.
    if (text.size() >= 3 && text.front() == '*' && text.back() == ':')
        return name;
    made = DescriptionKeyword(text);
    return made.c_str();
}

} // namespace Qvpf
