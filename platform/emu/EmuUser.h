// Scripting and record of the message boxes that MessageBoxW and SHMessageBoxCheckW show.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace QvEmu {

// The user's answer to one box: the button, and for a box with a check box whether it is ticked.
struct BoxAnswer
{
    int button = 0;
    bool checked = false;
};

// One box as shown.
struct ShownBox
{
    HWND owner = nullptr;
    std::u16string caption;
    std::u16string text;
    UINT style = 0;
    bool hasCheck = false; // SHMessageBoxCheckW
    bool checked = false;  // the check box state of the answer
    int result = 0;        // the button returned
};

// Appends answers for the next boxes, one each, in order. A box without a scripted answer takes
// its first button (IDOK, IDABORT, IDYES or IDRETRY) with the check box clear. An answer whose
// button the box does not have is returned as given.
void ScriptBoxAnswers(const std::vector<BoxAnswer>& answers);
// Every box shown since the last reset, in order; boxes suppressed by "don't show again" are not.
std::vector<ShownBox> ShownBoxes();
// Runs while each box is up (before it returns its answer), on the caller's thread, as a user
// acting then would; empty to remove. Removed with each machine reset.
void SetBoxHook(std::function<void(const ShownBox&)> hook);
// The window GetActiveWindow answers (null, as when headless, by default and after a reset).
void SetActiveWindow(HWND window);
// Drops the script and the record. Also done with each machine reset.
void ResetBoxes();

} // namespace QvEmu
