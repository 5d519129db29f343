// The machine's PostScript core user-interface helper (IPrintCoreUI2): it checks the option list
// a plug-in sends and records the call.
#include <cstring>
#include <string>

#include "platform/base/BoundaryGuard.h"
#include "platform/base/ComObject.h"
#include "platform/emu/EmuPrintCore.h"
#include "platform/printcore/internal/PrintCoreState.h"

namespace QvEmu {

namespace {

// Stands in for the PostScript core's option setter: each SetOptions call is copied into a call
// record, answered with an injected failure or by checking the buffer, and recorded in the shared
// core state. Nothing is applied to a DEVMODE here. CPrintCore::HelperUI2 hands one out with the
// core's own state, so the records and injected failures are shared with the core.
class CHelperUI2 final : public QvPlatform::CUnknownImpl<IPrintCoreUI2, IID_IPrintCoreUI2>
{
public:
    explicit CHelperUI2(std::shared_ptr<QvPlatform::CPrintCoreState> state)
        : m_state(std::move(state))
    {}

    HRESULT STDMETHODCALLTYPE SetOptions(POEMUIOBJ poemuiobj, DWORD dwFlags,
                                         PCSTR pmszFeatureOptionBuf, DWORD cbIn,
                                         PDWORD pdwResult) override
    {
        return QvPlatform::GuardHr([&]() -> HRESULT {
            CPrintCoreCall call;
            call.method = EPrintCoreMethod::UISetOptions;
            call.flags = dwFlags;
            // A null buffer leaves the copy empty whatever cbIn says, and Check then answers
            // E_INVALIDARG.
            if (pmszFeatureOptionBuf != nullptr) {
                const auto* bytes = reinterpret_cast<const BYTE*>(pmszFeatureOptionBuf);
                call.buffer.assign(bytes, bytes + cbIn);
            }
            // Written before the check, so a refused call reports no conflict here as well.
            if (pdwResult != nullptr)
                *pdwResult = SETOPTIONS_RESULT_NO_CONFLICT;
            // An injected failure replaces the check, so such a call is recorded without
            // arguments.
            if (auto injected = m_state->TakeFailure(call.method))
                call.result = *injected;
            else
                call.result = Check(poemuiobj, dwFlags, call);
            const HRESULT result = call.result;
            m_state->Record(std::move(call));
            return result;
        });
    }

private:
    // Reads the pairs strictly inside the bytes sent; the names go to the call's arguments.
    HRESULT Check(POEMUIOBJ object, DWORD flags, CPrintCoreCall& call) const
    {
        if (object == nullptr || call.buffer.empty() ||
            (flags & (SETOPTIONS_FLAG_KEEP_CONFLICT | SETOPTIONS_FLAG_RESOLVE_CONFLICT)) == 0)
            return E_INVALIDARG;
        // "Duplex\0None\0\0" is 13 bytes: the names end at 6 and 11, and the empty string at 12
        // stops the loop. Without that last zero, at reaches 12 of 12 bytes and the list is
        // refused.
        const std::vector<BYTE>& bytes = call.buffer;
        size_t at = 0;
        std::vector<std::string> names;
        while (true) {
            const void* end = std::memchr(bytes.data() + at, 0, bytes.size() - at);
            if (end == nullptr)
                return E_INVALIDARG;
            const size_t length = static_cast<const BYTE*>(end) - (bytes.data() + at);
            if (length == 0)
                break;
            names.emplace_back(reinterpret_cast<const char*>(bytes.data() + at), length);
            at += length + 1;
            if (at >= bytes.size())
                return E_INVALIDARG;
        }
        if (names.size() % 2 != 0)
            return E_INVALIDARG;
        // Even positions hold the features, which must be in the core's description; the option
        // names are not looked up.
        for (size_t i = 0; i < names.size(); i += 2) {
            if (!m_state->Description().FindFeature(names[i]))
                return E_INVALIDARG;
        }
        call.arguments = std::move(names);
        return S_OK;
    }

    std::shared_ptr<QvPlatform::CPrintCoreState> m_state;
};

} // namespace

ComOwner<IPrintCoreUI2> CPrintCore::HelperUI2()
{
    if (Kind() != EPrintCoreKind::PostScript)
        return nullptr;
    return ComOwner<IPrintCoreUI2>(new CHelperUI2(m_state));
}

} // namespace QvEmu
