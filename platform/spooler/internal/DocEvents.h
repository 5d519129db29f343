// A printer device context's document events (the handler of its printer, asked once which events
// it wants) and the scripted renderer that stands in for a rendering plug-in that does not load.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/WinDocEvent.h"
#include "platform/emu/EmuDocEvents.h"

namespace QvPlatform {

class CDocEvents
{
public:
    // The events of a new DC on the printer: its own printer handle, the handler and the filter
    // it answers to QUERYFILTER. Null when the printer has no handler or does not open.
    static std::unique_ptr<CDocEvents> Open(std::u16string_view printer);
    ~CDocEvents();
    CDocEvents(const CDocEvents&) = delete;
    CDocEvents& operator=(const CDocEvents&) = delete;

    // Hands the event to the handler when it wants it: its answer, else DOCUMENTEVENT_UNSUPPORTED.
    // DOCUMENTEVENT_FAILURE with ERROR_BUSY when events nest too deep on this thread (a handler
    // that opens a DC in every event of the DCs it opens).
    int Deliver(HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                std::string detail);
    [[nodiscard]] bool Wants(int event) const;

private:
    CDocEvents() = default;
    int Call(HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
             std::string detail);

    HANDLE m_printer = nullptr;
    QvEmu::DocumentEventHandler m_handler;
    uint32_t m_wanted = 0; // bit n: event n
};

// The handler a loaded user-interface driver gives its printer: used when no handler set through
// QvEmu::SetDocumentEventHandler applies; of several for one printer the latest wins. The id
// removes it.
uint64_t AddUiDriverEventHandler(std::u16string_view printer, QvEmu::DocumentEventHandler handler);
void RemoveUiDriverEventHandler(uint64_t id);

// A printer's renderer when its rendering plug-in does not load and a script is set for it: the
// spooler's job, and escapes answered from the script.
class CScriptedRenderer
{
public:
    // Null when the printer has no script or does not open.
    static std::unique_ptr<CScriptedRenderer> Open(std::u16string_view printer);
    ~CScriptedRenderer();
    CScriptedRenderer(const CScriptedRenderer&) = delete;
    CScriptedRenderer& operator=(const CScriptedRenderer&) = delete;

    // The job id, 0 on failure.
    DWORD StartDoc(LPCWSTR docName, LPCWSTR output, LPCWSTR datatype);
    bool StartPage();
    bool EndPage();
    bool EndDoc();
    bool AbortDoc();
    // The scripted answer; the input recorded.
    int Escape(int escape, int inputSize, const void* input, int outputSize, void* output);

private:
    CScriptedRenderer() = default;

    std::u16string m_name;
    HANDLE m_printer = nullptr;
    std::map<int, QvEmu::CScriptedEscape> m_answers;
    DWORD m_jobId = 0;
    bool m_inPage = false;
};

} // namespace QvPlatform
