// What the text tests share: a render device on an open page writing PCL XL at 600 dpi with a
// colour engine that changes no colour, the DejaVu faces' file bytes, and the stream's operators.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/color/ColorEngine.h"
#include "render/settings/RmSettings.h"
#include "render/text/FontDownload.h"
#include "tests/render/CoreAnswers.h"
#include "tests/render/xl/XlTestFrame.h"
#include "tools/testkit/XlReader.h"
#include "platform/WinEng.h"
#include "platform/WinMemory.h"
#include "platform/emu/EmuText.h"

namespace QvTest {

using TextSettings = std::map<Qvpf::DdmItemId, int32_t>;

class CTextDevice
{
public:
    explicit CTextDevice(const TextSettings& settings = {})
    {
        Qvpf::RmPdev* p = Pdev();
        p->deviceModel = &core;
        core.ints = {{20, 600}, {21, 600}, {270, 0}, {348, 300}, {386, 0}, {454, 0}, {455, 0}};
        for (const auto& [id, value] : settings)
            core.ints[id] = value;
        Qvpf::CacheRmSettings(p, false);
        p->colorEngine.reset(new Qvpf::RmColorEngine);
        p->pageFlags = Qvpf::kPageDocumentStarted | Qvpf::kPageJobOpen | Qvpf::kPagePhysicalOpen |
                       Qvpf::kPageLogicalOpen;
        p->pageState.ctm.m = Qvpf::RmMatrix{};
        p->heap = HeapCreate(0, 0, 0);
    }
    ~CTextDevice()
    {
        Qvpf::DiscardDownloadedFonts(Pdev());
        HeapDestroy(Pdev()->heap);
        Pdev()->heap = nullptr;
    }
    CTextDevice(const CTextDevice&) = delete;
    CTextDevice& operator=(const CTextDevice&) = delete;

    [[nodiscard]] Qvpf::RmPdev* Pdev() { return frame.Pdev(); }
    // The operators written since the mark.
    [[nodiscard]] XlStream Since(size_t mark) { return ReadXlStream(frame.Since(mark)); }

    CXlTestFrame frame;
    CCoreAnswers core;
    BRUSHOBJ black{0x000000, nullptr, 0};
};

// The font file's bytes of a DejaVu face, read through its font object.
inline std::vector<uint8_t> FaceBytes(const std::u16string& family, bool bold = false)
{
    QvEmu::CTrueTypeText call;
    call.family = family;
    call.bold = bold;
    call.text = u"a";
    const QvEmu::CTextCall made = QvEmu::MakeTrueTypeText(call);
    if (!made.font)
        return {};
    ULONG size = 0;
    const auto* bytes =
        static_cast<const uint8_t*>(FONTOBJ_pvTrueTypeFontFile(made.font.get(), &size));
    return bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>{};
}

inline std::vector<std::string> Names(const XlStream& stream)
{
    return XlOperatorNames(stream);
}

} // namespace QvTest
