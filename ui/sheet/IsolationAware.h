// The plug-in's own activation context (its manifest resource 2: common controls version 6) and
// the common-controls calls made inside it. One per process, made on first use and released by
// the clean-up, both under one lock, so sheets on two threads share it safely.
#pragma once

#include "platform/WinCommCtrl.h"
#include "platform/WinPrsht.h"
#include "platform/WinTypes.h"

namespace Qvpf {

// The plug-in's manifest resource: its own assembly and the common controls version 6.
inline constexpr WORD kPluginManifestResource = 2;

// The module that holds this code: where the manifest, the tooltips' instance and the dialog
// templates of the plug-in's own come from.
[[nodiscard]] HMODULE PluginModule();

// Activates the process's context for one call and deactivates it at the end of the scope. A
// use after IsolationAwareCleanup writes a debug line and makes the context again.
class CIsolationScope
{
public:
    CIsolationScope();
    ~CIsolationScope();
    CIsolationScope(const CIsolationScope&) = delete;
    CIsolationScope& operator=(const CIsolationScope&) = delete;

    // False when the context could not be made or activated (the last error says why).
    [[nodiscard]] bool Active() const { return m_active; }
    // Ends the activation before the scope does, keeping the last error.
    void Deactivate();

private:
    ULONG_PTR m_cookie = 0;
    bool m_active = false;
};

// InitCommonControlsEx inside the context, its entry point found by name once. 0 when the context
// cannot be activated or the entry point is missing; a failed call's last error survives the
// deactivation.
BOOL IsolationAwareInitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

// The modal dialog and the modal property sheet inside the context (PropertySheetW found by name
// once in the common controls loaded inside it): -1 when the context cannot be activated or the
// entry point is missing; a failed call's last error survives the deactivation.
INT_PTR IsolationAwareDialogBoxParamW(HINSTANCE module, LPCWSTR name, HWND owner, DLGPROC procedure,
                                      LPARAM parameter);
INT_PTR IsolationAwarePropertySheetW(const PROPSHEETHEADERW* header);

// Releases the context at the plug-in's unload; a later use makes it again.
void IsolationAwareCleanup();
// Forgets the context as at load, for the tests' machine switches (whose handles go with them).
void ResetIsolationAware();

} // namespace Qvpf
