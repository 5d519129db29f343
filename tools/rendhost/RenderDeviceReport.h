// rendhost's report of the render device one EnablePDEV makes: its papers, the GDIINFO and
// DEVINFO it fills, its device fonts and font substitution table, and the job-control block the
// render bridge gives at the start of a job.
#pragma once

#include <functional>
#include <string>

#include "platform/WinDdi.h"

namespace Qvpf {
class COemPDEVBase;
}

namespace QvRendhost {

using EnabledDeviceUse = std::function<void(Qvpf::COemPDEVBase*, const GDIINFO&, const DEVINFO&)>;

// `enable` runs GetPDEVAdjustment and EnablePDEV and calls back before the device is disabled;
// it answers why it could not.
void ShowRenderDevice(const std::function<std::string(const EnabledDeviceUse&)>& enable);

} // namespace QvRendhost
