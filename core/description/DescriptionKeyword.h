// The one form in which a description names its keywords, whatever form a query uses.
#pragma once

#include <string>
#include <string_view>

namespace Qvpf {

// `name` in the description's keyword form "*Name:": "Security", "*Security" and "Security:"
// all become "*Security:"; a name already in that form, an empty one and one that is only '*'
// or ':' come back as given. Points into `made` when a form had to be made, else at `name`.
[[nodiscard]] const char* DescriptionKeyword(const char* name, std::string& made);

// The same as a text.
[[nodiscard]] std::string DescriptionKeyword(std::string_view name);

} // namespace Qvpf
