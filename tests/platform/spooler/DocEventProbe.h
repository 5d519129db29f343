// A probe document-event handler for printer device contexts: it answers QUERYFILTER with the
// events it is given, records what each event brings, fails the events it is told to fail and
// runs an action of the test inside an event.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinDocEvent.h"
#include "platform/emu/EmuDocEvents.h"
#include "platform/emu/EmuRender.h"

namespace QvTest {

// What one event brought, read while the event ran.
struct CProbeEvent
{
    int event = 0;
    HANDLE printer = nullptr;
    HDC dc = nullptr;
    BOOL bIC = -1;                     // CREATEDCPRE
    const DEVMODEW* devmode = nullptr; // CREATEDCPRE, CREATEDCPOST, RESETDCPRE, RESETDCPOST
    std::u16string docName;            // STARTDOC
    LONG job = 0;                      // STARTDOCPOST
    int escape = 0;                    // ESCAPE
    int escapeInput = -1;              // ESCAPE
    UINT allocated = 0;                // QUERYFILTER
    size_t pluginCallsBefore = 0;      // calls into the rendering plug-in made before it
};

class CDocEventProbe
{
public:
    // The events to list at QUERYFILTER; none: answer DOCUMENTEVENT_UNSUPPORTED to it.
    std::optional<std::vector<DWORD>> filter =
        std::vector<DWORD>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    // Events answered DOCUMENTEVENT_FAILURE with ERROR_PRINT_CANCELLED.
    std::vector<int> failing;
    // A DEVMODE handed back at CREATEDCPRE and RESETDCPRE.
    const DEVMODEW* replacement = nullptr;
    // Run inside the event (before the answer); its DC is the event's.
    std::map<int, std::function<void(HDC)>> actions;
    std::vector<CProbeEvent> events;

    // Installs the probe as the printer's handler (empty name: every printer's).
    void Install(std::u16string_view printer = {})
    {
        QvEmu::SetDocumentEventHandler(
            printer, [this](HANDLE p, HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize,
                            PVOID out) { return Take(p, dc, event, inSize, in, outSize, out); });
    }

    [[nodiscard]] std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& e : events)
            names.push_back(QvEmu::DocumentEventName(e.event));
        return names;
    }

    [[nodiscard]] std::vector<CProbeEvent> Of(int event) const
    {
        std::vector<CProbeEvent> found;
        for (const auto& e : events)
            if (e.event == event)
                found.push_back(e);
        return found;
    }

private:
    int Take(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize, PVOID out)
    {
        CProbeEvent e;
        e.event = event;
        e.printer = printer;
        e.dc = dc;
        e.pluginCallsBefore = QvEmu::PluginCalls().size();
        int result = DOCUMENTEVENT_SUCCESS;
        switch (event) {
        case DOCUMENTEVENT_QUERYFILTER: {
            auto* f = static_cast<DOCEVENT_FILTER*>(out);
            e.allocated = f->cElementsAllocated;
            if (!filter) {
                result = DOCUMENTEVENT_UNSUPPORTED;
                break;
            }
            // What a careful handler does: no entry past the array, the rest as needed.
            f->cElementsNeeded = static_cast<UINT>(filter->size());
            f->cElementsReturned = 0;
            for (DWORD wanted : *filter)
                if (f->cElementsReturned < f->cElementsAllocated)
                    f->aDocEventCall[f->cElementsReturned++] = wanted;
            if (outSize < f->cbSize)
                result = DOCUMENTEVENT_FAILURE;
            break;
        }
        case DOCUMENTEVENT_CREATEDCPRE: {
            const auto* pre = static_cast<const DOCEVENT_CREATEDCPRE*>(in);
            e.bIC = inSize >= sizeof(*pre) ? pre->bIC : -1;
            e.devmode = pre->pdm;
            if (replacement != nullptr && outSize >= sizeof(PDEVMODEW))
                *static_cast<PDEVMODEW*>(out) = const_cast<PDEVMODEW>(replacement);
            break;
        }
        case DOCUMENTEVENT_RESETDCPRE:
            e.devmode = *static_cast<PDEVMODEW*>(in);
            if (replacement != nullptr && outSize >= sizeof(PDEVMODEW))
                *static_cast<PDEVMODEW*>(out) = const_cast<PDEVMODEW>(replacement);
            break;
        case DOCUMENTEVENT_CREATEDCPOST:
        case DOCUMENTEVENT_RESETDCPOST:
            e.devmode = *static_cast<PDEVMODEW*>(in);
            break;
        case DOCUMENTEVENT_STARTDOC: {
            const DOCINFOW* info = *static_cast<const DOCINFOW* const*>(in);
            if (info != nullptr && info->lpszDocName != nullptr)
                e.docName = info->lpszDocName;
            break;
        }
        case DOCUMENTEVENT_STARTDOCPOST:
            if (inSize >= sizeof(LONG))
                e.job = *static_cast<const LONG*>(in);
            break;
        case DOCUMENTEVENT_ESCAPE: {
            const auto* escape = static_cast<const DOCEVENT_ESCAPE*>(in);
            e.escape = escape->iEscape;
            e.escapeInput = escape->cjInput;
            break;
        }
        default:
            break;
        }
        events.push_back(e);
        if (auto action = actions.find(event); action != actions.end())
            action->second(dc);
        for (int f : failing)
            if (f == event) {
                SetLastError(ERROR_PRINT_CANCELLED);
                return DOCUMENTEVENT_FAILURE;
            }
        return result;
    }
};

} // namespace QvTest
