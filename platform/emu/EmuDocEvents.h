// The user-interface side of printer device contexts, for tests and host programs: the handler
// that takes a printer's document events (the loaded UI plug-in's DocumentEvent, or a probe), the
// size of the filter array GDI offers, the record of the events delivered, and the scripted
// renderer that answers escapes for a printer whose rendering plug-in does not load.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinDocEvent.h"

namespace QvEmu {

// Takes one document event; answers DOCUMENTEVENT_SUCCESS, _UNSUPPORTED or _FAILURE (the last
// error it sets is the GDI call's). The buffers are GDI's for the call.
using DocumentEventHandler = std::function<int(HANDLE printer, HDC dc, int event, ULONG inSize,
                                               PVOID in, ULONG outSize, PVOID out)>;

// The handler of the printer named (letter case ignored; empty: of every printer without its
// own); an empty handler removes it. Device contexts made afterwards use it.
void SetDocumentEventHandler(std::u16string_view printer, DocumentEventHandler handler);
void ClearDocumentEventHandlers();

// Entries of the QUERYFILTER array GDI offers (16 by default, at most 64). A handler that
// answers a larger cElementsNeeded is asked once more with that many (at most 64).
void SetDocumentEventFilterSize(UINT elements);

// One event delivered. These records, and the scripted renderer's, keep the last
// RenderRecordBound() each; SetRenderRecording(false) keeps them from growing at all.
struct CDocumentEventCall
{
    uint64_t sequence = 0;
    HANDLE printer = nullptr; // the handle GDI opened for the device context
    HDC dc = nullptr;         // null before the DC exists (CREATEDCPRE) or when it failed
    int event = 0;
    int depth = 1;      // 2 and more for an event of a DC used inside another event
    std::string detail; // "bIC=1", "doc=\"Report\"", "job=3", "escape=0x1000 in=4 out=0", ...
    int result = 0;
    DWORD lastError = 0; // the thread's last error after the handler
};
std::vector<CDocumentEventCall> DocumentEventCalls();
void ClearDocumentEventCalls();
// "CREATEDCPRE", "QUERYFILTER", ...; "?" for a number that is no event.
std::string DocumentEventName(int event);

// The scripted renderer of a printer: each escape code answers its result and copies its output
// bytes (as many as the caller's buffer takes); codes not scripted answer 0.
struct CScriptedEscape
{
    int result = 0;
    std::vector<BYTE> output;
};
void ScriptRenderer(std::u16string_view printer, std::map<int, CScriptedEscape> answers);
void ClearRendererScripts();

// One escape the scripted renderer took: its input (at most 64 KB kept) and the answer.
struct CScriptedEscapeCall
{
    std::u16string printer;
    int escape = 0;
    std::vector<BYTE> input;
    bool inputCut = false; // the input was longer than what is kept
    int outputSize = 0;
    int result = 0;
};
std::vector<CScriptedEscapeCall> ScriptedEscapeCalls();
void ClearScriptedEscapeCalls();

} // namespace QvEmu
