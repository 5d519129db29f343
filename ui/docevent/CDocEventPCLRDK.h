// The document-event object of the Unidrv core: it asks the rendering plug-in for the status,
// marking and job-owner data the job data carries back, draws the page extras (watermark, header
// and footer) on the application's device context, and refuses a print-host document with page
// extras the renderer would no longer see.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "ui/docevent/CDocEvent.h"
#include "ui/docevent/DocEventSeams.h"

namespace Qvpf {

inline constexpr int kRdkEscGetPageInfo = 0x5001;
inline constexpr int kRdkEscGetSetStampMode = 0x5003;
inline constexpr int kRdkEscSetHeaderFooter = 0x5007;
inline constexpr int kRdkEscGetPescStatus = 0x5028;
inline constexpr int kRdkEscGetGmbData = 0x502E;
inline constexpr int kRdkEscGetJobOwnerInfo = 0x5034;
inline constexpr int kRdkEscGetSetCallStartPage = 0x5044;

inline constexpr size_t kStatusBlockSize = 12;
// The renderer's answers are outside input: larger blocks are not asked for.
inline constexpr uint32_t kMaxRendererBlock = 1u << 20;

class CDocEventPCLRDK : public CDocEvent
{
public:
    explicit CDocEventPCLRDK(HANDLE printer, int32_t driverKind = kKindUnidrv);
    ~CDocEventPCLRDK() override;

    int32_t SendJobData() override;

    [[nodiscard]] const std::vector<BYTE>& MarkingData() const { return m_markingData; }
    [[nodiscard]] const std::vector<BYTE>& JobOwnerBlock() const { return m_jobOwner; }
    [[nodiscard]] HeaderFooterContext* Context() const { return m_context.get(); }

protected:
    int32_t OnResetDCPost(ULONG inSize, PVOID in, ULONG outSize, PVOID out) override;
    int32_t OnStartDoc(ULONG inSize, PVOID in, ULONG outSize, PVOID out) override;
    int32_t OnStartDocPost(ULONG inSize, PVOID in, ULONG outSize, PVOID out) override;
    int32_t OnEndPage(ULONG inSize, PVOID in, ULONG outSize, PVOID out) override;
    int32_t OnEndDoc(ULONG inSize, PVOID in, ULONG outSize, PVOID out) override;
    [[nodiscard]] BYTE* GetPrivateDevmode() override;
    [[nodiscard]] uint32_t GetPrivateDevmodeSize() override;
    [[nodiscard]] uint32_t GetDriverKind() override { return kModeUnidrvDevmode; }

    // The page's watermark and header and footer; at the end of the document on an extra page.
    int32_t DrawPageExtras(bool endOfDocument);

private:
    HeaderFooterContext& EnsureContext();
    void RefreshContext();
    // A size query (selector 0) then the data (selector 1) into `out`.
    void TakeRendererBlock(int escape, std::vector<BYTE>& out);
    bool OpenExtraPage();
    void CloseExtraPage();
    int32_t DrawWatermark(std::span<const BYTE, kPageInfoSize> pageInfo);

    std::unique_ptr<HeaderFooterContext> m_context;
    std::array<BYTE, kStatusBlockSize> m_status{};
    std::vector<BYTE> m_markingData;
    std::vector<BYTE> m_jobOwner;
};

} // namespace Qvpf
