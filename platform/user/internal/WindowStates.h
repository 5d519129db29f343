// The state a control class keeps for each of its windows, one table a kind of state.
#pragma once

#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/WinUser.h"
#include "platform/base/NoDestructor.h"
#include "platform/kernel/internal/Machine.h"

namespace QvPlatform {

// An entry a window under the table's own lock, made on first use; the control drops its
// window's entry on WM_NCDESTROY, and a machine reset empties the table.
template <class TState>
class CWindowStates
{
public:
    // f(entry) under the lock on the window's entry; f must not reach this table again.
    template <class F>
    auto With(HWND w, F&& f)
    {
        std::lock_guard guard(m_lock);
        return std::forward<F>(f)(m_states[w]);
    }
    // A copy of the window's entry, or a fresh one; makes none.
    [[nodiscard]] TState Copy(HWND w)
    {
        std::lock_guard guard(m_lock);
        const auto it = m_states.find(w);
        return it == m_states.end() ? TState{} : it->second;
    }
    void Erase(HWND w)
    {
        std::lock_guard guard(m_lock);
        m_states.erase(w);
    }
    void Clear()
    {
        std::lock_guard guard(m_lock);
        m_states.clear();
    }

private:
    std::mutex m_lock;
    std::unordered_map<HWND, TState> m_states;
};

// The process's one table for the kind of state, made on first use and living to exit.
template <class TState>
CWindowStates<TState>& WindowStates()
{
    static NoDestructor<CWindowStates<TState>> states(
        kSetUp, [](CWindowStates<TState>* s) { OnMachineReset([s] { s->Clear(); }); });
    return *states;
}

} // namespace QvPlatform
