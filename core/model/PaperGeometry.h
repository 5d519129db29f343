// Printable sizes of papers under the current settings, the zoom between two papers, and the
// regional paper defaults.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Qvpf {

class CPaperInfo;
class IDeviceModelMgr;

// Width and length in micrometres, never below 0.
struct PaperExtent
{
    int32_t width = 0;
    int32_t length = 0;
};

// Micrometres from the top left corner of the paper.
struct PaperOrigin
{
    int32_t x = 0;
    int32_t y = 0;
};

struct PosterGrid
{
    uint16_t columns = 0;
    uint16_t rows = 0;
};

// One row of the regional paper table: the user's LOCALE_ICOUNTRY number and the defaults of
// `RegionalPaperSetting` and `SwitchPaperSize` there.
struct RegionalPaperDefaults
{
    uint32_t country;
    const char* regionalPaperSetting;
    const char* switchPaperSize;
};

// All functions read the current settings through the manager and change none. A paper name is
// a `PaperSize` option keyword; "SameAsPaperSize" stands for the current `PaperSize` where
// stated.

// True when the feature's current option reads and equals the option exactly.
[[nodiscard]] bool IsCurrentOption(IDeviceModelMgr* manager, const std::string& feature,
                                   const std::string& option);

// The origin of `*PrintableOrigin:` "(x, y)" in 1/1200 inch; "SameAsPaperSize" replaced.
[[nodiscard]] std::optional<PaperOrigin> GetPaperPrintableOrigin(IDeviceModelMgr* manager,
                                                                 const std::string& paperName);
// An attribute of the custom size "SpecifySize" in 1/1200 inch, converted.
[[nodiscard]] std::optional<int32_t> GetCustomPrintableValue(IDeviceModelMgr* manager,
                                                             const std::string& keyword);
// The printable size of the paper whose loaded geometry is `info`: the imageable area under
// PostScript, else the paper less its printable origins on both sides (the whole paper with
// `Margins` "None").
[[nodiscard]] std::optional<PaperExtent>
GetPrintableSize(IDeviceModelMgr* manager, const std::string& paperName, const CPaperInfo& info);
// The printable size of the paper a document is laid out for.
[[nodiscard]] std::optional<PaperExtent> GetSourcePrintableSize(IDeviceModelMgr* manager,
                                                                const std::string& paperName);
// The printable size of the paper it is printed on: with margin shift and poster printing.
[[nodiscard]] std::optional<PaperExtent> GetTargetPrintableSize(IDeviceModelMgr* manager,
                                                                const std::string& paperName);
// `PosterMode` as "<columns>x<rows>"; none without an 'x' or without anything after it.
[[nodiscard]] std::optional<PosterGrid> GetPosterMode(IDeviceModelMgr* manager);
// The smaller of the two axis percentages from the source's printable size to the target's;
// 0 when either size cannot be found or a source axis is 0.
[[nodiscard]] uint32_t CalcPaperZoomPercent(IDeviceModelMgr* manager, const std::string& source,
                                            const std::string& target);

// The current paper size's edges in tenths of a millimetre, short then long; false (both 0) when
// the size or its dimensions cannot be read.
[[nodiscard]] bool GetPaperEdgeLengths(IDeviceModelMgr* manager, const std::string& feature,
                                       int32_t* shortEdge, int32_t* longEdge);

// The row of the user's country; null when the table has none (callers fall back to "Legal13"
// and "Taiwan").
[[nodiscard]] const RegionalPaperDefaults* FindRegionalPaperDefaults();
// The whole table, sorted by country code (one row per code).
[[nodiscard]] std::span<const RegionalPaperDefaults> RegionalPaperTable();

} // namespace Qvpf
