// The single-value and resolution capabilities of DeviceCapabilities, from the device model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

class IDeviceModelMgr;

inline constexpr WORD kDcMinExtent = 4;
inline constexpr WORD kDcMaxExtent = 5;
inline constexpr WORD kDcDuplex = 7;
inline constexpr WORD kDcEnumResolutions = 13;
inline constexpr WORD kDcTrueType = 15;
inline constexpr WORD kDcOrientation = 17;
inline constexpr WORD kDcCollate = 22;
inline constexpr WORD kDcStaple = 30;
inline constexpr WORD kDcColorDevice = 32;
inline constexpr WORD kDcNup = 33;

// Degrees a landscape page turns; the TrueType bits DCTT_BITMAP, DCTT_DOWNLOAD, DCTT_SUBDEV.
inline constexpr DWORD kOrientationAnswer = 90;
inline constexpr DWORD kTrueTypeAnswer = 7;
inline constexpr DWORD kNupAnswer = 1;

// Each class below answers one group from the manager, which is not owned and must outlive it.
// Compute gives false when the capability is not answered (the core driver's answer stands).

// The smallest and largest paper, each packed as length × 65536 + width in tenths of a
// millimetre, the width and length kept to their low 16 bits.
class CDevCap_xxxExtentCaps
{
public:
    struct Extent
    {
        int32_t width = 0; // tenths of a millimetre
        int32_t length = 0;
    };

    explicit CDevCap_xxxExtentCaps(IDeviceModelMgr& manager) : m_manager(manager) {}

    [[nodiscard]] static bool Handles(WORD index);
    // Built once; false when PaperSize has no options.
    [[nodiscard]] bool LoadExtents();
    [[nodiscard]] DWORD MaxExtent() const;
    [[nodiscard]] DWORD MinExtent() const;
    [[nodiscard]] bool Compute(WORD index, DWORD& result);

private:
    void AddExtents(const std::vector<std::string>& options);
    [[nodiscard]] bool GetExtentOfOption(const std::string& option, Extent& extent) const;

    IDeviceModelMgr& m_manager;
    std::vector<Extent> m_extents;
};

// The resolutions of the Resolution options, as {x, y} dots per inch.
class CDevCap_EnumResolutions
{
public:
    struct Pair
    {
        int32_t x = 0;
        int32_t y = 0;
    };

    explicit CDevCap_EnumResolutions(IDeviceModelMgr& manager) : m_manager(manager) {}

    [[nodiscard]] static bool Handles(WORD index) { return index == kDcEnumResolutions; }
    // Built once; false when Resolution has no options. An option of no known resolution adds
    // no pair.
    [[nodiscard]] bool LoadResolutions();
    // Eight bytes per pair into the output when given; result = pair count.
    [[nodiscard]] bool Compute(WORD index, void* output, DWORD& result);
    void FillResolutions(void* output) const;
    [[nodiscard]] const std::vector<Pair>& Resolutions() const { return m_pairs; }

private:
    IDeviceModelMgr& m_manager;
    std::vector<Pair> m_pairs;
};

// 1 when "DuplexOption" is "True"; unanswered when it cannot be read.
class CDevCap_Duplex
{
public:
    explicit CDevCap_Duplex(IDeviceModelMgr& manager) : m_manager(manager) {}
    [[nodiscard]] static bool Handles(WORD index) { return index == kDcDuplex; }
    [[nodiscard]] bool Compute(WORD index, DWORD& result);

private:
    IDeviceModelMgr& m_manager;
};

// 0 when "Finisher" is "None"; an unreadable setting answers with the result as it was.
class CDevCap_Staple
{
public:
    explicit CDevCap_Staple(IDeviceModelMgr& manager) : m_manager(manager) {}
    [[nodiscard]] static bool Handles(WORD index) { return index == kDcStaple; }
    [[nodiscard]] bool Compute(WORD index, DWORD& result);

private:
    IDeviceModelMgr& m_manager;
};

// 0 when "pfsst_ImagerType" is "Mono"; an unreadable setting answers with the result as it was.
class CDevCap_ColorDevice
{
public:
    explicit CDevCap_ColorDevice(IDeviceModelMgr& manager) : m_manager(manager) {}
    [[nodiscard]] static bool Handles(WORD index) { return index == kDcColorDevice; }
    [[nodiscard]] bool Compute(WORD index, DWORD& result);

private:
    IDeviceModelMgr& m_manager;
};

// Unidrv: the core collates, always 1.
class CDevCap_CollateCaps
{
public:
    [[nodiscard]] static bool Handles(WORD index) { return index == kDcCollate; }
    [[nodiscard]] bool Compute(WORD index, DWORD& result);
};

// PostScript: 0 only when metafile spooling, hard disk and RAM disk are all "False".
class CDevCap_CollateCaps_PS
{
public:
    explicit CDevCap_CollateCaps_PS(IDeviceModelMgr& manager) : m_manager(manager) {}
    [[nodiscard]] static bool Handles(WORD index) { return index == kDcCollate; }
    [[nodiscard]] bool Compute(WORD index, DWORD& result);
    // Whether the device itself collates: 0 only when hard disk and RAM disk are both "False".
    [[nodiscard]] bool ComputeDeviceCollate(DWORD& value);

private:
    IDeviceModelMgr& m_manager;
};

class CDevCap_OrientationCaps
{
public:
    [[nodiscard]] static bool Handles(WORD index) { return index == kDcOrientation; }
    [[nodiscard]] bool Compute(WORD index, DWORD& result);
};

class CDevCap_TrueType
{
public:
    [[nodiscard]] static bool Handles(WORD index) { return index == kDcTrueType; }
    [[nodiscard]] bool Compute(WORD index, DWORD& result);
};

// 1; the output, when given, receives one DWORD 1.
class CDevCap_NupCaps
{
public:
    [[nodiscard]] static bool Handles(WORD index) { return index == kDcNup; }
    [[nodiscard]] bool Compute(WORD index, void* output, DWORD& result);
};

} // namespace Qvpf
