// The debugger output: what the process sent to an attached debugger, kept for tests.
#include "platform/WinSystem.h"

#include <cstring>
#include <mutex>
#include <string>

#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuSystem.h"
#include "platform/kernel/internal/Machine.h"

namespace {

// Collects the text passed to OutputDebugStringA in one process-wide string, which DebuggerOutput
// copies out and ClearDebuggerOutput empties, all under the same mutex.
constexpr size_t kKeptBytes = 1 << 20;

struct CDebuggerState
{
    std::mutex lock;
    std::string text;
};

CDebuggerState& State()
{
    // Used to process exit.
    static QvPlatform::NoDestructor<CDebuggerState> state(QvPlatform::kSetUp,
                                                          [](CDebuggerState* s) {
                                                              // Registered once, when the state is first built, so
                                                              // that a machine reset drops the text gathered
                                                              // before it. The raw pointer stays valid because the
                                                              // state is not destroyed.
                                                              QvPlatform::OnMachineReset([s] {
                                                                  std::lock_guard guard(s->lock);
                                                                  s->text.clear();
                                                              });
                                                          });
    return *state;
}

} // namespace

extern "C" void WINAPI OutputDebugStringA(LPCSTR text)
{
    if (text == nullptr)
        return;
    CDebuggerState& s = State();
    std::lock_guard guard(s.lock);
    s.text.append(text, std::strlen(text));
    // Cuts from the front, so the newest text survives: at 1048586 bytes the oldest 10 go, which
    // may split a line.
    if (s.text.size() > kKeptBytes)
        s.text.erase(0, s.text.size() - kKeptBytes);
}

namespace QvEmu {

std::string DebuggerOutput()
{
    CDebuggerState& s = State();
    std::lock_guard guard(s.lock);
    return s.text;
}

void ClearDebuggerOutput()
{
    CDebuggerState& s = State();
    std::lock_guard guard(s.lock);
    s.text.clear();
}

} // namespace QvEmu
