// The cover page's layout: the sender, destination and comment blocks of the fax library's
// record, each under a bold title, laid out in screen pixels and drawn as filled outlines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/fax/DrawingSeams.h"
#include "ui/fax/FaxAddressRecord.h"
#include "platform/WinGdi.h"

namespace Qvpf {

class IDataMgr;

// String resources of the titles and labels.
inline constexpr UINT kCoverSenderTitle = 22547;
inline constexpr UINT kCoverDestinationTitle = 22548;
inline constexpr UINT kCoverCommentTitle = 22549;
inline constexpr UINT kCoverSender4Label = 22550;
inline constexpr UINT kCoverSender5Label = 22551;

// One text as it was drawn: its rectangle (screen pixels) when DrawTextW ran, the text, the
// format and the height DrawTextW answered.
struct CoverTextDrawn
{
    RECT rect{};
    std::u16string text;
    UINT format = 0;
    bool bold = false;
    int height = 0;
};

struct CoverSheetLayout
{
    CGraphics& graphics;
    HDC dc; // the memory DC drawn on
    GDIInfo screen;
    const FaxCoverSheetData& record;
    IDataMgr& data;
    // When set, each text drawn is added here.
    std::vector<CoverTextDrawn>* trace = nullptr;
};

// Draws the blocks that have texts, top to bottom; a block whose drawing answers a height of 0
// ends the page there. True when every drawn block succeeded.
bool DrawCoverSheet(CoverSheetLayout& layout);

} // namespace Qvpf
