// The query service's tests: the sample printer of either core, a document-event object of that
// core, and requests sent to it as an outside component's escapes, each with the size it passes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/util/SpoolerInfo.h"
#include "tests/ui/docevent/DocEventTestSupport.h"
#include "tests/ui/query/QueryRequest.h"
#include "ui/docevent/CDocEvent.h"
#include "ui/docevent/CDocEventPCLRDK.h"
#include "ui/docevent/CDocEventPS.h"
#include "ui/query/CDdmQuerySession.h"
#include "platform/WinDocEvent.h"
#include "platform/WinSpool.h"

namespace QvTest {

// What an escape left: whether the event took it, the result word and the whole buffer.
struct CQueryReply
{
    int32_t handled = 0;
    int32_t result = 0;
    uint32_t size = 0; // the word at offset 12 afterwards
    std::vector<BYTE> buffer;

    [[nodiscard]] std::vector<BYTE> Data() const { return {buffer.begin() + 16, buffer.end()}; }
};

// Untouched bytes of a request: a result word the service never writes.
inline constexpr BYTE kUntouched = 0xA5;

inline std::vector<BYTE> Request(uint16_t category, uint16_t item, uint32_t flags, uint32_t size,
                                 const std::vector<BYTE>& data = {})
{
    return QueryRequest(category, item, flags, size, data, kUntouched);
}

inline int32_t I32(const std::vector<BYTE>& bytes, size_t at)
{
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

inline std::vector<BYTE> Bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

class CQueryPrinter
{
public:
    // With `extra`, the sample's description also holds those lines.
    explicit CQueryPrinter(QvSample::ESampleCore core, std::string_view extra = {}) : m_core(core)
    {
        ReleaseEventCoreHelper();
        m_driver = OpenDocEventPrinter(core, !extra.empty(), extra);
        if (!m_driver)
            return;
        // An installed printer has the driver's DEVMODE as its defaults.
        std::vector<BYTE> defaults = m_driver->Devmode();
        SetDefaults(defaults);
        NewEvent();
    }
    void SetDefaults(std::vector<BYTE>& devmode)
    {
        const Qvpf::CPrinterHandle own = Qvpf::OpenPrinterWithFullAccess(Printer());
        PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(devmode.data())};
        EXPECT_TRUE(SetPrinterW(own.Get(), 8, reinterpret_cast<LPBYTE>(&info), 0));
    }
    ~CQueryPrinter()
    {
        m_event.reset();
        ReleaseEventCoreHelper();
    }

    [[nodiscard]] bool Ok() const { return m_driver != nullptr; }
    [[nodiscard]] bool PostScript() const { return m_core == QvSample::ESampleCore::PostScript; }
    [[nodiscard]] HANDLE Printer() const { return m_driver->Printer(); }
    [[nodiscard]] QvEmu::CUiDriver& Driver() { return *m_driver; }
    [[nodiscard]] Qvpf::CDocEvent& Event() { return *m_event; }
    [[nodiscard]] Qvpf::CDdmQuerySession* Session() const { return m_event->QuerySession(); }
    // A fresh device context: the old one's session ends.
    void NewEvent()
    {
        m_event.reset();
        if (PostScript())
            m_event = std::make_unique<Qvpf::CDocEventPS>(Printer());
        else
            m_event = std::make_unique<Qvpf::CDocEventPCLRDK>(Printer());
    }

    // The escape as GDI announces it, passing `buffer` with `cjInput` bytes (its size when
    // negative), with the given core helper (the test's when null).
    CQueryReply Escape(std::vector<BYTE> buffer, int cjInput = -1, int escape = 4608,
                       IPrintCoreHelper* helper = nullptr)
    {
        DOCEVENT_ESCAPE announced{escape, cjInput < 0 ? static_cast<int>(buffer.size()) : cjInput,
                                  buffer.data()};
        CQueryReply reply;
        reply.handled =
            m_event->Dispatch(DOCUMENTEVENT_ESCAPE, nullptr, sizeof(announced), &announced, 0,
                              nullptr, helper != nullptr ? helper : EventCoreHelper());
        reply.result = I32(buffer, 0);
        std::memcpy(&reply.size, buffer.data() + 12, 4);
        reply.buffer = std::move(buffer);
        return reply;
    }
    CQueryReply Send(uint16_t category, uint16_t item, uint32_t flags = 0, uint32_t size = 0,
                     const std::vector<BYTE>& data = {})
    {
        return Escape(Request(category, item, flags, size, data));
    }
    // Opens (mode 1 for the printer's defaults) and loads; false with a failure when either fails.
    bool OpenAndLoad(uint32_t openFlags = 0)
    {
        const CQueryReply open = Send(0, 1000, openFlags);
        const CQueryReply load = Send(0, 1001);
        EXPECT_EQ(open.result, 1);
        EXPECT_EQ(load.result, 1);
        return open.result == 1 && load.result == 1;
    }

private:
    QvSample::ESampleCore m_core;
    std::unique_ptr<QvEmu::CUiDriver> m_driver;
    std::unique_ptr<Qvpf::CDocEvent> m_event;
};

} // namespace QvTest
