// rendhost's list of the document events of the sample document and the answers of its escapes.
#include "tools/rendhost/DocumentEventReport.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/WinDocEvent.h"
#include "platform/emu/EmuDocEvents.h"
#include "platform/emu/EmuRender.h"

namespace QvRendhost {

void TakeDocumentEvents(std::u16string_view printer)
{
    // Calls recorded for an earlier job would otherwise appear in the next ShowDocumentEvents
    // list.
    QvEmu::ClearDocumentEventCalls();
    QvEmu::SetDocumentEventHandler(printer, [](HANDLE, HDC, int event, ULONG, PVOID, ULONG outSize,
                                               PVOID out) {
        if (event == DOCUMENTEVENT_QUERYFILTER) {
            auto* filter = static_cast<DOCEVENT_FILTER*>(out);
            // The size is checked before any field is written, since the caller owns the buffer.
            if (outSize < sizeof(DOCEVENT_FILTER))
                return DOCUMENTEVENT_FAILURE;
            // Event numbers start at 1, so the last number is also the count; it is reported even
            // when the array holds fewer.
            filter->cElementsNeeded = DOCUMENTEVENT_LAST;
            filter->cElementsReturned = 0;
            // Stops at the caller's capacity: with room for 4, events 1 to 4 are written and
            // cElementsReturned ends at 4.
            for (DWORD e = DOCUMENTEVENT_FIRST;
                 e <= DOCUMENTEVENT_LAST && filter->cElementsReturned < filter->cElementsAllocated;
                 ++e)
                filter->aDocEventCall[filter->cElementsReturned++] = e;
        }
        return DOCUMENTEVENT_SUCCESS;
    });
}

void ShowDocumentEvents(size_t width)
{
    // The renderer's answers to the escapes, in order; an escape whose event failed has none.
    std::vector<std::string> answers;
    for (const auto& call : QvEmu::PluginCalls())
        if (call.name == "DrvEscape")
            answers.push_back(call.result);
    std::printf("\nDocument events (a handler asking for every event; 1 handled, 0 not, -1 "
                "failed) and escapes:\n");
    size_t escape = 0;
    for (const auto& call : QvEmu::DocumentEventCalls()) {
        std::string line = std::string(static_cast<size_t>(2 * call.depth), ' ') +
                           QvEmu::DocumentEventName(call.event) + "(" + call.detail + ") -> " +
                           std::to_string(call.result);
        // Pairs by order alone, so a failed escape must not advance the index: with answers A and
        // B and the second of three escapes failed, the first shows A and the third B.
        if (call.event == DOCUMENTEVENT_ESCAPE && call.result != DOCUMENTEVENT_FAILURE)
            line += "; DrvEscape -> " +
                    (escape < answers.size() ? answers[escape++] : std::string("not reached"));
        // Cuts by bytes after the whole line is built, so the indent counts towards the width.
        if (line.size() > width)
            line.resize(width);
        std::printf("%s\n", line.c_str());
    }
    QvEmu::ClearDocumentEventHandlers();
}

} // namespace QvRendhost
