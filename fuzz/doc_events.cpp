// Fuzz target: a document's events on the document-event object of either core, with the
// DEVMODE of CREATEDCPRE and the rendering plug-in's 'QPDm' answers (its DEVMODE, its settings
// list, its started and running words) taken from the input. Whatever they hold, the object reads
// only inside the bytes it copied and every escape it sends stays within the buffers it gives.
//
// Input: byte 0 flags (bit 0 PostScript; bit 1 a reset before the document, bit 2 one during it;
// bit 3 the CREATEDCPRE DEVMODE, bit 4 the renderer's, is the sample's default patched by its
// segment instead of the segment's raw bytes); byte 1 the answer of 'QPDm' 2, byte 2 of 'QPDm' 6;
// then two segments, each a little-endian 16-bit length and its bytes (a patch: triples of a
// 16-bit offset and a byte); the rest is the settings list of 'QPDm' 5.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/util/CoreDriverKind.h"
#include "platform/base/NoDestructor.h"
#include "fuzz/FuzzFile.h"
#include "fuzz/FuzzSetUp.h"
#include "fuzz/SampleUiObject.h"
#include "ui/docevent/CDocEventPCLRDK.h"
#include "ui/docevent/CDocEventPS.h"
#include "ui/shell/UiModule.h"
#include "platform/WinDocEvent.h"
#include "platform/WinGdi.h"
#include "platform/WinModule.h"
#include "platform/WinOemUI.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuPrintCore.h"
#include "tools/sample/SamplePrinter.h"

namespace {

using namespace Qvpf;

constexpr size_t kDriverExtraAt = offsetof(DEVMODEW, dmDriverExtra);

// What the renderer answers, from the input.
struct CAnswers
{
    uint32_t started = 0;
    uint32_t running = 0;
    std::vector<BYTE> devmode;
    std::vector<BYTE> settings;
};

// Answers the private escapes as the input says, checking that no answer is asked into more
// than the buffer given.
int Answer(const CAnswers& answers, int escape, int inSize, const void* in, int outSize, void* out)
{
    QvFuzz::Require(inSize >= 0 && outSize >= 0 && (inSize == 0 || in != nullptr));
    auto copy = [&](const std::vector<BYTE>& bytes) {
        if (out != nullptr)
            std::memcpy(out, bytes.data(), std::min(bytes.size(), static_cast<size_t>(outSize)));
        return static_cast<int>(bytes.size());
    };
    auto word = [&](uint32_t value) {
        if (out != nullptr && outSize >= 4)
            std::memcpy(out, &value, 4);
        return 1;
    };
    uint32_t sub = 0;
    if (inSize >= 4)
        std::memcpy(&sub, in, 4);
    switch (escape) {
    case kEscapeQpdMode:
        QvFuzz::Require(inSize == 8);
        if (sub == kModeDocumentStarted)
            return word(answers.started);
        if (sub == kModeDocumentRunning)
            return word(answers.running);
        if (sub == kModeUnidrvDevmode || sub == kModePsDevmode)
            return copy(answers.devmode);
        if (sub == kModeSettings)
            return copy(answers.settings);
        return -1;
    case kEscapeQpdPsInject:
        QvFuzz::Require(inSize == static_cast<int>(kPsInjectBufferSize));
        return 1;
    case kRdkEscGetPageInfo:
        // A page with every extra asked for.
        if (out != nullptr && outSize >= 12)
            std::memset(out, 1, 12);
        return 1;
    default:
        return 1;
    }
}

template <class Base>
class CFuzzedEvent : public Base
{
public:
    CFuzzedEvent(HANDLE printer, const CAnswers& answers) : Base(printer), m_answers(answers) {}

