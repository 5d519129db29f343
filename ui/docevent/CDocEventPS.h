// The document-event object of the PostScript core: at the start of every page it injects the
// watermark's PostScript texts into the job through the rendering side's injection escape.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/docevent/CDocEvent.h"

namespace Qvpf {

// Injection points of the PostScript core.
inline constexpr uint16_t kPsInjectEndSetup = 17;
inline constexpr uint16_t kPsInjectEndPageSetup = 102;
inline constexpr uint16_t kPsInjectShowPage = 105;

inline constexpr size_t kPsInjectHeaderSize = 12;
inline constexpr size_t kPsInjectChunk = 65535;
inline constexpr size_t kPsInjectBufferSize = 65548; // header and 65,536 text bytes

class CDocEventPS : public CDocEvent
{
public:
    explicit CDocEventPS(HANDLE printer);
    ~CDocEventPS() override;

    // The text in escapes of at most 65,535 bytes; an empty text still sends one.
    void SendPSInjection(uint16_t point, std::string_view text, uint16_t pageIndex);
    [[nodiscard]] uint16_t PageIndex() const { return m_pageIndex; }

protected:
    int32_t OnStartPage(ULONG inSize, PVOID in, ULONG outSize, PVOID out) override;
    [[nodiscard]] BYTE* GetPrivateDevmode() override;
    [[nodiscard]] uint32_t GetPrivateDevmodeSize() override;
    [[nodiscard]] uint32_t GetDriverKind() override { return kModePsDevmode; }

    void InjectWatermark();
    // The paper's imageable area from its "ImageableArea" attribute; false without one.
    bool GetImageableAreaValues(int32_t area[4]);

private:
    uint16_t m_pageIndex = 0;
    std::vector<BYTE> m_injection; // made at the first injection
};

} // namespace Qvpf
