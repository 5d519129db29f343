// Fuzz target: request buffers of any size and content sent to the escape query service through
// the document event's escape, each passed with exactly its own size, on either core's
// document-event object. Whatever they hold, the service reads and writes only inside the bytes
// the escape passes, answers a known result, and leaves a request it does not handle untouched.
//
// Input: byte 0 flags (bit 0 PostScript; bit 1 open the session, bit 2 with the printer's
// defaults, bit 3 load it); then up to 16 requests, each a little-endian 16-bit length and that
// many bytes, sent as one escape's whole input (the first escape without bit 1 must open itself).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/util/CoreDriverKind.h"
#include "platform/base/NoDestructor.h"
#include "fuzz/FuzzFile.h"
#include "fuzz/FuzzSetUp.h"
#include "fuzz/SampleUiObject.h"
#include "ui/docevent/CDocEventPCLRDK.h"
#include "ui/docevent/CDocEventPS.h"
#include "ui/query/CDdmQuerySession.h"
#include "platform/WinDocEvent.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"

namespace {

using namespace Qvpf;

constexpr size_t kMaxRequests = 16;
constexpr int32_t kResults[] = {1, -4, -5, -8, -10, -12, -21, -22, -35, -36, -37};

NoDestructor<std::vector<QvFuzz::CSample>> g_samples;

int32_t Escape(CDocEvent& event, IPrintCoreHelper* helper, std::vector<BYTE>& buffer)
{
    DOCEVENT_ESCAPE announced{kEscapeDdmQuery, static_cast<int>(buffer.size()),
                              buffer.empty() ? nullptr : buffer.data()};
    return event.Dispatch(DOCUMENTEVENT_ESCAPE, nullptr, sizeof(announced), &announced, 0, nullptr,
                          helper);
}

void Run(CDocEvent& event, IPrintCoreHelper* helper, uint8_t flags, const uint8_t* data,
         const uint8_t* end)
{
    auto send = [&](std::vector<BYTE> buffer) {
        const std::vector<BYTE> sent = buffer;
        const int32_t handled = Escape(event, helper, buffer);
        QvFuzz::Require(handled == 0 || handled == 1);
        if (handled == 0) {
            QvFuzz::Require(buffer == sent);
            return;
        }
        int32_t result = 0;
        std::memcpy(&result, buffer.data(), 4);
        QvFuzz::Require(std::find(std::begin(kResults), std::end(kResults), result) !=
                        std::end(kResults));
        // Only the result, the answer word and the data area may change.
        QvFuzz::Require(std::equal(buffer.begin() + 4, buffer.begin() + 12, sent.begin() + 4));
    };
    auto request = [](uint16_t category, uint16_t item, uint32_t flags) {
        std::vector<BYTE> buffer(16, 0);
        std::memcpy(buffer.data() + 4, &category, 2);
        std::memcpy(buffer.data() + 6, &item, 2);
        std::memcpy(buffer.data() + 8, &flags, 4);
        return buffer;
    };
    if ((flags & 2) != 0)
        send(request(0, 1000, (flags & 4) != 0 ? 1 : 0));
    if ((flags & 8) != 0)
        send(request(0, 1001, 0));
    for (size_t i = 0; i < kMaxRequests && end - data >= 2; ++i) {
        size_t length = static_cast<size_t>(data[0] | data[1] << 8);
        data += 2;
        length = std::min(length, static_cast<size_t>(end - data));
        // The buffer holds exactly what the escape says: a read or write past it is caught.
        send(std::vector<BYTE>(data, data + length));
        data += length;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvEmu::UseFreshMachine();
    UiProcessAttach(GetModuleHandleW(nullptr));
    g_samples->push_back(QvFuzz::OpenSample(QvSample::ESampleCore::Unidrv));
    g_samples->push_back(QvFuzz::OpenSample(QvSample::ESampleCore::PostScript));
    // The load reads the printer's defaults: an installed printer has the driver's.
    for (QvFuzz::CSample& sample : *g_samples) {
        PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(sample.defaults.data())};
        QvFuzz::RequireSetUp(SetPrinterW(sample.printer, 8, reinterpret_cast<LPBYTE>(&info), 0),
                             "the printer's defaults cannot be stored");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t flags = data[0];
    QvFuzz::CSample& sample = (*g_samples)[flags & 1];
    std::memcpy(sample.bound.data(), sample.defaults.data(), sample.bound.size());
    SetIsPostScriptCore((flags & 1) != 0 ? kPostScriptCore : kUnidrvCore);
    if ((flags & 1) != 0) {
        CDocEventPS event(sample.printer);
        Run(event, sample.helper.get(), flags, data + 1, data + size);
    } else {
        CDocEventPCLRDK event(sample.printer);
        Run(event, sample.helper.get(), flags, data + 1, data + size);
    }
    return 0;
}
