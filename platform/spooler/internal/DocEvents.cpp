// Document events of printer device contexts, the record of them, and the scripted renderer.
#include "platform/spooler/internal/DocEvents.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/WinSpool.h"
#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuRender.h"
#include "platform/engine/internal/RenderRecord.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/spooler/internal/DcJob.h"

namespace QvPlatform {

namespace {

// Deeper than a DC opened inside an event of a DC opened inside an event needs.
constexpr int kMaxDepth = 8;
// Most array elements a handler is ever offered, both through SetDocumentEventFilterSize and when
// Open asks a second time.
constexpr UINT kMaxFilterSize = 64;
// An escape's input is recorded up to this many bytes; a longer one is marked as cut.
constexpr size_t kMaxKeptInput = 64 * 1024;

// Process-wide handlers, scripts and records, read and changed under the one lock. Handlers are
// copied out and called with the lock released, because a handler may open a DC itself and so come
// back here.
struct CUiSide
{
    std::mutex lock;
    // An entry with an empty name serves the printers that have no entry of their own.
    std::vector<std::pair<std::u16string, QvEmu::DocumentEventHandler>> handlers;
    struct CDriverHandler
    {
        uint64_t id;
        std::u16string printer;
        QvEmu::DocumentEventHandler handler;
    };
    std::vector<CDriverHandler> driverHandlers; // in the order they came
    uint64_t nextDriverHandler = 1;
    UINT filterSize = 16;
    std::deque<QvEmu::CDocumentEventCall> calls; // the last RenderRecordBound()
    // Number of the last recorded call. Clearing the record does not reset it, so numbers are not
    // used twice.
    uint64_t sequence = 0;
    std::vector<std::pair<std::u16string, std::map<int, QvEmu::CScriptedEscape>>> scripts;
    std::deque<QvEmu::CScriptedEscapeCall> escapes; // the last RenderRecordBound()
};

CUiSide& Side()
{
    static NoDestructor<CUiSide> side;
    return *side;
}

// Counted per thread, so that handlers running side by side on other threads do not use up each
// other's depth.
thread_local int t_depth = 0;

// The pointer leads into the list, so it holds only while the lock is held and the list unchanged;
// callers copy the value before they unlock.
template <class T>
const T* FindByName(const std::vector<std::pair<std::u16string, T>>& list, std::u16string_view name)
{
    for (const auto& [key, value] : list)
        if (EqualsNoCase(key, name))
            return &value;
    return nullptr;
}

// Erasing before appending keeps at most one entry per name, whatever its case, so that
// FindByName's first match is the only one.
template <class T>
void SetByName(std::vector<std::pair<std::u16string, T>>& list, std::u16string_view name, T value,
               bool remove)
{
    std::erase_if(list, [&](const auto& entry) { return EqualsNoCase(entry.first, name); });
    if (!remove)
        list.emplace_back(std::u16string(name), std::move(value));
}

HANDLE OpenPrinterHandle(std::u16string_view printer)
{
    // OpenPrinterW takes a writable, NUL-terminated name, and a view promises neither.
    std::u16string name(printer);
    HANDLE handle = nullptr;
    return OpenPrinterW(name.data(), &handle, nullptr) ? handle : nullptr;
}

// Runs in destructors, where closing the handle must not replace the error that the caller is
// about to read.
void ClosePrinterKeepingError(HANDLE printer)
{
    if (printer == nullptr)
        return;
    const DWORD error = GetLastError();
    ClosePrinter(printer);
    SetLastError(error);
}

} // namespace

// The printer's own handler comes first, then the one set under the empty name, then the latest
// from a loaded driver. The handler is copied, so a DC already open keeps it when it is later
// replaced or removed.
std::unique_ptr<CDocEvents> CDocEvents::Open(std::u16string_view printer)
{
    UINT filterSize = 0;
    std::unique_ptr<CDocEvents> events(new CDocEvents);
    {
        CUiSide& side = Side();
        std::lock_guard guard(side.lock);
        const auto* handler = FindByName(side.handlers, printer);
        if (handler == nullptr)
            handler = FindByName(side.handlers, std::u16string_view());
        // Runs backwards so that the latest addition wins; the null test skips the loop when a set
        // handler was found and ends it at the first match.
        for (auto it = side.driverHandlers.rbegin();
             handler == nullptr && it != side.driverHandlers.rend(); ++it)
            if (EqualsNoCase(it->printer, printer))
                handler = &it->handler;
        if (handler == nullptr)
            return nullptr;
        events->m_handler = *handler;
        filterSize = side.filterSize;
    }
    events->m_printer = OpenPrinterHandle(printer);
    if (events->m_printer == nullptr)
        return nullptr;
    // The filter block is exactly as long as its array, so that a handler writing past the count
    // it was given is caught by the memory checks rather than hidden in slack.
    auto ask = [&](UINT elements, std::vector<std::byte>& block) {
        // The array starts inside the structure, so its offset is the header's size: 16 elements
        // add 64 bytes to it, and 0 elements leave the header alone, in which the handler can
        // still say how many it needs.
        const size_t bytes = offsetof(DOCEVENT_FILTER, aDocEventCall) + elements * sizeof(DWORD);
        block.assign(bytes, std::byte{0});
        auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(block.data());
        filter->cbSize = static_cast<UINT>(bytes);
        filter->cElementsAllocated = elements;
        // Goes through Call because Deliver would drop it: m_wanted is still empty at this point.
        // There is no DC yet either, hence the null.
        return events->Call(nullptr, DOCUMENTEVENT_QUERYFILTER, 0, nullptr,
                            static_cast<ULONG>(bytes), filter,
                            "allocated=" + std::to_string(elements));
    };
    std::vector<std::byte> block;
    const int answer = ask(filterSize, block);
    auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(block.data());
    // A handler whose list did not fit says how many it needs: GDI asks once more with that
    // much room (no more than it ever offers), keeping the first answer if the second fails.
    if (answer == DOCUMENTEVENT_SUCCESS && filter->cElementsNeeded > filterSize &&
        filterSize < kMaxFilterSize) {
        std::vector<std::byte> larger;
        // With 16 offered, a handler that needs 20 is asked again with 20, and one that needs 100
        // with 64.
        const UINT needed = std::min(filter->cElementsNeeded, kMaxFilterSize);
        if (ask(needed, larger) == DOCUMENTEVENT_SUCCESS) {
            block = std::move(larger);
            // The old block is gone after the move, so the pointer must be taken again; filterSize
            // follows to match the new array.
            filter = reinterpret_cast<DOCEVENT_FILTER*>(block.data());
            filterSize = needed;
        }
    }
    if (answer == DOCUMENTEVENT_SUCCESS) {
        // Only what fits the array counts, whatever the handler says it returned.
        const UINT listed = std::min(filter->cElementsReturned, filterSize);
        for (UINT i = 0; i < listed; ++i) {
            // The range test also keeps the shift within the 32 bits of m_wanted. Event 5, for
            // instance, sets bit 0x20. A successful answer that lists nothing leaves the mask 0,
            // and the handler then gets no further events.
            const DWORD event = filter->aDocEventCall[i];
            if (event >= DOCUMENTEVENT_FIRST && event <= DOCUMENTEVENT_LAST)
                events->m_wanted |= 1u << event;
        }
    } else {
        // A handler that answers no filter gets every event.
        for (int event = DOCUMENTEVENT_FIRST; event <= DOCUMENTEVENT_LAST; ++event)
            events->m_wanted |= 1u << event;
    }
    return events;
}

CDocEvents::~CDocEvents()
{
    ClosePrinterKeepingError(m_printer);
}

bool CDocEvents::Wants(int event) const
{
    return event >= DOCUMENTEVENT_FIRST && event <= DOCUMENTEVENT_LAST &&
           (m_wanted & (1u << event)) != 0;
}

int CDocEvents::Deliver(HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                        std::string detail)
{
    if (!Wants(event))
        return DOCUMENTEVENT_UNSUPPORTED;
    return Call(dc, event, inSize, in, outSize, out, std::move(detail));
}

// Runs the handler without the lock and turns whatever it does into one of the three answers. A
// call refused for its depth does not reach the handler and is not recorded.
int CDocEvents::Call(HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize, PVOID out,
                     std::string detail)
{
    if (t_depth >= kMaxDepth) {
        SetLastError(ERROR_BUSY);
        return DOCUMENTEVENT_FAILURE;
    }
    ++t_depth;
    int result = DOCUMENTEVENT_FAILURE;
    try {
        result = m_handler(m_printer, dc, event, inSize, in, outSize, out);
    } catch (...) {
        // An exception stops here and counts as a failure, so that the depth below is still
        // counted down.
        SetLastError(ERROR_GEN_FAILURE);
    }
    // Takes the depth before counting down, so an outermost event is recorded with depth 1 and one
    // raised inside it with 2.
    const int depth = t_depth--;
    // Read before the locking and recording below, which could change it.
    const DWORD error = GetLastError();
    // Anything but the three answers is taken as a failure.
    if (result != DOCUMENTEVENT_SUCCESS && result != DOCUMENTEVENT_UNSUPPORTED)
        result = DOCUMENTEVENT_FAILURE;
    if (!RecordingOn())
        return result;
    CUiSide& side = Side();
    std::lock_guard guard(side.lock);
    // Recorded after the handler returns, so an event nested in another one gets the lower
    // sequence number.
    side.calls.push_back(
        {++side.sequence, m_printer, dc, event, depth, std::move(detail), result, error});
    if (side.calls.size() > QvEmu::RenderRecordBound())
        side.calls.pop_front();
    return result;
}

std::unique_ptr<CScriptedRenderer> CScriptedRenderer::Open(std::u16string_view printer)
{
    std::unique_ptr<CScriptedRenderer> renderer(new CScriptedRenderer);
    {
        CUiSide& side = Side();
        std::lock_guard guard(side.lock);
        const auto* script = FindByName(side.scripts, printer);
        if (script == nullptr)
            return nullptr;
        // A copy: scripts set or cleared later do not affect a renderer that is already open.
        renderer->m_answers = *script;
    }
    renderer->m_name = std::u16string(printer);
    renderer->m_printer = OpenPrinterHandle(printer);
    if (renderer->m_printer == nullptr)
        return nullptr;
    return renderer;
}

CScriptedRenderer::~CScriptedRenderer()
{
    // A job still open was never finished by EndDoc, so it is aborted rather than printed. This
    // needs the printer handle and must come before it is closed.
    if (m_jobId != 0)
        (void)AbortDoc();
    ClosePrinterKeepingError(m_printer);
}

DWORD CScriptedRenderer::StartDoc(LPCWSTR docName, LPCWSTR output, LPCWSTR datatype)
{
    // Passing the current id makes a second StartDoc fail; the running job's id is then left as it
    // was.
    const DWORD job = StartDcJob(m_printer, m_jobId, docName, output, datatype);
    if (job != 0)
        m_jobId = job;
    return job;
}

bool CScriptedRenderer::StartPage()
{
    if (m_jobId == 0 || m_inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // A page counts as open only if the spooler accepted it, so EndPage after a failed StartPage
    // is refused.
    m_inPage = StartPagePrinter(m_printer) != FALSE;
    return m_inPage;
}

bool CScriptedRenderer::EndPage()
{
    if (!m_inPage) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Cleared before the call, so that a page whose end fails is not ended a second time.
    m_inPage = false;
    return EndPagePrinter(m_printer) != FALSE;
}

bool CScriptedRenderer::EndDoc()
{
    if (m_jobId == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // A document ended in the middle of a page gets that page closed first; a failure there does
    // not stop the document from ending.
    if (m_inPage)
        (void)EndPage();
    // The id is given up even if EndDocPrinter fails; the destructor then has nothing to abort and
    // a new StartDoc is possible.
    m_jobId = 0;
    return EndDocPrinter(m_printer) != FALSE;
}

bool CScriptedRenderer::AbortDoc()
{
    if (m_jobId == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    m_inPage = false;
    m_jobId = 0;
    return AbortPrinter(m_printer) != FALSE;
}

int CScriptedRenderer::Escape(int escape, int inputSize, const void* input, int outputSize,
                              void* output)
{
    // An escape missing from the script answers 0, which is GDI's value for an escape that is not
    // supported.
    int result = 0;
    if (const auto answer = m_answers.find(escape); answer != m_answers.end()) {
        result = answer->second.result;
        // The shorter of the two sizes is copied: of 8 scripted bytes, a 4-byte buffer gets the
        // first 4. The result stays the scripted one even so, and room beyond the scripted bytes
        // is left untouched.
        const size_t copied =
            std::min(answer->second.output.size(), static_cast<size_t>(outputSize));
        if (copied > 0)
            std::memcpy(output, answer->second.output.data(), copied);
    }
    if (!RecordingOn())
        return result;
    QvEmu::CScriptedEscapeCall call;
    call.printer = m_name;
    call.escape = escape;
    call.outputSize = outputSize;
    call.result = result;
    const size_t kept = std::min(static_cast<size_t>(inputSize), kMaxKeptInput);
    if (kept > 0) {
        const auto* bytes = static_cast<const BYTE*>(input);
        call.input.assign(bytes, bytes + kept);
    }
    // An input of 70000 bytes, for example, is kept as its first 65536 and marked cut.
    call.inputCut = kept < static_cast<size_t>(inputSize);
    CUiSide& side = Side();
    std::lock_guard guard(side.lock);
    side.escapes.push_back(std::move(call));
    if (side.escapes.size() > QvEmu::RenderRecordBound())
        side.escapes.pop_front();
    return result;
}

// Ids start at 1 and are not reused, so removing an old id cannot hit a later handler. Several
// handlers for one printer may stand side by side; removing the latest brings the one before it
// back into use.
uint64_t AddUiDriverEventHandler(std::u16string_view printer, QvEmu::DocumentEventHandler handler)
{
    CUiSide& side = Side();
    std::lock_guard guard(side.lock);
    const uint64_t id = side.nextDriverHandler++;
    side.driverHandlers.push_back({id, std::u16string(printer), std::move(handler)});
    return id;
}

void RemoveUiDriverEventHandler(uint64_t id)
{
    // Declared ahead of the guard because locals are destroyed in reverse order. An unknown id
    // changes nothing.
    QvEmu::DocumentEventHandler gone;
    CUiSide& side = Side();
    std::lock_guard guard(side.lock);
    for (auto it = side.driverHandlers.begin(); it != side.driverHandlers.end(); ++it)
        if (it->id == id) {
            // Destroyed after the lock is let go: what it holds may take the lock.
            gone = std::move(it->handler);
            side.driverHandlers.erase(it);
            break;
        }
}

} // namespace QvPlatform

namespace QvEmu {

// An empty handler removes the printer's entry; an empty printer name sets the fallback.
void SetDocumentEventHandler(std::u16string_view printer, DocumentEventHandler handler)
{
    auto& side = QvPlatform::Side();
    std::lock_guard guard(side.lock);
    // Must be read before the move below, after which the handler's state is unspecified.
    const bool remove = !handler;
    QvPlatform::SetByName(side.handlers, printer, std::move(handler), remove);
}

// Handlers added by loaded drivers stay, and apply again where a set handler had hidden them.
void ClearDocumentEventHandlers()
{
    auto& side = QvPlatform::Side();
    std::lock_guard guard(side.lock);
    side.handlers.clear();
}

// Takes effect for DCs opened afterwards; larger sizes are cut to 64.
void SetDocumentEventFilterSize(UINT elements)
{
    auto& side = QvPlatform::Side();
    std::lock_guard guard(side.lock);
    side.filterSize = std::min(elements, QvPlatform::kMaxFilterSize);
}

// A copy, so the caller can walk through it while further events are recorded.
std::vector<CDocumentEventCall> DocumentEventCalls()
{
    auto& side = QvPlatform::Side();
    std::lock_guard guard(side.lock);
    return {side.calls.begin(), side.calls.end()};
}

void ClearDocumentEventCalls()
{
    auto& side = QvPlatform::Side();
    std::lock_guard guard(side.lock);
    side.calls.clear();
}

std::string DocumentEventName(int event)
{
    // Indexed by the event number, with a filler at 0 because events start at 1: STARTDOC is entry
    // 5.
    static constexpr const char* kNames[] = {
        "?",        "CREATEDCPRE", "CREATEDCPOST", "RESETDCPRE",   "RESETDCPOST",
        "STARTDOC", "STARTPAGE",   "ENDPAGE",      "ENDDOC",       "ABORTDOC",
        "DELETEDC", "ESCAPE",      "ENDDOCPOST",   "STARTDOCPOST", "QUERYFILTER"};
    return event >= DOCUMENTEVENT_FIRST && event <= DOCUMENTEVENT_LAST ? kNames[event] : "?";
}

// An empty map is still a script: the printer then gets a scripted renderer that answers 0 to
// every escape.
void ScriptRenderer(std::u16string_view printer, std::map<int, CScriptedEscape> answers)
{
    auto& side = QvPlatform::Side();
    std::lock_guard guard(side.lock);
    QvPlatform::SetByName(side.scripts, printer, std::move(answers), false);
}

void ClearRendererScripts()
{
    auto& side = QvPlatform::Side();
    std::lock_guard guard(side.lock);
    side.scripts.clear();
}

std::vector<CScriptedEscapeCall> ScriptedEscapeCalls()
{
    auto& side = QvPlatform::Side();
    std::lock_guard guard(side.lock);
    return {side.escapes.begin(), side.escapes.end()};
}

void ClearScriptedEscapeCalls()
{
    auto& side = QvPlatform::Side();
    std::lock_guard guard(side.lock);
    side.escapes.clear();
}

} // namespace QvEmu
