// The render side's record, kept for the process and dropped with the machine.
#include "platform/engine/internal/RenderRecord.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuRender.h"
#include "platform/engine/internal/EngObjects.h"
#include "platform/kernel/internal/Machine.h"

namespace QvPlatform {
namespace {

// The last `bound` calls of each kind: a long job holds no more than a short one.
struct CRecordState
{
    // Guards everything below except the atomic flag, which is tested without it so that a
    // switched-off record costs no locking.
    std::mutex lock;
    std::atomic<bool> on{true};
    size_t bound = QvEmu::kDefaultRenderRecordBound;
    // One counter for both lists, so plug-in and engine calls can be merged into a single order.
    // Neither Clear nor a machine reset sets it back; numbers only rise, starting with 1.
    uint64_t sequence = 0;
    // A plug-in call with the function that writes its arguments until they are asked for.
    struct CPluginEntry
    {
        QvEmu::CPluginCall call;
        CDescribe describe;
    };
    std::deque<CPluginEntry> plugin;
    // Gives each plug-in call a lasting number: call n sits at plugin[n - pluginDropped]. Whatever
    // removes entries from the front has to raise this by as many.
    uint64_t pluginDropped = 0; // plug-in calls gone from the front: the first one's number
    std::deque<QvEmu::CEngineCall> engine;

    // Called with the lock held. The two lists are cut separately, so a flood of engine calls does
    // not push plug-in calls out.
    void Trim()
    {
        while (plugin.size() > bound) {
            plugin.pop_front();
            ++pluginDropped;
        }
        while (engine.size() > bound)
            engine.pop_front();
    }
    void Clear()
    {
        // Counted before the list is emptied. With 5 dropped and 3 held, the count becomes 8, so a
        // scope still open on call 7 sees that its entry is gone and does not write into a later
        // one.
        pluginDropped += plugin.size();
        plugin.clear();
        engine.clear();
    }
};

// The one shared state, made on first use and never destroyed. Its setup registers the reset hook
// once, together with the state itself.
CRecordState& Record()
{
    // Plug-ins may be unloaded from atexit handlers.
    static QvPlatform::NoDestructor<CRecordState> state(QvPlatform::kSetUp, [](CRecordState* s) {
        // A reset also undoes SetRenderRecording and SetRenderRecordBound, so those settings do
        // not outlast the machine.
        OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->Clear();
            s->on = true;
            s->bound = QvEmu::kDefaultRenderRecordBound;
        });
    });
    return *state;
}

// How many plug-in calls are nested on this thread. It is kept even while recording is off, since
// InPluginCall depends on it.
thread_local int t_depth = 0;

} // namespace

// The answer may be out of date at once if another thread switches recording; Begin and
// RecordEngineCall test the flag again themselves.
bool RecordingOn()
{
    return Record().on;
}

CPluginCallScope::CPluginCallScope(uint32_t device, const char* name, std::string arguments)
{
    Begin(device, name, std::move(arguments), nullptr);
}

CPluginCallScope::CPluginCallScope(uint32_t device, const char* name, CDescribe describe)
{
    Begin(device, name, std::string(), std::move(describe));
}

void CPluginCallScope::Begin(uint32_t device, const char* name, std::string arguments,
                             CDescribe describe)
{
    // Raised before the test of the flag, because the destructor lowers it whether or not the call
    // was recorded.
    ++t_depth;
    // The record keeps the error the call leaves, not one from before it.
    SetLastError(ERROR_SUCCESS);
    CRecordState& s = Record();
    // Leaves m_index at UINT64_MAX, which tells the destructor there is no entry to complete, even
    // if recording is switched on before the call ends.
    if (!s.on)
        return;
    std::lock_guard guard(s.lock);
    CRecordState::CPluginEntry entry;
    QvEmu::CPluginCall& call = entry.call;
    // Numbered at the start of the call, so an outer call comes before the calls made inside it.
    call.sequence = ++s.sequence;
    call.device = device;
    // Already raised for this call: an outermost call has depth 1, one made inside it depth 2.
    call.depth = t_depth;
    call.name = name;
    call.arguments = std::move(arguments);
    entry.describe = std::move(describe);
    // The lasting number, taken before the push and the trim. With 5 dropped and 3 held it is 8;
    // if a bound of 3 then drops one, the entry is found at 8 - 6 = 2.
    m_index = s.pluginDropped + s.plugin.size();
    s.plugin.push_back(std::move(entry));
    s.Trim();
}

CPluginCallScope::~CPluginCallScope()
{
    // Read before anything else, since the locking and moving below could change the thread's last
    // error. It is put back at the end, so the caller sees what the plug-in left.
    const DWORD error = GetLastError();
    --t_depth;
    if (m_index != UINT64_MAX) {
        CRecordState& s = Record();
        std::lock_guard guard(s.lock);
        // Calls made while this one ran may have pushed it out of the record.
        if (m_index >= s.pluginDropped && m_index - s.pluginDropped < s.plugin.size()) {
            // Looked up by number again, not through a kept pointer, because the list may have
            // changed since Begin. Until this runs, a reader sees the call without its result.
            QvEmu::CPluginCall& call = s.plugin[m_index - s.pluginDropped].call;
            call.result = std::move(m_result);
            call.lastError = error;
        }
    }
    SetLastError(error);
}

bool InPluginCall()
{
    return t_depth > 0;
}

