// The document-event tests' printer and renderer: the sample printer of either core, its DEVMODE
// with settings written into the private part, and an event object whose escapes a scripted
// renderer answers and records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/manager/CDeviceModelMgr.h"
#include "tools/sample/SamplePrinter.h"
#include "ui/docevent/CDocEvent.h"
#include "platform/WinDocEvent.h"
#include "platform/WinGdi.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuUiDriver.h"

namespace QvTest {

// The sample printer of the core, its plug-in loaded as the core loads it; with `more`, its
// description also holds what the document events read that the sample lacks, and `extra`.
std::unique_ptr<QvEmu::CUiDriver> OpenDocEventPrinter(QvSample::ESampleCore core,
                                                      bool more = false,
                                                      std::string_view extra = {});
// The same with `lines` added to the sample's description (and nothing else).
std::unique_ptr<QvEmu::CUiDriver> OpenDocEventPrinterWith(QvSample::ESampleCore core,
                                                          std::string_view lines);

// Binds the core helper of the events to the driver's DEVMODE (done by OpenDocEventPrinter).
void BindEventCoreHelper(const QvEmu::CUiDriver& driver);
// The core helper the scripted events pass, bound to a copy of the printer's DEVMODE; released
// by ReleaseEventCoreHelper (before the printer's driver goes).
[[nodiscard]] IPrintCoreHelper* EventCoreHelper();
void ReleaseEventCoreHelper();

// The driver's DEVMODE with the settings (options, or texts of text features) in its private part.
std::vector<BYTE> DevmodeWith(const QvEmu::CUiDriver& driver,
                              const std::vector<std::pair<std::string, std::string>>& settings);

// One escape the event object sent: its code, its input and the size of room it gave.
struct CSentEscape
{
    int escape = 0;
    std::vector<BYTE> input;
    int outSize = 0;

    // "QPDm 3", "QPDm 3 size" (no room), "QPDl", "QPDj", "QPDo", "0x5028", ...
    [[nodiscard]] std::string Name() const;
};

// Answers the rendering plug-in's escapes as scripted.
struct CScriptRenderer
{
    std::vector<BYTE> devmode;  // 'QPDm' 3 and 4
    int devmodeShortBy = 0;     // the data request answers this many bytes fewer than the size
    uint32_t startedAnswer = 0; // 'QPDm' 2: 2 when the document has not started there
    uint32_t runningAnswer = 0; // 'QPDm' 6: 1 when a document runs there
    std::vector<BYTE> settings; // 'QPDm' 5
    std::vector<BYTE> status;   // 0x5028
    std::vector<BYTE> marking;  // 0x502E
    std::vector<BYTE> jobOwner; // 0x5034
    std::vector<BYTE> pageInfo; // 0x5001
    std::map<int, int> results; // a code's result in place of the scripted one
    std::vector<CSentEscape> sent;

    int Answer(int escape, int inSize, const void* in, int outSize, void* out);
    [[nodiscard]] std::vector<std::string> Names() const;
    // The inputs of every escape of the code.
    [[nodiscard]] std::vector<std::vector<BYTE>> Inputs(int escape) const;
};

template <class Base>
class CScriptedEvent : public Base
{
public:
    template <class... Args>
    explicit CScriptedEvent(Args&&... args) : Base(std::forward<Args>(args)...)
    {}

    int SendEscape(int escape, int inSize, const void* in, int outSize, void* out) override
    {
        return renderer.Answer(escape, inSize, in, outSize, out);
    }

    // The event as GDI hands it, on the test's device context.
    int32_t Event(int event, ULONG inSize = 0, PVOID in = nullptr, ULONG outSize = 0,
                  PVOID out = nullptr)
    {
        return this->Dispatch(event, dc, inSize, in, outSize, out, EventCoreHelper());
    }
    int32_t CreateDc(std::vector<BYTE>& devmode)
    {
        DOCEVENT_CREATEDCPRE pre{};
        pre.pdm = devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data());
        return Event(DOCUMENTEVENT_CREATEDCPRE, sizeof(pre), &pre);
    }
    int32_t StartDoc(const char16_t* name = u"Report")
    {
        DOCINFOW info{sizeof(DOCINFOW), name, nullptr, nullptr, 0};
        const DOCINFOW* pointer = &info;
        return Event(DOCUMENTEVENT_STARTDOC, sizeof(pointer), &pointer);
    }
    int32_t StartDocPost(DWORD job) { return Event(DOCUMENTEVENT_STARTDOCPOST, sizeof(job), &job); }

    CScriptRenderer renderer;
    HDC dc = nullptr;
};

// The items of a container: tag and data, in order; empty for a block that is no container.
std::vector<std::pair<uint32_t, std::vector<BYTE>>> ContainerItems(const std::vector<BYTE>& block);

// A file of the current user, as an application writes it (its folder made first).
void WriteUserFile(std::u16string_view path, std::string_view bytes);

// The sample printer's spooler record marked shared and a network connection.
void MarkSampleSharedNetwork();

// The sample printer as a shared network connection with this EMFDespoolingSetting.
void MakeSharedConnection(DWORD despooling);

} // namespace QvTest
