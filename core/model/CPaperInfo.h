// The geometry of one paper-size option as the device model manager reports it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Qvpf {

class IDeviceModelMgr;

// Lengths in micrometres. Every number is 0 until Load reads it and stays 0 when the option's
// geometry cannot be read. The manager is not owned and must outlive the object.
class CPaperInfo
{
public:
    CPaperInfo(IDeviceModelMgr* manager, std::string paperName);
    CPaperInfo(const CPaperInfo&) = delete;
    CPaperInfo& operator=(const CPaperInfo&) = delete;
    virtual ~CPaperInfo();

    // "SameAsPaperSize" stands for the current `PaperSize`. The object is loaded (whatever Load
    // answers); null only when memory runs out.
    [[nodiscard]] static std::unique_ptr<CPaperInfo> Create(IDeviceModelMgr* manager,
                                                            const std::string& paperName);

    // Dimensions from "PaperDimension", then printable size and margins from "ImageableArea";
    // false when either cannot be read (the dimensions stay set when only the area is missing).
    // Printable sizes never go below 0.
    bool Load();

    [[nodiscard]] const std::string& PaperName() const { return m_paperName; }
    [[nodiscard]] int32_t Width() const { return m_width; }
    [[nodiscard]] int32_t Length() const { return m_length; }
    [[nodiscard]] int32_t PrintableWidth() const { return m_printableWidth; }
    [[nodiscard]] int32_t PrintableLength() const { return m_printableLength; }
    [[nodiscard]] int32_t LeftMargin() const { return m_leftMargin; }
    [[nodiscard]] int32_t TopMargin() const { return m_topMargin; }
    [[nodiscard]] int32_t RightMargin() const { return m_rightMargin; }
    [[nodiscard]] int32_t BottomMargin() const { return m_bottomMargin; }

private:
    IDeviceModelMgr* m_manager;
    std::string m_paperName;
    int32_t m_width = 0;
    int32_t m_length = 0;
    int32_t m_printableWidth = 0;
    int32_t m_printableLength = 0;
    int32_t m_leftMargin = 0;
    int32_t m_topMargin = 0;
    int32_t m_rightMargin = 0;
    int32_t m_bottomMargin = 0;
};

} // namespace Qvpf