    int SendEscape(int escape, int inSize, const void* in, int outSize, void* out) override
    {
        return Answer(m_answers, escape, inSize, in, outSize, out);
    }

private:
    const CAnswers& m_answers;
};

using QvFuzz::CSample;
using QvFuzz::OpenSample;

NoDestructor<std::vector<CSample>> g_samples;
HDC g_dc = nullptr;

// The next segment of the input: its bytes, as they are or patched over the defaults.
std::vector<BYTE> Segment(const uint8_t*& data, const uint8_t* end, bool patch,
                          const std::vector<BYTE>& defaults)
{
    size_t length = 0;
    if (end - data >= 2) {
        length = static_cast<size_t>(data[0] | data[1] << 8);
        data += 2;
    }
    length = std::min(length, static_cast<size_t>(end - data));
    const uint8_t* bytes = data;
    data += length;
    if (!patch)
        return {bytes, bytes + length};
    std::vector<BYTE> patched = defaults;
    for (size_t i = 0; i + 3 <= length; i += 3) {
        const size_t at = static_cast<size_t>(bytes[i] | bytes[i + 1] << 8);
        if (at < patched.size())
            patched[at] = bytes[i + 2];
    }
    return patched;
}

void RunDocument(CDocEvent& event, IPrintCoreHelper* helper, std::vector<BYTE>& devmode,
                 uint8_t flags)
{
    auto send = [&](int number, ULONG inSize = 0, PVOID in = nullptr) {
        const int32_t result = event.Dispatch(number, g_dc, inSize, in, 0, nullptr, helper);
        QvFuzz::Require(result >= -1 && result <= 1);
    };
    DOCEVENT_CREATEDCPRE pre{};
    pre.pdm = devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data());
    send(DOCUMENTEVENT_CREATEDCPRE, sizeof(pre), &pre);
    if ((flags & 2) != 0)
        send(DOCUMENTEVENT_RESETDCPOST);
    DOCINFOW doc{sizeof(DOCINFOW), u"Fuzzed", nullptr, nullptr, 0};
    const DOCINFOW* pointer = &doc;
    send(DOCUMENTEVENT_STARTDOC, sizeof(pointer), &pointer);
    DWORD job = 0;
    send(DOCUMENTEVENT_STARTDOCPOST, sizeof(job), &job);
    if ((flags & 4) != 0)
        send(DOCUMENTEVENT_RESETDCPOST);
    send(DOCUMENTEVENT_STARTPAGE);
    send(DOCUMENTEVENT_ENDPAGE);
    send(DOCUMENTEVENT_ENDDOC);
    send(DOCUMENTEVENT_DELETEDC);
    // What the object holds lies within what it copied.
    if (!event.Devmode().empty()) {
        const auto* held = reinterpret_cast<const DEVMODEW*>(event.Devmode().data());
        QvFuzz::Require(event.Devmode().size() == size_t{held->dmSize} + held->dmDriverExtra);
    }
    if (event.PrivatePart() != nullptr)
        QvFuzz::Require(event.PrivatePart() >= event.Devmode().data() &&
                        event.PrivatePart() + 8 <= event.Devmode().data() + event.Devmode().size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvEmu::UseFreshMachine();
    UiProcessAttach(GetModuleHandleW(nullptr));
    g_samples->push_back(OpenSample(QvSample::ESampleCore::Unidrv));
    g_samples->push_back(OpenSample(QvSample::ESampleCore::PostScript));
    g_dc = CreateCompatibleDC(nullptr);
    QvFuzz::RequireSetUp(g_dc != nullptr, "no device context");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t* end = data + size;
    const uint8_t flags = data[0];
    CSample& sample = (*g_samples)[flags & 1];
    CAnswers answers;
    answers.started = data[1];
    answers.running = data[2];
    data += 3;
    std::vector<BYTE> devmode = Segment(data, end, (flags & 8) != 0, sample.defaults);
    answers.devmode = Segment(data, end, (flags & 16) != 0, sample.defaults);
    answers.settings.assign(data, end);
    // GDI hands the event a DEVMODE whose sizes it checked: the bytes they describe are there.
    if (!devmode.empty()) {
        if (devmode.size() < kDriverExtraAt + 2)
            devmode.resize(kDriverExtraAt + 2, 0);
        const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode.data());
        const size_t whole = size_t{dm->dmSize} + dm->dmDriverExtra;
        if (whole < kDriverExtraAt + 2)
            return 0;
        devmode.resize(std::max(devmode.size(), whole), 0);
    }
    std::memcpy(sample.bound.data(), sample.defaults.data(), sample.bound.size());
    SetIsPostScriptCore((flags & 1) != 0 ? kPostScriptCore : kUnidrvCore);
    if ((flags & 1) != 0) {
        CFuzzedEvent<CDocEventPS> event(sample.printer, answers);
        RunDocument(event, sample.helper.get(), devmode, flags);
    } else {
        CFuzzedEvent<CDocEventPCLRDK> event(sample.printer, answers);
        RunDocument(event, sample.helper.get(), devmode, flags);
    }
    return 0;
}
