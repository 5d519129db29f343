// Short display texts of paper settings (size with custom dimensions, feed direction, type,
// colour) for summaries, menus and the tray list: bracketed annotations dropped unless two sizes
// would then read alike, user-given names for custom types and colours.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace Qvpf {

class IDataMgr;

// String resources of the layout's "String" library.
inline constexpr UINT kIdsFeedLongEdge = 35089;   // "LEF" (or "SEF" on a face-down path)
inline constexpr UINT kIdsFeedShortEdge = 35090;  // "SEF" (or "LEF" on a face-down path)
inline constexpr UINT kIdsSizeDelimiters = 35091; // opening and closing mark of a size annotation
inline constexpr UINT kIdsTypeDelimiters = 35092; // the same for a paper-type annotation

// Modes of RemoveDelimitedPart.
enum class EDelimitedPart
{
    Always,      // any annotation
    WeightsOnly, // only one that names a paper weight ("gsm", "g/m2", "g/\u33A1")
};

// Each answers true when it produced a text; on false `text` is left as it was.

// The size of the feature's current option: a custom "*Size:W,L" (micrometres) in inches
// (tenths cut off) or millimetres as the "Units" default says; a named size by its base name, the
// annotation kept only when `ambiguous` ("|name||name|") lists the shortened name.
bool GetPaperSizeDisplayName(const std::string& feature, std::u16string& text, IDataMgr& data,
                             std::u16string_view ambiguous);
// "LEF" and "SEF" as strings 35089 and 35090, swapped when "pfsst_FeedDirection" is "FB" or
// "FB_BF_PATH".
bool GetFeedDirectionDisplayName(const std::string& feature, std::u16string& text, IDataMgr& data);
// A "Custom..." option by the user's name for it, else the "PaperType" option's display name
// without a weight annotation.
bool GetPaperTypeDisplayName(const std::string& feature, std::u16string& text, IDataMgr& data);
// As the type, over "PaperColor", annotations kept.
bool GetPaperColorDisplayName(const std::string& feature, std::u16string& text, IDataMgr& data);

// Drops the last annotation between the two marks of string `id` (and one blank before it).
// Unchanged when the marks cannot be loaded or are missing or reversed in the text.
void RemoveDelimitedPart(std::u16string& text, UINT id, IDataMgr& data, EDelimitedPart mode);

// The "PaperSize" names that shortened read alike among the options the constraints do not hide,
// each as "|name|", sorted by code units; cleared first.
void CollectAmbiguousPaperSizeNames(std::u16string& list, IDataMgr& data);

} // namespace Qvpf
