// The change adjustment: a change resolved by the handler and, in the user interface, repaired
// where the printer's customisation locks one of its solutions.
#pragma once

#include <string>

namespace Qvpf {

class CFinalSolutionsInfo;
class ICstHandler;

// True when the change may be applied with `finals`. False when it must not: the warning flags
// then say what to report, and the replaced flag that `finals` holds an alternative paper size
// to apply instead. A handler other than CCstHandler is used without adjustment.
[[nodiscard]] bool ApplyConstrainedChange(ICstHandler& handler, const std::string& feature,
                                          const std::string& option, CFinalSolutionsInfo& finals);

} // namespace Qvpf
