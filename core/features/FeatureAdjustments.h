// Small named questions and adjustments over the current settings that several parts share:
// watermark and header/footer tests, warning and job-control switches, packed feature values,
// mailbox bins, application prefixes of document names, paper edges and layout resets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

class IDataMgr;
class IDeviceModelMgr;

// Sets each (keyword, option) pair of a packed block: NUL-terminated keyword, NUL-terminated
// option, repeated, ended by an empty keyword or by the byte count. Nothing is read at or past
// `size`: a pair whose keyword or option is not terminated within it is dropped.
void ApplyNameValuePairs(IDeviceModelMgr* manager, DWORD size, const BYTE* pairs);

// True when a watermark ("wmName") is chosen.
[[nodiscard]] bool HasWatermark(IDeviceModelMgr* manager);
// True when any header/footer item is "On".
[[nodiscard]] bool HasHeaderFooterPrint(IDeviceModelMgr* manager);
// True when the description's `*CapSupport_CFIN_DEFAULTOUTBIN_CENTER:` is "True". The second
// argument is not used.
[[nodiscard]] bool SupportsCenterTrayDefaultOutBin(IDeviceModelMgr* manager, int32_t unused = 0);
// True when "WarningDisplaying" is "Show".
[[nodiscard]] bool IsWarningDisplayOn(IDeviceModelMgr* manager);
// True when "pfsst_PJLUTF8" is "On"; false without a manager.
[[nodiscard]] bool IsPjlUtf8On(IDeviceModelMgr* manager);
// With "SpecifyMailboxBin" "System", moves a mailbox bin given as output bin into
// "OutputMethod" (and its main-bin twin into "OutputBin"); true when both were set.
[[nodiscard]] bool ApplySystemMailboxBin(IDeviceModelMgr* manager, std::string binOption);
// The application prefixes of "ExePrefixInfo" (each option's `*Description:`), in option order.
void GetExePrefixList(IDeviceModelMgr* manager, std::vector<std::u16string>& prefixes);
// With "RemoveAppNamefromDocName" "On", removes the first listed prefix the name begins with.
void StripAppNameFromDocName(IDeviceModelMgr* manager, std::u16string& documentName);
// The current paper size's edges in tenths of a millimetre, short then long; false (both 0) when
// the size or its dimensions cannot be read.
[[nodiscard]] bool GetPaperEdgeLengths(IDeviceModelMgr* manager, const std::string& feature,
                                       int32_t* shortEdge, int32_t* longEdge);

// True when a constraint currently marks the option (action 5, MARKED); false when the check
// fails or marks it otherwise.
[[nodiscard]] bool IsOptionMarked(IDataMgr& data, const std::string& feature,
                                  const std::string& option);
// IsOptionMarked of the current option; false when it cannot be read.
[[nodiscard]] bool IsCurrentOptionMarked(IDataMgr& data, const std::string& feature);
// True when the feature's current option is one of its plain option list.
[[nodiscard]] bool IsCurrentOptionSelectable(IDataMgr& data, const std::string& feature);
// Sets every feature below the layout node's children (not the node's own) to its
// DefaultOption, depth first. Always true; a name the layout does not know raises the layout
// handler's error. Each node is visited once, and no deeper than kMaxResetDepth levels.
inline constexpr int32_t kMaxResetDepth = 64;
bool ResetNodeFeaturesToDefault(IDataMgr& data, const std::string& node);

} // namespace Qvpf
