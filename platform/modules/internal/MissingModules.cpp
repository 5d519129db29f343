// The system modules and exports a test made missing, forgotten with the machine.
#include "platform/modules/internal/MissingModules.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuNet.h"
#include "platform/kernel/internal/Machine.h"

namespace {

// Keeps two lists, missing modules and missing exports, in one process-wide state that a machine
// reset empties. The setters in QvEmu edit the lists and the queries in QvPlatform search them,
// each under the state's lock. The lists are independent: marking a module missing does not mark
// its exports.
struct CMissingState
{
    std::mutex lock;
    std::vector<std::u16string> modules;
    std::vector<std::pair<std::string, std::string>> exports;
};

CMissingState& State()
{
    // Used to process exit.
    static QvPlatform::NoDestructor<CMissingState> state(QvPlatform::kSetUp, [](CMissingState* s) {
        QvPlatform::OnMachineReset([s] {
            // The queries iterate over these vectors, so clearing them needs the same lock.
            std::lock_guard guard(s->lock);
            s->modules.clear();
            s->exports.clear();
        });
    });
    return *state;
}

} // namespace

namespace QvPlatform {

bool IsSystemModuleMissing(std::u16string_view module)
{
    CMissingState& s = State();
    std::lock_guard guard(s.lock);
    return std::any_of(s.modules.begin(), s.modules.end(),
                       [&](const std::u16string& m) { return EqualsNoCase(m, module); });
}

bool IsSystemExportMissing(std::string_view module, std::string_view name)
{
    CMissingState& s = State();
    std::lock_guard guard(s.lock);
    // Both parts compare exactly, case included, unlike the module lookup.
    return std::any_of(s.exports.begin(), s.exports.end(),
                       [&](const auto& e) { return e.first == module && e.second == name; });
}

} // namespace QvPlatform

namespace QvEmu {

void SetSystemModuleMissing(std::u16string_view module, bool missing)
{
    CMissingState& s = State();
    std::lock_guard guard(s.lock);
    // The old entry goes first, whatever the new value, so a module set twice is listed once and
    // one call with false brings it back, in any letter case.
    std::erase_if(s.modules,
                  [&](const std::u16string& m) { return QvPlatform::EqualsNoCase(m, module); });
    if (missing)
        s.modules.emplace_back(module);
}

void SetSystemExportMissing(std::string_view module, std::string_view name, bool missing)
{
    CMissingState& s = State();
    std::lock_guard guard(s.lock);
    // Erased before it is added, so no pair is listed twice.
    std::erase_if(s.exports, [&](const auto& e) { return e.first == module && e.second == name; });
    if (missing)
        s.exports.emplace_back(module, name);
}

} // namespace QvEmu
