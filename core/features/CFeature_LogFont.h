// The watermark font: a LOGFONTW kept as 184 hexadecimal characters, whose unset value stands for
// a default font made from resource strings.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/features/CFeature_PlugIn.h"

namespace Qvpf {

class CResourceHandler;

// "Not set": bytes all zero, or a text that is empty or made only of '0' characters. Reads answer
// the default font for it, writes store the default font instead.
class CFeature_LogFont : public CFeature_PlugIn
{
public:
    static constexpr DWORD kRecordSize = sizeof(LOGFONTW);
    static constexpr UINT kCharSetStringId = 21090; // decimal text
    static constexpr UINT kFaceNameStringId = 50109;

    CFeature_LogFont(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                     const char* keyword, const DxdNodeRef& entry);
    ~CFeature_LogFont() override;

    // "DefaultOption": the default record (kADT_BINARY, 92 bytes).
    HRESULT GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                              DWORD* size) override;
    // `size` is the buffer's capacity in, the bytes read out; the default record is cut to the
    // capacity.
    HRESULT LoadCurrentOptionBytes(BYTE* buffer, DWORD* size) override;
    HRESULT LoadCurrentOption(const char** option) override;
    HRESULT LoadCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                const char** option) override;
    HRESULT StoreCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                 const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                 DWORD* pairsWritten, DWORD* result) override;
    // All-zero data stores the default record, cut or zero-padded to the given size.
    HRESULT StoreCurrentOptionBytes(const BYTE* data, DWORD size) override;
    HRESULT StoreCurrentOption(const char* option, DWORD* result) override;

    // Makes the default record and text once: height 72, weight 400, proof quality, the
    // character set of string 21090 and the face name of string 50109 (at most 31 characters).
    bool PrepareDefaultFont();

    [[nodiscard]] static bool IsUnsetText(const char* text);

private:
    BYTE m_defaultReady = 0;
    DWORD m_recordSize = kRecordSize;
    std::array<BYTE, kRecordSize> m_defaultRecord{};
    std::string m_defaultText; // 184 lower-case hexadecimal digits once made
    std::unique_ptr<CResourceHandler> m_resources;
};

} // namespace Qvpf
