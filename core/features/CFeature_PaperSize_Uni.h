// The `PaperSize` feature under the Unidrv core: sizes, names and areas from the description in
// master units, the margin settings, the custom size through the public DEVMODE.
#pragma once

#include <string>

#include "core/features/CFeature_PaperSize.h"

namespace Qvpf {

class CFeature_PaperSize_Uni : public CFeature_PaperSize
{
public:
    CFeature_PaperSize_Uni(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                           const char* keyword, const DxdNodeRef& entry);
    ~CFeature_PaperSize_Uni() override;

    // SetDevmodeCustomSize; always 0.
    HRESULT SetCustomSizeInCore(DEVMODEW* devmode, DWORD devmodeSize, int32_t width, int32_t length,
                                DWORD* result) override;
    // `*PageDimensions:`; E_FAIL when it cannot be read.
    HRESULT GetSizeDimensions(const char* option, int32_t& width, int32_t& length) override;
    // `*rcRegisterNameID:` in the language.
    bool GetSizeDisplayName(const char* option, std::u16string& name, LANGID language) override;
    // "SpecifySize" whenever the DEVMODE's paper number is 256.
    HRESULT GetCoreCurrentOption(const DEVMODEW* devmode, DWORD devmodeSize,
                                 const char** option) override;
    // False, area unchanged, when one of the four custom printable values cannot be read.
    bool ComputeCustomSizeArea() override;
    // Always true; unreadable values count 0.
    bool ComputeCustomFormArea(FormEntry& entry) override;
    // `*PrintableOrigin:` and `*PrintableArea:`; false, area unchanged, without them.
    bool ComputeSizeArea(FormEntry& entry) override;
    // `Margins` "None": the whole paper.
    bool ApplyNoMargins(FormEntry& entry) override;
    // `SpecifyMargins` "On": the margin features of FindMarginsEntry, tenths of a millimetre.
    bool ApplySpecifiedMargins(FormEntry& entry) override;
    [[nodiscard]] uint32_t GetCoreCustomPaperNumber() const override
    {
        return GetUserPaperNumber();
    }

    // Micrometres; 0 when unreadable.
    virtual int32_t GetCustPrintableOriginX();
    virtual int32_t GetCustPrintableOriginY();
    virtual int32_t GetMaxPrintableWidth();
    virtual int32_t GetMaxPrintableHeight();
    virtual int32_t GetCustomSizeAttribute(const char* attribute);
    // "MarginsEntry<n>" of the first margin entry whose paper size is the entry's (while
    // `SpecifyMarginsPaperSize` is "On"), else "Margins".
    virtual std::string FindMarginsEntry(const FormEntry& entry);

    // `*MasterUnits:`, read once; 1200 when it cannot be read.
    uint32_t GetMasterUnits();

private:
    // A `PaperSize` option attribute as 8-bit text.
    bool OptionText(const char* option, const char* attribute, std::string& text);
    bool ReadCustomValue(const char* attribute, int32_t& microns);
    // The area inside origin margins, each narrowed to what the maximum printable size leaves.
    [[nodiscard]] static PaperArea CustomArea(int32_t width, int32_t length, int32_t originX,
                                              int32_t originY, int32_t maxWidth, int32_t maxHeight);

    uint32_t m_masterUnits = 0;
};

} // namespace Qvpf
