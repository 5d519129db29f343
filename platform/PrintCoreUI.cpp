// The machine's PostScript core user-interface helper (IPrintCoreUI2): it checks the option list
// a plug-in sends and records the call.
#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "platform/emu/EmuPrintCore.h"
#include "platform/internal/PrintCoreState.h"

namespace QvEmu {

namespace {

// Stands in for the PostScript option-setting helper: it judges a request without changing any
// setting. SetOptions copies the caller's bytes into a call record, takes its result from an
// injected failure or from Check, and records the call either way. The record goes to state shared
// with the CPrintCore that made the helper. Lifetime follows COM counting, starting at one
// reference for the creator.
class CHelperUI2 final : public IPrintCoreUI2
{
public:
    explicit CHelperUI2(std::shared_ptr<QvPlatform::CPrintCoreState> state)
        : m_state(std::move(state))
    {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (riid == IID_IUnknown) {
            *object = static_cast<IPrintCoreUI2*>(this);
            // The pointer handed out carries its own reference, which the caller must release.
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // Kept in a local because the member is gone after the delete.
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE SetOptions(POEMUIOBJ poemuiobj, DWORD dwFlags,
                                         PCSTR pmszFeatureOptionBuf, DWORD cbIn,
                                         PDWORD pdwResult) override
    {
        // Exceptions must not cross the COM boundary, so they become HRESULTs.
        try {
            CPrintCoreCall call;
            call.method = EPrintCoreMethod::UISetOptions;
            call.flags = dwFlags;
            // A null buffer leaves the copy empty, which Check rejects.
            if (pmszFeatureOptionBuf != nullptr) {
                const auto* bytes = reinterpret_cast<const BYTE*>(pmszFeatureOptionBuf);
                call.buffer.assign(bytes, bytes + cbIn);
            }
            // Written before the outcome is known, so failed calls set it too.
            if (pdwResult != nullptr)
                *pdwResult = SETOPTIONS_RESULT_NO_CONFLICT;
            // An injected failure replaces the check, so the recorded call has no arguments.
            if (auto injected = m_state->TakeFailure(call.method))
                call.result = *injected;
            else
                call.result = Check(poemuiobj, dwFlags, call);
            // Read before the move, which gives the record away.
            const HRESULT result = call.result;
            m_state->Record(std::move(call));
            return result;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
    }

private:
    // Reads the pairs strictly inside the bytes sent; the names go to the call's arguments.
    HRESULT Check(POEMUIOBJ object, DWORD flags, CPrintCoreCall& call) const
    {
        if (object == nullptr || call.buffer.empty() ||
            (flags & (SETOPTIONS_FLAG_KEEP_CONFLICT | SETOPTIONS_FLAG_RESOLVE_CONFLICT)) == 0)
            return E_INVALIDARG;
        const std::vector<BYTE>& bytes = call.buffer;
        size_t at = 0;
        std::vector<std::string> names;
        while (true) {
            const void* end = std::memchr(bytes.data() + at, 0, bytes.size() - at);
            if (end == nullptr)
                return E_INVALIDARG;
            const size_t length = static_cast<const BYTE*>(end) - (bytes.data() + at);
            // An empty name ends the list: in "A\0B\0\0" the names start at 0 and 2, and the
            // terminator is found at 4.
            if (length == 0)
                break;
            names.emplace_back(reinterpret_cast<const char*>(bytes.data() + at), length);
            at += length + 1;
            // The list ended without its extra null, as in "A\0B\0", where at reaches 4 of 4
            // bytes.
            if (at >= bytes.size())
                return E_INVALIDARG;
        }
        if (names.size() % 2 != 0)
            return E_INVALIDARG;
        // Even positions hold features, odd ones their options; only the feature is looked up.
        for (size_t i = 0; i < names.size(); i += 2) {
            if (!m_state->Description().FindFeature(names[i]))
                return E_INVALIDARG;
        }
        // Filled only on success, so a rejected call is recorded with its raw buffer alone.
        call.arguments = std::move(names);
        return S_OK;
    }

    // Shared ownership lets the helper outlive its creator.
    std::shared_ptr<QvPlatform::CPrintCoreState> m_state;
    std::atomic<ULONG> m_references{1};
};

} // namespace

ComOwner<IPrintCoreUI2> CPrintCore::HelperUI2()
{
    // Other driver kinds get an empty owner, which callers must test for.
    if (Kind() != EPrintCoreKind::PostScript)
        return nullptr;
    return ComOwner<IPrintCoreUI2>(new CHelperUI2(m_state));
}

} // namespace QvEmu
