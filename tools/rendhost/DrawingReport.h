// rendhost's drawing report: a line of TrueType text and two blits printed through rendplug.dll,
// with the runs the text writer made of the line and what each blit became.
#pragma once

namespace QvRendhost {

// false when the pages cannot be printed or their stream read back.
bool ShowDrawingReport(int width);

} // namespace QvRendhost