// Takes the result as an argument, so a call is entered in one step with nothing to complete
// later. Its sequence number marks when it was recorded, not when it began.
void RecordEngineCall(const char* name, std::string arguments, std::string result,
                      std::optional<QvEmu::CPicture> band, RECT bandRect)
{
    CRecordState& s = Record();
    if (!s.on)
        return;
    std::lock_guard guard(s.lock);
    QvEmu::CEngineCall call;
    call.sequence = ++s.sequence;
    call.name = name;
    call.arguments = std::move(arguments);
    call.result = std::move(result);
    // Judged by the calling thread's own depth; a plug-in call running on another thread does not
    // count.
    call.byPlugin = t_depth > 0;
    call.band = std::move(band);
    call.bandRect = bandRect;
    s.engine.push_back(std::move(call));
    s.Trim();
}

std::string HresultText(HRESULT hr)
{
    switch (hr) {
    case S_OK:
        return "S_OK";
    case S_FALSE:
        return "S_FALSE";
    case E_FAIL:
        return "E_FAIL";
    case E_NOTIMPL:
        return "E_NOTIMPL";
    case E_NOINTERFACE:
        return "E_NOINTERFACE";
    case E_POINTER:
        return "E_POINTER";
    case E_OUTOFMEMORY:
        return "E_OUTOFMEMORY";
    case E_INVALIDARG:
        return "E_INVALIDARG";
    default:
        break;
    }
    // Room for "0x", eight digits and the terminator, 11 characters in all. An unnamed code such
    // as 0x80070005 comes out as those same ten characters.
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(hr));
    return text;
}

std::string BoolText(BOOL value)
{
    return value ? "TRUE" : "FALSE";
}

} // namespace QvPlatform

namespace QvEmu {

// Returns copies, so the caller can read them without the lock while recording goes on. Calls
// still running are included, with an empty result.
std::vector<CPluginCall> PluginCalls()
{
    auto& s = QvPlatform::Record();
    std::lock_guard guard(s.lock);
    std::vector<CPluginCall> calls;
    calls.reserve(s.plugin.size());
    for (auto& entry : s.plugin) {
        if (entry.describe) {
            // Runs under the lock, which is not recursive, so a describe function must not record
            // a call or read the record. The text is kept and the function released, so each runs
            // at most once and what it captured is freed.
            entry.call.arguments = entry.describe();
            entry.describe = nullptr;
        }
        calls.push_back(entry.call);
    }
    return calls;
}

std::vector<CEngineCall> EngineCalls()
{
    auto& s = QvPlatform::Record();
    std::lock_guard guard(s.lock);
    return {s.engine.begin(), s.engine.end()};
}

// Empties both lists but leaves the sequence, the bound and the on/off state as they are.
void ClearRenderRecord()
{
    auto& s = QvPlatform::Record();
    std::lock_guard guard(s.lock);
    s.Clear();
}

// Affects only calls that begin afterwards: entries already held stay, and a recorded call still
// running gets its result.
void SetRenderRecording(bool on)
{
    QvPlatform::Record().on = on;
}

void SetRenderRecordBound(size_t calls)
{
    auto& s = QvPlatform::Record();
    std::lock_guard guard(s.lock);
    // At least 1, so that Trim cannot drop the entry Begin has just added. A lower bound takes
    // effect at once through the trim below.
    s.bound = std::max<size_t>(calls, 1);
    s.Trim();
}

size_t RenderRecordBound()
{
    auto& s = QvPlatform::Record();
    std::lock_guard guard(s.lock);
    return s.bound;
}

CEngineObjects EngineObjects()
{
    return QvPlatform::EngineCounts();
}

// The pointer returned addresses the BRUSHOBJ inside the CEngBrush but shares ownership of the
// whole, so the enclosing object lives as long as the caller holds the member. The path, clip and
// xform makers below do the same.
std::shared_ptr<BRUSHOBJ> MakeBrushObject()
{
    auto brush = std::make_shared<QvPlatform::CEngBrush>();
    brush->kind = QvPlatform::CEngBrush::EKind::Pattern;
    return std::shared_ptr<BRUSHOBJ>(brush, &brush->bo);
}

std::shared_ptr<PATHOBJ> MakePathObject(const std::vector<CPathRecord>& records, bool ellipse)
{
    auto path = std::make_shared<QvPlatform::CEngPath>();
    for (const CPathRecord& record : records)
        path->records.push_back({record.flags, record.points});
    // Called once all records are in, as the last step before the path is handed out.
    path->Finish(ellipse);
    return std::shared_ptr<PATHOBJ>(path, &path->po);
}

std::shared_ptr<CLIPOBJ> MakeClipObject(const std::vector<RECTL>& region)
{
    if (region.empty()) {
        // An empty region means a trivial clip, made with no region at all, and not a clip that
        // shuts everything out.
        std::shared_ptr<QvPlatform::CEngClip> trivial = QvPlatform::CEngClip::Of(nullptr, {});
        return std::shared_ptr<CLIPOBJ>(trivial, &trivial->co);
    }
    // Seeded with the first rectangle, not zeros, which would pull the origin into the box. For
    // {10,10,20,20} and {15,5,40,12}, as left, top, right, bottom, the box ends as {10,5,40,20}.
    RECTL box = region.front();
    for (const RECTL& r : region) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    std::shared_ptr<QvPlatform::CEngClip> clip = QvPlatform::CEngClip::Of(&region, box);
    return std::shared_ptr<CLIPOBJ>(clip, &clip->co);
}

std::shared_ptr<XFORMOBJ> MakeXformObject(const XFORML& matrix)
{
    auto xform = std::make_shared<QvPlatform::CEngXform>(matrix);
    return std::shared_ptr<XFORMOBJ>(xform, &xform->xo);
}

} // namespace QvEmu
