// The PostScript document events: the watermark's injections at each page.
#include "ui/docevent/CDocEventPS.h"

#include <charconv>
#include <cstring>

#include "core/devmode/CoreDevmodePart.h"
#include "core/features/SettingSwitches.h"
#include "ui/docevent/DocEventSeams.h"

namespace Qvpf {

namespace {

// Copies byte by byte in the machine's own byte order, so the target in the byte buffer needs no
// alignment.
void PutU32(BYTE* at, uint32_t value)
{
    std::memcpy(at, &value, 4);
}

void PutU16(BYTE* at, uint16_t value)
{
    std::memcpy(at, &value, 2);
}

} // namespace

CDocEventPS::CDocEventPS(HANDLE printer) : CDocEvent(printer, kKindPostScript) {}

CDocEventPS::~CDocEventPS() = default;

// Shares its 116-byte limit with GetPrivateDevmodeSize, so a devmode that yields no pointer here
// also yields size 0 there. The two tests must change together.
BYTE* CDocEventPS::GetPrivateDevmode()
{
    const DEVMODEW* devmode = DevmodeCopy();
    if (devmode == nullptr || devmode->dmDriverExtra <= 116)
        return nullptr;
    return LocatePrivatePart(GetPrivateDevmodeSize());
}

uint32_t CDocEventPS::GetPrivateDevmodeSize()
{
    const DEVMODEW* devmode = DevmodeCopy();
    if (devmode == nullptr || devmode->dmDriverExtra <= 116)
        return 0;
    // The driver's private bytes start right after the dmSize public bytes, so the span covers
    // exactly dmDriverExtra bytes.
    return CoreDriverPartSize(
        std::span(Devmode().data() + devmode->dmSize, devmode->dmDriverExtra), true);
}

// The devmode and settings are brought up to date before the watermark is built from them. The
// index rises only after the injection, so the first page is sent as 0, and it rises for pages
// without a watermark too.
int32_t CDocEventPS::OnStartPage(ULONG, PVOID, ULONG, PVOID)
{
    RefreshStaleDevmode();
    TakeRendererSettings();
    InjectWatermark();
    ++m_pageIndex;
    return 1;
}

bool CDocEventPS::GetImageableAreaValues(int32_t area[4])
{
    const DEVMODEW* devmode = DevmodeCopy();
    const char* paper = nullptr;
    if (devmode == nullptr ||
        Model().GetCurrentOptionEx(devmode, static_cast<DWORD>(Devmode().size()), "PaperSize",
                                   &paper) != S_OK ||
        paper == nullptr)
        return false;
    std::vector<std::string> values;
    if (Model().GetOptionAttribute("PaperSize", paper, "ImageableArea", values) != S_OK ||
        values.size() < 4)
        return false;
    // Values are parsed into a local array first, so a failure on any of the four leaves the
    // caller's area untouched. from_chars stops at the first non-digit: "12.5" reads as 12, while
    // a leading space or an overflow fails.
    int32_t read[4] = {};
    for (size_t i = 0; i < 4; ++i) {
        const std::string& text = values[i];
        if (std::from_chars(text.data(), text.data() + text.size(), read[i]).ec != std::errc())
            return false;
    }
    // The generator takes the values in this order.
    area[0] = read[3];
    // Attribute values 10, 20, 30, 40 end up as 40, 20, 30, 10: only the first and last change
    // places.
    area[1] = read[1];
    area[2] = read[2];
    area[3] = read[0];
    return true;
}

void CDocEventPS::InjectWatermark()
{
    if (!HasWatermark(&Model()))
        return;
    DocEventSeams::PsWatermarkPage page;
    if (!GetImageableAreaValues(page.area))
        return;
    // Not null here, because GetImageableAreaValues has already failed without a devmode.
    const DEVMODEW* devmode = DevmodeCopy();
    page.model = &Model();
    page.printer = Printer();
    page.devmode = devmode;
    page.pageIndex = m_pageIndex;
    page.landscape = devmode->dmOrientation == 2;
    page.paperLength = devmode->dmPaperLength;
    page.paperWidth = devmode->dmPaperWidth;
    page.printQuality = devmode->dmPrintQuality;
    SendPSInjection(kPsInjectEndPageSetup, DocEventSeams::EndPageSetupText(page), m_pageIndex);
    // The setup text belongs to the whole document, so it goes out with page 0 only.
    if (m_pageIndex == 0)
        SendPSInjection(kPsInjectEndSetup, DocEventSeams::EndSetupText(page), m_pageIndex);
    SendPSInjection(kPsInjectShowPage, DocEventSeams::ShowPageText(page), m_pageIndex);
}

void CDocEventPS::SendPSInjection(uint16_t point, std::string_view text, uint16_t pageIndex)
{
    if (m_injection.empty())
        m_injection.assign(kPsInjectBufferSize, 0);
    // A text of 70,000 bytes gives one whole chunk and a rest of 4,465, so two escapes; exactly
    // 65,535 bytes gives one.
    const size_t whole = text.size() / kPsInjectChunk;
    const size_t rest = text.size() % kPsInjectChunk;
    auto send = [&](uint32_t continued, std::string_view chunk) {
        // The buffer is reused, so bytes of a longer earlier chunk must be cleared. Header and
        // largest chunk take 65,547 of the 65,548 bytes, so at least one zero follows the text.
        std::fill(m_injection.begin(), m_injection.end(), BYTE{0});
        PutU32(&m_injection[0], continued);
        PutU32(&m_injection[4], 0x10000);
        PutU16(&m_injection[8], point);
        PutU16(&m_injection[10], pageIndex);
        std::memcpy(&m_injection[kPsInjectHeaderSize], chunk.data(), chunk.size());
        (void)SendEscape(kEscapeQpdPsInject, static_cast<int>(kPsInjectBufferSize),
                         m_injection.data(), 0, nullptr);
    };
    // Only the first escape of a text carries 0 in its first header field; each later one carries
    // 1.
    for (size_t i = 0; i < whole; ++i)
        send(i == 0 ? 0 : 1, text.substr(i * kPsInjectChunk, kPsInjectChunk));
    if (text.empty() || rest != 0)
        send(whole > 0 ? 1 : 0, text.substr(whole * kPsInjectChunk));
}

} // namespace Qvpf
