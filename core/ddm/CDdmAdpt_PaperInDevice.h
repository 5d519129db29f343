// The adapter of the paper loaded in the device's trays: six items per tray position.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ddm/CDdmAdapter.h"
#include "core/ddm/internal/SettingsCache.h"

namespace Qvpf {

// What a tray item carries.
enum class ETrayValue : uint8_t
{
    Size = 1,  // an OutputPaperSize number; 262-266 and 287-301 custom forms by position, 273
               // undefined, 275 a custom size, 0 nothing to report
    Direction, // 1 long edge first, 2 short edge first (the other way round with reversed feed)
    Type,      // a PaperType number, 28 undefined
    Width,     // tenths of a millimetre
    Length,
    Color, // a PaperColor number, 0 none
};

// One of the 180 items 6145-6324: 30 tray positions, of which 0-6, 10 and 20 have the tray
// features "PaperSize_Tray1" ... "PaperColor_Tray9".
struct TrayItem
{
    DdmItemId item;
    uint8_t position; // 0-29
    ETrayValue value;
};

// Items 6145-6324. TrayComposition "4TrayHC" hides trays 5 and 6 and shows 3 and 4; an installed
// high-capacity feeder (HCFTray "HCF2", "HCF1A3", "HCF2A3") makes positions trade items. Positions
// without a feature read 0 and ignore writes. A failed paper-size read succeeds with the caller's
// value; the other reads return the failure. Widths and lengths lie 45 and 60 above the size item
// of their position.
class CDdmAdpt_PaperInDevice : public CDdmAdapter
{
public:
    CDdmAdpt_PaperInDevice(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_PaperInDevice"; }

    // The item's position and value; none outside 6145-6324.
    [[nodiscard]] static std::optional<TrayItem> Describe(DdmItemId item);
    // The tray feature of a position and value; empty for a position without one.
    [[nodiscard]] static std::string TrayFeature(uint8_t position, ETrayValue value);

    // Position by position, each width, length, size, direction, type and colour.
    void GetItemList(std::vector<DdmItemId>& items) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
    // A width or length that does not fit 32 bits in micrometres, or a custom size whose text
    // would not, fails with nothing written.
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    // True, with no values.
    bool GetItemValues(DdmItemId item, std::vector<int32_t>& values) override;

private:
    // The item the caller's item stands for while a feeder is installed, and the feeder: 0 none
    // listed, 1 one, 2 one that serves two trays ("HCF2" or "HCF2A3" listed).
    struct Target
    {
        DdmItemId item;
        uint8_t feeder;
    };
    [[nodiscard]] Target Resolve(const DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item) const;
    // TrayComposition "4TrayHC".
    [[nodiscard]] bool IsHighCapacityComposition(const DEVMODEW* devmode, DWORD devmodeSize) const;
    // pfsst_FeedDirection "FB" or "FB_BF_PATH": the device feeds the other edge first.
    [[nodiscard]] bool IsFeedReversed(const DEVMODEW* devmode, DWORD devmodeSize) const;

    // The options of OutputPaperSize; null when they cannot be listed.
    [[nodiscard]] const std::vector<std::string>* OutputSizes() const;
    HRESULT ReadSize(DEVMODEW* devmode, DWORD devmodeSize, const Target& target,
                     const std::string& feature, int32_t* value) const;
    HRESULT WriteSize(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                      const std::string& feature, int32_t value) const;
    // Type and colour: the `*DdmMap:` number of the option of `options` named like the tray's.
    HRESULT ReadNumbered(DEVMODEW* devmode, DWORD devmodeSize, const std::string& feature,
                         const char* options, int32_t undefined, int32_t* value) const;

    // Making the output sizes' list costs as much as many items: the trays share one until the
    // settings or the forms change.
    mutable CSettingsCache<std::optional<std::vector<std::string>>> m_outputSizes;
};

} // namespace Qvpf
